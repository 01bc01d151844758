// SPDX-License-Identifier: GPL-3.0-or-later
// Line breaks: the four kinds a text file may use, and splitting, joining
// and converting text by them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

// LF CR is a line break of its own: files that use it open with one line per
// break and an unedited save writes them back as they were. The line-ending
// menu offers the first three.
enum TLineEndingKind { lekCRLF = 0, lekLF = 1, lekCR = 2, lekLFCR = 3 };
constexpr int LineEndingKindCount = 4;

extern const char* const LineEndingChars[LineEndingKindCount];
extern const char* const LineEndingNames[LineEndingKindCount];

// The break of text that has none of its own yet: a new document, or a file
// without any line break. LF, as every tool on this system expects (a script
// saved with CR LF does not run).
constexpr TLineEndingKind DefaultLineEnding = lekLF;

// The kind of the first break; DefaultLineEnding for text without one.
TLineEndingKind DetectLineEnding(QByteArrayView text);
// Whether text holds the bytes LF CR anywhere: without them it cannot hold an
// LF CR break (with them it may still not, "\r\n\r\n" holds them too).
bool ContainsLfCr(QByteArrayView text);
// The length of text without a last CR or LF that could still pair with the
// next byte: text read in pieces cut there splits into the same line breaks
// as it does whole.
qsizetype CompleteLineBreakLength(QByteArrayView text);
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
// Whether text holds a line break LF CR (one that TextForEditor converts).
bool HasLfCrBreak(QByteArrayView text);
