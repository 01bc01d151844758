// SPDX-License-Identifier: GPL-3.0-or-later
// Editor schemes, note colours and the shading arithmetic. Colours are
// 0x00BBGGRR: red is the low byte.
#include "editor/uTheme.h"
#include "i18n/uResStr.h"

#include <gtest/gtest.h>

// Each case picks a field by pointer-to-member, so one table spot-checks different colours across
// schemes 0 to 2.
TEST(ThemeSchemes, SpotChecksAcrossTheTable) {
    struct Case {
        int Scheme;
        TColor TThemeColors::*Field;
        TColor Expected;
    };
    const Case cases[] = {
        {0, &TThemeColors::EditorBg, 0xFFFFFF},    {0, &TThemeColors::SelectionBg, 0xFFD7B4},
        {0, &TThemeColors::FoundLineBg, 0xB4F9FF}, {0, &TThemeColors::WordHlFrame, 0xA0A0A0},
        {1, &TThemeColors::EditorBg, 0xCED2D2},    {1, &TThemeColors::GutterBg, 0xC0C4C4},
        {1, &TThemeColors::SelectionBg, 0xDCB496}, {1, &TThemeColors::FoundLineBg, 0x96E2E8},
        {1, &TThemeColors::WordHlFrame, 0x8A8C8C}, {2, &TThemeColors::EditorBg, 0x2B2B2B},
        {2, &TThemeColors::EditorFg, 0xDCDCDC},    {2, &TThemeColors::SelectionBg, 0x825A37},
        {2, &TThemeColors::SelectionFg, 0xF0F0F0}, {2, &TThemeColors::MarginColor, 0x505050},
        {2, &TThemeColors::FoundLineBg, 0x284448}, {2, &TThemeColors::FoundLineFg, 0xEBEBEB},
        {2, &TThemeColors::WordHlBg, 0x464646},
    };
    // The failure message prints the expected colour in hex to match the 0x00BBGGRR literals.
    for (const Case& c : cases)
        EXPECT_EQ(SchemeColors(c.Scheme).*c.Field, c.Expected)
            << "scheme " << c.Scheme << " expected " << std::hex << c.Expected;
    EXPECT_FALSE(SchemeColors(0).Dark);
    EXPECT_FALSE(SchemeColors(1).Dark);
    EXPECT_TRUE(SchemeColors(2).Dark);
}

// With three schemes and three modes, index 3 is already out of range; each tested index falls
// back to the Light scheme and the first note mode.
TEST(ThemeSchemes, OutOfRangeIndexesGiveLight) {
    for (int index : {-1, 3, 7, 99}) {
        const TThemeColors c = SchemeColors(index);
        EXPECT_FALSE(c.Dark) << index;
        EXPECT_EQ(c.EditorBg, 0xFFFFFFu) << index;
        EXPECT_EQ(c.SelectionBg, 0xFFD7B4u) << index;
        EXPECT_EQ(SchemeName(index), QStringLiteral("Light")) << index;
        EXPECT_EQ(NoteColorModeName(index), QStringLiteral("Cycle through the colors")) << index;
    }
    // 3 is a real note colour (blue), so the note fallbacks start at 6.
    for (int index : {-1, 6, 7, 99}) {
        // Note fallbacks are yellow; the dark background 0x2C484C is the base at 30 %:
        // 255*30/100=76, 243*30/100=72, 148*30/100=44.
        EXPECT_EQ(NoteBaseColor(index), 0x94F3FFu) << index;
        EXPECT_EQ(NoteColorName(index), QStringLiteral("Yellow")) << index;
        EXPECT_EQ(NoteColors(index, false).Back, 0x94F3FFu) << index;
        EXPECT_EQ(NoteColors(index, true).Back, 0x2C484Cu) << index;
    }
}

// Clearing the catalog first makes the default English names apply, whatever an earlier test left
// set.
TEST(ThemeNames, SchemesNotesAndModesInIndexOrder) {
    SetCurrentCatalog({});
    const char* schemes[] = {"Light", "Gray", "Dark"};
    for (int i = 0; i < SchemeCount; ++i)
        EXPECT_EQ(SchemeName(i), QLatin1String(schemes[i]));
    const struct {
        const char* Name;
        TColor Base;
    } notes[] = {{"Yellow", 0x94F3FF}, {"Pink", 0xD6C7FF},   {"Green", 0xB0EECB},
                 {"Blue", 0xFADFBC},   {"Orange", 0xA0D4FF}, {"Purple", 0xF5CBDF}};
    // Names and base colours pair by index, yellow at 0 through purple at 5.
    for (int i = 0; i < NoteColorCount; ++i) {
        EXPECT_EQ(NoteColorName(i), QLatin1String(notes[i].Name));
        EXPECT_EQ(NoteBaseColor(i), notes[i].Base) << notes[i].Name;
    }
    const char* modes[] = {"Cycle through the colors", "Same as the last note", "Always yellow"};
    for (int i = 0; i < NoteColorModeCount; ++i)
        EXPECT_EQ(NoteColorModeName(i), QLatin1String(modes[i]));

    // The names follow the catalog in effect.
    SetCurrentCatalog({{QStringLiteral("utheme.rsthemedark"), QStringLiteral("Dunkel")},
                       {QStringLiteral("utheme.rsnotecolorpink"), QStringLiteral("Rosa")}});
    // The translated texts reach scheme 2 and note 1 through their keys; clearing the catalog
    // afterwards keeps later tests on defaults.
    EXPECT_EQ(SchemeName(2), QStringLiteral("Dunkel"));
    EXPECT_EQ(NoteColorName(1), QStringLiteral("Rosa"));
    SetCurrentCatalog({});
}

// Going by the cases: below 100 % each channel is scaled and truncated, above 100 % it moves that
// share of the way to 255, and results clamp to 0..255; 0x804020 at 50 % halves 0x20, 0x40, 0x80
// to 0x10, 0x20, 0x40.
TEST(ShadeColor, DarkensAndLightensEachChannelSeparately) {
    // Distinct channels (r 0x20, g 0x40, b 0x80) so a swapped byte shows.
    struct Case {
        TColor In;
        int Percent;
        TColor Expected;
    };
    const Case cases[] = {
        {0x804020, 100, 0x804020},                            // unchanged
        {0x94F3FF, 100, 0x94F3FF}, {0x804020, 200, 0xFFFFFF}, // all the way to white
        {0x000000, 200, 0xFFFFFF}, {0x804020, 0, 0x000000},   {0x804020, 50, 0x402010},
        {0x804020, 150, 0xBF9F8F}, // 32+50*223/100=143, 64+50*191/100=159, 128+50*127/100=191
        {0x94F3FF, 91, 0x86DDE8},  // truncates: 243*91/100=221.13, 148*91/100=134.68
        {0x94F3FF, 170, 0xDEFBFF}, // 243+70*12/100=251.4, 148+70*107/100=222.9
        {0x804020, 250, 0xFFFFFF}, // beyond white stays white
        {0x804020, -10, 0x000000}, // below black stays black
    };
    // std::dec restores decimal output after the hex colour so the percent prints normally.
    for (const Case& c : cases)
        EXPECT_EQ(ShadeColor(c.In, c.Percent), c.Expected)
            << std::hex << c.In << " at " << std::dec << c.Percent << "%";
}

// Every value is the yellow base 0x94F3FF shaded per channel: light Head 91 % and Grip 62 % (158,
// 150, 91); light Text 22 % of red and green, 18 % of blue (56, 53, 26); dark Back 30 %, Head 38 %
// (96, 92, 56), Grip 65 % and Text 170 %.
TEST(NoteColors, YellowLightAndDark) {
    const TNoteColors light = NoteColors(0, false);
    EXPECT_EQ(light.Back, 0x94F3FFu);
    EXPECT_EQ(light.Head, 0x86DDE8u);
    EXPECT_EQ(light.Text, 0x1A3538u);
    EXPECT_EQ(light.Grip, 0x5B969Eu);
    const TNoteColors dark = NoteColors(0, true);
    EXPECT_EQ(dark.Back, 0x2C484Cu);
    EXPECT_EQ(dark.Head, 0x385C60u);
    EXPECT_EQ(dark.Text, 0xDEFBFFu);
    EXPECT_EQ(dark.Grip, 0x609DA5u);
}

// Pink at 30 % works out as 255*30/100=76, 199*30/100=59 and 214*30/100=64, giving 0x403B4C with
// red in the low byte.
TEST(NoteColors, LightTextKeepsLessOfTheBlue) {
    // Blue 0xFADFBC: r 188, g 223, b 250. Red and green keep 22 %, blue 18 %:
    // 188*22/100=41, 223*22/100=49, 250*18/100=45.
    EXPECT_EQ(NoteColors(3, false).Text, 0x2D3129u);
    // Purple 0xF5CBDF: r 223, g 203, b 245 -> 49, 44, 44.
    EXPECT_EQ(NoteColors(5, false).Text, 0x2C2C31u);
    // The dark variants derive from the same base: pink 0xD6C7FF at 30 %.
    EXPECT_EQ(NoteColors(1, true).Back, 0x403B4Cu);
}
