// SPDX-License-Identifier: GPL-3.0-or-later
// What a file on disk is at one moment, so that a change by another program
// can be told from our own saves: the device and inode it lives in, its size
// and its modification time to the nanosecond.
#pragma once

#include <QString>
#include <QtGlobal>

enum class TFileState {
    fsUnknown, // could not be looked at (no permission to search the folder, an I/O error)
    fsMissing, // nothing there: deleted, moved away, or the folder is gone
    fsPresent,
};
using enum TFileState;

struct TFileIdentity {
    TFileState State = fsUnknown;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 MTimeSec = 0;
    qint64 MTimeNsec = 0;

    // Two present identities are equal when all fields agree; two missing
    // ones are equal. An unknown identity equals nothing, not even itself:
    // whoever compares must decide what not knowing means.
    bool operator==(const TFileIdentity& other) const;
};

// The identity of the file a name leads to; symlinks are followed, so a file
// opened through a link is the link's target, as a save writes it.
TFileIdentity FileIdentity(const QString& fileName);

// The file a save of fileName writes: symlinks followed to the end of the
// chain (relative targets against the link's folder), also when the last
// target does not exist yet. Absolute and clean. A loop gives the name itself.
QString SaveTargetPath(const QString& fileName);
