// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uDialogs.h"

#include "core/uPlatform.h"

#include <QFileDialog>

namespace {
// A function-local static is built on first use, so it is ready before any caller reaches it; it
// stays empty until SetDialogHooks installs hooks, and every function here reads it.
std::optional<TDialogHooks>& Hooks() {
    static std::optional<TDialogHooks> hooks;
    return hooks;
}

// The final return covers a value outside the four enumerators, such as one produced by a cast.
QMessageBox::Icon IconOf(TMsgKind kind) {
    switch (kind) {
    case mkInformation:
        return QMessageBox::Information;
    case mkWarning:
        return QMessageBox::Warning;
    case mkError:
        return QMessageBox::Critical;
    case mkQuestion:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// Passing std::nullopt removes the hooks, so real dialogs are shown again.
void SetDialogHooks(std::optional<TDialogHooks> hooks) {
    Hooks() = std::move(hooks);
}

const std::optional<TDialogHooks>& DialogHooks() {
    return Hooks();
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, TMsgKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    // Each hook is tried on its own: hooks installed without Message still show a real message
    // box.
    if (Hooks() && Hooks()->Message) return Hooks()->Message(kind, text, buttons);
    QMessageBox box(IconOf(kind), QStringLiteral("Mirvel"), text, buttons, parent);
    // The first of Cancel, No, Ok present becomes the escape button: Yes|No gets No, and Ok|Cancel
    // gets Cancel.
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(b)) {
            box.setEscapeButton(b);
            break;
        }
    const int rc = box.exec();
    return static_cast<QMessageBox::StandardButton>(rc);
}

namespace {
// A chosen name of a file right inside the folder as the dialog showed it
// becomes a name in the folder itself.
QString RestoreInFolder(const QString& chosen, const QString& folder) {
    // A folder shown the same as it is has nothing to restore, and names outside it or in its
    // subfolders (a '/' after the prefix) are left alone. For example, a chosen "<shown
    // folder>/a.txt" becomes "<real folder>/a.txt".
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QString shownPrefix = DisplayFileName(prefix);
    if (shownPrefix == prefix || !chosen.startsWith(shownPrefix) ||
        chosen.indexOf(u'/', shownPrefix.size()) >= 0)
        return chosen;
    return prefix + chosen.sliced(shownPrefix.size());
}
} // namespace

QString AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter) {
    if (Hooks() && Hooks()->OpenFile) return Hooks()->OpenFile(folder, filter);
    const QUrl url =
        QFileDialog::getOpenFileUrl(parent, QString(), UrlFromFileName(folder), ToQtFilter(filter));
    const QString chosen = FileNameFromUrl(url);
    // An empty folder or a cancelled dialog returns the chosen text unchanged; otherwise the
    // folder is made absolute before it is compared with the name the dialog returned.
    return folder.isEmpty() || chosen.isEmpty() ? chosen : RestoreInFolder(chosen, AbsoluteFileName(folder));
}

QString AskSaveFileName(QWidget* parent, const QString& fileName, const QString& filter) {
    if (Hooks() && Hooks()->SaveFile) return Hooks()->SaveFile(fileName, filter);
    // The dialog asks before overwriting; no default extension is added.
    const QUrl url =
        QFileDialog::getSaveFileUrl(parent, QString(), UrlFromFileName(fileName), ToQtFilter(filter));
    return RestoreDialogFileName(FileNameFromUrl(url), fileName);
}

QString RestoreDialogFileName(const QString& chosen, const QString& proposed) {
    if (chosen.isEmpty() || proposed.isEmpty()) return chosen;
    // A chosen name equal to how the absolute proposed name is shown means the user kept it;
    // otherwise the folder is everything before the last '/'.
    const QString exact = AbsoluteFileName(proposed);
    if (chosen == DisplayFileName(exact)) return exact;
    return RestoreInFolder(chosen, exact.left(exact.lastIndexOf(u'/')));
}

QString ToQtFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    // Parts are read in description/pattern pairs, so an odd trailing part is dropped: "All
    // files|*.*|Text" gives only "All files (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // SkipEmptyParts drops empty patterns, so "*.txt;;*.log" yields two patterns, not three.
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out.append(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return out.join(QStringLiteral(";;"));
}
