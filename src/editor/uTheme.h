// SPDX-License-Identifier: GPL-3.0-or-later
// The program's colours: the editor's three schemes, the note colours and the
// new-note colour modes. Colours are 24-bit values held as 0x00BBGGRR (red in
// the low byte), as they are stored.
#pragma once

#include "i18n/uResStr.h"

#include <QString>

using TColor = quint32;

struct TThemeColors {
    bool Dark = false;
    TColor EditorBg, EditorFg, GutterBg, SelectionBg, SelectionFg, MarginColor, FoundLineBg, FoundLineFg,
        WordHlBg, WordHlFrame;
};

struct TNoteColors {
    TColor Back, Head, Text, Grip;
};

constexpr int SchemeCount = 3;
constexpr int NoteColorCount = 6;
constexpr int NoteColorModeCount = 3;

RESSTR(rsThemeLight, "utheme.rsthemelight", "Light");
RESSTR(rsThemeGray, "utheme.rsthemegray", "Gray");
RESSTR(rsThemeDark, "utheme.rsthemedark", "Dark");
RESSTR(rsNoteColorYellow, "utheme.rsnotecoloryellow", "Yellow");
RESSTR(rsNoteColorPink, "utheme.rsnotecolorpink", "Pink");
RESSTR(rsNoteColorGreen, "utheme.rsnotecolorgreen", "Green");
RESSTR(rsNoteColorBlue, "utheme.rsnotecolorblue", "Blue");
RESSTR(rsNoteColorOrange, "utheme.rsnotecolororange", "Orange");
RESSTR(rsNoteColorPurple, "utheme.rsnotecolorpurple", "Purple");
RESSTR(rsNoteColorModeRotate, "utheme.rsnotecolormoderotate", "Cycle through the colors");
RESSTR(rsNoteColorModeLast, "utheme.rsnotecolormodelast", "Same as the last note");
RESSTR(rsNoteColorModeYellow, "utheme.rsnotecolormodeyellow", "Always yellow");

// Any index other than 1 and 2 gives the Light scheme.
TThemeColors SchemeColors(int index);
QString SchemeName(int index);
// Any other index gives yellow.
QString NoteColorName(int index);
TColor NoteBaseColor(int index);
// Any other index shows as "Cycle through the colors".
QString NoteColorModeName(int index);

// Percent <= 100 darkens (channel * Percent / 100); above 100 moves towards
// white (channel + (Percent - 100) * (255 - channel) / 100). Truncating.
TColor ShadeColor(TColor c, int percent);
TNoteColors NoteColors(int index, bool dark);
