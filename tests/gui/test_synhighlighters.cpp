// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON and Markdown highlighters on a real Scintilla: style bytes after
// styling, fences restyling the lines below them, laziness, and the colours,
// fonts and names of the styles.
#include "editor/uJSONScanner.h"
#include "editor/uMarkdownScanner.h"
#include "editor/uSynHighlighterJSON.h"
#include "editor/uSynHighlighterMarkdown.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

class TestSynHighlighters : public QObject {
    Q_OBJECT

    static long Sci(QsciScintilla& e, unsigned int msg, unsigned long w = 0, long l = 0) {
        return e.SendScintilla(msg, w, l);
    }
    static long LineStart(QsciScintilla& e, int line) {
        return Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    }
    static int StyleAt(QsciScintilla& e, long pos) {
        return int(Sci(e, QsciScintillaBase::SCI_GETSTYLEAT, pos));
    }
    static int StyleAt(QsciScintilla& e, int line, int col) { return StyleAt(e, LineStart(e, line) + col); }
    static void ColouriseAll(QsciScintilla& e) { Sci(e, QsciScintillaBase::SCI_COLOURISE, 0, -1); }
    // Styles what Scintilla considers unstyled up to the end of the line,
    // as painting that line would.
    static void ColouriseTo(QsciScintilla& e, int line) {
        const long start = Sci(e, QsciScintillaBase::SCI_GETENDSTYLED);
        Sci(e, QsciScintillaBase::SCI_COLOURISE, start,
            Sci(e, QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
    }
    static void InsertAt(QsciScintilla& e, long pos, const char* text) {
        e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos), text);
    }

private slots:
    void jsonStylesPerToken() {
        QsciScintilla e;
        TSynJSONSyn lexer;
        e.setLexer(&lexer);
        e.setText(QStringLiteral("{\"a\": [1, true, \"s\"]}\n  \"b\" : null"));
        ColouriseAll(e);
        QCOMPARE(StyleAt(e, 0, 0), int(jtSymbol));
        QCOMPARE(StyleAt(e, 0, 1), int(jtKey));
        QCOMPARE(StyleAt(e, 0, 3), int(jtKey));
        QCOMPARE(StyleAt(e, 0, 5), int(jtSpace));
        QCOMPARE(StyleAt(e, 0, 7), int(jtNumber));
        QCOMPARE(StyleAt(e, 0, 10), int(jtLiteral));
        QCOMPARE(StyleAt(e, 0, 16), int(jtString));
        QCOMPARE(StyleAt(e, 1, 2), int(jtKey));
        QCOMPARE(StyleAt(e, 1, 8), int(jtLiteral));
        e.setLexer(nullptr);
    }

    void markdownStylesAndFenceRestyling() {
        QsciScintilla e;
        TSynMarkdownSyn lexer;
        e.setLexer(&lexer);
        e.setText(QStringLiteral("# Title\n"            // 0
                                 "Some **bold** text\n" // 1
                                 "- item\n"             // 2
                                 "plain words\n"        // 3
                                 "[link](url) end\n"    // 4
                                 "> quote"));           // 5
        ColouriseAll(e);
        QCOMPARE(StyleAt(e, 0, 2), int(mtHeading));
        QCOMPARE(StyleAt(e, 1, 0), int(mtText));
        QCOMPARE(StyleAt(e, 1, 6), int(mtBold));
        QCOMPARE(StyleAt(e, 2, 0), int(mtListMarker));
        QCOMPARE(StyleAt(e, 3, 0), int(mtText));
        QCOMPARE(StyleAt(e, 4, 3), int(mtLink));
        QCOMPARE(StyleAt(e, 5, 3), int(mtQuote));

        // Opening a fence on line 1 and styling only that line, as typing
        // there would, turns every line below it into code.
        InsertAt(e, LineStart(e, 1), "```");
        ColouriseTo(e, 1);
        QCOMPARE(StyleAt(e, 1, 6), int(mtCode));
        QCOMPARE(StyleAt(e, 2, 0), int(mtCode));
        QCOMPARE(StyleAt(e, 4, 3), int(mtCode));
        QCOMPARE(StyleAt(e, 5, 3), int(mtCode));
        QCOMPARE(Sci(e, QsciScintillaBase::SCI_GETLINESTATE, 5), 1L);

        // Closing it again on line 3 restores what follows that line only.
        InsertAt(e, LineStart(e, 3), "```");
        ColouriseTo(e, 3);
        QCOMPARE(StyleAt(e, 2, 0), int(mtCode));
        QCOMPARE(StyleAt(e, 3, 0), int(mtCode));
        QCOMPARE(StyleAt(e, 4, 3), int(mtLink));
        QCOMPARE(StyleAt(e, 5, 3), int(mtQuote));

        // Removing both fences gives back the first styles.
        Sci(e, QsciScintillaBase::SCI_DELETERANGE, LineStart(e, 3), 3);
        ColouriseTo(e, 3);
        QCOMPARE(StyleAt(e, 4, 3), int(mtCode));
        Sci(e, QsciScintillaBase::SCI_DELETERANGE, LineStart(e, 1), 3);
        ColouriseTo(e, 1);
        QCOMPARE(StyleAt(e, 1, 6), int(mtBold));
        QCOMPARE(StyleAt(e, 2, 0), int(mtListMarker));
        QCOMPARE(StyleAt(e, 4, 3), int(mtLink));
        QCOMPARE(StyleAt(e, 5, 3), int(mtQuote));
        for (int line = 0; line < 6; ++line)
            QCOMPARE(Sci(e, QsciScintillaBase::SCI_GETLINESTATE, line), 0L);
        e.setLexer(nullptr);
    }

    // Ordinary typing restyles the edited line only, and a fence opened
    // above lines never shown leaves them for later: nothing is styled
    // beyond what was asked and what was styled before.
    void markdownStylesLazily() {
        QsciScintilla e;
        TSynMarkdownSyn lexer;
        e.setLexer(&lexer);
        QByteArray text;
        for (int i = 0; i < 2000; ++i)
            text += "- item **" + QByteArray::number(i) + "**\n";
        e.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.constData());
        ColouriseTo(e, 50);
        QCOMPARE(Sci(e, QsciScintillaBase::SCI_GETENDSTYLED), LineStart(e, 51));

        InsertAt(e, LineStart(e, 10) + 2, "x");
        ColouriseTo(e, 10);
        QCOMPARE(Sci(e, QsciScintillaBase::SCI_GETENDSTYLED), LineStart(e, 11));

        InsertAt(e, LineStart(e, 20), "```\n");
        ColouriseTo(e, 20);
        QCOMPARE(StyleAt(e, 50, 0), int(mtCode)); // styled before: restyled at once
        QVERIFY(Sci(e, QsciScintillaBase::SCI_GETENDSTYLED) < LineStart(e, 100));
        QCOMPARE(StyleAt(e, 100, 0), 0); // never styled: not yet its list marker style
        ColouriseAll(e);
        QCOMPARE(StyleAt(e, 1999, 0), int(mtCode));
        e.setLexer(nullptr);
    }

    void coloursFontsAndNames() {
        TSynJSONSyn json;
        TSynMarkdownSyn md;
        QCOMPARE(QByteArray(json.language()), QByteArray("JSON"));
        QCOMPARE(QByteArray(md.language()), QByteArray("Markdown"));
        QCOMPARE(json.StyleCount(), 7);
        QCOMPARE(md.StyleCount(), 10);
        QCOMPARE(json.description(jtLiteral), QStringLiteral("Literal"));
        QCOMPARE(TSynJSONSyn::StoredName(jtLiteral), QStringLiteral("Keyword"));
        QCOMPARE(md.description(mtListMarker), QStringLiteral("ListMarker"));
        QVERIFY(json.description(jtEol).isEmpty());
        QVERIFY(md.description(mtEol).isEmpty());

        // Colours are given as 0x00BBGGRR: the low byte is red.
        const struct {
            TSynCustomHighlighter* Lexer;
            int Style;
            QColor Color;
        } colours[] = {
            {&json, jtKey, QColor(0, 0, 128)},      {&json, jtString, QColor(0, 128, 128)},
            {&json, jtNumber, QColor(0, 0, 255)},   {&json, jtLiteral, QColor(128, 0, 0)},
            {&md, mtHeading, QColor(0, 0, 128)},    {&md, mtCode, QColor(0, 128, 128)},
            {&md, mtListMarker, QColor(255, 0, 0)}, {&md, mtLink, QColor(0, 0, 255)},
            {&md, mtQuote, QColor(128, 128, 128)},
        };
        for (const auto& c : colours) {
            QVERIFY(c.Lexer->HasForeground(c.Style));
            QCOMPARE(c.Lexer->defaultColor(c.Style), c.Color);
        }
        for (int s : {jtSymbol, jtSpace, jtText})
            QVERIFY(!json.HasForeground(s));
        for (int s : {mtText, mtBold, mtItalic, mtSpace})
            QVERIFY(!md.HasForeground(s));

        QVERIFY(json.defaultFont(jtKey).bold());
        QVERIFY(json.defaultFont(jtLiteral).bold());
        QVERIFY(!json.defaultFont(jtString).bold());
        QVERIFY(md.defaultFont(mtBold).bold());
        QVERIFY(md.defaultFont(mtItalic).italic());
        QVERIFY(md.defaultFont(mtQuote).italic());
        QVERIFY(md.defaultFont(mtLink).underline());
        QVERIFY(!md.defaultFont(mtText).bold() && !md.defaultFont(mtText).italic());
    }

    // Styles without a colour of their own draw in the lexer's default
    // colour, which the window sets to the scheme's text colour.
    void plainStylesFollowTheDefaultColour() {
        const QColor schemeText(10, 20, 30);
        TSynJSONSyn json;
        TSynMarkdownSyn md;
        json.setDefaultColor(schemeText);
        md.setDefaultColor(schemeText);
        QCOMPARE(json.defaultColor(jtSymbol), schemeText);
        QCOMPARE(json.defaultColor(jtText), schemeText);
        QCOMPARE(md.defaultColor(mtText), schemeText);
        QCOMPARE(md.defaultColor(mtBold), schemeText);
        QCOMPARE(json.defaultColor(jtKey), QColor(0, 0, 128));

        QsciScintilla e;
        e.setLexer(&md);
        const long bgr = 30L << 16 | 20L << 8 | 10L;
        QCOMPARE(Sci(e, QsciScintillaBase::SCI_STYLEGETFORE, mtItalic), bgr);
        QCOMPARE(Sci(e, QsciScintillaBase::SCI_STYLEGETFORE, mtLink), 0xFF0000L);
        e.setLexer(nullptr);
    }
};

QTEST_MAIN(TestSynHighlighters)
#include "test_synhighlighters.moc"
