// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uHighlighters.h"

#include "editor/uAppearance.h"
#include "editor/uExtraLexers.h"
#include "editor/uSynCustomHighlighter.h"
#include "editor/uSynHighlighterJSON.h"
#include "editor/uSynHighlighterMarkdown.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerdiff.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpo.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertex.h>
#include <Qsci/qscilexerxml.h>

std::unique_ptr<QsciLexer> CreateHighlighterFor(THighlighterKind kind) {
    using K = THighlighterKind;
    switch (kind) {
    case K::None:
        return nullptr;
    case K::Pascal:
        return std::make_unique<QsciLexerPascal>();
    case K::LFM:
        return std::make_unique<TLfmLexer>();
    case K::Cpp:
        return std::make_unique<QsciLexerCPP>();
    case K::Java:
        return std::make_unique<QsciLexerJava>();
    case K::HTML:
        return std::make_unique<QsciLexerHTML>();
    case K::XML:
        return std::make_unique<QsciLexerXML>();
    case K::CSS:
        return std::make_unique<QsciLexerCSS>();
    case K::JavaScript:
        return std::make_unique<QsciLexerJavaScript>();
    case K::JSON:
        return std::make_unique<TSynJSONSyn>();
    case K::Markdown:
        return std::make_unique<TSynMarkdownSyn>();
    case K::Python:
        return std::make_unique<QsciLexerPython>();
    case K::SQL:
        return std::make_unique<QsciLexerSQL>();
    case K::INI:
        return std::make_unique<QsciLexerProperties>();
    case K::Batch:
        return std::make_unique<QsciLexerBatch>();
    case K::Shell:
        return std::make_unique<QsciLexerBash>();
    // PHP files are HTML with <?php ... ?> islands, or start with <?php
    // themselves; the HTML lexer colours both.
    case K::PHP:
        return std::make_unique<QsciLexerHTML>();
    case K::Diff:
        return std::make_unique<QsciLexerDiff>();
    case K::Perl:
        return std::make_unique<QsciLexerPerl>();
    case K::TeX:
        return std::make_unique<QsciLexerTeX>();
    case K::VisualBasic:
        return std::make_unique<TVBLexer>();
    case K::PO:
        return std::make_unique<QsciLexerPO>();
    }
    return nullptr;
}

void BrightenHighlighter(QsciLexer& lexer) {
    // Our own highlighters leave some styles without a colour of their own:
    // those draw in the scheme's text colour, which is already right.
    const auto* own = dynamic_cast<const TSynCustomHighlighter*>(&lexer);
    for (int style = 0; style < 128; ++style) {
        if (lexer.description(style).isEmpty() || (own && !own->HasForeground(style))) continue;
        const QColor c = lexer.color(style);
        QColor bright = ToQColor(BrightenForDark(ToTColor(c)));
        bright.setAlpha(c.alpha());
        lexer.setColor(bright, style);
    }
}

namespace {
// percent of a over b.
QColor Blend(const QColor& a, const QColor& b, int percent) {
    auto mix = [percent](int x, int y) { return (x * percent + y * (100 - percent)) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}
} // namespace

void ApplySchemeToHighlighter(QsciLexer& lexer, const QFont& editorFont, const TThemeColors& scheme) {
    const QColor paper = ToQColor(scheme.EditorBg);
    const QColor text = ToQColor(scheme.EditorFg);
    const QColor lexerPaper = lexer.defaultPaper();
    lexer.setDefaultColor(text);
    lexer.setDefaultPaper(paper);
    lexer.setDefaultFont(editorFont);
    for (int style = 0; style < 128; ++style) {
        if (lexer.description(style).isEmpty()) continue;
        const QFont own = lexer.defaultFont(style);
        QFont f = editorFont;
        f.setBold(own.bold());
        f.setItalic(own.italic());
        f.setUnderline(own.underline());
        lexer.setFont(f, style);
        // Plain black is a stock lexer's way of saying "the text colour".
        if (lexer.defaultColor(style) == QColor(Qt::black)) lexer.setColor(text, style);
        // Styles with a background of their own (an unclosed string, a PHP
        // block) keep it; in a dark scheme a light one would carry brightened
        // text, so it becomes a dark tint of itself instead.
        const QColor ownPaper = lexer.defaultPaper(style);
        if (ownPaper == lexerPaper)
            lexer.setPaper(paper, style);
        else if (scheme.Dark && qGray(ownPaper.rgb()) >= 60)
            lexer.setPaper(Blend(ownPaper, paper, 12), style);
    }
    if (scheme.Dark) BrightenHighlighter(lexer);
}
