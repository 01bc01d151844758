// SPDX-License-Identifier: GPL-3.0-or-later
// The Encoding menu: reinterpreting the loaded bytes, the save encoding and
// the line ending.
#include "GuiTestSupport.h"

#include "core/uLineBreaks.h"
#include "core/uTextFile.h"
#include "editor/uEditor.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

// Drives the main window's Encoding submenus by object name and caption, then checks the document,
// the editor's bytes, the status bar and which menu items are checked.
class TestEncodingMenus : public QObject {
    Q_OBJECT

    static QAction* Item(TfrmMain& w, const char* menu, const QString& caption) {
        // Returns the first action in the named submenu whose text equals the caption exactly, or
        // nullptr if the menu or the caption is missing; the callers use the result directly.
        QMenu* m = w.findChild<QMenu*>(QLatin1String(menu));
        if (!m) return nullptr;
        for (QAction* a : m->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }

private slots:
    // QtTest runs init before every test function, so each case starts from the cp1252 system
    // encoding, whatever the machine's own setting is.
    void init() { SetSystemEncodingForTesting("cp1252"); }

    // With no file loaded, reinterpreting only shows an information message: the new document
    // keeps its utf8 encoding, and UTF-8 stays the checked save encoding.
    void reinterpretNeedsALoadedFile() {
        TSandbox box;
        TScriptedDialogs dialogs;
        TfrmMain w;
        Item(w, "miReinterpret", QStringLiteral("Windows-1252"))->trigger();
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkInformation);
        QCOMPARE(dialogs.Shown[0].Text, QStringLiteral("No file is loaded that could be reinterpreted."));
        QCOMPARE(w.Document().Encoding(), QByteArray("utf8"));
        QVERIFY(Item(w, "miSaveEncoding", QStringLiteral("UTF-8"))->isChecked());
    }

    void reinterpretRereadsTheBytes() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString file = box.Write(QStringLiteral("u.txt"), "\xc3\xa9t\xc3\xa9\n");
        TfrmMain w;
        w.OpenFile(file);
        QCOMPARE(w.Document().Encoding(), QByteArray("utf8"));
        Item(w, "miReinterpret", QStringLiteral("Windows-1252"))->trigger();
        QCOMPARE(dialogs.Shown.size(), 0); // unmodified: no question
        // Read as Windows-1252, each of the four high bytes becomes its own character, and the
        // editor's UTF-8 view stores each one as two bytes, so the six bytes on disk show as ten.
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("\xc3\x83\xc2\xa9t\xc3\x83\xc2\xa9\n"));
        QCOMPARE(w.Document().Encoding(), QByteArray("cp1252"));
        QVERIFY(Item(w, "miSaveEncoding", QStringLiteral("Windows-1252"))->isChecked());
        QCOMPARE(w.StatusPanel(2)->text(), QStringLiteral("Windows-1252"));
        QCOMPARE(w.Document().LineEnding(), lekLF);
        QVERIFY(!w.windowTitle().startsWith(u'*'));

        // With unsaved changes only Yes goes on.
        w.Editor()->insert(QStringLiteral("x"));
        // No answer is queued, so the warning does not end with Yes and the encoding stays cp1252.
        Item(w, "miReinterpret", QStringLiteral("UTF-8"))->trigger();
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkWarning);
        QCOMPARE(w.Document().Encoding(), QByteArray("cp1252"));
        dialogs.Answers.enqueue(QMessageBox::Yes);
        // With Yes the file is read again as UTF-8: the ten bytes go back to the original six, the
        // inserted x is gone, and the editor is unmodified.
        Item(w, "miReinterpret", QStringLiteral("UTF-8"))->trigger();
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("\xc3\xa9t\xc3\xa9\n"));
        QVERIFY(!w.Editor()->IsModified());
    }

    // The document keeps no copy of a UTF-8 file's bytes: the unedited text
    // is them, and once it is edited (or shows them in another encoding) the
    // file is read again or a copy kept. A file another program changed
    // gives a clear message and leaves the text alone, never other bytes.
    void reinterpretAfterTheFileChangedOnDisk() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QByteArray ours = "\xc3\xa9t\xc3\xa9\n";
        const QString file = box.Write(QStringLiteral("c.txt"), ours);
        TfrmMain w;
        w.OpenFile(file);
        QVERIFY(!w.Document().KeepsByteCopy());
        box.Write(QStringLiteral("c.txt"), "theirs, longer\n");
        Item(w, "miReinterpret", QStringLiteral("Windows-1252"))->trigger();
        Item(w, "miReinterpret", QStringLiteral("UTF-8"))->trigger();
        // The disk now holds other, longer bytes, yet the round trip through Windows-1252 and back
        // restores the original text and shows no message.
        QCOMPARE(w.Editor()->TextView().toByteArray(), ours);
        QCOMPARE(dialogs.Shown.size(), 0);

        box.Write(QStringLiteral("c.txt"), ours);
        w.OpenFile(file);
        w.Editor()->insert(QStringLiteral("x"));
        box.Write(QStringLiteral("c.txt"), "theirs!\n"); // as many bytes
        dialogs.Answers.enqueue(QMessageBox::Yes);
        // The queued Yes answers the unsaved-changes warning; the reread then finds bytes that are
        // not the loaded ones and reports an error as the second dialog.
        Item(w, "miReinterpret", QStringLiteral("Windows-1252"))->trigger();
        QCOMPARE(dialogs.Shown.size(), 2);
        QCOMPARE(dialogs.Shown[1].Kind, mkError);
        QCOMPARE(dialogs.Shown[1].Text, rsLoadedBytesChanged.Text().arg(file));
        // The edited text, its utf8 encoding and its modified state all survive the failed
        // reinterpretation.
        QCOMPARE(w.Editor()->TextView().toByteArray(), "x" + ours);
        QCOMPARE(w.Document().Encoding(), QByteArray("utf8"));
        QVERIFY(w.Editor()->IsModified());
    }

    void saveEncodingAndLineEndingChangeOnlyTheNextSave() {
        TSandbox box;
        const QString file = box.Write(QStringLiteral("w.txt"), "a\r\nb\xe9\r\n");
        TfrmMain w;
        w.OpenFile(file);
        // Both choices only set how the next save writes: the text is untouched, so neither one
        // marks the document modified.
        Item(w, "miSaveEncoding", QStringLiteral("UTF-16 LE"))->trigger();
        Item(w, "miLineEnding", QStringLiteral("LF"))->trigger();
        QCOMPARE(w.StatusPanel(2)->text(), QStringLiteral("UTF-16 LE"));
        QCOMPARE(w.StatusPanel(3)->text(), QStringLiteral("LF"));
        QVERIFY(Item(w, "miLineEnding", QStringLiteral("LF"))->isChecked());
        QVERIFY(!Item(w, "miLineEnding", QStringLiteral("CRLF"))->isChecked());
        QVERIFY(!w.Editor()->IsModified());
        QVERIFY(!w.windowTitle().startsWith(u'*'));
        QVERIFY(w.SaveToFile(file));
        // The length is given explicitly because the literal holds zero bytes: two bytes of byte
        // order mark plus two for each of five characters makes 12, with each CRLF now a single LF
        // and the byte 0xE9 written as E9 00.
        const QByteArray expected("\xff\xfe"
                                  "a\0\n\0b\0\xe9\0\n\0",
                                  12);
        QCOMPARE(box.Read(file), expected);
        // Written with a byte order mark, the file reads back as UTF-16.
        TfrmMain again;
        again.OpenFile(file);
        QCOMPARE(again.Document().Encoding(), QByteArray("ucs2le"));
        // The byte order mark is detected on opening, and the editor's UTF-8 view holds that
        // character as two bytes.
        QCOMPARE(again.Editor()->TextView().toByteArray(), QByteArray("a\nb\xc3\xa9\n"));
    }

    void encodingOutsideTheTableChecksNothing() {
        TSandbox box;
        // The first line names the file's own encoding, and the save encoding menu has no item for
        // it.
        const QString file = box.Write(QStringLiteral("d.txt"), "{%encoding cp1251}\n\xe0");
        TfrmMain w;
        w.OpenFile(file);
        QCOMPARE(w.StatusPanel(2)->text(), QStringLiteral("CP1251"));
        // Because CP1251 has no item in the menu, none may be checked, not even UTF-8.
        for (QAction* a : w.findChild<QMenu*>(QStringLiteral("miSaveEncoding"))->actions())
            QVERIFY(!a->isChecked());
        QVERIFY(w.Editor()->TextView().toByteArray().endsWith("\xd0\xb0")); // Cyrillic a
    }
};

// Generates main(), which creates the application and runs each private slot as a test, calling
// init before each one.
QTEST_MAIN(TestEncodingMenus)
#include "test_encodingmenus.moc"
