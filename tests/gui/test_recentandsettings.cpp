// SPDX-License-Identifier: GPL-3.0-or-later
// Recent files in the File menu, and the window's settings across restarts.
#include "GuiTestSupport.h"

#include "core/uFileIO.h"
#include "core/uIni.h"
#include "core/uPlatform.h"
#include "core/uSettings.h"
#include "core/uTextFile.h"
#include "editor/uEditor.h"
#include "editor/uFontDialog.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMenu>
#include <QTest>
#include <csignal>
#include <cstring>

// Qt Test fixture in which every private slot is one test. Each test builds a TSandbox whose
// IniPath is the settings file: a TfrmMain loads it when constructed and writes it back when it
// closes or saves.
class TestRecentAndSettings : public QObject {
    Q_OBJECT

    static QList<QAction*> VisibleRecentItems(TfrmMain& w) {
        // Looks up the actions miRecent0 to miRecent7 by object name and keeps only the visible
        // ones. The count therefore equals the number of entries shown, and the test expects at
        // most eight.
        QList<QAction*> out;
        for (int n = 0; n < 8; ++n) {
            auto* a = w.findChild<QAction*>(QStringLiteral("miRecent%1").arg(n));
            if (a && a->isVisible()) out.append(a);
        }
        return out;
    }

private slots:
    // Nine files overfill the eight slots by one. An "&" in every name checks that menu texts
    // escape it, because Qt would otherwise take a lone "&" as a mnemonic marker.
    void listFollowsOpensAndSaves() {
        TSandbox box;
        QStringList files;
        for (int i = 0; i < 9; ++i)
            files.append(box.Write(QStringLiteral("f%1 & co.txt").arg(i), QByteArray::number(i)));
        {
            TfrmMain w;
            // A fresh sandbox has no recent entries, so the separator miFileSep2 that sets them
            // apart is hidden as well.
            QVERIFY(VisibleRecentItems(w).isEmpty());
            QVERIFY(!w.findChild<QAction*>(QStringLiteral("miFileSep2"))->isVisible());
            for (const QString& f : files)
                w.OpenFile(f);
            QCOMPARE(w.RecentFiles().size(), 8);
            // Newest first: files[8] was opened last, so it heads the list.
            QCOMPARE(w.RecentFiles().first(), files[8]);
            QVERIFY(!w.RecentFiles().contains(files[0])); // the ninth pushed the oldest out
            const QList<QAction*> items = VisibleRecentItems(w);
            QCOMPARE(items.size(), 8);
            // Entries are numbered from 1 with a mnemonic, followed by two spaces.
            QVERIFY(items[0]->text().startsWith(QStringLiteral("&1  ")));
            // The "&" of the file name is doubled in the menu text so that Qt shows it literally.
            QVERIFY(items[0]->text().contains(QStringLiteral("&& co.txt")));
            // The tooltip carries the full path, while the text carries the numbered label.
            QCOMPARE(items[0]->toolTip(), files[8]);
            // Reopening an entry moves it to the top instead of adding it twice.
            w.OpenFile(files[3]);
            QCOMPARE(w.RecentFiles().first(), files[3]);
            QCOMPARE(w.RecentFiles().size(), 8);
            // Saving a new document under a name adds that name.
            w.NewDocument();
            // SaveToFile returns true when the write succeeded; only then is the new name added.
            QVERIFY(w.SaveToFile(box.Path(QStringLiteral("new.txt"))));
            QCOMPARE(w.RecentFiles().first(), box.Path(QStringLiteral("new.txt")));
        }
        // The block above destroyed the first window, so this one reads the list back from the
        // sandbox's settings file.
        TfrmMain again; // the list survives a restart
        QCOMPARE(again.RecentFiles().first(), box.Path(QStringLiteral("new.txt")));
        QCOMPARE(again.RecentFiles().size(), 8);
    }

    // The list is seeded through the settings file, with the existing file stored in upper case
    // under Datei1 and a path that does not exist under Datei2.
    void caseVariantReplacesTheEntry() {
        TSandbox box;
        const QString f = box.Write(QStringLiteral("Note.txt"), "n");
        TIniFile ini;
        ini.WriteString(QStringLiteral("Zuletzt"), QStringLiteral("Datei1"), f.toUpper());
        ini.WriteString(QStringLiteral("Zuletzt"), QStringLiteral("Datei2"), QStringLiteral("/x/y"));
        // The file must be written before TfrmMain is constructed, because the window reads its
        // settings at construction.
        WriteFileBytes(box.IniPath(), ini.ToBytes());
        TfrmMain w;
        // Loading does not check whether entries exist, so "/x/y" is kept too.
        QCOMPARE(w.RecentFiles().size(), 2);
        w.OpenFile(f);
        // Opening f in its own case replaces the upper-case entry instead of adding a third one,
        // and moves it to the top.
        QCOMPARE(w.RecentFiles(), QStringList({f, QStringLiteral("/x/y")}));
    }

    void vanishedFileCanBeRemoved() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString a = box.Write(QStringLiteral("a.txt"), "A");
        const QString b = box.Write(QStringLiteral("b.txt"), "B");
        TfrmMain w;
        // b is opened last, so the list is {b, a} and index 1 refers to a.
        w.OpenFile(a);
        w.OpenFile(b);
        QFile::remove(a);
        // Clicking an entry whose file is gone shows a warning instead of opening. No answer is
        // queued here, and the entry stays.
        w.RecentFileClick(1);
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, mkWarning);
        QCOMPARE(dialogs.Shown[0].Text, QStringLiteral("The file no longer exists:\n") + a +
                                            QStringLiteral("\n\nRemove it from the list?"));
        QCOMPARE(w.RecentFiles().size(), 2); // No keeps it
        // The queued Yes makes the next warning remove the entry.
        dialogs.Answers.enqueue(QMessageBox::Yes);
        w.RecentFileClick(1);
        QCOMPARE(w.RecentFiles(), QStringList{b});
        w.NewDocument();
        // Index 0 is now b, which opens into the fresh document.
        w.RecentFileClick(0);
        QCOMPARE(w.Document().FileName(), b);
        // With one entry left, index 5 is out of range: nothing opens and no third dialog appears,
        // so Shown stays at the two warnings.
        w.RecentFileClick(5); // beyond the list: nothing
        QCOMPARE(dialogs.Shown.size(), 2);
    }

    void settingsSurviveARestart() {
        TSandbox box;
        {
            TfrmMain w;
            // The window is shown and exposed first so that move and resize reach a real window.
            // QTRY_COMPARE waits because the window system may apply the size later.
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.move(40, 50);
            w.resize(640, 420);
            QTRY_COMPARE(w.size(), QSize(640, 420));
            // Closing the window writes the settings file, which is checked right below.
            w.close();
        }
        QVERIFY(QFile::exists(box.IniPath()));
        const TIniFile ini(box.Read(box.IniPath()));
        // The first save writes every key but the scheme, which the desktop
        // decides until the user picks one.
        for (const char* key : {"Left", "Top", "Width", "Height", "Maximized", "ForegroundOnStart"})
            QVERIFY2(ini.HasKey(QStringLiteral("Fenster"), QLatin1String(key)), key);
        for (const char* key : {"FontName", "FontHeight", "MarginColumn", "SearchTerm", "Language"})
            QVERIFY2(ini.HasKey(QStringLiteral("Editor"), QLatin1String(key)), key);
        QVERIFY(!ini.HasKey(QStringLiteral("Editor"), QStringLiteral("Theme")));
        // The stored width is the 640 set above.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Fenster"), QStringLiteral("Width"), 0), 640);
        // The default font height is written as -15.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("FontHeight"), 0), -15);
        TfrmMain again;
        // The restarted window takes its size from the file.
        QCOMPARE(again.size(), QSize(640, 420));
    }

    void outOfRangeValuesFallBackAndAreRewritten() {
        TSandbox box;
        // Holds values the window must reject, Theme=7, MarginColumn=0 and Width=199, plus an
        // unrelated [Other] section that a save must keep.
        WriteFileBytes(box.IniPath(),
                       "[Editor]\nTheme=7\nFontStyle=31\nMarginColumn=0\nFontHeight=-20\n"
                       "[Fenster]\nWidth=199\nHeight=400\nLeft=10\nTop=10\n[Other]\nKeep=me\n");
        {
            TfrmMain w;
            const QFont f = w.Editor()->EditorFont();
            // The stored FontStyle sets all four style flags.
            QVERIFY(f.bold() && f.italic() && f.underline() && f.strikeOut());
            // FontHeight=-20 comes back as 20 pixels: points are turned into pixels as pt * dpi /
            // 72. At 96 dpi, 15 pt gives 15 * 96 / 72 = 20.
            QCOMPARE(qRound(f.pointSizeF() * w.Editor()->logicalDpiY() / 72.0), 20);
            // The size reaches Scintilla itself (a pixel-sized font used to arrive as -1 pt).
            QCOMPARE(w.Editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE,
                                               QsciScintillaBase::STYLE_DEFAULT),
                     qRound(f.pointSizeF()));
            // A width of 199 invalidates the stored geometry as a whole. The otherwise valid
            // height of 400 is dropped too, giving the 720 x 480 default.
            QCOMPARE(w.size(), QSize(720, 480)); // 199 wide is ignored entirely
            w.SaveSettings();
        }
        const TIniFile ini(box.Read(box.IniPath()));
        // The rejected values are written back as their defaults: Theme 0 and MarginColumn 80.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("Theme"), -1), 0);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("MarginColumn"), -1), 80);
        // Sections the window does not know survive the rewrite.
        QCOMPARE(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Keep"), QString()),
                 QStringLiteral("me"));
    }

    void garbageSettingsFileStillStarts() {
        TSandbox box;
        QByteArray garbage;
        // Fills 4096 bytes deterministically from the index, so the settings file is not valid ini
        // text.
        for (int i = 0; i < 4096; ++i)
            garbage.append(char((i * 7919) & 0xff));
        WriteFileBytes(box.IniPath(), garbage);
        TfrmMain w;
        // The window still starts with the default untitled title.
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Mirvel [Text]"));
        w.SaveSettings();
        // Saving replaces the garbage with defaults, so Width reads back as 720.
        QCOMPARE(TIniFile(box.Read(box.IniPath()))
                     .ReadInteger(QStringLiteral("Fenster"), QStringLiteral("Width"), 0),
                 720);
    }

    void unsavedSettingsAreToldOnceAndClosingGoesOn() {
        // Each case makes the sandbox's settings unwritable in its own way and returns the text
        // the warning must contain.
        struct TCase {
            const char* Name;
            // Breaks the settings file of the sandbox; returns the reason expected.
            std::function<QString(TSandbox&)> Break;
        };
        const TCase cases[] = {
            {"a folder named Mirvel.ini",
             [](TSandbox& box) {
                 // Creates a directory at IniPath, so the settings file cannot be opened as a
                 // regular file.
                 QDir().mkpath(box.IniPath());
                 return QStringLiteral("is not a regular file");
             }},
            {"a file where its folder should be",
             [](TSandbox& box) {
                 const QString plain = box.Write(QStringLiteral("plain"), "x");
                 // Points both settings locations beneath an ordinary file. Creating the path then
                 // fails with ENOTDIR, and std::strerror gives the expected text.
                 SetSettingsLocationsForTesting(plain + QStringLiteral("/Mirvel.ini"),
                                                plain + QStringLiteral("/user/Mirvel.ini"));
                 return QString::fromLocal8Bit(std::strerror(ENOTDIR));
             }},
        };
        for (const TCase& c : cases) {
            // A fresh sandbox and dialog script per case keeps the once-per-process count of one
            // case from affecting the other.
            TSandbox box;
            TScriptedDialogs dialogs;
            const QString reason = c.Break(box);
            const QString doc = box.Write(QStringLiteral("doc.txt"), "text");
            TfrmMain w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Opening adds a recent entry, and saving that entry fails and raises the single
            // warning.
            w.OpenFile(doc); // the recent files cannot be saved
            QCOMPARE(dialogs.Shown.size(), 1);
            QCOMPARE(dialogs.Shown[0].Kind, mkWarning);
            // The warning starts with rsSettingsNotSaved and a line break, followed by the reason.
            QVERIFY2(dialogs.Shown[0].Text.startsWith(rsSettingsNotSaved.Text() + u'\n'), c.Name);
            QVERIFY2(dialogs.Shown[0].Text.contains(reason), qPrintable(dialogs.Shown[0].Text));
            // Further failed saves, here and at close, must not warn again. Close must still
            // return true so the window can go.
            w.SaveSettings();
            QVERIFY(w.close());
            QVERIFY(!w.isVisible());
            QCOMPARE(dialogs.Shown.size(), 1); // once per process
        }
    }

    void missingFontStaysTheUsersChoice() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QString missing = QStringLiteral("No Such Font Mirvel");
        // The font name is not installed, so the editor has to fall back while keeping the stored
        // name.
        WriteFileBytes(box.IniPath(), "[Editor]\nFontName=No Such Font Mirvel\nFontHeight=-15\n");
        // Two starts in a row, each saving twice: neither the fallback nor a save may overwrite
        // the name.
        for (int start = 0; start < 2; ++start) {
            TfrmMain w;
            QVERIFY(w.Editor()->EditorFont().family() != missing);      // a fallback shows it
            w.findChild<QAction*>(QStringLiteral("miWrap"))->trigger(); // saves the settings
            w.SaveSettings();
        }
        const TIniFile ini(box.Read(box.IniPath()));
        QCOMPARE(ini.ReadString(QStringLiteral("Editor"), QStringLiteral("FontName"), QString()), missing);

        // A font chosen in the dialog replaces it.
        const QString installed = QFontDatabase::families().value(0);
        if (installed.isEmpty()) QSKIP("no fonts installed");
        TfrmMain w;
        // The queued answer acts as if the user picked the installed family and accepted the
        // dialog.
        dialogs.FontAnswers.enqueue([&](TFontDialogState& state) {
            state.Name = installed;
            return true;
        });
        w.findChild<QAction*>(QStringLiteral("miFont"))->trigger();
        // The file is read right after the trigger with no SaveSettings call, so choosing a font
        // saves at once.
        QCOMPARE(TIniFile(box.Read(box.IniPath()))
                     .ReadString(QStringLiteral("Editor"), QStringLiteral("FontName"), QString()),
                 installed);
    }

    // Last: the signal handler stays installed for the rest of the process.
    void noQuestionWhileTheSessionEnds() {
        TSandbox box;
        TScriptedDialogs dialogs;
        // A directory at IniPath makes every settings save fail, which would normally raise a
        // warning.
        QDir().mkpath(box.IniPath());
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // SIGTERM is routed to QuitAll. Raising it must close the window without any dialog: no
        // settings warning and no save question.
        QuitOnTermSignals([&w] { w.QuitAll(); });
        ::raise(SIGTERM);
        // Waits, because the quit happens after the signal is raised rather than within the raise
        // call.
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(dialogs.Shown.size(), 0);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestRecentAndSettings)
#include "test_recentandsettings.moc"
