// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uGoToLine.h"

#include "dialogs/uDialogs.h"
#include "i18n/uCaptions.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {
// The regular expression admits only digits here, so ok is false only when the value overflows 64
// bits; that case and any value above INT_MAX, such as 99999999999, both give INT_MAX.
int CountFrom(const QString& digits) {
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok);
    return !ok || n > qulonglong(INT_MAX) ? INT_MAX : int(n);
}
} // namespace

bool ParseLineColumn(const QString& text, TLineColumn& result) {
    // Anchored at both ends: one number, optionally followed by a colon and a second number, with
    // blanks allowed around each; "12:", "-3" or "12:5:1" fail. The static object is built once
    // and reused.
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]+)\\s*(?::\\s*([0-9]+)\\s*)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    result.Line = CountFrom(m.captured(1));
    // Without the colon part the second group is not captured, and the column is 1.
    result.Column = m.hasCaptured(2) ? CountFrom(m.captured(2)) : 1;
    return true;
}

// A line count of at least 1 keeps std::clamp's range valid: for an empty document, lineCount 0
// still gives the range 1..1.
TfrmGoToLine::TfrmGoToLine(int lineCount, int currentLine, QWidget* parent)
    : QDialog(parent), FLineCount(std::max(lineCount, 1)) {
    setObjectName(QStringLiteral("frmGoToLine"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetCaption(this, "Go to line");

    lblLine = new QLabel(this);
    lblLine->setObjectName(QStringLiteral("lblLine"));
    edLine = new QLineEdit(this);
    edLine->setObjectName(QStringLiteral("edLine"));
    lblLine->setBuddy(edLine);
    btnsOKCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnsOKCancel->setObjectName(QStringLiteral("btnsOKCancel"));
    connect(btnsOKCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(btnsOKCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblLine);
    layout->addWidget(edLine);
    layout->addWidget(btnsOKCancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    RetranslateWindow(this);
    // The range belongs to this document, so the prompt is made here; the
    // box is heard by the same words without the access key's mark.
    const QString prompt = FormatText(rsGoToLinePrompt, {QString::number(FLineCount)});
    lblLine->setText(prompt);
    // Removes each '&' not followed by another '&': "&Line" becomes "Line", and "&&" keeps one
    // '&'.
    edLine->setAccessibleName(QString(prompt).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
    // A current line outside the document is clamped into range, so 0 starts the box at 1.
    edLine->setText(QString::number(std::clamp(currentLine, 1, FLineCount)));
    edLine->selectAll();
    edLine->setFocus();
}

void TfrmGoToLine::accept() {
    TLineColumn target;
    // Returning without calling QDialog::accept keeps the box open with the bad entry selected for
    // retyping.
    if (!ParseLineColumn(edLine->text(), target)) {
        ShowMessage(this, mkWarning, FormatText(rsGoToLineInvalid, {edLine->text().trimmed()}));
        edLine->selectAll();
        edLine->setFocus();
        return;
    }
    // A line beyond the text is its last line, as a column beyond the line's end is its end.
    target.Line = std::clamp(target.Line, 1, FLineCount);
    // The column is raised to at least 1 but not limited above.
    target.Column = std::max(target.Column, 1);
    FTarget = target;
    QDialog::accept();
}

// target is only written when the box was accepted; after a cancel it holds what the caller gave.
bool AskLineColumn(QWidget* parent, int lineCount, int currentLine, TLineColumn& target) {
    TfrmGoToLine box(lineCount, currentLine, parent);
    if (box.exec() != QDialog::Accepted) return false;
    target = box.Target();
    return true;
}
