// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uSynHighlighterJSON.h"

#include "editor/uJSONScanner.h"
#include "editor/uSynSupport.h"

using namespace SynSupport;

namespace {

// In the order of TJSONTokenKind, which is also the style number.
constexpr TAttribute Attributes[] = {
    {"Key", "Key", 0x800000, true, false, false},        {"String", "String", 0x808000, false, false, false},
    {"Number", "Number", 0xFF0000, false, false, false}, {"Literal", "Keyword", 0x000080, true, false, false},
    {"Symbol", "Symbol", -1, false, false, false},       {"Space", "Space", -1, false, false, false},
    {"Text", "Text", -1, false, false, false},
};
// Derived from the table's length; with seven entries Count is 7.
constexpr int Count = int(sizeof Attributes / sizeof *Attributes);
// The style number indexes Attributes, so the table must have one entry per token kind before
// jtEol; a kind added without an entry stops the build.
static_assert(Count == jtEol);

// Any style outside the table, negative or jtEol included, gives null, and each lookup below then
// falls back to the lexer's defaults or an empty string.
const TAttribute* AttributeOf(int style) {
    return style >= 0 && style < Count ? &Attributes[style] : nullptr;
}

} // namespace

TSynJSONSyn::TSynJSONSyn(QObject* parent) : TSynCustomHighlighter(parent) {}

const char* TSynJSONSyn::language() const {
    return "JSON";
}

QString TSynJSONSyn::description(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a ? QString::fromLatin1(a->Caption) : QString();
}

QString TSynJSONSyn::StoredName(int style) {
    const TAttribute* a = AttributeOf(style);
    return a ? QString::fromLatin1(a->StoredName) : QString();
}

QColor TSynJSONSyn::defaultColor(int style) const {
    const TAttribute* a = AttributeOf(style);
    // Entries with Color -1 (Symbol, Space, Text) take the lexer's default colour, the scheme's
    // text colour.
    return a && a->Color >= 0 ? ColorOf(a->Color) : QsciLexer::defaultColor();
}

QFont TSynJSONSyn::defaultFont(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a ? FontOf(QsciLexer::defaultFont(style), *a) : QsciLexer::defaultFont(style);
}

bool TSynJSONSyn::HasForeground(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a && a->Color >= 0;
}

int TSynJSONSyn::StyleCount() const {
    return Count;
}

// JSON needs no state between lines: restyle just the lines asked for.
void TSynJSONSyn::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed) return;
    const long lines = LineCount(ed);
    const long first = LineOf(ed, start);
    const long last = LineOf(ed, end);
    TJSONScanner scanner;
    // The bound on lines keeps an end position at the document's end from asking for a line past
    // the last one.
    for (long line = first; line <= last && line < lines; ++line) {
        const TLineSpan span = SpanOf(ed, line, lines);
        // Styling starts once, at the first line's start; each setStyling after it advances from
        // there, so every byte, line breaks included, must be styled in order to keep the
        // following lines aligned.
        if (line == first) startStyling(int(span.Start));
        for (scanner.SetLine(TextOf(ed, span)); !scanner.AtEol(); scanner.Next())
            setStyling(scanner.TokenLength(), scanner.TokenKind());
        // The line break (one byte for LF or CR, two for CR LF) is styled as jtSpace; for the last
        // line Next equals End, so nothing is added.
        if (span.Next > span.End) setStyling(int(span.Next - span.End), jtSpace);
    }
}
