// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's document lifecycle, title, status bar, unsaved-changes
// flows, dropped files and closing, on a real editor control.
#include "GuiTestSupport.h"

#include "core/uCommandLine.h"
#include "core/uDesktopRecent.h"
#include "core/uTextFile.h"
#include "dialogs/uVersion.h"
#include "editor/uEditor.h"
#include "main/uLongWork.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>

// Each private slot is one test, and init runs before every test and every data row; each test
// builds its own TfrmMain inside a TSandbox, and most install TScriptedDialogs so that message
// boxes and file dialogs answer from queues and record what was shown.
class TestMainWindow : public QObject {
    Q_OBJECT

    static void Trigger(TfrmMain& w, const char* name) {
        // Actions are found by object name. If one is missing, QVERIFY2 records the failure with
        // that name and returns from this helper only.
        QAction* a = w.findChild<QAction*>(QLatin1String(name));
        QVERIFY2(a, name);
        // trigger() emits triggered synchronously, so the action's handler, including any question
        // it asks, has finished when Trigger returns.
        a->trigger();
    }
    // keyClicks sends a press and release for each character to the editor widget, so the text
    // goes through the editor's own key handling and marks the document modified.
    static void Type(TfrmMain& w, const char* text) { QTest::keyClicks(w.Editor(), QString::fromUtf8(text)); }
    // Panel indexes as the tests use them: 0 path, 1 caret position, 2 encoding, 3 line ending, 4
    // version.
    static QString Panel(TfrmMain& w, int i) { return w.StatusPanel(i)->text(); }

private slots:
    // The rows that expect "Windows-1252" for bytes that are not valid UTF-8 depend on this system
    // encoding being fixed before each test.
    void init() { SetSystemEncodingForTesting("cp1252"); }

    void newDocumentShowsDefaults() {
        TSandbox box;
        TfrmMain w;
        // The title is the file name, then the mode in brackets; a leading star appears once the
        // text is modified.
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Mirvel [Text]"));
        QCOMPARE(Panel(w, 0), QStringLiteral("New file"));
        QCOMPARE(Panel(w, 1), QStringLiteral("L 1 : C 1"));
        QCOMPARE(Panel(w, 2), QStringLiteral("UTF-8"));
        QCOMPARE(Panel(w, 3), QStringLiteral("LF"));
        // The version panel carries one trailing space after VersionText().
        QCOMPARE(Panel(w, 4), VersionText() + u' ');
        QVERIFY(Panel(w, 4).startsWith(QStringLiteral("v1.4.1 ")));
        QMenu* saveAs = w.findChild<QMenu*>(QStringLiteral("miSaveEncoding"));
        QVERIFY(saveAs);
        // The Save-with-encoding submenu has nine actions, and for a new document only the UTF-8
        // one is checked.
        QCOMPARE(saveAs->actions().size(), 9);
        for (QAction* a : saveAs->actions())
            QCOMPARE(a->isChecked(), a->text() == QLatin1String("UTF-8"));
        // Without show() no repaint happens, and the caret panel would keep "L 1 : C 1".
        w.show(); // the caret panel follows the editor's repaint notifications
        Type(w, "x\tab");
        QCOMPARE(w.windowTitle(), QStringLiteral("*Untitled - Mirvel [Text]"));
        // Worked trace: "x" takes column 1, and the tab moves on to column 9. "a" and "b" then
        // take 9 and 10, which leaves the caret at 11. QTRY_COMPARE polls until the repaint has
        // updated the panel.
        QTRY_COMPARE(Panel(w, 1), QStringLiteral("L 1 : C 11")); // display column: the tab reaches column 9
        // A new document breaks its lines with LF: a script typed here runs.
        QTest::keyClick(w.Editor(), Qt::Key_Return);
        Type(w, "y");
        const QString file = box.Path(QStringLiteral("new.sh"));
        // The saved bytes show an LF break and no final break added to the last line.
        QVERIFY(w.SaveToFile(file));
        QCOMPARE(box.Read(file), QByteArray("x\tab\ny"));
    }

    // shownText is the UTF-8 the editor holds, with the original breaks kept; lines counts an
    // empty last line after a final break.
    void openDetectsEncodingAndLineEnding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("lineEnding");
        QTest::addColumn<QByteArray>("shownText");
        QTest::addColumn<int>("lines");
        // The cp1252 byte becomes two UTF-8 bytes in the editor. The final CRLF leaves an empty
        // third line.
        QTest::newRow("cp1252 crlf") << QByteArray("caf\xe9\r\nline\r\n") << "Windows-1252"
                                     << "CRLF" << QByteArray("caf\xc3\xa9\r\nline\r\n") << 3;
        QTest::newRow("utf8 lf") << QByteArray("a\xc3\xa9\nb") << "UTF-8"
                                 << "LF" << QByteArray("a\xc3\xa9\nb") << 2;
        // Without a break of its own a file takes the default, as a new document.
        QTest::newRow("empty") << QByteArray() << ""
                               << "LF" << QByteArray() << 1;
        // The explicit length of 8 is needed because the embedded zero bytes would otherwise end
        // the literal early: the byte order mark takes 2 bytes, and three UTF-16 units take 6.
        QTest::newRow("utf16le bom cr") << QByteArray("\xff\xfe"
                                                      "a\0\r\0b\0",
                                                      8)
                                        << "UTF-16 LE"
                                        << "CR" << QByteArray("a\rb") << 2;
        // The byte order mark is dropped from the editor text but reported in the encoding panel.
        // The round trip below writes it back.
        QTest::newRow("utf8 bom") << QByteArray("\xef\xbb\xbfhi\r\n") << "UTF-8 with BOM"
                                  << "CRLF" << QByteArray("hi\r\n") << 2;
        // The length of 4 keeps the zero byte. The 0xFF byte, which is not valid UTF-8, sends the
        // whole file to Windows-1252 and is shown as two UTF-8 bytes.
        QTest::newRow("nul and invalid utf8") << QByteArray("a\0\xff\n", 4) << "Windows-1252"
                                              << "LF" << QByteArray("a\0\xc3\xbf\n", 5) << 2;
        // LF CR is one break: one line each, and the pairs come back on saving.
        QTest::newRow("utf8 lf cr") << QByteArray("a\n\rb\n\r\n\r") << "UTF-8"
                                    << "LFCR" << QByteArray("a\nb\n\n") << 4;
        // The length is 10: 2 bytes of byte order mark plus four 2-byte units.
        QTest::newRow("utf16be lf cr") << QByteArray("\xfe\xff\0a\0\n\0\r\0b", 10) << "UTF-16 BE"
                                       << "LFCR" << QByteArray("a\nb") << 2;
        // Only a byte order mark: still UTF-16 after an unedited save.
        QTest::newRow("utf16le bom only") << QByteArray("\xff\xfe") << "UTF-16 LE"
                                          << "LF" << QByteArray() << 1;
        QTest::newRow("utf16be bom only") << QByteArray("\xfe\xff") << "UTF-16 BE"
                                          << "LF" << QByteArray() << 1;
    }
    // Each row is opened, its panels and editor text are checked, and it is saved unedited over
    // itself.
    void openDetectsEncodingAndLineEnding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, lineEnding);
        QFETCH(QByteArray, shownText);
        QFETCH(int, lines);
        TSandbox box;
        const QString file = box.Write(QStringLiteral("doc.txt"), bytes);
        TfrmMain w;
        w.OpenFile(file);
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt - Mirvel [Text]"));
        // Once a file is open, the path panel holds its full path in place of "New file".
        QCOMPARE(Panel(w, 0), file);
        QCOMPARE(Panel(w, 2), encoding);
        QCOMPARE(Panel(w, 3), lineEnding);
        // TextView exposes the editor's UTF-8 buffer, so the comparison is byte for byte.
        QCOMPARE(w.Editor()->TextView().toByteArray(), shownText);
        QCOMPARE(w.Editor()->LineCount(), lines);
        QVERIFY(!w.Editor()->IsModified());
        // Saving what nobody edited gives back the very bytes that were read,
        // final line break included.
        QVERIFY(w.SaveToFile(file));
        // The comparison covers the encoding, any byte order mark, the line-ending kind and the
        // final break at once.
        QCOMPARE(box.Read(file), bytes);
    }

    // saved is what an unedited save writes: every break rewritten as the first kind met in the
    // file.
    void mixedLineEndingsAreSavedWithTheFirstKind_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<int>("lines");
        // Trace: the breaks are LF, CRLF, CR and LF; the final LF leaves an empty fifth line, and
        // all four breaks are written as LF.
        QTest::newRow("lf first") << QByteArray("a\nb\r\nc\rd\n") << QByteArray("a\nb\nc\nd\n") << 5;
        // Four breaks make five lines. The LF CR met first sets every break, including the CRLF,
        // the lone LF and the lone CR, to LF CR.
        QTest::newRow("lf cr first") << QByteArray("a\n\rb\r\nc\nd\re") << QByteArray("a\n\rb\n\rc\n\rd\n\re")
                                     << 5;
        // After the CRLF, the LF CR pair still counts as one break, giving 3 lines, and it is
        // written back as CRLF.
        QTest::newRow("crlf then lf cr") << QByteArray("a\r\nb\n\rc") << QByteArray("a\r\nb\r\nc") << 3;
        // Trace: CR, then LF CR, then CR gives the lines "a", "b", "" and "c", so 4 lines. The
        // pair is saved as a single CR.
        QTest::newRow("cr then lf cr") << QByteArray("a\rb\n\r\rc") << QByteArray("a\rb\r\rc") << 4;
    }
    void mixedLineEndingsAreSavedWithTheFirstKind() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        QFETCH(int, lines);
        TSandbox box;
        const QString file = box.Write(QStringLiteral("mixed.txt"), bytes);
        TfrmMain w;
        w.OpenFile(file);
        QCOMPARE(w.Editor()->LineCount(), lines);
        QVERIFY(w.SaveToFile(file));
        QCOMPARE(box.Read(file), saved);
    }

    // Editing inside an LF CR file must write new breaks as LF CR too.
    void lfCrDocumentEditsLineByLine() {
        TSandbox box;
        const QString file = box.Write(QStringLiteral("lfcr.txt"), "one\n\rtwo\n\rthree");
        TfrmMain w;
        w.show();
        w.OpenFile(file);
        // LineStart takes a zero-based line, so 2 is the start of "three". Equal ends place the
        // caret with no selection, which the panel shows as the 1-based "L 3 : C 1".
        w.Editor()->SelectRange(w.Editor()->LineStart(2), w.Editor()->LineStart(2));
        QTRY_COMPARE(Panel(w, 1), QStringLiteral("L 3 : C 1"));
        QTest::keyClick(w.Editor(), Qt::Key_Return);
        Type(w, "new");
        QVERIFY(w.SaveToFile(file));
        // Return splits off an empty line before "three", and "new" is typed in front of "three".
        // The new break is written as LF CR like the others.
        QCOMPARE(box.Read(file), QByteArray("one\n\rtwo\n\r\n\rnewthree"));
    }

    // Save on a file that already has a name writes in place, keeps CRLF and removes the title's
    // star.
    void saveClearsModifiedAndTitle() {
        TSandbox box;
        const QString file = box.Write(QStringLiteral("a.txt"), "one\r\n");
        TfrmMain w;
        w.OpenFile(file);
        Type(w, "zero ");
        QCOMPARE(w.windowTitle(), QStringLiteral("*a.txt - Mirvel [Text]"));
        Trigger(w, "miSave");
        // After opening, the caret is at the start, so "zero " goes in front of "one".
        QCOMPARE(box.Read(file), QByteArray("zero one\r\n"));
        QCOMPARE(w.windowTitle(), QStringLiteral("a.txt - Mirvel [Text]"));
    }

    void failedSaveReportsAndKeepsEverything() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("a.txt"), "old");
        TfrmMain w;
        w.OpenFile(file);
        Type(w, "new ");
        // The folder is never created, so writing to this target fails.
        const QString target = box.Path(QStringLiteral("missing-folder/b.txt"));
        QVERIFY(!w.SaveToFile(target));
        // Exactly one error box is shown: a fixed first line, then the system's error text.
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkError);
        QVERIFY(dialogs.Shown[0].Text.startsWith(QStringLiteral("The file could not be saved:\n")));
        QVERIFY2(dialogs.Shown[0].Text.contains(QStringLiteral("No such file or directory")),
                 qPrintable(dialogs.Shown[0].Text));
        // On failure the document keeps its old name and modified state, and the original file on
        // disk is untouched.
        QCOMPARE(w.Document().FileName(), file);
        QVERIFY(w.Editor()->IsModified());
        QCOMPARE(box.Read(file), QByteArray("old"));
    }

    // answers feeds the question box and saveNames feeds the save dialog. proceeds means New went
    // ahead, and saved means the text reached saved.txt.
    void unsavedChangesQuestion_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("saveNames");
        QTest::addColumn<bool>("proceeds");
        QTest::addColumn<bool>("saved");
        QTest::newRow("cancel") << QList<int>{QMessageBox::Cancel} << QStringList{} << false << false;
        QTest::newRow("no drops changes") << QList<int>{QMessageBox::No} << QStringList{} << true << false;
        // Yes with no save name queued stands for a save dialog that returns no name, which stops
        // New as Cancel does.
        QTest::newRow("yes, save dialog cancelled")
            << QList<int>{QMessageBox::Yes} << QStringList{} << false << false;
        QTest::newRow("yes, saved") << QList<int>{QMessageBox::Yes} << QStringList{"saved.txt"} << true
                                    << true;
    }
    void unsavedChangesQuestion() {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, saveNames);
        QFETCH(bool, proceeds);
        QFETCH(bool, saved);
        TSandbox box;
        TScriptedDialogs dialogs;
        // The column holds ints, so each answer is cast back to a button before it is queued.
        for (int a : answers)
            dialogs.Answers.enqueue(static_cast<QMessageBox::StandardButton>(a));
        for (const QString& n : saveNames)
            dialogs.SaveNames.enqueue(box.Path(n));
        TfrmMain w;
        // The document is untitled, so answering Yes has to go through the save dialog.
        Type(w, "text");
        // The same question guards New, Open, closing and quitting.
        Trigger(w, "miNew");
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkQuestion);
        QCOMPARE(dialogs.Shown[0].Text, QStringLiteral("The changes have not been saved yet.\nSave now?"));
        QCOMPARE(dialogs.Shown[0].Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // An empty editor is the sign that New replaced the typed text.
        QCOMPARE(w.Editor()->TextLength() == 0, proceeds);
        QCOMPARE(QFile::exists(box.Path(QStringLiteral("saved.txt"))), saved);
        if (saved) QCOMPARE(box.Read(QStringLiteral("saved.txt")), QByteArray("text"));
    }

    void closeAndOpenAskToo() {
        TSandbox box;
        TScriptedDialogs dialogs;
        TfrmMain w;
        w.show();
        Type(w, "text");
        // With no answer queued the question returns Cancel, so the close event is ignored and
        // close() returns false.
        QVERIFY(!w.close()); // Cancel by default
        QVERIFY(w.isVisible());
        // Open asks first, and Cancel stops it before its file dialog: the question count reaches
        // 2 while the open-dialog count stays 0.
        Trigger(w, "miOpen");
        QCOMPARE(dialogs.OpenDialogs, 0);
        QCOMPARE(dialogs.Shown.size(), 2);
        dialogs.Answers.enqueue(QMessageBox::No);
        // No discards the changes, so the close is accepted this time.
        QVERIFY(w.close());
    }

    void openDialogStartsInTheFilesFolder() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString a = box.Write(QStringLiteral("a.txt"), "A");
        const QString b = box.Write(QStringLiteral("b.txt"), "B");
        TfrmMain w;
        w.OpenFile(a);
        dialogs.OpenNames.enqueue(b);
        Trigger(w, "miOpen");
        // The sandbox path of an empty name ends in one extra character, which chopped(1) removes;
        // the dialog is given the open file's folder without it.
        QCOMPARE(dialogs.LastOpenFolder, box.Path(QString()).chopped(1));
        QCOMPARE(w.Document().FileName(), b);
    }

    // fragment is the part of the error text that tells the cases apart.
    void openErrorsAreShownAndChangeNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("missing") << "nothing-here.txt"
                                 << "No such file or directory";
        // "." resolves to the sandbox folder itself.
        QTest::newRow("folder") << "."
                                << "not a regular file";
        QTest::newRow("device") << "/dev/zero"
                                << "not a regular file";
    }
    void openErrorsAreShownAndChangeNothing() {
        QFETCH(QString, path);
        QFETCH(QString, fragment);
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("a.txt"), "keep");
        TfrmMain w;
        w.OpenFile(file);
        // Absolute rows such as the device are used as they stand; the others are resolved inside
        // the sandbox.
        const QString target = path.startsWith(u'/') ? path : box.Path(path);
        // OpenFileReporting returns false and shows the error itself.
        QVERIFY(!w.OpenFileReporting(target));
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkError);
        QVERIFY2(dialogs.Shown[0].Text.contains(fragment), qPrintable(dialogs.Shown[0].Text));
        // A failed open leaves the current document's name and text as they were.
        QCOMPARE(w.Document().FileName(), file);
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("keep"));
    }

    void droppedFiles() {
        TSandbox box;
        TScriptedDialogs dialogs;
        QStringList started;
        // SetEditorStarter swaps the function that starts further windows and returns the old one.
        // The lambda only records names and reports success, and the old starter is restored at
        // the end.
        const TEditorStarter previous = SetEditorStarter([&started](const QString& file) {
            started.append(file);
            return true;
        });
        const QString a = box.Write(QStringLiteral("a.txt"), "A");
        const QString b = box.Write(QStringLiteral("b.txt"), "B");
        const QString c = box.Write(QStringLiteral("c.txt"), "C");
        TfrmMain w;
        // The first opens here, every other one in a window of its own.
        w.FormDropFiles({a, b, box.Path(QStringLiteral("gone.txt")), c});
        QCOMPARE(w.Document().FileName(), a);
        // The missing gone.txt is skipped without a message, and the order of the remaining files
        // is kept.
        QCOMPARE(started, (QStringList{b, c}));
        QCOMPARE(dialogs.Shown.size(), 0);
        started.clear();
        w.FormDropFiles(
            {box.Path(QStringLiteral("gone.txt")), b}); // a name that does not exist is passed over
        QCOMPARE(w.Document().FileName(), b);
        QVERIFY(started.isEmpty());
        // The folder is reported while the rest of the list goes on.
        w.FormDropFiles({box.Path(QString()), a}); // a folder gets a clear answer, the file still opens
        QCOMPARE(dialogs.Shown.size(), 1);
        QVERIFY2(dialogs.Shown[0].Text.contains(QStringLiteral("is a folder")),
                 qPrintable(dialogs.Shown[0].Text));
        QCOMPARE(w.Document().FileName(), a);
        Type(w, "edit");
        // The text is modified, so the unsaved-changes question comes first. No answer is queued,
        // so it returns Cancel.
        w.FormDropFiles({b}); // question answered Cancel: stays
        QCOMPARE(w.Document().FileName(), a);
        SetEditorStarter(previous);
    }

    void startWithNewNameSavesThere() {
        // "mirvel new.txt" for a file that is not there yet: an empty document
        // of that name, written there by Save without asking for a name.
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString name = box.Path(QStringLiteral("new.md"));
        // The Editor role with a start name that does not exist yet gives an empty document
        // already carrying that name.
        TfrmMain w(TMainRole::Editor, name);
        // The .md extension selects the Markdown mode shown in the title.
        QCOMPARE(w.windowTitle(), QStringLiteral("new.md - Mirvel [Markdown]"));
        QCOMPARE(w.Document().FileName(), name);
        QVERIFY(!QFile::exists(name));
        Type(w, "# Title");
        Trigger(w, "miSave");
        QCOMPARE(dialogs.Shown.size(), 0);
        QCOMPARE(dialogs.SaveDialogs, 0);
        QCOMPARE(box.Read(name), QByteArray("# Title"));
        // The file manager's "Recent" has it now.
        QVERIFY(box.Read(DesktopRecentPath()).contains("new.md\""));
        QCOMPARE(w.windowTitle(), QStringLiteral("new.md - Mirvel [Markdown]"));
    }

    void longWorkShowsProgressAndRepaints() {
        // Feedback at every step, so that the test sees each one.
        TLongWork::SetTimingForTesting(0, 0);
        TSandbox box;
        TScriptedDialogs dialogs;
        const QByteArray line = "0123456789 abcdefghij 0123456789 abcdefghij\n";
        // 20 << 20 is 20,971,520 bytes. Divided by the 44-byte line, that gives 476,625 whole
        // lines, or 20,971,500 bytes.
        const QString big =
            box.Write(QStringLiteral("big.txt"), line.repeated((qsizetype(20) << 20) / line.size()));
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        struct TSeen {
            int Value;
            bool BarVisible;
            bool Busy;
            bool WaitCursor;
            QString Message;
        };
        QList<TSeen> seen;
        // Each progress change records a snapshot of the UI state. Using w as the context ends the
        // connection when w is destroyed.
        connect(w.ProgressBar(), &QProgressBar::valueChanged, &w, [&](int value) {
            const QCursor* cursor = QApplication::overrideCursor();
            // overrideCursor() is null when no cursor is overridden, so the check is guarded.
            seen.append({value, w.ProgressBar()->isVisible(), w.IsBusy(),
                         cursor && cursor->shape() == Qt::WaitCursor, w.statusBar()->currentMessage()});
        });
        QVERIFY(w.OpenFileReporting(big));
        // Reading and loading both report, in order, with the cursor, the
        // message and the bar on; afterwards all of it is gone again.
        QVERIFY2(seen.size() > 10, qPrintable(QString::number(seen.size())));
        // Values below 500 stand for reading the file and values above it for loading the editor,
        // as closeDuringLongLoad also assumes; both phases must report.
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const TSeen& s) { return s.Value < 500; }));
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const TSeen& s) { return s.Value > 500; }));
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QVERIFY(seen[i].BarVisible && seen[i].Busy && seen[i].WaitCursor);
            QCOMPARE(seen[i].Message, QStringLiteral("Opening \"big.txt\"..."));
            // Progress never goes backwards across the two phases.
            if (i > 0) QVERIFY(seen[i].Value >= seen[i - 1].Value);
        }
        QVERIFY(!w.ProgressBar()->isVisible() && !w.IsBusy() && !QApplication::overrideCursor());
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        // The content is plain ASCII with LF breaks, so the editor length equals the file size.
        QCOMPARE(w.Editor()->TextLength(), QFileInfo(big).size());

        seen.clear();
        Type(w, "x");
        Trigger(w, "miSave");
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().Message, QStringLiteral("Saving \"big.txt\"..."));
        QVERIFY(!w.IsBusy() && !QApplication::overrideCursor());
        // After typing "x" both sizes are 20,971,501.
        QCOMPARE(QFileInfo(big).size(), w.Editor()->TextLength());
        TLongWork::SetTimingForTesting(300, 50);
    }

    void closeDuringLongLoad_data() {
        QTest::addColumn<bool>("whileReading");
        QTest::newRow("while reading: the read stops") << true;
        QTest::newRow("while loading the editor: it ends first") << false;
    }
    void closeDuringLongLoad() {
        // The window manager's close comes while a large file loads: no crash,
        // no half-read document, nothing saved, and the window closes.
        QFETCH(bool, whileReading);
        TLongWork::SetTimingForTesting(0, 0);
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString small = box.Write(QStringLiteral("small.txt"), "small");
        // 4 << 20 repeats of a 5-byte line give 20,971,520 bytes.
        const QByteArray bigBytes = QByteArray("line\n").repeated(qsizetype(4) << 20);
        const QString big = box.Write(QStringLiteral("big.txt"), bigBytes);
        TfrmMain w;
        // The small file is opened first, so a stopped read must leave it in place.
        QVERIFY(w.OpenFileReporting(small));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool closed = false;
        connect(w.ProgressBar(), &QProgressBar::valueChanged, &w, [&](int value) {
            // While reading, the close comes at the first value below 500; otherwise at the first
            // value above 500. The flag makes it happen only once.
            if (closed || (whileReading ? value >= 500 : value <= 500)) return;
            closed = true;
            w.close();
            // The close is held back while the work runs and takes effect only after it ends.
            QVERIFY(w.isVisible()); // not yet: the work comes first
        });
        // A read stopped by the close returns false; a load already in the editor runs to the end
        // and returns true.
        const bool opened = w.OpenFileReporting(big);
        QVERIFY(closed);
        QCOMPARE(opened, !whileReading);
        QCOMPARE(w.Document().FileName(), whileReading ? small : big);
        QCOMPARE(w.Editor()->TextLength(), whileReading ? qint64(5) : qint64(bigBytes.size()));
        QVERIFY(!w.Editor()->IsModified());
        // The window hides only once the work has returned, so this has to poll.
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(dialogs.Shown.size(), 0);
        QCOMPARE(box.Read(small), QByteArray("small"));
        QCOMPARE(box.Read(big), bigBytes);
        TLongWork::SetTimingForTesting(300, 50);
    }

    void startFileOpensAtStart() {
        TSandbox box;
        const QString b = box.Write(QStringLiteral("b.txt"), "B");
        TfrmMain w(TMainRole::Editor, b);
        QCOMPARE(w.Document().FileName(), b);
        // LoadedBytes holds the file's bytes as read at start.
        QCOMPARE(w.Document().LoadedBytes(), QByteArray("B"));
    }

    // However narrow the window, the status panels lie side by side inside
    // the bar and never over each other; the path panel keeps the file name
    // whole and shows the full path as its tool tip. A wide window shows
    // every panel and the whole path.
    void statusPanelsFitTheWindow_data() {
        QTest::addColumn<int>("width");
        for (int width : {1600, 720, 420, 300, 200})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void statusPanelsFitTheWindow() {
        QFETCH(int, width);
        TSandbox box;
        const QString folder = box.Path(QStringLiteral("a-folder-with-a-long-name/and-another-one-below-it"));
        // mkpath creates both nested folders. The empty file below is what the long path panel
        // shows.
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/the-file-name.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TfrmMain w(TMainRole::Editor, file);
        w.resize(width, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Polling waits until the window manager has applied the requested width.
        QTRY_COMPARE(w.width(), width);
        QWidget* strip = w.StatusPanel(0)->parentWidget();
        // The panel strip must be laid out and narrower than the whole window.
        QTRY_VERIFY(strip->width() > 0 && strip->width() < width);

        QList<QLabel*> shown;
        for (int i = 0; i < 6; ++i)
            if (w.StatusPanel(i)->isVisible()) shown << w.StatusPanel(i);
        QVERIFY(shown.contains(w.StatusPanel(0)));
        for (int i = 0; i < shown.size(); ++i) {
            const QRect r = shown[i]->geometry();
            const QString what =
                shown[i]->objectName() +
                QStringLiteral(" at %1..%2 of %3").arg(r.left()).arg(r.right()).arg(strip->width());
            // Each visible panel must have a width and lie wholly inside the strip.
            QVERIFY2(r.width() > 0 && r.left() >= 0 && r.right() < strip->width(), qPrintable(what));
            // Panels are checked in index order, and each must end before the next begins.
            if (i > 0) QVERIFY2(shown[i - 1]->geometry().right() < r.left(), qPrintable(what));
        }

        const QString path = w.StatusPanel(0)->text();
        QVERIFY2(path.endsWith(QStringLiteral("the-file-name.txt")), qPrintable(path));
        QCOMPARE(w.StatusPanel(0)->toolTip(), file);
        // The text, elided or not, must fit the label's contents rectangle.
        QVERIFY2(w.StatusPanel(0)->fontMetrics().horizontalAdvance(path) <=
                     w.StatusPanel(0)->contentsRect().width(),
                 qPrintable(path));
        if (width >= 1600) {
            QCOMPARE(shown.size(), 6);
            QCOMPARE(path, file);
        } else if (width <= 420) {
            // U+2026, the ellipsis character, marks where the path was shortened.
            QVERIFY2(path.contains(QChar(0x2026)), qPrintable(path));
            QVERIFY(shown.size() < 6);
        }
        // The caret panel is the last to give way, the version the first.
        if (shown.size() > 1) QVERIFY(w.StatusPanel(1)->isVisible());
        // The version panel is the first to hide, so it is gone whenever any panel is.
        if (shown.size() < 6) QVERIFY(!w.StatusPanel(4)->isVisible());
    }

    void statusPanelsSizeWithTheFont() {
        TSandbox box;
        TfrmMain w;
        w.resize(1600, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QFont font = w.font();
        font.setPixelSize(10);
        w.setFont(font);
        QTRY_VERIFY(w.StatusPanel(1)->width() > 0);
        const int small = w.StatusPanel(1)->width();
        font.setPixelSize(20);
        w.setFont(font);
        // Doubling the font must grow the caret panel by more than half; for example, 100 px at 10
        // px must exceed 150 px at 20 px.
        QTRY_VERIFY(w.StatusPanel(1)->width() > small * 3 / 2);
        // The encoding panel is at least as wide as its longest name, "Windows-1252".
        QVERIFY(w.StatusPanel(2)->width() >=
                w.StatusPanel(2)->fontMetrics().horizontalAdvance(QStringLiteral("Windows-1252")));
    }
};

// QTEST_MAIN creates the application object and runs the private slots. The .moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
