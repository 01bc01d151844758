// SPDX-License-Identifier: GPL-3.0-or-later
// The notes host: who hosts (a lock across processes), how requests reach it
// over the local socket, and how it copes with clients that misbehave.
#include "core/uPlatform.h"
#include "notes/uInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// The wire format written out by hand, so a byte-order slip in the program
// shows up here instead of agreeing with itself.
QByteArray Frame(qint32 type, const QByteArray& data, qint64 length = -1) {
    const quint32 t = quint32(type);
    const quint32 n = quint32(length < 0 ? data.size() : length);
    QByteArray out;
    for (quint32 v : {t, n})
        for (int shift = 0; shift < 32; shift += 8)
            out.append(char((v >> shift) & 0xFF));
    return out + data;
}

sockaddr_un SocketAddress(const QString& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
    return addr;
}

int RawConnect(const QString& socketPath = HostSocketPath()) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = SocketAddress(socketPath);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// True once the host has closed its end (read gives end of file or an error).
bool ClosedByPeer(int fd) {
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// How long a wait for what must happen may take before the test gives up: a
// loaded machine may be slow, and a passing test never waits this long.
constexpr int kPatienceMs = 30000;

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        PollNoteRequests();
        QThread::msleep(2);
    }
    return true;
}

// A host in a child process (fork): it reports through a pipe whether it won
// and then waits for 's' (StopHost, exit 0) or to be killed.
struct TChildHost {
    pid_t Pid = -1;
    int Control = -1;
    bool Won = false;
};

TChildHost ForkHost() {
    int result[2], control[2];
    if (::pipe(result) != 0 || ::pipe(control) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(result[0]);
        ::close(control[1]);
        const char won = TryBecomeHost() ? 1 : 0;
        (void)!::write(result[1], &won, 1);
        char cmd = 0;
        if (::read(control[0], &cmd, 1) == 1 && cmd == 's') StopHost();
        ::_exit(won ? 0 : 1);
    }
    ::close(result[1]);
    ::close(control[0]);
    char won = 0;
    (void)!::read(result[0], &won, 1);
    ::close(result[0]);
    return {pid, control[1], won == 1};
}

int StopChild(TChildHost& child) {
    (void)!::write(child.Control, "s", 1);
    ::close(child.Control);
    int status = 0;
    ::waitpid(child.Pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KillChild(TChildHost& child) {
    ::kill(child.Pid, SIGKILL);
    ::waitpid(child.Pid, nullptr, 0);
    ::close(child.Control);
}

class InstanceHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "unit_tests";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv); // lives for the process
    }
    void SetUp() override {
        ASSERT_TRUE(FRuntime.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FRuntime.path()).constData(), 0700), 0);
        FOldXdg = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
        InitInstanceName(FRuntime.filePath(QStringLiteral("notes")));
        FReceiver = std::make_unique<QObject>();
        Receive([this](const QString& path) { FReceived << path; });
    }
    void TearDown() override {
        StopHost();
        FReceiver.reset(); // disconnects
        InstanceName.clear();
        if (FOldXdg.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", FOldXdg);
    }
    // Sends a good request as a client of its own and checks that it, and
    // only it, arrives.
    void ExpectServed(const QString& path) {
        FReceived.clear();
        ASSERT_TRUE(SendToHost(path));
        ASSERT_TRUE(WaitFor([&] { return !FReceived.isEmpty(); }, kPatienceMs));
        PollNoteRequests();
        EXPECT_EQ(FReceived, QStringList{path});
        FReceived.clear();
    }

    // Replaces the receiver of the host's requests.
    void Receive(std::function<void(const QString&)> receive) {
        QObject::disconnect(&NotesHost(), &TNotesHost::NoteRequested, FReceiver.get(), nullptr);
        QObject::connect(&NotesHost(), &TNotesHost::NoteRequested, FReceiver.get(), std::move(receive));
    }

    QTemporaryDir FRuntime;
    QByteArray FOldXdg;
    QStringList FReceived;
    std::unique_ptr<QObject> FReceiver;
};
} // namespace

TEST_F(InstanceHost, OnlyOneProcessHostsUntilItStopsOrDies) {
    TChildHost child = ForkHost();
    ASSERT_GT(child.Pid, 0);
    EXPECT_TRUE(child.Won);
    EXPECT_FALSE(TryBecomeHost());
    EXPECT_FALSE(IsHost());
    EXPECT_EQ(StopChild(child), 0);

    ASSERT_TRUE(TryBecomeHost());
    EXPECT_TRUE(IsHost());
    EXPECT_TRUE(TryBecomeHost()); // already the host
    StopHost();
    EXPECT_FALSE(IsHost());
    EXPECT_FALSE(QFileInfo::exists(HostSocketPath()));

    // StopHost gave the lock back: another process can host now. Killed, it
    // leaves its socket file behind, and the next host must replace it.
    child = ForkHost();
    EXPECT_TRUE(child.Won);
    EXPECT_FALSE(TryBecomeHost());
    KillChild(child);
    EXPECT_TRUE(QFileInfo::exists(HostSocketPath()));
    ASSERT_TRUE(TryBecomeHost());
    ExpectServed(QStringLiteral("/notes/after-crash.txt"));
}

TEST_F(InstanceHost, DeliversExactPathsInOrder) {
    ASSERT_TRUE(TryBecomeHost());
    const QString odd = QStringLiteral("/home/jö/Notizen/日本 🙂 \"quoted\" \\ back.txt");
    ExpectServed(odd);

    // Two requests in one connection, the second split across writes.
    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    const QByteArray second = Frame(1, QByteArrayLiteral("/b"));
    ASSERT_TRUE(WriteAll(fd, Frame(1, odd.toUtf8()) + second.left(5)));
    // The first request arrives while the second is still incomplete.
    ASSERT_TRUE(WaitFor([&] { return FReceived.size() == 1; }, kPatienceMs));
    ASSERT_TRUE(WriteAll(fd, second.mid(5)));
    ASSERT_TRUE(WaitFor([&] { return FReceived.size() == 2; }, kPatienceMs));
    EXPECT_EQ(FReceived, (QStringList{odd, QStringLiteral("/b")}));
    ::close(fd);
}

TEST_F(InstanceHost, ReceiverMayStopTheHost) {
    ASSERT_TRUE(TryBecomeHost());
    Receive([this](const QString& path) {
        FReceived << path;
        StopHost();
    });
    ASSERT_TRUE(SendToHost(QStringLiteral("/quit")));
    ASSERT_TRUE(WaitFor([&] { return !FReceived.isEmpty(); }, kPatienceMs));
    PollNoteRequests();
    EXPECT_FALSE(IsHost());
    EXPECT_FALSE(QFileInfo::exists(HostSocketPath()));
    EXPECT_TRUE(TryBecomeHost());
}

// The receiver runs from a queued call of the event loop: a request it fails on
// is dropped alone, and delivery goes on with the next ones.
TEST_F(InstanceHost, AFailingReceiverDropsOnlyItsRequest) {
    ASSERT_TRUE(TryBecomeHost());
    Receive([this](const QString& path) {
        if (path == QLatin1String("/bad")) throw std::runtime_error("no such note");
        FReceived << path;
    });
    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, Frame(1, "/bad") + Frame(1, "/a")));
    ::close(fd);
    bool escaped = false;
    try {
        WaitFor([&] { return !FReceived.isEmpty(); }, kPatienceMs);
    } catch (const std::exception&) {
        escaped = true;
    }
    EXPECT_FALSE(escaped);
    EXPECT_EQ(FReceived, QStringList{"/a"});
    ExpectServed(QStringLiteral("/b"));
}

TEST_F(InstanceHost, BadFramesAreDroppedAndServingGoesOn) {
    ASSERT_TRUE(TryBecomeHost());
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Closes; // the host hangs up on this client
    };
    const TCase cases[] = {
        {"other type", Frame(2, QByteArrayLiteral("/notes/a.txt")), false},
        {"negative type", Frame(-1, QByteArrayLiteral("/notes/a.txt")), false},
        {"empty path", Frame(1, {}), false},
        {"invalid UTF-8", Frame(1, QByteArrayLiteral("/notes/\xff\xfe.txt")), false},
        {"NUL in path", Frame(1, QByteArray("/a\0b", 4)), false},
        {"oversized", Frame(1, QByteArray(int(kMaxHostFrameData) + 1, 'x')), true},
        {"huge length", Frame(1, QByteArrayLiteral("/x"), 0xFFFFFFFFLL), true},
        {"garbage", QByteArrayLiteral("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int fd = RawConnect();
        ASSERT_GE(fd, 0);
        WriteAll(fd, c.Bytes);
        if (c.Closes) {
            EXPECT_TRUE(WaitFor([fd] { return ClosedByPeer(fd); }, kPatienceMs));
        }
        ExpectServed(QStringLiteral("/notes/valid.txt"));
        ::close(fd);
    }
    // The largest path a frame may carry still goes through.
    ExpectServed(QLatin1Char('/') + QString(int(kMaxHostFrameData) - 1, u'n'));
    EXPECT_FALSE(SendToHost(QLatin1Char('/') + QString(int(kMaxHostFrameData), u'n')));
}

TEST_F(InstanceHost, SilentAndSlowClientsAreDropped) {
    ASSERT_TRUE(TryBecomeHost());
    const int silent = RawConnect();
    const int partial = RawConnect();
    ASSERT_GE(silent, 0);
    ASSERT_GE(partial, 0);
    ASSERT_TRUE(WriteAll(partial, Frame(1, QByteArrayLiteral("/never/finished")).left(10)));
    QElapsedTimer t;
    t.start();
    // Meanwhile others are served.
    ExpectServed(QStringLiteral("/notes/meanwhile.txt"));
    ASSERT_TRUE(WaitFor([&] { return ClosedByPeer(silent) && ClosedByPeer(partial); },
                        kHostClientTimeoutMs + kPatienceMs));
    EXPECT_GE(t.elapsed(), kHostClientTimeoutMs - 200);
    EXPECT_TRUE(FReceived.isEmpty());
    ::close(silent);
    ::close(partial);
    ExpectServed(QStringLiteral("/notes/after.txt"));
}

// Many clients at once, most of them idle: a real request among them is
// served in its turn, never dropped while its sender thinks it arrived.
TEST_F(InstanceHost, ManyClientsLoseNoRequest) {
    ASSERT_TRUE(TryBecomeHost());
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        const int fd = RawConnect();
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
        PollNoteRequests(); // the host takes what it can; a full backlog would block the connect
    }
    FReceived.clear();
    ASSERT_TRUE(SendToHost(QStringLiteral("/notes/among-many.txt")));
    // Served at the latest once the idle ones ahead of it have timed out.
    EXPECT_TRUE(WaitFor([&] { return !FReceived.isEmpty(); }, 3 * kHostClientTimeoutMs + kPatienceMs));
    EXPECT_EQ(FReceived, QStringList{QStringLiteral("/notes/among-many.txt")});
    for (const int fd : idle)
        ::close(fd);
    ExpectServed(QStringLiteral("/notes/after-many.txt"));
}

// Another user's client: only root can play one. It reaches the socket
// through a file-system uid of root (the folder is root's and private) while
// its effective uid, which the peer credentials carry, is someone else's.
TEST_F(InstanceHost, ClientsOfOtherUsersAreTurnedAway) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(TryBecomeHost());
    const QString socketPath = HostSocketPath(); // as that user, the folder is not "ours"
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setresuid(65534, 65534, 0) != 0) ::_exit(2);
        ::setfsuid(0);
        const int fd = RawConnect(socketPath);
        if (fd < 0) ::_exit(3);
        const timeval wait{1, 500000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        WriteAll(fd, Frame(1, QByteArrayLiteral("/foreign")));
        char c;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        // The host hung up at once: end of file, or a reset as it left our
        // frame unread. A time-out (EAGAIN) means it kept us.
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kPatienceMs));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    PollNoteRequests();
    EXPECT_TRUE(FReceived.isEmpty());
    ExpectServed(QStringLiteral("/notes/ours.txt"));
}

TEST_F(InstanceHost, SendWithoutHostFailsAtOnce) {
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(SendToHost(QStringLiteral("/notes/a.txt")));
    // A socket file left by a dead host, with the lock free.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = SocketAddress(HostSocketPath());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    EXPECT_FALSE(SendToHost(QStringLiteral("/notes/a.txt")));
    // Waiting for a host would have taken the whole retry time.
    EXPECT_LT(t.elapsed(), kSendRetryMs);
}

// A host holds the lock but its server comes up only later: the request
// waits for it instead of being lost, and the bytes on the wire are the
// documented frame.
TEST_F(InstanceHost, SendWaitsForAHostThatIsStarting) {
    auto lock = TFileLock::TryLock(HostLockPath());
    ASSERT_TRUE(lock);
    const QString socketPath = HostSocketPath();
    QByteArray got;
    std::thread late([&] {
        QThread::msleep(300);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = SocketAddress(socketPath);
        if (::bind(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(server, 4) != 0)
            return;
        const int client = ::accept(server, nullptr, nullptr);
        char buf[256];
        for (ssize_t n; (n = ::read(client, buf, sizeof buf)) > 0;)
            got.append(buf, int(n));
        ::close(client);
        ::close(server);
    });
    QElapsedTimer t;
    t.start();
    const QString path = QStringLiteral("/notes/ä.txt");
    EXPECT_TRUE(SendToHost(path));
    EXPECT_GE(t.elapsed(), 250);
    late.join();
    EXPECT_EQ(got, Frame(1, path.toUtf8()));
    EXPECT_EQ(got.left(8), QByteArray("\x01\x00\x00\x00\x0d\x00\x00\x00", 8));
}

TEST_F(InstanceHost, SendGivesUpOnAHostThatNeverAnswers) {
    auto lock = TFileLock::TryLock(HostLockPath());
    ASSERT_TRUE(lock);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(SendToHost(QStringLiteral("/notes/a.txt")));
    EXPECT_GE(t.elapsed(), kSendRetryMs - 100);
    EXPECT_LT(t.elapsed(), kSendRetryMs + kPatienceMs); // and then it gives up
}

TEST_F(InstanceHost, NoInstanceNameNoHost) {
    InstanceName.clear();
    EXPECT_TRUE(HostSocketPath().isEmpty());
    EXPECT_FALSE(TryBecomeHost());
    EXPECT_FALSE(IsHost());
    EXPECT_FALSE(SendToHost(QStringLiteral("/notes/a.txt")));
}

TEST_F(InstanceHost, RuntimeFolderMustBeOursAndPrivate) {
    const QString good = FRuntime.filePath(QStringLiteral("good"));
    EXPECT_TRUE(EnsurePrivateFolder(good));
    EXPECT_TRUE(EnsurePrivateFolder(good)); // existing and fine
    // A strict umask must not leave the owner locked out of a new folder.
    const mode_t oldMask = ::umask(0277);
    EXPECT_TRUE(EnsurePrivateFolder(FRuntime.filePath(QStringLiteral("masked"))));
    ::umask(oldMask);

    struct TCase {
        const char* Name;
        std::function<QString()> Make;
    };
    const auto folder = [&](const char* name, mode_t mode) {
        const QString p = FRuntime.filePath(QLatin1String(name));
        const QByteArray e = QFile::encodeName(p);
        ::mkdir(e.constData(), 0700);
        ::chmod(e.constData(), mode);
        return p;
    };
    const TCase cases[] = {
        {"mode 0777", [&] { return folder("open", 0777); }},
        {"mode 0750", [&] { return folder("group", 0750); }},
        {"mode 1700", [&] { return folder("sticky", 01700); }},
        {"symlink to a private folder",
         [&] {
             const QString p = FRuntime.filePath(QStringLiteral("link"));
             QFile::link(good, p);
             return p;
         }},
        {"a file",
         [&] {
             const QString p = FRuntime.filePath(QStringLiteral("file"));
             QFile f(p);
             (void)f.open(QIODevice::WriteOnly);
             return p;
         }},
        {"missing parent", [&] { return FRuntime.filePath(QStringLiteral("no/such")); }},
        {"empty", [] { return QString(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString p = c.Make();
        EXPECT_FALSE(IsPrivateFolder(p));
        EXPECT_FALSE(EnsurePrivateFolder(p));
    }
    // Someone else's folder: only root can make one to test with.
    if (::getuid() == 0) {
        const QString theirs = folder("theirs", 0700);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        EXPECT_FALSE(EnsurePrivateFolder(theirs));
    } else {
        EXPECT_FALSE(IsPrivateFolder(QStringLiteral("/")));
    }
}

TEST_F(InstanceHost, RuntimeFolderFallsBackToAPrivateTempFolder) {
    const QByteArray oldTmp = qgetenv("TMPDIR");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString own =
        QDir(tmp.path()).canonicalPath() + QStringLiteral("/mirvel-") + QString::number(::getuid());

    EXPECT_EQ(UserRuntimeFolder(), QDir::cleanPath(FRuntime.path()));
    ::chmod(QFile::encodeName(FRuntime.path()).constData(), 0755);
    EXPECT_EQ(QDir(UserRuntimeFolder()).canonicalPath(), own);
    EXPECT_TRUE(IsPrivateFolder(own));
    qputenv("XDG_RUNTIME_DIR", "relative/dir");
    EXPECT_EQ(QDir(UserRuntimeFolder()).canonicalPath(), own);

    // A folder of that name that is not private is refused, not repaired;
    // the user's cache folder takes over.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path() + QStringLiteral("/c")));
    ::chmod(QFile::encodeName(own).constData(), 0777);
    const QString fallback = cache.path() + QStringLiteral("/c/mirvel-runtime");
    EXPECT_EQ(UserRuntimeFolder(), fallback);
    EXPECT_TRUE(IsPrivateFolder(fallback));
    EXPECT_TRUE(TryBecomeHost());
    EXPECT_TRUE(HostSocketPath().startsWith(fallback + u'/'));
    StopHost();

    // When that one is not private either, there is none.
    ::chmod(QFile::encodeName(fallback).constData(), 0755);
    EXPECT_TRUE(UserRuntimeFolder().isEmpty());
    EXPECT_FALSE(TryBecomeHost());
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);

    ::chmod(QFile::encodeName(FRuntime.path()).constData(), 0700);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST(InstancePlatform, PeerUidOfALocalSocketIsOurs) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    uid_t uid = 12345;
    EXPECT_TRUE(PeerUid(fds[0], uid));
    EXPECT_EQ(uid, ::getuid());
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(PeerUid(-1, uid));
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    EXPECT_FALSE(PeerUid(int(f.handle()), uid));
}
