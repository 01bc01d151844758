// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uAscii.h"

// Each byte goes through the char overload, so only A..Z change and bytes of 0x80 and above stay
// as they are. Qt::Uninitialized is fine here because the loop writes every position before the
// return.
QByteArray AsciiLower(QByteArrayView s) {
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = AsciiLower(s[i]);
    return out;
}

QByteArray AsciiUpper(QByteArrayView s) {
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = AsciiUpper(s[i]);
    return out;
}

// Each UTF-16 code unit folds on its own, so "Ä" or a surrogate pair passes through unchanged and
// the length never changes.
QString AsciiLower(QStringView s) {
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = QChar(AsciiLower(s[i].unicode()));
    return out;
}

bool AsciiEqualsIgnoreCase(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
    return true;
}

// Drops code units up to 32 from both ends: "\t a b\n" gives "a b", but a no-break space (U+00A0)
// stays. An input of nothing but controls gives an empty string once first meets last.
QString TrimmedOfControls(QStringView s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s[first].unicode() <= 32)
        ++first;
    while (last > first && s[last - 1].unicode() <= 32)
        --last;
    return s.sliced(first, last - first).toString();
}
