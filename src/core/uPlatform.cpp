// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uPlatform.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int OpenLockFile(const QString& lockFileName) {
    const QByteArray path = QFile::encodeName(lockFileName);
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
} // namespace

TFileLock::TFileLock(const QString& lockFileName) {
    int fd = OpenLockFile(lockFileName);
    if (fd < 0) return;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    FFd = fd;
}

std::unique_ptr<TFileLock> TFileLock::TryLock(const QString& lockFileName) {
    int fd = OpenLockFile(lockFileName);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TFileLock> lock(new TFileLock());
    lock->FFd = fd;
    return lock;
}

TFileLock::~TFileLock() {
    if (FFd >= 0) ::close(FFd); // closing drops the flock
}

void SyncFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsNonRegularFile(const QString& path) {
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (::stat(p.constData(), &st) != 0) return false;
    return !S_ISREG(st.st_mode);
}

void ReexecWithHugePageMalloc(char** argv) {
    static const char tunable[] = "glibc.malloc.hugetlb";
    const char* current = ::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, tunable)) return; // already set, by us or the user
    if (::getenv("MIRVEL_NO_HUGEPAGES")) return;
    std::string value = current && *current ? std::string(current) + ':' : std::string();
    value += tunable;
    value += "=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // The re-exec failed (no /proc, say): go on without huge pages, and do not
    // hand the tunable to the programs we start.
    if (current)
        ::setenv("GLIBC_TUNABLES", current, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}
