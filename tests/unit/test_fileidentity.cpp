// SPDX-License-Identifier: GPL-3.0-or-later
// Telling another program's change of a file from no change at all.
#include "core/uFileIdentity.h"

#include "core/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets the modification time exactly, so that a test never depends on the
// clock having moved between two writes.
void SetMTime(const QString& path, qint64 sec, qint64 nsec) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(sec), long(nsec)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void Symlink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

struct TChange {
    const char* Name;
    std::function<void(const QString& dir, const QString& file)> Apply;
};

} // namespace

TEST(FileIdentity, UnchangedFileKeepsItsIdentity) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    WriteAll(file, "hello");
    const TFileIdentity a = FileIdentity(file);
    EXPECT_EQ(a.State, fsPresent);
    EXPECT_EQ(a.Size, 5);
    EXPECT_TRUE(a == FileIdentity(file));
    // Reading or changing the permissions is no change of the text.
    QFile(file).open(QIODevice::ReadOnly);
    ::chmod(QFile::encodeName(file).constData(), 0600);
    EXPECT_TRUE(a == FileIdentity(file));
}

// Each change leaves every other field as it was, so each row shows that one
// field alone is noticed.
TEST(FileIdentity, EachKindOfChangeIsNoticed) {
    const TChange changes[] = {
        {"same size, one nanosecond later",
         [](const QString&, const QString& f) {
             WriteAll(f, "HELLO");
             SetMTime(f, 1700000000, 500000001);
         }},
        {"longer, same time",
         [](const QString&, const QString& f) {
             WriteAll(f, "hello!");
             SetMTime(f, 1700000000, 500000000);
         }},
        {"atomic replace with the same bytes and time",
         [](const QString& d, const QString& f) {
             const QString tmp = d + QStringLiteral("/a.txt.new");
             WriteAll(tmp, "hello");
             SetMTime(tmp, 1700000000, 500000000);
             ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(f).constData()), 0);
         }},
        {"deleted", [](const QString&, const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
    };
    for (const TChange& change : changes) {
        SCOPED_TRACE(change.Name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        WriteAll(file, "hello");
        SetMTime(file, 1700000000, 500000000);
        const TFileIdentity before = FileIdentity(file);
        change.Apply(dir.path(), file);
        EXPECT_FALSE(before == FileIdentity(file));
    }
}

TEST(FileIdentity, MissingAndUnknown) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    WriteAll(file, "x");
    // Gone, also when a folder on the way is gone or is a file now.
    for (const QString& missing :
         {dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("no/such")),
          file + QStringLiteral("/below")}) {
        SCOPED_TRACE(missing.toStdString());
        const TFileIdentity id = FileIdentity(missing);
        EXPECT_EQ(id.State, fsMissing);
        EXPECT_TRUE(id == FileIdentity(missing));
    }
    // A file we cannot look at is not a deleted file, and never counts as unchanged.
    const QString loop = dir.filePath(QStringLiteral("loop"));
    Symlink(loop, loop);
    const TFileIdentity unknown = FileIdentity(loop);
    EXPECT_EQ(unknown.State, fsUnknown);
    EXPECT_FALSE(unknown == FileIdentity(loop));
}

TEST(FileIdentity, SymlinksLeadToTheFileASaveWrites) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("real/sub"));
    const QString target = dir.filePath(QStringLiteral("real/sub/doc.txt"));
    WriteAll(target, "text");
    // A chain with relative targets: link1 -> real/link2 -> sub/doc.txt.
    const QString link1 = dir.filePath(QStringLiteral("link1"));
    Symlink(QStringLiteral("sub/doc.txt"), dir.filePath(QStringLiteral("real/link2")));
    Symlink(QStringLiteral("real/link2"), link1);
    EXPECT_EQ(SaveTargetPath(link1), target);
    EXPECT_TRUE(FileIdentity(link1) == FileIdentity(target));

    // Pointing the link elsewhere changes the document's file.
    const TFileIdentity before = FileIdentity(link1);
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    WriteAll(other, "text");
    QFile::remove(link1);
    Symlink(other, link1);
    EXPECT_FALSE(before == FileIdentity(link1));

    // A dangling link leads to the file a save creates.
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    Symlink(QStringLiteral("real/new.txt"), dangling);
    EXPECT_EQ(SaveTargetPath(dangling), dir.filePath(QStringLiteral("real/new.txt")));
    EXPECT_EQ(FileIdentity(dangling).State, fsMissing);

    // Plain names come back absolute and clean; a loop gives the name itself.
    const QString loop = dir.filePath(QStringLiteral("loop"));
    Symlink(loop, loop);
    EXPECT_EQ(SaveTargetPath(loop), loop);
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("real"))));
    EXPECT_EQ(SaveTargetPath(QStringLiteral("./sub/../sub/doc.txt")), target);
    QDir::setCurrent(cwd);
}

TEST(FileIdentity, NamesThatAreNotUtf8) {
    // A Latin-1 file behind a Latin-1 link in a Latin-1 folder: looked at and
    // followed by its bytes, never by a look-alike name.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/caf\xE9.txt";
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "text", 4), 4);
    ::close(fd);
    ASSERT_EQ(::symlink("caf\xE9.txt", (folder + "/l\xEDnk").constData()), 0);

    const TFileIdentity id = FileIdentity(DecodeFileName(file));
    EXPECT_EQ(id.State, fsPresent);
    EXPECT_EQ(id.Size, 4);
    EXPECT_TRUE(FileIdentity(DecodeFileName(folder + "/l\xEDnk")) == id);
    EXPECT_EQ(EncodeFileName(SaveTargetPath(DecodeFileName(folder + "/l\xEDnk"))), file);
    EXPECT_EQ(EncodeFileName(SaveTargetPath(DecodeFileName(file))), file);
    EXPECT_EQ(FileIdentity(DecodeFileName(folder + "/caf\xE8.txt")).State, fsMissing);
}
