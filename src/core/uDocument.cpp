// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uDocument.h"

#include "core/uFileIO.h"
#include "core/uTextFile.h"

#include <cstring>

namespace {
// Decoding UTF-8 is the identity; sharing the loaded bytes instead of copying
// them keeps a large file's peak memory down.
QByteArray DecodeShared(const QByteArray& bytes, const QByteArray& encoding) {
    return IsIdentityEncoding(encoding) ? bytes : DecodeText(bytes, encoding);
}

// Copies into the buffer target already owns when it is large enough: a fresh
// 100 MB allocation costs more in page faults than the copy itself.
void AssignReusing(QByteArray& target, QByteArrayView source) {
    if (target.isDetached() && target.capacity() >= source.size()) {
        target.resize(source.size());
        if (!source.isEmpty()) std::memcpy(target.data(), source.data(), size_t(source.size()));
    } else {
        target = source.toByteArray();
    }
}
} // namespace

void TDocument::Clear() {
    FFileName.clear();
    FFileBytes.clear();
    FEncoding = "utf8";
    FLineEnding = DefaultLineEnding;
    FDiskIdentity = TFileIdentity();
}

QByteArray TDocument::Open(const QString& fileName) {
    // Taken before reading: a change while we read shows as a change.
    const TFileIdentity diskBefore = FileIdentity(fileName);
    QByteArray bytes = ReadFileBytes(fileName);
    FFileBytes = bytes;
    FFileName = fileName;
    FEncoding = DetectEncoding(bytes);
    const QByteArray text = DecodeShared(bytes, FEncoding);
    FLineEnding = DetectLineEnding(text);
    FDiskIdentity = diskBefore;
    return TextForEditor(text, FLineEnding);
}

void TDocument::Save(const QString& fileName, QByteArrayView text) {
    QByteArrayView bytes = text;
    QByteArray converted;
    QByteArray encoded;
    if (!UsesOnlyLineEnding(bytes, FLineEnding)) bytes = converted = ConvertLineEndings(bytes, FLineEnding);
    if (!IsIdentityEncoding(FEncoding)) bytes = encoded = EncodeText(bytes, FEncoding);
    WriteFileBytes(fileName, bytes);
    AssignReusing(FFileBytes, bytes);
    FFileName = fileName;
    FDiskIdentity = FileIdentity(fileName);
}

QByteArray TDocument::Reinterpret(const QByteArray& id) {
    QByteArray text = TextForEditor(DecodeText(FFileBytes, id), FLineEnding);
    FEncoding = id;
    return text;
}

TDiskChange TDocument::CheckDisk() {
    if (FFileName.isEmpty()) return TDiskChange::None;
    const TFileIdentity now = FileIdentity(FFileName);
    // Nothing known to compare with (the file could not be looked at when
    // it was read or written): what is there now is the reference.
    if (FDiskIdentity.State == fsUnknown) FDiskIdentity = now;
    if (now.State == fsUnknown) return TDiskChange::Unknown;
    if (now == FDiskIdentity) return TDiskChange::None;
    return now.State == fsMissing ? TDiskChange::Deleted : TDiskChange::Changed;
}

TDiskChange TDocument::ForeignChange(const QString& fileName) const {
    if (FFileName.isEmpty() || SaveTargetPath(fileName) != SaveTargetPath(FFileName))
        return TDiskChange::None;
    const TFileIdentity now = FileIdentity(fileName);
    if (now.State == fsUnknown || FDiskIdentity.State == fsUnknown || now == FDiskIdentity)
        return TDiskChange::None;
    return now.State == fsMissing ? TDiskChange::Deleted : TDiskChange::Changed;
}

void TDocument::AcceptDiskState() {
    const TFileIdentity now = FileIdentity(FFileName);
    if (now.State != fsUnknown) FDiskIdentity = now;
}
