// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/uNotes.h"

#include "core/uFileIO.h"
#include "core/uIni.h"
#include "core/uTextFile.h"
#include "notes/uInstance.h"

#include "UnitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one in the expectations below.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first, so a test can place files in the notes or trash folder before any
// notes function has created them; an existing file is truncated. A failed ASSERT here returns
// only from this helper, not from the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Opened read-write because setFileTime needs an open file; used to give a note whose name holds
// no time a known modification time.
void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Builds a local-time value, the same kind ParseNoteFileName is expected to return, so the
// comparisons match exactly.
QDateTime Local(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Drops the folder part so listing order can be compared by bare file names.
QStringList FileNames(const TNoteInfoArray& notes) {
    QStringList names;
    for (const TNoteInfo& note : notes)
        names.append(QFileInfo(note.FileName).fileName());
    return names;
}

// True only for an EFileError that carries a message; no exception gives false, and any other
// exception type passes through to the test.
bool ThrowsFileError(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EFileError& e) {
        return !e.Message().isEmpty();
    }
    return false;
}

// Each test gets its own temporary folder: SetUp points the global NotesFolder into it and
// TearDown restores the old value, so every notes function in the test works under Dir. The notes
// subfolder itself is not created here, which the "no folder yet" checks rely on.
class NotesTest : public ::testing::Test {
protected:
    // Deleted with its contents when the fixture is destroyed, after TearDown.
    QTemporaryDir Dir;
    QString FOldFolder;

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        FOldFolder = NotesFolder;
        NotesFolder = Dir.path() + QStringLiteral("/notes");
    }
    void TearDown() override {
        NotesFolder = FOldFolder;
        // Clears the encoding that a test may have forced, so it cannot leak into later tests.
        SetSystemEncodingForTesting({});
    }
    // NotesDir ends with a slash, as FolderPaths checks, so the name is appended directly.
    QString Note(const QString& name) const { return NotesDir() + name; }
    void WriteIni(const QByteArray& text) { WriteAll(NotesIniPath(), text); }
};

// All three paths derive from NotesFolder; the two folders carry a trailing slash, the ini path
// does not.
TEST_F(NotesTest, FolderPaths) {
    EXPECT_EQ(NotesDir(), Dir.path() + "/notes/");
    EXPECT_EQ(TrashDir(), Dir.path() + "/notes/trash/");
    EXPECT_EQ(NotesIniPath(), Dir.path() + "/notes/notes.ini");
}

TEST(NoteNames, FileNameAndParse) {
    // Every field is zero-padded: 3 becomes "03" and 5 becomes "05".
    EXPECT_EQ(NoteFileName(Local(2026, 3, 7, 14, 5, 9)), "note_2026-03-07_14-05-09.txt");

    struct Case {
        const char* Name;
        QDateTime Expected; // invalid: the parse fails
    };
    // The "note_" prefix is matched in any case, a "_17" counter after the time is ignored, and
    // the separators are never checked; every field must be plain digits ("+3" and "5." fail) and
    // form a real date and time, so February 30, year 0, hour 24 and minute or second 60 are all
    // refused.
    const Case cases[] = {
        {"note_2026-03-07_14-05-09.txt", Local(2026, 3, 7, 14, 5, 9)},
        {"NOTE_2026-01-02_03-04-05.txt", Local(2026, 1, 2, 3, 4, 5)},
        {"Note_2026-01-02_03-04-05_17.txt", Local(2026, 1, 2, 3, 4, 5)},
        {"note_2026x01x02x03x04x05", Local(2026, 1, 2, 3, 4, 5)}, // separators are not checked
        {"note_2026-01-02_03-04-5.txt", {}},                      // a field with a dot in it
        {"note_2026-01-02_03-04-0", {}},                          // 23 characters
        {"notes2026-01-02_03-04-05.txt", {}},
        {"note_hello.txt", {}},
        {"note_2026-02-30_03-04-05.txt", {}},
        {"note_0000-01-02_03-04-05.txt", {}},
        {"note_2026-01-02_24-00-00.txt", {}},
        {"note_2026-01-02_23-60-00.txt", {}},
        {"note_2026-01-02_23-00-60.txt", {}},
        {"note_2026-01-02_+3-04-05.txt", {}},
    };
    for (const Case& c : cases) {
        // Starts from a valid time so that comparing with an invalid Expected proves a failed
        // parse resets the output rather than leaving it untouched.
        QDateTime parsed = QDateTime::currentDateTime();
        EXPECT_EQ(ParseNoteFileName(QString::fromUtf8(c.Name), parsed), c.Expected.isValid()) << c.Name;
        EXPECT_EQ(parsed, c.Expected) << c.Name;
    }
}

// A title holds at most 40 characters: 40 fit whole, while 41 become 39 plus the ellipsis, which
// keeps the result at 40.
TEST(NoteNames, Titles) {
    const QString forty = QString(40, u'x');
    const QString e41 = QString(41, QChar(0xE9));
    QString emoji40, emoji41;
    // Each of these takes two UTF-16 units, so emoji40 is 80 units long yet still fits; the limit
    // counts code points, and emoji41 is cut to 39 code points, which is first(78), plus the
    // ellipsis.
    for (int i = 0; i < 40; ++i)
        emoji40 += QString::fromUtf8("\xF0\x9F\x93\x9D"); // one code point, two UTF-16 units
    emoji41 = emoji40 + QString::fromUtf8("\xF0\x9F\x93\x9D");
    const QString ellipsis(QChar(0x2026));

    struct Case {
        QString Text, Title;
    };
    // Empty text and text made only of blanks and control characters give "Untitled"; leading
    // blank lines and surrounding spaces and tabs are skipped, a lone CR also ends a line, and DEL
    // is not treated as blank.
    const Case cases[] = {
        {"", "Untitled"},
        {" \t\r\n\r\n  \n\x01\x1f", "Untitled"},
        {"Shopping\r\nmilk", "Shopping"},
        {"\r\n   \n\t  first real line \t\r\nsecond", "first real line"},
        {"\rafter a lone CR\rnext", "after a lone CR"},
        {"  \x7f"
         "del stays",
         "\x7f"
         "del stays"},
        {forty + "\nrest", forty},
        {forty + "y", QString(39, u'x') + ellipsis},
        {e41, QString(39, QChar(0xE9)) + ellipsis},
        {emoji40, emoji40},
        {emoji41, emoji40.first(78) + ellipsis},
    };
    // The QString and UTF-8 overloads must agree on every case, including the two-byte and
    // four-byte characters.
    for (const Case& c : cases) {
        EXPECT_EQ(NoteTitle(c.Text), c.Title) << c.Text.toStdString();
        const QByteArray utf8 = c.Text.toUtf8();
        EXPECT_EQ(NoteTitle(QByteArrayView(utf8)), c.Title) << c.Text.toStdString();
    }
    // A huge first line is cut without converting it whole.
    const QByteArray huge = QByteArray(1 << 20, 'a') + "\nb";
    // One MiB of 'a' before the first break still yields 39 characters plus the ellipsis.
    EXPECT_EQ(NoteTitle(QByteArrayView(huge)), QString(39, u'a') + ellipsis);
}

TEST(NoteColors, NewNoteColor) {
    struct Case {
        int Mode, Last, Expected;
    };
    // Mode 0 steps on from Last through six colours (0→1, 4→5, 5→0) and the cases fit (Last mod 6
    // + 1) mod 6: 99 gives 4, and INT_MAX, which is 1 mod 6, gives 2 without overflowing. A
    // negative Last gives 0. Mode 1 keeps a Last in 0..5 and otherwise gives 0; any other mode
    // gives 0.
    const Case cases[] = {
        {0, 0, 1}, {0, 4, 5}, {0, 5, 0}, {0, 99, 4}, {0, -1, 0}, {0, -3, 0}, {0, INT_MAX, 2},
        {1, 3, 3}, {1, 5, 5}, {1, 6, 0}, {1, -1, 0}, {2, 3, 0},  {7, 3, 0},  {-1, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewNoteColor(c.Mode, c.Last), c.Expected) << c.Mode << " " << c.Last;
}

// All three share one second, so only the first gets the plain name and the others get "_2" and
// "_3". The arguments are the text, the time, OnTop and the colour; an empty text still makes an
// empty file.
TEST_F(NotesTest, CreateNamesWithCountersWithinOneSecond) {
    const QDateTime t = Local(2026, 3, 7, 14, 5, 9);
    const QString a = CreateNote(QStringLiteral("one"), t, true, 2);
    const QString b = CreateNote(QStringLiteral("two"), t, false, 4);
    const QString c = CreateNote(QString(), t, true, 1);
    EXPECT_EQ(a, Note("note_2026-03-07_14-05-09.txt"));
    EXPECT_EQ(b, Note("note_2026-03-07_14-05-09_2.txt"));
    EXPECT_EQ(c, Note("note_2026-03-07_14-05-09_3.txt"));
    EXPECT_EQ(ReadAll(b), "two");
    EXPECT_TRUE(QFileInfo(c).isFile());
    EXPECT_EQ(QFileInfo(c).size(), 0);

    // Created, never shown: not Valid, with the stored OnTop and Color.
    TNoteSettings expected;
    expected.OnTop = false;
    expected.Color = 4;
    EXPECT_EQ(ReadNoteSettings(b), expected);
    // Each creation stores its colour as the last colour, so the third note's colour 1 is what
    // remains.
    EXPECT_EQ(ReadLastColor(), 1);
}

TEST_F(NotesTest, SaveWritesUtf8WithCrLfAndNoFinalBreak) {
    struct Case {
        QString Text;
        QByteArray Bytes;
    };
    // LF, lone CR and CRLF all become CRLF, then one final break is dropped: "a\rb\n\n" keeps one
    // CRLF, and "\n" alone leaves an empty file. The text is written as UTF-8 without a byte-order
    // mark.
    const Case cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb\r\n", "a\r\nb"},
        {"a\rb\n\n", "a\r\nb\r\n"},
        {"", ""},
        {"\n", ""},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9\n"), "\xC3\xA9t\xC3\xA9"},
    };
    const QString path = Note("deep/er/note_x.txt"); // missing folders are made
    for (const Case& c : cases) {
        SaveNoteText(path, c.Text);
        EXPECT_EQ(ReadAll(path), c.Bytes) << c.Text.toStdString();
    }
    SaveNoteText(path, QStringLiteral("a\nb"));
    // Loading returns the stored CRLF unchanged, and a missing file loads as an empty text without
    // an error.
    EXPECT_EQ(LoadNoteText(path), "a\r\nb");
    EXPECT_EQ(LoadNoteText(Note("missing.txt")), "");
}

// A UTF-16 file with a byte-order mark and a cp1252 file that is not valid UTF-8 both list with
// their decoded first line; the second is decoded through the forced system encoding.
TEST_F(NotesTest, OtherEncodingsListWithTheirTitleAndSaveAsUtf8) {
    SetSystemEncodingForTesting("cp1252");
    const QString utf16 = Note("note_2026-01-01_00-00-01.txt");
    QByteArray bytes("\xFF\xFE");
    // Writes each unit low byte first, matching the FF FE mark; the zero that ends the literal is
    // skipped.
    for (const char16_t c : u"\r\nGr\u00FC\u00DFe\r\nzwei")
        if (c) bytes.append(char(c & 0xFF)).append(char(c >> 8));
    WriteAll(utf16, bytes);
    WriteAll(Note("note_2026-01-01_00-00-02.txt"), "Caf\xE9 au lait\r\n");

    // Newest first by the time in the name, so the 00-00-02 note comes before 00-00-01.
    const TNoteInfoArray notes = ListNotes();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].Title, QString::fromUtf8("Caf\xC3\xA9 au lait"));
    EXPECT_EQ(notes[1].Title, QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                "e"));

    // Saving what was loaded rewrites the file as UTF-8 without the mark and keeps the leading
    // empty line.
    SaveNoteText(utf16, LoadNoteText(utf16));
    EXPECT_EQ(ReadAll(utf16), "\r\nGr\xC3\xBC\xC3\x9F"
                              "e\r\nzwei");
}

TEST_F(NotesTest, ListingTakesNoteFilesOnlyNewestFirst) {
    EXPECT_TRUE(ListNotes().isEmpty()); // no folder yet
    EXPECT_FALSE(NotesExist());

    // A folder under a note name is never listed.
    ASSERT_TRUE(QDir().mkpath(Note("note_x.txt"))); // a folder: skipped
    // The trash folder, notes.ini, other names and other extensions are all ignored, so NotesExist
    // stays false.
    WriteAll(Note("trash/note_2030-01-01_00-00-00.txt"), "trashed");
    WriteAll(Note("notes.ini"), "[Allgemein]\nLastColor=1\n");
    WriteAll(Note("other.txt"), "not a note");
    WriteAll(Note("note_2026-01-01_00-00-00.md"), "not a note");
    EXPECT_FALSE(NotesExist());

    WriteAll(Note("NOTE_2026-01-02_03-04-05.txt"), "upper");
    // A name without a time takes its modification time as Created; January 5 makes it the newest.
    WriteAll(Note("note_hello.txt"), "hello");
    SetModified(Note("note_hello.txt"), Local(2026, 1, 5, 0, 0, 0));
    WriteAll(Note("note_2026-01-03_00-00-00.txt"), "\n\nthird");
    // Equal times keep the order of the names.
    WriteAll(Note("note_2026-01-01_12-00-00.txt"), "b1");
    WriteAll(Note("note_2026-01-01_12-00-00_2.txt"), "b2");
    WriteAll(Note("note_2026-01-01_12-00-00_3.txt"), "b3");
    // The leading dot means the name does not start with "note_", so it is left out.
    WriteAll(Note(".note_2026-01-04_00-00-00.txt"), "hidden, not note_");
    EXPECT_TRUE(NotesExist());

    const TNoteInfoArray notes = ListNotes();
    // Sorted by Created, newest first; the three files whose names carry the same time differ only
    // by counter and keep ascending name order.
    EXPECT_EQ(FileNames(notes),
              QStringList({"note_hello.txt", "note_2026-01-03_00-00-00.txt", "NOTE_2026-01-02_03-04-05.txt",
                           "note_2026-01-01_12-00-00.txt", "note_2026-01-01_12-00-00_2.txt",
                           "note_2026-01-01_12-00-00_3.txt"}));
    ASSERT_EQ(notes.size(), 6);
    EXPECT_EQ(notes[0].Created, Local(2026, 1, 5, 0, 0, 0));
    EXPECT_EQ(notes[0].FileName, Note("note_hello.txt"));
    EXPECT_EQ(notes[1].Title, "third");
    EXPECT_EQ(notes[2].Created, Local(2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(notes[2].Title, "upper");
}

TEST_F(NotesTest, SettingsReadWithDefaultsAndValidity) {
    struct Case {
        const char* Section; // lines of the note's section
        TNoteSettings Expected;
    };
    // Field order: Valid, Left, Top, Width, Height, OnTop, Open, FontHeight, Color.
    auto s = [](bool valid, int l, int t, int w, int h, bool onTop, bool open, int font, int color) {
        return TNoteSettings{valid, l, t, w, h, onTop, open, font, color};
    };
    // A Width below 100 or a Height below 60 makes the settings invalid and resets both to 260 by
    // 200 while Left and Top are kept; a number too large for an int counts as missing. Colour and
    // FontHeight are not range-checked. A flag is read from its leading digits, so "1x" counts as
    // set while "yes" and "true" count as 0, and an empty value keeps the default. Broken lines
    // are skipped, and key and section names match in any case, with spaces trimmed.
    const Case cases[] = {
        {"Width=80\nHeight=300\n", s(false, 0, 0, 260, 200, true, false, 0, 0)},
        {"Width=100\nHeight=60\n", s(true, 0, 0, 100, 60, true, false, 0, 0)},
        {"Width=100\nHeight=59\nLeft=-50\nTop=7\n", s(false, -50, 7, 260, 200, true, false, 0, 0)},
        {"Left=-3000\nTop=-20\nWidth=400\nHeight=300\nOpen=1\nFontHeight=-15\nColor=99\n",
         s(true, -3000, -20, 400, 300, true, true, -15, 99)},
        {"Width=99999999999\nHeight=300\nLeft=x1\nColor=-2\n", s(false, 0, 0, 260, 200, true, false, 0, -2)},
        {"OnTop=yes\nOpen=true\n", s(false, 0, 0, 260, 200, false, false, 0, 0)},
        {"OnTop=1x\nOpen=1x\n", s(false, 0, 0, 260, 200, true, true, 0, 0)},
        {"OnTop=0\n", s(false, 0, 0, 260, 200, false, false, 0, 0)},
        {"OnTop=\n", s(false, 0, 0, 260, 200, true, false, 0, 0)},
        {"garbage line\n= no key\n[broken\nwidth = 300\n  HEIGHT=200  \n",
         s(true, 0, 0, 300, 200, true, false, 0, 0)},
    };
    const QString note = Note("note_a.txt");
    EXPECT_EQ(ReadNoteSettings(note), TNoteSettings()); // no notes.ini
    for (const Case& c : cases) {
        // The [other] section comes first to show that its keys never leak into the note's
        // section.
        WriteIni(QByteArray("[other]\nWidth=500\nHeight=500\n[Note_A.TXT]\n") + c.Section);
        EXPECT_EQ(ReadNoteSettings(note), c.Expected) << c.Section;
    }
    // A repeated section: its keys count only where the first one lacks them.
    WriteIni("[note_a.txt]\nWidth=300\nColor=1\n[NOTE_A.TXT]\nWidth=50\nHeight=200\nColor=2\n");
    // Width and Color come from the first section, Height only from the second; Width=50 there is
    // ignored, so the settings stay valid.
    EXPECT_EQ(ReadNoteSettings(note), s(true, 0, 0, 300, 200, true, false, 0, 1));
    WriteIni("[note_b.txt]\nWidth=500\nHeight=500\n");
    EXPECT_EQ(ReadNoteSettings(note), TNoteSettings()); // no section
    // A section is looked up only by the note's own file name.
    EXPECT_EQ(ReadNoteSettings(Note("note_b.txt")).Width, 500);
}

TEST_F(NotesTest, WriteEraseAndLastColorKeepTheRest) {
    TNoteSettings a{true, -10, 20, 300, 250, false, true, -14, 3};
    WriteNoteSettings(Note("note_a.txt"), a);
    EXPECT_EQ(ReadNoteSettings(Note("note_a.txt")), a);
    // A first write with no notes.ini creates it with just this section, keys in a fixed order.
    EXPECT_EQ(
        ReadAll(NotesIniPath()),
        "[note_a.txt]\nLeft=-10\nTop=20\nWidth=300\nHeight=250\nOnTop=0\nOpen=1\nFontHeight=-14\nColor=3\n");

    WriteIni(
        "; "
        "mine\n[Allgemein]\nLastColor=2\nOther=x\n[note_a.txt]\nExtra=keep\nWidth=1\n[note_b.txt]\nOpen=1\n");
    // The last colour lives in [Allgemein] beside the note sections.
    EXPECT_EQ(ReadLastColor(), 2);
    WriteLastColor(5);
    a.Width = 120;
    // Rewriting keeps the comment, the other sections and the unknown key; Width is replaced in
    // place and the missing keys are appended after it.
    WriteNoteSettings(Note("note_a.txt"), a);
    EXPECT_EQ(ReadLastColor(), 5);
    EXPECT_EQ(ReadNoteSettings(Note("note_a.txt")), a);
    EraseNoteSettings(Note("note_b.txt"));
    EraseNoteSettings(Note("note_none.txt")); // no section: nothing happens
    // note_b's section is gone as a whole, while [Allgemein] still holds Other=x.
    EXPECT_EQ(ReadAll(NotesIniPath()),
              "; mine\n[Allgemein]\nLastColor=5\nOther=x\n[note_a.txt]\nExtra=keep\nWidth=120\n"
              "Left=-10\nTop=20\nHeight=250\nOnTop=0\nOpen=1\nFontHeight=-14\nColor=3\n");

    QFile::remove(NotesIniPath());
    // With no notes.ini the last colour reads as 0.
    EXPECT_EQ(ReadLastColor(), 0);
    EraseNoteSettings(Note("note_a.txt")); // no notes.ini: nothing is created
    EXPECT_FALSE(QFileInfo::exists(NotesIniPath()));
}

TEST_F(NotesTest, TrashCountsUpAndDropsTheSection) {
    const QString a = Note("note_a.txt");
    WriteAll(a, "third a");
    WriteAll(TrashDir() + "note_a.txt", "first a");
    WriteAll(TrashDir() + "note_a_2.txt", "second a");
    WriteNoteSettings(a, TNoteSettings());
    WriteNoteSettings(Note("note_b.txt"), TNoteSettings());

    EXPECT_TRUE(MoveNoteToTrash(a));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(ReadAll(TrashDir() + "note_a_3.txt"), "third a");
    EXPECT_EQ(ReadAll(TrashDir() + "note_a.txt"), "first a");
    const TIniFile ini(ReadAll(NotesIniPath()));
    // Only the trashed note's section is dropped from notes.ini.
    EXPECT_EQ(ini.SectionNames(), QStringList({"note_b.txt"}));

    // A missing note or a folder under a note name gives false rather than an exception.
    EXPECT_FALSE(MoveNoteToTrash(a)); // gone
    ASSERT_TRUE(QDir().mkpath(Note("note_dir.txt")));
    EXPECT_FALSE(MoveNoteToTrash(Note("note_dir.txt")));

    // First trash of a note makes the folder.
    QDir(TrashDir()).removeRecursively();
    WriteAll(Note("note_c"), "no extension");
    // The trash folder is made again when needed, and a name without an extension gets its counter
    // at the end, as note_c_2.
    EXPECT_TRUE(MoveNoteToTrash(Note("note_c")));
    WriteAll(Note("note_c"), "again");
    EXPECT_TRUE(MoveNoteToTrash(Note("note_c")));
    EXPECT_EQ(ReadAll(TrashDir() + "note_c_2"), "again");
}

TEST_F(NotesTest, OpenNotesInSectionOrderWhenTheirFilesExist) {
    // Lists, in the order of the ini sections, each note whose section has Open set and whose file
    // exists as a regular file directly in the notes folder.
    EXPECT_TRUE(ListOpenNotes().isEmpty()); // no notes.ini
    for (const char* name : {"note_c.txt", "note_a.txt", "note_b.txt", "note_d.txt"})
        WriteAll(Note(name), "x");
    ASSERT_TRUE(QDir().mkpath(Note("note_dir.txt")));
    WriteAll(Dir.path() + "/note_outside.txt", "not in the notes folder");
    // Skipped: [Allgemein], the note without a file, the folder, and both names containing "..",
    // even though trash/../note_d.txt points at an existing note. Open=1x counts as open, as in
    // reading, and NOTE_C.TXT repeats note_c, which is listed once.
    WriteIni("[Allgemein]\nOpen=1\n"
             "[note_c.txt]\nOpen=1\n"
             "[note_gone.txt]\nOpen=1\n"
             "[note_a.txt]\nOpen=0\n"
             "[note_dir.txt]\nOpen=1\n"
             "[trash/../note_d.txt]\nOpen=1\n"
             "[../note_outside.txt]\nOpen=1\n"
             "[note_b.txt]\nOpen=1x\n"
             "[NOTE_C.TXT]\nOpen=1\n"
             "[note_a.txt]\nOpen=1\n");
    // The second [note_a.txt] does not count: its first Open wins, as for reading.
    EXPECT_EQ(ListOpenNotes(), QStringList({Note("note_c.txt"), Note("note_b.txt")}));
}

// Six processes each create eight notes with the same time, so every name collides and needs a
// counter, and all of them rewrite notes.ini at once; afterwards each of the 48 notes must exist
// with its own text and its own settings.
TEST_F(NotesTest, ConcurrentProcessesLoseNoNoteAndNoSetting) {
    constexpr int Processes = 6;
    constexpr int Rounds = 8;
    const QDateTime t = Local(2026, 5, 1, 9, 0, 0);
    // All children wait at this pipe and start together when it closes, so
    // that they really pick names and rewrite notes.ini at the same moment.
    int start[2];
    // A child's read returns 0 only when every write end is closed in every process, so each child
    // closes its own copy and the parent closes the last one after forking them all.
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < Processes; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child ends with _exit, so gtest's exit handlers and the parent's copied test state
        // never run in it; status 1 reports any exception to the parent.
        if (pid == 0) {
            int status = 0;
            ::close(start[1]);
            char c;
            while (::read(start[0], &c, 1) > 0) {
            }
            try {
                for (int i = 0; i < Rounds; ++i) {
                    // The text doubles as a key: for "p3 n5", mid(1,1) gives the process 3 and
                    // mid(4) gives the round 5, which the checks below read back.
                    const QString path = CreateNote(QStringLiteral("p%1 n%2").arg(p).arg(i), t, true, p);
                    TNoteSettings s;
                    s.Width = 1000 + p;
                    s.Height = 100 + i;
                    WriteNoteSettings(path, s);
                    // All rounds of one process write this shared section, so only the last
                    // round's Height, 100 + 7, may remain.
                    WriteNoteSettings(Note(QStringLiteral("note_p%1.txt").arg(p)), s);
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Fails for a child that threw or did not exit normally.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TNoteInfoArray notes = ListNotes();
    // 48 distinct notes means no two creations took the same name.
    ASSERT_EQ(notes.size(), Processes * Rounds);
    QSet<QString> titles;
    for (const TNoteInfo& note : notes) {
        titles.insert(note.Title);
        const TNoteSettings s = ReadNoteSettings(note.FileName);
        const int p = note.Title.mid(1, 1).toInt();
        // A setting lost to a concurrent rewrite of notes.ini would show up here as a default
        // Width or Height.
        EXPECT_EQ(s.Width, 1000 + p) << note.FileName.toStdString();
        EXPECT_EQ(s.Height, 100 + note.Title.mid(4).toInt()) << note.FileName.toStdString();
    }
    EXPECT_EQ(titles.size(), Processes * Rounds);
    for (int p = 0; p < Processes; ++p)
        EXPECT_EQ(ReadNoteSettings(Note(QStringLiteral("note_p%1.txt").arg(p))).Height, 100 + Rounds - 1);
}

TEST_F(NotesTest, ReadOnlyFolderGivesFileErrors) {
    WriteAll(Note("note_a.txt"), "a");
    WriteIni("[note_a.txt]\nOpen=1\n");
    // The temporary folder gets 0755 so that nobody can reach the notes folder, and the notes
    // folder 0555 so nothing can be created, renamed or removed in it.
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(NotesFolder).constData(), 0555), 0);
    // Root passes every permission check, so the checks run as "nobody".
    const std::string result = AsNobody([&]() -> std::string {
        auto throwsFileError = [](const std::function<void()>& fn) {
            try {
                fn();
            } catch (const EFileError& e) {
                return !e.Message().isEmpty();
            }
            return false;
        };
        const QDateTime t = Local(2026, 1, 1, 0, 0, 0);
        // Every write path must throw EFileError with a message; MoveNoteToTrash instead reports
        // failure by returning false.
        if (!throwsFileError([&] { CreateNote(QStringLiteral("x"), t, true, 0); })) return "CreateNote";
        if (!throwsFileError([&] { WriteNoteSettings(NotesDir() + "note_a.txt", TNoteSettings()); }))
            return "WriteNoteSettings";
        if (!throwsFileError([&] { WriteLastColor(3); })) return "WriteLastColor";
        if (!throwsFileError([&] { SaveNoteText(NotesDir() + "note_new.txt", QStringLiteral("x")); }))
            return "SaveNoteText";
        if (MoveNoteToTrash(NotesDir() + "note_a.txt")) return "MoveNoteToTrash";
        // Reading still works.
        if (ListNotes().size() != 1 || ListOpenNotes().size() != 1) return "reading";
        return {};
    });
    ::chmod(QFile::encodeName(NotesFolder).constData(), 0755);
    // The notes folder was given back write permission first, so the temporary folder can be
    // deleted.
    EXPECT_EQ(result, "");
    EXPECT_EQ(ReadAll(NotesIniPath()), "[note_a.txt]\nOpen=1\n");
    // Hidden files count too, so a leftover temporary or lock file would raise the count above the
    // note and notes.ini.
    EXPECT_EQ(QDir(NotesFolder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A notes.ini that cannot be read reads as no notes.ini at all, so the host
// starts and places notes by default; writes fail rather than replace a file
// whose content is unknown, and a note whose settings cannot be stored is not
// created half.
TEST_F(NotesTest, UnreadableNotesIniReadsAsDefaultsAndIsNeverReplaced) {
    const QByteArray ini = "[Allgemein]\nLastColor=4\n[note_a.txt]\nWidth=300\nHeight=300\nOpen=1\n";
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    // Runs once with notes.ini as a folder and once as a file with mode 0; the notes folder is
    // 0777, so any failure comes from notes.ini alone.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "unreadable");
        QDir(NotesFolder).removeRecursively();
        WriteAll(Note("note_a.txt"), "a");
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(Note("notes.ini/sub")));
        } else {
            WriteIni(ini);
            ASSERT_EQ(::chmod(QFile::encodeName(NotesIniPath()).constData(), 0), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(NotesFolder).constData(), 0777), 0);
        // Taken after the setup, so the later comparison shows exactly what the calls below added.
        const QStringList before = QDir(NotesFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const std::string result = AsNobody([&]() -> std::string {
            const QString a = Note("note_a.txt");
            if (!(ReadNoteSettings(a) == TNoteSettings())) return "settings are not the defaults";
            if (!ListOpenNotes().isEmpty()) return "open notes listed";
            if (ReadLastColor() != 0) return "last colour is not 0";
            if (ListNotes().size() != 1) return "the note is not listed";
            // Each write must throw instead of replacing a notes.ini whose content could not be
            // read.
            if (!ThrowsFileError([&] { WriteNoteSettings(a, TNoteSettings()); })) return "settings written";
            if (!ThrowsFileError([&] { WriteLastColor(2); })) return "last colour written";
            if (!ThrowsFileError([&] { CreateNote("new", Local(2026, 2, 2, 2, 2, 2), true, 1); }))
                return "note created";
            return {};
        });
        EXPECT_EQ(result, "");
        // The only new entry is notes.ini.lock, the lock file beside notes.ini; the failed
        // CreateNote left no note file behind.
        EXPECT_EQ(
            QDir(NotesFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString(),
            (before + QStringList{"notes.ini.lock"}).join(u' ').toStdString());
        ::chmod(QFile::encodeName(NotesIniPath()).constData(), 0644);
        if (!folder) {
            EXPECT_EQ(ReadAll(NotesIniPath()), ini);
        }
        // Trashing needs no settings: the section left behind names no file.
        EXPECT_TRUE(MoveNoteToTrash(Note("note_a.txt")));
    }
}

// One note that cannot be read must not hide the others from the menus; it
// is listed under its file name, and only loading its text fails, so that
// its window never saves an empty text over it.
TEST_F(NotesTest, UnreadableNoteIsListedUnderItsNameAndFailsToLoad) {
    // The folder and the symlink to it are never listed; the mode-0 file is, under its file name
    // as title and with the time from its name.
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    WriteAll(Note("note_2026-01-01_00-00-00.txt"), "readable");
    WriteAll(Note("note_2026-01-02_00-00-00.txt"), "secret");
    ASSERT_EQ(::chmod(QFile::encodeName(Note("note_2026-01-02_00-00-00.txt")).constData(), 0), 0);
    ASSERT_TRUE(QDir().mkpath(Note("note_2026-01-03_00-00-00.txt"))); // a folder
    ASSERT_TRUE(QFile::link(Note("note_2026-01-03_00-00-00.txt"), Note("note_2026-01-04_00-00-00.txt")));

    const std::string result = AsNobody([&]() -> std::string {
        const TNoteInfoArray notes = ListNotes();
        if (FileNames(notes) != QStringList({"note_2026-01-02_00-00-00.txt", "note_2026-01-01_00-00-00.txt"}))
            return "listed: " + FileNames(notes).join(u' ').toStdString();
        if (notes[0].Title != "note_2026-01-02_00-00-00.txt" || notes[1].Title != "readable") return "titles";
        if (notes[0].Created != Local(2026, 1, 2, 0, 0, 0)) return "time of the unreadable note";
        for (const char* name :
             {"note_2026-01-02_00-00-00.txt", "note_2026-01-03_00-00-00.txt", "note_2026-01-04_00-00-00.txt"})
            if (!ThrowsFileError([&] { LoadNoteText(Note(name)); })) return std::string("loaded ") + name;
        return {};
    });
    EXPECT_EQ(result, "");
}

// Devices and pipes under a note's name are never opened (a FIFO would block
// the listing for good, /dev/zero would fill the memory); names that are not
// UTF-8 are listed with their titles.
TEST_F(NotesTest, ListingSkipsDevicesAndPipesAndTakesAnyName) {
    // The link to a regular note is listed like the note itself, which is why "plain" is expected
    // twice.
    WriteAll(Note("note_2026-01-01_00-00-00.txt"), "plain");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Note("note_2026-01-02_00-00-00.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Note("note_2026-01-03_00-00-00.txt")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Note("note_2026-01-03_00-00-00.txt"), Note("note_2026-01-04_00-00-00.txt")));
    ASSERT_TRUE(QFile::link(Note("note_2026-01-01_00-00-00.txt"), Note("note_2026-01-05_00-00-00.txt")));
    const QByteArray odd = QFile::encodeName(NotesDir()) + "note_caf\xe9.txt"; // Latin-1, not UTF-8
    {
        // Created with a raw open so the exact non-UTF-8 byte reaches the file system without Qt
        // re-encoding the name.
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "odd name", 8), 8);
        ::close(fd);
    }
    // In a child with a deadline: a listing that opens the FIFO never returns.
    const std::string result = RunInChild([&]() -> std::string {
        ::alarm(60);
        const TNoteInfoArray notes = ListNotes();
        QStringList titles;
        for (const TNoteInfo& n : notes)
            titles.append(n.Title);
        // Sorted because the odd name carries no time, so its place in the listing depends on its
        // modification time.
        titles.sort();
        if (titles != QStringList({"odd name", "plain", "plain"})) return titles.join(u',').toStdString();
        return NotesExist() ? "" : "NotesExist";
    });
    EXPECT_EQ(result, "");
    ::unlink(odd.constData()); // a name Qt cannot spell back, so its clean-up would miss it
}

TEST_F(NotesTest, FullDiskGivesFileErrorsAndKeepsOldText) {
    ASSERT_TRUE(QDir().mkpath(NotesFolder));
    // A 64 KiB tmpfs over the notes folder.
    const std::string result = WithSmallDisk(NotesFolder, "size=64k", [&]() -> std::string {
        const QString kept = NotesDir() + "note_kept.txt";
        SaveNoteText(kept, QStringLiteral("keep me"));
        const QString big(200 * 1024, u'x');
        try {
            // Must throw and leave no note, not even an empty one, under the name it claimed.
            CreateNote(big, Local(2026, 1, 1, 0, 0, 0), true, 0);
            return "CreateNote filled the disk without an error";
        } catch (const EFileError&) {
        }
        try {
            // Must throw and keep the old text, so the file cannot be truncated before the new
            // text is known to fit.
            SaveNoteText(kept, big);
            return "SaveNoteText filled the disk without an error";
        } catch (const EFileError&) {
        }
        if (LoadNoteText(kept) != "keep me") return "the old text is lost";
        // No empty note is left under the name the failed creation claimed.
        const QStringList names = FileNames(ListNotes());
        if (names != QStringList({"note_kept.txt"})) return "notes left: " + names.join(u',').toStdString();
        return {};
    });
    // rfind with position 0 tests for the "SKIP: " prefix, which means the small disk could not be
    // set up.
    if (result.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
}

TEST(IniSectionNames, FileOrderFirstSpellingOnce) {
    // Section names keep file order and their first spelling, trimmed of spaces; "[b]" repeats "B"
    // in another case, ";[c]" is a comment, "[]" names the empty section, "[d" is not a header,
    // and a key before any header makes no section.
    TIniFile ini(QByteArray("top=level\n[B]\nx=1\n  [ Spaced ]  \n[a]\n[b]\n;[c]\n[]\n[d\n"));
    ini.WriteInteger(QStringLiteral("New"), QStringLiteral("k"), 1);
    // "A" matches the existing "a", so only "New" is appended.
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 1);
    EXPECT_EQ(ini.SectionNames(), QStringList({"B", "Spaced", "a", "", "New"}));
    // Erasing "b" removes the section first spelled "B", because names match in any case.
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_EQ(ini.SectionNames(), QStringList({"Spaced", "a", "", "New"}));
    EXPECT_TRUE(TIniFile().SectionNames().isEmpty());
}

} // namespace
