// SPDX-License-Identifier: GPL-3.0-or-later
// The Markdown highlighter's scanner: line-start rules, inline rules, and one
// bit of state across lines (inside a fenced code block or not).
#pragma once

#include <QByteArrayView>

enum TMarkdownTokenKind {
    mtText,
    mtHeading,
    mtBold,
    mtItalic,
    mtCode,
    mtQuote,
    mtListMarker,
    mtLink,
    mtRule,
    mtSpace,
    mtEol
};

class TMarkdownScanner {
public:
    // 0 = normal, 1 = inside a fenced code block.
    int Range() const { return FRange; }
    void SetRange(int range) { FRange = range; }
    void ResetRange() { FRange = 0; }

    void SetLine(QByteArrayView line);
    void Next();
    bool AtEol() const { return FKind == mtEol; }
    TMarkdownTokenKind TokenKind() const { return FKind; }
    int TokenStart() const { return FStart; }
    int TokenLength() const { return FRun - FStart; }

private:
    QByteArrayView FLine;
    int FRun = 0;
    int FStart = 0;
    int FRange = 0;
    TMarkdownTokenKind FKind = mtEol;
    // The last ']' and ')' found on this line (or the line's length: none
    // left). Link tests ask from ever later positions, so a found byte stays
    // the answer until the asking position passes it; that keeps a line full
    // of '[' linear.
    int FBracketAt = -1;
    int FParenAt = -1;

    int LineStartToken(const char* p, int n);
    int InlineToken(const char* p, int n, int i);
};
