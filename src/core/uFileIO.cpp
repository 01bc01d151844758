// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uFileIO.h"

#include "core/uProgress.h"

#include "core/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    // The descriptor goes on living elsewhere.
    void Release() { FFd = -1; }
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
    // On the name's bytes: Qt's file classes cannot follow a name that is not UTF-8.
    QByteArray path = EncodeFileName(fileName);
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return DecodeFileName(path);
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) return DecodeFileName(path);
        target.truncate(length);
        if (!target.startsWith('/')) target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = target;
    }
    ThrowWriteError(fileName, SystemErrorText(ELOOP));
}

// Extended attributes as name and value. POSIX ACLs are among them
// ("system.posix_acl_access"), so whatever copies these copies the ACL.
using TXattrs = std::vector<std::pair<QByteArray, QByteArray>>;

// Reads every extended attribute the kernel shows us, through list(buffer,
// size) and get(name, buffer, size), the path or descriptor calls. A
// filesystem without them has none; false when some cannot be read.
template <class TList, class TGet> bool ReadXattrs(TList list, TGet get, TXattrs& out) {
    out.clear();
    QByteArray names;
    for (;;) {
        const ssize_t n = list(nullptr, 0);
        if (n < 0) return errno == ENOTSUP;
        if (n == 0) return true;
        names.resize(n);
        const ssize_t got = list(names.data(), size_t(n));
        if (got >= 0) {
            names.resize(got);
            break;
        }
        if (errno != ERANGE) return false; // else one was added meanwhile
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty()) continue;
        QByteArray value;
        for (;;) {
            const ssize_t n = get(name.constData(), nullptr, 0);
            if (n < 0 && errno == ENODATA) break; // removed meanwhile
            if (n < 0) return false;
            value.resize(n);
            const ssize_t got = get(name.constData(), value.data(), size_t(n));
            if (got >= 0) {
                value.resize(got);
                out.emplace_back(name, value);
                break;
            }
            if (errno != ERANGE && errno != ENODATA) return false;
        }
    }
    return true;
}

bool ReadXattrs(const QByteArray& path, TXattrs& out) {
    return ReadXattrs([&](char* buf, size_t size) { return ::listxattr(path.constData(), buf, size); },
                      [&](const char* name, void* buf, size_t size) {
                          return ::getxattr(path.constData(), name, buf, size);
                      },
                      out);
}

bool ReadXattrs(int fd, TXattrs& out) {
    return ReadXattrs(
        [&](char* buf, size_t size) { return ::flistxattr(fd, buf, size); },
        [&](const char* name, void* buf, size_t size) { return ::fgetxattr(fd, name, buf, size); }, out);
}

const QByteArray* FindXattr(const TXattrs& xattrs, const QByteArray& name) {
    for (const auto& [n, value] : xattrs)
        if (n == name) return &value;
    return nullptr;
}

// Gives the new file fd exactly the extended attributes (ACL included) and
// mode bits of the old one; the owner and group are set before, as changing
// them drops setuid, setgid and file capabilities. False when the kernel
// refuses any of it or quietly leaves a bit out (setgid for a group that is
// not ours): the new file would then not be the same file to everyone.
bool CopyMetadata(int fd, const struct stat& old, const TXattrs& oldXattrs) {
    TXattrs have;
    if (!ReadXattrs(fd, have)) return false;
    // A default ACL of the folder gives the new file one the old did not have.
    for (const auto& [name, value] : have)
        if (!FindXattr(oldXattrs, name) && ::fremovexattr(fd, name.constData()) != 0 && errno != ENODATA)
            return false;
    for (const auto& [name, value] : oldXattrs) {
        const QByteArray* now = FindXattr(have, name);
        if (now && *now == value) continue; // the security label the folder gave, say
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0) return false;
    }
    // Last, because setting the ACL rewrites the permission bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Copies the whole content of src (from its start) into dst.
bool CopyContent(int src, int dst) {
    off_t offset = 0;
    bool kernelCopy = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n;
        if (kernelCopy) {
            n = ::copy_file_range(src, &offset, dst, nullptr, size_t(1) << 30, 0);
            if (n < 0 && offset == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                 errno == EBADF)) {
                kernelCopy = false;
                continue;
            }
        } else {
            n = ::pread(src, buffer, sizeof buffer, offset);
            if (n > 0) {
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = ::write(dst, buffer + done, size_t(n - done));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) return false;
                    done += w;
                }
                offset += n;
            }
        }
        if (n == 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// The folder for backup copies of files whose own folder we cannot write,
// private to the user; empty when there is none.
QString CacheBackupFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) return {};
    const QString folder = cache + QStringLiteral("/backup");
    return EnsurePrivateFolder(folder) ? folder : QString();
}

// Writes a complete, synced copy of the file open as fd beside it (when
// besideFolder is given) or else in the user's cache folder, under a name no
// user would choose that mkostemp makes unique: the copy is certainly ours to
// remove later. Empty when none could be written.
QString MakeBackupCopy(int fd, const QString& baseName, const QString& besideFolder) {
    for (int place = 0; place < 2; ++place) {
        const QString folder = place == 0 ? besideFolder : CacheBackupFolder();
        if (folder.isEmpty()) continue;
        QByteArray path =
            EncodeFileName(folder) + '/' + EncodeFileName(baseName).left(200) + ".mirvel-backup-XXXXXX";
        const int raw = ::mkostemp(path.data(), O_CLOEXEC);
        if (raw < 0) continue;
        TFd copy(raw);
        if (CopyContent(fd, copy.Get()) && ::fsync(copy.Get()) == 0) {
            SyncFolder(folder);
            return DecodeFileName(path);
        }
        ::unlink(path.constData());
    }
    return {};
}

// Rewrites an existing file where it is, for when a new file cannot take its
// place. A kill or a failure halfway leaves the new bytes over the old ones,
// never an emptied file, and the backup copy made first holds the old content
// until the new one is synced; a failing save names it.
void WriteInPlace(const QString& fileName, const QString& target, bool folderWritable, QByteArrayView bytes) {
    const QByteArray path = EncodeFileName(target);
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int raw = ::open(path.constData(), O_RDWR | flags);
    const bool readable = raw >= 0;
    if (!readable && errno == EACCES) raw = ::open(path.constData(), O_WRONLY | flags);
    const TFd fd(raw);
    if (fd.Get() < 0) ThrowWriteError(fileName, SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) ThrowWriteError(fileName, SystemErrorText(errno));
    if (!S_ISREG(st.st_mode)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    TXattrs xattrs;
    const bool knowXattrs = ReadXattrs(fd.Get(), xattrs);

    QString backup;
    if (readable && st.st_size > 0) {
        const QFileInfo info(AbsoluteFileName(target));
        backup = MakeBackupCopy(fd.Get(), info.fileName(), folderWritable ? info.absolutePath() : QString());
    }
    auto fail = [&](int err, bool touched) {
        if (touched && !backup.isEmpty())
            throw EFileError(rsWriteFailedBackupKept.Text().arg(fileName, SystemErrorText(err), backup));
        if (!backup.isEmpty()) ::unlink(EncodeFileName(backup).constData());
        ThrowWriteError(fileName, SystemErrorText(err));
    };

    // Room for the longer content first, so that a full disk fails the save
    // before a byte of the file has changed.
    if (bytes.size() > st.st_size) {
        int r;
        do
            r = ::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size()));
        while (r != 0 && errno == EINTR);
        if (r != 0 && (errno == ENOSPC || errno == EDQUOT)) fail(errno, false);
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t w =
            ::pwrite(fd.Get(), bytes.data() + done,
                     size_t(std::min<qsizetype>(bytes.size() - done, ProgressChunk)), off_t(done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail(errno, true);
        if (w == 0) fail(EIO, true);
        done += w;
        ReportProgress(done, bytes.size());
    }
    // Cutting off the rest of the old content comes last: a kill before it
    // leaves the new bytes followed by old ones, never less.
    if (::ftruncate(fd.Get(), off_t(bytes.size())) != 0) fail(errno, true);

    // Writing drops setuid and setgid (for all but root) and file
    // capabilities; put back what we may.
    struct stat now {};
    if (::fstat(fd.Get(), &now) == 0 && (now.st_mode & 07777) != (st.st_mode & 07777) &&
        ::fchmod(fd.Get(), st.st_mode & 07777) != 0) {
        // Not our file: the kernel's choice stands.
    }
    TXattrs remaining;
    if (knowXattrs && ReadXattrs(fd.Get(), remaining)) {
        for (const auto& [name, value] : xattrs)
            if (!FindXattr(remaining, name) &&
                ::fsetxattr(fd.Get(), name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
                // Not ours to set.
            }
    }
    if (::fsync(fd.Get()) != 0) fail(errno, true);
    if (!backup.isEmpty()) ::unlink(EncodeFileName(backup).constData());
}

// Writes a new file beside the target and renames it over the target. An
// existing target's owner, group, mode bits, ACL and extended attributes go
// to the new file first; false, with nothing changed, when they cannot.
bool ReplaceByRename(const QString& fileName, const QString& target, const struct stat* old,
                     const TXattrs& xattrs, QByteArrayView bytes) {
    // Our own temporary file, as QSaveFile makes one (which would turn a name
    // that is not UTF-8 into other bytes): unnamed where the filesystem
    // allows, so that a killed save leaves nothing behind, and named only
    // for the moment of the rename, with a name only Mirvel writes.
    const QByteArray targetPath = EncodeFileName(target);
    const QByteArray folderPath = targetPath.left(std::max<qsizetype>(1, targetPath.lastIndexOf('/')));
    QByteArray tempPath;
    int raw = -1;
    if (::access("/proc/self/fd", X_OK) == 0)
        raw = ::open(folderPath.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = raw >= 0;
    if (!unnamed) {
        tempPath = targetPath + ".mirvel-save-XXXXXX";
        raw = ::mkostemp(tempPath.data(), O_CLOEXEC);
    }
    if (raw < 0) ThrowWriteError(fileName, SystemErrorText(errno));
    const TFd file(raw);
    const int fd = file.Get();
    const auto cancel = [&] {
        if (!tempPath.isEmpty()) ::unlink(tempPath.constData());
    };
    auto fail = [&](int err) {
        cancel();
        ThrowWriteError(fileName, SystemErrorText(err));
    };
    if (old) {
        // Another user's file, or one of a group we are not in, cannot be
        // made anew with its owner and group.
        struct stat tmp {};
        if (::fstat(fd, &tmp) != 0) fail(errno);
        if ((tmp.st_uid != old->st_uid || tmp.st_gid != old->st_gid) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            cancel();
            return false;
        }
    } else if (!unnamed) {
        // A new file gets the mode any program would create it with (the
        // unnamed one has it already).
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
    }
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(std::min<qsizetype>(left, ProgressChunk)));
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (w == 0) fail(EIO);
        p += w;
        left -= w;
        ReportProgress(bytes.size() - left, bytes.size());
    }
    // After the bytes: writing drops setuid, setgid and file capabilities.
    if (old && !CopyMetadata(fd, *old, xattrs)) {
        cancel();
        return false;
    }
    // The bytes must be on disk before the rename.
    if (::fsync(fd) != 0) fail(errno);
    if (unnamed) {
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; tempPath.isEmpty(); ++attempt) {
            QByteArray name =
                targetPath + ".mirvel-save-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                tempPath = name;
            else if (errno != EEXIST || attempt == 16)
                fail(errno);
        }
    }
    if (::rename(tempPath.constData(), targetPath.constData()) != 0) fail(errno);
    return true;
}

} // namespace

TFileReader::TFileReader(const QString& fileName) : FFileName(fileName) {
    // Checked before opening: opening a FIFO blocks until a writer comes, and
    // a device like /dev/zero never ends.
    if (IsNonRegularFile(fileName)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    const QByteArray path = EncodeFileName(fileName);
    // O_NONBLOCK keeps the open from hanging should the path become a FIFO
    // after the check; it changes nothing for a regular file.
    FFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (FFd < 0) throw EFileError(rsUnableToOpenFile.Text().arg(fileName, SystemErrorText(errno)));
    TFd guard(FFd);
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        throw EFileError(rsUnableToOpenFile.Text().arg(fileName, SystemErrorText(errno)));
    if (!S_ISREG(st.st_mode)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    FSize = qint64(st.st_size);
    if (FSize > MaxFileSize) throw TooLarge(FSize);
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
    guard.Release();
}

TFileReader::~TFileReader() {
    ::close(FFd);
}

EFileError TFileReader::TooLarge(qint64 size) const {
    return EFileError(rsFileTooLarge.Text().arg(FFileName, FormatSize(size), FormatSize(MaxFileSize)));
}

qsizetype TFileReader::Read(char* buffer, qsizetype max) {
    qsizetype got = 0;
    while (got < max) {
        const ssize_t r = ::read(FFd, buffer + got, size_t(std::min<qsizetype>(max - got, ProgressChunk)));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EFileError(rsUnableToReadFile.Text().arg(FFileName, SystemErrorText(errno)));
        }
        if (r == 0) break;
        got += r;
        ReportProgress(FDone + got, std::max(FSize, FDone + got));
    }
    // The file may grow while we read, and some (in /proc) report no size.
    FDone += got;
    if (FDone > MaxFileSize) throw TooLarge(FDone);
    return got;
}

void TFileReader::Rewind() {
    if (::lseek(FFd, 0, SEEK_SET) != 0)
        throw EFileError(rsUnableToReadFile.Text().arg(FFileName, SystemErrorText(errno)));
    FDone = 0;
}

QByteArray ReadFileBytes(const QString& fileName) {
    TFileReader reader(fileName);
    return reader.ReadAll();
}

QByteArray TFileReader::ReadAll() {
    QByteArray data(qsizetype(FSize), Qt::Uninitialized);
    const qsizetype got = Read(data.data(), data.size());
    if (got < data.size()) {
        data.truncate(got); // shrank meanwhile
        return data;
    }
    char more[4096];
    for (qsizetype r; (r = Read(more, sizeof more)) > 0;)
        data.append(more, r);
    return data;
}

void WriteFileBytes(const QString& fileName, QByteArrayView bytes) {
    const QString target = AbsoluteFileName(ResolveSymlinks(fileName));
    const QByteArray targetPath = EncodeFileName(target);
    struct stat st {};
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    // Renaming over a device or FIFO would replace it with a plain file.
    if (exists && !S_ISREG(st.st_mode)) throw EFileError(rsNotRegularFile.Text().arg(fileName));
    // A read-only file in a writable folder could be replaced by renaming; the
    // user asked for it to stay as it is.
    if (exists && ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0)
        ThrowWriteError(fileName, SystemErrorText(errno));

    const QString folder = QFileInfo(target).path(); // target is absolute: exact
    const bool folderWritable =
        ::faccessat(AT_FDCWD, EncodeFileName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
    // A new file in its place would leave the other hard links with the old
    // text, could not carry attributes we cannot read, and without a writable
    // folder there is no place for one at all.
    TXattrs xattrs;
    const bool replaceable =
        !exists || (folderWritable && st.st_nlink == 1 && ReadXattrs(targetPath, xattrs));
    if (replaceable && ReplaceByRename(fileName, target, exists ? &st : nullptr, xattrs, bytes))
        SyncFolder(folder);
    else
        WriteInPlace(fileName, target, folderWritable, bytes);
}
