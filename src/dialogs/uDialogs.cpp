// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uDialogs.h"

#include <QFileDialog>

namespace {
std::optional<TDialogHooks>& Hooks() {
    static std::optional<TDialogHooks> hooks;
    return hooks;
}

QMessageBox::Icon IconOf(TMsgKind kind) {
    switch (kind) {
    case mkInformation: return QMessageBox::Information;
    case mkWarning: return QMessageBox::Warning;
    case mkError: return QMessageBox::Critical;
    case mkQuestion: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void SetDialogHooks(std::optional<TDialogHooks> hooks) { Hooks() = std::move(hooks); }

const std::optional<TDialogHooks>& DialogHooks() { return Hooks(); }

QMessageBox::StandardButton ShowMessage(QWidget* parent, TMsgKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    if (Hooks() && Hooks()->Message) return Hooks()->Message(kind, text, buttons);
    QMessageBox box(IconOf(kind), QStringLiteral("Mirvel"), text, buttons, parent);
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(b)) {
            box.setEscapeButton(b);
            break;
        }
    const int rc = box.exec();
    return static_cast<QMessageBox::StandardButton>(rc);
}

QString AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter) {
    if (Hooks() && Hooks()->OpenFile) return Hooks()->OpenFile(folder, filter);
    return QFileDialog::getOpenFileName(parent, QString(), folder, ToQtFilter(filter));
}

QString AskSaveFileName(QWidget* parent, const QString& fileName, const QString& filter) {
    if (Hooks() && Hooks()->SaveFile) return Hooks()->SaveFile(fileName, filter);
    // The dialog asks before overwriting; no default extension is added.
    return QFileDialog::getSaveFileName(parent, QString(), fileName, ToQtFilter(filter));
}

QString ToQtFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out.append(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return out.join(QStringLiteral(";;"));
}
