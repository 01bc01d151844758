// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON highlighter's scanner: one line at a time, no state between lines.
// A plain class, so it can be tested and fuzzed without a widget.
#pragma once

#include <QByteArrayView>

enum TJSONTokenKind { jtKey, jtString, jtNumber, jtLiteral, jtSymbol, jtSpace, jtText, jtEol };

class TJSONScanner {
public:
    // Starts scanning a line (without its line break) and scans the first token.
    void SetLine(QByteArrayView line);
    void Next();
    bool AtEol() const { return FKind == jtEol; }
    TJSONTokenKind TokenKind() const { return FKind; }
    int TokenStart() const { return FStart; } // 0-based byte offset
    int TokenLength() const { return FRun - FStart; }

private:
    QByteArrayView FLine;
    int FRun = 0;
    int FStart = 0;
    TJSONTokenKind FKind = jtEol;
};
