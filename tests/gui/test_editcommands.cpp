// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu and the editor command hook in the real window: keys reach
// the whole-line commands, the placeholder formula and the file type.
#include "GuiTestSupport.h"

#include "editor/uEditor.h"
#include "editor/uSynCustomHighlighter.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <Qsci/qscilexer.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestEditCommands : public QObject {
    Q_OBJECT

    static QByteArray Text(TfrmMain& w) { return w.Editor()->TextView().toByteArray(); }
    // Lines and columns count from 1, as Caret(w, 3, 1) on "a\r\nb\r\nc" lands on "c". The
    // selection collapses there, so the commands below see no selection.
    static void Caret(TfrmMain& w, int line, int col) {
        const qsizetype pos = w.Editor()->PositionOf(line, col);
        w.Editor()->SelectRange(pos, pos);
    }
    // Key clicks reach the editor only when the window is active and the editor has focus.
    static void Ready(TfrmMain& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        w.Editor()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

private slots:
    void wholeLineCopyAndPasteByKeys() {
        TSandbox box;
        TfrmMain w;
        Ready(w);
        w.Editor()->SetLineEndingKind(lekCRLF); // as opening a CR LF file sets it
        w.Editor()->SetTextBytes("a\r\nb\r\nc");
        // With no selection, Ctrl+C copies the caret's whole line and adds a CR LF even though "c"
        // has none.
        Caret(w, 3, 1);
        QTest::keyClick(w.Editor(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("c\r\n"));
        Caret(w, 1, 1);
        QTest::keyClick(w.Editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(w), QByteArray("c\r\na\r\nb\r\nc"));
        QCOMPARE(w.Editor()->CaretLine(), 2); // still on the line "a"
        // After an ordinary copy the next paste is ordinary.
        w.Editor()->SelectRange(0, 1);
        QTest::keyClick(w.Editor(), Qt::Key_C, Qt::ControlModifier);
        Caret(w, 2, 2);
        QTest::keyClick(w.Editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(w), QByteArray("c\r\nac\r\nb\r\nc"));
    }

    void cutWithoutSelectionTakesTheLine() {
        TSandbox box;
        TfrmMain w;
        Ready(w);
        w.Editor()->SetLineEndingKind(lekLF); // as opening an LF file sets it
        w.Editor()->SetTextBytes("one\ntwo\nthree");
        Caret(w, 2, 3);
        // Without a selection, Cut removes line "two" with its LF. The clipboard gets the line
        // with CR LF, even in an LF document.
        w.findChild<QAction*>(QStringLiteral("miCut"))->trigger();
        QCOMPARE(Text(w), QByteArray("one\nthree"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two\r\n"));
        // A paste elsewhere is a whole-line paste, in the document's line breaks.
        Caret(w, 1, 1);
        w.findChild<QAction*>(QStringLiteral("miPaste"))->trigger();
        QCOMPARE(Text(w), QByteArray("two\none\nthree"));
    }

    void lineCommandsByShortcut() {
        TSandbox box;
        TfrmMain w;
        Ready(w);
        w.Editor()->SetLineEndingKind(lekLF);
        w.Editor()->SetTextBytes("x\ny\nz");
        Caret(w, 1, 1);
        // Alt+Down moves line "x" down and the caret goes with it. Shift+Delete then deletes that
        // line, and a single undo brings it back.
        QTest::keyClick(w.Editor(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(Text(w), QByteArray("y\nx\nz"));
        QTest::keyClick(w.Editor(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(Text(w), QByteArray("y\nz"));
        w.Editor()->undo();
        QCOMPARE(Text(w), QByteArray("y\nx\nz"));
    }

    // The same Ctrl+Shift+7 press arrives as Key_7 or Key_Ampersand depending on the layout; a
    // German layout row sends Ctrl+/ instead. Every row must comment the line.
    void toggleCommentFollowsTheFileTypeAndKeyboards_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Shift+7") << int(Qt::Key_7) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("US layout: Ctrl+Shift+&")
            << int(Qt::Key_Ampersand) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("German layout: Ctrl+/") << int(Qt::Key_Slash) << int(Qt::ControlModifier);
    }
    void toggleCommentFollowsTheFileTypeAndKeyboards() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TSandbox box;
        const QString file = box.Write(QStringLiteral("main.cpp"), "int x;\n");
        TfrmMain w;
        w.OpenFile(file);
        Ready(w);
        // The ".cpp" file opens as C/C++, and the title shows the type. The comment token "// "
        // depends on that type.
        QCOMPARE(w.windowTitle(), QStringLiteral("main.cpp - Mirvel [C/C++]"));
        QTest::keyClick(w.Editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Text(w), QByteArray("// int x;\n"));
    }

    void unknownTypesUseTheFallbackToken() {
        TSandbox box;
        TfrmMain w;
        Ready(w);
        w.Editor()->SetTextBytes("value");
        w.findChild<QAction*>(QStringLiteral("miToggleComment"))->trigger();
        // With no file, the type is Text, and its line comment token is "# ".
        QCOMPARE(Text(w), QByteArray("# value"));
    }

    void placeholderFormulaOnEnter() {
        TSandbox box;
        TfrmMain w;
        Ready(w);
        w.Editor()->SetTextBytes("=rand(2,1)");
        // Column 11 is just past the ")" of the 10-character "=rand(2,1)". Enter turns it into 2
        // paragraphs of 1 sentence each, separated by a blank line, and leaves the caret at the
        // end.
        Caret(w, 1, 11);
        QTest::keyClick(w.Editor(), Qt::Key_Return);
        QCOMPARE(Text(w),
                 QByteArray("The quick brown fox jumps over the lazy dog.\n\n"
                            "This paragraph is here for testing only and means nothing in particular."));
        QCOMPARE(w.Editor()->CaretPosition(), w.Editor()->TextLength());
        // A missing second argument makes it no formula, so Enter only breaks the line.
        w.Editor()->SetTextBytes("=rand(2,)");
        Caret(w, 1, 10);
        QTest::keyClick(w.Editor(), Qt::Key_Return);
        QCOMPARE(Text(w), QByteArray("=rand(2,)\n")); // not a formula: an ordinary line break
    }

    void shiftTabUnindentsLeftOfTheCaret() {
        TSandbox box;
        TfrmMain w;
        Ready(w);
        w.Editor()->SetTextBytes("  x");
        Caret(w, 1, 3);
        QTest::keyClick(w.Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
        // With the caret after the two leading spaces, Shift+Tab removes both.
        QCOMPARE(Text(w), QByteArray("x"));
    }

    void fileTypesAndDarkSchemes() {
        TSandbox box;
        const QString md = box.Write(QStringLiteral("notes.md"), "# Title\n");
        TfrmMain w;
        w.OpenFile(md);
        QCOMPARE(w.windowTitle(), QStringLiteral("notes.md - Mirvel [Markdown]"));
        // Markdown has no line comment here; its block comments open with "<!--".
        QCOMPARE(w.CommentStyle().BlockStart, QByteArray("<!--"));
        auto* lexer = qobject_cast<TSynCustomHighlighter*>(w.Highlighter());
        QVERIFY(lexer);
        const QColor light = lexer->color(1); // heading: navy
        // Switching the theme builds a new highlighter, so the pointer is fetched again. The
        // heading colour must come out lighter, and style 0 must take the scheme's own text
        // colour.
        w.SetThemeIndex(2);
        auto* dark = qobject_cast<TSynCustomHighlighter*>(w.Highlighter());
        QVERIFY(dark);
        QVERIFY(dark->color(1).lightness() > light.lightness()); // brightened on a fresh highlighter
        QCOMPARE(dark->color(0), QColor(0xDC, 0xDC, 0xDC)); // text without a colour of its own: the scheme's
        w.SetThemeIndex(0);
        // Switching back must restore the light heading colour exactly.
        QCOMPARE(w.Highlighter()->color(1), light);
        // A new, untitled document is plain Text and has no highlighter at all.
        w.NewDocument();
        QVERIFY(!w.Highlighter());
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Mirvel [Text]"));
    }
};

QTEST_MAIN(TestEditCommands)
#include "test_editcommands.moc"
