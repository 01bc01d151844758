// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uExtraLexers.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QFont>

namespace {

using Sci = QsciScintillaBase;

// Only the ASCII digits '0' to '9' count.
bool IsDigit(uchar c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(uchar c) {
    // OR-ing with 0x20 lowers an ASCII capital, so 'F' (0x46) becomes 'f' (0x66) and one range
    // test covers both cases.
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
// Bytes above 127 count as letters: UTF-8 names are left in the default style.
bool IsIdentStart(uchar c) {
    // Every UTF-8 lead and continuation byte is 0x80 or above, so a multibyte name stays inside
    // one run and is never split mid-character.
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c >= 0x80;
}
bool IsIdentChar(uchar c) {
    return IsIdentStart(c) || IsDigit(c);
}

bool IsLfmKeyword(QByteArrayView word) {
    // The comparison ignores case, so "OBJECT" and "End" match too; ScanLfmLine asks only about a
    // line's first word.
    for (const char* keyword : {"object", "inherited", "inline", "end", "item"})
        if (word.compare(keyword, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Scans one line without its line break and reports consecutive runs
// report(length, style) that cover it. binary: inside "{ ... }" hex data, on
// entry and on return.
template <class TReport> void ScanLfmLine(QByteArrayView s, bool& binary, TReport report) {
    const qsizetype n = s.size();
    // Reading past the line gives 0, which is neither a quote, '#', '$' nor a digit, so the
    // lookahead at(j + 1) and the loops of the string branch stop at the line end without their
    // own bound check.
    const auto at = [&](qsizetype k) -> uchar { return k < n ? uchar(s[k]) : 0; };
    qsizetype i = 0;
    // Each branch of the loop calls run once with an end beyond i, so every pass moves forward at
    // least one byte and the reported lengths add up to exactly the line's size.
    const auto run = [&](qsizetype end, int style) {
        report(int(end - i), style);
        i = end;
    };
    bool firstWord = true;
    while (i < n) {
        const uchar c = at(i);
        qsizetype j = i + 1;
        // Blanks and control bytes form one Default run even inside hex data, and binary is left
        // as it was.
        if (c <= ' ') {
            while (j < n && at(j) <= ' ')
                ++j;
            run(j, TLfmLexer::Default);
        } else if (binary) {
            // The closing brace ends the hex block; until then binary stays set, across lines too,
            // through the line state that styleText keeps.
            if (c == '}') {
                binary = false;
                run(j, TLfmLexer::Symbol);
            } else {
                while (j < n && at(j) > ' ' && at(j) != '}')
                    ++j;
                run(j, TLfmLexer::Number);
            }
        } else if (IsIdentStart(c)) {
            // Dotted names: "Font.Name = 'Sans'" is one property.
            while (j < n && (IsIdentChar(at(j)) || at(j) == '.'))
                ++j;
            int style = TLfmLexer::Default;
            if (firstWord) {
                // Blanks after the name are skipped to look for '=': in "Left = 8" the word "Left"
                // is a Property, while in "object Form1: TForm1" "object" is a Keyword and "Form1"
                // stays Default.
                qsizetype k = j;
                while (k < n && at(k) <= ' ')
                    ++k;
                if (at(k) == '=')
                    style = TLfmLexer::Property;
                else if (IsLfmKeyword(s.sliced(i, j - i)))
                    style = TLfmLexer::Keyword;
            }
            run(j, style);
        } else if (c == '\'' || c == '#') {
            // 'It''s'#13#10'x' is one string: quoted parts ('' is a quote)
            // and character codes (#10, #$0A) run together.
            j = i;
            // Trace of 'It''s'#13#10'x': the quoted part skips the doubled quote in pairs and
            // stops at the quote before '#'; #13 and #10 take their digits; then 'x' is read, and
            // the whole stretch becomes one String run.
            while (at(j) == '\'' || at(j) == '#') {
                if (at(j++) == '\'') {
                    // A quote followed by another quote is an escaped quote and is jumped over two
                    // bytes at a time; a lone quote ends the quoted part.
                    while (j < n && !(at(j) == '\'' && at(j + 1) != '\''))
                        j += at(j) == '\'' ? 2 : 1;
                    if (j < n) ++j; // the closing quote; an open string ends with the line
                } else if (at(j) == '$') {
                    for (++j; IsHexDigit(at(j));)
                        ++j;
                } else {
                    // A '#' with no digits after it still ends up inside the string, as a single
                    // byte.
                    while (IsDigit(at(j)))
                        ++j;
                }
            }
            // A '#' that starts a token is taken as a string here, so the number branch below
            // never sees it.
            run(j, TLfmLexer::String);
        } else if (IsDigit(c) || (c == '$' && IsHexDigit(at(j)))) {
            // 12, 1.5E+003, $FF00
            while (j < n && (IsIdentChar(at(j)) || at(j) == '.' ||
                             ((at(j) == '+' || at(j) == '-') && (at(j - 1) | 0x20) == 'e' && c != '$')))
                ++j;
            // The scan above keeps letters, digits and '.', and takes '+' or '-' only right after
            // an e or E in a decimal number: "1.5E+003" is one run, but "$1E+2" stops before the
            // '+'.
            run(j, TLfmLexer::Number);
        } else {
            // '{' opens hex data such as "Data = {0A0B}": tokens up to the matching '}' are styled
            // as Number.
            if (c == '{') binary = true;
            run(j, TLfmLexer::Symbol);
        }
        if (c > ' ') firstWord = false;
    }
}

QColor Rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

} // namespace

TLfmLexer::TLfmLexer(QObject* parent) : QsciLexerCustom(parent) {}

const char* TLfmLexer::language() const {
    return "LFM";
}

// Any other number gets an empty string, which marks it as a style this lexer does not have.
QString TLfmLexer::description(int style) const {
    switch (style) {
    case Default:
        return tr("Default");
    case Keyword:
        return tr("Keyword");
    case Property:
        return tr("Property name");
    case String:
        return tr("String");
    case Number:
        return tr("Number");
    case Symbol:
        return tr("Symbol");
    }
    return {};
}

// Default and any other number are drawn in black.
QColor TLfmLexer::defaultColor(int style) const {
    switch (style) {
    case Keyword:
        return Rgb(0x00, 0x00, 0x80);
    case Property:
        return Rgb(0x80, 0x00, 0x00);
    case String:
        return Rgb(0x80, 0x00, 0x80);
    case Number:
        return Rgb(0x00, 0x80, 0x80);
    case Symbol:
        return Rgb(0x40, 0x40, 0x40);
    }
    return Rgb(0x00, 0x00, 0x00);
}

QFont TLfmLexer::defaultFont(int style) const {
    QFont f = QsciLexerCustom::defaultFont(style);
    if (style == Keyword) f.setBold(true);
    return f;
}

void TLfmLexer::styleText(int start, int end) {
    // Without an attached editor there is nothing to read or style.
    QsciScintilla* ed = editor();
    if (!ed || end <= start) return;
    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    const long lineCount = ed->SendScintilla(Sci::SCI_GETLINECOUNT);
    const auto lineStart = [&](long line) {
        // A line number past the last line maps to the document length, so lineStart(last + 1) is
        // the end of the final line.
        return line < lineCount ? ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line) : length;
    };
    // Whole lines only: a line's tokens do not depend on where styling stopped.
    const long first = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
    const long last = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, end - 1);
    const long from = lineStart(first), to = lineStart(last + 1);
    QByteArray text(to - from + 1, '\0'); // GETTEXTRANGE writes a terminating NUL
    ed->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, text.data());

    bool binary = first > 0 && (ed->SendScintilla(Sci::SCI_GETLINESTATE, first - 1) & 1);
    // The setStyling calls below must follow one another from this position with no gaps, so each
    // line reports its content runs and then its line break.
    startStyling(from);
    for (long line = first; line <= last; ++line) {
        const qsizetype lineFrom = lineStart(line) - from, lineTo = lineStart(line + 1) - from;
        qsizetype contentTo = lineTo;
        // Both "\n" and "\r\n" endings are removed, so the scanner sees only the line's content.
        while (contentTo > lineFrom && (text[contentTo - 1] == '\n' || text[contentTo - 1] == '\r'))
            --contentTo;
        ScanLfmLine(QByteArrayView(text).sliced(lineFrom, contentTo - lineFrom), binary,
                    [this](int len, int style) { setStyling(len, style); });
        // The line-break bytes are styled Default.
        if (lineTo > contentTo) setStyling(int(lineTo - contentTo), Default);
        // Storing the state lets a later call that starts at the next line resume inside a hex
        // block without rescanning earlier lines.
        ed->SendScintilla(Sci::SCI_SETLINESTATE, line, long(binary ? 1 : 0));
    }
}

// ---------------------------------------------------------------------------

TVBLexer::TVBLexer(QObject* parent) : QsciLexer(parent) {}

const char* TVBLexer::language() const {
    return "Visual Basic";
}

const char* TVBLexer::lexer() const {
    // This name picks Scintilla's own lexer for the language; this class supplies only its word
    // lists, style names, colours and fonts.
    return "vb";
}

const char* TVBLexer::keywords(int set) const {
    // Lower case: the lexer lowers each word before looking it up. VB6 and
    // VB.NET statements and types, plus the header words of .frm files.
    if (set == 1)
        return "addhandler addressof alias and andalso as attribute begin boolean byref byte byval call case "
               "catch cbool cbyte cchar cdate cdbl cdec char cint class clng cobj const continue csbyte "
               "cshort "
               "csng cstr ctype cuint culng currency cushort date decimal declare default delegate dim "
               "directcast do double each else elseif end endif enum erase error event exit explicit false "
               "finally for friend function get gettype global gosub goto handles if implements imports in "
               "inherits integer interface is isnot let lib like long loop me mod module mustinherit "
               "mustoverride mybase myclass namespace narrowing new next not nothing notinheritable "
               "notoverridable object of on operator option optional or orelse overloads overridable "
               "overrides "
               "paramarray partial preserve private property protected public raiseevent readonly redim "
               "resume "
               "return sbyte select set shadows shared short single static step stop string structure sub "
               "synclock then throw to true try trycast typeof uinteger ulong ushort using variant version "
               "wend when while widening with withevents writeonly xor";
    // Built-in functions.
    if (set == 2)
        return "abs array asc atn chr choose command cos createobject curdir cvar dateadd datediff datepart "
               "dateserial datevalue day dir doevents environ eof exp filelen fix format freefile getobject "
               "hex "
               "hour iif inputbox instr instrrev int isarray isdate isempty isnull isnumeric isobject join "
               "lbound "
               "lcase left len loadpicture loc lof log ltrim mid minute month msgbox now oct replace rgb "
               "right rnd "
               "round rtrim second sgn shell sin space split sqr str strcomp strconv tan time timer "
               "timeserial "
               "timevalue trim typename ubound ucase val vartype weekday year";
    // No words for any other set.
    return nullptr;
}

QString TVBLexer::description(int style) const {
    switch (style) {
    case Default:
        return tr("Default");
    case Comment:
        return tr("Comment");
    case Number:
        return tr("Number");
    case Keyword:
        return tr("Keyword");
    case String:
        return tr("Double-quoted string");
    case Preprocessor:
        return tr("Pre-processor block");
    case Operator:
        return tr("Operator");
    case Identifier:
        return tr("Identifier");
    case Date:
        return tr("Date");
    case UnclosedString:
        return tr("Unclosed string");
    case Keyword2:
        return tr("Built-in function");
    case Keyword3:
        return tr("Keyword set 3");
    case Keyword4:
        return tr("Keyword set 4");
    }
    return {};
}

// Strings and unclosed strings share a colour; only the background from defaultPaper tells them
// apart.
QColor TVBLexer::defaultColor(int style) const {
    switch (style) {
    case Comment:
        return Rgb(0x00, 0x80, 0x00);
    case Number:
        return Rgb(0x80, 0x00, 0x00);
    case Keyword:
        return Rgb(0x00, 0x00, 0x80);
    case String:
    case UnclosedString:
        return Rgb(0x00, 0x80, 0x80);
    case Preprocessor:
        return Rgb(0x80, 0x80, 0x00);
    case Date:
        return Rgb(0x80, 0x00, 0x80);
    case Keyword2:
        return Rgb(0x00, 0x40, 0xC0);
    case Keyword3:
    case Keyword4:
        return Rgb(0x80, 0x40, 0x00);
    }
    return Rgb(0x00, 0x00, 0x00);
}

QFont TVBLexer::defaultFont(int style) const {
    QFont f = QsciLexer::defaultFont(style);
    if (style == Keyword) f.setBold(true);
    // Comments also get italics, so they stand out without relying on colour alone.
    if (style == Comment) f.setItalic(true);
    return f;
}

QColor TVBLexer::defaultPaper(int style) const {
    // An unclosed string marks the rest of its line, as the stock lexers do.
    if (style == UnclosedString) return Rgb(0xE0, 0xC0, 0xE0);
    return QsciLexer::defaultPaper(style);
}

bool TVBLexer::defaultEolFill(int style) const {
    // Filling to the end of the line stretches the unclosed string's paper colour to the window
    // edge.
    return style == UnclosedString || QsciLexer::defaultEolFill(style);
}
