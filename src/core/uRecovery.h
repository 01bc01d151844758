// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies: the unsaved text of a document, kept in the user's state
// folder so that a kill, a logout or a lost display does not take it along.
// Each process writes one copy of its own and holds a lock on it while it
// runs; a later start offers only copies whose process is gone.
#pragma once

#include "core/uLineBreaks.h"
#include "core/uTextFile.h"
#include "i18n/uResStr.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

RESSTR(rsRecoverQuestion, "urecovery.rsrecoverquestion",
       "Mirvel ended on %s while %s had unsaved changes; a copy of them was kept.\n"
       "Restore them now?\n\n"
       "No discards the copy; Cancel keeps it for the next start.");
RESSTR(rsRecoverUntitled, "urecovery.rsrecoveruntitled", "a new document");

// The folder of the copies: $XDG_STATE_HOME/Mirvel/recovery, or
// ~/.local/state/Mirvel/recovery when that variable is unset or relative.
// Bytes, as the environment has them.
QByteArray RecoveryFolder();

// What a copy holds: enough to put the document back as it was.
struct TRecoveryDocument {
    QByteArray FileName; // the path as the file system spells it; empty for a new document
    QByteArray Encoding;
    TLineEndingKind LineEnding = lekCRLF;
    QByteArray Text; // UTF-8, as the editor holds it
};

// The same, with the text borrowed from the editor's buffer, so that a large
// document is written without a copy.
struct TRecoverySnapshot {
    QByteArray FileName;
    QByteArray Encoding;
    TLineEndingKind LineEnding = lekCRLF;
    QByteArrayView Text;
};

// This process's copy. The lock is taken before the first write and held for
// the object's life (the kernel drops it when the process dies); the copy
// itself outlives the object unless Remove() was called.
class TRecoveryCopy {
public:
    explicit TRecoveryCopy(const QByteArray& folder);
    ~TRecoveryCopy();
    TRecoveryCopy(const TRecoveryCopy&) = delete;
    TRecoveryCopy& operator=(const TRecoveryCopy&) = delete;

    // Replaces the copy in one step (temporary file, synced, renamed), with
    // plain file calls only, so that it also works while the process exits.
    // False when the folder is not usable or the write failed; the previous
    // copy then stays.
    bool Write(const TRecoverySnapshot& snapshot);
    void Remove();
    bool Exists() const;
    const QByteArray& Folder() const { return FFolder; }
    // The copy's path, for tests and messages.
    QString FileName() const;

    // Fills the snapshot and returns true when there is something to keep.
    using TSource = std::function<bool(TRecoverySnapshot&)>;
    // From now until Disarm() or destruction, a call of exit() anywhere (the
    // windowing system ends the process that way when its display is gone)
    // writes the copy from source, or leaves the files as they are when
    // source returns false. Only one copy per process is armed.
    void ArmAtExit(TSource source);
    void Disarm();

private:
    bool TakeLock();
    friend void WriteArmedRecoveryCopy();

    QByteArray FFolder;
    QByteArray FId;
    int FLockFd = -1;
    TSource FExitSource;
};

// A copy left by a process that is gone. While the object lives it holds the
// copy's lock, so that no other start offers the same copy at the same time.
class TRecoveryOffer {
public:
    TRecoveryOffer() = default;
    TRecoveryOffer(TRecoveryOffer&& other) noexcept;
    TRecoveryOffer& operator=(TRecoveryOffer&& other) noexcept;
    ~TRecoveryOffer();

    const TRecoveryDocument& Document() const { return FDocument; }
    const QDateTime& Written() const { return FWritten; }
    QString FileName() const;
    // Deletes the copy (restored elsewhere, or deliberately dropped).
    void Discard();

private:
    friend std::vector<TRecoveryOffer> ListRecoveryCopies(const QByteArray& folder);
    void Release();

    TRecoveryDocument FDocument;
    QDateTime FWritten;
    QByteArray FFolder;
    QByteArray FId;
    int FLockFd = -1;
};

// The copies in folder whose process is gone, newest first. Copies of running
// processes are left alone; so are copies that cannot be read as ours. On the
// way, removes the lock and temporary files that processes which are gone
// left without a copy.
std::vector<TRecoveryOffer> ListRecoveryCopies(const QByteArray& folder);

// The question that offers a copy, with its document's name and time.
QString RecoveryQuestion(const TRecoveryOffer& offer);

// Where two texts differ: they share their first Start and their last Tail
// bytes (Start + Tail never exceeds either size). The shared parts never end
// inside a UTF-8 character or between CR and LF, so that replacing only the
// middle leaves whole characters and line breaks in the editor at every step.
struct TChangedRange {
    qsizetype Start = 0;
    qsizetype Tail = 0;
};
TChangedRange ChangedRange(QByteArrayView a, QByteArrayView b);

// The file format, for tests: serialises and parses one copy.
QByteArray RecoveryHeader(const TRecoverySnapshot& snapshot);
bool ParseRecoveryCopy(const QByteArray& bytes, TRecoveryDocument& document);
