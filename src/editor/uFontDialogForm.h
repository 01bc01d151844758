// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog's window. Only ExecuteFontDialog and the window tests use it
// directly; everything else goes through uFontDialog.h.
#pragma once

#include "editor/uFontDialog.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QSpinBox;

class TfrmFont : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 460;
    static constexpr int DesignHeight = 430;
    static constexpr int MinWidth = 380;
    static constexpr int MinHeight = 340;
    static constexpr int MinSize = 6;
    static constexpr int MaxSize = 72;
    static constexpr int DefaultSize = 11;

    explicit TfrmFont(QWidget* parent = nullptr);

    // Puts the state into the controls: size of the window, filter, size,
    // style, then the font list with the state's font selected.
    void LoadState(const TFontDialogState& state);
    // Writes the window's size into the state in every case, and the choice
    // only when the dialog was accepted. Returns whether it was.
    bool WriteResult(TFontDialogState& state) const;

    // Refills lbFonts from the installed fonts, honouring chkMonospace, and
    // selects keepName (or the first entry when it is not listed).
    void FillFontList(const QString& keepName);
    // The selected family, empty when nothing is selected.
    QString SelectedName() const;
    void UpdatePreview();

    QListWidget* lbFonts = nullptr;
    QCheckBox* chkMonospace = nullptr;
    QLabel* lblSize = nullptr;
    QSpinBox* edSize = nullptr;
    QCheckBox* chkBold = nullptr;
    QCheckBox* chkItalic = nullptr;
    QLabel* pnlPreview = nullptr;
    QDialogButtonBox* ButtonPanel1 = nullptr;

private:
    void chkMonospaceChange();
};
