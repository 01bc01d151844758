// SPDX-License-Identifier: GPL-3.0-or-later
// The sticky note window against a real notes folder: when it saves, font
// steps, colours, always on top, delete and a save that fails.
#include "GuiTestSupport.h"

#include "editor/uAppearance.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <limits>
#include <unistd.h>

class TestNoteWindow : public QObject {
    Q_OBJECT

    QTemporaryDir* FDir = nullptr;
    QFont FEditorFont;
    // Stands in for the main window as the receiver of the registry's signals.
    QObject* FReceiver = nullptr;

    QString NewNote(const QString& text, bool onTop = true, int color = 0) {
        return CreateNote(text, QDateTime::currentDateTime(), onTop, color);
    }
    TfrmNote* Open(const QString& path) { return OpenNoteWindow(path, true); }
    static void Type(TfrmNote* w, const QString& text) {
        w->memNote->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->memNote, text);
    }

private slots:
    void init() {
        FDir = new QTemporaryDir;
        FReceiver = new QObject;
        NotesFolder = FDir->path();
        FEditorFont = QFont(QStringLiteral("DejaVu Sans Mono"));
        FEditorFont.setPixelSize(15);
        Appearance().SetEditorFont(FEditorFont);
        Appearance().SetThemeIndex(0);
    }
    void cleanup() {
        // A test that failed halfway may leave a note whose save fails: its
        // question is answered here rather than by a real message box.
        TScriptedDialogs dialogs;
        for (int i = 0; i < 8; ++i)
            dialogs.Answers.enqueue(QMessageBox::Discard);
        CloseAllNotes(false);
        FlushDeletes();
        delete FReceiver; // and with it every connection a test made
        FReceiver = nullptr;
        delete FDir;
    }

    void savesAfterTypingStopsOnDeactivateAndOnClose() {
        const QString path = NewNote(QStringLiteral("Shopping"));
        QPointer<TfrmNote> w = Open(path);
        QVERIFY(w->windowFlags().testFlag(Qt::Tool));
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w->lblTitle->text(), QStringLiteral("Shopping"));
        QVERIFY(ReadNoteSettings(path).Open);

        // Each key restarts the delay: once half of it has passed, the next
        // key gives it back whole, and nothing is written meanwhile.
        Type(w, QStringLiteral(" a"));
        QVERIFY(w->IsDirty());
        QVERIFY(w->tmrSave->isActive());
        const int delay = w->tmrSave->interval();
        QTRY_VERIFY_WITH_TIMEOUT(w->tmrSave->remainingTime() < delay / 2, 10 * delay);
        const int remaining = w->tmrSave->remainingTime();
        QCOMPARE(LoadNoteText(path), QStringLiteral("Shopping"));
        Type(w, QStringLiteral("b"));
        QVERIFY(w->tmrSave->remainingTime() > remaining);
        QCOMPARE(LoadNoteText(path), QStringLiteral("Shopping"));
        QTRY_COMPARE_WITH_TIMEOUT(LoadNoteText(path), QStringLiteral("Shopping ab"), 10 * delay);
        QVERIFY(!w->IsDirty());
        QCOMPARE(w->lblTitle->text(), QStringLiteral("Shopping ab")); // the title follows at the save

        Type(w, QStringLiteral("c"));
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(w, &deactivate);
        QCOMPARE(LoadNoteText(path), QStringLiteral("Shopping abc"));
        QVERIFY(!w->tmrSave->isActive());

        Type(w, QStringLiteral("d"));
        QTest::keyClick(w->memNote, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(LoadNoteText(path), QStringLiteral("Shopping abcd"));

        Type(w, QStringLiteral("e"));
        w->btnClose->click();
        QCOMPARE(LoadNoteText(path), QStringLiteral("Shopping abcde"));
        QVERIFY(!ReadNoteSettings(path).Open); // closed by the user: not reopened at the next start
        QCOMPARE(NoteWindowCount(), 0);
        FlushDeletes();
        QVERIFY(w.isNull());
    }

    void fontStepsWheelAndReset() {
        const QString path = NewNote(QStringLiteral("x"));
        TfrmNote* w = Open(path);
        QCOMPARE(w->CurrentFontHeight(), -15);
        QCOMPARE(w->FontHeight(), 0);

        QTest::keyClick(w->memNote, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(w->CurrentFontHeight(), -16);
        QCOMPARE(w->FontHeight(), -16);
        QVERIFY(w->tmrSave->isActive());
        QTest::keyClick(w->memNote, Qt::Key_Plus, Qt::ControlModifier); // only the keypad's plus zooms
        QCOMPARE(w->CurrentFontHeight(), -16);
        for (int i = 0; i < 80; ++i)
            w->ChangeFontSize(1);
        QCOMPARE(w->CurrentFontHeight(), -72);
        for (int i = 0; i < 80; ++i)
            QTest::keyClick(w->memNote, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(w->CurrentFontHeight(), -6);

        auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
            QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
            return QApplication::sendEvent(w->memNote->viewport(), &e) && e.isAccepted();
        };
        wheel(120, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w->CurrentFontHeight(), -7);
        wheel(-120, Qt::ControlModifier);
        QCOMPARE(w->CurrentFontHeight(), -6);
        wheel(120, Qt::NoModifier); // scrolls instead
        QCOMPARE(w->CurrentFontHeight(), -6);

        QTest::keyClick(w->memNote, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w->CurrentFontHeight(), -15);
        QCOMPARE(w->FontHeight(), 0);
        w->ChangeFontSize(1);
        w->SaveNow();
        QCOMPARE(ReadNoteSettings(path).FontHeight, -16);
        QVERIFY(!w->IsDirty()); // a font change is no text change
        QCOMPARE(LoadNoteText(path), QStringLiteral("x"));

        // The note's own height survives a change of the editor font; Ctrl+0 then follows the new one.
        QFont bigger = FEditorFont;
        bigger.setPixelSize(20);
        Appearance().SetEditorFont(bigger);
        QCOMPARE(w->CurrentFontHeight(), -16);
        QTest::keyClick(w->memNote, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w->CurrentFontHeight(), -20);
    }

    void keysTheNoteSwallowsOrHandles() {
        TfrmNote* w = Open(NewNote(QStringLiteral("one\ntwo")));
        w->memNote->moveCursor(QTextCursor::End);
        const struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Mods;
        } swallowed[] = {
            {Qt::Key_Up, Qt::AltModifier},
            {Qt::Key_Down, Qt::AltModifier},
            {Qt::Key_N, Qt::ControlModifier},
            {Qt::Key_Q, Qt::ControlModifier},
            {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        };
        const int caret = w->memNote->textCursor().position();
        for (const auto& k : swallowed) {
            QTest::keyClick(w->memNote, k.Key, k.Mods);
            QCOMPARE(w->memNote->toPlainText(), QStringLiteral("one\ntwo"));
            QCOMPARE(w->memNote->textCursor().position(), caret);
        }
        QCOMPARE(NoteWindowCount(), 1);

        QTest::keyClick(w->memNote, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->memNote->textCursor().selectedText().size(), 7);
        QTest::keyClick(w->memNote, Qt::Key_Delete, Qt::ShiftModifier); // cut
        QCOMPARE(w->memNote->toPlainText(), QString());
        QTest::keyClick(w->memNote, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->memNote->toPlainText(), QStringLiteral("one\ntwo"));
    }

    void colorsFollowIndexAndScheme() {
        const QString path = NewNote(QStringLiteral("c"));
        TfrmNote* w = Open(path);
        for (const bool dark : {false, true}) {
            TThemeColors scheme = SchemeColors(0);
            scheme.Dark = dark;
            w->ApplyColors(nullptr, scheme);
            for (int i = NoteColorCount - 1; i >= 0; --i) {
                QAction* item = w->miColor->actions().at(i);
                QCOMPARE(item->text(), NoteColorName(i));
                item->trigger();
                const TNoteColors expected = NoteColors(i, dark);
                QCOMPARE(w->BackColor(), expected.Back);
                QCOMPARE(w->HeadColor(), expected.Head);
                QCOMPARE(w->TextColor(), expected.Text);
                QCOMPARE(w->GripColor(), expected.Grip);
                QCOMPARE(w->memNote->palette().color(QPalette::Base), ToQColor(expected.Back));
                QCOMPARE(w->memNote->palette().color(QPalette::Text), ToQColor(expected.Text));
                QCOMPARE(w->pnlHead->palette().color(QPalette::Window), ToQColor(expected.Head));
                QCOMPARE(w->lblTitle->palette().color(QPalette::WindowText), ToQColor(expected.Text));
                QVERIFY(item->isChecked());
                QCOMPARE(ReadLastColor(), i);
            }
        }
        QVERIFY(w->tmrSave->isActive());
        w->SaveNow();
        QCOMPARE(ReadNoteSettings(path).Color, 0);
        QVERIFY(!w->IsDirty());

        // A stored colour out of range shows yellow.
        const QString odd = NewNote(QStringLiteral("odd"));
        TNoteSettings s = ReadNoteSettings(odd);
        s.Color = 99;
        WriteNoteSettings(odd, s);
        QCOMPARE(Open(odd)->ColorIndex(), 0);
    }

    void onTopToggleKeepsSelectionAndBounds() {
        const QString path = NewNote(QStringLiteral("hello sticky world"), true);
        TfrmNote* w = Open(path);
        QVERIFY(w->IsOnTop());
        QVERIFY(w->miOnTop->isChecked());
        QTextCursor c = w->memNote->textCursor();
        c.setPosition(12);
        c.setPosition(6, QTextCursor::KeepAnchor); // a backward selection
        w->memNote->setTextCursor(c);
        const QRect bounds = w->geometry();

        for (const bool expected : {false, true}) {
            w->miOnTop->trigger();
            QCOMPARE(w->IsOnTop(), expected);
            QCOMPARE(w->miOnTop->isChecked(), expected);
            QVERIFY(w->isVisible());
            QVERIFY(w->windowFlags().testFlag(Qt::Tool));
            QCOMPARE(w->geometry(), bounds);
            QCOMPARE(w->memNote->textCursor().anchor(), 12);
            QCOMPARE(w->memNote->textCursor().position(), 6);
            QCOMPARE(ReadNoteSettings(path).OnTop, expected); // written at once
        }
    }

    // The keys typed after a command of the note's menu go on into the note,
    // not into whichever window the system activated meanwhile.
    void noteKeepsTheFocusAfterItsCommands() {
        TScriptedDialogs dialogs;
        QWidget other; // the main window, in front before the note
        other.setWindowTitle(QStringLiteral("main"));
        other.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        TfrmNote* w = Open(NewNote(QStringLiteral("focus")));
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QList<std::function<void()>> commands{
            [&] { w->miOnTop->trigger(); },
            [&] { w->miOnTop->trigger(); },
            [&] {
                dialogs.Answers.enqueue(QMessageBox::No);
                w->miDelete->trigger();
            },
            [&] { w->miColor->actions().at(2)->trigger(); },
        };
        for (qsizetype i = 0; i < commands.size(); ++i) {
            commands[i]();
            QTRY_COMPARE(QApplication::activeWindow(), w);
            QCOMPARE(QApplication::focusWidget(), w->memNote);
            QTest::keyClicks(QApplication::focusWidget(), QString::number(i));
        }
        QCOMPARE(w->memNote->toPlainText(), QStringLiteral("0123focus"));
    }

    // A moved or resized note writes its place as soon as the steps stop,
    // before the text's own save delay has run out.
    void placeIsWrittenWhenTheMoveEnds() {
        const QString path = NewNote(QStringLiteral("moving"));
        TfrmNote* w = Open(path);
        Type(w, QStringLiteral(" on")); // starts the text's save delay
        w->move(w->pos() + QPoint(-30, 20));
        w->resize(w->width() + 40, w->height() + 10);
        const QRect target = w->geometry();
        QTRY_COMPARE(ReadNoteSettings(path).Left, target.left());
        QVERIFY(w->tmrSave->isActive()); // the text's delay is still running
        const TNoteSettings s = ReadNoteSettings(path);
        QCOMPARE(QRect(s.Left, s.Top, s.Width, s.Height), target);
    }

    void deleteAsksAndMovesToTrash() {
        TScriptedDialogs dialogs;
        const QString path = NewNote(QStringLiteral("Old idea"));
        QPointer<TfrmNote> w = Open(path);
        Type(w, QStringLiteral(" typed"));

        dialogs.Answers.enqueue(QMessageBox::No);
        w->miDelete->trigger();
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkQuestion);
        QCOMPARE(dialogs.Shown[0].Text, QStringLiteral("Move the note “Old idea” to the recycle folder?"));
        QVERIFY(QFile::exists(path));
        QVERIFY(w->isVisible());

        dialogs.Answers.enqueue(QMessageBox::Yes);
        w->miDelete->trigger();
        QVERIFY(!QFile::exists(path));
        const QStringList trashed = QDir(TrashDir()).entryList(QDir::Files);
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(LoadNoteText(TrashDir() + trashed[0]), QStringLiteral("Old idea")); // typing dropped
        QCOMPARE(NoteWindowCount(), 0);
        QVERIFY(!ReadNoteSettings(path).Valid); // the section is gone and closing wrote nothing back
        QFile ini(NotesIniPath());
        if (ini.open(QIODevice::ReadOnly))
            QVERIFY(!ini.readAll().contains(QFileInfo(path).fileName().toUtf8()));
        FlushDeletes();
        QVERIFY(w.isNull());
        QVERIFY(!QFile::exists(path));
    }

    void failedTrashMoveKeepsTheNoteOpen() {
        TScriptedDialogs dialogs;
        const QString path = NewNote(QStringLiteral("gone"));
        TfrmNote* w = Open(path);
        QFile::remove(path); // nothing left to move
        dialogs.Answers.enqueue(QMessageBox::Yes);
        w->miDelete->trigger();
        QCOMPARE(dialogs.Shown.size(), 2);
        QCOMPARE(dialogs.Shown[1].Kind, mkError);
        QCOMPARE(dialogs.Shown[1].Text, QString(rsNoteDeleteFailed));
        QVERIFY(!w->IsDeleted());
        QCOMPARE(NoteWindowCount(), 1);
    }

    void failedSaveKeepsTextAndWarns() {
        const QString path = NewNote(QStringLiteral("Plan"));
        TfrmNote* w = Open(path);
        // A folder where the note file should be: every write of it fails.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        Type(w, QStringLiteral(" B"));
        w->SaveNow();
        QVERIFY(w->SaveFailed());
        QVERIFY(w->IsDirty());
        QCOMPARE(w->memNote->toPlainText(), QStringLiteral("Plan B"));
        QCOMPARE(w->lblTitle->text(), QStringLiteral("\u26A0 Plan B"));
        QCOMPARE(w->windowTitle(), w->lblTitle->text());
        QVERIFY2(w->lblTitle->toolTip().startsWith(QStringLiteral("The note could not be saved: ")),
                 qPrintable(w->lblTitle->toolTip()));
        QVERIFY(w->lblTitle->toolTip().size() > 30); // the error's own message follows

        // The next trigger tries again and succeeds once the file can be written.
        QVERIFY(QDir().rmdir(path));
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(w, &deactivate);
        QVERIFY(!w->SaveFailed());
        QCOMPARE(w->lblTitle->text(), QStringLiteral("Plan B"));
        QCOMPARE(LoadNoteText(path), QStringLiteral("Plan B"));
    }

    // A line without spaces is laid out in time proportional to its length,
    // whether the note opens with it or it is pasted in: eight times the line
    // may take about eight times as long, never the sixty-four of a square.
    void longLineLayoutGrowsLinearly() {
        auto openTime = [this](int chars, bool paste) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int run = 0; run < 3; ++run) {
                QString line(chars, u'x');
                for (int i = 0; i < chars; ++i)
                    line[i] = QChar(u'a' + i % 26);
                const QString path = NewNote(paste ? QStringLiteral("Pasted") : line);
                QElapsedTimer clock;
                clock.start();
                TfrmNote* w = Open(path);
                if (paste) w->memNote->insertPlainText(u'\n' + line);
                w->memNote->viewport()->repaint();
                QCoreApplication::processEvents();
                best = std::min(best, clock.nsecsElapsed());
                CloseAllNotes(false);
                FlushDeletes();
            }
            return double(best);
        };
        for (const bool paste : {false, true}) {
            const double ratio = openTime(80000, paste) / openTime(10000, paste);
            QVERIFY2(ratio < 24, qPrintable(QStringLiteral("paste %1: ratio %2").arg(paste).arg(ratio)));
        }
        // Ordinary text keeps wrapping at word boundaries.
        TfrmNote* w = Open(NewNote(QStringLiteral("short words wrap as words")));
        QCOMPARE(w->memNote->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    // A note that cannot be read opens read-only and says so, instead of
    // looking like an empty "Untitled" note that might be saved over it.
    void unreadableNoteIsMarkedAndNeverWritten() {
        const QString path = NotesDir() + QStringLiteral("note_2026-01-02_03-04-05.txt");
        QVERIFY(QDir().mkpath(path)); // reading a folder fails, also for root
        TfrmNote* w = Open(path);
        QVERIFY(w->LoadFailed());
        QVERIFY(w->memNote->isReadOnly());
        QCOMPARE(w->lblTitle->text(), QStringLiteral("\u26A0 note_2026-01-02_03-04-05.txt"));
        QCOMPARE(w->windowTitle(), w->lblTitle->text());
        QVERIFY2(w->memNote->placeholderText().startsWith(QStringLiteral("The note could not be read: ")) &&
                     w->memNote->placeholderText().contains(path),
                 qPrintable(w->memNote->placeholderText()));
        QTest::keyClicks(w->memNote, QStringLiteral("x"));
        w->SaveNow();
        QVERIFY(!w->IsDirty());
        QVERIFY(QFileInfo(path).isDir());
    }

    // Closing a note whose text the disk refuses asks until the text is
    // saved, thrown away on purpose or kept open; quitting asks the same.
    void unwritableFolderNeverLosesTheText() {
        TScriptedDialogs dialogs;
        const QString path = NewNote(QStringLiteral("Draft"));
        const QString other = NewNote(QStringLiteral("Other"));
        QPointer<TfrmNote> w = Open(path);
        QPointer<TfrmNote> v = Open(other);
        // Root writes into read-only folders: there, folders in place of the
        // notes and notes.ini make every write fail instead.
        const bool root = geteuid() == 0;
        if (root) {
            QVERIFY(QFile::remove(path) && QDir().mkdir(path));
            QVERIFY(QFile::remove(other) && QDir().mkdir(other));
            QVERIFY(QFile::remove(NotesIniPath()) && QDir().mkdir(NotesIniPath()));
        } else {
            QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::ExeOwner);
        }
        Type(w, QStringLiteral(" 2"));
        Type(v, QStringLiteral(" typed"));
        w->ChangeFontSize(1); // settings pending too
        w->SaveNow();
        QVERIFY(w->SaveFailed());
        QVERIFY(w->IsDirty());
        QCOMPARE(w->memNote->toPlainText(), QStringLiteral("Draft 2"));

        // Retry fails again and asks again; Cancel keeps the window.
        dialogs.Answers.enqueue(QMessageBox::Retry);
        dialogs.Answers.enqueue(QMessageBox::Cancel);
        QVERIFY(!w->close());
        QCOMPARE(dialogs.Shown.size(), 2);
        QCOMPARE(dialogs.Shown[0].Kind, mkWarning);
        QVERIFY2(dialogs.Shown[0].Text.startsWith(QStringLiteral("The note “Draft 2” could not be saved:\n")),
                 qPrintable(dialogs.Shown[0].Text));
        QCOMPARE(dialogs.Shown[0].Buttons, QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY(w->isVisible());
        QCOMPARE(NoteWindowCount(), 2);

        // Quitting: the same question for each; one kept open calls the quit off.
        dialogs.Shown.clear();
        dialogs.Answers.enqueue(QMessageBox::Cancel);
        dialogs.Answers.enqueue(QMessageBox::Discard);
        QVERIFY(!CloseAllNotes(true));
        QCOMPARE(dialogs.Shown.size(), 2);
        QVERIFY(!w.isNull() && w->isVisible());
        QCOMPARE(NoteWindowCount(), 1); // the other one's text was discarded on purpose
        QVERIFY(v.isNull() || !v->isVisible());

        // Once the folder can be written, Retry saves and closes.
        if (root) {
            QVERIFY(QDir().rmdir(path) && QDir().rmdir(other) && QDir().rmdir(NotesIniPath()));
        } else {
            QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        dialogs.Answers.enqueue(QMessageBox::Retry);
        // The text was typed after the last failed save: closing tries first, so
        // this succeeds without a question.
        dialogs.Shown.clear();
        QVERIFY(w->close());
        QVERIFY(dialogs.Shown.isEmpty());
        QCOMPARE(NoteWindowCount(), 0);
        QCOMPARE(LoadNoteText(path), QStringLiteral("Draft 2"));
        if (!root) QCOMPARE(LoadNoteText(other), QStringLiteral("Other"));
    }

    void registryFindsOpensOnceAndClosesAll() {
        QList<TfrmNote*> changes;
        int listChanges = 0;
        connect(&NoteRegistry(), &TNoteRegistry::NoteOpened, FReceiver,
                [&](TfrmNote* w) { changes.append(w); });
        connect(&NoteRegistry(), &TNoteRegistry::NoteClosed, FReceiver,
                [&](TfrmNote* w) { changes.append(w); });
        connect(&NoteRegistry(), &TNoteRegistry::NoteListChanged, FReceiver, [&] { ++listChanges; });
        const QString a = NewNote(QStringLiteral("A"), false); // never placed, not on top: quiet
        const QString b = NewNote(QStringLiteral("B"));
        const QPoint first = NextNotePosition(260, 200);
        TfrmNote* wa = Open(a);
        QCOMPARE(FindNoteWindow(a), wa);
        QCOMPARE(wa->geometry(), QRect(first, QSize(260, 200)));
        QCOMPARE(NextNotePosition(260, 200), first + QPoint(-26, 26)); // the next one cascades
        QVERIFY(!wa->IsOnTop());
        QCOMPARE(NoteWindowCount(), 1);
        TfrmNote* wb = Open(b);
        QCOMPARE(NoteWindowCount(), 2);
        QCOMPARE(NoteWindowAt(1), wb);
        QCOMPARE(changes, (QList<TfrmNote*>{wa, wb}));
        QCOMPARE(Open(a), wa); // already open: no change
        QCOMPARE(listChanges, 2);
        QVERIFY(wb->geometry().topLeft() != wa->geometry().topLeft());

        CloseAllNotes(true); // quitting: both reopen at the next start
        QCOMPARE(NoteWindowCount(), 0);
        QCOMPARE(changes, (QList<TfrmNote*>{wa, wb, wa, wb}));
        QCOMPARE(listChanges, 4);
        QCOMPARE(ListOpenNotes().size(), 2);
        const TNoteSettings s = ReadNoteSettings(a);
        QVERIFY(s.Valid);
        QCOMPARE(s.Width, 260);
    }

    // Every spelling of an open note's path finds its one window, so two
    // windows never save over each other; another file stays another note.
    void otherSpellingsOfAPathFindTheOpenWindow() {
        const QString path = NewNote(QStringLiteral("One file"));
        const QString dir = QFileInfo(path).absolutePath();
        const QString name = QFileInfo(path).fileName();
        TfrmNote* w = Open(path);
        QTemporaryDir links;
        QVERIFY(QFile::link(dir, links.path() + QStringLiteral("/folder")));
        QVERIFY(QFile::link(path, links.path() + QStringLiteral("/note.txt")));
        const QStringList spellings{dir + QStringLiteral("/./") + name, dir + QStringLiteral("//") + name,
                                    dir + QStringLiteral("/../") + QFileInfo(dir).fileName() + u'/' + name,
                                    links.path() + QStringLiteral("/folder/") + name,
                                    links.path() + QStringLiteral("/note.txt")};
        for (const QString& spelling : spellings) {
            QCOMPARE(FindNoteWindow(spelling), w);
            QCOMPARE(Open(spelling), w);
        }
        QCOMPARE(NoteWindowCount(), 1);
        // A missing note is found by its folder's real path too.
        QVERIFY(QFile::remove(path));
        QCOMPARE(FindNoteWindow(links.path() + QStringLiteral("/folder/./") + name), w);
        // Here letter case makes another file.
        QVERIFY(!FindNoteWindow(dir + u'/' + name.toUpper()));
    }

    void openInMainWindowHandsOverTheSavedText() {
        QString opened;
        bool accept = false;
        const QString path = NewNote(QStringLiteral("To edit"));
        TfrmNote* w = Open(path);
        QVERIFY(!w->miInEditor->isVisible()); // nothing could open it
        connect(&NoteRegistry(), &TNoteRegistry::OpenInEditorRequested, FReceiver,
                [&](const QString& name, bool* done) {
                    opened = LoadNoteText(name);
                    *done = accept;
                });
        // The menu looks again each time it opens.
        w->pmNote->popup(w->mapToGlobal(QPoint()));
        QVERIFY(w->miInEditor->isVisible());
        w->pmNote->hide();
        Type(w, QStringLiteral("?"));
        w->miInEditor->trigger(); // declined (the user kept the main window's changes): the note stays
        QCOMPARE(opened, QStringLiteral("To edit?"));
        QCOMPARE(NoteWindowCount(), 1);
        accept = true;
        w->memNote->setPlainText(QStringLiteral("To edit"));
        Type(w, QStringLiteral("!"));
        w->miInEditor->trigger();
        QCOMPARE(opened, QStringLiteral("To edit!"));
        QCOMPARE(NoteWindowCount(), 0);
        QVERIFY(!ReadNoteSettings(path).Open);
    }
};

QTEST_MAIN(TestNoteWindow)
#include "test_notewindow.moc"
