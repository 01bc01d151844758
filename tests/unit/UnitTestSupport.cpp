// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnitTestSupport.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool WriteProcFile(const char* path, const std::string& text) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
}
} // namespace

// The report travels through a pipe: the child writes it and calls _exit, and the parent reads to
// end of file before reaping the child. _exit skips atexit handlers and static destructors, so the
// child never runs the test framework's teardown a second time.
std::string RunInChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = fn();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        } catch (...) {
            result = "exception";
        }
        // The loop resumes after a partial write; a write that fails or returns zero ends it and
        // leaves the report cut short.
        const char* p = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t w = ::write(fds[1], p, left);
            if (w <= 0) break;
            p += w;
            left -= size_t(w);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buf[512];
    ssize_t r;
    // read returns 0 only once every write end is closed, and the parent closed its own copy
    // above, so end of file comes when the child exits.
    while ((r = ::read(fds[0], buf, sizeof buf)) > 0)
        result.append(buf, size_t(r));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child itself always exits with status 0, so this suffix appears only when it died from a
    // signal or fn ended the process with another status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (child ended abnormally)";
    return result;
}

bool BecomeNobody() {
    if (::geteuid() != 0) return true;
    // Groups and gid are changed before uid, because once setuid has dropped root the process may
    // no longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

std::string AsNobody(const std::function<std::string()>& fn) {
    return RunInChild([&]() -> std::string { return BecomeNobody() ? fn() : "cannot drop privileges"; });
}

std::string WithSmallDisk(const QString& mountPoint, const char* options,
                          const std::function<std::string()>& fn) {
    return RunInChild([&]() -> std::string {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        // An unprivileged process needs a user namespace to get a mount namespace, and it must
        // write "deny" to setgroups before it may write gid_map.
        if (uid != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return std::string("SKIP: no user namespace: ") + std::strerror(errno);
            // Map ourselves to ourselves, so files keep their owner.
            if (!WriteProcFile("/proc/self/setgroups", "deny") ||
                !WriteProcFile("/proc/self/uid_map",
                               std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                return "SKIP: cannot map the user namespace";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("SKIP: no mount namespace: ") + std::strerror(errno);
        }
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        // The recursive private remount of / keeps this tmpfs from propagating into other mount
        // namespaces; options is handed to tmpfs as its data string.
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options) != 0)
            return std::string("SKIP: cannot mount a tmpfs: ") + std::strerror(errno);
        return fn();
    });
}

qint64 ThreadCpuNanos() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are folded into one nanosecond count.
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
