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
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Length of the valid UTF-8 sequence at p (shortest form, no surrogates, at
// most U+10FFFF), or 0 when the byte there starts none.
int ValidSequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    const auto cont = [&](qsizetype i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0; // a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

bool IsEscapedByte(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

int OpenLockFile(const QString& lockFileName) {
    const QByteArray path = EncodeFileName(lockFileName);
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
} // namespace

namespace {
// QString::fromUtf8 drops a leading byte order mark, which in a name is just
// three more bytes of it.
void AppendUtf8(QString& out, QByteArrayView bytes) {
    static constexpr QByteArrayView bom("\xEF\xBB\xBF", 3);
    while (bytes.startsWith(bom)) {
        out += QChar(0xFEFF);
        bytes = bytes.sliced(3);
    }
    out += QString::fromUtf8(bytes);
}
} // namespace

QString DecodeFileName(QByteArrayView bytes) {
    if (bytes.isValidUtf8() && !bytes.startsWith('\xEF')) return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Valid runs go through Qt's decoder in one piece; only the bytes
        // between them are escaped one by one.
        const unsigned char* run = p;
        while (p < end) {
            const int length = ValidSequenceLength(p, end);
            if (length == 0) break;
            p += length;
        }
        if (p > run) AppendUtf8(out, QByteArrayView(run, p - run));
        if (p < end) out += QChar(char16_t(0xDC00 + *p++));
    }
    return out;
}

QByteArray EncodeFileName(QStringView name) {
    qsizetype escaped = 0;
    for (const QChar c : name)
        if (IsEscapedByte(c.unicode())) ++escaped;
    if (escaped == 0) return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // A high surrogate followed by a low one is a character of its own,
        // never an escaped byte; decoding makes no high surrogates otherwise.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!IsEscapedByte(c)) continue;
        out += name.sliced(start, i - start).toUtf8();
        out += char(c - 0xDC00);
        start = i + 1;
    }
    out += name.sliced(start).toUtf8();
    return out;
}

QString DisplayFileName(const QString& name) {
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString AbsoluteFileName(const QString& name) {
    if (name.isEmpty()) return name;
    QString path = name;
    if (!name.startsWith(u'/')) {
        // The current folder may have such a name too: ask the system, not Qt.
        char buffer[4096];
        const char* cwd = ::getcwd(buffer, sizeof buffer);
        QString folder = cwd ? DecodeFileName(cwd) : QDir::currentPath();
        if (!folder.endsWith(u'/')) folder += u'/';
        path = folder + name;
    }
    // cleanPath works on the characters alone, so the escapes survive it.
    return QDir::cleanPath(path);
}

bool FileExists(const QString& name) {
    struct stat st {};
    return !name.isEmpty() && ::stat(EncodeFileName(name).constData(), &st) == 0;
}

bool IsRegularFile(const QString& name) {
    struct stat st {};
    return !name.isEmpty() && ::stat(EncodeFileName(name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString FileNameFromUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // A file on another host keeps Qt's form ("//host/path"); there are no
    // bytes of ours to keep.
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost")) return url.toLocalFile();
    // The encoded path holds the name's bytes as %XX; toLocalFile would decode
    // them as UTF-8 and lose every byte that is not.
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl UrlFromFileName(const QString& name) {
    if (name.isEmpty()) return {};
    const QByteArray encoded = EncodeFileName(AbsoluteFileName(name)).toPercentEncoding("/");
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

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
    const QByteArray path = EncodeFileName(lockFileName);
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
    const QByteArray p = EncodeFileName(path);
    if (::lstat(p.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

bool EnsurePrivateFolder(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray p = EncodeFileName(path);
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
    const QByteArray path = EncodeFileName(folder.isEmpty() ? QStringLiteral(".") : folder);
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsNonRegularFile(const QString& path) {
    struct stat st {};
    const QByteArray p = EncodeFileName(path);
    if (::stat(p.constData(), &st) != 0) return false;
    return !S_ISREG(st.st_mode);
}

namespace {
// What GLIBC_TUNABLES was before the re-exec, carried across it: "-" when it
// was not set, "+" and the value when it was. The re-executed process puts
// that back at once, so that the tunable never reaches the programs it starts.
const char SavedTunablesVar[] = "MIRVEL_SAVED_GLIBC_TUNABLES";
// The process's name before the re-exec, which would otherwise become "exe"
// after the file it runs (/proc/self/exe): ps, top and killall show and
// match that name.
const char SavedNameVar[] = "MIRVEL_SAVED_NAME";
} // namespace

void ReexecWithHugePageMalloc(char** argv) {
    if (const char* saved = ::getenv(SavedTunablesVar)) {
        // This is the re-executed process: glibc has read its tunables.
        const std::string before(saved);
        ::unsetenv(SavedTunablesVar);
        if (!before.empty() && before[0] == '+')
            ::setenv("GLIBC_TUNABLES", before.c_str() + 1, 1);
        else
            ::unsetenv("GLIBC_TUNABLES");
        if (const char* name = ::getenv(SavedNameVar)) {
            ::prctl(PR_SET_NAME, name);
            ::unsetenv(SavedNameVar);
        }
        return;
    }
    static const char tunable[] = "glibc.malloc.hugetlb";
    const char* current = ::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, tunable)) return; // the user's own choice
    if (::getenv("MIRVEL_NO_HUGEPAGES")) return;
    const std::string before = current ? std::string("+") + current : std::string("-");
    std::string value = current && *current ? std::string(current) + ':' : std::string();
    value += tunable;
    value += "=1";
    if (::setenv(SavedTunablesVar, before.c_str(), 1) != 0) return;
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) {
        ::unsetenv(SavedTunablesVar);
        return;
    }
    char name[16] = {}; // the kernel's limit, with the terminating NUL
    if (::prctl(PR_GET_NAME, name) == 0 && name[0]) ::setenv(SavedNameVar, name, 1);
    ::execv("/proc/self/exe", argv);
    // The re-exec failed (no /proc, say): go on without huge pages, and do not
    // hand the tunable to the programs we start.
    ::unsetenv(SavedTunablesVar);
    ::unsetenv(SavedNameVar);
    if (current)
        ::setenv("GLIBC_TUNABLES", before.c_str() + 1, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

namespace {
int SignalPipe[2] = {-1, -1};
bool TermSignalSeen = false;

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
        TermSignalSeen = true;
        quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool TermSignalReceived() {
    return TermSignalSeen;
}
