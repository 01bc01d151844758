// SPDX-License-Identifier: GPL-3.0-or-later
// The search pane: searching, the list and its label, navigation with the
// marked line, replace and replace all.
#include "GuiTestSupport.h"

#include "editor/uEditor.h"
#include "main/uMain.h"
#include "main/uSearchPanel.h"
#include "main/uSearchResults.h"
#include "notes/uInstance.h"

#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

// Tests the search pane through a TfrmMain's widgets, found by object name.
class TestSearchPane : public QObject {
    Q_OBJECT

    template <class T> static T* Child(TfrmMain& w, const char* name) {
        // findChild returns null when no child of that type has the name, and the callers
        // dereference the result.
        return w.findChild<T*>(QLatin1String(name));
    }
    static QStringList ListTexts(TfrmMain& w) {
        // Collects the display text of every row in column 0 of the results list, which is what
        // the user reads.
        QStringList out;
        auto* model = Child<QListView>(w, "lbResults")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, 0).data().toString());
        return out;
    }
    static QString Count(TfrmMain& w) { return Child<QLabel>(w, "lblCount")->text(); }
    static TSearchResultModel* ListModel(TfrmMain& w) {
        // The static_cast relies on lbResults showing a TSearchResultModel.
        return static_cast<TSearchResultModel*>(Child<QListView>(w, "lbResults")->model());
    }
    // As Ctrl+F does.
    static void ShowPane(TfrmMain& w) { Child<QAction>(w, "miSearch")->trigger(); }
    static void Search(TfrmMain& w, const QString& term) {
        // Shows the pane, fills in the term and presses Return in the field, which runs the
        // search.
        ShowPane(w);
        Child<QLineEdit>(w, "edSearch")->setText(term);
        QTest::keyClick(Child<QLineEdit>(w, "edSearch"), Qt::Key_Return);
    }
    static void SetText(TfrmMain& w, const QByteArray& text) { w.Editor()->SetTextBytes(text); }

private slots:
    void listEntriesAndCount() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QByteArray text;
        for (int i = 1; i < 12; ++i)
            text += "line\r\n";
        text += "  \tfoo foo x foo  \r\nfoo end";
        SetText(w, text);
        Search(w, QStringLiteral("foo"));
        // A row with several hits shows the count in brackets. Leading blanks and the tab are
        // skipped, while trailing blanks stay.
        QCOMPARE(ListTexts(w),
                 QStringList({QStringLiteral("12 (3):  foo foo x foo  "), QStringLiteral("13:  foo end")}));
        QCOMPARE(Count(w), QStringLiteral("4 matches"));
        QCOMPARE(w.SearchPanel()->Matches().size(), 4);
        QCOMPARE(w.SearchPanel()->Matches()[0], (TSearchMatch{11, 4, 3})); // byte columns, tab counted once

        // An empty term clears the list and the label reads "No matches".
        Search(w, QString());
        QVERIFY(ListTexts(w).isEmpty());
        QCOMPARE(Count(w), QStringLiteral("No matches"));

        Child<QCheckBox>(w, "chkRegex")->setChecked(true);
        // "[" is not a valid regular expression: the label says so and the list stays empty.
        Search(w, QStringLiteral("["));
        QVERIFY(ListTexts(w).isEmpty());
        QCOMPARE(Count(w), QStringLiteral("Regex error"));
        QCOMPARE(w.Editor()->TextView().toByteArray(), text); // nothing else changed
    }

    void optionsRerunOnlyWhenVisibleWithATerm() {
        TSandbox box;
        TfrmMain w;
        w.show();
        SetText(w, "Foo foo");
        Search(w, QStringLiteral("foo"));
        QCOMPARE(Count(w), QStringLiteral("2 matches"));
        Child<QCheckBox>(w, "chkCase")->setChecked(true);
        // With the pane visible and a term set, toggling case sensitivity reruns the search: only
        // the lower-case "foo" remains.
        QCOMPARE(Count(w), QStringLiteral("1 matches"));
        w.SearchPanel()->HideSearchPanel();
        Child<QCheckBox>(w, "chkCase")->setChecked(false);
        QCOMPARE(Count(w), QStringLiteral("1 matches")); // hidden: no search
        ShowPane(w);
        Child<QLineEdit>(w, "edSearch")->clear();
        Child<QCheckBox>(w, "chkCase")->setChecked(true);
        QCOMPARE(Count(w), QStringLiteral("1 matches")); // empty term: no search
    }

    void showTakesASelectionOnOneLineOnly() {
        TSandbox box;
        TfrmMain w;
        w.show();
        SetText(w, "alpha beta\ngamma");
        auto* ed = Child<QLineEdit>(w, "edSearch");
        ed->setText(QStringLiteral("old"));
        // Bytes 0 to 8 lie within line one, so the selection becomes the search term.
        w.Editor()->SelectRange(0, 8); // "alpha be" then into line two below
        ShowPane(w);
        QCOMPARE(ed->text(), QStringLiteral("alpha be"));
        ed->setText(QStringLiteral("old"));
        // Bytes 6 to 13 cross the line break at byte 10, so the old term is kept.
        w.Editor()->SelectRange(6, 13);
        ShowPane(w);
        QCOMPARE(ed->text(), QStringLiteral("old"));
        // Escape in the search field hides the pane.
        QTest::keyClick(ed, Qt::Key_Escape);
        QVERIFY(!Child<QWidget>(w, "pnlSearch")->isVisible());
    }

    void navigationSelectsAndMarks() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SetText(w, "one\ntwo \xc3\xa4x\nthree x");
        Search(w, QStringLiteral("x"));
        auto* list = Child<QListView>(w, "lbResults");
        const QModelIndex second = list->model()->index(1, 0);
        emit list->clicked(second);
        QCOMPARE(w.SearchPanel()->MarkedLine(), 3);
        QCOMPARE(w.Editor()->SelectedBytes(), QByteArray("x"));
        QCOMPARE(w.Editor()->markersAtLine(2) & (1 << TEditor::MarkFoundLine), 1 << TEditor::MarkFoundLine);
        QVERIFY(!w.Editor()->hasFocus());
        emit list->doubleClicked(list->model()->index(0, 0));
        QCOMPARE(w.SearchPanel()->MarkedLine(), 2);
        QCOMPARE(w.Editor()->CaretPosition(), qsizetype(11)); // after "x" at byte column 7 of line 2
        QCOMPARE(w.Editor()->markersAtLine(2) & (1 << TEditor::MarkFoundLine), 0);
        QTRY_VERIFY(w.Editor()->hasFocus());
        // A new document clears the marked line to 0.
        w.NewDocument();
        QCOMPARE(w.SearchPanel()->MarkedLine(), 0);
    }

    void replaceTheClickedHitThenAll() {
        TSandbox box;
        TfrmMain w;
        w.show();
        SetText(w, "a1 a2 a3");
        Search(w, QStringLiteral("a"));
        Child<QLineEdit>(w, "edReplace")->setText(QStringLiteral("bb"));
        // Selects the second hit, the "a" of "a2", as a click on its row would.
        w.SearchPanel()->GoToMatch(1, false);
        // Replace changes only the selected hit, and the count drops to the 2 hits left.
        Child<QPushButton>(w, "btnReplace")->click();
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("a1 bb2 a3"));
        QCOMPARE(Count(w), QStringLiteral("2 matches"));
        Child<QPushButton>(w, "btnReplaceAll")->click();
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("bb1 bb2 bb3"));
        // Replace all reports the number of hits it replaced and clears the list.
        QCOMPARE(Count(w), QStringLiteral("2 replaced"));
        QVERIFY(ListTexts(w).isEmpty());
        w.Editor()->undo(); // replace all is one undo step
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("a1 bb2 a3"));
    }

    // Replace all keeps the caret's offset; where the text before it grew,
    // that offset may fall inside a character or a CR LF pair, and the next
    // keystroke must not split it.
    void replaceAllLeavesTheCaretBetweenCharacters() {
        TSandbox box;
        TfrmMain w;
        w.show();
        const struct {
            QByteArray Text;
            qsizetype Caret;
            const char* Find;
            const char* Replace;
            QByteArray Typed;
        } cases[] = {
            {"xx a", 3, "x", "\xc3\xa4", "\xc3\xa4z\xc3\xa4 a"}, // offset 3 lies inside the second "ä"
            {"aa\r\nb", 4, "aa", "aaa", "aaaz\r\nb"},            // offset 4 lies between CR and LF
        };
        for (const auto& c : cases) {
            SetText(w, c.Text);
            w.Editor()->SelectRange(c.Caret, c.Caret);
            Search(w, QString::fromUtf8(c.Find));
            Child<QLineEdit>(w, "edReplace")->setText(QString::fromUtf8(c.Replace));
            Child<QPushButton>(w, "btnReplaceAll")->click();
            QTest::keyClick(w.Editor(), Qt::Key_Z);
            QCOMPARE(w.Editor()->TextView().toByteArray(), c.Typed);
        }
    }

    void regexReplaceUsesGroupsAndRefusesMissingOnes() {
        TSandbox box;
        TfrmMain w;
        w.show();
        SetText(w, "key=value\nname=x");
        Child<QCheckBox>(w, "chkRegex")->setChecked(true);
        Search(w, QStringLiteral("(\\w+)=(\\w+)"));
        // The pattern has only two groups, so "$9" is refused: the label reads "Regex error" and
        // the text stays as it was.
        Child<QLineEdit>(w, "edReplace")->setText(QStringLiteral("$9"));
        Child<QPushButton>(w, "btnReplaceAll")->click();
        QCOMPARE(Count(w), QStringLiteral("Regex error"));
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("key=value\nname=x"));
        // "$2:$1" swaps the two groups of each hit.
        Child<QLineEdit>(w, "edReplace")->setText(QStringLiteral("$2:$1"));
        Child<QPushButton>(w, "btnReplaceAll")->click();
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("value:key\nx:name"));
        QCOMPARE(Count(w), QStringLiteral("2 replaced"));
    }

    // The rows read their lines from the editor until the text is about to
    // change; every way of changing it must leave them as they were.
    void listKeepsTheLinesAsTheyWereAtSearchTime() {
        TSandbox box;
        const QString file = box.Write(QStringLiteral("other.txt"), QByteArray(3000, 'x'));
        auto typeZ = [](TfrmMain& w) {
            w.Editor()->setFocus();
            w.Editor()->setCursorPosition(0, 0);
            QTest::keyClick(w.Editor(), Qt::Key_Z);
        };
        struct TChange {
            const char* Name;
            std::function<void(TfrmMain&)> Before; // before the search
            std::function<void(TfrmMain&)> Change;
        };
        const TChange changes[] = {
            {"another text", {}, [](TfrmMain& w) { SetText(w, QByteArray(2000, 'y')); }},
            {"a key typed", {}, typeZ},
            {"an undo", typeZ,
             [](TfrmMain& w) {
                 w.Editor()->undo();
                 QCOMPARE(w.Editor()->LineBytes(0), QByteArray("hit 1"));
             }},
            {"another file opened", {}, [&file](TfrmMain& w) { w.OpenFile(file); }},
            {"a key typed with some rows copied while idle",
             {},
             [&typeZ](TfrmMain& w) {
                 auto* model = ListModel(w);
                 // Drives the event loop until idle copying has copied some rows but not yet all
                 // 40000, then types.
                 while (model->CopiedRows() == 0)
                     QCoreApplication::processEvents();
                 QVERIFY(model->CopiedRows() < model->rowCount());
                 typeZ(w);
             }},
            // Within one line, only that line's row takes its copy: the others
            // go on reading theirs until a change adds or removes lines.
            {"a key typed far down, then a line broken before it",
             {},
             [](TfrmMain& w) {
                 auto* model = ListModel(w);
                 w.Editor()->setFocus();
                 w.Editor()->setCursorPosition(29999, 3);
                 QTest::keyClick(w.Editor(), Qt::Key_Z);
                 QCOMPARE(w.Editor()->LineBytes(29999), QByteArray("hitz 30000"));
                 QVERIFY(model->CopiedRows() < 29999);
                 // Return at the start of line index 9 adds a line, and that makes every row take
                 // its copy.
                 w.Editor()->setCursorPosition(9, 0);
                 QTest::keyClick(w.Editor(), Qt::Key_Return);
                 QCOMPARE(model->CopiedRows(), model->rowCount());
             }},
            {"a line joined to the one before",
             {},
             [](TfrmMain& w) {
                 w.Editor()->setFocus();
                 // Backspace at the start of line index 100 joins it to line index 99.
                 w.Editor()->setCursorPosition(100, 0);
                 QTest::keyClick(w.Editor(), Qt::Key_Backspace);
                 QCOMPARE(w.Editor()->LineBytes(99), QByteArray("hit 100hit 101"));
             }},
        };
        for (const TChange& c : changes) {
            TfrmMain w;
            w.resize(400, 200); // most rows are off screen until scrolled to
            w.show();
            QByteArray text;
            // More rows than one slice of idle copying takes.
            for (int i = 1; i <= 40000; ++i)
                text += "hit " + QByteArray::number(i) + "\n";
            // Each change starts from a fresh window holding the same 40000 lines, one hit per
            // line.
            SetText(w, text);
            if (c.Before) c.Before(w);
            Search(w, QStringLiteral("hit"));
            const QStringList before = ListTexts(w);
            QCOMPARE(before.size(), 40000);
            // The last row checks that every line has a row before the change.
            QCOMPARE(before[39999], QStringLiteral("40000:  hit 40000"));
            c.Change(w);
            QVERIFY2(ListTexts(w) == before, c.Name);
        }
    }

    // A row shows its own line only: blanks are skipped up to the line's
    // break, never past it (more of them than a row shows, too), and a long
    // line is cut before a character that does not fit whole.
    void rowsShowTheirOwnLineCutAtWholeCharacters() {
        TSandbox box;
        TfrmMain w;
        w.show();
        const QByteArray longLine = QByteArray(399, 'a');
        const QByteArray blanks(1000, ' ');
        SetText(w, "   \rnext\n\t" + longLine + "\xc3\xa9tail\n \t\n" + blanks + QByteArray(450, 'b') + "\n" +
                       blanks);
        Child<QCheckBox>(w, "chkRegex")->setChecked(true);
        Search(w, QStringLiteral("\\s+|\u00e9"));
        const QStringList expected = {
            QStringLiteral("1:  "), QStringLiteral("3 (2):  ") + QLatin1String(longLine),
            QStringLiteral("4:  "), QStringLiteral("5:  ") + QString(400, QLatin1Char('b')),
            QStringLiteral("6:  ")};
        QCOMPARE(ListTexts(w), expected);
        // The same once the rows have copied their lines, before an edit.
        w.Editor()->append(QStringLiteral("more"));
        QCOMPARE(ListTexts(w), expected);
    }

    void searchTermIsKeptAcrossRestartsOnlyWhenAsked() {
        TSandbox box;
        {
            TfrmMain w;
            ShowPane(w);
            Child<QLineEdit>(w, "edSearch")->setText(QStringLiteral("  two spaces  "));
            // With chkKeepSearch set, closing stores the term with its blanks, and the next start
            // shows the pane.
            Child<QCheckBox>(w, "chkKeepSearch")->setChecked(true);
            w.close();
        }
        {
            TfrmMain w;
            QCOMPARE(Child<QLineEdit>(w, "edSearch")->text(), QStringLiteral("  two spaces  "));
            // isVisibleTo is used because this window is never shown, so isVisible would be false.
            QVERIFY(Child<QWidget>(w, "pnlSearch")->isVisibleTo(&w));
            // Clearing the option before closing means the next start has an empty term.
            Child<QCheckBox>(w, "chkKeepSearch")->setChecked(false);
            w.close();
        }
        TfrmMain w;
        QCOMPARE(Child<QLineEdit>(w, "edSearch")->text(), QString());
    }
};

// Generates main, which creates the application and runs each private slot in turn.
QTEST_MAIN(TestSearchPane)
#include "test_searchpane.moc"
