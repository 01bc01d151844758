// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uSettings.h"

#include "core/uFileIO.h"
#include "core/uIni.h"
#include "core/uPlatform.h"
#include "core/uTextFile.h"

#include "UnitTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The screen area each load checks the saved window rectangle against. At 1920 by 1080 from the
// origin, a window at 11,12 sized 640 by 480 lies on it, so it loads with Valid set.
const QRect Desktop(0, 0, 1920, 1080);

// A file that cannot be opened, such as a folder standing at the path, reads as an empty array.
// The comparison then fails with a readable diff instead of throwing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate matters when a test writes the same file several times, since bytes from a longer
// earlier content would otherwise stay at the end. An ASSERT here returns only from this helper,
// so the calling test carries on after a failed open.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A record with every field away from its default, to see each key travel.
TWindowSettings Unusual() {
    // Valid keeps its default here because loading is what sets it, which is why the first-run
    // test sets it by hand before comparing.
    TWindowSettings s;
    s.Left = 11;
    s.Top = 12;
    s.Width = 640;
    s.Height = 480;
    s.Maximized = true;
    s.ForegroundOnStart = false;
    // The non-ASCII letter checks that the font name goes through the file as UTF-8.
    s.FontName = QString::fromUtf8("DejaVu Sans Mono \xc3\xa9");
    s.FontHeight = 13;
    s.FontStyle = 3;
    s.FontMonospaceOnly = false;
    s.FontDlgWidth = 500;
    s.FontDlgHeight = 400;
    s.WordHighlight = false;
    s.SearchPaneVisible = true;
    s.SearchPaneWidth = 250;
    s.WrapLines = true;
    s.MarginVisible = false;
    s.MarginColumn = 100;
    s.Theme = 2;
    s.NoteColorMode = 1;
    s.CommentToken = QStringLiteral("//");
    s.Language = QStringLiteral("de");
    s.KeepSearchTerm = true;
    // Blanks at both ends check that the term is stored quoted, as the empty term's SearchTerm=""
    // shows, and read back untrimmed.
    s.SearchTerm = QStringLiteral(" find me ");
    return s;
}

} // namespace

// Each test gets a fresh temporary tree: a program folder that exists and a user folder that does
// not. Both paths are handed to the settings code before any call and dropped afterwards, so no
// test touches a real configuration.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FTemp.isValid());
        // Only the program folder is created here; tests that need the user folder make it
        // themselves.
        FProgramDir = FTemp.path() + QStringLiteral("/prog");
        ASSERT_TRUE(QDir().mkpath(FProgramDir));
        FProgramFile = FProgramDir + QStringLiteral("/Mirvel.ini");
        FUserDir = FTemp.path() + QStringLiteral("/config/Mirvel");
        FUserFile = FUserDir + QStringLiteral("/Mirvel.ini");
        // Every load and save below goes through these two paths, so this must come before the
        // first settings call of a test.
        SetSettingsLocationsForTesting(FProgramFile, FUserFile);
    }
    void TearDown() override {
        // Some tests lower the program folder's mode; giving the owner full access again lets
        // QTemporaryDir remove the whole tree.
        QFile::setPermissions(FProgramDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Empty paths drop the test locations, so no later test inherits them.
        SetSettingsLocationsForTesting({}, {});
    }

    QTemporaryDir FTemp;
    // The user file lies two levels below config, which does not exist yet, so a save there has to
    // create its folders.
    QString FProgramDir, FProgramFile, FUserDir, FUserFile;
};

// Every key but the scheme, which stays unwritten while none was chosen (the
// desktop's light or dark choice decides meanwhile).
TEST_F(SettingsTest, FirstRunWritesEveryKeyAndLoadsItBack) {
    const TWindowSettings defaults;
    // No file exists yet, so even a save whose new and old records are equal writes the whole
    // file.
    SaveWindowSettings(defaults, defaults);
    EXPECT_EQ(ReadAll(FProgramFile), "[Fenster]\n"
                                     "Left=-1\nTop=-1\nWidth=0\nHeight=0\nMaximized=0\n"
                                     "ForegroundOnStart=1\n"
                                     "\n"
                                     "[Editor]\n"
                                     "FontName=\nFontHeight=0\nFontStyle=0\nFontMonospaceOnly=1\n"
                                     "FontDlgWidth=0\nFontDlgHeight=0\nWordHighlight=1\n"
                                     "SearchPaneVisible=0\nSearchPaneWidth=0\nWrapLines=0\n"
                                     "MarginVisible=1\nMarginColumn=80\nGutterVisible=1\nNoteColorMode=0\n"
                                     "CommentToken=#\nLanguage=\nKeepSearchTerm=0\n"
                                     "SearchTerm=\"\"\n");
    // The saved Left and Top of -1 fail the desktop check, so Valid stays false and the loaded
    // record equals the defaults.
    EXPECT_EQ(LoadWindowSettings(Desktop), defaults);

    // The defaults are now in the file, so this save compares against them as the old record and
    // writes every field that differs.
    TWindowSettings unusual = Unusual();
    SaveWindowSettings(unusual, defaults);
    // The 640 by 480 window at 11,12 lies on Desktop, so loading sets Valid, which the saved
    // record did not carry.
    unusual.Valid = true;
    EXPECT_EQ(LoadWindowSettings(Desktop), unusual);
    EXPECT_EQ(ReadLanguageSetting(), "de");
}

TEST_F(SettingsTest, MissingOrUnreadableFileGivesTheBaseRecord) {
    // Without a file the record differs from the defaults only in Left and Top, which are 0. A
    // file lacking those keys gives -1 instead, as the range-check test shows.
    TWindowSettings base;
    base.Left = 0;
    base.Top = 0;
    EXPECT_EQ(LoadWindowSettings(Desktop), base);

    // A folder where the file should be: loading shrugs, saving reports it.
    ASSERT_TRUE(QDir().mkpath(FProgramFile));
    EXPECT_EQ(LoadWindowSettings(Desktop), base);
    EXPECT_EQ(ReadLanguageSetting(), QString());
    // The stale entry shows that loading empties the caller's list instead of leaving its entries
    // in place.
    QStringList recent{QStringLiteral("stale")};
    LoadRecentFiles(recent);
    EXPECT_TRUE(recent.isEmpty());
    // Both kinds of save report the folder in the way as EFileError instead of failing silently.
    EXPECT_THROW(SaveWindowSettings(Unusual(), TWindowSettings{}), EFileError);
    EXPECT_THROW(SaveRecentFiles({QStringLiteral("/a")}), EFileError);
}

TEST_F(SettingsTest, SavesFromStaleRecordsLoseNothing) {
    // The comment line, the foreign [Plugin] section and its blanks around '=' must all survive
    // the saves below byte for byte.
    WriteAll(FProgramFile, "; kept comment\n[Fenster]\nWidth=800\n[Plugin]\nFoo = bar\n");
    // Both saves below start from this one record, the way two windows opened at the same time
    // would.
    const TWindowSettings loaded = LoadWindowSettings(Desktop);

    TWindowSettings a = loaded;
    a.Theme = 3;
    // Only Theme differs from loaded, so only Theme is written.
    SaveWindowSettings(a, loaded);
    TWindowSettings b = loaded; // loaded before A saved
    b.MarginColumn = 120;
    // b still carries the old Theme, but that matches loaded, so this save leaves the Theme=3
    // written before it alone and adds only MarginColumn.
    SaveWindowSettings(b, loaded);

    const TWindowSettings now = LoadWindowSettings(Desktop);
    EXPECT_EQ(now.Theme, 3);
    EXPECT_EQ(now.MarginColumn, 120);
    EXPECT_EQ(now.Width, 800);
    // Existing lines stay as they were. The missing [Editor] section is appended after a blank
    // line, with keys in the order they were first written. The file already existed, so no other
    // keys are added.
    EXPECT_EQ(ReadAll(FProgramFile), "; kept comment\n[Fenster]\nWidth=800\n[Plugin]\nFoo = bar\n"
                                     "\n[Editor]\nTheme=3\nMarginColumn=120\n");
}

TEST_F(SettingsTest, ConcurrentProcessesLoseNothing) {
    // Pointers to members let each child change a different int field through the same loop body.
    int TWindowSettings::*const members[] = {&TWindowSettings::Theme, &TWindowSettings::MarginColumn,
                                             &TWindowSettings::FontHeight, &TWindowSettings::SearchPaneWidth};
    // Twenty rounds per child give many chances for the children's saves to overlap.
    constexpr int Rounds = 20;
    std::vector<pid_t> children;
    for (int TWindowSettings::*member : members) {
        // Four children save at the same time. Each starts from a default record and moves its own
        // field from 1001 up to 1020.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                TWindowSettings old;
                for (int i = 1; i <= Rounds; ++i) {
                    TWindowSettings changed = old;
                    changed.*member = 1000 + i;
                    // The old record is the child's own previous save, so each save changes
                    // exactly one key. A save that wrote other fields back from a stale read would
                    // drop another child's value, and the final check would see less than 1020.
                    SaveWindowSettings(changed, old);
                    old = changed;
                }
            } catch (...) {
                // Any exception, EFileError included, becomes exit status 1, which the parent
                // checks.
                status = 1;
            }
            // _exit skips destructors and atexit handlers. A normal return would carry on running
            // the test program inside the child, and the child's copy of the fixture would delete
            // the temporary folder the parent still uses.
            _exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        // All four children are collected before loading, so the final read comes after every
        // save.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Each field must hold its child's last value, 1000 + 20.
    const TWindowSettings result = LoadWindowSettings(Desktop);
    for (int TWindowSettings::*member : members)
        EXPECT_EQ(result.*member, 1000 + Rounds);
}

// Reading and writing make one choice: the program folder when this user may
// write it (whatever file lies where), else the user's file. A file where the
// program folder should be is a folder nobody can write, even root.
TEST_F(SettingsTest, ReadingAndWritingFollowOneChoice) {
    // Writable picks whether the program-folder path can be created at all. Program and User say
    // which of the two files exist in the round.
    struct Case {
        bool Writable, Program, User;
    };
    // All eight combinations of the three flags.
    const Case cases[] = {{true, false, false}, {true, true, false},   {true, false, true},
                          {true, true, true},   {false, false, false}, {false, true, false},
                          {false, false, true}, {false, true, true}};
    // blocked is a regular file, so blocked/Mirvel.ini lies below something that is not a folder
    // and cannot be created by any user.
    const QString blocked = FTemp.path() + QStringLiteral("/blocked");
    WriteAll(blocked, "not a folder");
    // The user folder exists so that the user file can be written in every round.
    ASSERT_TRUE(QDir().mkpath(FUserDir));
    for (const Case& c : cases) {
        // In the read-only cases the configured program path is the blocked one.
        const QString programFile = c.Writable ? FProgramFile : blocked + QStringLiteral("/Mirvel.ini");
        SetSettingsLocationsForTesting(programFile, FUserFile);
        // Both files are removed at the start of each round, so no file from an earlier case
        // decides this one.
        QFile::remove(FProgramFile);
        QFile::remove(FUserFile);
        // In the read-only cases FProgramFile is not the configured program path, so a file
        // written here must be ignored.
        if (c.Program) WriteAll(FProgramFile, "[Editor]\nLanguage=prog\n");
        if (c.User) WriteAll(FUserFile, "[Editor]\nLanguage=user\n");
        const QString expected = c.Writable ? FProgramFile : FUserFile;
        // Names the case in failure messages, e.g. "read-only program user".
        const std::string what = (c.Writable ? "writable" : "read-only") +
                                 std::string(c.Program ? " program" : "") + (c.User ? " user" : "");
        EXPECT_EQ(ProgramFolderInUse(), c.Writable) << what;
        EXPECT_EQ(SettingsFileForReading(), expected) << what;
        EXPECT_EQ(SettingsFileForWriting(), expected) << what;
        // The language can come only from the chosen file; the other file, present or not, plays
        // no part.
        const bool present = c.Writable ? c.Program : c.User;
        EXPECT_EQ(ReadLanguageSetting(), present ? (c.Writable ? "prog" : "user") : "") << what;
    }
}

TEST_F(SettingsTest, FolderIsWritableProbe) {
    // A read-only leftover under the probe's name must neither make the folder look unwritable nor
    // survive the probe.
    const QString probe = FProgramDir + QStringLiteral("/mirvel_schreibtest.tmp");
    WriteAll(probe, "left over");
    QFile::setPermissions(probe, QFile::ReadOwner);
    EXPECT_TRUE(FolderIsWritable(FProgramDir));
    EXPECT_FALSE(QFileInfo::exists(probe));
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(FolderIsWritable(FTemp.path() + QStringLiteral("/does/not/exist")));
    EXPECT_EQ(SettingsFileForWriting(), FProgramFile);
    // The folder of the file being written, with a trailing slash.
    EXPECT_EQ(SettingsFolder(), FProgramDir + u'/');
}

// An installed program: root once left a Mirvel.ini beside it. A user who
// cannot write that folder neither reads it (root's recent files and choices
// stay root's) nor loses changes: they go to the user's file and come back at
// the next start.
TEST_F(SettingsTest, ReadOnlyProgramFolderKeepsTheUsersSettings) {
    // Root's file holds a theme and a recent entry that the unprivileged user must not see.
    const QByteArray rootsFile = "[Editor]\nTheme=2\n[Zuletzt]\nDatei1=/root/secret.txt\n";
    WriteAll(FProgramFile, rootsFile);
    const QString home = FTemp.path() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    // The home folder belongs to nobody, so that user can create the config folders and the file
    // below it. chown needs root.
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), NobodyId, NobodyId), 0);
    // Mode 0755 on the temporary tree and the program folder lets nobody enter and read them but
    // not write, which makes the program folder unusable for that user.
    ASSERT_EQ(::chmod(QFile::encodeName(FTemp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FProgramDir).constData(), 0755), 0);
    const QString userFile = home + QStringLiteral("/.config/Mirvel/Mirvel.ini");
    SetSettingsLocationsForTesting(FProgramFile, userFile);
    // The block runs as user nobody and hands back its first failure as text. Empty text means
    // every step passed.
    const std::string result = AsNobody([&]() -> std::string {
        if (ProgramFolderInUse()) return "the read-only program folder is in use";
        if (SettingsFileForReading() != userFile) return "reads " + SettingsFileForReading().toStdString();
        const TWindowSettings first = LoadWindowSettings(Desktop);
        QStringList recent;
        LoadRecentFiles(recent);
        if (first.Theme == 2 || !recent.isEmpty()) return "root's settings were read";
        TWindowSettings changed = first;
        changed.Theme = 1;
        // The old record is the one just loaded, so only Theme is written, and it goes to the
        // user's file.
        SaveWindowSettings(changed, first);
        SaveRecentFiles({QStringLiteral("/home/user/mine.txt")});
        // The next start reads what this one wrote.
        const TWindowSettings next = LoadWindowSettings(Desktop);
        // Reading the recent files again, the way the next start would.
        LoadRecentFiles(recent);
        if (next.Theme != 1) return "the theme was lost";
        if (recent != QStringList{QStringLiteral("/home/user/mine.txt")}) return "the recent files were lost";
        return {};
    });
    EXPECT_EQ(result, "");
    // Root's file is left byte for byte as it was.
    EXPECT_EQ(ReadAll(FProgramFile), rootsFile);
    EXPECT_TRUE(
        TIniFile(ReadAll(userFile)).HasKey("Fenster", "ForegroundOnStart")); // a new file gets every key
}

// The notes folder makes the same choice as the settings. Per user, notes
// that an older version kept beside the user's settings move once to the data
// folder, hidden files and the trash included; a data folder that exists
// already is used as it is and the old folder left alone.
TEST_F(SettingsTest, NotesFolderFollowsTheChoiceAndMovesOnce) {
    // dataFolder is the per-user data folder, older is the notes folder beside the user's
    // settings, and current is where the notes belong per user.
    const QString dataFolder = FTemp.path() + QStringLiteral("/data/Mirvel");
    const QString older = FUserDir + QStringLiteral("/notes");
    const QString current = dataFolder + QStringLiteral("/notes");
    // The trash subfolder checks that the move takes nested folders along.
    ASSERT_TRUE(QDir().mkpath(older + QStringLiteral("/trash")));
    WriteAll(older + QStringLiteral("/note_1.txt"), "one");
    WriteAll(older + QStringLiteral("/notes.ini"), "[note_1.txt]\nOpen=1\n");
    WriteAll(older + QStringLiteral("/trash/note_0.txt"), "gone");
    // Preset so that the check sees ChooseNotesFolder clear the problem text on success.
    QString problem = QStringLiteral("stale");

    // Beside a writable program: the program's notes, nothing moves.
    SetSettingsLocationsForTesting(FProgramFile, FUserFile, dataFolder);
    // With the program folder writable, notes live beside the program and the per-user folders are
    // not touched.
    EXPECT_EQ(ChooseNotesFolder(&problem), FProgramDir + QStringLiteral("/notes"));
    EXPECT_EQ(problem, QString());
    EXPECT_TRUE(QFileInfo(older).isDir());

    // Per user: moved, then found in place at the next start.
    const QString blocked = FTemp.path() + QStringLiteral("/blocked");
    WriteAll(blocked, "not a folder");
    // A program path below a regular file makes the choice fall to the user.
    SetSettingsLocationsForTesting(blocked + QStringLiteral("/Mirvel.ini"), FUserFile, dataFolder);
    // The first pass moves the older folder. The second finds the data folder already in place and
    // must give the same answer.
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(ChooseNotesFolder(&problem), current);
        EXPECT_EQ(problem, QString());
        EXPECT_FALSE(QFileInfo::exists(older));
        EXPECT_EQ(ReadAll(current + QStringLiteral("/note_1.txt")), "one");
        EXPECT_EQ(ReadAll(current + QStringLiteral("/notes.ini")), "[note_1.txt]\nOpen=1\n");
        EXPECT_EQ(ReadAll(current + QStringLiteral("/trash/note_0.txt")), "gone");
    }

    // Both exist (an older version ran again): the data folder wins, the old
    // one stays untouched.
    ASSERT_TRUE(QDir().mkpath(older));
    WriteAll(older + QStringLiteral("/note_2.txt"), "two");
    EXPECT_EQ(ChooseNotesFolder(&problem), current);
    EXPECT_EQ(ReadAll(older + QStringLiteral("/note_2.txt")), "two");
    // Nothing from the older folder is merged into the one in use.
    EXPECT_FALSE(QFileInfo::exists(current + QStringLiteral("/note_2.txt")));
}

// The data folder on another file system: the notes are copied, the copy put
// in place and only then the old folder removed. A copy that does not fit
// loses nothing: the old folder stays in use, the reason is told, and no half
// copy is left behind.
TEST_F(SettingsTest, NotesMoveAcrossFileSystemsOrStayWhereTheyAre) {
    // The small disk is mounted on this folder, so dataFolder lies on a different file system from
    // older.
    const QString mount = FTemp.path() + QStringLiteral("/data");
    const QString dataFolder = mount + QStringLiteral("/Mirvel");
    const QString older = FUserDir + QStringLiteral("/notes");
    const QString current = dataFolder + QStringLiteral("/notes");
    const QString blocked = FTemp.path() + QStringLiteral("/blocked");
    WriteAll(blocked, "not a folder");
    SetSettingsLocationsForTesting(blocked + QStringLiteral("/Mirvel.ini"), FUserFile, dataFolder);
    ASSERT_TRUE(QDir().mkpath(older + QStringLiteral("/trash")));
    ASSERT_TRUE(QDir().mkpath(mount));
    // A result starting with "SKIP: " turns into a skipped test at the end instead of a failure.
    const std::string result = WithSmallDisk(mount, "size=64k", [&]() -> std::string {
        WriteAll(older + QStringLiteral("/note_1.txt"), "one");
        WriteAll(older + QStringLiteral("/.hidden"), "h");
        WriteAll(older + QStringLiteral("/trash/note_0.txt"), "gone");
        // A fixed old modification time, so the check can tell whether the copy kept it.
        const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
        QFile note(older + QStringLiteral("/note_1.txt"));
        if (!note.open(QIODevice::ReadWrite) || !note.setFileTime(old, QFileDevice::FileModificationTime))
            return "cannot age the note";
        note.close();
        QString problem;
        // Success returns the new folder and leaves problem empty.
        if (ChooseNotesFolder(&problem) != current || !problem.isEmpty())
            return "not moved: " + problem.toStdString();
        if (QFileInfo::exists(older)) return "the old folder is still there";
        if (ReadAll(current + QStringLiteral("/note_1.txt")) != "one" ||
            ReadAll(current + QStringLiteral("/.hidden")) != "h" ||
            ReadAll(current + QStringLiteral("/trash/note_0.txt")) != "gone")
            return "the copy differs";
        // The copy carries over the modification time, not only the bytes.
        if (QFileInfo(current + QStringLiteral("/note_1.txt")).lastModified() != old)
            return "the note's time was not kept";

        // Too big for the small disk.
        if (!QDir(current).removeRecursively() || !QDir().mkpath(older)) return "cannot start over";
        WriteAll(older + QStringLiteral("/note_1.txt"), "one");
        // 200 KiB cannot fit on the 64 KiB disk, so the copy must fail partway.
        WriteAll(older + QStringLiteral("/note_big.txt"), QByteArray(200 * 1024, 'x'));
        if (ChooseNotesFolder(&problem) != older) return "the old folder is not used";
        // The reason names both the folder still in use and the folder the move aimed at.
        if (!problem.contains(older) || !problem.contains(current))
            return "no reason given: " + problem.toStdString();
        if (ReadAll(older + QStringLiteral("/note_big.txt")).size() != 200 * 1024 ||
            ReadAll(older + QStringLiteral("/note_1.txt")) != "one")
            return "a note was lost";
        // Hidden entries are listed too, so a leftover under either name is found.
        const QStringList left =
            QDir(dataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (left.contains(QStringLiteral("notes")) || left.contains(QStringLiteral("notes.partial")))
            return "a half copy was left: " + left.join(u' ').toStdString();
        return {};
    });
    // The six characters of "SKIP: " are cut off before the reason is reported.
    if (result.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
}

TEST_F(SettingsTest, SearchTermRoundTrips) {
    // Blanks only, double and single quotes, a lone double quote and the empty string; each must
    // come back unchanged.
    const QString terms[] = {QStringLiteral("  "),    QStringLiteral("\"quoted\""), QStringLiteral("'x'"),
                             QStringLiteral(" a b "), QStringLiteral("\""),         QString()};
    TWindowSettings old;
    // Each round saves against the record just loaded, so the search term is the only key that
    // changes.
    for (const QString& term : terms) {
        TWindowSettings changed = old;
        changed.SearchTerm = term;
        SaveWindowSettings(changed, old);
        // The loaded record becomes the old record of the next round.
        old = LoadWindowSettings(Desktop);
        EXPECT_EQ(old.SearchTerm, term);
    }
}

TEST_F(SettingsTest, StoredValuesAreNotRangeChecked) {
    // Out-of-range values are kept as stored; only keys that are missing fall back to their
    // defaults.
    WriteAll(FProgramFile, "[Editor]\nTheme=7\nFontStyle=31\nMarginColumn=-4\n");
    const TWindowSettings s = LoadWindowSettings(Desktop);
    EXPECT_EQ(s.Theme, 7);
    EXPECT_EQ(s.FontStyle, 31);
    EXPECT_EQ(s.MarginColumn, -4);
    EXPECT_EQ(s.Left, -1); // missing keys take the key defaults
    EXPECT_TRUE(s.WordHighlight);
}

TEST_F(SettingsTest, ValidNeedsMinimumSizeOnTheDesktop) {
    struct Case {
        int Left, Top, Width, Height;
        bool Valid;
    };
    // The minimum size is 200 by 150, and one pixel less in either direction fails. Top -1 lies
    // above the desktop, and left 5000 lies past its right edge. The huge left plus the huge width
    // would overflow an int, and the case must still come out invalid. Width INT_MAX at left -100
    // gives a right edge far past the limit without overflow, so that case passes.
    const Case cases[] = {
        {10, 10, 200, 150, true},          {10, 10, 199, 150, false},
        {10, 10, 200, 149, false},         {-1, -1, 800, 600, false},
        {5000, 10, 800, 600, false},       {2147483600, 10, 2147483600, 600, false},
        {-100, 10, 2147483647, 600, true},
    };
    for (const Case& c : cases) {
        // Each case rewrites the whole file, so no key from the previous case remains.
        WriteAll(FProgramFile, QStringLiteral("[Fenster]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                                   .arg(c.Left)
                                   .arg(c.Top)
                                   .arg(c.Width)
                                   .arg(c.Height)
                                   .toUtf8());
        // Only Valid is compared, since that is the result of the desktop check.
        EXPECT_EQ(LoadWindowSettings(Desktop).Valid, c.Valid)
            << c.Left << "," << c.Top << " " << c.Width << "x" << c.Height;
    }
}

TEST(SettingsDesktop, RectOnDesktopBoundaries) {
    const QRect desktop(100, 50, 1000, 800); // right edge 1100, bottom 850
    struct Case {
        int Left, Top, Right, Bottom;
        bool On;
    };
    // Each pair straddles one limit by one pixel. With the desktop at 100,50 sized 1000 by 800,
    // the window's right must exceed 160, its left must stay below 1040, and its top must lie in
    // 50 to 789.
    const Case cases[] = {
        {0, 100, 161, 300, true},     {0, 100, 160, 300, false},     // right > left + 60
        {1039, 100, 1500, 300, true}, {1040, 100, 1500, 300, false}, // left < right edge - 60
        {200, 50, 500, 300, true},    {200, 49, 500, 300, false},    // top >= desktop top
        {200, 789, 500, 900, true},   {200, 790, 500, 900, false},   // top < bottom edge - 60
        {200, 100, 500, -5000, true},                                // bottom is not looked at
    };
    for (const Case& c : cases) {
        // Only left, top and right decide; the last case passes with a bottom far above its top.
        EXPECT_EQ(RectOnDesktop(c.Left, c.Top, c.Right, c.Bottom, desktop), c.On)
            << c.Left << "," << c.Top << "," << c.Right << "," << c.Bottom;
    }
}

TEST_F(SettingsTest, RecentFiles) {
    // A path with non-ASCII letters and a blank.
    const QString umlaut = QString::fromUtf8("/home/j\xc3\xbcrgen/\xc3\xa4 b.txt");
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("/f%1").arg(i);
    // Placed second, so it lies among the entries that are kept.
    ten[1] = umlaut;
    SaveRecentFiles(ten);
    QStringList loaded;
    LoadRecentFiles(loaded);
    // Eight entries are kept, and the ninth and tenth are dropped.
    EXPECT_EQ(loaded, ten.mid(0, 8));
    // The dropped entries are not written to the file either.
    EXPECT_FALSE(TIniFile(ReadAll(FProgramFile)).HasKey("Zuletzt", "Datei9"));

    // Empty entries are skipped; saving replaces the whole section, keeps the rest.
    WriteAll(FProgramFile, "[Zuletzt]\nDatei1=/a\nDatei2=\nDatei3=/c\nDatei7=/g\nOther=x\n"
                           "\n[Editor]\nTheme=4\n");
    LoadRecentFiles(loaded);
    // Entries are read in key order, with the empty one and the gaps skipped.
    EXPECT_EQ(loaded, (QStringList{"/a", "/c", "/g"}));
    SaveRecentFiles({QStringLiteral("/new1"), QStringLiteral("/new2")});
    // The whole [Zuletzt] section, Other included, is removed and written again at the end of the
    // file, after the sections that are kept.
    EXPECT_EQ(ReadAll(FProgramFile), "[Editor]\nTheme=4\n\n[Zuletzt]\nDatei1=/new1\nDatei2=/new2\n");

    // An empty list leaves no entries, and the [Editor] section must survive.
    SaveRecentFiles({});
    LoadRecentFiles(loaded);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(LoadWindowSettings(Desktop).Theme, 4);
}

TEST_F(SettingsTest, RecentNamesThatAreNotUtf8AreStoredByteForByte) {
    // The names go into the file as the bytes they are on disk, so that the
    // entry opens that very file again; earlier files (all UTF-8) read as ever.
    const QByteArray latin1 = "/home/j\xFCrgen/caf\xE9.txt";
    const QByteArray utf8 = "/home/j\xC3\xBCrgen/caf\xC3\xA9.txt";
    // DecodeFileName turns each byte string into a name that the save must write back as those
    // same bytes.
    SaveRecentFiles({DecodeFileName(latin1), DecodeFileName(utf8)});
    // Both names are written as their raw bytes.
    EXPECT_EQ(ReadAll(FProgramFile), "[Zuletzt]\nDatei1=" + latin1 + "\nDatei2=" + utf8 + "\n");
    QStringList loaded;
    LoadRecentFiles(loaded);
    ASSERT_EQ(loaded.size(), 2);
    // EncodeFileName turns the loaded name back into the very bytes it had on disk.
    EXPECT_EQ(EncodeFileName(loaded[0]), latin1);
    EXPECT_EQ(loaded[1], QString::fromUtf8(utf8));
}

TEST_F(SettingsTest, ByteOrderMarkAndEveryLineBreakKeepTheirSettings) {
    // Saved by other editors: a byte order mark in front, CR LF or CR alone.
    const QByteArray bom = "\xEF\xBB\xBF";
    // Each of CR LF, CR alone and LF is tried, each file starting with a byte order mark.
    for (const QByteArray& lineBreak : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        QByteArray file = bom + "[Fenster]" + lineBreak + "Width=640" + lineBreak + "Height=480" + lineBreak +
                          "Left=10" + lineBreak + "Top=20" + lineBreak + "[Editor]" + lineBreak + "Theme=2" +
                          lineBreak;
        WriteAll(FProgramFile, file);
        const TWindowSettings loaded = LoadWindowSettings(Desktop);
        // The window at 10,20 sized 640 by 480 lies on Desktop, so the mark and the breaks did not
        // hide the keys.
        EXPECT_TRUE(loaded.Valid);
        EXPECT_EQ(loaded.Width, 640);
        EXPECT_EQ(loaded.Theme, 2);
        TWindowSettings changed = loaded;
        changed.Width = 700;
        changed.WrapLines = true;
        SaveWindowSettings(changed, loaded);
        // The expected file has the one changed value replaced in its own line, the new key
        // appended at the end of the last section with the file's own break, and the byte order
        // mark kept.
        file.replace("Width=640", "Width=700");
        file += "WrapLines=1" + lineBreak;
        EXPECT_EQ(ReadAll(FProgramFile), file) << lineBreak.toPercentEncoding().constData();
    }
}

TEST_F(SettingsTest, ReadOnlyFileReportsTheSystemsReason) {
    // Root may write anything, so the save runs as "nobody" in a child.
    WriteAll(FProgramFile, "[Editor]\nTheme=1\n");
    // The tree is open to everyone and the folder is even writable by all; only the file itself is
    // read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(FTemp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FProgramDir).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FProgramFile).constData(), 0444), 0);
    const std::string result = AsNobody([]() -> std::string {
        try {
            TWindowSettings changed;
            changed.Theme = 2;
            // Theme differs from a default record, so the save must write.
            SaveWindowSettings(changed, TWindowSettings{});
            return "saved";
        } catch (const EFileError& e) {
            // The message carries the system's own text for EACCES, in the locale's encoding.
            if (e.Message().contains(QString::fromLocal8Bit(std::strerror(EACCES)))) return {};
            return e.Message().toStdString();
        }
    });
    EXPECT_EQ(result, "");
    // The refused save leaves the file unchanged.
    EXPECT_EQ(ReadAll(FProgramFile), "[Editor]\nTheme=1\n");
}
