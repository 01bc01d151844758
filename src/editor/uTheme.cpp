// SPDX-License-Identifier: GPL-3.0-or-later
// The colour tables and the shading arithmetic behind the editor schemes and
// the note colours.
#include "editor/uTheme.h"

#include <algorithm>

namespace {

// Field order follows TThemeColors: Dark, EditorBg, EditorFg, GutterBg,
// SelectionBg, SelectionFg, MarginColor, FoundLineBg, FoundLineFg, WordHlBg,
// WordHlFrame.
constexpr TThemeColors LightScheme{false,    0xFFFFFF, 0x1E1E1E, 0xF0F0F0, 0xFFD7B4, 0x000000,
                                   0xD2D2D2, 0xB4F9FF, 0x3C3C3C, 0xE0E0E0, 0xA0A0A0};
constexpr TThemeColors GrayScheme{false,    0xCED2D2, 0x222222, 0xC0C4C4, 0xDCB496, 0x000000,
                                  0xA6AAAA, 0x96E2E8, 0x282828, 0xB8BCBC, 0x8A8C8C};
constexpr TThemeColors DarkScheme{true,     0x2B2B2B, 0xDCDCDC, 0x323232, 0x825A37, 0xF0F0F0,
                                  0x505050, 0x284448, 0xEBEBEB, 0x464646, 0x6E6E6E};

constexpr TColor NoteBases[NoteColorCount] = {0x94F3FF, 0xD6C7FF, 0xB0EECB, 0xFADFBC, 0xA0D4FF, 0xF5CBDF};
constexpr const TResString* NoteNames[NoteColorCount] = {&rsNoteColorYellow, &rsNoteColorPink,
                                                         &rsNoteColorGreen,  &rsNoteColorBlue,
                                                         &rsNoteColorOrange, &rsNoteColorPurple};
constexpr const TResString* ModeNames[NoteColorModeCount] = {&rsNoteColorModeRotate, &rsNoteColorModeLast,
                                                             &rsNoteColorModeYellow};

int Red(TColor c) {
    return int(c & 0xFF);
}
int Green(TColor c) {
    return int((c >> 8) & 0xFF);
}
int Blue(TColor c) {
    return int((c >> 16) & 0xFF);
}

// Percentages outside 0..200 would leave the channel range; clamping keeps
// the result a colour instead of bleeding into the neighbouring byte.
TColor MakeColor(int r, int g, int b) {
    const auto clamp = [](int v) { return TColor(std::clamp(v, 0, 255)); };
    return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

int NoteIndex(int index) {
    return index >= 0 && index < NoteColorCount ? index : 0;
}

} // namespace

TThemeColors SchemeColors(int index) {
    switch (index) {
    case 1:
        return GrayScheme;
    case 2:
        return DarkScheme;
    default:
        return LightScheme;
    }
}

QString SchemeName(int index) {
    switch (index) {
    case 1:
        return rsThemeGray.Text();
    case 2:
        return rsThemeDark.Text();
    default:
        return rsThemeLight.Text();
    }
}

QString NoteColorName(int index) {
    return NoteNames[NoteIndex(index)]->Text();
}

TColor NoteBaseColor(int index) {
    return NoteBases[NoteIndex(index)];
}

QString NoteColorModeName(int index) {
    return ModeNames[index >= 0 && index < NoteColorModeCount ? index : 0]->Text();
}

TColor ShadeColor(TColor c, int percent) {
    const auto shade = [percent](int channel) {
        if (percent <= 100) return channel * percent / 100;
        return channel + (percent - 100) * (255 - channel) / 100;
    };
    return MakeColor(shade(Red(c)), shade(Green(c)), shade(Blue(c)));
}

TNoteColors NoteColors(int index, bool dark) {
    const TColor base = NoteBaseColor(index);
    if (dark)
        return {ShadeColor(base, 30), ShadeColor(base, 38), ShadeColor(base, 170), ShadeColor(base, 65)};
    // The text is a deep tint of the paper itself, so it suits every colour.
    const TColor text = MakeColor(Red(base) * 22 / 100, Green(base) * 22 / 100, Blue(base) * 18 / 100);
    return {base, ShadeColor(base, 91), text, ShadeColor(base, 62)};
}
