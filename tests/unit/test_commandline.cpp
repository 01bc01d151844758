// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's three readers, file names that are not UTF-8, and the
// notes host's instance name.
#include "core/uCommandLine.h"
#include "core/uPlatform.h"
#include "notes/uInstance.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Each test gets a fresh temporary folder holding empty files a.txt, b.txt and "--zettel", plus a
// subfolder "folder". The tests then swap in whole command lines through Args and read them back
// with the parsing functions.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT inside SetUp stops the test, so no case runs against paths in a folder that was
        // never created.
        ASSERT_TRUE(FDir.isValid());
        // A real file named "--zettel" lets the last case of the first test show that a matching
        // option name wins over an existing file.
        for (const char* name : {"a.txt", "b.txt", "--zettel"}) {
            QFile f(FDir.filePath(QLatin1String(name)));
            // Opening write-only creates the file empty, and the QFile closes it when it goes out
            // of scope at the end of each pass.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The folder exists so FirstFileParam can be shown to pass over names that are
        // directories.
        QDir(FDir.path()).mkdir(QStringLiteral("folder"));
    }
    // This only builds a path inside the temporary folder; the name need not exist, as with
    // "missing.txt".
    QString P(const char* name) const { return FDir.filePath(QLatin1String(name)); }
    void Args(QStringList args) {
        // Argument 0 is the program and is never read as an option or a file, so each case lists
        // only the arguments after it.
        args.prepend(QStringLiteral("mirvel"));
        SetCommandLine(args);
    }
    QTemporaryDir FDir;
};
} // namespace

// FirstFileParam returns the first argument that names an existing non-folder and is neither an
// option nor an option's value. Traced: "--notiz a.txt b.txt" gives b.txt because --notiz consumes
// a.txt as its value. "--NOTIZ a.txt" gives nothing, since the upper-case spelling also consumes
// a.txt. "--unknown a.txt b.txt" gives a.txt, because an unknown option takes no value.
TEST_F(CommandLine, FirstFileParamSkipsOptionsValuesFoldersAndMissingNames) {
    struct TCase {
        QStringList Args;
        QString Expected;
    };
    const TCase cases[] = {
        {{}, {}},
        {{P("missing.txt"), P("b.txt")}, P("b.txt")},
        {{P("folder")}, {}},
        {{QString()}, {}},
        {{QStringLiteral("--notiz"), P("a.txt"), P("b.txt")}, P("b.txt")},
        {{QStringLiteral("--NOTIZ"), P("a.txt")}, {}},
        {{QStringLiteral("--notiz")}, {}},
        {{QStringLiteral("--unknown"), P("a.txt"), P("b.txt")}, P("a.txt")},
        {{P("a.txt"), QStringLiteral("--zettel")}, P("a.txt")},
        // A file literally named "--zettel" is an option, never a file.
        {{QStringLiteral("--zettel")}, {}},
    };
    // Args replaces the whole command line each pass, so no case sees the arguments of the one
    // before it.
    for (const TCase& c : cases) {
        Args(c.Args);
        // The failure message joins the arguments so a failing case can be told apart from the
        // others.
        EXPECT_EQ(FirstFileParam(), c.Expected) << c.Args.join(u' ').toStdString();
    }
}

// Traced: "--notiz --zettel" gives --notiz the value "--zettel" even though that word is an
// option. "--ZeTTeL" still matches, "-zettel" with one dash does not, and "--notiz" as the last
// argument has no value, so ParamValue returns an empty string.
TEST_F(CommandLine, OptionsCompareIgnoringAsciiCaseOnly) {
    Args({QStringLiteral("--notiz"), QStringLiteral("--zettel")});
    EXPECT_TRUE(HasParam(QStringLiteral("--zettel")));
    EXPECT_EQ(ParamValue(QStringLiteral("--notiz")), QStringLiteral("--zettel"));
    Args({QStringLiteral("--ZeTTeL")});
    EXPECT_TRUE(HasParam(QStringLiteral("--zettel")));
    Args({QStringLiteral("-zettel")});
    EXPECT_FALSE(HasParam(QStringLiteral("--zettel")));
    Args({QStringLiteral("x"), QStringLiteral("--notiz")});
    EXPECT_EQ(ParamValue(QStringLiteral("--notiz")), QString());
    // Argument 0 is the program, never an option.
    SetCommandLine({QStringLiteral("--zettel")});
    EXPECT_FALSE(HasParam(QStringLiteral("--zettel")));
}

// The names are made and checked as raw bytes, so a decode that lost a byte would show up as a
// missing file.
TEST_F(CommandLine, FirstFileParamFindsNamesThatAreNotUtf8) {
    // Latin-1 names, as an old archive or disk leaves them; the arguments
    // arrive as bytes and are decoded the way main() does.
    const QByteArray folder = QFile::encodeName(FDir.path());
    // The lone byte E9 is not valid UTF-8, so this name cannot be held as plain UTF-8 text.
    const QByteArray latin1 = folder + "/caf\xE9.txt";
    const QByteArray inFolder = folder + "/d\xE9j\xE0/notes.txt";
    // POSIX mkdir takes the bytes as they are; creating the folder from a QString would re-encode
    // the name.
    ASSERT_EQ(::mkdir((folder + "/d\xE9j\xE0").constData(), 0700), 0);
    for (const QByteArray& path : {latin1, inFolder}) {
        // O_EXCL makes the call fail if the name already exists, so each path is known to be newly
        // created.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QString missing = DecodeFileName(folder + "/caf\xE8.txt"); // same as shown, other byte
    struct TCase {
        QStringList Args;
        QByteArray Expected;
    };
    // Expected results in order: the Latin-1 file itself; the file in the non-UTF-8 folder, after
    // the missing name is skipped; nothing for the folder; nothing for the missing name alone.
    const TCase cases[] = {
        {{DecodeFileName(latin1)}, latin1},
        {{missing, DecodeFileName(inFolder)}, inFolder},
        {{DecodeFileName(folder + "/d\xE9j\xE0")}, {}},
        {{missing}, {}},
    };
    for (const TCase& c : cases) {
        Args(c.Args);
        // Comparing after EncodeFileName checks the exact bytes. Percent-encoding keeps the
        // failure message readable.
        EXPECT_EQ(EncodeFileName(FirstFileParam()), c.Expected) << c.Expected.toPercentEncoding().constData();
    }
    // The platform checks must reach the same bytes through the decoded names, or FirstFileParam
    // could not find these files.
    EXPECT_TRUE(FileExists(DecodeFileName(latin1)) && IsRegularFile(DecodeFileName(inFolder)));
    EXPECT_FALSE(FileExists(missing) || IsRegularFile(DecodeFileName(folder + "/d\xE9j\xE0")));
}

// Expected results: Help, Version or Error is chosen by the first option that decides. In "-hv"
// and "-hx" the h comes first, so both give Help. "-zettel" is read as a cluster of one-letter
// options, so z is the invalid one. Errors are stated in the words the cases list.
TEST(ParseCommandLine, ReadsOptionsAndFilesTheGnuWay) {
    using A = TCommandAction;
    struct TCase {
        QStringList Args;
        A Action;
        QString Error;
        QStringList Files;
        bool Host;
        QString Note;
    };
    const QString none;
    // Traced: "--Notes-Host --note --zettel" sets the host flag, and --note takes "--zettel" as
    // its value. "--note=n.txt a.txt" gives the note n.txt and the file a.txt. In "-", "" the
    // empty argument yields no file.
    const TCase cases[] = {
        {{}, A::Run, none, {}, false, none},
        {{"a.txt", "b.txt", "new.txt"}, A::Run, none, {"a.txt", "b.txt", "new.txt"}, false, none},
        {{"-h"}, A::Help, none, {}, false, none},
        {{"a.txt", "--help"}, A::Help, none, {}, false, none},
        {{"-v"}, A::Version, none, {}, false, none},
        {{"--VERSION"}, A::Version, none, {}, false, none},
        {{"-hv"}, A::Help, none, {}, false, none},
        // The first decides: an error before --help is an error.
        {{"--x", "--help"}, A::Error, "unrecognized option '--x'", {}, false, none},
        {{"--help", "--x"}, A::Help, none, {}, false, none},
        {{"-x"}, A::Error, "invalid option -- 'x'", {}, false, none},
        {{"-hx"}, A::Help, none, {}, false, none},
        {{"-zettel"}, A::Error, "invalid option -- 'z'", {}, false, none},
        {{"--note"}, A::Error, "option '--note' requires an argument", {}, false, none},
        {{"--zettel=1"}, A::Error, "option '--zettel' doesn't allow an argument", {}, false, none},
        // The design's German options and their English aliases, any case.
        {{"--zettel", "--notiz", "n.txt"}, A::Run, none, {}, true, "n.txt"},
        {{"--Notes-Host", "--note", "--zettel"}, A::Run, none, {}, true, "--zettel"},
        {{"--note=n.txt", "a.txt"}, A::Run, none, {"a.txt"}, false, "n.txt"},
        // "--" ends the options; "-" alone is a name.
        {{"--", "-h", "--x"}, A::Run, none, {"-h", "--x"}, false, none},
        {{"-", ""}, A::Run, none, {"-"}, false, none},
        // Qt's own options and their values are Qt's, also with two dashes.
        {{"-platform", "xcb", "-session", "id1", "--style=fusion", "-reverse", "a.txt"},
         A::Run,
         none,
         {"a.txt"},
         false,
         none},
        // A launcher's (and our own new windows') file: URLs.
        {{"file:///tmp/a%20b.txt", "file://localhost/tmp/c.txt"},
         A::Run,
         none,
         {"/tmp/a b.txt", "/tmp/c.txt"},
         false,
         none},
    };
    for (const TCase& c : cases) {
        QStringList args = c.Args;
        // The program name is added here, the same way Args does it in the fixture.
        args.prepend(QStringLiteral("mirvel"));
        const TCommandLine r = ParseCommandLine(args);
        const std::string what = c.Args.join(u' ').toStdString();
        EXPECT_EQ(r.Action, c.Action) << what;
        EXPECT_EQ(r.Error, c.Error) << what;
        // Files, host flag and note are compared only for Run; the cases leave them unchecked for
        // the other actions.
        if (c.Action == A::Run) {
            EXPECT_EQ(r.Files, c.Files) << what;
            EXPECT_EQ(r.NotesHost, c.Host) << what;
            EXPECT_EQ(r.Note, c.Note) << what;
        }
    }
}

// An empty reason means the name may be opened. That holds for a missing name too, which becomes a
// new document. A folder, a named pipe and a device each get a message saying what they are.
TEST_F(CommandLine, NameThatIsNoFileSaysWhatItIs) {
    // mkfifo makes a named pipe, so the pipe case checks a real one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(P("fifo")).constData(), 0600), 0);
    EXPECT_EQ(NotOpenableReason(P("a.txt")), QString());
    EXPECT_EQ(NotOpenableReason(P("missing.txt")), QString()); // a new document of that name
    EXPECT_TRUE(NotOpenableReason(P("folder")).contains(QStringLiteral("is a folder")))
        << qPrintable(P("folder"));
    EXPECT_TRUE(NotOpenableReason(P("fifo")).contains(QStringLiteral("named pipe")));
    EXPECT_TRUE(NotOpenableReason(QStringLiteral("/dev/null")).contains(QStringLiteral("device")));
}

TEST_F(CommandLine, FileUrlCarriesNamesThatAreNotUtf8) {
    // A new window gets its file as a URL: the bytes of the name come back.
    const QString name = DecodeFileName(QFile::encodeName(FDir.path()) + "/caf\xE9 &'x.txt");
    // The fully encoded form turns the E9 byte, the space, & and ' into URL text. Passing the URL
    // after "--" keeps it from being read as an option.
    const QString url = UrlFromFileName(name).toString(QUrl::FullyEncoded);
    const TCommandLine r = ParseCommandLine({QStringLiteral("mirvel"), QStringLiteral("--"), url});
    ASSERT_EQ(r.Files.size(), 1);
    // The file's bytes must come back unchanged, not just text that looks the same.
    EXPECT_EQ(EncodeFileName(r.Files[0]), EncodeFileName(name));
}

TEST(FileNames, EveryByteStringSurvivesDecodingAndEncoding) {
    const QByteArray cases[] = {
        "",
        "plain.txt",
        "/tmp/caf\xE9.txt",
        "/d\xE9j\xE0/n.txt",
        "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
        // A byte order mark is three bytes of a name, at its start or later.
        "\xEF\xBB\xBF"
        "bom",
        "\xEF\xBB\xBF\xEF\xBB\xBF",
        "\xE9\xEF\xBB\xBFx",
        "a\xEF\xBB\xBF",
        // Overlong, surrogate, beyond U+10FFFF, cut short, stray continuation.
        "\xC0\x80",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF5\x80",
        "\xE2\x82",
        "x\xF0\x9F\x98",
        "\x80\xBF",
        "\xFF\xFE",
        "\xF0\x9F\x98\x80\xE9",
        "\xEF\xBF\xBE\xEF\xBF\xBD",
    };
    for (const QByteArray& bytes : cases) {
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(name), bytes) << bytes.toPercentEncoding().constData();
        // Only valid UTF-8 that does not begin with the three-byte mark is compared with
        // QString::fromUtf8; every other name just has to round-trip.
        if (QByteArrayView(bytes).isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF")) {
            EXPECT_EQ(name, QString::fromUtf8(bytes)); // valid names decode as ever
        }
    }
    // The fixed seed of 8 makes the 5000 random rounds the same on every run.
    QRandomGenerator random(8);
    for (int round = 0; round < 5000; ++round) {
        // Each name is 0 to 11 bytes long.
        QByteArray bytes(random.bounded(12), '\0');
        for (char& c : bytes)
            c = char(random.bounded(2) ? random.bounded(0x80, 0x100) : random.bounded(0x20, 0x80));
        // ASSERT stops at the first byte string that fails to round-trip, rather than reporting
        // thousands.
        ASSERT_EQ(EncodeFileName(DecodeFileName(bytes)), bytes) << bytes.toPercentEncoding().constData();
    }
}

TEST(FileNames, OddBytesShowAsReplacementCharacters) {
    // Each undecodable byte shows as one U+FFFD, while valid characters, the emoji included, stay
    // as they are.
    EXPECT_EQ(DisplayFileName(DecodeFileName("caf\xE9.txt")), QStringLiteral("caf\uFFFD.txt"));
    EXPECT_EQ(DisplayFileName(DecodeFileName("\xF0\x9F\x98\x80\xE9")), QStringLiteral("\U0001F600\uFFFD"));
    EXPECT_EQ(DisplayFileName(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(FileNames, PathsAndUrlsKeepTheBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString before = QDir::currentPath();
    // With the working folder set to a non-UTF-8 path, relative names must take its bytes.
    // "sub/.." cancels out even though sub does not exist.
    ASSERT_EQ(::chdir(folder.constData()), 0);
    EXPECT_EQ(EncodeFileName(AbsoluteFileName(DecodeFileName("sub/../caf\xE9.txt"))),
              folder + "/caf\xE9.txt");
    // Restoring the working folder keeps later tests from resolving paths inside this temporary
    // one.
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(AbsoluteFileName(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));

    struct TCase {
        const char* Url;
        QByteArray Expected;
    };
    // Each percent-escape gives one raw byte, so %E9 is the single byte E9 and %25 is "%". A URL
    // that is not a file: URL gives an empty name.
    const TCase cases[] = {
        {"file:///tmp/caf%E9.txt", "/tmp/caf\xE9.txt"},
        {"file:///tmp/d%E9j%E0/%C3%A4%20b.txt", "/tmp/d\xE9j\xE0/\xC3\xA4 b.txt"},
        {"file://localhost/tmp/x%FF", "/tmp/x\xFF"},
        {"file:///tmp/100%25", "/tmp/100%"},
        {"https://example.org/caf%E9.txt", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EncodeFileName(FileNameFromUrl(QUrl(QString::fromLatin1(c.Url)))), c.Expected) << c.Url;
    // '#', '?' and a literal "%41" must be escaped in the URL path; otherwise they would come back
    // as a fragment, a query or the letter A.
    for (const QByteArray& path : {QByteArray("/tmp/caf\xE9 #1?.txt"), QByteArray("/\xFF\xFE/%41")}) {
        const QUrl url = UrlFromFileName(DecodeFileName(path));
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_EQ(EncodeFileName(FileNameFromUrl(url)), path);
    }
}

// The name is a fixed prefix plus eight upper-case hex digits. A folder with and without a
// trailing slash gives the same name, and so do spellings that differ only in ASCII case. An empty
// folder gives an empty name.
TEST(InstanceName, HashOfTheNotesFolder) {
    // FNV-1a of "/home/u/notes/".
    EXPECT_EQ(MakeInstanceName(QStringLiteral("/home/u/notes")), QStringLiteral("MirvelZettel_F3194714"));
    EXPECT_EQ(MakeInstanceName(QStringLiteral("/home/u/notes")),
              MakeInstanceName(QStringLiteral("/HOME/U/Notes/")));
    EXPECT_NE(MakeInstanceName(QStringLiteral("/home/u/notes")),
              MakeInstanceName(QStringLiteral("/home/u/note")));
    // Only ASCII letters fold.
    EXPECT_NE(MakeInstanceName(QStringLiteral("/ä")), MakeInstanceName(QStringLiteral("/Ä")));
    EXPECT_EQ(MakeInstanceName(QString()), QString());
    EXPECT_TRUE(MakeInstanceName(QStringLiteral("/x"))
                    .contains(QRegularExpression(QStringLiteral("^MirvelZettel_[0-9A-F]{8}$"))));
}
