// SPDX-License-Identifier: GPL-3.0-or-later
// Help > About Mirvel...: the version, the program's terms and the notices of
// what it is built on.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// The address where the editor component's source code is published.
inline constexpr const char* EditorComponentSourceUrl =
    "https://www.riverbankcomputing.com/software/qscintilla/";

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblTerms = nullptr;
    QGroupBox* gbThirdParty = nullptr;
    QLabel* lblVarnak = nullptr;
    QLabel* lblSynEdit = nullptr;
    QLabel* lblSourceUrl = nullptr;
    QLabel* lblIcons = nullptr;
    QPushButton* btnOK = nullptr;

    void lblSourceUrlClick();
    // OK is the cancel button too: Esc and the close button close with OK.
    void reject() override { accept(); }

private:
    void FormCreate();
};

// Shows the about box modally, centred on parent, and frees it.
void ShowAbout(QWidget* parent);
