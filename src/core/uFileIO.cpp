// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uFileIO.h"

#include "core/uPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemErrorText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString FormatSize(qint64 bytes) {
    return QLocale::system().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

[[noreturn]] void ThrowWriteError(const QString& fileName, const QString& reason) {
    throw EFileError(rsUnableToWriteFile.Text().arg(fileName, reason));
}

// Follows the chain of symlinks, so the save replaces the file the link
// points to and the link itself stays a link. A dangling link gives the path
// it points to: saving creates that file.
QString ResolveSymlinks(const QString& fileName) {
    QFileInfo info(fileName);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    if (info.isSymLink()) ThrowWriteError(fileName, SystemErrorText(ELOOP));
    return info.filePath();
}

} // namespace

QByteArray ReadFileBytes(const QString& fileName) {
    // Checked before opening: opening a FIFO blocks until a writer comes, and
    // a device like /dev/zero never ends.
    if (IsNonRegularFile(fileName)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    const QByteArray path = QFile::encodeName(fileName);
    // O_NONBLOCK keeps the open from hanging should the path become a FIFO
    // after the check; it changes nothing for a regular file.
    TFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) throw EFileError(rsUnableToOpenFile.Text().arg(fileName, SystemErrorText(errno)));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EFileError(rsUnableToOpenFile.Text().arg(fileName, SystemErrorText(errno)));
    if (!S_ISREG(st.st_mode)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    auto tooLarge = [&](qint64 size) {
        return EFileError(rsFileTooLarge.Text().arg(fileName, FormatSize(size), FormatSize(MaxFileSize)));
    };
    if (st.st_size > MaxFileSize) throw tooLarge(st.st_size);
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);

    auto readSome = [&](char* buf, size_t len) -> qsizetype {
        for (;;) {
            const ssize_t r = ::read(fd.Get(), buf, len);
            if (r >= 0) return r;
            if (errno != EINTR)
                throw EFileError(rsUnableToReadFile.Text().arg(fileName, SystemErrorText(errno)));
        }
    };
    const qsizetype size = qsizetype(st.st_size);
    QByteArray data(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < size) {
        const qsizetype r = readSome(data.data() + got, size_t(std::min<qsizetype>(size - got, 1 << 30)));
        if (r == 0) break; // shrank meanwhile
        got += r;
    }
    if (got < size) {
        data.truncate(got);
        return data;
    }
    // The file may have grown, and some (in /proc) report no size at all.
    char more[4096];
    for (;;) {
        const qsizetype r = readSome(more, sizeof more);
        if (r == 0) break;
        if (data.size() + r > MaxFileSize) throw tooLarge(data.size() + r);
        data.append(more, r);
    }
    return data;
}

void WriteFileBytes(const QString& fileName, QByteArrayView bytes) {
    const QString target = ResolveSymlinks(fileName);
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat st {};
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    // Renaming over a device or FIFO would replace it with a plain file.
    if (exists && !S_ISREG(st.st_mode)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    // A read-only file in a writable folder could be replaced by renaming; the
    // user asked for it to stay as it is.
    if (exists && ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0)
        ThrowWriteError(fileName, SystemErrorText(errno));

    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const bool folderWritable =
        ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;

    QSaveFile file(target);
    // Writing in place loses the old content if the save fails halfway, so it
    // is allowed only where no temporary file can be made at all.
    const bool inPlace = exists && !folderWritable;
    file.setDirectWriteFallback(inPlace);
    if (!file.open(QIODevice::WriteOnly)) ThrowWriteError(fileName, file.errorString());
    const int fd = file.handle();
    auto fail = [&](int err) {
        file.cancelWriting();
        ThrowWriteError(fileName, SystemErrorText(err));
    };
    if (exists && !inPlace) {
        // Qt copies the permissions only as far as they mean something to the
        // current user (root gets owner write added to a read-only file), and
        // not the owner; both are put back as they were, where allowed.
        struct stat tmp {};
        if (::fstat(fd, &tmp) == 0 && (tmp.st_uid != st.st_uid || tmp.st_gid != st.st_gid)) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
                // Only root or a member of the group may; the file is then ours.
            }
        }
        if (::fchmod(fd, st.st_mode & 0777) != 0) {
            // The permissions Qt set stay.
        }
    }
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (w == 0) fail(EIO);
        p += w;
        left -= w;
    }
    // commit() neither checks its own flush nor the sync, and a full disk may
    // only show here; the bytes must be on disk before the rename.
    if (!file.flush()) fail(EIO);
    if (::fsync(fd) != 0) fail(errno);
    if (file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        ThrowWriteError(fileName, reason);
    }
    if (!file.commit()) ThrowWriteError(fileName, file.errorString());
    SyncFolder(folder);
}
