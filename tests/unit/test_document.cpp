// SPDX-License-Identifier: GPL-3.0-or-later
// The document without a window: what it reads, what the editor gets, what a
// save writes back, reinterpretation and changes by other programs.
#include "core/uDocument.h"

#include "core/uFileIO.h"
#include "core/uTextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const TLineEndingKind AllKinds[] = {lekCRLF, lekLF, lekCR, lekLFCR};

std::string Shown(const QByteArray& bytes) {
    return bytes.toPercentEncoding().toStdString();
}

class DocumentTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Detection of single-byte files depends on the locale; pinned here.
    void SetUp() override { SetSystemEncodingForTesting("cp1252"); }
    void TearDown() override { SetSystemEncodingForTesting({}); }
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
    static void Put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Get(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Opens bytes and saves what the editor got, unedited, under another
    // name; returns the saved bytes.
    QByteArray OpenAndSave(TDocument& doc, const QByteArray& bytes, QByteArray* editorText = nullptr) {
        const QString in = Path("in.txt");
        const QString out = Path("out.txt");
        Put(in, bytes);
        const QByteArray text = doc.Open(in);
        if (editorText) *editorText = text;
        doc.Save(out, text);
        EXPECT_EQ(doc.FileName(), out);
        return Get(out);
    }
};

// Text every encoding of the menus can hold, without and with a final break.
const QByteArray SampleTexts[] = {
    "Gr\xC3\xBC\xC3\x9F"
    "e caf\xC3\xA9\n\xC3\x85ngstr\xC3\xB6m\n\nlast",
    "caf\xC3\xA9\n\nx\n",
};

} // namespace

// Every menu encoding with every line ending, with and without a final
// break: opening detects the ending, the editor gets one line per break, and
// saving unedited gives the very bytes that were read.
TEST_F(DocumentTest, UneditedSaveIsByteIdenticalForEveryEncodingAndEnding) {
    for (const char* id : EncodingIds) {
        for (TLineEndingKind kind : AllKinds) {
            for (const QByteArray& sample : SampleTexts) {
                const QByteArray bytes = EncodeText(ConvertLineEndings(sample, kind), id);
                const std::string where =
                    std::string(id) + " kind " + std::to_string(kind) + " " + Shown(sample);
                TDocument doc;
                QByteArray text;
                EXPECT_EQ(OpenAndSave(doc, bytes, &text), bytes) << where;
                EXPECT_EQ(doc.LineEnding(), kind) << where;
                EXPECT_EQ(doc.LoadedBytes(), bytes) << where;
                // The editor holds LF CR documents with LF; the others as decoded.
                EXPECT_EQ(text, ConvertLineEndings(DecodeText(bytes, doc.Encoding()), EditorLineEnding(kind)))
                    << where;
            }
        }
    }
}

// Files the table above does not make: mixed endings (the first break wins
// and the save writes it throughout), byte order marks alone or doubled,
// bytes that are no characters, encodings outside the menus.
TEST_F(DocumentTest, MixturesAndByteOrderMarks) {
    auto utf16le = [](const char* ascii) {
        QByteArray out("\xFF\xFE");
        for (const char* p = ascii; *p; ++p)
            out.append(*p).append('\0');
        return out;
    };
    const struct {
        QByteArray File;
        const char* Encoding;
        TLineEndingKind Kind;
        QByteArray Saved; // empty: the file's own bytes
    } cases[] = {
        {"\xEF\xBB\xBF", "utf8bom", lekLF, {}},                    // no break: the default
        {"\xEF\xBB\xBF\xEF\xBB\xBFx\r\n", "utf8bom", lekCRLF, {}}, // only the first mark is no text
        {"\xEF\xBB\xBF"
         "a\nb\r\nc\rd",
         "utf8bom", lekLF,
         "\xEF\xBB\xBF"
         "a\nb\nc\nd"},
        {"\xEF\xBB\xBF"
         "a\n\rb\r\nc",
         "utf8bom", lekLFCR,
         "\xEF\xBB\xBF"
         "a\n\rb\n\rc"},
        {utf16le("a\n\rb\nc\r\n"), "ucs2le", lekLFCR, utf16le("a\n\rb\n\rc\n\r")},
        {utf16le("a\rb\r\nc\n\r"), "ucs2le", lekCR, utf16le("a\rb\rc\r")},
        {QByteArray("\xFE\xFF\0a\0\r\0\n\0b\0\n", 12), "ucs2be", lekCRLF,
         QByteArray("\xFE\xFF\0a\0\r\0\n\0b\0\r\0\n", 14)},
        {"caf\xE9\n\r\x81\x8D\x8F\x90\x9D\n\r", "cp1252", lekLFCR, {}}, // undefined in Windows-1252
        {QByteArray("a\0\xFF\r\nb", 6), "cp1252", lekCRLF, {}},
        {"{%encoding cp1251}\n\xE0\xE1\n", "cp1251", lekLF, {}},
        {"caf\xE9\r\nx\ny", "cp1252", lekCRLF, "caf\xE9\r\nx\r\ny"},
    };
    for (const auto& c : cases) {
        TDocument doc;
        EXPECT_EQ(OpenAndSave(doc, c.File), c.Saved.isEmpty() ? c.File : c.Saved) << Shown(c.File);
        EXPECT_EQ(doc.Encoding(), c.Encoding) << Shown(c.File);
        EXPECT_EQ(doc.LineEnding(), c.Kind) << Shown(c.File);
    }
}

// Reading the loaded bytes in another encoding changes the text and the
// encoding, nothing else; an unedited save after it still writes the bytes
// that were read, and reading back in the first encoding restores the text.
TEST_F(DocumentTest, ReinterpretKeepsTheBytes) {
    const struct {
        QByteArray File;
        const char* Id;
        QByteArray Text;
    } cases[] = {
        {"\xC3\xA9t\xC3\xA9\n", "cp1252", "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9\n"},
        {"caf\xE9\r\n", "utf8", "caf\xE9\r\n"}, // invalid UTF-8 stays as it is
        {"\x82\xE1\r", "cp850", "\xC3\xA9\xC3\x9F\r"},
        {"\xE9\n\r\xE0", "iso88591", "\xC3\xA9\n\xC3\xA0"}, // LF CR is still held as LF
        {QByteArray("\xFF\xFE"
                    "a\0\n\0",
                    6),
         "utf8",
         QByteArray("\xFF\xFE"
                    "a\0\n\0",
                    6)},
    };
    for (const auto& c : cases) {
        const QString file = Path("r.txt");
        Put(file, c.File);
        TDocument doc;
        const QByteArray first = doc.Open(file);
        const QByteArray firstEncoding = doc.Encoding();
        const TLineEndingKind kind = doc.LineEnding();
        EXPECT_EQ(doc.Reinterpret(c.Id), c.Text) << Shown(c.File);
        EXPECT_EQ(doc.Encoding(), c.Id) << Shown(c.File);
        EXPECT_EQ(doc.LineEnding(), kind) << Shown(c.File);
        EXPECT_EQ(doc.FileName(), file);
        EXPECT_EQ(doc.LoadedBytes(), c.File);
        EXPECT_EQ(doc.Reinterpret(firstEncoding), first) << Shown(c.File);
        doc.Reinterpret(c.Id);
        doc.Save(file, c.Text);
        EXPECT_EQ(Get(file), c.File) << Shown(c.File);
    }
}

// Choosing the save encoding and line ending: the file holds the text in
// them, and whatever the detection makes of it, reinterpreting with the
// encoding it was saved in gives the text back. The bytes reinterpreted are
// those of the last save.
TEST_F(DocumentTest, SaveInEveryEncodingReadsBackThroughReinterpret) {
    const QByteArray text = SampleTexts[0];
    for (const char* id : EncodingIds) {
        for (TLineEndingKind kind : {lekCRLF, lekLF, lekCR}) {
            const std::string where = std::string(id) + " kind " + std::to_string(kind);
            const QString file = Path("s.txt");
            TDocument doc;
            doc.SetEncoding(id);
            doc.SetLineEnding(kind);
            doc.Save(file, text);
            const QByteArray written = EncodeText(ConvertLineEndings(text, kind), id);
            EXPECT_EQ(Get(file), written) << where;
            EXPECT_EQ(doc.LoadedBytes(), written) << where;
            EXPECT_EQ(doc.Reinterpret(id), ConvertLineEndings(text, kind)) << where;

            TDocument again;
            again.Open(file);
            EXPECT_EQ(again.LineEnding(), kind) << where;
            EXPECT_EQ(again.Reinterpret(id), ConvertLineEndings(text, kind)) << where;
        }
    }
}

// A buffer that does not hold only the document's line ending (text pasted
// or typed after the ending was changed) is converted on the way out; the
// buffer itself, here memory the document does not own, stays as it is.
TEST_F(DocumentTest, SaveWritesTheBufferViewAndLeavesItAlone) {
    static const char raw[] = "a\nb\r\nc";
    const QByteArray buffer = QByteArray::fromRawData(raw, sizeof(raw) - 1);
    TDocument doc;
    doc.SetLineEnding(lekCRLF);
    doc.Save(Path("v.txt"), buffer);
    EXPECT_EQ(Get(Path("v.txt")), "a\r\nb\r\nc");
    doc.SetLineEnding(lekLF);
    doc.SetEncoding("ucs2be");
    doc.Save(Path("v.txt"), buffer);
    EXPECT_EQ(Get(Path("v.txt")), QByteArray("\xFE\xFF\0a\0\n\0b\0\n\0c", 12));
    EXPECT_EQ(doc.LoadedBytes(), Get(Path("v.txt")));
    EXPECT_EQ(buffer, QByteArray("a\nb\r\nc"));
}

// Failing to read or write changes nothing; a new document forgets all.
TEST_F(DocumentTest, FailuresChangeNothingAndClearForgets) {
    const QString file = Path("keep.txt");
    Put(file, QByteArray("\xFF\xFE"
                         "a\0\n\0",
                         6));
    TDocument doc;
    doc.Open(file);
    doc.SetFileTypeName(QStringLiteral("Markdown"));
    EXPECT_THROW(doc.Open(Path("missing.txt")), EFileError);
    EXPECT_THROW(doc.Open(Dir.path()), EFileError);
    EXPECT_THROW(doc.Save(Path("no-folder/x.txt"), "b\n"), EFileError);
    EXPECT_EQ(doc.FileName(), file);
    EXPECT_EQ(doc.LoadedBytes(), QByteArray("\xFF\xFE"
                                            "a\0\n\0",
                                            6));
    EXPECT_EQ(doc.Encoding(), "ucs2le");
    EXPECT_EQ(doc.LineEnding(), lekLF);
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::None);

    doc.Clear();
    EXPECT_EQ(doc.FileName(), QString());
    EXPECT_EQ(doc.LoadedBytes(), QByteArray());
    EXPECT_EQ(doc.Encoding(), "utf8");
    EXPECT_EQ(doc.LineEnding(), lekLF);
    EXPECT_EQ(doc.DiskIdentity().State, fsUnknown);
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::None);
    // The file type belongs to the highlighter's choice, made by the editor side.
    EXPECT_EQ(doc.FileTypeName(), QStringLiteral("Markdown"));
}

// Our own saves are no change; another program's write or delete is, until
// the user accepts what is there; a save to another file is never asked about.
TEST_F(DocumentTest, ChangesByOthersAgainstOurOwnSaves) {
    const QString file = Path("w.txt");
    Put(file, "ours\n");
    TDocument doc;
    doc.Open(file);
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::None);
    doc.Save(file, "ours again\n");
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::None);
    EXPECT_EQ(doc.ForeignChange(file), TDiskChange::None);

    Put(file, "theirs, longer\n");
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::Changed);
    EXPECT_EQ(doc.ForeignChange(file), TDiskChange::Changed);
    EXPECT_EQ(doc.ForeignChange(Path("other.txt")), TDiskChange::None);
    doc.AcceptDiskState();
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::None);
    EXPECT_EQ(doc.ForeignChange(file), TDiskChange::None);

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::Deleted);
    EXPECT_EQ(doc.ForeignChange(file), TDiskChange::Deleted);
    doc.AcceptDiskState(); // gone: the next save creates it without a question
    EXPECT_EQ(doc.ForeignChange(file), TDiskChange::None);
    doc.Save(file, "back\n");
    EXPECT_EQ(doc.CheckDisk(), TDiskChange::None);
}

// Large files are read in pieces of 1 MiB straight into the editor: a
// character, a CR LF or an LF CR cut by the end of a piece, or a byte that
// is no UTF-8 far into the file, gives what reading the file whole gives;
// the document keeps a copy of the bytes only where the editor's text is not
// them.
TEST_F(DocumentTest, FilesReadInPiecesAsWhole) {
    const qsizetype piece = qsizetype(1) << 20;
    const struct {
        QByteArray Middle; // placed across the end of the first piece
        qsizetype Before;  // bytes of it before that end
    } cases[] = {
        {"\xC3\xA9", 1},
        {"\xE2\x82\xAC", 1},
        {"\xE2\x82\xAC", 2},
        {"\xF0\x9F\x98\x80", 1},
        {"\xF0\x9F\x98\x80", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\r\n", 1},
        {"\n\r", 1},
        {"\n\r", 2},
        {"\r\r\n", 2},
        {"\n\n\r", 2},
        {"\xE9", 0},
        {"\xC3", 1},
        {"\r\n\xC3\xA9", 3},
        {"\xC3\xA9\r\n", 3},
        {"\xC3\xA9\n\r", 3},
    };
    for (const bool bom : {false, true}) {
        for (const auto& c : cases) {
            QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
            bytes += QByteArray(piece - c.Before - bytes.size(), 'x') + c.Middle + QByteArray(100, 'y');
            const std::string where =
                Shown(c.Middle) + " at " + std::to_string(c.Before) + (bom ? " BOM" : "");
            const QString file = Path("big.txt");
            Put(file, bytes);
            const QByteArray encoding = DetectEncoding(bytes);
            const QByteArray decoded = DecodeText(bytes, encoding);
            const TLineEndingKind kind = DetectLineEnding(decoded);
            const QByteArray expected = TextForEditor(decoded, kind);
            TDocument doc;
            EXPECT_EQ(doc.Open(file), expected) << where;
            EXPECT_EQ(doc.Encoding(), encoding) << where;
            EXPECT_EQ(doc.LineEnding(), kind) << where;
            EXPECT_EQ(doc.KeepsByteCopy(), expected != (bom ? bytes.sliced(3) : bytes)) << where;
            EXPECT_EQ(doc.LoadedBytes(), bytes) << where;
            EXPECT_EQ(doc.LoadedBytes(expected), bytes) << where;
        }
    }
}

// Reinterpret after another program changed the file: an unedited text
// still holds the bytes that were read, and a kept copy is the bytes; an
// edited UTF-8 text has neither, so the file is read again, and a file that
// no longer holds those bytes (even rewritten with as many bytes within one
// tick of the clock) gives a clear error instead of other bytes. A file with
// a new date but the same bytes serves. Once the editor shows the bytes as
// other text, the document keeps them.
TEST_F(DocumentTest, ReinterpretAfterTheFileChangedOnDisk) {
    const QString file = Path("c.txt");
    const QByteArray ours = "caf\xC3\xA9\n";
    Put(file, ours);
    TDocument doc;
    const QByteArray text = doc.Open(file);
    EXPECT_FALSE(doc.KeepsByteCopy());
    Put(file, ours); // the same bytes, written anew
    EXPECT_EQ(doc.LoadedBytes(), ours);
    for (const QByteArray& theirs : {QByteArray("other text, longer\n"), QByteArray("cafe!\n")}) {
        Put(file, theirs);
        EXPECT_EQ(doc.LoadedBytes(text), ours) << Shown(theirs);
        doc.AcceptDiskState(); // the user kept the text: the bytes are still not those on disk
        try {
            doc.Reinterpret("cp1252"); // edited: no editor text to go by
            ADD_FAILURE() << "no error for " << Shown(theirs);
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Message(), rsLoadedBytesChanged.Text().arg(file));
        }
        EXPECT_EQ(doc.Encoding(), "utf8");
        EXPECT_FALSE(doc.KeepsByteCopy());
    }
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_THROW(doc.LoadedBytes(), EFileError);
    EXPECT_EQ(doc.Reinterpret("cp1252", text), "caf\xC3\x83\xC2\xA9\n");
    EXPECT_TRUE(doc.KeepsByteCopy());
    EXPECT_EQ(doc.Reinterpret("utf8"), text);

    // Windows-1252: the editor's text is not the bytes, so they are kept.
    Put(file, "caf\xE9\n");
    EXPECT_EQ(doc.Open(file), "caf\xC3\xA9\n");
    EXPECT_TRUE(doc.KeepsByteCopy());
    Put(file, "theirs\n");
    EXPECT_EQ(doc.Reinterpret("cp850"), "caf\xC3\x9A\n");

    // A save in UTF-8 is the editor's text again: no copy, read back alike.
    doc.SetEncoding("utf8bom");
    doc.Save(file, "saved\n");
    EXPECT_FALSE(doc.KeepsByteCopy());
    EXPECT_EQ(doc.LoadedBytes(), "\xEF\xBB\xBFsaved\n");
    EXPECT_EQ(doc.LoadedBytes(QByteArrayView("saved\n")), "\xEF\xBB\xBFsaved\n");
}
