// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's notes side in a plain editor (not the host): the Notes
// menu lists the newest notes, and detaching text creates notes on disk.
#include "GuiTestSupport.h"

#include "editor/uEditor.h"
#include "main/uMain.h"
#include "notes/uInstance.h"
#include "notes/uNotes.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

class TestNotesMenu : public QObject {
    Q_OBJECT

    static QStringList NoteItems(TfrmMain& w) {
        QStringList out;
        auto* menu = w.findChild<QMenu*>(QStringLiteral("miNotes"));
        bool between = false;
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("miNotesSep1"))
                between = true;
            else if (a->objectName() == QLatin1String("miNotesSep2"))
                break;
            else if (between && a->isVisible())
                out.append(a->text());
        }
        return out;
    }

private slots:
    void listsTheTwelveNewestWithEscapedTitles() {
        TSandbox box;
        TfrmMain w;
        QVERIFY(NoteItems(w).isEmpty());
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("miNotesSep2"))->isVisible());
        const QDateTime base(QDate(2026, 3, 7), QTime(14, 0, 0));
        for (int i = 0; i < 15; ++i)
            CreateNote(i == 14 ? QStringLiteral("Tom & Jerry") : QStringLiteral("note %1").arg(i),
                       base.addSecs(i), true, 0);
        // The date follows the menu's date pattern with the locale's separators, to the minute.
        const QLocale oldLocale;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        w.UpdateNotesMenu();
        QLocale::setDefault(oldLocale);
        const QStringList items = NoteItems(w);
        QCOMPARE(items.size(), 12);
        QCOMPARE(items.first(), QStringLiteral("Tom && Jerry   03.07.26 14:00"));
        QVERIFY(items.last().startsWith(QStringLiteral("note 3   ")));
        for (const QString& item : items)
            QVERIFY(!item.isEmpty());
    }

    void detachingText() {
        TSandbox box;
        TfrmMain w;
        QVERIFY(!w.IsNoteHost());
        // Not the host, and without an instance name no host can be reached:
        // the note is created, and opening it is reported through the seam.
        w.Editor()->SetTextBytes("keep me\nsecond");
        w.Editor()->SelectRange(0, 4);
        TScriptedDialogs dialogs;
        w.miDetachNoteClick();
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("keep me\nsecond")); // selection: unchanged
        w.Editor()->SelectRange(0, 0);
        w.miDetachNoteClick(); // whole text of an unsaved document moves into the note
        QCOMPARE(w.Editor()->TextLength(), qsizetype(0));
        QVERIFY(!w.Editor()->isUndoAvailable());
        const TNoteInfoArray notes = ListNotes();
        QCOMPARE(notes.size(), 2);
        QStringList titles;
        for (const TNoteInfo& n : notes)
            titles.append(n.Title);
        QVERIFY(titles.contains(QStringLiteral("keep")));
        QVERIFY(titles.contains(QStringLiteral("keep me")));
        QCOMPARE(dialogs.Shown.size(), 2);
        QVERIFY(dialogs.Shown[0].Text.startsWith(QStringLiteral("The note could not be opened")));
    }

    // No private folder for the notes process anywhere: New note says so
    // instead of starting a host that could never show the note.
    void noRuntimeFolderIsReported() {
        TSandbox box;
        QTemporaryDir tmp;
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldTmp = qgetenv("TMPDIR"),
                         oldCache = qgetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        // Taken by someone else (mode 0777 stands for that without a second user).
        const QByteArray own = QFile::encodeName(tmp.path()) + "/mirvel-" + QByteArray::number(::getuid());
        QVERIFY(::mkdir(own.constData(), 0777) == 0 && ::chmod(own.constData(), 0777) == 0);
        QFile file(tmp.path() + QStringLiteral("/cache"));
        QVERIFY(file.open(QIODevice::WriteOnly)); // the cache folder is a file
        qputenv("XDG_CACHE_HOME", QFile::encodeName(file.fileName()));
        InitInstanceName(NotesFolder);
        {
            TfrmMain w;
            QVERIFY(!w.IsNoteHost());
            TScriptedDialogs dialogs;
            w.miNewNoteClick();
            QCOMPARE(dialogs.Shown.size(), 1);
            QCOMPARE(dialogs.Shown[0].Kind, mkError);
            QCOMPARE(dialogs.Shown[0].Text, QString(rsNoteRuntimeFailed));
        }
        InstanceName.clear();
        for (auto [name, value] : {std::pair{"XDG_RUNTIME_DIR", oldRuntime}, std::pair{"TMPDIR", oldTmp},
                                   std::pair{"XDG_CACHE_HOME", oldCache}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // A hidden host without a tray waits minimised; once its last note is
    // trashed nothing holds it, while a main window the user opened does.
    void hostWithoutTrayEndsWithItsLastNote() {
        TSandbox box;
        TRuntimeSandbox runtime;
        for (const bool userOpened : {true, false}) {
            QVERIFY(TryBecomeHost());
            TfrmMain w(TMainRole::HiddenHost);
            QVERIFY(w.IsNoteHost());
            w.ShowStandIn();
            if (userOpened) w.ShowMainWindow();
            QTRY_VERIFY(w.isVisible());
            w.ExitCheck();
            QCOMPARE(IsHost(), userOpened);
            StopHost();
        }
    }

    // notes.ini a folder: notes still list, and a note whose settings cannot
    // be stored is reported and not made, so the detached text stays put.
    void brokenNotesIniKeepsTheTextAndLeavesNoNote() {
        TSandbox box;
        const QString kept = NotesDir() + QStringLiteral("note_2026-01-02_03-04-05.txt");
        SaveNoteText(kept, QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(NotesIniPath()));
        TfrmMain w;
        QVERIFY(NoteItems(w).first().startsWith(QStringLiteral("kept   ")));
        w.Editor()->SetTextBytes("only copy");
        TScriptedDialogs dialogs;
        w.miDetachNoteClick();
        w.miNewNoteClick();
        QCOMPARE(dialogs.Shown.size(), 2);
        for (const TShownMessage& m : dialogs.Shown) {
            QCOMPARE(m.Kind, mkError);
            QVERIFY2(m.Text.startsWith(QStringLiteral("The note could not be created:\n")) &&
                         m.Text.contains(NotesIniPath()),
                     qPrintable(m.Text));
        }
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("only copy"));
        QCOMPARE(ListNotes().size(), 1);
    }
};

QTEST_MAIN(TestNotesMenu)
#include "test_notesmenu.moc"
