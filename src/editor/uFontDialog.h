// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog: installed fonts (optionally monospace only), size, bold,
// italic and a preview.
#pragma once

#include <QString>

class QWidget;

struct TFontDialogState {
    QString Name;
    int Size = 11; // points; taken only within 6..72
    bool Bold = false;
    bool Italic = false;
    bool MonospaceOnly = true;
    int DialogWidth = 0; // 0: the dialog keeps its own size
    int DialogHeight = 0;
};

// Shows the dialog modally. Returns true on OK, with name, size, style and the
// monospace flag taken from the dialog; the dialog's size is written back in
// every case. Goes through the dialog seam (uDialogs) so tests can answer it.
bool ExecuteFontDialog(QWidget* parent, TFontDialogState& state);

// Whether a font is monospaced: "i" and "W" have the same width at 10 pt.
bool IsMonospaceFont(const QString& family);
