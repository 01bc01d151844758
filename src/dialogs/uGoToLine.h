// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Go to line...: one box that takes a line, or a line and a column
// ("12" or "12:5"), counted as the status bar counts them.
#pragma once

#include "i18n/uResStr.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

RESSTR(rsGoToLinePrompt, "ugotoline.rsgotolineprompt", "&Line (1 to %d), or line:column:");
RESSTR(rsGoToLineInvalid, "ugotoline.rsgotolineinvalid",
       "\"%s\" is not a line number. Type a line, or a line and a column separated by a colon, such as 12 "
       "or 12:5.");

struct TLineColumn {
    int Line = 1;
    int Column = 1;
};

// Reads "12" or "12:5", blanks allowed around the numbers. A number too
// large to count stands for the largest one; nothing else is taken.
bool ParseLineColumn(const QString& text, TLineColumn& result);

class TfrmGoToLine : public QDialog {
    Q_OBJECT
public:
    // lineCount: the document's lines; the box starts with currentLine.
    TfrmGoToLine(int lineCount, int currentLine, QWidget* parent = nullptr);

    // Where to go once accepted: the line within 1..lineCount, the column at
    // least 1 (the caller stops it at the end of the line).
    TLineColumn Target() const { return FTarget; }

    QLabel* lblLine = nullptr;
    QLineEdit* edLine = nullptr;
    QDialogButtonBox* btnsOKCancel = nullptr;

    // Takes only a valid entry; anything else is explained and the box stays open.
    void accept() override;

private:
    int FLineCount;
    TLineColumn FTarget;
};

// Asks for a line and column; false when cancelled.
bool AskLineColumn(QWidget* parent, int lineCount, int currentLine, TLineColumn& target);
