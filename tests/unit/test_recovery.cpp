// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies: written and read back byte for byte, written by exit(),
// offered only when their process is gone and to one start at a time, kept
// private, and nothing but our own leftovers swept.
#include "core/uRecovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TCase {
    const char* Name;
    TRecoveryDocument Doc;
};

QByteArray Bytes(const char* s, qsizetype n) {
    return QByteArray(s, n);
}

class Recovery : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QByteArray Folder() const { return QFile::encodeName(FDir.path()) + "/state/Mirvel/recovery"; }
    // The folder's file names, sorted, one string for readable failures.
    std::string Files() const {
        QStringList names = QDir(QFile::decodeName(Folder())).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names.join(u' ').toStdString();
    }
    static TRecoverySnapshot Snapshot(const TRecoveryDocument& d) {
        return {d.FileName, d.Encoding, d.LineEnding, QByteArrayView(d.Text)};
    }
    // A copy whose writer is gone: the object is destroyed, which drops the
    // lock as the death of its process would, and leaves the copy.
    QString WriteDeadCopy(const TRecoveryDocument& doc) {
        TRecoveryCopy copy(Folder());
        EXPECT_TRUE(copy.Write(Snapshot(doc)));
        return copy.FileName();
    }
};

void ExpectSame(const TRecoveryDocument& a, const TRecoveryDocument& b) {
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.Encoding, b.Encoding);
    EXPECT_EQ(a.LineEnding, b.LineEnding);
    EXPECT_EQ(a.Text, b.Text);
}

TEST_F(Recovery, CopyOfAProcessThatIsGoneComesBackByteForByte) {
    const TCase cases[] = {
        {"new document", {"", "utf8", lekCRLF, "typed\r\ntext"}},
        // File names are bytes: Latin-1, a line break, a percent sign; the
        // text holds a NUL, invalid UTF-8 and what looks like our header.
        {"odd name and text",
         {Bytes("/tmp/caf\xe9\n/50% x.txt", 21), "cp1252", lekLF,
          Bytes("a\0\xff\nlength 3\n\nfile /etc/passwd\n", 32)}},
        {"emptied utf16 file", {"/home/u/empty.txt", "utf16le", lekCR, ""}},
        {"empty encoding id, LF CR file", {"/x", "", lekLFCR, "x\ny"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString copyName = WriteDeadCopy(c.Doc);
        ASSERT_TRUE(QFile::exists(copyName));
        auto offers = ListRecoveryCopies(Folder());
        ASSERT_EQ(offers.size(), 1u);
        ExpectSame(offers[0].Document(), c.Doc);
        EXPECT_LE(qAbs(offers[0].Written().secsTo(QDateTime::currentDateTime())), 60);
        offers[0].Discard();
        EXPECT_EQ(Files(), ""); // copy and lock file both gone
        EXPECT_TRUE(ListRecoveryCopies(Folder()).empty());
    }
}

TEST_F(Recovery, RelativeNameIsStoredAgainstTheWorkingFolder) {
    WriteDeadCopy({"doc/file.txt", "utf8", lekLF, "x"});
    auto offers = ListRecoveryCopies(Folder());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].Document().FileName, QFile::encodeName(QDir::currentPath()) + "/doc/file.txt");
}

// A writer in a child process: it keeps a copy, arms the exit hook with the
// given answer, then waits for the parent's word and calls exit(), the way
// the windowing system ends the program when the display is gone.
pid_t StartWriter(const QByteArray& folder, bool keepAtExit, int& toChild, int& fromChild) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        static const QByteArray later = "typed after the last periodic copy";
        TRecoveryCopy copy(folder);
        copy.Write({"/doc.txt", "utf8", lekLF, "periodic copy"});
        copy.ArmAtExit([keepAtExit](TRecoverySnapshot& s) {
            s = {"/doc.txt", "cp1252", lekCR, later};
            return keepAtExit;
        });
        char c = 'r';
        [[maybe_unused]] auto w = ::write(up[1], &c, 1);
        [[maybe_unused]] auto r = ::read(down[0], &c, 1);
        std::exit(1);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild = down[1];
    fromChild = up[0];
    return pid;
}

TEST_F(Recovery, ExitWritesTheArmedCopyAndARunningProcessKeepsItsOwn) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "source keeps the text" : "source has nothing to keep");
        int toChild = -1, fromChild = -1;
        const pid_t pid = StartWriter(Folder(), keep, toChild, fromChild);
        ASSERT_GT(pid, 0);
        char c = 0;
        ASSERT_EQ(::read(fromChild, &c, 1), 1);
        // While the writer runs, its copy is neither offered nor touched.
        const std::string before = Files();
        EXPECT_EQ(QString::fromStdString(before).split(u' ').size(), 2) << before; // copy and lock file
        EXPECT_TRUE(ListRecoveryCopies(Folder()).empty());
        EXPECT_EQ(Files(), before);

        ASSERT_EQ(::write(toChild, "q", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        ::close(toChild);
        ::close(fromChild);

        auto offers = ListRecoveryCopies(Folder());
        ASSERT_EQ(offers.size(), 1u);
        if (keep)
            ExpectSame(offers[0].Document(),
                       {"/doc.txt", "cp1252", lekCR, "typed after the last periodic copy"});
        else
            ExpectSame(offers[0].Document(), {"/doc.txt", "utf8", lekLF, "periodic copy"});
        offers[0].Discard();
    }
}

TEST_F(Recovery, DisarmedOrRemovedCopyIsNotWrittenAtExit) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        TRecoveryCopy removed(Folder());
        removed.Write({"/a", "utf8", lekLF, "saved meanwhile"});
        removed.Remove();
        TRecoveryCopy disarmed(Folder());
        disarmed.ArmAtExit([](TRecoverySnapshot& s) {
            s = {"/b", "utf8", lekLF, "never"};
            return true;
        });
        disarmed.Disarm();
        std::exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(ListRecoveryCopies(Folder()).empty());
}

TEST_F(Recovery, TwoStartsNeverOfferTheSameCopy) {
    WriteDeadCopy({"/a.txt", "utf8", lekLF, "text"});
    {
        auto first = ListRecoveryCopies(Folder());
        ASSERT_EQ(first.size(), 1u);
        // The first start still asks its user: the second gets nothing.
        EXPECT_TRUE(ListRecoveryCopies(Folder()).empty());
        // The first user answers Cancel: the copy stays for the next start.
    }
    auto third = ListRecoveryCopies(Folder());
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].Document().Text, "text");
}

TEST_F(Recovery, EveryProcessWritesItsOwnCopyNewestFirst) {
    // Two writers of one process stand for two processes whose pids are the
    // same (a pid comes round again): neither overwrites the other's copy.
    const QString older = WriteDeadCopy({"/a", "utf8", lekLF, "older"});
    const QString newer = WriteDeadCopy({"/b", "utf8", lekLF, "newer"});
    ASSERT_NE(older, newer);
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(older).constData(), times, 0), 0);
    auto offers = ListRecoveryCopies(Folder());
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].Document().Text, "newer");
    EXPECT_EQ(offers[1].Document().Text, "older");
    EXPECT_TRUE(offers[0].Written() > offers[1].Written());
}

TEST_F(Recovery, FolderAndCopiesArePrivate) {
    const QString folder = QFile::decodeName(Folder());
    const QString copy = WriteDeadCopy({"/a", "utf8", lekLF, "secret"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A folder of ours that others may enter is closed before anything is written.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    WriteDeadCopy({"/b", "utf8", lekLF, "more"});
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Someone else's folder in our place is not used at all.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    TRecoveryCopy copyInForeignFolder(Folder());
    EXPECT_FALSE(copyInForeignFolder.Write({"/c", "utf8", lekLF, "not here"}));
    EXPECT_FALSE(copyInForeignFolder.Exists());
}

TEST_F(Recovery, SweepsOnlyLeftoversOfOurOwnThatNobodyHolds) {
    const QDir dir(QFile::decodeName(Folder()));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The user's own files and names that merely look like ours.
    const QStringList foreign = {QStringLiteral("notes.txt"), QStringLiteral("12-abc.recovery"),
                                 QStringLiteral("12-0123456789abcdef.recovery.bak"),
                                 QStringLiteral("12-0123456789ABCDEF.tmp")};
    for (const QString& name : foreign)
        put(name.toLatin1().constData(), "mine");
    // A dead writer's half-written temporary file and lock, without a copy.
    put("77-00000000000000aa.tmp", "half");
    put("77-00000000000000aa.lock", "");
    // A copy that is not in one piece: not offered, and not deleted either.
    const QByteArray whole = RecoveryHeader({"/d", "utf8", lekLF, "0123456789"}) + "0123456789";
    put("78-00000000000000bb.recovery", whole.left(whole.size() - 3));

    EXPECT_TRUE(ListRecoveryCopies(Folder()).empty());
    QStringList expected = foreign;
    expected << QStringLiteral("78-00000000000000bb.recovery");
    expected.sort();
    EXPECT_EQ(Files(), expected.join(u' ').toStdString());
}

TEST_F(Recovery, FolderFollowsXdgStateHome) {
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/u");
    qputenv("XDG_STATE_HOME", "/var/st\xe9/");
    EXPECT_EQ(RecoveryFolder(), QByteArray("/var/st\xe9/Mirvel/recovery"));
    qputenv("XDG_STATE_HOME", "relative/state"); // not absolute: ignored, as the XDG rules ask
    EXPECT_EQ(RecoveryFolder(), QByteArray("/home/u/.local/state/Mirvel/recovery"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryFolder(), QByteArray("/home/u/.local/state/Mirvel/recovery"));
    qputenv("HOME", savedHome);
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
}

TEST_F(Recovery, QuestionNamesTheDocument) {
    WriteDeadCopy({"/home/u/plan.txt", "utf8", lekLF, "x"});
    auto offers = ListRecoveryCopies(Folder());
    ASSERT_EQ(offers.size(), 1u);
    const QString question = RecoveryQuestion(offers[0]);
    EXPECT_TRUE(question.contains(QStringLiteral("\"/home/u/plan.txt\""))) << question.toStdString();
    offers[0].Discard();
    WriteDeadCopy({"", "utf8", lekLF, "x"});
    offers = ListRecoveryCopies(Folder());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_TRUE(RecoveryQuestion(offers[0]).contains(QStringLiteral("a new document")));
}

} // namespace

namespace {
TEST(ChangedRange, ReplacingTheMiddleGivesTheNewTextWithoutSplittingCharactersOrBreaks) {
    const struct {
        QByteArray A, B;
        qsizetype Start, Tail;
    } cases[] = {
        {"same", "same", 4, 0},
        {"", "new", 0, 0},
        {"old", "", 0, 0},
        {"abcdef", "abXYdef", 2, 3},
        {"abcdef", "abef", 2, 2},
        {"aaaa", "aaaaaa", 4, 0}, // the shared parts never overlap
        // "é" and "è" share their first byte: the change starts before it.
        {"caf\xc3\xa9!", "caf\xc3\xa8!", 3, 1},
        // A break that loses or gains half of its CR LF is replaced whole.
        {"x\r\ny", "x\ry", 1, 1},
        {"x\ry", "x\r\ny", 1, 1},
        {"x\r\n", "x\n", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.A.toStdString() + " -> " + c.B.toStdString());
        const TChangedRange r = ChangedRange(c.A, c.B);
        EXPECT_EQ(r.Start, c.Start);
        EXPECT_EQ(r.Tail, c.Tail);
        const QByteArray rebuilt =
            c.A.left(r.Start) + c.B.mid(r.Start, c.B.size() - r.Start - r.Tail) + c.A.right(r.Tail);
        EXPECT_EQ(rebuilt, c.B);
    }
}
} // namespace
