// SPDX-License-Identifier: GPL-3.0-or-later
// The document the main window edits, without the window: its file, the bytes
// last read or written, how they are decoded (encoding, line ending) and the
// file as we last saw it on disk. The editor holds the text; this object turns
// file bytes into the text the editor takes and the editor's text back into
// file bytes.
#pragma once

#include "core/uFileIdentity.h"
#include "core/uLineBreaks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What the document's file looks like now, against what we last read or wrote.
enum class TDiskChange {
    Unknown, // the file cannot be looked at now: neither changed nor gone as far as we know
    None,    // as we left it (or no file)
    Changed, // another program wrote it or put another file in its place
    Deleted, // deleted or moved away
};

class TDocument {
public:
    // A new document: no file, no bytes, UTF-8, CR LF, no known file on disk.
    void Clear();

    // Reads the file and returns its text as the editor must hold it. The
    // encoding and line ending are detected. Throws EFileError; nothing
    // changes then.
    QByteArray Open(const QString& fileName);

    // Writes text (the editor's UTF-8 buffer) to fileName in the document's
    // line ending and encoding. A buffer that already matches both is written
    // as it is, without a copy. Afterwards the document is that file and
    // those bytes. Throws EFileError; nothing changes then.
    void Save(const QString& fileName, QByteArrayView text);

    // Decodes the bytes last read or written once more, with another encoding,
    // and returns the text for the editor; the encoding becomes id. The line
    // ending stays.
    QByteArray Reinterpret(const QByteArray& id);

    // The file another program may have changed: looks at it now. When we
    // knew nothing to compare with, what is there now becomes the reference.
    TDiskChange CheckDisk();
    // What a save to fileName would write over: Changed or Deleted when that
    // is the document's own file and another program changed or deleted it
    // since we read or wrote it; None otherwise (also when either state is
    // unknown, so that not knowing never blocks a save).
    TDiskChange ForeignChange(const QString& fileName) const;
    // The user saw the change and keeps the text: the file as it is now is
    // the reference, so the next save does not ask again.
    void AcceptDiskState();

    const QString& FileName() const { return FFileName; }
    const QByteArray& FileBytes() const { return FFileBytes; }
    const QByteArray& Encoding() const { return FEncoding; }
    TLineEndingKind LineEnding() const { return FLineEnding; }
    const QString& FileTypeName() const { return FFileTypeName; }
    const TFileIdentity& DiskIdentity() const { return FDiskIdentity; }

    // A recovered document keeps its name also when the file is gone, and the
    // encoding and line ending it had.
    void SetFileName(const QString& fileName) { FFileName = fileName; }
    // The encoding and line ending of the next save; the text is not touched.
    void SetEncoding(const QByteArray& id) { FEncoding = id; }
    void SetLineEnding(TLineEndingKind kind) { FLineEnding = kind; }
    // The display name of the file type ("Text", "Markdown"): the editor side
    // decides it together with the highlighter.
    void SetFileTypeName(const QString& name) { FFileTypeName = name; }

private:
    QString FFileName;
    // The file's raw bytes as last loaded or saved; empty for a new document.
    QByteArray FFileBytes;
    QByteArray FEncoding = "utf8";
    TLineEndingKind FLineEnding = DefaultLineEnding;
    QString FFileTypeName = QStringLiteral("Text");
    // The document's file as we last read, wrote or were told about it; a
    // file that differs from it was changed by someone else.
    TFileIdentity FDiskIdentity;
};
