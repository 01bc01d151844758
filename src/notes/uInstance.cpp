// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/uInstance.h"

#include "core/uAscii.h"
#include "core/uPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <deque>
#include <exception>
#include <unistd.h>

QString InstanceName;

QString MakeInstanceName(const QString& folder) {
    if (folder.isEmpty()) return {};
    QByteArray bytes = folder.toUtf8();
    if (!bytes.endsWith('/')) bytes.append('/');
    quint32 hash = 2166136261u;
    for (char ch : bytes) {
        hash ^= static_cast<unsigned char>(AsciiLower(ch));
        hash *= 16777619u;
    }
    return QStringLiteral("MirvelZettel_") + QString::number(hash, 16).rightJustified(8, u'0').toUpper();
}

void InitInstanceName(const QString& folder) {
    InstanceName = MakeInstanceName(folder);
}

// ---- The notes host -------------------------------------------------------

TNotesHost& NotesHost() {
    // Never freed, like the registry of note windows: requests may still be
    // delivered while static objects are torn down.
    static auto* const host = new TNotesHost;
    return *host;
}

namespace {
constexpr int kHeaderSize = 8;

std::unique_ptr<TFileLock> HostLock;
QPointer<QLocalServer> HostServer;
std::deque<QString> PendingRequests;
bool Delivering = false;

QString HostFile(const QString& suffix) {
    if (InstanceName.isEmpty()) return {};
    const QString folder = UserRuntimeFolder();
    if (folder.isEmpty()) return {};
    return folder + u'/' + InstanceName + suffix;
}

bool PeerIsUs(int fd) {
    uid_t uid = 0;
    return PeerUid(fd, uid) && uid == ::getuid();
}

// Receivers run outside the socket's own signal, so it may open windows, run
// a nested loop or even stop the host without pulling the socket from under
// the code that is reading it.
void DeliverRequests() {
    if (Delivering) return; // the outer call picks up what arrives meanwhile
    Delivering = true;
    while (!PendingRequests.empty()) {
        const QString path = std::move(PendingRequests.front());
        PendingRequests.pop_front();
        // This runs as a queued call, and an exception that reached the event
        // loop would end the host with every note window. A receiver reports
        // what it can to the user; here a failed request is dropped alone, like
        // a bad frame, and the host serves on.
        try {
            emit NotesHost().NoteRequested(path);
        } catch (const std::exception&) {
        }
    }
    Delivering = false;
}

// A request's data becomes a path only when it is non-empty, valid UTF-8 and
// free of NUL bytes; anything else is dropped like a frame of another type.
void QueueRequest(const QByteArray& data) {
    if (data.isEmpty() || data.contains('\0')) return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder.decode(data);
    if (decoder.hasError()) return;
    const bool first = PendingRequests.empty();
    PendingRequests.push_back(std::move(path));
    if (first && HostServer)
        QMetaObject::invokeMethod(HostServer.data(), &DeliverRequests, Qt::QueuedConnection);
}

// One connected client: its unread bytes and its deadline.
void ServeClient(QLocalSocket* socket) {
    auto* buffer = new QByteArray;
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(kHostClientTimeoutMs);
    QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, socket, drop);
    auto read = [socket, buffer, timer, drop] {
        if (socket->state() == QLocalSocket::UnconnectedState && socket->bytesAvailable() == 0) return;
        buffer->append(socket->readAll());
        while (buffer->size() >= kHeaderSize) {
            const auto* head = reinterpret_cast<const uchar*>(buffer->constData());
            const qint32 type = qFromLittleEndian<qint32>(head);
            const quint32 length = qFromLittleEndian<quint32>(head + 4);
            if (length > kMaxHostFrameData) {
                drop();
                return;
            }
            if (buffer->size() < kHeaderSize + qsizetype(length)) break;
            if (type == kNoteRequestType) QueueRequest(buffer->mid(kHeaderSize, length));
            buffer->remove(0, kHeaderSize + length);
            timer->start(); // a whole frame: the next one gets its own time
        }
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, read] {
        read(); // a client that writes and hangs up at once
        socket->deleteLater();
    });
    timer->start();
    read(); // bytes that came with the connection
}

void AcceptClients(QLocalServer* server) {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        // Every client of ours is served: a cap that turned the surplus away
        // would drop real requests while their senders report success. Idle
        // clients free their place within the client timeout.
        if (!PeerIsUs(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ServeClient(socket);
    }
}

std::unique_ptr<TFileLock> TakeHostLock(const QString& lockPath) {
    // A sender's probe (TFileLock::IsHeldElsewhere) holds the lock for a few
    // microseconds; a host starting in that instant must not lose to it.
    for (int attempt = 0;; ++attempt) {
        if (auto lock = TFileLock::TryLock(lockPath)) return lock;
        if (attempt == 2) return nullptr;
        QThread::msleep(2);
    }
}

QByteArray Frame(qint32 type, const QByteArray& data) {
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    auto* head = reinterpret_cast<uchar*>(frame.data());
    qToLittleEndian<qint32>(type, head);
    qToLittleEndian<quint32>(quint32(data.size()), head + 4);
    return frame + data;
}
} // namespace

QString HostLockPath() {
    return HostFile(QStringLiteral(".lock"));
}
QString HostSocketPath() {
    return HostFile(QString());
}

bool TryBecomeHost() {
    if (HostServer) return true;
    const QString lockPath = HostLockPath();
    if (lockPath.isEmpty()) return false;
    std::unique_ptr<TFileLock> lock = TakeHostLock(lockPath);
    if (!lock) return false;
    // Only the lock holder may clear a socket a dead host left behind; listen()
    // itself is no lock (it would replace a live server's socket).
    const QString socketPath = HostSocketPath();
    QLocalServer::removeServer(socketPath);
    auto* server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        delete server;
        return false; // the lock goes with `lock`
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] { AcceptClients(server); });
    HostServer = server;
    HostLock = std::move(lock);
    return true;
}

bool IsHost() {
    return !HostServer.isNull();
}

void StopHost() {
    PendingRequests.clear();
    if (QLocalServer* server = HostServer.data()) {
        HostServer.clear();
        server->close(); // also removes the socket file, while the lock is still ours
        for (QLocalSocket* client : server->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly))
            client->abort();
        // StopHost may run inside a client's notification (a request that ends
        // the host): delete once that has returned.
        server->deleteLater();
    }
    HostLock.reset();
}

void PollNoteRequests() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    DeliverRequests();
}

bool SendToHost(const QString& path) {
    const QString socketPath = HostSocketPath();
    if (socketPath.isEmpty()) return false;
    const QByteArray data = path.toUtf8();
    if (data.isEmpty() || quint32(data.size()) > kMaxHostFrameData) return false;
    const QByteArray frame = Frame(kNoteRequestType, data);
    const QString lockPath = HostLockPath();
    const QDeadlineTimer deadline(kSendRetryMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // The folder is ours alone, but a path is private enough to check
            // whom we hand it to.
            if (!PeerIsUs(int(socket.socketDescriptor()))) return false;
            if (socket.write(frame) != frame.size()) return false;
            socket.flush();
            while (socket.bytesToWrite() > 0)
                if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) return false;
            socket.disconnectFromServer();
            return true;
        }
        // No server answers: with the lock free there is no host at all; with
        // it held, a host is starting and its server will be up in a moment.
        if (!TFileLock::IsHeldElsewhere(lockPath) || deadline.hasExpired()) return false;
        QThread::msleep(qMin<qint64>(50, qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool StartHost(const QString& path) {
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty()) return false;
    QStringList args{QStringLiteral("--zettel")};
    if (!path.isEmpty()) args << QStringLiteral("--notiz") << path;
    return QProcess::startDetached(program, args);
}
