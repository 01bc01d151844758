// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uDateFormat.h"

namespace {
// The first character of a Qt format that is neither a field letter, a
// quote nor a space.
QChar FirstSeparator(const QString& qtFormat, QChar fallback) {
    // Letters are skipped whatever their meaning, so the short format "dd.MM.yyyy" yields '.' and
    // "h:mm AP" yields ':'.
    for (const QChar c : qtFormat)
        if (!c.isLetter() && c != u'\'' && !c.isSpace()) return c;
    return fallback;
}

// Zero-padded to at least width digits and never cut: 7 at width 2 gives "07".
QString Padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}
} // namespace

QChar LocaleDateSeparator(const QLocale& locale) {
    return FirstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
}

QChar LocaleTimeSeparator(const QLocale& locale) {
    return FirstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
}

QString FormatDateTimePattern(const QString& pattern, const QDateTime& when, const QLocale& locale) {
    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            // An unclosed quote takes the rest of the pattern as text, and i then passes n and
            // ends the loop. Two quotes in a row give nothing, not a quote character.
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == u'/') {
            out += LocaleDateSeparator(locale);
            ++i;
            continue;
        }
        if (c == u':') {
            out += LocaleTimeSeparator(locale);
            ++i;
            continue;
        }
        const QChar lower = c.toLower();
        // Case is ignored, so "MM" and "mm" both mean month, and the run covers every repeat of
        // the letter.
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == lower)
            ++run;
        // Any run of two or more writes one two-digit field: "ddd" on the seventh gives "07" once.
        const int width = run >= 2 ? 2 : 1;
        switch (lower.unicode()) {
        case u'd':
            out += Padded(date.day(), width);
            break;
        case u'm':
            out += Padded(date.month(), width);
            break;
        case u'h':
            out += Padded(time.hour(), width);
            break;
        case u'n':
            out += Padded(time.minute(), width);
            break;
        case u's':
            out += Padded(time.second(), width);
            break;
        case u'y':
            // Four or more y give the full year, fewer give its last two digits: 2024 with "y" or
            // "yy" gives "24".
            out += run >= 4 ? Padded(date.year(), 4) : Padded(date.year() % 100, 2);
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}
