// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uSynHighlighterMarkdown.h"

#include "editor/uMarkdownScanner.h"
#include "editor/uSynSupport.h"

using namespace SynSupport;

namespace {

// In the order of TMarkdownTokenKind, which is also the style number.
constexpr TAttribute Attributes[] = {
    {"Text", "Text", -1, false, false, false},
    {"Heading", "Heading", 0x800000, true, false, false},
    {"Bold", "Bold", -1, true, false, false},
    {"Italic", "Italic", -1, false, true, false},
    {"Code", "Code", 0x808000, false, false, false},
    {"Quote", "Quote", 0x808080, false, true, false},
    {"ListMarker", "ListMarker", 0x0000FF, true, false, false},
    {"Link", "Link", 0xFF0000, false, false, true},
    {"Rule", "Rule", 0x808080, false, false, false},
    {"Space", "Space", -1, false, false, false},
};
constexpr int Count = int(sizeof Attributes / sizeof *Attributes);
static_assert(Count == mtEol);

const TAttribute* AttributeOf(int style) {
    return style >= 0 && style < Count ? &Attributes[style] : nullptr;
}

} // namespace

TSynMarkdownSyn::TSynMarkdownSyn(QObject* parent) : TSynCustomHighlighter(parent) {}

const char* TSynMarkdownSyn::language() const {
    return "Markdown";
}

QString TSynMarkdownSyn::description(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a ? QString::fromLatin1(a->Caption) : QString();
}

QString TSynMarkdownSyn::StoredName(int style) {
    const TAttribute* a = AttributeOf(style);
    return a ? QString::fromLatin1(a->StoredName) : QString();
}

QColor TSynMarkdownSyn::defaultColor(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a && a->Color >= 0 ? ColorOf(a->Color) : QsciLexer::defaultColor();
}

QFont TSynMarkdownSyn::defaultFont(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a ? FontOf(QsciLexer::defaultFont(style), *a) : QsciLexer::defaultFont(style);
}

bool TSynMarkdownSyn::HasForeground(int style) const {
    const TAttribute* a = AttributeOf(style);
    return a && a->Color >= 0;
}

int TSynMarkdownSyn::StyleCount() const {
    return Count;
}

// Styles the lines from start's through end's. A line begins with the range
// stored at the end of the line above. When the last line's end range comes
// out different from what was stored, the lines below were styled under a
// wrong assumption: go on until a line ends with the range it had before.
// Lines that never got a state (never styled: Scintilla keeps states only up
// to the highest line set) are left for when they are shown, so a fence
// opened near the top of a big file does not style the whole file at once.
void TSynMarkdownSyn::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed) return;
    const long lines = LineCount(ed);
    const long first = LineOf(ed, start);
    const long last = LineOf(ed, end);
    TMarkdownScanner scanner;
    if (first > 0)
        scanner.SetRange(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, first - 1) == 1 ? 1 : 0);
    for (long line = first; line < lines; ++line) {
        const TLineSpan span = SpanOf(ed, line, lines);
        if (line == first) startStyling(int(span.Start));
        for (scanner.SetLine(TextOf(ed, span)); !scanner.AtEol(); scanner.Next())
            setStyling(scanner.TokenLength(), scanner.TokenKind());
        if (span.Next > span.End) setStyling(int(span.Next - span.End), mtSpace);

        const long known = ed->SendScintilla(QsciScintillaBase::SCI_GETMAXLINESTATE);
        const long stored = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line);
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, long(scanner.Range()));
        if (line >= last && (stored == scanner.Range() || line + 1 >= known)) break;
    }
}
