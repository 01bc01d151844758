// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uFileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

bool TFileIdentity::operator==(const TFileIdentity& other) const {
    if (State == fsUnknown || other.State == fsUnknown || State != other.State) return false;
    if (State == fsMissing) return true;
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           MTimeSec == other.MTimeSec && MTimeNsec == other.MTimeNsec;
}

TFileIdentity FileIdentity(const QString& fileName) {
    TFileIdentity id;
    struct stat st {};
    const QByteArray path = QFile::encodeName(fileName);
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
    QFileInfo info(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    // The kernel gives up after 40 links; so do we, and then save under the name itself.
    for (int depth = 0; depth < 40; ++depth) {
        if (!info.isSymLink()) return info.filePath();
        info.setFile(QDir::cleanPath(info.symLinkTarget()));
    }
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}
