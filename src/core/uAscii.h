// SPDX-License-Identifier: GPL-3.0-or-later
// Case folding of A..Z and a..z only. Option names, setting keys, file-type
// extensions, encoding ids and the like are ASCII words; a locale-aware
// lower-casing would turn "I" into a dotless i in Turkish and make such
// names depend on the user's language, and full Unicode folding would let a
// look-alike match. Every other byte or code unit stays as it is.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

constexpr bool IsAsciiUpper(char16_t c) {
    return c >= u'A' && c <= u'Z';
}
constexpr bool IsAsciiLower(char16_t c) {
    return c >= u'a' && c <= u'z';
}
constexpr bool IsAsciiLetter(char16_t c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}

constexpr char AsciiLower(char c) {
    return IsAsciiUpper(static_cast<unsigned char>(c)) ? char(c + ('a' - 'A')) : c;
}
constexpr char AsciiUpper(char c) {
    return IsAsciiLower(static_cast<unsigned char>(c)) ? char(c - ('a' - 'A')) : c;
}
constexpr char16_t AsciiLower(char16_t c) {
    return IsAsciiUpper(c) ? char16_t(c + (u'a' - u'A')) : c;
}

QByteArray AsciiLower(QByteArrayView s);
QByteArray AsciiUpper(QByteArrayView s);
QString AsciiLower(QStringView s);

// Inline: the settings file compares every key it looks up this way.
inline bool AsciiEqualsIgnoreCase(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
bool AsciiEqualsIgnoreCase(QStringView a, QStringView b);
inline bool AsciiStartsWithIgnoreCase(QByteArrayView s, QByteArrayView prefix) {
    return s.size() >= prefix.size() && AsciiEqualsIgnoreCase(s.first(prefix.size()), prefix);
}

// The text without blanks and control characters (U+0000..U+0020) at either
// end; other white space is text.
QString TrimmedOfControls(QStringView s);
