// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files: the raw bytes of a document or note.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <stdexcept>

#include "i18n/uResStr.h"

// Raised by the file operations; Message() carries the system's reason,
// ready to show to the user.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// The user-visible texts of this module.
RESSTR(rsNotRegularFile, "ufileio.rsnotregularfile", "\"%1\" is not a regular file.");
RESSTR(rsFileTooLarge, "ufileio.rsfiletoolarge", "\"%1\" is too large to open (%2; the limit is %3).");
RESSTR(rsUnableToOpenFile, "ufileio.rsunabletoopenfile", "Unable to open file \"%1\": %2");
RESSTR(rsUnableToReadFile, "ufileio.rsunabletoreadfile", "Unable to read file \"%1\": %2");
RESSTR(rsUnableToWriteFile, "ufileio.rsunabletowritefile", "Unable to write file \"%1\": %2");
RESSTR(rsWriteFailedBackupKept, "ufileio.rswritefailedbackupkept",
       "Unable to write file \"%1\": %2\nThe file may be incomplete now; its previous content is kept in "
       "\"%3\".");
RESSTR(rsNotEnoughMemory, "ufileio.rsnotenoughmemory", "Not enough memory to open \"%1\".");

// Largest file the editor takes; bigger files get a clear message instead of
// exhausting memory (the editor needs several copies while loading).
constexpr qint64 MaxFileSize = qint64(1) << 30;

// Reads a regular file whole. Folders, FIFOs and devices are refused before
// anything is read. Throws EFileError with the system's reason.
QByteArray ReadFileBytes(const QString& fileName);

// A regular file read in pieces, with the checks and messages of
// ReadFileBytes: a large file need not be held whole on its way to the
// editor. Every call throws EFileError with the system's reason.
class TFileReader {
public:
    explicit TFileReader(const QString& fileName);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // The size when opened; what Read gives may differ when another program
    // writes the file meanwhile.
    qint64 Size() const { return FSize; }
    // Bytes read since the start.
    qint64 Done() const { return FDone; }
    // Fills buffer with up to max bytes; fewer only at the end of the file.
    // More than MaxFileSize in all is refused as too large.
    qsizetype Read(char* buffer, qsizetype max);
    // The whole file; reading must stand at its start.
    QByteArray ReadAll();
    // Back to the start of the file.
    void Rewind();

private:
    EFileError TooLarge(qint64 size) const;
    QString FFileName;
    int FFd = -1;
    qint64 FSize = 0;
    qint64 FDone = 0;
};

// Replaces the file atomically (temporary file in the same folder, synced,
// renamed over the target, folder synced): afterwards the target holds either
// its old bytes or all new bytes. The new file gets the old one's owner,
// group, mode bits (setuid, setgid and sticky too), ACL and extended
// attributes. Writes through symlinks.
// Where no new file can take the old one's place unnoticed (more hard links,
// an owner or group we cannot give it, metadata we cannot copy, a folder we
// cannot write), the file is rewritten in place: after a complete, synced
// backup copy (beside it, else in the user's cache folder) the new bytes go
// over the old ones, the file is shortened last and synced, and only then the
// backup copy goes.
// Throws EFileError with the system's reason; the old content then stays, or
// when an in-place write failed halfway, the message names the backup copy.
void WriteFileBytes(const QString& fileName, QByteArrayView bytes);
