// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII case folding: A..Z and a..z meet, every other byte or code unit
// stays itself, whatever the locale says about it.
#include "core/uAscii.h"

#include <gtest/gtest.h>

TEST(Ascii, OnlyTheTwentySixLettersFold) {
    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        EXPECT_EQ(static_cast<unsigned char>(AsciiLower(char(c))), upper ? c + 32 : c) << c;
        EXPECT_EQ(static_cast<unsigned char>(AsciiUpper(char(c))), lower ? c - 32 : c) << c;
    }
    // The neighbours of the letters ('@', '[', '`', '{') and UTF-16 letters
    // beyond ASCII: dotted and dotless I, sharp s, Kelvin sign, fullwidth A.
    for (const char16_t c : {u'@', u'[', u'`', u'{', u'\u0130', u'\u0131', u'\u00DF', u'\u212A', u'\uFF21'})
        EXPECT_EQ(AsciiLower(c), c) << int(c);
    EXPECT_EQ(AsciiLower(QStringView(u"Ab\u0130Z\u00C4")), QStringView(u"ab\u0130z\u00C4").toString());
    EXPECT_EQ(AsciiLower(QByteArrayView("UTF-8 \xC3\x84")), QByteArray("utf-8 \xC3\x84"));
    EXPECT_EQ(AsciiUpper(QByteArrayView("cp1252 \xC3\xA4")), QByteArray("CP1252 \xC3\xA4"));
}

TEST(Ascii, ComparisonsIgnoreAsciiCaseOnly) {
    struct TCase {
        const char* A;
        const char* B;
        bool Equal;
    };
    const TCase cases[] = {
        {"--ZETTEL", "--zettel", true},
        {"Fenster", "fENSTER", true},
        {"", "", true},
        {"a", "ab", false},
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x84", "\xC3\xA4", false},
        {"\xC4", "\xE4", false},
        {"K", "\xE2\x84\xAA", false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AsciiEqualsIgnoreCase(QByteArrayView(c.A), QByteArrayView(c.B)), c.Equal)
            << c.A << " " << c.B;
        EXPECT_EQ(AsciiEqualsIgnoreCase(QString::fromLatin1(c.A), QString::fromLatin1(c.B)), c.Equal)
            << c.A << " " << c.B;
    }
    // Turkish capital I with a dot is not "i", in either direction.
    EXPECT_FALSE(AsciiEqualsIgnoreCase(QStringView(u"\u0130"), QStringView(u"i")));
    EXPECT_FALSE(AsciiEqualsIgnoreCase(QStringView(u"\u0131"), QStringView(u"I")));

    EXPECT_TRUE(AsciiStartsWithIgnoreCase("{%ENCODING cp1252}", "{%encoding "));
    EXPECT_TRUE(AsciiStartsWithIgnoreCase("Rand(3)", "rand"));
    EXPECT_TRUE(AsciiStartsWithIgnoreCase("x", ""));
    EXPECT_FALSE(AsciiStartsWithIgnoreCase("ran", "rand"));
    EXPECT_FALSE(AsciiStartsWithIgnoreCase("lorem", "Xorem"));
}
