// SPDX-License-Identifier: GPL-3.0-or-later
// The few calls that are POSIX-specific live here and nowhere else.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <functional>
#include <memory>
#include <sys/types.h>

// File names are bytes here, and not every name is valid UTF-8: a file
// copied from an old disk or an archive may be called "caf\xE9.txt". Qt's own
// conversion (QFile::decodeName/encodeName) turns such bytes into U+FFFD and
// back into other bytes, so the file can neither be opened nor saved again,
// and Qt's folder listings leave it out. Every name that reaches the file
// system goes through this pair instead: valid UTF-8 decodes as usual, and
// each byte that is not part of a valid sequence becomes the lone surrogate
// U+DC80..U+DCFF, which no decoded text contains and which encodes back to
// that very byte. So bytes -> name -> bytes is exact for every name.
// Qt's file classes (QFile, QFileInfo, QSaveFile, QDir,
// QFileSystemWatcher) encode such a name the lossy way: a name that may hold
// these bytes must reach the system through EncodeFileName and POSIX calls.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);
// The name for people: the escaped bytes show as U+FFFD.
QString DisplayFileName(const QString& name);
// The name as a full path relative to the current folder, "." and ".."
// resolved by name (as QFileInfo::absoluteFilePath does, but exact).
QString AbsoluteFileName(const QString& name);
// Whether the name exists / is a regular file (symlinks followed).
bool FileExists(const QString& name);
bool IsRegularFile(const QString& name);
// The path of a file: URL (from a drop or a file dialog) with its bytes as
// they were percent-encoded; empty for URLs that are not local files. And the
// URL for a name, for handing it to a dialog.
QString FileNameFromUrl(const QUrl& url);
QUrl UrlFromFileName(const QString& name);

// An exclusive advisory lock (flock) on a lock file, held for the object's
// lifetime. The kernel drops it when the process dies, so a crash never leaves
// a stale lock behind.
class TFileLock {
public:
    // Blocks until the lock is held, or fails (IsLocked() false) when the lock
    // file cannot be created.
    explicit TFileLock(const QString& lockFileName);
    // Non-blocking variant: null when someone else holds the lock.
    static std::unique_ptr<TFileLock> TryLock(const QString& lockFileName);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool IsLocked() const { return FFd >= 0; }
    // Whether another open of the lock file holds it now. Probes with a
    // shared lock that is dropped at once, so for a few microseconds it can
    // make a concurrent TryLock fail; callers that race it retry briefly.
    static bool IsHeldElsewhere(const QString& lockFileName);

private:
    TFileLock() = default;
    int FFd = -1;
};

// Flushes a folder's entries to disk, so that a rename inside it survives a
// power cut. Errors are ignored: the data itself is already synced.
void SyncFolder(const QString& folder);

// Whether path names something that is not a regular file (a folder, FIFO,
// socket or device). Symlinks are followed. False for a missing path.
bool IsNonRegularFile(const QString& path);

// Large documents live in a few huge buffers (the file's bytes, the editor's
// text and styles). On machines where every fresh 4 KiB page costs a fault,
// filling them takes longer than the work itself; transparent huge pages cut
// the faults 512-fold. glibc only reads its malloc tunables at process start,
// so this sets the tunable and re-executes the program once, with the same
// arguments. Returns only when nothing was to be done or the re-exec failed.
// Called again in the re-executed process, it puts GLIBC_TUNABLES back as the
// user had it (unset, or their own value), so that the file manager, a
// browser or another Mirvel started from here never inherit the tunable, and
// gives the process back its name (not "exe"); call it before anything can
// start a process.
void ReexecWithHugePageMalloc(char** argv);

// The uid of the process at the other end of a connected local socket
// (SO_PEERCRED). False when the descriptor is no such socket.
bool PeerUid(int fd, uid_t& uid);

// Whether path is a real folder (not a symlink) owned by this user with mode
// exactly 0700.
bool IsPrivateFolder(const QString& path);
// Creates path with mode 0700 when missing (its parent must exist), then
// checks it as IsPrivateFolder does: a folder someone else made for us in a
// shared place is refused, never trusted or repaired.
bool EnsurePrivateFolder(const QString& path);
// A folder only this user can enter, for lock files and local sockets:
// $XDG_RUNTIME_DIR when it is set, absolute and private, else
// "<temp>/mirvel-<uid>", else "<cache>/mirvel-runtime" ($XDG_CACHE_HOME or
// ~/.cache), each created when missing. Empty when none is usable.
QString UserRuntimeFolder();

// SIGTERM and SIGHUP end the program in order: the handler only writes to a
// pipe, and quit runs on the user-interface thread when the pipe is read.
// Needs a QCoreApplication.
void QuitOnTermSignals(std::function<void()> quit);
// Whether SIGTERM or SIGHUP has arrived: the session is ending, and nobody
// may be there to answer a question.
bool TermSignalReceived();
