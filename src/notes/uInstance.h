// SPDX-License-Identifier: GPL-3.0-or-later
// The notes host's instance identity: one process per notes folder, which
// the others reach over a local socket.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

extern QString InstanceName;
// "MirvelZettel_" + eight upper-case hex digits of the FNV-1a hash of the
// folder (ASCII-lower-cased, with a trailing '/'); empty folder -> empty name.
QString MakeInstanceName(const QString& folder);
void InitInstanceName(const QString& folder);

// ---- The notes host -------------------------------------------------------
// All note windows of one notes folder live in one process, the host. Who
// hosts is decided by an exclusive flock on "<InstanceName>.lock" in the
// user's runtime folder (UserRuntimeFolder); the kernel drops it when the host
// dies, so a crashed host never blocks the next one. The host listens on a
// local socket "<InstanceName>" in the same folder.
//
// Wire format, one or more frames per connection, no reply:
//   offset 0: type,   32-bit signed integer, little-endian
//   offset 4: length, 32-bit unsigned integer, little-endian
//   offset 8: length bytes of data
// Type 1 is the open-note request; its data is the note's path in UTF-8
// (no terminator, no byte-order mark). Every other type is read and dropped.
constexpr qint32 kNoteRequestType = 1;
// A path fits comfortably; a longer frame closes the connection.
constexpr quint32 kMaxHostFrameData = 4096;
// A client must complete each frame within this time after connecting or
// after its previous frame, or it is dropped.
constexpr int kHostClientTimeoutMs = 2000;
// How long SendToHost keeps trying while the lock is held but the host's
// server does not answer yet (a host that is starting up).
constexpr int kSendRetryMs = 2000;

// Makes this process the host when no other process is: true when it is now.
bool TryBecomeHost();
bool IsHost();
// Stops the server, removes its socket and releases the lock. Harmless when
// not hosting.
void StopHost();
// Requests arrive through the sockets' own notifications on the UI thread
// whenever the event loop runs, so no polling timer is needed; this runs the
// pending events and hands every queued request to NoteRequested, for callers
// (and tests) that drive the loop themselves.
void PollNoteRequests();
// Hands an open-note request to the running host of InstanceName. False when
// no host runs (at once), or when the lock is held but no server answers
// within kSendRetryMs, or on any error.
bool SendToHost(const QString& path);
// Starts this program detached as a hidden host: "--zettel" [, "--notiz", path].
bool StartHost(const QString& path);

// The host's side facing the windows: each open-note request that arrives
// comes out of NoteRequested on the UI thread, outside the socket's own
// notifications, so a receiver may open windows, run a nested loop or even
// stop the host. A receiver reports its own failures; an exception it lets
// out drops that request alone.
class TNotesHost : public QObject {
    Q_OBJECT

signals:
    void NoteRequested(const QString& path);
};

// The one host object of this process; it lives until the process ends.
TNotesHost& NotesHost();

// Where the host's lock file and socket live for InstanceName; empty when
// there is no instance name or no private runtime folder.
QString HostLockPath();
QString HostSocketPath();
