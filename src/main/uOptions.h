// SPDX-License-Identifier: GPL-3.0-or-later
// Tools > Options...: the settings that have no menu command of their own, in
// one modal dialog that edits copies; the main window applies them after OK.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    QGroupBox* gbLang = nullptr;
    QLabel* lblLang = nullptr;
    QComboBox* cmbLang = nullptr;
    QPushButton* btnEditLang = nullptr;
    QLabel* lblLangHint = nullptr;
    QGroupBox* gbTheme = nullptr;
    QLabel* lblTheme = nullptr;
    QComboBox* cmbTheme = nullptr;
    QGroupBox* gbWrap = nullptr;
    QCheckBox* chkWrap = nullptr;
    QGroupBox* gbMargin = nullptr;
    QCheckBox* chkMargin = nullptr;
    QLabel* lblCol = nullptr;
    QSpinBox* edCol = nullptr;
    QGroupBox* gbMarkup = nullptr;
    QCheckBox* chkWordHl = nullptr;
    QGroupBox* gbComment = nullptr;
    QLabel* lblCommentToken = nullptr;
    QLineEdit* edCommentToken = nullptr;
    QGroupBox* gbNotes = nullptr;
    QLabel* lblNoteColor = nullptr;
    QComboBox* cmbNoteColor = nullptr;
    QGroupBox* gbStart = nullptr;
    QCheckBox* chkForeground = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void chkMarginChange();
    void btnEditLangClick();

    // The language code of each item of cmbLang, at the same index.
    QStringList FLangCodes;
    bool FEditTranslation = false;
};

// Shows the dialog on copies of the settings; true when the user confirmed
// it (OK or "Edit translation..."), and only then are the settings changed.
// editTranslation tells whether "Edit translation..." was the way out.
bool ShowOptions(QWidget* parent, bool& wrapLines, bool& marginVisible, int& marginColumn,
                 bool& wordHighlight, bool& foregroundOnStart, int& theme, int& noteColorMode,
                 QString& language, QString& commentToken, bool& editTranslation);

// The stored comment characters as the dialog gives them back: trimmed of
// blanks and control characters, "#" when nothing is left.
QString NormalizeCommentToken(const QString& text);
