// SPDX-License-Identifier: GPL-3.0-or-later
// Text file codec: raw file bytes <-> the UTF-8 text the editor shows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "core/uFileIO.h"
#include "i18n/uResStr.h"

// The user-visible texts of this module.
RESSTR(rsUtf8Bom, "utextfile.rsutf8bom", "UTF-8 with BOM");

// LF CR is a line break of its own: files that use it open with one line per
// break and an unedited save writes them back as they were. The line-ending
// menu offers the first three.
enum TLineEndingKind { lekCRLF = 0, lekLF = 1, lekCR = 2, lekLFCR = 3 };
constexpr int LineEndingKindCount = 4;

extern const char* const LineEndingChars[LineEndingKindCount];
extern const char* const LineEndingNames[LineEndingKindCount];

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
QByteArray DecodeText(QByteArrayView bytes, QByteArrayView id);
QByteArray EncodeText(QByteArrayView text, QByteArrayView id);
// Whether decoding and encoding with id leave the bytes as they are ("utf8"
// and the empty id), so that callers can skip the copy.
bool IsIdentityEncoding(QByteArrayView id);

TLineEndingKind DetectLineEnding(QByteArrayView text);
// First CR or LF in [p, end), or end; the scan every line splitter shares.
const char* FindLineBreak(const char* p, const char* end);
QByteArray JoinLines(const QList<QByteArray>& lines, TLineEndingKind kind);
// Splits at CR LF, LF CR, CR and LF (each one break, pairs read from left to
// right); a final break gives a final empty line.
QList<QByteArray> SplitLines(QByteArrayView text);
// Same result as JoinLines(SplitLines(text), kind) in one pass without the
// intermediate list; returns the input unchanged when it already uses kind.
QByteArray ConvertLineEndings(QByteArrayView text, TLineEndingKind kind);
// Whether every line break of text is of that kind (true without breaks), so
// that a save can write the editor's buffer without converting it.
bool UsesOnlyLineEnding(QByteArrayView text, TLineEndingKind kind);
// The break the editor control inserts for a document saved with kind: the
// control knows no LF CR, so such documents are edited with LF.
TLineEndingKind EditorLineEnding(TLineEndingKind kind);
// The text as the editor control must hold it: the control would count an LF
// CR pair as two lines, so when the text has one, every break becomes the
// editor's break for kind (a save writes one kind for every line anyway).
// Text without such a pair comes back as it is, without a copy.
QByteArray TextForEditor(const QByteArray& text, TLineEndingKind kind);
