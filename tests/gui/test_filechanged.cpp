// SPDX-License-Identifier: GPL-3.0-or-later
// Another program changes, replaces or deletes the open file: the bar says
// so, Reload and Keep do what they say, and no save writes over such a
// change without asking. Our own saves stay quiet.
#include "GuiTestSupport.h"

#include "core/uTextFile.h"
#include "editor/uEditor.h"
#include "main/uFileChangedBar.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <unistd.h>

namespace {
enum TChange { chInPlace, chReplace, chOtherProcess, chDelete };

// What other programs do to a file: write it in place (same inode), write a
// temporary file and rename it over (most editors), or delete it.
void ChangeOnDisk(const QString& path, int kind, const QByteArray& bytes) {
    switch (kind) {
    case chInPlace: {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot rewrite");
        break;
    }
    case chReplace: {
        const QString tmp = path + QStringLiteral(".other~");
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
        f.close();
        if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
            qFatal("cannot rename");
        break;
    }
    case chOtherProcess:
        if (QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" > \"$0\""), path,
                               QString::fromUtf8(bytes)}) != 0)
            qFatal("sh failed");
        break;
    case chDelete:
        if (!QFile::remove(path)) qFatal("cannot delete");
        break;
    }
}
} // namespace

class TestFileChanged : public QObject {
    Q_OBJECT

    static void Trigger(TfrmMain& w, const char* name) {
        QAction* a = w.findChild<QAction*>(QLatin1String(name));
        QVERIFY2(a, name);
        a->trigger();
    }
    static void Type(TfrmMain& w, const char* text) { QTest::keyClicks(w.Editor(), QString::fromUtf8(text)); }
    static TFileChangedBar* Bar(TfrmMain& w) {
        return w.findChild<TFileChangedBar*>(QStringLiteral("pnlFileChanged"));
    }
    static bool BarShown(TfrmMain& w) { return Bar(w) && Bar(w)->isVisibleTo(&w); }
    static QByteArray Text(TfrmMain& w) { return w.Editor()->TextView().toByteArray(); }
    static void PutCaret(TfrmMain& w, int line, int col) {
        const qsizetype pos = w.Editor()->PositionOf(line, col);
        w.Editor()->SelectRange(pos, pos);
    }

private slots:
    void init() { SetSystemEncodingForTesting("cp1252"); }

    void saveNeverWritesOverAnotherProgramsChange_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("edited");
        const std::pair<const char*, int> changes[] = {{"in place", chInPlace},
                                                       {"atomic replace", chReplace},
                                                       {"another process", chOtherProcess},
                                                       {"deleted", chDelete}};
        for (const auto& [name, kind] : changes) {
            QTest::addRow("%s", name) << kind << false;
            QTest::addRow("%s, unsaved edit", name) << kind << true;
        }
    }
    void saveNeverWritesOverAnotherProgramsChange() {
        QFETCH(int, change);
        QFETCH(bool, edited);
        const bool deleted = change == chDelete;
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "one\ntwo\n");
        TfrmMain w;
        w.OpenFile(file);
        if (edited) Type(w, "mine ");
        const QByteArray theirs = "their longer text\n";
        ChangeOnDisk(file, change, theirs);

        // Ctrl+S at once, before any notification could have arrived: the
        // save looks for itself, asks, and Cancel (the escape answer) writes nothing.
        Trigger(w, "miSave");
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkQuestion);
        QCOMPARE(dialogs.Shown[0].Buttons, QMessageBox::Save | QMessageBox::Cancel);
        QVERIFY2(
            dialogs.Shown[0].Text.contains(deleted ? QLatin1String("deleted") : QLatin1String("changed")) &&
                dialogs.Shown[0].Text.contains(file),
            qPrintable(dialogs.Shown[0].Text));
        QCOMPARE(QFile::exists(file), !deleted);
        if (!deleted) QCOMPARE(box.Read(file), theirs);
        // With the file gone, the editor holds the only copy: closing would ask.
        QCOMPARE(w.Editor()->IsModified(), edited || deleted);
        QCOMPARE(w.windowTitle().startsWith(u'*'), edited || deleted);

        // The bar says what happened and offers Reload only with a file to reload.
        QTRY_VERIFY(BarShown(w));
        QCOMPARE(Bar(w)->IsDeletedNotice(), deleted);
        QCOMPARE(Bar(w)->btnReloadFile->isVisibleTo(&w), !deleted);
        QVERIFY(Bar(w)->lblFileChanged->text().contains(QLatin1String("\"doc.txt\"")));

        // Saving knowingly writes the editor's text (a deleted file comes back).
        dialogs.Answers.enqueue(QMessageBox::Save);
        Trigger(w, "miSave");
        QCOMPARE(dialogs.Shown.size(), 2);
        QCOMPARE(box.Read(file), edited ? QByteArray("mine one\ntwo\n") : QByteArray("one\ntwo\n"));
        QVERIFY(!BarShown(w));
        QVERIFY(!w.Editor()->IsModified());
    }

    void closingAsksBeforeWritingOverAChange() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "one\n");
        TfrmMain w;
        w.show();
        w.OpenFile(file);
        Type(w, "mine ");
        ChangeOnDisk(file, chReplace, "theirs\n");
        // "Save now?" Yes, then the overwrite question: Cancel keeps the window open.
        dialogs.Answers << QMessageBox::Yes << QMessageBox::Cancel;
        QVERIFY(!w.close());
        QCOMPARE(dialogs.Shown.size(), 2);
        QCOMPARE(box.Read(file), QByteArray("theirs\n"));
        dialogs.Answers.enqueue(QMessageBox::No);
        QVERIFY(w.close());
    }

    void reloadShowsTheNewTextOnTheCaretLine_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<bool>("reloaded");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        const QByteArray eight = "new 1\nnew 2\nnew 3\nnew 4\nnew 5 is longer\nnew 6\nnew 7\nnew 8\n";
        QTest::newRow("same line and column") << false << 0 << eight << true << 5 << 3;
        QTest::newRow("file got shorter: last line") << false << 0 << QByteArray("a\nbb") << true << 2 << 3;
        QTest::newRow("line shorter than the column")
            << false << 0 << QByteArray("1\n2\n3\n4\n5\n6\n") << true << 5 << 2;
        QTest::newRow("unsaved edit, reload confirmed")
            << true << int(QMessageBox::Yes) << eight << true << 5 << 4;
        QTest::newRow("unsaved edit, reload cancelled")
            << true << int(QMessageBox::Cancel) << eight << false << 5 << 4;
    }
    void reloadShowsTheNewTextOnTheCaretLine() {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(QByteArray, theirs);
        QFETCH(bool, reloaded);
        QFETCH(int, line);
        QFETCH(int, column);
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "1\n2\n3\n4\nline five\n6\n7\n8\n");
        TfrmMain w;
        w.OpenFile(file);
        PutCaret(w, 5, 3);
        if (edited) Type(w, "X");
        const QByteArray before = Text(w);
        ChangeOnDisk(file, chReplace, theirs);
        QTRY_VERIFY(BarShown(w));
        if (answer) dialogs.Answers.enqueue(QMessageBox::StandardButton(answer));

        Bar(w)->btnReloadFile->click();
        // Reloading over unsaved edits asks first; without any it just reloads.
        QCOMPARE(dialogs.Shown.size(), edited ? 1 : 0);
        if (edited) QVERIFY(dialogs.Shown[0].Text.contains(QLatin1String("discards")));
        QCOMPARE(Text(w), reloaded ? theirs : before);
        QCOMPARE(w.Editor()->IsModified(), !reloaded);
        QCOMPARE(BarShown(w), !reloaded);
        QCOMPARE(w.Editor()->CaretLine(), line);
        QCOMPARE(w.Editor()->CaretColumn(), column);
        if (reloaded) QCOMPARE(w.Document().LoadedBytes(), theirs);
    }

    void keepLeavesTheTextAndTheNextSaveWritesIt() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "one\n");
        // A second name keeps the replaced file alive, so no notification
        // ever says it is gone: a watch left on it would hear nothing more.
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(box.Path(QStringLiteral("second-name.txt"))).constData()) == 0);
        TfrmMain w;
        w.OpenFile(file);
        ChangeOnDisk(file, chReplace, "theirs\n");
        QTRY_VERIFY(BarShown(w));
        Bar(w)->btnKeepText->click();
        QVERIFY(!BarShown(w));
        QCOMPARE(Text(w), QByteArray("one\n"));
        // The text differs from the file, though nobody typed: closing must
        // ask, and no undo makes it look saved.
        QVERIFY(w.Editor()->IsModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("*doc.txt - Mirvel [Text]"));
        Type(w, "x");
        w.Editor()->undo();
        QVERIFY(w.Editor()->IsModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("*doc.txt - Mirvel [Text]"));

        // The next change, in place in the file that replaced ours, is seen too.
        ChangeOnDisk(file, chInPlace, "theirs again\n");
        QTRY_VERIFY(BarShown(w));
        Bar(w)->btnKeepText->click();

        // The user chose: the save writes without asking again.
        Trigger(w, "miSave");
        QCOMPARE(dialogs.Shown.size(), 0);
        QCOMPARE(box.Read(file), QByteArray("one\n"));
        QVERIFY(!w.Editor()->IsModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt - Mirvel [Text]"));
    }

    void deletedFileThatComesBackCanBeReloaded() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "one\n");
        TfrmMain w;
        w.OpenFile(file);
        ChangeOnDisk(file, chDelete, {});
        QTRY_VERIFY(BarShown(w) && Bar(w)->IsDeletedNotice());
        QVERIFY(Bar(w)->lblFileChanged->text().contains(QLatin1String("deleted")));
        // The text exists only here now: leaving asks whether to save it.
        QVERIFY(!w.AskSaveChanges());
        QCOMPARE(dialogs.Shown.size(), 1);
        dialogs.Shown.clear();
        box.Write(QStringLiteral("doc.txt"), "back again\n");
        QTRY_VERIFY(BarShown(w) && !Bar(w)->IsDeletedNotice());
        QVERIFY(Bar(w)->btnReloadFile->isVisibleTo(&w));
        Bar(w)->btnReloadFile->click();
        QCOMPARE(Text(w), QByteArray("back again\n"));
        QVERIFY(!BarShown(w));
        QCOMPARE(dialogs.Shown.size(), 0);
    }

    void ownSavesShowNoBar_data() {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file itself") << false;
        QTest::newRow("through a symlink") << true;
    }
    void ownSavesShowNoBar() {
        QFETCH(bool, throughLink);
        TSandbox box;
        TScriptedDialogs dialogs;
        QDir(box.Path(QString())).mkpath(QStringLiteral("real"));
        const QString file = box.Write(QStringLiteral("real/doc.txt"), "one\n");
        const QString link = box.Path(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(QStringLiteral("real/doc.txt"), link));
        TfrmMain w;
        w.OpenFile(throughLink ? link : file);
        auto* watcher = w.findChild<QFileSystemWatcher*>(QStringLiteral("FileWatcher"));
        auto* timer = w.findChild<QTimer*>(QStringLiteral("tmrFileCheck"));
        QVERIFY(watcher && timer);
        QSignalSpy folderSignals(watcher, &QFileSystemWatcher::directoryChanged);
        for (int i = 0; i < 3; ++i) {
            Type(w, "x");
            Trigger(w, "miSave");
            // A file of someone else's beside ours makes the window look at
            // the folder, and at our file, after the save.
            box.Write(QStringLiteral("real/neighbour%1.txt").arg(i), "n");
            QTRY_VERIFY(folderSignals.count() > 0);
            QTRY_VERIFY(!timer->isActive());
            QVERIFY(!BarShown(w));
            folderSignals.clear();
        }
        QCOMPARE(dialogs.Shown.size(), 0);
        QCOMPARE(box.Read(file), QByteArray("xxxone\n"));
        QVERIFY(QFileInfo(link).isSymLink());

        // What is watched is the file the save writes: the link's target.
        ChangeOnDisk(file, chReplace, "theirs\n");
        QTRY_VERIFY(BarShown(w));
    }

    void comingBackToTheWindowLooksAtTheFile() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("doc.txt"), "one\n");
        TfrmMain w;
        w.OpenFile(file);
        w.show();
        auto other = std::make_unique<QWidget>();
        other->show();
        QApplication::setActiveWindow(other.get());
        ChangeOnDisk(file, chReplace, "theirs\n");
        // No event loop ran since the change: the bar comes from the activation itself.
        QApplication::setActiveWindow(&w);
        QVERIFY(BarShown(w));
        other.reset();
        QApplication::setActiveWindow(&w);

        // Screen readers hear the bar as an alert, and its buttons by human words.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Bar(w));
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::AlertMessage);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("File changed by another program"));
        QCOMPARE(bar->text(QAccessible::Description), Bar(w)->lblFileChanged->text());
        QCOMPARE(Bar(w)->btnReloadFile->accessibleName(), QStringLiteral("Reload"));
        QCOMPARE(Bar(w)->btnKeepText->accessibleName(), QStringLiteral("Keep my text"));
        // The keyboard reaches both while the editor keeps the focus (a
        // mnemonic shows the button pressed for a moment, then clicks).
        w.Editor()->setFocus();
        QTest::keyClick(w.Editor(), Qt::Key_K, Qt::AltModifier);
        QTRY_VERIFY(!BarShown(w));
        QVERIFY(w.Editor()->IsModified());
        ChangeOnDisk(file, chInPlace, "theirs, longer\n");
        QTRY_VERIFY(BarShown(w));
        QApplication::setActiveWindow(&w);
        QTest::keyClick(w.Editor(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(Text(w), QByteArray("theirs, longer\n"));
        QCOMPARE(dialogs.Shown.size(), 0); // the kept text had no edits of the user's
    }
};

QTEST_MAIN(TestFileChanged)
#include "test_filechanged.moc"
