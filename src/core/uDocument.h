// SPDX-License-Identifier: GPL-3.0-or-later
// The document the main window edits, without the window: its file, the bytes
// last read or written, how they are decoded (encoding, line ending) and the
// file as we last saw it on disk. The editor holds the text; this object turns
// file bytes into the text the editor takes and the editor's text back into
// file bytes.
#pragma once

#include "core/uFileIdentity.h"
#include "core/uLineBreaks.h"

#include "i18n/uResStr.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The user-visible texts of this module.
RESSTR(rsLoadedBytesChanged, "udocument.rsloadedbyteschanged",
       "\"%1\" has changed on disk since it was read; the bytes read then are gone. Reload it to read it in "
       "another encoding.");

// What the document's file looks like now, against what we last read or wrote.
enum class TDiskChange {
    Unknown, // the file cannot be looked at now: neither changed nor gone as far as we know
    None,    // as we left it (or no file)
    Changed, // another program wrote it or put another file in its place
    Deleted, // deleted or moved away
};

// Takes the text for the editor piece by piece while a file is read, so that
// a large file is never held whole on its way into the editor.
class ITextSink {
public:
    // A text of about sizeHint bytes begins (the file's size: the text may
    // turn out longer or shorter).
    virtual void Start(qsizetype sizeHint) = 0;
    virtual void Append(QByteArrayView piece) = 0;
    // Forgets everything appended: the reader starts over.
    virtual void Drop() = 0;
    // All of the text is there; false when it could not all be taken (out of memory).
    virtual bool End() = 0;

protected:
    ~ITextSink() = default;
};

class TDocument {
public:
    // A new document: no file, no bytes, UTF-8, CR LF, no known file on disk.
    void Clear();

    // Reads the file and returns its text as the editor must hold it. The
    // encoding and line ending are detected. Throws EFileError; nothing
    // changes then.
    QByteArray Open(const QString& fileName);
    // The same, handing the text to sink as it is read (reading reports its
    // progress through ReportProgress). On EFileError the sink holds no
    // valid text.
    void Open(const QString& fileName, ITextSink& sink);

    // Writes text (the editor's UTF-8 buffer) to fileName in the document's
    // line ending and encoding. A buffer that already matches both is written
    // as it is, without a copy. Afterwards the document is that file and
    // those bytes. Throws EFileError; nothing changes then.
    void Save(const QString& fileName, QByteArrayView text);

    // Decodes the bytes last read or written once more, with another encoding,
    // and returns the text for the editor; the encoding becomes id. The line
    // ending stays. editorText is the editor's text when it is unedited since
    // that read or write (nothing when edited). Throws EFileError when the
    // bytes are gone (see LoadedBytes); nothing changes then.
    QByteArray Reinterpret(const QByteArray& id, std::optional<QByteArrayView> editorText = std::nullopt);
    // The bytes last read or written. When they equal the editor's text (UTF-8
    // without LF CR breaks, the most common case and that of large files),
    // no copy is kept: they come from editorText (as for Reinterpret) or are
    // read again, which only a file that still holds them can give;
    // otherwise EFileError with rsLoadedBytesChanged.
    QByteArray LoadedBytes(std::optional<QByteArrayView> editorText = std::nullopt) const;
    // Whether there are loaded bytes, empty files aside.
    bool HasLoadedBytes() const { return FLoadedSize > 0; }
    // Whether the document holds a copy of the loaded bytes of its own.
    bool KeepsByteCopy() const { return FBytesSource == bsCopy; }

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
    // Where the bytes last loaded or saved are.
    enum TBytesSource {
        bsNone,          // nothing loaded: a new document
        bsCopy,          // FFileBytes
        bsEditorText,    // the editor's text as it was then
        bsBomEditorText, // a UTF-8 byte order mark and the editor's text
    };
    QByteArray ReadLoadedBytesAgain() const;
    void KeepBytes(QByteArrayView bytes, QByteArrayView editorText);

    QString FFileName;
    TBytesSource FBytesSource = bsNone;
    // The file's raw bytes as last loaded or saved, when they differ from the
    // editor's text.
    QByteArray FFileBytes;
    qint64 FLoadedSize = 0;
    // Of the bytes when the document keeps no copy: reading the file again
    // must give bytes with this fingerprint.
    quint64 FLoadedFingerprint = 0;
    QByteArray FEncoding = "utf8";
    TLineEndingKind FLineEnding = DefaultLineEnding;
    QString FFileTypeName = QStringLiteral("Text");
    // The document's file as we last read, wrote or were told about it; a
    // file that differs from it was changed by someone else.
    TFileIdentity FDiskIdentity;
};
