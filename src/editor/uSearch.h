// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine: every hit of a term in a text, as one flat array, and the
// replacements built with exactly the same matching. No windows, no editor.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "i18n/uResStr.h"

// The user-visible texts of this module. Line numbers and positions in them
// count from 1; rsRegexFailed adds the engine's own message.
RESSTR(rsRegexInvalid, "usearch.rsregexinvalid", "Invalid regular expression: %1 (at position %2).");
RESSTR(rsRegexTooManySteps, "usearch.rsregextoomanysteps",
       "The regular expression needs too many steps on line %1; the search was stopped.");
RESSTR(rsRegexTooMuchMemory, "usearch.rsregextoomuchmemory",
       "The regular expression needs too much memory on line %1; the search was stopped.");
RESSTR(rsRegexFailed, "usearch.rsregexfailed", "The regular expression failed on line %1: %2");
RESSTR(rsReplaceNoSuchGroup, "usearch.rsreplacenosuchgroup",
       "The replacement refers to group %1, which the regular expression does not have.");
RESSTR(rsReplaceBadDollar, "usearch.rsreplacebaddollar",
       "The replacement has a $ at position %1 without a group number or name after it; "
       "write $$ for a dollar sign.");

struct TSearchMatch {
    qint32 Line; // 0-based index of the line
    qint32 Col;  // 1-based byte column of the hit's first byte
    qint32 Len;  // length in bytes, at least 1
    bool operator==(const TSearchMatch&) const = default;
};
using TSearchMatchArray = QList<TSearchMatch>;

struct TSearchOptions {
    bool MatchCase = false;
    bool WholeWord = false; // plain search only
    bool UseRegex = false;
};

// All hits in lines (texts without line breaks), ordered by line and column,
// never overlapping. An empty pattern gives no hits and no error. A regular
// expression that does not compile, or whose matching exceeds the engine's
// limits (catastrophic backtracking), gives no hits and a message in errorText.
TSearchMatchArray FindAllMatches(const QList<QByteArray>& lines, QByteArrayView pattern,
                                 const TSearchOptions& options, QString& errorText);

// How FindAllMatchesInText shares a large text among threads: one run of
// whole lines per thread, at most Threads of them (0: one per processor, up to
// eight) and none shorter than RunBytes. Tests lower both to cut small texts.
struct TSearchSplit {
    qsizetype RunBytes = 4 << 20;
    int Threads = 0;
};
extern TSearchSplit SearchSplit;

// The same over a whole text, split into lines at CR LF, CR and LF the way the
// editor counts them. firstLine is added to every hit's Line, so that a part
// of a document (the lines on screen, say) reports document line numbers.
TSearchMatchArray FindAllMatchesInText(QByteArrayView text, QByteArrayView pattern,
                                       const TSearchOptions& options, QString& errorText,
                                       qint32 firstLine = 0);

// One hit as byte offsets into a whole text.
struct TTextHit {
    qsizetype Start = -1; // -1: none
    qsizetype Length = 0;
};

// The first hit that starts at or after offset from (wrapping is the
// caller's business). Same matching as FindAllMatchesInText.
TTextHit FindNextInText(QByteArrayView text, qsizetype from, QByteArrayView pattern,
                        const TSearchOptions& options, QString& errorText);
// The last hit that starts before offset before, found line by line towards
// the start of the text, so its cost follows the distance walked back.
TTextHit FindPreviousInText(QByteArrayView text, qsizetype before, QByteArrayView pattern,
                            const TSearchOptions& options, QString& errorText);

// What replacing a hit or all hits turns the text into: the bytes from Start
// to End (offsets into the original text) become Text.
struct TReplacement {
    qsizetype Start = 0;
    qsizetype End = 0;
    QByteArray Text;
    int Count = 0; // number of hits replaced; 0 means nothing changes
};

// Replaces the single hit (found by FindNextInText). With UseRegex the
// replacement may use $1, ${1} and ${name}; a reference to a group that does
// not exist is an error (errorText set, Count 0). Without UseRegex the
// replacement is literal.
TReplacement ReplaceOneInText(QByteArrayView text, TTextHit hit, QByteArrayView pattern,
                              QByteArrayView replacement, const TSearchOptions& options, QString& errorText);

// Replaces every hit FindAllMatchesInText would list. The result spans from
// the first hit's start to the last hit's end, so the editor can apply it as
// one replacement (one undo step).
TReplacement ReplaceAllInText(QByteArrayView text, QByteArrayView pattern, QByteArrayView replacement,
                              const TSearchOptions& options, QString& errorText);
