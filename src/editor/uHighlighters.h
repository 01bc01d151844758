// SPDX-License-Identifier: GPL-3.0-or-later
// The highlighter object of a file type: QScintilla's lexers, small lexers for
// the types QScintilla has no class for, and our own JSON and Markdown ones.
#pragma once

#include "editor/uFileTypes.h"

#include <memory>

class QFont;
class QsciLexer;
struct TThemeColors;

// A fresh highlighter with its default colours; null for plain text.
std::unique_ptr<QsciLexer> CreateHighlighterFor(THighlighterKind kind);
// Brightens every set foreground colour of the lexer's styles for a dark
// scheme (BrightenForDark); backgrounds are left alone.
void BrightenHighlighter(QsciLexer& lexer);
// Dresses a fresh highlighter for the editor: the editor font (its styles keep
// their own bold, italic and underline), the scheme's paper and text colour,
// and brightened colours in a dark scheme.
void ApplySchemeToHighlighter(QsciLexer& lexer, const QFont& editorFont, const TThemeColors& scheme);
