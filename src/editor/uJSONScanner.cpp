// SPDX-License-Identifier: GPL-3.0-or-later
// A forgiving JSON tokenizer for highlighting: it never rejects anything, it
// only classifies. Every token is at least one byte, so a line of n bytes
// takes at most n + 1 calls of Next(), and every rule looks at each byte a
// bounded number of times (a string's look-ahead for ':' crosses only the
// blanks that the next token takes anyway).
#include "editor/uJSONScanner.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Byte classes, looked up instead of compared: the scanner's inner loops run
// over every byte of big files.
enum : unsigned char { bcOther, bcSpace, bcQuote, bcSymbol, bcNumber, bcWord };

struct TByteClasses {
    unsigned char Of[256];
    constexpr TByteClasses() : Of{} {
        for (int c = 1; c <= 32; ++c)
            Of[c] = bcSpace; // 0 is not a blank: it shows as text
        Of[int('"')] = bcQuote;
        for (char c : {',', ':', '[', ']', '{', '}'})
            Of[int(c)] = bcSymbol;
        Of[int('-')] = bcNumber;
        for (int c = '0'; c <= '9'; ++c)
            Of[c] = bcNumber;
        for (int c = 'A'; c <= 'Z'; ++c)
            Of[c] = bcWord;
        for (int c = 'a'; c <= 'z'; ++c)
            Of[c] = bcWord;
        Of[int('_')] = bcWord;
    }
};
constexpr TByteClasses Classes;

inline unsigned char ClassOf(char c) {
    return Classes.Of[static_cast<unsigned char>(c)];
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// true, false and null, spelt exactly so.
bool IsLiteral(const char* w, int len) {
    switch (len) {
    case 4:
        return std::memcmp(w, "true", 4) == 0 || std::memcmp(w, "null", 4) == 0;
    case 5:
        return std::memcmp(w, "false", 5) == 0;
    default:
        return false;
    }
}

} // namespace

void TJSONScanner::SetLine(QByteArrayView line) {
    // Offsets are ints; a longer line is scanned up to what they can address.
    FLine = line.first(std::min<qsizetype>(line.size(), INT_MAX));
    FRun = 0;
    Next();
}

void TJSONScanner::Next() {
    const char* p = FLine.data();
    const int n = int(FLine.size());
    int i = FRun;
    FStart = i;
    if (i >= n) {
        FKind = jtEol;
        return;
    }
    switch (ClassOf(p[i])) {
    case bcSpace:
        ++i;
        while (i < n && ClassOf(p[i]) == bcSpace)
            ++i;
        FKind = jtSpace;
        break;
    case bcQuote: {
        ++i;
        while (i < n) {
            const char c = p[i];
            if (c == '"') {
                ++i;
                break;
            }
            // A backslash takes the next byte with it, unless it is the last byte.
            i += (c == '\\' && i + 1 < n) ? 2 : 1;
        }
        int k = i;
        while (k < n && ClassOf(p[k]) == bcSpace)
            ++k;
        FKind = (k < n && p[k] == ':') ? jtKey : jtString;
        break;
    }
    case bcSymbol:
        ++i;
        FKind = jtSymbol;
        break;
    case bcNumber:
        if (p[i] == '-') ++i;
        while (i < n && IsDigit(p[i]))
            ++i;
        if (i < n && p[i] == '.') {
            ++i;
            while (i < n && IsDigit(p[i]))
                ++i;
        }
        if (i < n && (p[i] == 'e' || p[i] == 'E')) {
            ++i;
            if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
            while (i < n && IsDigit(p[i]))
                ++i;
        }
        FKind = jtNumber;
        break;
    case bcWord: {
        ++i;
        while (i < n && ClassOf(p[i]) == bcWord)
            ++i;
        FKind = IsLiteral(p + FStart, i - FStart) ? jtLiteral : jtText;
        break;
    }
    default:
        ++i;
        FKind = jtText;
        break;
    }
    FRun = i;
}
