// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uIni.h"

#include "core/uPlatform.h"

#include "UnitTestSupport.h"

#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

TIniFile IniWithValue(const QByteArray& raw) {
    return TIniFile("[S]\nk=" + raw + "\n");
}

} // namespace

TEST(IniValues, BoolIsTrueExactlyWhenFirstCharacterIsOne) {
    struct Case {
        QByteArray Raw;
        bool Def;
        bool Expected;
    };
    const Case cases[] = {
        {"1", false, true}, {"10", false, true},   {"0", true, false},     {"", true, true},
        {"", false, false}, {"true", true, false}, {"  1  ", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniWithValue(c.Raw).ReadBool("S", "k", c.Def), c.Expected) << c.Raw.constData();
    }
    EXPECT_TRUE(TIniFile().ReadBool("S", "k", true));
}

TEST(IniValues, IntegerAcceptsSignAndDigitsOnly) {
    struct Case {
        QByteArray Raw;
        int Expected;
    };
    const int def = -77;
    const Case cases[] = {
        {"42", 42},
        {" 7 ", 7},
        {"x", def},
        {"", def},
        {"99999999999", def},
        {"-5", -5},
        {"+3", 3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},
        {"2147483648", def},
        {"-2147483649", def},
        {"1 2", def},
        {"0x10", def},
        {"7a", def},
        {"-", def},
        {"+", def},
        {"99999999999999999999999999", def},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniWithValue(c.Raw).ReadInteger("S", "k", def), c.Expected) << c.Raw.constData();
    }
}

TEST(IniValues, StringLosesOneMatchingPairOfQuotes) {
    struct Case {
        QByteArray Raw;
        QString Expected;
    };
    const Case cases[] = {
        {"\"  \"", "  "},
        {"'a'", "a"},
        {"\"", "\""},
        {"'", "'"},
        {"\"a'", "\"a'"},
        {"''", ""},
        {"\"\"\"\"", "\"\""},
        {"  plain text  ", "plain text"},
        {"", ""},
        {"/home/j\xc3\xbcrgen/\xc3\x9f.txt", QString::fromUtf8("/home/j\xc3\xbcrgen/\xc3\x9f.txt")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniWithValue(c.Raw).ReadString("S", "k", "def"), c.Expected) << c.Raw.constData();
    }
    EXPECT_EQ(IniWithValue("x").ReadString("S", "missing", "'def'"), "'def'");
}

TEST(IniValues, WritesRenderKeyEqualsValue) {
    TIniFile ini;
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    ini.WriteInteger("S", "Num", -12);
    ini.WriteString("S", "Text", "  a \"b\" ");
    ini.WriteString("S", "Path", QString::fromUtf8("/tmp/\xc3\xa4\xe2\x82\xac.txt"));
    EXPECT_EQ(ini.ToBytes(), "[S]\nOn=1\nOff=0\nNum=-12\nText=  a \"b\" \n"
                             "Path=/tmp/\xc3\xa4\xe2\x82\xac.txt\n");
    const TIniFile reread(ini.ToBytes());
    EXPECT_EQ(reread.ReadString("S", "Path", {}), QString::fromUtf8("/tmp/\xc3\xa4\xe2\x82\xac.txt"));
}

TEST(IniValues, BytesThatAreNotUtf8ComeBackUnchanged) {
    // File names are bytes: "caf\xE9.txt" in Latin-1 must be written back as
    // it was read, and a value written from such a name must read back equal.
    const QByteArray raw = "[Zuletzt]\nDatei1=/tmp/d\xE9j\xE0/caf\xE9.txt\n\xFF\xFE=x\n[\xE9]\nk=\xC3\n";
    TIniFile ini(raw);
    const QString name = ini.ReadString("Zuletzt", "Datei1", {});
    EXPECT_EQ(EncodeFileName(name), "/tmp/d\xE9j\xE0/caf\xE9.txt");
    EXPECT_TRUE(ini.HasKey("Zuletzt", DecodeFileName("\xFF\xFE")));
    EXPECT_TRUE(ini.HasSection(DecodeFileName("\xE9")));
    EXPECT_FALSE(ini.HasSection(DecodeFileName("\xC3\xA9")));
    ini.WriteString("Zuletzt", "Datei1", name);
    ini.WriteString(DecodeFileName("\xE9"), "k", ini.ReadRaw(DecodeFileName("\xE9"), "k"));
    EXPECT_EQ(ini.ToBytes(), raw);
    ini.WriteString("Zuletzt", "Datei2", DecodeFileName("/x/\x80\xC3\xA4"));
    EXPECT_TRUE(ini.ToBytes().contains("\nDatei2=/x/\x80\xC3\xA4\n"));
    EXPECT_EQ(TIniFile(ini.ToBytes()).ReadString("Zuletzt", "Datei2", {}), DecodeFileName("/x/\x80\xC3\xA4"));
}

TEST(IniValues, LineBreakInValueCannotInjectLines) {
    TIniFile ini;
    ini.WriteString("S", "k", "a\nInjected=1\r\n[Other]");
    const TIniFile reread(ini.ToBytes());
    EXPECT_FALSE(reread.HasKey("S", "Injected"));
    EXPECT_FALSE(reread.HasSection("Other"));
    EXPECT_EQ(reread.ReadRaw("S", "k"), "a Injected=1  [Other]");
}

TEST(IniLayout, EverythingUnknownSurvivesByteForByte) {
    const QByteArray content = "stray line before any section\n"
                               "orphan=key\n"
                               "; comment\n"
                               "\n"
                               "[Editor]\n"
                               "  # indented = comment\n"
                               "\tTheme  =  3 \t\n"
                               "garbage without equals\n"
                               "=no key\n"
                               "Unknown = kept\n"
                               "\n"
                               "[ Other Section ]   trailing\n"
                               "X=\"quoted\"\n"
                               "[bad header\n"
                               "last line without break";
    TIniFile ini(content);
    EXPECT_EQ(ini.ToBytes(), content);
    EXPECT_EQ(ini.ReadInteger("Editor", "Theme", 0), 3);
    EXPECT_EQ(ini.ReadRaw("Other Section", "x"), "\"quoted\"");
    EXPECT_FALSE(ini.HasKey("", "orphan"));
    EXPECT_FALSE(ini.HasKey("Editor", "# indented"));

    ini.WriteInteger("Editor", "Theme", 4);
    QByteArray expected = content;
    expected.replace("\tTheme  =  3 \t\n", "Theme=4\n");
    EXPECT_EQ(ini.ToBytes(), expected);

    // "[bad header" is no header, so its lines still belong to Other Section.
    ini.WriteString("Other Section", "New", "v");
    expected.replace("X=\"quoted\"\n", "X=\"quoted\"\nNew=v\n");
    EXPECT_EQ(ini.ToBytes(), expected);

    // The unterminated last line gets its break once something follows it.
    ini.WriteString("Fresh", "A", "1");
    EXPECT_EQ(ini.ToBytes(), expected + "\n\n[Fresh]\nA=1\n");
}

TEST(IniLayout, NamesCompareWithoutAsciiCase) {
    TIniFile ini("[eDiToR]\n  tHeMe = 3\n");
    EXPECT_TRUE(ini.HasSection("EDITOR"));
    EXPECT_TRUE(ini.HasKey("editor", "THEME"));
    EXPECT_EQ(ini.ReadInteger("Editor", "Theme", 0), 3);
    ini.WriteInteger("EDITOR", "theme", 4);
    ini.WriteInteger("editor", "Other", 5);
    EXPECT_EQ(ini.ToBytes(), "[eDiToR]\ntHeMe=4\nOther=5\n");
    // Only ASCII folds: non-ASCII letters are different names.
    TIniFile umlaut("[\xc3\x84]\nk=1\n");
    EXPECT_TRUE(umlaut.HasSection(QString::fromUtf8("\xc3\x84")));
    EXPECT_FALSE(umlaut.HasSection(QString::fromUtf8("\xc3\xa4")));
}

TEST(IniLayout, NewKeysGoBehindTheLastKeyAndNewSectionsAtTheEnd) {
    TIniFile ini("[A]\nx=1\n; about B\n\n[B]\ny=2\n");
    ini.WriteString("A", "z", "3");
    ini.WriteString("C", "w", "4");
    EXPECT_EQ(ini.ToBytes(), "[A]\nx=1\nz=3\n; about B\n\n[B]\ny=2\n\n[C]\nw=4\n");

    TIniFile empty;
    empty.WriteString("S", "k", "v");
    EXPECT_EQ(empty.ToBytes(), "[S]\nk=v\n");

    TIniFile headerOnly("[S]\n; note\n\n");
    headerOnly.WriteString("S", "k", "v");
    EXPECT_EQ(headerOnly.ToBytes(), "[S]\nk=v\n; note\n\n");

    // Already followed by a blank line: no second one.
    TIniFile trailingBlank("[A]\nx=1\n\n");
    trailingBlank.WriteString("B", "k", "v");
    EXPECT_EQ(trailingBlank.ToBytes(), "[A]\nx=1\n\n[B]\nk=v\n");
}

TEST(IniLayout, DuplicateSections) {
    TIniFile ini("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\nx=9\n");
    EXPECT_EQ(ini.ReadRaw("A", "x"), "1");
    EXPECT_EQ(ini.ReadRaw("A", "z"), "3");
    ini.WriteString("A", "z", "4");   // replaced where it is, in the second copy
    ini.WriteString("A", "new", "5"); // appended to the first copy
    ini.WriteString("A", "x", "6");   // only the first occurrence changes
    EXPECT_EQ(ini.ToBytes(), "[A]\nx=6\nnew=5\n[B]\ny=2\n[a]\nz=4\nx=9\n");
    EXPECT_EQ(ini.ReadRaw("A", "new"), "5");

    ini.EraseSection("a");
    EXPECT_EQ(ini.ToBytes(), "[B]\ny=2\n");
    EXPECT_FALSE(ini.HasSection("A"));
    EXPECT_FALSE(ini.HasKey("A", "z"));
    EXPECT_EQ(ini.ReadRaw("B", "y"), "2");
}

TEST(IniLayout, EraseSectionKeepsNeighbours) {
    TIniFile ini("; top\n[A]\nx=1\n\n[Zuletzt]\nDatei1=a\n\n[B]\ny=2");
    ini.EraseSection("ZULETZT");
    EXPECT_EQ(ini.ToBytes(), "; top\n[A]\nx=1\n\n[B]\ny=2");
    ini.EraseSection("B");
    ini.WriteString("Zuletzt", "Datei1", "b");
    EXPECT_EQ(ini.ToBytes(), "; top\n[A]\nx=1\n\n[Zuletzt]\nDatei1=b\n");
    ini.EraseSection("missing");
    EXPECT_EQ(ini.ToBytes(), "; top\n[A]\nx=1\n\n[Zuletzt]\nDatei1=b\n");
}

TEST(IniLineBreaks, EveryBreakReadsAndEachLineKeepsItsOwn) {
    // LF, CR LF and a lone CR each end a line. Lines written back keep their
    // own break; new lines take the file's first one (LF without any).
    struct Case {
        QByteArray In;
        QByteArray Out;
    };
    const Case cases[] = {
        {"[A]\nx=1\n", "[A]\nx=2\ny=3\n\n[N]\nk=v\n"},
        {"[A]\r\nx=1\r\n", "[A]\r\nx=2\r\ny=3\r\n\r\n[N]\r\nk=v\r\n"},
        {"[A]\rx=1\r", "[A]\rx=2\ry=3\r\r[N]\rk=v\r"},
        {"[A]\rx=1", "[A]\rx=2\ry=3\r\r[N]\rk=v\r"},
        {"[A]", "[A]\nx=2\ny=3\n\n[N]\nk=v\n"},
        // Mixed: nothing that is not rewritten changes a byte.
        {"[A]\r\nx=1\ny=0\r; c\n\r", "[A]\r\nx=2\ny=3\r; c\n\r[N]\r\nk=v\r\n"},
        {"; top\r[A]\nx=1\r\n", "; top\r[A]\nx=2\r\ny=3\r\r[N]\rk=v\r"},
        // LF CR is two breaks with an empty line between.
        {"[A]\n\rx=1\n\r", "[A]\n\rx=2\ny=3\n\r[N]\nk=v\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini(c.In);
        EXPECT_EQ(ini.ReadInteger("A", "x", 1), 1) << c.In.toPercentEncoding().constData();
        EXPECT_EQ(ini.ToBytes(), c.In);
        ini.WriteInteger("A", "x", 2);
        ini.WriteInteger("A", "y", 3);
        ini.WriteString("N", "k", "v");
        EXPECT_EQ(ini.ToBytes(), c.Out) << c.In.toPercentEncoding().constData();
        const TIniFile reread(ini.ToBytes());
        EXPECT_EQ(reread.ReadInteger("A", "x", 0), 2);
        EXPECT_EQ(reread.ReadInteger("A", "y", 0), 3);
        EXPECT_EQ(reread.ReadRaw("N", "k"), "v");
    }
}

TEST(IniLineBreaks, ByteOrderMarkIsNoPartOfTheFirstSection) {
    const QByteArray bom = "\xEF\xBB\xBF";
    TIniFile ini(bom + "[Fenster]\r\nWidth=800\r\n");
    EXPECT_TRUE(ini.HasSection("Fenster"));
    EXPECT_EQ(ini.SectionNames(), QStringList{"Fenster"});
    EXPECT_EQ(ini.ReadInteger("Fenster", "Width", 0), 800);
    ini.WriteInteger("Fenster", "Width", 900);
    ini.WriteInteger("Fenster", "Height", 600);
    EXPECT_EQ(ini.ToBytes(), bom + "[Fenster]\r\nWidth=900\r\nHeight=600\r\n");
    // Only a mark at the very start is one; elsewhere it is text.
    const TIniFile inside("[A]\n" + bom + "[B]\nk=1\n");
    EXPECT_FALSE(inside.HasSection("B"));
    EXPECT_EQ(inside.ToBytes(), "[A]\n" + bom + "[B]\nk=1\n");
    EXPECT_EQ(TIniFile(bom).ToBytes(), bom);
}

TEST(IniRobustness, EmptyAndBinaryInput) {
    TIniFile empty(QByteArray{});
    EXPECT_EQ(empty.ToBytes(), QByteArray());
    EXPECT_FALSE(empty.HasSection(""));
    EXPECT_EQ(empty.ReadInteger("S", "k", 5), 5);

    QRandomGenerator random(1234);
    for (int round = 0; round < 50; ++round) {
        QByteArray bytes(int(random.bounded(1, 400)), '\0');
        static const char alphabet[] = "[]=;# \t\r\n\0aB1\"'\xff\xc3";
        for (char& c : bytes)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        TIniFile ini(bytes);
        ini.ReadInteger("a", "b", 0);
        ini.WriteString("a", "b", "c");
        ini.EraseSection("b");
        EXPECT_EQ(TIniFile(ini.ToBytes()).ReadRaw("a", "b"), "c");
    }
}

namespace {

// Short lines, many of them keys and headers of 50 sections, with all three
// line breaks.
QByteArray GarbageIni(qsizetype size) {
    QRandomGenerator random(99);
    QByteArray bytes;
    bytes.reserve(size + 64);
    while (bytes.size() < size) {
        switch (random.bounded(5)) {
        case 0:
            bytes += "[S" + QByteArray::number(random.bounded(50)) + "]\n";
            break;
        case 1:
            bytes += "k" + QByteArray::number(random.bounded(100000)) + "=v\r";
            break;
        case 2:
            bytes += "\x01\xfe==\r\n";
            break;
        case 3:
            bytes += "Key" + QByteArray::number(random.bounded(1000)) + " = some value\n";
            break;
        default:
            bytes += "garbage line\n";
            break;
        }
    }
    return bytes;
}

// Reads, writes keys into old and new sections, erases one and renders the
// file again; returns the processor time taken in nanoseconds.
qint64 ReadAndRewrite(const QByteArray& bytes, QByteArray* out = nullptr) {
    const qint64 start = ThreadCpuNanos();
    TIniFile ini(bytes);
    for (int i = 0; i < 30; ++i) {
        ini.ReadInteger("S1", "k" + QString::number(i), 0);
        ini.WriteInteger("S" + QString::number(i), "new" + QString::number(i), i);
        ini.WriteInteger("Fresh" + QString::number(i), "key", i);
    }
    ini.EraseSection("S3");
    const QByteArray result = ini.ToBytes();
    const qint64 spent = ThreadCpuNanos() - start;
    if (out) *out = result;
    return spent;
}

// Heap in use: the arena's blocks and the large ones mapped on their own.
qsizetype HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qsizetype(info.uordblks + info.hblkhd);
}

} // namespace

TEST(IniRobustness, HugeGarbageFileStaysLinear) {
    // Eight times the input may take about eight times as long, never the
    // square of it (a lookup or insert that walks the file would). Rounds
    // alternate, so that a busy moment of the machine hits both sizes, and
    // freed blocks stay in the heap: otherwise only the larger size would
    // pay for fresh pages from the kernel every round.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    const QByteArray small = GarbageIni(512 << 10);
    const QByteArray large = GarbageIni(4 << 20);
    qint64 smallBest = LLONG_MAX;
    qint64 largeBest = LLONG_MAX;
    for (int round = 0; round < 5; ++round) {
        smallBest = std::min(smallBest, ReadAndRewrite(small));
        largeBest = std::min(largeBest, ReadAndRewrite(large));
    }
    EXPECT_LT(largeBest, smallBest * 8 * 4) << smallBest << " ns for 512 KB, " << largeBest << " ns for 4 MB";

    QByteArray out;
    ReadAndRewrite(large, &out);
    const TIniFile reread(out);
    EXPECT_EQ(reread.ReadInteger("S7", "new7", -1), 7);
    EXPECT_EQ(reread.ReadInteger("Fresh29", "key", -1), 29);
    EXPECT_FALSE(reread.HasSection("S3"));

    // One 5 MB line without any break.
    QByteArray oneLine(5 << 20, '=');
    oneLine[0] = '[';
    TIniFile single(oneLine);
    EXPECT_EQ(single.ToBytes(), oneLine);
}

TEST(IniRobustness, ReadingCostsNoCopyPerLine) {
    // Reading a 10 MB settings file took seconds when every line became
    // objects of its own; a line is now a few numbers into the file's bytes,
    // so what reading holds beside the file stays about the file's size.
    QByteArray bytes;
    for (int i = 0; bytes.size() < (4 << 20); ++i) {
        if (i % 8 == 0) bytes += "[Plugin " + QByteArray::number(i / 8) + "]\n";
        bytes += "Option" + QByteArray::number(i % 8) + " = value number " + QByteArray::number(i) + "\n";
    }
    bytes += "[Fenster]\nWidth=800\n";
    const qsizetype before = HeapInUse();
    TIniFile ini(bytes);
    EXPECT_EQ(ini.ReadInteger("Fenster", "Width", 0), 800);
    EXPECT_EQ(ini.ReadRaw("Plugin 77", "Option3"), "value number 619");
    const qsizetype held = HeapInUse() - before;
    EXPECT_LT(held, bytes.size() * 2) << held << " bytes held for " << bytes.size() << " bytes read";
}
