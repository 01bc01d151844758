// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: every key of the main window does one thing, the keys of
// Linux desktops act (Ctrl+Shift+Z, F3, Ctrl+H, Ctrl+G, Ctrl+W), access keys
// are unique in every menu and language, the editor's hidden text commands
// are gone, and a note is used without a mouse.
#include "GuiTestSupport.h"

#include "dialogs/uGoToLine.h"
#include "editor/uAppearance.h"
#include "editor/uEditor.h"
#include "i18n/uLanguages.h"
#include "i18n/uSetLanguage.h"
#include "main/uMain.h"
#include "main/uSearchPanel.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {
// Finds a descendant of w of type T by object name, searching recursively, and returns null when
// none matches. Tests use it to reach the search pane's fields by the names the window gives them.
template <class T> T* Child(QObject* w, const char* name) {
    return w->findChild<T*>(QLatin1String(name));
}

// Shows the window, makes it active and waits until it really is. A failed QVERIFY here returns
// only from this helper, so callers carry on, and the failure shows up later through
// QTest::currentTestFailed.
void Activate(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// The access key of a caption ("Save &as..." -> A), 0 when it has none.
int AccessKey(const QString& caption) {
    // QKeySequence::mnemonic reads the letter after a single "&" ("&&" is a literal ampersand).
    // key() drops the Alt modifier, so "Save &as..." yields Qt::Key_A. Letters come back as
    // upper-case key codes, which makes "&a" and "&A" count as the same key.
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? 0 : key[0].key();
}

// Access keys that two entries of one menu level share, as "menu: key (a, b)".
void CollectClashes(const QString& where, const QList<QAction*>& actions, QStringList& clashes) {
    // Each menu level gets its own map from key code to the captions using it. A submenu is walked
    // by a recursive call with a fresh map, so equal keys in different menus are not reported.
    QMap<int, QStringList> byKey;
    for (QAction* a : actions) {
        // Separators and hidden entries are skipped because a user cannot reach them by access
        // key.
        if (a->isSeparator() || !a->isVisible()) continue;
        if (const int key = AccessKey(a->text())) byKey[key].append(a->text());
        // Entering a submenu extends the path shown in the report, e.g. "menu bar > &File", so a
        // clash names the menu it sits in.
        if (QMenu* sub = a->menu())
            CollectClashes(where + QStringLiteral(" > ") + a->text(), sub->actions(), clashes);
    }
    // Any key with two or more captions becomes one report line. For letters the key code equals
    // the upper-case character code, so QChar(it.key()) prints the letter itself.
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes.append(where + QStringLiteral(": ") + QChar(it.key()) + QStringLiteral(" (") +
                           it.value().join(QStringLiteral(", ")) + u')');
}
} // namespace

// QtTest runs each private slot as a test function in declaration order and calls cleanup after
// every one. Data-driven tests run once per row of their _data slot.
class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    // Each test may leave note windows open. They are closed with a TScriptedDialogs alive, and
    // FlushDeletes follows, so the next test starts without them.
    void cleanup() {
        TScriptedDialogs dialogs;
        CloseAllNotes(false);
        FlushDeletes();
    }

    // Each key of the window belongs to one command, also after the desktop's
    // own keys for these commands joined them.
    void everyShortcutBelongsToOneCommand() {
        TSandbox box;
        TfrmMain w(TMainRole::Host);
        // Maps each shortcut's text to the object names of all actions bound to it. An action with
        // several shortcuts appears under each of them.
        QMap<QString, QStringList> owners;
        for (QAction* a : w.findChildren<QAction*>())
            for (const QKeySequence& keys : a->shortcuts())
                owners[keys.toString()].append(a->objectName());
        // Any key with more than one owner is listed, and the failure message names every owner.
        QStringList twice;
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            if (it.value().size() > 1) twice.append(it.key() + QStringLiteral(": ") + it.value().join(u' '));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QStringLiteral("; "))));

        // Each key must belong to exactly the named action. Comparing against a one-element list
        // catches both a missing binding and a shared one. For example, Ctrl+Y and Ctrl+Shift+Z
        // must both resolve to miRedo alone.
        const struct {
            QKeyCombination Key;
            const char* Action;
        } expected[] = {
            {Qt::CTRL | Qt::Key_Y, "miRedo"},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "miRedo"},
            {Qt::Key_F3, "miFindNext"},
            {Qt::SHIFT | Qt::Key_F3, "miFindPrevious"},
            {Qt::CTRL | Qt::Key_H, "miReplace"},
            {Qt::CTRL | Qt::Key_R, "miReplace"},
            {Qt::CTRL | Qt::Key_G, "miGoToLine"},
            {Qt::CTRL | Qt::Key_W, "miClose"},
            {Qt::SHIFT | Qt::Key_Delete, "miDeleteLine"},
            {Qt::CTRL | Qt::Key_F, "miSearch"},
        };
        // The key goes through QKeySequence::toString, the same text form used to build owners, so
        // the lookup keys match.
        for (const auto& e : expected)
            QCOMPARE(owners.value(QKeySequence(e.Key).toString()), QStringList(QLatin1String(e.Action)));
    }

    // Access keys are unique on the menu bar and within each menu, in every
    // built-in language, the note menu included.
    void accessKeysAreUniquePerMenu_data() {
        QTest::addColumn<QString>("language"); // empty: the program's own English, no catalog
        // Four rows: the empty code gets the row name "built-in" because a test row needs a
        // non-empty name.
        for (const char* code : {"", "en", "de", "fr"})
            QTest::newRow(*code ? code : "built-in") << QString::fromLatin1(code);
    }
    void accessKeysAreUniquePerMenu() {
        QFETCH(QString, language);
        TSandbox box;
        TRuntimeSandbox runtime;
        // Catalogs are installed first. The empty row clears the current catalog, while every
        // other row must get back the same code it asked SetLanguage for.
        InstallCatalogs();
        if (language.isEmpty())
            SetCurrentCatalog({});
        else
            QCOMPARE(SetLanguage(language), language);
        // The guard switches back to English when the row ends, including after a failed check, so
        // later tests see English captions.
        const auto english = qScopeGuard([] { SetLanguage(QStringLiteral("en")); });
        TfrmMain w(TMainRole::Host);
        // A recent file whose name holds an "&" is added. If its caption handed that "&" an
        // access-key meaning, the walk below would see an extra B key in the recent-files menu.
        w.AddRecentFile(box.Write(QStringLiteral("a&b.txt"), "x"));
        QStringList clashes;
        CollectClashes(QStringLiteral("menu bar"), w.menuBar()->actions(), clashes);
        // A note window is opened so its own menu, pmNote, can be walked in the same language as
        // the main window.
        TfrmNote* note =
            OpenNoteWindow(CreateNote(QStringLiteral("x"), QDateTime::currentDateTime(), true, 0), false);
        QVERIFY(note);
        CollectClashes(QStringLiteral("note menu"), note->pmNote->actions(), clashes);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
        // The menus have their access keys at all (the walk would pass on none).
        QVERIFY(AccessKey(Child<QMenu>(&w, "miEncoding")->title()) != 0);
        QVERIFY(AccessKey(note->miDelete->text()) != 0);
    }

    // The keys act in the window as a user types them into the editor.
    void keysAct() {
        // One row: a name for the failure message, the bytes put into the editor first, and the
        // keys plus checks to run.
        struct TRow {
            const char* Name;
            QByteArray Text;
            std::function<void(TfrmMain&)> Act; // keys, and what they did
        };
        // Keys go to the editor widget, so window shortcuts resolve from the focused text just as
        // they would for a user.
        auto key = [](TfrmMain& w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(w.Editor(), k, m);
        };
        auto selection = [](TfrmMain& w) {
            return QPair<qsizetype, qsizetype>(w.Editor()->SelectionStart(), w.Editor()->SelectionEnd());
        };
        // Sets the find term directly instead of typing it, leaving focus in the editor.
        auto setTerm = [](TfrmMain& w, const QString& term) {
            Child<QLineEdit>(&w, "edSearch")->setText(term);
        };
        using P = QPair<qsizetype, qsizetype>;
        const TRow rows[] = {
            {"Ctrl+Shift+Z redoes", "",
             [&](TfrmMain& w) {
                 // Typing "ab" and pressing one Ctrl+Z empties the editor, so both characters form
                 // a single undo step. Ctrl+Shift+Z must then bring back the whole step.
                 QTest::keyClicks(w.Editor(), QStringLiteral("ab"));
                 key(w, Qt::Key_Z, Qt::ControlModifier);
                 QCOMPARE(w.Editor()->text(), QString());
                 key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                 QCOMPARE(w.Editor()->text(), QStringLiteral("ab"));
             }},
            {"F3 goes to the next hit and starts over at the end", "foo x foo\nfoo",
             [&](TfrmMain& w) {
                 setTerm(w, QStringLiteral("foo"));
                 w.Editor()->SelectRange(1, 1);
                 key(w, Qt::Key_F3);
                 QCOMPARE(selection(w), P(6, 9));
                 QCOMPARE(w.SearchPanel()->MarkedLine(), 1);
                 key(w, Qt::Key_F3);
                 QCOMPARE(selection(w), P(10, 13));
                 QCOMPARE(w.SearchPanel()->MarkedLine(), 2);
                 key(w, Qt::Key_F3);
                 QCOMPARE(selection(w), P(0, 3));
                 QVERIFY(w.Editor()->hasFocus());
             }},
            {"Shift+F3 goes to the hit before and starts over at the start", "foo x foo\nfoo",
             [&](TfrmMain& w) {
                 setTerm(w, QStringLiteral("foo"));
                 // In "foo x foo" position 5 lies just before the second "foo". Shift+F3 therefore
                 // finds 0-3, then wraps back to the last hit at 10-13, then steps to 6-9.
                 w.Editor()->SelectRange(5, 5);
                 key(w, Qt::Key_F3, Qt::ShiftModifier);
                 QCOMPARE(selection(w), P(0, 3));
                 key(w, Qt::Key_F3, Qt::ShiftModifier);
                 QCOMPARE(selection(w), P(10, 13));
                 key(w, Qt::Key_F3, Qt::ShiftModifier);
                 QCOMPARE(selection(w), P(6, 9));
             }},
            {"F3 with the pane's options: whole words only", "foobar foo",
             [&](TfrmMain& w) {
                 setTerm(w, QStringLiteral("foo"));
                 // With whole words checked, the "foo" at 0-3 inside "foobar" is passed over and
                 // the standalone hit 7-10 is chosen.
                 Child<QAbstractButton>(&w, "chkWord")->setChecked(true);
                 key(w, Qt::Key_F3);
                 QCOMPARE(selection(w), P(7, 10));
             }},
            {"F3 without a term opens the pane for one", "text",
             [&](TfrmMain& w) {
                 // With an empty term, F3 has nothing to find, so it shows the pane and puts focus
                 // in the term field.
                 key(w, Qt::Key_F3);
                 QVERIFY(w.SearchPanel()->isVisible());
                 QVERIFY(Child<QLineEdit>(&w, "edSearch")->hasFocus());
             }},
            {"F3 without a hit says so and leaves the selection", "text",
             [&](TfrmMain& w) {
                 // "zzz" does not occur in "text". The selection 1-2 must survive, the pane
                 // reports "No matches", and typing focus stays in the editor.
                 setTerm(w, QStringLiteral("zzz"));
                 w.Editor()->SelectRange(1, 2);
                 key(w, Qt::Key_F3);
                 QCOMPARE(selection(w), P(1, 2));
                 QVERIFY(w.SearchPanel()->isVisible());
                 QCOMPARE(Child<QLabel>(&w, "lblCount")->text(), QStringLiteral("No matches"));
                 QVERIFY(w.Editor()->hasFocus());
             }},
            {"F3 with a bad expression tells why", "text",
             [&](TfrmMain& w) {
                 // "(a" has an unclosed group, so it is not a valid expression. The count label
                 // shows "Regex error", and its tooltip must carry some text.
                 setTerm(w, QStringLiteral("(a"));
                 Child<QAbstractButton>(&w, "chkRegex")->setChecked(true);
                 key(w, Qt::Key_F3);
                 QCOMPARE(Child<QLabel>(&w, "lblCount")->text(), QStringLiteral("Regex error"));
                 QVERIFY(!Child<QLabel>(&w, "lblCount")->toolTip().isEmpty());
             }},
            {"Ctrl+H opens the pane at the replace box with the selected word", "one two",
             [&](TfrmMain& w) {
                 // Selecting 4-7 picks "two". Ctrl+H copies it into the term field and puts focus
                 // in the replace field.
                 w.Editor()->SelectRange(4, 7);
                 key(w, Qt::Key_H, Qt::ControlModifier);
                 QVERIFY(w.SearchPanel()->isVisible());
                 QVERIFY(Child<QLineEdit>(&w, "edReplace")->hasFocus());
                 QCOMPARE(Child<QLineEdit>(&w, "edSearch")->text(), QStringLiteral("two"));
             }},
            {"Ctrl+R does the same", "one",
             [&](TfrmMain& w) {
                 key(w, Qt::Key_R, Qt::ControlModifier);
                 QVERIFY(Child<QLineEdit>(&w, "edReplace")->hasFocus());
             }},
            {"F3 from the find box finds in the editor", "a foo",
             [&](TfrmMain& w) {
                 // After Ctrl+F, focus is in the find box. F3 sent to that line edit must still
                 // search the editor, finding "foo" at 2-5 in "a foo".
                 key(w, Qt::Key_F, Qt::ControlModifier);
                 QTest::keyClicks(Child<QLineEdit>(&w, "edSearch"), QStringLiteral("foo"));
                 QTest::keyClick(Child<QLineEdit>(&w, "edSearch"), Qt::Key_F3);
                 QCOMPARE(selection(w), P(2, 5));
             }},
            {"Ctrl+W closes an unchanged window", "",
             [&](TfrmMain& w) {
                 key(w, Qt::Key_W, Qt::ControlModifier);
                 QVERIFY(!w.isVisible());
             }},
            {"Ctrl+W asks first about unsaved changes; Cancel keeps the window", "",
             [&](TfrmMain& w) {
                 // Typing makes the document modified, so Ctrl+W raises exactly one question. The
                 // scripted answer Cancel keeps both the window and the text.
                 QTest::keyClicks(w.Editor(), QStringLiteral("typed"));
                 TScriptedDialogs dialogs;
                 dialogs.Answers.enqueue(QMessageBox::Cancel);
                 key(w, Qt::Key_W, Qt::ControlModifier);
                 QCOMPARE(dialogs.Shown.size(), 1);
                 QVERIFY(w.isVisible());
                 QCOMPARE(w.Editor()->text(), QStringLiteral("typed"));
             }},
        };
        // Every row gets a fresh sandbox and window, with the row's bytes loaded and focus placed
        // in the editor before its keys run.
        for (const TRow& row : rows) {
            TSandbox box;
            auto w = std::make_unique<TfrmMain>();
            Activate(w.get());
            w->Editor()->SetTextBytes(row.Text);
            w->Editor()->setFocus();
            row.Act(*w);
            // A failed check inside row.Act returns only from the lambda. The loop therefore
            // reports the row's name and stops at the first failing row.
            if (QTest::currentTestFailed()) qWarning("in row: %s", row.Name);
            if (QTest::currentTestFailed()) return;
            // The window is marked unmodified before the unique_ptr destroys it, so a row's edits,
            // such as "typed", leave no unsaved state behind at teardown.
            w->Editor()->SetModifiedFlag(false);
        }
    }

    // Ctrl+G: typed "line" or "line:column", counted as the status bar
    // counts (a tab spans to the next multiple of 8); bad entries are
    // explained and the box stays open for another try.
    void goToLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("line");   // 0: refused
        QTest::addColumn<int>("column"); // as the status bar shows it
        QTest::newRow("line") << "3" << 3 << 1;
        QTest::newRow("line and column") << "2:3" << 2 << 3;
        QTest::newRow("blanks around") << "  2 : 2 " << 2 << 2;
        QTest::newRow("column after a tab") << "3:9" << 3 << 9;
        // Column 5 lies inside the tab, so the caret lands at the tab's start, column 1.
        QTest::newRow("column inside a tab: the tab's start") << "3:5" << 3 << 1;
        QTest::newRow("column past the end: the end") << "2:99" << 2 << 6;
        QTest::newRow("line past the end: the last") << "99" << 4 << 1;
        QTest::newRow("line 0: the first") << "0" << 1 << 1;
        // A line number too large for an integer is not refused: it clamps to the last line, 4,
        // just like "99".
        QTest::newRow("too large to count") << "99999999999999999999:1" << 4 << 1;
        QTest::newRow("word") << "abc" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("negative") << "-2" << 0 << 0;
        QTest::newRow("colon without column") << "2:" << 0 << 0;
        QTest::newRow("two colons") << "2:3:4" << 0 << 0;
    }
    void goToLine() {
        QFETCH(QString, typed);
        QFETCH(int, line);
        QFETCH(int, column);
        TSandbox box;
        TScriptedDialogs dialogs;
        TfrmMain w;
        Activate(&w);
        // The text has four lines, which gives the prompt its range of "1 to 4".
        w.Editor()->SetTextBytes("first\n\u00e4bcde\n\tx\nlast");
        w.Editor()->SelectRange(2, 2);
        w.Editor()->setFocus();
        bool stayedOpen = false;
        QString prompt, spoken;
        // Queued before Ctrl+G, the zero-delay timer fires inside the dialog's modal event loop
        // and drives the dialog from there. Checks in it return only from the lambda, so results
        // come out through prompt, spoken and stayedOpen.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmGoToLine*>(QApplication::activeModalWidget());
            QVERIFY(d);
            // If a check fails while the dialog is still shown, this guard rejects it so the modal
            // loop ends and Ctrl+G's call returns.
            const auto closeAnyway = qScopeGuard([d] {
                if (d->isVisible()) d->reject();
            });
            prompt = d->lblLine->text();
            spoken = d->edLine->accessibleName();
            // Focus may arrive a little after the dialog appears, so QTRY_VERIFY polls for it.
            QTRY_VERIFY(d->edLine->hasFocus());
            QCOMPARE(d->edLine->selectedText(),
                     QStringLiteral("1")); // the caret's line, ready to be typed over
            QTest::keyClicks(d->edLine, typed);
            // Typing nothing would leave the preselected "1" in place, so Backspace clears it to
            // submit an empty entry.
            if (typed.isEmpty()) QTest::keyClick(d->edLine, Qt::Key_Backspace);
            QTest::keyClick(d->edLine, Qt::Key_Return);
            // A refused entry keeps the dialog open after Return. Escape then closes it so the
            // test can go on.
            stayedOpen = d->isVisible();
            if (stayedOpen) QTest::keyClick(d->edLine, Qt::Key_Escape);
        });
        QTest::keyClick(w.Editor(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(prompt, QStringLiteral("&Line (1 to 4), or line:column:"));
        QCOMPARE(spoken, QStringLiteral("Line (1 to 4), or line:column:"));
        if (line == 0) {
            QVERIFY(stayedOpen);
            QCOMPARE(dialogs.Shown.size(), 1);
            // The explanation, recorded by the scripted dialogs, must quote the trimmed entry,
            // e.g. "-2" in quotes.
            QVERIFY(dialogs.Shown[0].Text.contains(u'"' + typed.trimmed() + u'"'));
            QCOMPARE(w.Editor()->CaretPosition(), 2); // nothing moved
            return;
        }
        QVERIFY(!stayedOpen);
        QVERIFY(dialogs.Shown.isEmpty());
        QCOMPARE(w.Editor()->CaretLine(), line);
        QCOMPARE(w.Editor()->CaretColumn(), column);
        QCOMPARE(w.focusWidget(), w.Editor()); // the keys go back to the text when the window is active again
    }

    // Keys of the editor component that changed the text (or the clipboard)
    // without any menu saying so now do nothing.
    void hiddenEditorCommandsAreGone_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Modifier flags are stored as plain ints so they fit the int columns.
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+L cut line") << int(Qt::Key_L) << ctrl;
        QTest::newRow("Ctrl+Shift+L delete line") << int(Qt::Key_L) << (ctrl | shift);
        QTest::newRow("Ctrl+T swap lines") << int(Qt::Key_T) << ctrl;
        QTest::newRow("Ctrl+Shift+T copy line") << int(Qt::Key_T) << (ctrl | shift);
        QTest::newRow("Ctrl+D duplicate") << int(Qt::Key_D) << ctrl;
        QTest::newRow("Ctrl+U lower case") << int(Qt::Key_U) << ctrl;
        QTest::newRow("Ctrl+Shift+U upper case") << int(Qt::Key_U) << (ctrl | shift);
        QTest::newRow("Ctrl+Shift+Backspace delete to line start")
            << int(Qt::Key_Backspace) << (ctrl | shift);
        QTest::newRow("Ctrl+Shift+Del delete to line end") << int(Qt::Key_Delete) << (ctrl | shift);
    }
    void hiddenEditorCommandsAreGone() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TSandbox box;
        TfrmMain w;
        Activate(&w);
        w.Editor()->SetTextBytes("One Two\nThRee\n");
        // Selecting mixed-case text means either a lower-case or an upper-case command would
        // visibly change it.
        w.Editor()->SelectRange(11, 9); // "hR" on the second line: either case change shows
        w.Editor()->setFocus();
        // A known clipboard value exposes any command that cuts or copies a line.
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        QTest::keyClick(w.Editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.Editor()->text(), QStringLiteral("One Two\nThRee\n"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clip"));
        // Beyond the text, the modified flag must also stay clear, so even an edit that was undone
        // again would fail this test.
        QVERIFY(!w.Editor()->IsModified());
    }

    // What stays bound in the editor moves the caret, selects or scrolls, or
    // is plain typing: characters, breaks, indents and deleting by character
    // or word. A newer editor component that binds another command fails here.
    void editorKeepsOnlyPlainEditingKeys() {
        TSandbox box;
        TfrmMain w;
        // Commands allowed to keep a key: typing and deleting by character or word, plus those the
        // menus also list.
        const QList<QsciCommand::Command> typing = {
            QsciCommand::Delete,
            QsciCommand::DeleteBack,
            QsciCommand::DeleteWordLeft,
            QsciCommand::DeleteWordRight,
            QsciCommand::Newline,
            QsciCommand::Tab,
            QsciCommand::Backtab,
            QsciCommand::Cancel,
            QsciCommand::EditToggleOvertype,
            // The menus list these; whichever keys the desktop does not give the menu stay here.
            QsciCommand::Undo,
            QsciCommand::Redo,
            QsciCommand::SelectionCut,
            QsciCommand::SelectionCopy,
            QsciCommand::Paste,
            QsciCommand::SelectAll,
            QsciCommand::ZoomIn,
            QsciCommand::ZoomOut,
        };
        QStringList others;
        for (QsciCommand* cmd : w.Editor()->standardCommands()->commands()) {
            // Commands with neither a primary nor an alternate key cannot be triggered from the
            // keyboard, so they are skipped.
            if (!cmd->key() && !cmd->alternateKey()) continue;
            const QString what = cmd->description();
            // Descriptions starting with "Move ", "Extend " or "Scroll " move the caret, the
            // selection or the view. MoveSelectedLinesUp and Down also start with "Move " but
            // reorder text, so they are excluded.
            const bool moves =
                (what.startsWith(QLatin1String("Move ")) || what.startsWith(QLatin1String("Extend ")) ||
                 what.startsWith(QLatin1String("Scroll "))) &&
                cmd->command() != QsciCommand::MoveSelectedLinesUp &&
                cmd->command() != QsciCommand::MoveSelectedLinesDown;
            if (!moves && !typing.contains(cmd->command()))
                others.append(QKeySequence(cmd->key()).toString() + QStringLiteral(": ") + what);
        }
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QStringLiteral("; "))));
    }

    // A note without a mouse: the note menu on the Menu key and Shift+F10,
    // its commands by access key or arrows, Esc and Ctrl+W to close, and the
    // head's buttons on Tab.
    void noteKeys() {
        TSandbox box;
        TRuntimeSandbox runtime;
        TScriptedDialogs dialogs;
        TfrmMain w(TMainRole::Host);
        struct TRow {
            const char* Name;
            std::function<void(TfrmNote*, const QString& path)> Act;
        };
        // Presses the Menu key in the note's text area and requires the note menu to appear. Like
        // any check in a lambda, a failure returns only from the helper.
        auto menuKey = [](TfrmNote* n) {
            QTest::keyClick(n->memNote, Qt::Key_Menu);
            QVERIFY(n->pmNote->isVisible());
        };
        const TRow rows[] = {
            {"Menu key opens the note menu at its first entry",
             [&](TfrmNote* n, const QString&) {
                 menuKey(n);
                 // Opening by key highlights the first entry, miOnTop. The Enter row relies on
                 // this.
                 QCOMPARE(n->pmNote->activeAction(), n->miOnTop);
                 QTest::keyClick(n->pmNote, Qt::Key_Escape);
                 QVERIFY(!n->pmNote->isVisible());
                 QVERIFY(n->isVisible());
             }},
            {"Shift+F10 opens it too",
             [&](TfrmNote* n, const QString&) {
                 QTest::keyClick(n->memNote, Qt::Key_F10, Qt::ShiftModifier);
                 QVERIFY(n->pmNote->isVisible());
                 n->pmNote->hide();
             }},
            {"Enter on the lit entry: always on top",
             [&](TfrmNote* n, const QString& path) {
                 menuKey(n);
                 QTest::keyClick(n->pmNote, Qt::Key_Return);
                 QVERIFY(n->IsOnTop());
                 // The on-top state must also reach the note's stored settings, not just the
                 // window.
                 QVERIFY(ReadNoteSettings(path).OnTop);
             }},
            {"Access key R and arrows: a colour",
             [&](TfrmNote* n, const QString& path) {
                 menuKey(n);
                 // R opens the colour submenu with the first colour highlighted, so one Down arrow
                 // and Return pick colour index 1. SaveNow writes it before the settings are read
                 // back.
                 QTest::keyClick(n->pmNote, Qt::Key_R);
                 QVERIFY(n->miColor->isVisible());
                 QTest::keyClick(n->miColor, Qt::Key_Down); // from the first colour, lit on opening
                 QTest::keyClick(n->miColor, Qt::Key_Return);
                 QCOMPARE(n->ColorIndex(), 1);
                 n->SaveNow();
                 QCOMPARE(ReadNoteSettings(path).Color, 1);
             }},
            {"Access key O: open in the main window",
             [&](TfrmNote* n, const QString& path) {
                 // A QPointer becomes null when the window it points to is destroyed. After
                 // FlushDeletes, a null pointer shows the note window is gone.
                 QPointer<TfrmNote> note = n;
                 menuKey(n);
                 QTest::keyClick(n->pmNote, Qt::Key_O);
                 FlushDeletes();
                 QVERIFY(!note);
                 // Opening the note in the main window loads the note's own file there.
                 QCOMPARE(w.Document().FileName(), path);
             }},
            {"Access key D: delete, after the question",
             [&](TfrmNote* n, const QString& path) {
                 QPointer<TfrmNote> note = n;
                 // Yes is queued before D is pressed, so the deletion question is answered and the
                 // note's file must be removed.
                 dialogs.Answers.enqueue(QMessageBox::Yes);
                 menuKey(n);
                 QTest::keyClick(n->pmNote, Qt::Key_D);
                 FlushDeletes();
                 QVERIFY(!note);
                 QVERIFY(!QFile::exists(path));
             }},
            {"Esc closes the note",
             [&](TfrmNote* n, const QString& path) {
                 QPointer<TfrmNote> note = n;
                 QTest::keyClick(n->memNote, Qt::Key_Escape);
                 FlushDeletes();
                 QVERIFY(!note);
                 // Closing with Esc must be stored in the note's settings as no longer open.
                 QVERIFY(!ReadNoteSettings(path).Open);
             }},
            {"Ctrl+W closes the note",
             [&](TfrmNote* n, const QString&) {
                 QPointer<TfrmNote> note = n;
                 QTest::keyClick(n->memNote, Qt::Key_W, Qt::ControlModifier);
                 FlushDeletes();
                 QVERIFY(!note);
             }},
            {"Tab reaches the menu button, then the close button; Enter presses it",
             [&](TfrmNote* n, const QString&) {
                 QPointer<TfrmNote> note = n;
                 QTest::keyClick(n->memNote, Qt::Key_Tab);
                 QVERIFY(n->btnMenu->hasFocus());
                 // Tab moves focus out of the text instead of inserting a tab character, so the
                 // text stays "Shopping".
                 QCOMPARE(n->memNote->toPlainText(), QStringLiteral("Shopping"));
                 QTest::keyClick(n->btnMenu, Qt::Key_Return);
                 QVERIFY(n->pmNote->isVisible());
                 n->pmNote->hide();
                 QTest::keyClick(n->btnMenu, Qt::Key_Tab);
                 QVERIFY(n->btnClose->hasFocus());
                 QTest::keyClick(n->btnClose, Qt::Key_Return);
                 FlushDeletes();
                 QVERIFY(!note);
             }},
            {"Shift+Tab goes back to the text",
             [&](TfrmNote* n, const QString&) {
                 QTest::keyClick(n->memNote, Qt::Key_Tab);
                 QTest::keyClick(n->btnMenu, Qt::Key_Backtab, Qt::ShiftModifier);
                 QVERIFY(n->memNote->hasFocus());
             }},
        };
        // Each row gets a fresh note with the text "Shopping", opened and focused. After the row,
        // CloseAllNotes removes whatever the row left open.
        for (const TRow& row : rows) {
            const QString path =
                CreateNote(QStringLiteral("Shopping"), QDateTime::currentDateTime(), false, 0);
            TfrmNote* n = OpenNoteWindow(path, true);
            QVERIFY(n);
            Activate(n);
            n->memNote->setFocus();
            row.Act(n, path);
            if (QTest::currentTestFailed()) qWarning("in row: %s", row.Name);
            if (QTest::currentTestFailed()) return;
            CloseAllNotes(false);
            FlushDeletes();
        }
    }
};

// QTEST_MAIN creates the application object and runs the test slots. The moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
