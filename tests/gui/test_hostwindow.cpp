// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the notes host: closing it keeps the host while notes
// exist and a tray shows it (without a tray, only while a note window is
// open), a hidden host ends when nothing is left to show, quitting keeps the
// open notes for the next start, a broken notes.ini costs no note, and notes
// and requests that outlive the window find nobody to call.
#include "GuiTestSupport.h"

#include "editor/uEditor.h"
#include "main/uMain.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {
QString NewNote(const QString& text) {
    return CreateNote(text, QDateTime::currentDateTime(), true, 0);
}

// Whatever a test leaves open is closed before its notes folder goes.
struct TCloseNotesAtEnd {
    ~TCloseNotesAtEnd() {
        TScriptedDialogs dialogs;
        CloseAllNotes(false);
        FlushDeletes();
    }
};

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}
} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT

private slots:
    // With a tray, closing the host's window while notes exist only puts it
    // in the tray; with no note left it closes and the host ends. A plain
    // editor closes whatever notes exist.
    void closingTheWindowKeepsTheHostWhileNotesExist() {
        TSandbox box;
        TRuntimeSandbox runtime;
        TCloseNotesAtEnd closeNotes;
        TfrmMain::SetTrayAvailableForTesting(true);
        const QString note = NewNote(QStringLiteral("kept"));
        QVERIFY(TryBecomeHost());
        {
            TfrmMain w(TMainRole::Host);
            QVERIFY(w.TrayAvailable());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(!w.close());
            QVERIFY(!w.isVisible());
            w.ExitCheck(); // notes on disk hold the host
            QVERIFY(IsHost());

            QVERIFY(MoveNoteToTrash(note));
            w.ShowMainWindow();
            QVERIFY(w.close());
            QTRY_VERIFY(!IsHost()); // ended in order: the lock is free again
        }
        TfrmMain::SetTrayAvailableForTesting(std::nullopt);
        NewNote(QStringLiteral("other"));
        TfrmMain editor(TMainRole::Editor);
        editor.show();
        QVERIFY(editor.close());
        QVERIFY(!editor.isVisible());
    }

    // Without a tray only an open note window keeps the host when its window
    // is closed: the window then waits in the task bar. With no note window
    // open the host ends after the unsaved-changes question, notes on disk
    // or not, and the notes stay on disk.
    void closingTheWindowWithoutATrayEndsTheHost_data() {
        QTest::addColumn<int>("role");
        QTest::newRow("host") << int(TMainRole::Host);
        QTest::newRow("hidden host") << int(TMainRole::HiddenHost);
    }
    void closingTheWindowWithoutATrayEndsTheHost() {
        QFETCH(int, role);
        TSandbox box;
        TRuntimeSandbox runtime;
        TCloseNotesAtEnd closeNotes;
        TfrmMain::SetTrayAvailableForTesting(false);
        const QString a = NewNote(QStringLiteral("a")), b = NewNote(QStringLiteral("b"));
        QVERIFY(TryBecomeHost());
        TfrmMain w{TMainRole(role)};
        TfrmMain::SetTrayAvailableForTesting(std::nullopt);
        QVERIFY(!w.TrayAvailable());
        w.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // An open note window keeps the host; the window goes to the task bar.
        w.OpenNote(a, false);
        QCOMPARE(NoteWindowCount(), 1);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible() && w.isMinimized());
        QVERIFY(IsHost());
        QPointer<TfrmNote> note = FindNoteWindow(a);
        QVERIFY(note && note->close());
        QCOMPARE(NoteWindowCount(), 0);

        // Unsaved text asks first; Cancel keeps everything as it was.
        w.ShowMainWindow();
        w.Editor()->insert(QStringLiteral("typed"));
        TScriptedDialogs dialogs;
        dialogs.Answers.enqueue(QMessageBox::Cancel);
        QVERIFY(!w.close());
        QCOMPARE(dialogs.Shown.size(), 1);
        QVERIFY(w.isVisible());
        QVERIFY(IsHost());

        // No: the host ends in order, with both notes still on disk.
        dialogs.Answers.enqueue(QMessageBox::No);
        QVERIFY(w.close());
        QCOMPARE(dialogs.Shown.size(), 2);
        QTRY_VERIFY(!IsHost());
        QVERIFY(QFileInfo(a).isFile() && QFileInfo(b).isFile());
    }

    // A hidden host ends by itself once no main window, no note window and no
    // note on disk is left; each change of the note list looks again.
    void hiddenHostEndsWithItsLastNote() {
        TSandbox box;
        TRuntimeSandbox runtime;
        TCloseNotesAtEnd closeNotes;
        const QString a = NewNote(QStringLiteral("a")), b = NewNote(QStringLiteral("b"));
        QVERIFY(TryBecomeHost());
        TfrmMain w(TMainRole::HiddenHost, QString(), a);
        QTRY_COMPARE(NoteWindowCount(), 1); // the start note, once the loop runs
        QPointer<TfrmNote> note = FindNoteWindow(a);
        QVERIFY(note && note->close());
        w.ExitCheck(); // no window open, but both notes are on disk
        QVERIFY(IsHost());

        QVERIFY(MoveNoteToTrash(b));
        w.OpenNote(a, true);
        note = FindNoteWindow(a);
        w.ExitCheck(); // its window holds the last note
        QVERIFY(IsHost());
        TScriptedDialogs dialogs;
        dialogs.Answers.enqueue(QMessageBox::Yes);
        note->miDelete->trigger();
        QVERIFY(!NotesExist());
        QTRY_VERIFY(!IsHost());
        QVERIFY(!w.isVisible());
    }

    // Quitting saves the open notes and leaves them marked open; the next
    // host reopens them, then shows the note it was started for.
    void quitKeepsOpenNotesForTheNextStart() {
        TSandbox box;
        TCloseNotesAtEnd closeNotes;
        const QString a = NewNote(QStringLiteral("a")), b = NewNote(QStringLiteral("b")),
                      c = NewNote(QStringLiteral("c"));
        {
            TfrmMain w(TMainRole::Host);
            w.OpenNote(a, false);
            w.OpenNote(b, true);
            QCOMPARE(NoteWindowCount(), 2);
            TfrmNote* nb = FindNoteWindow(b);
            nb->memNote->moveCursor(QTextCursor::End);
            QTest::keyClicks(nb->memNote, QStringLiteral(" typed"));
            w.QuitAll();
            QCOMPARE(NoteWindowCount(), 0);
            FlushDeletes();
        }
        QCOMPARE(LoadNoteText(b), QStringLiteral("b typed"));
        QCOMPARE(Sorted(ListOpenNotes()), Sorted({a, b}));

        TfrmMain again(TMainRole::HiddenHost, QString(), c);
        QCOMPARE(NoteWindowCount(), 0); // nothing before the loop runs
        QTRY_COMPARE(NoteWindowCount(), 3);
        QCOMPARE(NoteWindowAt(2)->FileName(), c);
        QCOMPARE(Sorted({NoteWindowAt(0)->FileName(), NoteWindowAt(1)->FileName()}), Sorted({a, b}));
    }

    // A notes.ini with garbage in it still reopens the notes it marks open,
    // each on the screen in a usable size; one that cannot be read at all
    // reopens nothing and costs no note.
    void reopenWithABrokenNotesIni() {
        TSandbox box;
        TCloseNotesAtEnd closeNotes;
        const QString a = NewNote(QStringLiteral("a")), b = NewNote(QStringLiteral("b"));
        const QByteArray nameA = QFileInfo(a).fileName().toUtf8(), nameB = QFileInfo(b).fileName().toUtf8();
        {
            QFile ini(NotesIniPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(
                QByteArrayLiteral("\xFF\xFE garbage\n[unterminated\nno equals sign\n\0\0\x01 binary\n") +
                "[" + nameA +
                "]\nOpen=1\nLeft=abc\nTop=\nWidth=-5\nHeight=99999999999999\nFontHeight=100000\nColor=42\n"
                "[" +
                nameB +
                "]\nOpen=yes please\nWidth=300\nHeight=200\nLeft=-100000\nTop=-100000\n"
                "[../" +
                nameA + "]\nOpen=1\n");
        }
        {
            TfrmMain w(TMainRole::HiddenHost);
            QTRY_VERIFY(NoteWindowCount() >= 1);
            const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
            for (int i = 0; i < NoteWindowCount(); ++i) {
                TfrmNote* n = NoteWindowAt(i);
                QVERIFY2(desktop.intersects(n->geometry()), qPrintable(n->FileName()));
                QVERIFY(n->width() >= 100 && n->width() <= desktop.width());
                QVERIFY(n->height() >= 60 && n->height() <= desktop.height());
                QVERIFY(n->ColorIndex() >= 0 && n->ColorIndex() < NoteColorCount);
                QVERIFY(-n->CurrentFontHeight() >= 6 && -n->CurrentFontHeight() <= 72);
            }
            QVERIFY(FindNoteWindow(a));
            QCOMPARE(FindNoteWindow(a)->memNote->toPlainText(), QStringLiteral("a"));
            w.QuitAll();
        }
        QCOMPARE(LoadNoteText(a), QStringLiteral("a"));
        QCOMPARE(LoadNoteText(b), QStringLiteral("b"));
        QVERIFY(ListOpenNotes().contains(a));

        // notes.ini a folder: nothing can be read or written there.
        QVERIFY(QFile::remove(NotesIniPath()) && QDir().mkpath(NotesIniPath()));
        TfrmMain again(TMainRole::HiddenHost, QString(), b);
        QTRY_COMPARE(NoteWindowCount(), 1);
        QCOMPARE(NoteWindowAt(0)->FileName(), b);
        QCOMPARE(NoteWindowAt(0)->memNote->toPlainText(), QStringLiteral("b"));
        QCOMPARE(ListNotes().size(), 2);
    }

    // The main window follows the notes through connections that name it as
    // the receiver. Once it is gone, a note that opens or closes, a request
    // that arrives and "Open in main window" find nobody to call, where they
    // used to call into the freed window.
    void notesAndRequestsOutliveTheMainWindow() {
        TSandbox box;
        TRuntimeSandbox runtime;
        TCloseNotesAtEnd closeNotes;
        const QString a = NewNote(QStringLiteral("a")), b = NewNote(QStringLiteral("b")),
                      c = NewNote(QStringLiteral("c")), d = NewNote(QStringLiteral("d"));
        QVERIFY(TryBecomeHost());
        QStringList requests; // a receiver of the test's own, to know when a request was handed out
        QObject witness;
        connect(&NotesHost(), &TNotesHost::NoteRequested, &witness,
                [&](const QString& path) { requests.append(path); });
        QPointer<TfrmNote> early, opened;
        {
            TfrmMain w(TMainRole::Host);
            QVERIFY(SendToHost(a));
            QTRY_VERIFY(FindNoteWindow(a)); // the request reaches the window
            early = FindNoteWindow(a);
            QVERIFY(early->miInEditor->isVisible());
            w.OpenNote(b, true);
            opened = FindNoteWindow(b);
            opened->miInEditor->trigger(); // the window takes the note as its document
            QCOMPARE(w.Document().FileName(), b);
            QTRY_VERIFY(!opened);
            QCOMPARE(NoteWindowCount(), 1);
        }
        FlushDeletes();

        TfrmNote* late = OpenNoteWindow(c, true);
        QVERIFY(late);
        QVERIFY(!late->miInEditor->isVisible()); // nothing could open it now
        early->pmNote->popup(early->mapToGlobal(QPoint()));
        QVERIFY(!early->miInEditor->isVisible());
        early->pmNote->hide();
        early->miInEditor->trigger();
        QVERIFY(early->isVisible());

        requests.clear();
        QVERIFY(SendToHost(d));
        QTRY_COMPARE(requests, QStringList{d});
        QVERIFY(!FindNoteWindow(d));

        QVERIFY(late->close());
        QVERIFY(early->close());
        QCOMPARE(NoteWindowCount(), 0);
    }
};

QTEST_MAIN(TestHostWindow)
#include "test_hostwindow.moc"
