// SPDX-License-Identifier: GPL-3.0-or-later
// Lines far longer than a screen: that they look and behave as any other line
// while laying them out stays cheap, and that the word marks search only the
// part on screen.
#include "GuiTestSupport.h"

#include "editor/uCharOffsets.h"
#include "editor/uEditor.h"
#include "main/uMain.h"

#include <Qsci/qscilexercpp.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

namespace {
// Words of different widths in bytes (one, two and three-byte characters).
QByteArray Words(qsizetype bytes) {
    static const char* const words[] = {"alpha ", "beta ", "délta ", "ζήτα ", "x", "日本 "};
    QByteArray out;
    for (int i = 0; out.size() < bytes; ++i)
        out += words[i % 6];
    return out;
}

long Sci(TEditor* e, unsigned int msg, qsizetype w = 0, qsizetype l = 0) {
    return e->SendScintilla(msg, static_cast<unsigned long>(w), static_cast<long>(l));
}

// Keys as typed, characters beyond Latin-1 too.
void Type(TEditor* e, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &release);
    }
}

bool IsLead(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The first character start at or after a share of a line's length.
qsizetype CharStartAt(TEditor* e, int line, double share) {
    const qsizetype start = e->LineStart(line), length = e->LineEnd(line) - start;
    qsizetype at = start + qsizetype(length * share);
    while (!IsLead(e->TextRange(at, at + 1).toByteArray()[0]))
        ++at;
    return at;
}
} // namespace

class TestLongLines : public QObject {
    Q_OBJECT

    // x of each position of the short line 0 and of the same text at the
    // start of the long line 1.
    static void CheckSamePositions(TEditor* e) {
        const qsizetype shortStart = e->LineStart(0), longStart = e->LineStart(1);
        const qsizetype n = e->LineEnd(0) - shortStart;
        QCOMPARE(e->TextRange(longStart, longStart + n), e->TextRange(shortStart, shortStart + n));
        for (qsizetype i = 0; i <= n; ++i)
            QCOMPARE(Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, longStart + i),
                     Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, shortStart + i));
    }

private slots:
    // A long line is measured a character at a time (from cached widths)
    // instead of through Qt's text layout, and still stands where the same
    // text stands in a short line, keeps every byte, and stays so through
    // typing, pasting and undo.
    void longLinesAreLaidOutCharacterByCharacter() {
        TSandbox box;
        TfrmMain w;
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        const QByteArray head = Words(300);
        const QByteArray text = head + "\n" + head + Words(3 * TEditor::LongLineBytes) + "\nshort\n";
        e->SetTextBytes(text);
        w.grab();
        CheckSamePositions(e);
        if (QTest::currentTestFailed()) return;

        // Typing inside the line, then a pasted block of the line's own size.
        const qsizetype typed = text.indexOf(' ', e->LineStart(1) + 400) + 1;
        e->SelectRange(typed, typed);
        Type(e, QStringLiteral("zé日"));
        w.grab();
        CheckSamePositions(e);
        const QByteArray block = Words(2 * TEditor::LongLineBytes);
        const qsizetype pasted = e->TextView().toByteArray().indexOf(' ', e->LineStart(1) + 1000) + 1;
        e->ReplaceRange(pasted, pasted, block);
        w.grab();
        CheckSamePositions(e);
        while (e->isUndoAvailable())
            e->undo();
        w.grab();
        QCOMPARE(e->TextView(), QByteArrayView(text));
        CheckSamePositions(e);
    }

    // Once Scintilla's request for styles is answered it does not come back on
    // the next paint: each request made every cached layout be checked again,
    // byte by byte.
    void paintsDoNotAskForStylesAgain() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        e->SetTextBytes(Words(4 * TEditor::LongLineBytes) + "\nshort\n");
        w.grab();
        int asked = 0;
        connect(e, &QsciScintillaBase::SCN_STYLENEEDED, this, [&] { ++asked; });
        for (int i = 0; i < 5; ++i)
            e->viewport()->repaint();
        QCOMPARE(asked, 0);
        // A typed key asks once, then no more.
        QTest::keyClick(e, Qt::Key_X);
        e->viewport()->repaint();
        const int afterKey = asked;
        QVERIFY(afterKey >= 1);
        for (int i = 0; i < 5; ++i)
            e->viewport()->repaint();
        QCOMPARE(asked, afterKey);
    }

    // A long line that changes is laid out again only from its first
    // difference on: every character still stands where a layout from
    // scratch puts it, tabs after the change included, for edits near the
    // start, in the middle and near the end.
    void aChangedLongLineStandsAsIfLaidOutAfresh() {
        TSandbox box;
        TfrmMain w;
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        const int tab = int(Sci(e, QsciScintillaBase::SCI_GETTABWIDTH));
        Sci(e, QsciScintillaBase::SCI_SETCARETPERIOD, 0); // a caret that does not blink between two pictures
        // With tabs (whose widths change with what comes before) in the first
        // half of the line, and without; with a highlighter, where a typed
        // quote restyles the rest of the line and the next one ends the string
        // again; and with lines wrapped. The change after the last tab comes
        // first.
        QsciLexerCPP cpp;
        struct TCase {
            bool Tabs, Highlighted, Wrapped;
        };
        for (const auto& [tabs, highlighted, wrapped] :
             {TCase{true, false, false}, {false, false, false}, {false, true, false}, {false, false, true}}) {
            QByteArray line = Words(6 * TEditor::LongLineBytes);
            for (qsizetype i = 0, spaces = 0; tabs && i < line.size(); ++i)
                if (line[i] == ' ' && ++spaces % 7 == 0 && i < line.size() / 2) line[i] = '\t';
            e->SetTextBytes("short\n" + line + "\nshort\n");
            e->AttachLexer(highlighted ? &cpp : nullptr);
            e->setWrapMode(wrapped ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
            w.grab();
            auto xs = [e] {
                const qsizetype start = e->LineStart(1), end = e->LineEnd(1);
                const QByteArray text = e->TextRange(start, end).toByteArray();
                const long x0 = Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start);
                QList<long> out;
                for (qsizetype i = 0; i < text.size(); ++i)
                    if (IsLead(text[i]))
                        out << Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start + i) - x0;
                out << Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, end) - x0;
                return out;
            };
            // Typed, or a character deleted further on, the caret staying in
            // the line (whose layout is the one kept for the caret); then
            // compared with the line laid out afresh. That also forgets what
            // the kept layout knew, so some changes are only painted, and the
            // next one starts from what the layout kept of them: the last
            // ones go here and there around the place of an earlier change,
            // then to either end.
            struct TStep {
                double Where;
                bool Typing, Compare;
            };
            static const TStep steps[] = {
                {0.99, true, false}, {0.01, true, true}, {0.01, false, true},  {0.99, true, true},
                {0.99, false, true}, {0.5, true, true},  {0.5, false, true},   {0.5, true, false},
                {0.3, true, false},  {0.7, true, false}, {0.7, false, false},  {0.01, true, false},
                {0.7, true, true},   {0.6, true, false}, {0.999, true, false}, {0.6, false, true},
            };
            for (const TStep& step : steps) {
                const qsizetype at = CharStartAt(e, 1, step.Where);
                e->SelectRange(step.Typing ? at : at + 20, step.Typing ? at : at + 20);
                if (step.Typing)
                    Type(e, highlighted ? QStringLiteral("z\"é日") : QStringLiteral("zé日"));
                else
                    QTest::keyClick(e, Qt::Key_Delete);
                w.grab();
                if (!step.Compare) continue;
                const QList<long> changed = xs();
                // What is drawn, too: the kept layout carries the characters
                // it draws, not only their places.
                const QImage drawn = e->viewport()->grab().toImage();
                // A new tab width of the same value lays every line out afresh.
                Sci(e, QsciScintillaBase::SCI_SETTABWIDTH, tab);
                w.grab();
                QCOMPARE(changed, xs());
                QVERIFY(drawn == e->viewport()->grab().toImage());
            }
        }
        e->AttachLexer(nullptr);
    }

    // A line of a megabyte or more that does not wrap is laid out only as far
    // as the view and the caret need: near its start when it opens, further as
    // they go further. Each character still stands where a layout of the
    // whole line puts it, however the parts came together, through edits
    // too, and the screen shows the same. The whole line's layout is what the
    // editor makes when some style forces case (an unused one here), as it
    // then lays out every line whole.
    void aLongLineLaidOutInPartsStandsAsIfLaidOutWhole() {
        TSandbox box;
        TfrmMain w;
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        Sci(e, QsciScintillaBase::SCI_SETCARETPERIOD, 0);
        // Tabs, whose widths depend on everything before them, in the first
        // quarter: after the last tab the end of a changed line is kept as it
        // was laid out, only moved along.
        QByteArray line = Words(3 * 1024 * 1024 / 2);
        for (qsizetype i = 0, spaces = 0; i < line.size() / 4; ++i)
            if (line[i] == ' ' && ++spaces % 101 == 0) line[i] = '\t';
        e->SetTextBytes("short\n" + line + "\nshort\n");
        w.grab();
        const int unusedStyle = 40;
        auto whole = [e](bool on) {
            Sci(e, QsciScintillaBase::SCI_STYLESETCASE, unusedStyle,
                on ? QsciScintillaBase::SC_CASE_UPPER : QsciScintillaBase::SC_CASE_MIXED);
        };
        // x of character starts spread over the line and of its end, asked
        // from the start on (the layout grows a step at a time) or from the
        // end back (one step to the end).
        auto xs = [e](bool backwards) {
            const qsizetype start = e->LineStart(1), end = e->LineEnd(1);
            QList<qsizetype> at;
            for (qsizetype p = start; p < end; p += 9973) {
                while (!IsLead(e->TextRange(p, p + 1).toByteArray()[0]))
                    ++p;
                at << p;
            }
            at << end;
            QList<long> out(at.size());
            for (qsizetype i = 0; i < at.size(); ++i) {
                const qsizetype k = backwards ? at.size() - 1 - i : i;
                out[k] = Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, at[k]);
            }
            // From the line's start, whatever the view's scroll.
            const long x0 = Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start);
            for (long& x : out)
                x -= x0;
            return out;
        };
        // A selection over much of the line, its caret at where, scrolled to.
        auto select = [e](double from, double where) {
            e->SelectRange(CharStartAt(e, 1, from), CharStartAt(e, 1, where));
        };
        auto picture = [&] {
            w.grab();
            return e->viewport()->grab().toImage();
        };
        // Edits at places in the line, each followed by a comparison with the
        // whole line's layout, which also lays all of it out: so each edit
        // starts from a layout made afresh as far as a caret at 40 %.
        enum TKind { Typed, Deleted, TwoAtOnce };
        struct TEdit {
            double Where;
            TKind Kind;
        };
        static const TEdit edits[] = {{0.0, Typed},   {0.55, Deleted}, {0.01, Typed},
                                      {0.999, Typed}, {0.3, Deleted},  {0.35, TwoAtOnce}};
        for (int edit = -1; edit < int(std::size(edits)); ++edit) {
            if (edit >= 0) {
                const qsizetype at = CharStartAt(e, 1, edits[edit].Where);
                switch (edits[edit].Kind) {
                case Typed:
                    e->SelectRange(at, at);
                    Type(e, QStringLiteral("zé日\t"));
                    break;
                case Deleted:
                    e->SelectRange(at, at);
                    QTest::keyClick(e, Qt::Key_Delete);
                    break;
                case TwoAtOnce: // nothing laid out in between
                    e->ReplaceRange(CharStartAt(e, 1, 0.3), CharStartAt(e, 1, 0.3), "ζ");
                    e->ReplaceRange(at, at + 1, QByteArray());
                    break;
                }
                w.grab();
            }
            // (Both at one scroll: x is rounded towards zero.)
            select(0.2, 0.6);
            const QImage inPart = picture();
            const QList<long> forwards = xs(false);
            whole(true);
            QCOMPARE(forwards, xs(false));
            QVERIFY(inPart == picture());
            whole(false);
            QCOMPARE(forwards, xs(true));
            if (QTest::currentTestFailed()) return;
            whole(true);
            whole(false);
            select(0.1, 0.4);
            w.grab();
        }
    }

    // The column the status bar shows (remembered per line, counted on from
    // the last one asked) is Scintilla's own, whatever way the caret went:
    // forwards and back over tabs and multi-byte characters, jumps, and after
    // edits before and after the place last asked.
    void caretColumnsAreScintillasOwn() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        // Long runs of plain ASCII, which are counted a block at a time.
        const QByteArray ascii = QByteArray(70, 'a') + '\t' + QByteArray(40, 'b') + "é" + QByteArray(33, 'c');
        e->SetTextBytes("a\tbé日\t\tc ζ\nxx\tyé\n" + Words(3000) + "\tq\n" + ascii + '\n' + ascii);
        auto check = [e](qsizetype pos) {
            const auto truth =
                qsizetype(ScintillaDirect(e, QsciScintillaBase::SCI_GETCOLUMN, uintptr_t(pos)));
            const qsizetype column = e->ColumnOf(pos);
            QVERIFY2(column == truth,
                     qPrintable(QStringLiteral("at %1: %2, not %3").arg(pos).arg(column).arg(truth)));
        };
        const qsizetype length = e->TextLength();
        for (qsizetype pos = 0; pos <= length && !QTest::currentTestFailed(); ++pos)
            check(pos);
        for (qsizetype pos = length; pos >= 0 && !QTest::currentTestFailed(); --pos)
            check(pos);
        unsigned seed = 7;
        for (int i = 0; i < 300 && !QTest::currentTestFailed(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const qsizetype pos = (seed >> 8) % (e->TextLength() + 1);
            check(pos);
            if (i % 10 == 0) {
                // An edit before or after the place asked, moving Scintilla's gap.
                seed = seed * 1103515245u + 12345u;
                qsizetype at = (seed >> 8) % (e->TextLength() + 1);
                while (at > 0 &&
                       !IsLead(char(ScintillaDirect(e, QsciScintillaBase::SCI_GETCHARAT, uintptr_t(at)))))
                    --at;
                e->ReplaceRange(at, at, i % 20 ? QByteArray("\t") : QByteArray("日x"));
            }
        }
    }

    // Far along a long line characters keep their widths: past some hundred
    // million pixels, single-precision positions could no longer tell
    // neighbouring characters apart. The line repeats one 35-byte period of
    // words, so its last period must measure as its first.
    void farColumnsKeepTheirWidths() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        e->SetFontPixelHeight(100);
        const qsizetype period = 35, bytes = period * 90'000;
        const QByteArray line = Words(bytes);
        QCOMPARE(line.size(), bytes);
        e->SetTextBytes(line);
        auto x = [e](qsizetype pos) { return Sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos); };
        QVERIFY(x(bytes) - x(0) > (1L << 27));
        for (qsizetype i = 1; i <= period; ++i) {
            if (!IsLead(line[bytes - i]) || !IsLead(line[period - i])) continue;
            QVERIFY2(std::abs((x(bytes) - x(bytes - i)) - (x(period) - x(period - i))) <= 1,
                     qPrintable(QStringLiteral("%1 bytes before the end").arg(i)));
        }
    }

    // The word under the caret is searched and marked only near the part of a
    // long line on screen: as many marks for a line ten times as long.
    void wordMarksStayNearTheScreenInLongLines() {
        TSandbox box;
        TfrmMain w;
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditor* e = w.Editor();
        auto marks = [&] {
            int n = 0;
            const long length = long(e->TextLength());
            for (long pos = 0; pos < length;) {
                const long end =
                    long(Sci(e, QsciScintillaBase::SCI_INDICATOREND, TEditor::IndicWordFill, pos));
                if (Sci(e, QsciScintillaBase::SCI_INDICATORVALUEAT, TEditor::IndicWordFill, pos)) ++n;
                if (end <= pos) break;
                pos = end;
            }
            return n;
        };
        QList<int> counts;
        for (qsizetype bytes : {8 * TEditor::LongLineBytes, 80 * TEditor::LongLineBytes}) {
            const QByteArray words = Words(bytes);
            e->SetTextBytes(words);
            // The word at the caret: every sixth word is "alpha".
            const qsizetype alpha = words.indexOf("alpha", bytes / 2);
            QVERIFY(alpha > 0);
            e->SelectRange(alpha + 1, alpha + 1);
            QTRY_VERIFY(marks() > 0);
            QTest::qWait(50);
            counts << marks();
            // The mark is where the caret is.
            QVERIFY(Sci(e, QsciScintillaBase::SCI_INDICATORVALUEAT, TEditor::IndicWordFill, alpha) != 0);
        }
        QVERIFY(counts[0] < 100);
        QCOMPARE(counts[1], counts[0]);
    }
};

QTEST_MAIN(TestLongLines)
#include "test_longlines.moc"
