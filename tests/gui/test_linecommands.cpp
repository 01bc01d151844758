// SPDX-License-Identifier: GPL-3.0-or-later
// Line commands on the real editor: golden fixtures of text with caret and
// selection before and after each command, plus the clipboard line form and
// read-only behaviour.
//
// Fixture notation: lines joined by LF; '|' is the caret with nothing
// selected; '[' the anchor and ']' the caret of a selection.
#include "editor/uEditor.h"
#include "editor/uLineCommands.h"

#include <QTest>

namespace {

using Sci = QsciScintillaBase;

// Actions as ints so the data table can carry them in a column; Run maps each one to exactly one
// line command.
enum TAction { acDelete, acMoveDown, acMoveUp, acSlash, acRem, acBlock, acUnindent, acCut };

void Run(TEditor& ed, int action) {
    switch (action) {
    case acDelete:
        DeleteCurrentLines(ed);
        break;
    case acMoveDown:
        MoveLines(ed, +1);
        break;
    case acMoveUp:
        MoveLines(ed, -1);
        break;
    case acSlash:
        // The first field carries a line token; the block form at acBlock leaves it empty and
        // gives the start and end tokens instead.
        ToggleComment(ed, {"//", {}, {}});
        break;
    case acRem:
        ToggleComment(ed, {"REM", {}, {}});
        break;
    case acBlock:
        ToggleComment(ed, {{}, "<!--", "-->"});
        break;
    case acUnindent:
        UnindentAtCaret(ed);
        break;
    case acCut:
        CutCaretLine(ed);
        break;
    }
}

// Loads marked text into an editor whose line break is LF.
void Load(TEditor& ed, QByteArray marked) {
    qsizetype anchor = -1;
    qsizetype caret = -1;
    // After a marker is removed, i is not advanced, because the next byte has moved into i; so
    // each recorded offset is already an offset in the unmarked text. In "a\n[b\nc\n]d" the anchor
    // is 2, and the caret is 6 rather than 7.
    for (qsizetype i = 0; i < marked.size();) {
        const char c = marked[i];
        if (c == '|' || c == '[' || c == ']') {
            (c == '[' ? anchor : caret) = i;
            marked.remove(i, 1);
        } else {
            ++i;
        }
    }
    ed.SetLineEndingKind(1);
    ed.SetTextBytes(marked);
    // Text with no marker at all gets the caret at offset 0.
    if (caret < 0) caret = 0;
    // Without '[' the anchor equals the caret, which gives an empty selection.
    ed.SelectRange(anchor < 0 ? caret : anchor, caret);
}

// Render is the inverse of Load: it writes the markers back at the editor's anchor and caret
// offsets, so expected fixtures compare as plain byte strings.
QByteArray Render(TEditor& ed) {
    QByteArray text = ed.TextView().toByteArray();
    const qsizetype caret = ed.CaretPosition();
    const qsizetype anchor = ed.SendScintilla(Sci::SCI_GETANCHOR);
    if (anchor == caret) return text.insert(caret, '|');
    // Insert the later marker first so the earlier offset stays right.
    if (anchor > caret) return text.insert(anchor, '[').insert(caret, ']');
    // With anchor 2 and caret 6 in "a\nb\nc\nd", ']' goes in at 6 and then '[' at 2, giving
    // "a\n[b\nc\n]d".
    return text.insert(caret, ']').insert(anchor, '[');
}

// Strips every marker, so the texts can be compared apart from caret and selection.
QByteArray Plain(QByteArray marked) {
    marked.replace("|", "").replace("[", "").replace("]", "");
    return marked;
}

} // namespace

class TestLineCommands : public QObject {
    Q_OBJECT

private slots:
    void golden_data() {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("expected");
        // Each row holds a name, a marked origin, an action and the marked text expected
        // afterwards.
        auto row = [](const char* name, const char* origin, int action, const char* expected) {
            QTest::newRow(name) << QByteArray(origin) << action << QByteArray(expected);
        };
        // Delete
        row("delete middle", "a\nb|b\nc", acDelete, "a\n|c");
        row("delete only line", "on|ly", acDelete, "|");
        // The break before the last line goes with it, and the caret lands at the start of the
        // line now last.
        row("delete last line takes break before", "a\nb\nc|", acDelete, "a\n|b");
        // A selection that ends in column 1 leaves that line out, so "d" survives.
        row("delete selection to column 1", "a\n[b\nc\n]d\ne", acDelete, "a\n|d\ne");
        row("delete selection to end", "a\n[b\nc]", acDelete, "|a");
        row("delete all", "[a\nb]", acDelete, "|");
        // Move
        row("move down", "a|\nb\nc", acMoveDown, "b\na|\nc");
        row("move down onto last", "a\nb|x\nc", acMoveDown, "a\nc\nb|x");
        row("move down last line", "a\nb\nc|", acMoveDown, "a\nb\nc|");
        row("move up first line", "a|\nb", acMoveUp, "a|\nb");
        row("move up last line", "a\nb\nc|", acMoveUp, "a\nc|\nb");
        row("move selection down", "a\n[b\nc\n]d\ne", acMoveDown, "a\nd\n[b\nc\n]e");
        row("move selection up", "a\n[b\nc\n]d\ne", acMoveUp, "[b\nc\n]a\nd\ne");
        // Moved below the last line, the block loses its final break and "d" gains one.
        row("move selection end past last line", "a\n[b\nc\n]d", acMoveDown, "a\nd\n[b\nc]");
        // An anchor below the caret stays below it after the move.
        row("move reversed selection keeps direction", "a\n]b\nc\n[d", acMoveUp, "]b\nc\n[a\nd");
        row("move single line keeps column", "a\nlo|ng\nz", acMoveUp, "lo|ng\na\nz");
        // Line comments
        row("comment at smallest indent", "[    a\n  b]", acSlash, "[  //   a\n  // b]");
        row("uncomment", "[  //   a\n  // b]", acSlash, "[    a\n  b]");
        row("comment caret follows text", "  b|", acSlash, "  // b|");
        row("uncomment caret follows text", "  // b|", acSlash, "  b|");
        row("comment caret in indent stays", " | b", acSlash, " | // b");
        row("uncomment caret inside token", "//| a", acSlash, "|a");
        // A range is uncommented only when every line carries the token; otherwise every line gets
        // one more.
        row("mixed range comments all", "[// a\nb]", acSlash, "[// // a\n// b]");
        // Blank and whitespace-only lines get no token and do not count towards the smallest
        // indent.
        row("blank lines take no part", "[  a\n   \n\n    b]", acSlash, "[  // a\n   \n\n  //   b]");
        row("blank caret line only", "  |", acSlash, "  |");
        row("selection to column 1 leaves line out", "x\n[a\nb\n]c", acSlash, "x\n[// a\n// b]\nc");
        row("token without space", "[//a\n  //b]", acSlash, "[a\n  b]");
        // The REM token matches in any case.
        row("rem any case", "[REM x\nrem y]", acRem, "[x\ny]");
        row("rem comment", "x|", acRem, "REM x|");
        // Block comments
        row("block comment", "text|", acBlock, "<!-- text| -->");
        row("block uncomment", "<!-- text| -->", acBlock, "text|");
        // "<!---->" is not taken as a comment, since the shortest one is "<!-- -->" (next row), so
        // it gets wrapped.
        row("block empty comment is not commented", "<!---->|", acBlock, "<!-- <!---->| -->");
        row("block shortest comment", "[<!-- -->]", acBlock, "|");
        // The end token goes before trailing blanks, which stay outside the comment.
        row("block end before trailing blanks", "|abc  ", acBlock, "|<!-- abc -->  ");
        row("block uncomment keeps trailing blanks", "[  <!-- a -->  ]", acBlock, "[  a  ]");
        row("block uncomment without spaces", "[<!--a-->\n<!--B-->]", acBlock, "[a\nB]");
        // The first line lacks the end token, so nothing is uncommented and each line is wrapped
        // again.
        row("block needs end token", "[<!-- a\n<!-- b -->]", acBlock,
            "[<!-- <!-- a -->\n<!-- <!-- b --> -->]");
        // Shift+Tab at the caret
        row("unindent blanks before caret", "  |x", acUnindent, "|x");
        // Only the blanks back to and including one tab are removed.
        row("unindent stops after one tab", "a\t  |b", acUnindent, "a|b");
        row("unindent one tab stop of spaces", "          |x", acUnindent, "  |x");
        row("unindent tab by tab", "\t\t|x", acUnindent, "\t|x");
        // With text before the caret, the whole line loses one tab stop of indent instead.
        row("unindent line when caret after text", "            a|b", acUnindent, "    a|b");
        row("unindent line from column 1", "|        x", acUnindent, "|x");
        row("unindent unindented line", "a|b", acUnindent, "a|b");
        // Cut as a line
        row("cut keeps column", "abc\nx|y\nlonger", acCut, "abc\nl|onger");
        // Column 3 is clamped to the length of the one-character line "b".
        row("cut clamps column", "a\nxyz|\nb", acCut, "a\nb|");
    }

    void golden() {
        QFETCH(QByteArray, origin);
        QFETCH(int, action);
        QFETCH(QByteArray, expected);
        TEditor ed;
        Load(ed, origin);
        Run(ed, action);
        QCOMPARE(Render(ed), expected);
        // Whatever changed, one undo brings the whole original back.
        if (Plain(expected) != Plain(origin)) {
            QVERIFY(ed.SendScintilla(Sci::SCI_CANUNDO));
            ed.SendScintilla(Sci::SCI_UNDO);
            QCOMPARE(ed.TextView().toByteArray(), Plain(origin));
        }
        // This also shows that Load leaves no undo history and that a command's changes form a
        // single undo step.
        QVERIFY(!ed.SendScintilla(Sci::SCI_CANUNDO));
    }

    void copyLineThenPasteAbove() {
        TEditor ed;
        Load(ed, "a\nb\nc|");
        const QByteArray clip = CaretLineText(ed);
        // The clipboard form always ends in CR LF, even though this document uses LF.
        QCOMPARE(clip, QByteArray("c\r\n"));
        ed.SelectRange(0, 0);
        PasteLines(ed, clip);
        // The document's LF wins over the clipboard's CR LF.
        QCOMPARE(Render(ed), QByteArray("c\n|a\nb\nc"));
        ed.SendScintilla(Sci::SCI_UNDO);
        QCOMPARE(ed.TextView().toByteArray(), QByteArray("a\nb\nc"));

        // Several lines without a final break, caret column kept.
        Load(ed, "x\nab|c");
        // A CR and a multi-byte break, both of which NormalizeLineBreaks maps to LF; there is no
        // break at the end.
        PasteLines(ed, "1\r2\xe2\x80\xa8"
                       "3");
        QCOMPARE(Render(ed), QByteArray("x\n1\n2\n3\nab|c"));
    }

    void cutReturnsTheLine() {
        TEditor ed;
        Load(ed, "a\nxyz|\nb");
        // The returned line carries CR LF although the document keeps LF.
        QCOMPARE(CutCaretLine(ed), QByteArray("xyz\r\n"));
        QCOMPARE(ed.TextView().toByteArray(), QByteArray("a\nb"));
    }

    void insertedBreaksFollowTheDocument() {
        TEditor ed;
        ed.SetLineEndingKind(0);
        ed.SetTextBytes("a\r\nb");
        InsertLineAt(ed, 3, "c");
        InsertLineAt(ed, 1, "z");
        QCOMPARE(ed.TextView().toByteArray(), QByteArray("z\r\na\r\nb\r\nc"));
        ed.SelectRange(ed.LineStart(1), ed.LineStart(1));
        PasteLines(ed, "p\nq");
        QCOMPARE(ed.TextView().toByteArray(), QByteArray("z\r\np\r\nq\r\na\r\nb\r\nc"));
        QCOMPARE(ed.CaretPosition(), ed.LineStart(3));
        // Moving the last line up in a CR document gives it a CR.
        ed.SetLineEndingKind(2);
        ed.SetTextBytes("a\rb");
        // Offset 3 is the end of "b"; after the move, offset 1 is the end of "b" again.
        ed.SelectRange(3, 3);
        MoveLines(ed, -1);
        QCOMPARE(ed.TextView().toByteArray(), QByteArray("b\ra"));
        QCOMPARE(ed.CaretPosition(), 1);
    }

    void normalizeLineBreaks_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("all kinds") << QByteArray("a\r\nb\rc\vd\xc2\x85"
                                                 "e\xe2\x80\xa8"
                                                 "f\xe2\x80\xa9g\n")
                                   << QByteArray("a\nb\nc\nd\ne\nf\ng\n");
        // CR LF counts as one break, so a CR followed by CR LF gives two breaks.
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\n\n");
        QTest::newRow("CR LF LF") << QByteArray("\r\n\n") << QByteArray("\n\n");
        // Sequences that share lead bytes with breaks but are not breaks must pass through
        // unchanged.
        const QByteArray lookalikes("\xc2\x86\xe2\x80\xaa\xc3\x85");
        QTest::newRow("lookalikes kept") << lookalikes << lookalikes;
        // A multi-byte sequence cut off at the end of the input is kept as it is.
        QTest::newRow("cut-off sequences kept") << QByteArray("x\xe2\x80") << QByteArray("x\xe2\x80");
        QTest::newRow("lone C2 at end") << QByteArray("\xc2") << QByteArray("\xc2");
    }

    void normalizeLineBreaks() {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(NormalizeLineBreaks(in), out);
    }

    void readOnlyChangesNothing() {
        TEditor ed;
        // Each command is tried on a fresh copy, so an unwanted change shows up as a failed Render
        // comparison.
        for (int action : {acDelete, acMoveDown, acMoveUp, acSlash, acBlock, acUnindent, acCut}) {
            Load(ed, "  a\n  b|\nc");
            ed.setReadOnly(true);
            Run(ed, action);
            QCOMPARE(Render(ed), QByteArray("  a\n  b|\nc"));
            ed.setReadOnly(false);
        }
        Load(ed, "a\nb|");
        ed.setReadOnly(true);
        PasteLines(ed, "x\n");
        // Under read-only, CutCaretLine still returns the line but removes nothing.
        QCOMPARE(CutCaretLine(ed), QByteArray("b\r\n"));
        QCOMPARE(Render(ed), QByteArray("a\nb|"));
        ed.setReadOnly(false);
    }

    void lineRange() {
        TEditor ed;
        Load(ed, "a\n[b\nc\n]d");
        // GetLineRange gives 1-based first and last lines; here the line where the selection ends
        // at column 1 is left out.
        QCOMPARE(GetLineRange(ed), (TLineRange{2, 3}));
        Load(ed, "a\n[b]\nc");
        QCOMPARE(GetLineRange(ed), (TLineRange{2, 2}));
        Load(ed, "a\nb[\n]c");
        QCOMPARE(GetLineRange(ed), (TLineRange{2, 2}));
        Load(ed, "a\nb\nc|");
        QCOMPARE(GetLineRange(ed), (TLineRange{3, 3}));
    }
};

QTEST_MAIN(TestLineCommands)
#include "test_linecommands.moc"
