// SPDX-License-Identifier: GPL-3.0-or-later
// Lexers for file types QScintilla has no class for: Pascal form
// descriptions (.lfm/.dfm) and Visual Basic.
#pragma once

#include <Qsci/qscilexercustom.h>

// Form descriptions: "object Form1: TForm1", "Caption = 'x'#13#10'y'",
// "end". Each line is scanned on its own; the only state carried to the next
// line is "inside binary data { ... }", kept in Scintilla's line state.
class TLfmLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum TStyle { Default, Keyword, Property, String, Number, Symbol, StyleCount };

    explicit TLfmLexer(QObject* parent = nullptr);
    const char* language() const override;
    QString description(int style) const override;
    using QsciLexer::defaultColor; // keep the overloads without a style visible
    using QsciLexer::defaultFont;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    bool caseSensitive() const override { return false; }
    void styleText(int start, int end) override;
};

// Scintilla's own VB lexer (named "vb"), which QScintilla ships but wraps in
// no class. Style numbers are Scintilla's; the lexer looks keywords up in
// lower case.
class TVBLexer : public QsciLexer {
    Q_OBJECT
public:
    enum TStyle {
        Default,
        Comment,
        Number,
        Keyword,
        String,
        Preprocessor,
        Operator,
        Identifier,
        Date,
        UnclosedString,
        Keyword2,
        Keyword3,
        Keyword4
    };

    explicit TVBLexer(QObject* parent = nullptr);
    const char* language() const override;
    const char* lexer() const override;
    const char* keywords(int set) const override;
    QString description(int style) const override;
    using QsciLexer::defaultColor;
    using QsciLexer::defaultFont;
    using QsciLexer::defaultPaper;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    bool defaultEolFill(int style) const override;
    bool caseSensitive() const override { return false; }
};
