// SPDX-License-Identifier: GPL-3.0-or-later
// Text file codec: raw file bytes <-> the UTF-8 text the editor shows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

#include "i18n/uResStr.h"

// The user-visible texts of this module.
RESSTR(rsUtf8Bom, "utextfile.rsutf8bom", "UTF-8 with BOM");

constexpr int EncodingCount = 9;
// The nine encodings the menus offer; the index is the menu item's number.
extern const char* const EncodingIds[EncodingCount];

// "ISO-8859-1" -> "iso88591": lower-case ASCII letters, drop every '-'.
QByteArray NormalizeEncodingId(QByteArrayView id);

// "cp" + the Windows code page of the user's locale (cp1252 for most western
// locales); never "utf8" on Linux.
QByteArray SystemEncoding();
// The code page the locale name ("de_DE.UTF-8", "ru", "zh_TW") maps to.
int CodePageForLocale(const QString& localeName);
// Tests pin the system encoding; an empty id restores the locale's.
void SetSystemEncodingForTesting(const QByteArray& id);

QString EncodingDisplayName(const QByteArray& id);
QByteArray DetectEncoding(QByteArrayView bytes);
// What the first bytes of a file alone decide (a byte order mark, an
// "{%encoding name}" directive, whose name a short start may cut); nothing
// when the whole text decides between UTF-8 and the system encoding.
std::optional<QByteArray> EncodingFromStart(QByteArrayView start);
// The structural UTF-8 test the detection makes: a file passes when every
// piece passes, if the pieces are cut where CompleteUtf8Length says.
bool IsUtf8Structure(QByteArrayView bytes);
// The length of bytes without a UTF-8 sequence the end cuts short, so that a
// file read in pieces is checked as a whole.
qsizetype CompleteUtf8Length(QByteArrayView bytes);
QByteArray DecodeText(QByteArrayView bytes, QByteArrayView id);
QByteArray EncodeText(QByteArrayView text, QByteArrayView id);
// Whether decoding and encoding with id leave the bytes as they are ("utf8"
// and the empty id), so that callers can skip the copy.
bool IsIdentityEncoding(QByteArrayView id);
