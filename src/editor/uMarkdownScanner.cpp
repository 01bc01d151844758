// SPDX-License-Identifier: GPL-3.0-or-later
// A light Markdown tokenizer for highlighting. The first token of a line may
// be a whole-line construct (fence, code inside a fence, heading, rule, quote)
// or a list marker; the rest of the line is inline text: blanks, **bold**,
// *italic*, `code`, [links](target) and plain runs. Every token is at least
// one byte and every search either consumes what it looked at or is cached
// (link tests), so a line costs linear time however it is built.
#include "editor/uMarkdownScanner.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Bytes that end a plain text run.
struct TTextStops {
    bool Of[256];
    constexpr TTextStops() : Of{} {
        for (char c : {' ', '\t', '*', '[', '`'})
            Of[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TTextStops TextStops;

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int SkipSpaces(const char* p, int n, int i) {
    while (i < n && p[i] == ' ')
        ++i;
    return i;
}

// Position of the first c at or after from, or n.
int Find(const char* p, int n, int from, char c) {
    if (from >= n) return n;
    const void* hit = std::memchr(p + from, c, size_t(n - from));
    return hit ? int(static_cast<const char*>(hit) - p) : n;
}

// Same, for callers whose from never decreases on a line: cache holds the
// previous answer, which stays right while it is not before from.
int FindCached(const char* p, int n, int from, char c, int& cache) {
    if (cache < from) cache = Find(p, n, from, c);
    return cache;
}

// Whether the line opens or closes a fence: ``` after optional spaces.
bool IsFence(const char* p, int n) {
    const int i = SkipSpaces(p, n, 0);
    return n - i >= 3 && p[i] == '`' && p[i + 1] == '`' && p[i + 2] == '`';
}

// A thematic break: one of * - _ at least three times, with spaces between.
bool IsRule(const char* p, int n) {
    const int i = SkipSpaces(p, n, 0);
    if (i >= n) return false;
    const char c = p[i];
    if (c != '*' && c != '-' && c != '_') return false;
    int count = 0;
    for (int j = i; j < n; ++j) {
        if (p[j] == c)
            ++count;
        else if (p[j] != ' ')
            return false;
    }
    return count >= 3;
}

// End of a list marker ("- ", "* ", "+ ", "12. ", "3) ") at the line start,
// blank excluded; 0 if there is none.
int ListMarkerEnd(const char* p, int n) {
    int i = SkipSpaces(p, n, 0);
    if (i >= n) return 0;
    if (p[i] == '*' || p[i] == '+' || p[i] == '-') return (i + 1 < n && IsBlank(p[i + 1])) ? i + 1 : 0;
    if (!IsDigit(p[i])) return 0;
    while (i < n && IsDigit(p[i]))
        ++i;
    if (i + 1 < n && (p[i] == '.' || p[i] == ')') && IsBlank(p[i + 1])) return i + 1;
    return 0;
}

} // namespace

void TMarkdownScanner::SetLine(QByteArrayView line) {
    // Offsets are ints; a longer line is scanned up to what they can address.
    FLine = line.first(std::min<qsizetype>(line.size(), INT_MAX));
    FRun = 0;
    FBracketAt = -1;
    FParenAt = -1;
    Next();
}

void TMarkdownScanner::Next() {
    const char* p = FLine.data();
    const int n = int(FLine.size());
    FStart = FRun;
    if (FRun >= n) {
        FKind = mtEol;
        return;
    }
    FRun = FRun == 0 ? LineStartToken(p, n) : InlineToken(p, n, FRun);
}

// The first token of a non-empty line; sets FKind and returns its end.
int TMarkdownScanner::LineStartToken(const char* p, int n) {
    if (FRange == 1) {
        FKind = mtCode;
        if (IsFence(p, n)) FRange = 0;
        return n;
    }
    if (IsFence(p, n)) {
        FKind = mtCode;
        FRange = 1;
        return n;
    }
    int i = 0;
    while (i < 3 && i < n && p[i] == ' ')
        ++i;
    if (i < n && p[i] == '#') {
        FKind = mtHeading;
        return n;
    }
    if (IsRule(p, n)) {
        FKind = mtRule;
        return n;
    }
    i = SkipSpaces(p, n, 0);
    if (i < n && p[i] == '>') {
        FKind = mtQuote;
        return n;
    }
    if (const int end = ListMarkerEnd(p, n)) {
        FKind = mtListMarker;
        return end;
    }
    return InlineToken(p, n, 0);
}

// A token inside the line starting at i < n; sets FKind and returns its end.
int TMarkdownScanner::InlineToken(const char* p, int n, int i) {
    switch (p[i]) {
    case ' ':
    case '\t':
        ++i;
        while (i < n && IsBlank(p[i]))
            ++i;
        FKind = mtSpace;
        return i;
    case '*':
        if (i + 1 < n && p[i + 1] == '*') {
            FKind = mtBold;
            for (int j = i + 2; j + 1 < n; ++j) {
                j = Find(p, n, j, '*');
                if (j + 1 >= n) break;
                if (p[j + 1] == '*') return j + 2;
            }
            return n;
        }
        FKind = mtItalic;
        return std::min(Find(p, n, i + 1, '*') + 1, n);
    case '`':
        FKind = mtCode;
        return std::min(Find(p, n, i + 1, '`') + 1, n);
    case '[': {
        FKind = mtText;
        const int close = FindCached(p, n, i + 1, ']', FBracketAt);
        if (close + 1 < n && p[close + 1] == '(') {
            const int paren = FindCached(p, n, close + 2, ')', FParenAt);
            if (paren < n) {
                FKind = mtLink;
                return paren + 1;
            }
        }
        return i + 1;
    }
    default:
        ++i;
        while (i < n && !TextStops.Of[static_cast<unsigned char>(p[i])])
            ++i;
        FKind = mtText;
        return i;
    }
}
