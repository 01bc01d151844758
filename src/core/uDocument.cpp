// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uDocument.h"

#include "core/uFileIO.h"
#include "core/uTextFile.h"

#include <algorithm>
#include <cstring>

namespace {
// The piece a large file is read in: big enough that the system calls do not
// count, small enough to stay in the processor's cache.
constexpr qsizetype ReadPiece = qsizetype(1) << 20;

const QByteArrayView Utf8Bom("\xEF\xBB\xBF", 3);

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

// A 64-bit fingerprint of bytes fed in pieces of any size, so that bytes
// read again can be told from the ones read first: a file rewritten with as
// many bytes within one tick of the file system's clock looks unchanged.
// Four lanes of multiply and xor run at memory speed; every step is a
// bijection, so one changed word always changes the result.
class TFingerprint {
public:
    void Feed(QByteArrayView bytes) {
        const char* p = bytes.data();
        qsizetype n = bytes.size();
        FLength += quint64(n);
        if (FPending > 0) {
            const qsizetype take = std::min<qsizetype>(n, Block - FPending);
            std::memcpy(FBuffer + FPending, p, size_t(take));
            FPending += take;
            p += take;
            n -= take;
            if (FPending < Block) return;
            Mix(FBuffer);
            FPending = 0;
        }
        for (; n >= Block; p += Block, n -= Block)
            Mix(p);
        std::memcpy(FBuffer, p, size_t(n));
        FPending = n;
    }
    quint64 Result() const {
        char last[Block] = {};
        std::memcpy(last, FBuffer, size_t(FPending));
        quint64 lanes[4];
        std::memcpy(lanes, FLanes, sizeof lanes);
        MixInto(lanes, last);
        quint64 h = FLength;
        for (quint64 lane : lanes)
            h = (h ^ lane) * Prime + (h >> 29);
        return h ^ (h >> 32);
    }

private:
    static constexpr qsizetype Block = 32;
    static constexpr quint64 Prime = 0x9E3779B97F4A7C15ULL;
    static void MixInto(quint64 (&lanes)[4], const char* block) {
        for (int i = 0; i < 4; ++i) {
            quint64 w;
            std::memcpy(&w, block + 8 * i, 8);
            lanes[i] = ((lanes[i] ^ w) * Prime) ^ (lanes[i] >> 31);
        }
    }
    void Mix(const char* block) { MixInto(FLanes, block); }
    quint64 FLanes[4] = {1, 2, 3, 4};
    char FBuffer[Block] = {};
    qsizetype FPending = 0;
    quint64 FLength = 0;
};

quint64 Fingerprint(QByteArrayView bytes) {
    TFingerprint f;
    f.Feed(bytes);
    return f.Result();
}

// The text in one buffer, for callers that want it whole.
class TTextCollector final : public ITextSink {
public:
    QByteArray Text;
    void Start(qsizetype sizeHint) override {
        Text.clear();
        Text.reserve(sizeHint);
    }
    void Append(QByteArrayView piece) override { Text.append(piece); }
    void Drop() override { Text = QByteArray(); }
    bool End() override { return true; }
};

struct TStreamed {
    QByteArray Encoding;
    TLineEndingKind Kind = DefaultLineEnding;
    quint64 Fingerprint = 0; // of the file's bytes
};

// Reads the file in pieces straight into sink, on the bet that it is UTF-8
// (with or without a byte order mark) without LF CR breaks: then the editor's
// text is the file's bytes and nothing needs decoding or keeping. Each piece
// is cut before a character or a line break the next piece may complete, so
// that checking the pieces checks the whole. False when the bet is lost (the
// sink is then told to drop what it got), which mostly shows in the first
// piece.
bool StreamUtf8(TFileReader& reader, ITextSink& sink, TStreamed& out) {
    TFingerprint fingerprint;
    QByteArray buffer(ReadPiece + 8, Qt::Uninitialized);
    qsizetype carry = 0;
    bool first = true;
    bool bom = false;
    bool sawBreak = false;
    TLineEndingKind kind = DefaultLineEnding;
    auto lose = [&] {
        sink.Drop();
        return false;
    };
    for (;;) {
        const qsizetype got = reader.Read(buffer.data() + carry, ReadPiece);
        const qsizetype have = carry + got;
        const bool last = got < ReadPiece; // Read fills the buffer but at the end
        const QByteArrayView piece(buffer.constData(), have);
        fingerprint.Feed(piece.sliced(carry));
        qsizetype skip = 0;
        if (first) {
            first = false;
            if (have == 0) {
                sink.Start(0);
                out = {QByteArray(), DefaultLineEnding,
                       fingerprint.Result()}; // what the detection says of an empty file
                return true;
            }
            if (const std::optional<QByteArray> decided = EncodingFromStart(piece)) {
                if (*decided != "utf8bom") return false;
                bom = true;
                skip = Utf8Bom.size();
            }
            sink.Start(qsizetype(reader.Size()) - skip);
        }
        const qsizetype cut = last ? have : CompleteLineBreakLength(piece.first(CompleteUtf8Length(piece)));
        const QByteArrayView text = piece.sliced(skip, cut - skip);
        // After a byte order mark the text is taken as it is, valid or not.
        if (!bom && !IsUtf8Structure(text)) return lose();
        if (HasLfCrBreak(text)) return lose();
        if (!sawBreak && FindLineBreak(text.data(), text.data() + text.size()) != text.data() + text.size()) {
            kind = DetectLineEnding(text);
            sawBreak = true;
        }
        sink.Append(text);
        if (last) break;
        carry = have - cut;
        std::memmove(buffer.data(), buffer.constData() + cut, size_t(carry));
    }
    out = {bom ? QByteArrayLiteral("utf8bom") : QByteArrayLiteral("utf8"), kind, fingerprint.Result()};
    return true;
}
} // namespace

void TDocument::Clear() {
    FFileName.clear();
    FBytesSource = bsNone;
    FFileBytes.clear();
    FLoadedSize = 0;
    FLoadedFingerprint = 0;
    FEncoding = "utf8";
    FLineEnding = DefaultLineEnding;
    FDiskIdentity = TFileIdentity();
}

QByteArray TDocument::Open(const QString& fileName) {
    TTextCollector collector;
    Open(fileName, collector);
    return collector.Text;
}

void TDocument::Open(const QString& fileName, ITextSink& sink) {
    // Taken before reading: a change while we read shows as a change.
    const TFileIdentity diskBefore = FileIdentity(fileName);
    TFileReader reader(fileName);
    TStreamed streamed;
    QByteArray bytes;
    TBytesSource source = bsEditorText;
    if (StreamUtf8(reader, sink, streamed)) {
        if (streamed.Encoding == "utf8bom") source = bsBomEditorText;
    } else {
        // Another encoding, or LF CR breaks: decoded whole, the bytes kept
        // unless the text is still them.
        reader.Rewind();
        bytes = reader.ReadAll();
        streamed.Encoding = DetectEncoding(bytes);
        QByteArray text = DecodeShared(bytes, streamed.Encoding);
        streamed.Kind = DetectLineEnding(text);
        streamed.Fingerprint = Fingerprint(bytes);
        text = TextForEditor(text, streamed.Kind);
        if (text.constData() != bytes.constData() || text.size() != bytes.size())
            source = text == bytes                                          ? bsEditorText
                     : bytes.startsWith(Utf8Bom) && bytes.sliced(3) == text ? bsBomEditorText
                                                                            : bsCopy;
        sink.Start(text.size());
        sink.Append(text);
    }
    if (!sink.End()) throw EFileError(rsNotEnoughMemory.Text().arg(fileName));
    FFileName = fileName;
    FEncoding = streamed.Encoding;
    FLineEnding = streamed.Kind;
    FDiskIdentity = diskBefore;
    FLoadedSize = reader.Done();
    FLoadedFingerprint = streamed.Fingerprint;
    FBytesSource = source;
    if (source == bsCopy)
        FFileBytes = bytes;
    else
        FFileBytes.clear();
}

void TDocument::Save(const QString& fileName, QByteArrayView text) {
    QByteArrayView bytes = text;
    QByteArray converted;
    QByteArray encoded;
    const bool convert = !UsesOnlyLineEnding(bytes, FLineEnding);
    const bool encode = !IsIdentityEncoding(FEncoding);
    if (convert) bytes = converted = ConvertLineEndings(bytes, FLineEnding);
    if (encode) bytes = encoded = EncodeText(bytes, FEncoding);
    WriteFileBytes(fileName, bytes);
    // What was written is the editor's text as it is now, or needs a copy.
    if (convert)
        FBytesSource = bsCopy;
    else if (!encode)
        FBytesSource = bsEditorText;
    else if (NormalizeEncodingId(FEncoding) == "utf8bom")
        FBytesSource = bsBomEditorText;
    else
        FBytesSource = bsCopy;
    if (FBytesSource == bsCopy)
        AssignReusing(FFileBytes, bytes);
    else
        FFileBytes = QByteArray();
    FLoadedSize = bytes.size();
    FLoadedFingerprint = FBytesSource == bsCopy ? 0 : Fingerprint(bytes);
    FFileName = fileName;
    FDiskIdentity = FileIdentity(fileName);
}

QByteArray TDocument::ReadLoadedBytesAgain() const {
    // Only the same bytes will do: a file of another size is not even read,
    // and what is read must have the fingerprint of what was loaded (a file
    // with a new date but the same bytes still serves).
    const TFileIdentity now = FileIdentity(FFileName);
    if (now.State != fsPresent || now.Size != FLoadedSize)
        throw EFileError(rsLoadedBytesChanged.Text().arg(FFileName));
    QByteArray bytes = ReadFileBytes(FFileName);
    if (bytes.size() != FLoadedSize || Fingerprint(bytes) != FLoadedFingerprint)
        throw EFileError(rsLoadedBytesChanged.Text().arg(FFileName));
    return bytes;
}

QByteArray TDocument::LoadedBytes(std::optional<QByteArrayView> editorText) const {
    switch (FBytesSource) {
    case bsNone:
        return {};
    case bsCopy:
        return FFileBytes;
    case bsEditorText:
        return editorText ? editorText->toByteArray() : ReadLoadedBytesAgain();
    case bsBomEditorText:
        return editorText ? Utf8Bom.toByteArray().append(*editorText) : ReadLoadedBytesAgain();
    }
    return {};
}

QByteArray TDocument::Reinterpret(const QByteArray& id, std::optional<QByteArrayView> editorText) {
    QByteArray bytes = LoadedBytes(editorText);
    QByteArray text = TextForEditor(DecodeText(bytes, id), FLineEnding);
    // The editor takes the new text as unedited: it only stands for the
    // bytes when it is them, else they are kept from here on.
    if (FBytesSource != bsNone && FBytesSource != bsCopy) {
        if (text == bytes)
            FBytesSource = bsEditorText;
        else if (bytes.startsWith(Utf8Bom) && bytes.sliced(Utf8Bom.size()) == text)
            FBytesSource = bsBomEditorText;
        else
            FBytesSource = bsCopy;
        if (FBytesSource == bsCopy) FFileBytes = bytes;
    }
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
