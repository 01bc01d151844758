// SPDX-License-Identifier: GPL-3.0-or-later
// The few calls that are POSIX-specific live here and nowhere else.
#pragma once

#include <QString>
#include <memory>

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
void ReexecWithHugePageMalloc(char** argv);
