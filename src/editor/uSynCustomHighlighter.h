// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the program's own highlighters (JSON, Markdown): QScintilla custom
// lexers whose styles are the scanner's token kinds. Styles without a colour
// of their own draw in the lexer's default colour (the scheme's text colour),
// and a dark scheme leaves them alone.
#pragma once

#include <Qsci/qscilexercustom.h>

class TSynCustomHighlighter : public QsciLexerCustom {
    Q_OBJECT
public:
    using QsciLexerCustom::QsciLexerCustom;
    // Whether the style has a foreground colour of its own.
    virtual bool HasForeground(int style) const = 0;
    // Number of styles (token kinds without end of line).
    virtual int StyleCount() const = 0;
};
