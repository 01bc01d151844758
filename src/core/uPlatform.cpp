// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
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

bool TFileLock::IsHeldElsewhere(const QString& lockFileName) {
    const QByteArray path = QFile::encodeName(lockFileName);
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false; // no lock file: nobody ever took it
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // drops the probe's shared lock
    return held;
}

bool PeerUid(int fd, uid_t& uid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

bool IsPrivateFolder(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (::lstat(p.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

bool EnsurePrivateFolder(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) == 0)
        ::chmod(p.constData(), 0700); // the umask may have taken the owner's bits
    else if (errno != EEXIST)
        return false;
    return IsPrivateFolder(path);
}

QString UserRuntimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && IsPrivateFolder(xdg)) return QDir::cleanPath(xdg);
    const QString own = QDir::tempPath() + QStringLiteral("/mirvel-") + QString::number(::getuid());
    if (EnsurePrivateFolder(own)) return own;
    // Someone else may have taken that name in the shared temporary folder
    // first; the user's cache folder is nobody else's to take.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
        cache = home + QStringLiteral("/.cache");
    }
    const QString fallback = QDir::cleanPath(cache) + QStringLiteral("/mirvel-runtime");
    // A local socket's path holds at most 107 bytes; the host's name adds 22.
    if (QFile::encodeName(fallback).size() + 22 > 107) return {};
    if (!QDir().mkpath(QDir::cleanPath(cache))) return {};
    return EnsurePrivateFolder(fallback) ? fallback : QString();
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

namespace {
int SignalPipe[2] = {-1, -1};

void OnTermSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(SignalPipe[1], &byte, 1);
}
} // namespace

void QuitOnTermSignals(std::function<void()> quit) {
    if (SignalPipe[0] >= 0 || ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char buffer[16];
        while (::read(SignalPipe[0], buffer, sizeof buffer) > 0) {
        }
        quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
