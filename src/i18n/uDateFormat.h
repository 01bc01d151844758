// SPDX-License-Identifier: GPL-3.0-or-later
// Dates in the menus are written with a pattern that is itself a translated
// text, so each language orders day, month and year its own way:
//   d dd      day without / with a leading zero
//   m mm      month (minutes are n nn, so "hh:mm" is not ambiguous)
//   yy yyyy   two- or four-digit year
//   h hh      hour, 0-23
//   n nn      minute
//   s ss      second
//   /         the locale's date separator
//   :         the locale's time separator
//   '...' "..."  text taken as it stands
// Every other character stands for itself.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

QString FormatDateTimePattern(const QString& pattern, const QDateTime& when,
                              const QLocale& locale = QLocale());

// The separators the locale writes between the parts of a short date and of
// a short time ("/" and ":" when it writes none).
QChar LocaleDateSeparator(const QLocale& locale);
QChar LocaleTimeSeparator(const QLocale& locale);
