// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uFileIdentity.h"

#include "core/uPlatform.h"

#include <QDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool TFileIdentity::operator==(const TFileIdentity& other) const {
    if (State == fsUnknown || other.State == fsUnknown || State != other.State) return false;
    if (State == fsMissing) return true;
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           MTimeSec == other.MTimeSec && MTimeNsec == other.MTimeNsec;
}

TFileIdentity FileIdentity(const QString& fileName) {
    TFileIdentity id;
    struct stat st {};
    const QByteArray path = EncodeFileName(fileName);
    if (::stat(path.constData(), &st) != 0) {
        // A dangling link and a vanished folder are as missing as the file.
        if (errno == ENOENT || errno == ENOTDIR) id.State = fsMissing;
        return id;
    }
    id.State = fsPresent;
    id.Device = quint64(st.st_dev);
    id.Inode = quint64(st.st_ino);
    id.Size = qint64(st.st_size);
    id.MTimeSec = qint64(st.st_mtim.tv_sec);
    id.MTimeNsec = qint64(st.st_mtim.tv_nsec);
    return id;
}

QString SaveTargetPath(const QString& fileName) {
    // On the name's bytes: Qt's file classes cannot follow a name that is not
    // UTF-8.
    const QString start = AbsoluteFileName(fileName);
    QByteArray path = EncodeFileName(start);
    // The kernel gives up after 40 links; so do we, and then save under the name itself.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return DecodeFileName(path);
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) return DecodeFileName(path);
        target.truncate(length);
        if (!target.startsWith('/')) target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = EncodeFileName(QDir::cleanPath(DecodeFileName(target)));
    }
    return start;
}
