// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uRecovery.h"

#include "core/uPlatform.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Plain constants: the write at exit must not depend on the order in which
// exit() tears down static objects.
constexpr QByteArrayView Magic("Mirvel recovery copy 1\n");
const char* const CopySuffix = ".recovery";
const char* const LockSuffix = ".lock";
const char* const TempSuffix = ".tmp";

// Only names of this shape are ours: "<pid>-<16 hex digits>.<suffix>". A file
// of any other name in the folder is never touched.
bool IsOurName(const QByteArray& name, QByteArray& id) {
    static const QRegularExpression re(QStringLiteral("^([0-9]+-[0-9a-f]{16})\\.(recovery|lock|tmp)$"));
    const auto m = re.match(QString::fromLatin1(name));
    if (!m.hasMatch()) return false;
    id = m.captured(1).toLatin1();
    return true;
}

QByteArray PathOf(const QByteArray& folder, const QByteArray& id, const char* suffix) {
    return folder + '/' + id + suffix;
}

bool WriteAll(int fd, const char* p, qsizetype left) {
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        left -= w;
    }
    return true;
}

// Creates the missing parts of the path with mode 0700 (what the XDG base
// folders ask for), then makes sure the last one is a folder of this user
// that nobody else may enter: the copies hold the user's unsaved text.
bool EnsureFolder(const QByteArray& folder) {
    if (!folder.startsWith('/')) return false;
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
        if (slash < 0) break;
    }
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.constData(), 0700) != 0) return false;
    return true;
}

// Takes the lock file's flock without waiting. The lock counts only if the
// name still leads to the locked file afterwards: someone may have removed
// the file between our open and our flock.
int TakeLockFile(const QByteArray& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::lstat(path.constData(), &named) == 0 &&
            locked.st_ino == named.st_ino && locked.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

bool ReadWholeFile(const QByteArray& path, QByteArray& bytes, struct stat& st) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t r = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (r < 0 && errno == EINTR) continue;
            ok = r > 0;
            if (ok) done += r;
        }
    }
    ::close(fd);
    return ok;
}

bool FileExists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// A relative name means nothing to the next start, which may run elsewhere.
// The program never changes its working folder, so the current one is the
// folder the name was given in.
QByteArray AbsoluteFileName(const QByteArray& name) {
    if (name.isEmpty() || name.startsWith('/')) return name;
    QByteArray cwd(4096, Qt::Uninitialized);
    while (!::getcwd(cwd.data(), size_t(cwd.size()))) {
        if (errno != ERANGE || cwd.size() > (1 << 20)) return name;
        cwd.resize(cwd.size() * 2);
    }
    cwd.truncate(qsizetype(std::strlen(cwd.constData())));
    return cwd + (cwd.endsWith('/') ? "" : "/") + name;
}

TRecoveryCopy* ArmedCopy = nullptr;
} // namespace

QByteArray RecoveryFolder() {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/')) base = qgetenv("HOME") + "/.local/state";
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    return base + "/Mirvel/recovery";
}

QByteArray RecoveryHeader(const TRecoverySnapshot& snapshot) {
    const int ending =
        snapshot.LineEnding >= 0 && snapshot.LineEnding < LineEndingKindCount ? snapshot.LineEnding : 0;
    QByteArray header = Magic.toByteArray();
    header += "pid " + QByteArray::number(qint64(::getpid())) + '\n';
    // File names are bytes and may hold line breaks; percent-encoding keeps
    // every byte and keeps the header one line per field.
    header += "file " + AbsoluteFileName(snapshot.FileName).toPercentEncoding("/") + '\n';
    header += "encoding " + snapshot.Encoding.toPercentEncoding() + '\n';
    header += "lineending " + QByteArray(LineEndingNames[ending]) + '\n';
    header += "length " + QByteArray::number(snapshot.Text.size()) + "\n\n";
    return header;
}

bool ParseRecoveryCopy(const QByteArray& bytes, TRecoveryDocument& document) {
    if (!bytes.startsWith(Magic)) return false;
    const qsizetype end = bytes.indexOf("\n\n", Magic.size() - 1);
    if (end < 0) return false;
    TRecoveryDocument doc;
    bool haveEnding = false;
    qint64 length = -1;
    const QByteArray header = bytes.mid(Magic.size(), end - Magic.size() + 1);
    for (const QByteArray& line : header.split('\n')) {
        if (line.isEmpty()) continue;
        const qsizetype space = line.indexOf(' ');
        if (space < 0) return false;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (key == "file") {
            doc.FileName = QByteArray::fromPercentEncoding(value);
        } else if (key == "encoding") {
            doc.Encoding = QByteArray::fromPercentEncoding(value);
        } else if (key == "lineending") {
            for (int i = 0; i < LineEndingKindCount; ++i)
                if (value == LineEndingNames[i]) {
                    doc.LineEnding = TLineEndingKind(i);
                    haveEnding = true;
                }
        } else if (key == "length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok) return false;
        }
        // Other keys (the writer's pid) are for a person looking at the file.
    }
    const qsizetype textStart = end + 2;
    // A copy that is shorter or longer than it says was not written by us in
    // one piece; it is not offered (and stays where it is).
    if (!haveEnding || length < 0 || bytes.size() - textStart != length) return false;
    doc.Text = bytes.mid(textStart);
    document = std::move(doc);
    return true;
}

TRecoveryCopy::TRecoveryCopy(const QByteArray& folder) : FFolder(folder) {
    // The pid tells a person whose copy it is; the random part keeps a later
    // process with the same pid from ever writing over an older copy.
    FId = QByteArray::number(qint64(::getpid())) + '-' +
          QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    // The lock is taken with the first copy: a process that never holds an
    // unsaved change leaves no trace in the folder.
}

TRecoveryCopy::~TRecoveryCopy() {
    Disarm();
    if (FLockFd < 0) return;
    // Without a copy the lock file has no more use; with one it stays, and
    // the next start finds it unlocked.
    if (!Exists()) ::unlink(PathOf(FFolder, FId, LockSuffix).constData());
    ::close(FLockFd);
}

bool TRecoveryCopy::TakeLock() {
    if (FLockFd >= 0) return true;
    if (!EnsureFolder(FFolder)) return false;
    FLockFd = TakeLockFile(PathOf(FFolder, FId, LockSuffix));
    return FLockFd >= 0;
}

bool TRecoveryCopy::Write(const TRecoverySnapshot& snapshot) {
    // Without the lock another start could take the copy for a dead process's.
    if (!TakeLock() || !EnsureFolder(FFolder)) return false;
    const QByteArray temp = PathOf(FFolder, FId, TempSuffix);
    const QByteArray header = RecoveryHeader(snapshot);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, header.constData(), header.size()) &&
                    WriteAll(fd, snapshot.Text.data(), snapshot.Text.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok ||
        ::rename(temp.constData(), PathOf(FFolder, FId, CopySuffix).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    const int dir = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // the rename must survive a power cut too
        ::close(dir);
    }
    return true;
}

void TRecoveryCopy::Remove() {
    ::unlink(PathOf(FFolder, FId, CopySuffix).constData());
}

bool TRecoveryCopy::Exists() const {
    return FileExists(PathOf(FFolder, FId, CopySuffix));
}

QString TRecoveryCopy::FileName() const {
    return DecodeFileName(PathOf(FFolder, FId, CopySuffix));
}

// Runs inside exit(). By then Qt's own global objects may be gone, so the
// write goes through plain file calls and touches no window.
void WriteArmedRecoveryCopy() {
    TRecoveryCopy* copy = ArmedCopy;
    ArmedCopy = nullptr;
    if (!copy || !copy->FExitSource) return;
    TRecoverySnapshot snapshot;
    if (copy->FExitSource(snapshot)) copy->Write(snapshot);
}

void TRecoveryCopy::ArmAtExit(TSource source) {
    static const bool registered = std::atexit(WriteArmedRecoveryCopy) == 0;
    if (!registered) return;
    FExitSource = std::move(source);
    ArmedCopy = this;
}

void TRecoveryCopy::Disarm() {
    if (ArmedCopy == this) ArmedCopy = nullptr;
    FExitSource = nullptr;
}

TRecoveryOffer::TRecoveryOffer(TRecoveryOffer&& other) noexcept {
    *this = std::move(other);
}

TRecoveryOffer& TRecoveryOffer::operator=(TRecoveryOffer&& other) noexcept {
    if (this == &other) return *this;
    Release();
    FDocument = std::move(other.FDocument);
    FWritten = std::move(other.FWritten);
    FFolder = std::move(other.FFolder);
    FId = std::move(other.FId);
    FLockFd = other.FLockFd;
    other.FLockFd = -1;
    return *this;
}

TRecoveryOffer::~TRecoveryOffer() {
    Release();
}

void TRecoveryOffer::Release() {
    if (FLockFd >= 0) ::close(FLockFd);
    FLockFd = -1;
}

QString TRecoveryOffer::FileName() const {
    return DecodeFileName(PathOf(FFolder, FId, CopySuffix));
}

void TRecoveryOffer::Discard() {
    if (FLockFd < 0) return;
    // The copy goes first: a lock file without a copy is a leftover that
    // anyone may sweep, a copy without its lock file would look orphaned.
    ::unlink(PathOf(FFolder, FId, CopySuffix).constData());
    ::unlink(PathOf(FFolder, FId, LockSuffix).constData());
    Release();
}

std::vector<TRecoveryOffer> ListRecoveryCopies(const QByteArray& folder) {
    std::vector<TRecoveryOffer> offers;
    QList<QByteArray> ids;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            QByteArray id;
            if (IsOurName(QByteArray(entry->d_name), id) && !ids.contains(id)) ids.append(id);
        }
        ::closedir(dir);
    }
    for (const QByteArray& id : ids) {
        const int fd = TakeLockFile(PathOf(folder, id, LockSuffix));
        if (fd < 0) continue; // its process runs, or another start is offering it right now
        // The lock is ours, so its writer is gone: what it left half-written
        // is of no more use.
        ::unlink(PathOf(folder, id, TempSuffix).constData());
        const QByteArray copyPath = PathOf(folder, id, CopySuffix);
        if (!FileExists(copyPath)) {
            ::unlink(PathOf(folder, id, LockSuffix).constData());
            ::close(fd);
            continue;
        }
        TRecoveryOffer offer;
        offer.FFolder = folder;
        offer.FId = id;
        offer.FLockFd = fd;
        QByteArray bytes;
        struct stat st {};
        if (!ReadWholeFile(copyPath, bytes, st) || !ParseRecoveryCopy(bytes, offer.FDocument)) {
            // Not ours in one piece: the copy stays for a person to look at;
            // its lock file protects nothing.
            ::unlink(PathOf(folder, id, LockSuffix).constData());
            continue;
        }
        offer.FWritten =
            QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
        offers.push_back(std::move(offer));
    }
    std::sort(offers.begin(), offers.end(),
              [](const TRecoveryOffer& a, const TRecoveryOffer& b) { return a.Written() > b.Written(); });
    return offers;
}

TChangedRange ChangedRange(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::min(a.size(), b.size());
    auto continuation = [](QByteArrayView t, qsizetype i) {
        return i < t.size() && (uchar(t[i]) & 0xC0) == 0x80;
    };
    TChangedRange r;
    r.Start = std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin();
    while (r.Start > 0 && (continuation(a, r.Start) || continuation(b, r.Start) || a[r.Start - 1] == '\r'))
        --r.Start;
    const qsizetype room = n - r.Start;
    while (r.Tail < room && a[a.size() - 1 - r.Tail] == b[b.size() - 1 - r.Tail])
        ++r.Tail;
    while (r.Tail > 0 && (continuation(a, a.size() - r.Tail) || continuation(b, b.size() - r.Tail) ||
                          a[a.size() - r.Tail] == '\n'))
        --r.Tail;
    return r;
}

QString RecoveryQuestion(const TRecoveryOffer& offer) {
    const QByteArray& name = offer.Document().FileName;
    const QString what =
        name.isEmpty() ? rsRecoverUntitled.Text() : u'"' + DisplayFileName(DecodeFileName(name)) + u'"';
    const QString when = QLocale().toString(offer.Written(), QLocale::ShortFormat);
    return FormatText(rsRecoverQuestion, {when, what});
}
