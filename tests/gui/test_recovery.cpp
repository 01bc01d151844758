// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's recovery copy: kept while the document is modified and at
// a quit by signal, removed when the document is saved or given up, offered
// at start and put back as a modified document.
#include "GuiTestSupport.h"

#include "core/uLineBreaks.h"
#include "core/uRecovery.h"
#include "core/uTextFile.h"
#include "editor/uEditor.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <QAction>
#include <QFile>
#include <QTest>

// Tests the recovery copy through a TfrmMain whose recovery folder is a subfolder of the sandbox,
// set with EnableRecovery before the document changes.
class TestRecovery : public QObject {
    Q_OBJECT

    static void Type(TfrmMain& w, const char* text) { QTest::keyClicks(w.Editor(), QString::fromUtf8(text)); }
    static void Trigger(TfrmMain& w, const char* name) {
        QAction* a = w.findChild<QAction*>(QLatin1String(name));
        // On a missing action, QVERIFY2 fails the test and returns from this helper before the
        // null pointer is used.
        QVERIFY2(a, name);
        a->trigger();
    }
    // The recovery folder is passed as encoded bytes, in the same form given to TRecoveryCopy and
    // ListRecoveryCopies.
    static QByteArray Folder(const TSandbox& box) {
        return QFile::encodeName(box.Path(QStringLiteral("recovery")));
    }
    static bool HasCopy(const TfrmMain& w) { return w.RecoveryCopy()->Exists(); }
    // Reads and parses the window's current copy. A missing or unparsable file yields "<no copy>"
    // as text, so comparisons fail with a readable value.
    static TRecoveryDocument CopyOf(const TfrmMain& w) {
        QFile f(w.RecoveryCopy()->FileName());
        TRecoveryDocument doc;
        if (!f.open(QIODevice::ReadOnly) || !ParseRecoveryCopy(f.readAll(), doc)) doc.Text = "<no copy>";
        return doc;
    }
    // A copy left by a process that is gone, written at the given time.
    static bool LeaveCopy(const TSandbox& box, const TRecoveryDocument& doc, qint64 secsAgo = 0) {
        // Writes through a separate TRecoveryCopy, then moves its modification time back by
        // secsAgo seconds. For example, 3600 dates it one hour earlier, which sets the order in
        // which copies are offered.
        TRecoveryCopy copy(Folder(box));
        if (!copy.Write({doc.FileName, doc.Encoding, doc.LineEnding, doc.Text})) return false;
        QFile f(copy.FileName());
        return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime::currentDateTime().addSecs(-secsAgo),
                                                             QFileDevice::FileModificationTime);
    }

private slots:
    // Runs before each test: the system encoding is cp1252, so a byte such as 0xE9 in a file is
    // read as a character and not as UTF-8.
    void init() { SetSystemEncodingForTesting("cp1252"); }

    void quitBySignalKeepsTheDocument() {
        TSandbox box;
        TScriptedDialogs dialogs;
        // 0xE9 is a single cp1252 byte. The copy below must hold it in UTF-8 as C3 A9, together
        // with the cp1252 name needed to save it back.
        const QString file = box.Write(QStringLiteral("doc.txt"), "caf\xe9\nline two\n");
        TfrmMain w;
        w.EnableRecovery(Folder(box));
        w.OpenFile(file);
        Type(w, "Hello ");
        // SIGTERM and SIGHUP arrive as QuitAll without a question.
        w.QuitAll();
        QVERIFY(dialogs.Shown.isEmpty());
        const TRecoveryDocument doc = CopyOf(w);
        QCOMPARE(doc.Text, QByteArray("Hello caf\xc3\xa9\nline two\n"));
        // The copy records the document's file name, encoding and line ending, so that a restore
        // can rebuild it.
        QCOMPARE(doc.FileName, QFile::encodeName(file));
        QCOMPARE(doc.Encoding, QByteArray("cp1252"));
        QCOMPARE(doc.LineEnding, lekLF);
    }

    void copyFollowsTheDocument() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "text");
        TfrmMain w;
        w.EnableRecovery(Folder(box));
        w.OpenFile(file);
        // Opening alone leaves the document unmodified, so no copy exists yet.
        QVERIFY(!HasCopy(w));

        // Kept a moment after typing stops, so that even a crash keeps it.
        Type(w, "a");
        // QTRY because the copy is written after a delay and not on the keystroke itself.
        QTRY_VERIFY(HasCopy(w));
        QCOMPARE(CopyOf(w).Text, QByteArray("atext"));
        Type(w, "b");
        QTRY_COMPARE(CopyOf(w).Text, QByteArray("abtext"));

        // Saved: gone.
        Trigger(w, "miSave");
        // Saving removes the copy at once, so no wait is needed.
        QVERIFY(!HasCopy(w));
        QCOMPARE(box.Read(file), QByteArray("abtext"));

        // Undone back to the saved text: gone.
        Type(w, "c");
        QTRY_VERIFY(HasCopy(w));
        // Undoing back to the saved text clears the modified state, and that alone removes the
        // copy.
        w.Editor()->undo();
        QVERIFY(!w.Editor()->IsModified());
        QVERIFY(!HasCopy(w));

        // Given up with No: gone, and a quit after that keeps nothing either.
        Type(w, "d");
        // WriteRecoveryCopy writes immediately and returns true when a copy was written.
        QVERIFY(w.WriteRecoveryCopy());
        // No to the save question discards the changes, so the new document starts without a copy.
        dialogs.Answers.enqueue(QMessageBox::No);
        Trigger(w, "miNew");
        QVERIFY(!HasCopy(w));
        Type(w, "new text");
        QVERIFY(w.WriteRecoveryCopy());
        dialogs.Answers.enqueue(QMessageBox::No);
        // AskSaveChanges returns true when the caller may go on; after No it has also dropped the
        // copy.
        QVERIFY(w.AskSaveChanges());
        QVERIFY(!HasCopy(w));
        w.QuitAll();
        QVERIFY(!HasCopy(w));
    }

    void openAndCloseAfterNoDropTheCopy() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString other = box.Write(QStringLiteral("other.txt"), "other");
        TfrmMain w;
        w.EnableRecovery(Folder(box));
        w.show();
        Type(w, "draft");
        QVERIFY(w.WriteRecoveryCopy());
        dialogs.Answers.enqueue(QMessageBox::No);
        // OpenNames supplies the file the open dialog returns, after the queued No has discarded
        // the draft.
        dialogs.OpenNames.enqueue(other);
        Trigger(w, "miOpen");
        QCOMPARE(w.Document().FileName(), other);
        QVERIFY(!HasCopy(w));

        Type(w, "edit");
        QVERIFY(w.WriteRecoveryCopy());
        dialogs.Answers.enqueue(QMessageBox::No);
        // Closing after No both closes the window and removes the copy.
        QVERIFY(w.close());
        QVERIFY(!HasCopy(w));
    }

    void emptyNewDocumentLeavesNoCopy() {
        TSandbox box;
        TfrmMain w;
        w.EnableRecovery(Folder(box));
        Type(w, "x");
        QTest::keyClick(w.Editor(), Qt::Key_Backspace);
        // Typing and deleting one character leaves the modified flag set with an empty text.
        QVERIFY(w.Editor()->IsModified());
        // An empty text is not worth keeping: no copy is written and false is returned.
        QVERIFY(!w.WriteRecoveryCopy());
        QVERIFY(!HasCopy(w));
    }

    void offerRestoresDiscardsOrKeeps_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("disk"); // empty: the file is gone
        QTest::addColumn<int>("ending");
        QTest::addColumn<QByteArray>("restored"); // as the editor holds it
        QTest::addColumn<QByteArray>("saved");
        // The editor holds the text as UTF-8 (cafe), while the saved file must carry cp1252 bytes
        // (cafeSaved) with its CR ending kept.
        const QByteArray cafe("restored caf\xc3\xa9\r");
        const QByteArray cafeSaved("restored caf\xe9\r");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QByteArray("old\r\n") << int(lekCR) << cafe
                             << cafeSaved;
        QTest::newRow("yes, file gone")
            << int(QMessageBox::Yes) << QByteArray() << int(lekCR) << cafe << cafeSaved;
        // The editor holds LF CR documents with LF; the save puts the pairs back.
        QTest::newRow("yes, LF CR") << int(QMessageBox::Yes) << QByteArray("old\n\rx\n\r") << int(lekLFCR)
                                    << QByteArray("new\nx\n") << QByteArray("new\n\rx\n\r");
        // For No and Cancel the saved column is unused, because the test returns before saving.
        QTest::newRow("no") << int(QMessageBox::No) << QByteArray("old") << int(lekCR) << cafe
                            << QByteArray();
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QByteArray("old") << int(lekCR) << cafe
                                << QByteArray();
    }
    void offerRestoresDiscardsOrKeeps() {
        QFETCH(int, answer);
        QFETCH(QByteArray, disk);
        QFETCH(int, ending);
        QFETCH(QByteArray, restored);
        QFETCH(QByteArray, saved);
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Path(QStringLiteral("doc.txt"));
        // An empty disk column means no file is created, which simulates a document whose file was
        // deleted.
        if (!disk.isEmpty()) box.Write(QStringLiteral("doc.txt"), disk);
        QVERIFY(LeaveCopy(box, {QFile::encodeName(file), "cp1252", TLineEndingKind(ending), restored}));

        TfrmMain w;
        w.EnableRecovery(Folder(box));
        const QByteArray before = w.Editor()->TextView().toByteArray();
        dialogs.Answers.enqueue(static_cast<QMessageBox::StandardButton>(answer));
        // One question per copy. The answer queued above decides this one.
        w.OfferRecoveryCopies();
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkQuestion);
        // The question names the file in quotes and offers Yes, No and Cancel.
        QVERIFY2(dialogs.Shown[0].Text.contains(u'"' + file + u'"'), qPrintable(dialogs.Shown[0].Text));
        QCOMPARE(dialogs.Shown[0].Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

        TRecoveryCopy probe(Folder(box)); // lists as another start would
        const auto left = ListRecoveryCopies(Folder(box));
        if (answer != QMessageBox::Yes) {
            QCOMPARE(w.Document().FileName(), QString());
            QCOMPARE(w.Editor()->TextView().toByteArray(), before);
            QVERIFY(!w.Editor()->IsModified());
            // No deletes the copy and Cancel leaves it for a later start, hence counts of 0 and 1.
            QCOMPARE(left.size(), answer == QMessageBox::Cancel ? 1u : 0u);
            return;
        }
        // Back as a modified document with its name, encoding and line ending;
        // the old copy gave way to this window's own.
        QCOMPARE(w.Document().FileName(), file);
        QVERIFY(w.Editor()->IsModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("*doc.txt - Mirvel [Text]"));
        QCOMPARE(w.Document().Encoding(), QByteArray("cp1252"));
        QCOMPARE(int(w.Document().LineEnding()), ending);
        QCOMPARE(w.Editor()->TextView().toByteArray(), restored);
        QCOMPARE(left.size(), 0u);
        // The window has written its own copy with the restored text.
        QCOMPARE(CopyOf(w).Text, restored);

        // Undo leads back to the file as it is on disk, which is the saved state.
        w.Editor()->undo();
        // TextForEditor gives the disk bytes in the form the editor holds for that ending. With
        // the file gone, disk is empty and so is the undo target.
        QCOMPARE(w.Editor()->TextView().toByteArray(), TextForEditor(disk, TLineEndingKind(ending)));
        QVERIFY(!w.Editor()->IsModified());
        // Redo brings the restored text back. Saving then writes it in cp1252 with the recorded
        // ending, which matches the saved column.
        w.Editor()->redo();
        Trigger(w, "miSave");
        QCOMPARE(box.Read(file), saved);
        QVERIFY(!HasCopy(w));
    }

    void severalCopiesAreOfferedNewestFirst() {
        TSandbox box;
        TScriptedDialogs dialogs;
        // "older" is dated an hour back and "newer" is dated now. Both have no file name, which
        // the question calls a new document.
        QVERIFY(LeaveCopy(box, {"", "utf8", lekLF, "older"}, 3600));
        QVERIFY(LeaveCopy(box, {"", "utf8", lekLF, "newer"}));
        TfrmMain w;
        w.EnableRecovery(Folder(box));
        // Newest first: No discards "newer", then Yes restores "older".
        dialogs.Answers << QMessageBox::No << QMessageBox::Yes;
        w.OfferRecoveryCopies();
        QCOMPARE(dialogs.Shown.size(), 2);
        QVERIFY(dialogs.Shown[0].Text.contains(QStringLiteral("a new document")));
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("older"));
        QCOMPARE(w.windowTitle(), QStringLiteral("*Untitled - Mirvel [Text]"));
        TRecoveryCopy probe(Folder(box));
        // Nothing is left to offer: "newer" was deleted, and "older" became this window's own
        // copy.
        QVERIFY(ListRecoveryCopies(Folder(box)).empty()); // "newer" discarded, "older" now this window's
    }

    void copyOfARunningWindowIsNotOffered() {
        TSandbox box;
        TScriptedDialogs dialogs;
        TfrmMain first;
        first.EnableRecovery(Folder(box));
        Type(first, "unsaved");
        // first writes a copy while it is still alive.
        QVERIFY(first.WriteRecoveryCopy());
        TfrmMain second;
        second.EnableRecovery(Folder(box));
        // Copies held by a running window are not offered, and the copy of first stays on disk.
        second.OfferRecoveryCopies();
        QVERIFY(dialogs.Shown.isEmpty());
        QVERIFY(HasCopy(first));
    }
};

// Generates main, which creates the application and runs each private slot in turn.
QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
