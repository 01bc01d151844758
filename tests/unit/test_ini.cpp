// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uIni.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <climits>
#include <gtest/gtest.h>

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

TEST(IniLineBreaks, FirstBreakFoundIsUsedForTheWholeFile) {
    struct Case {
        QByteArray In;
        QByteArray Out;
    };
    const Case cases[] = {
        {"[A]\r\nx=1\r\n", "[A]\r\nx=2\r\ny=3\r\n\r\n[N]\r\nk=v\r\n"},
        {"[A]\r\nx=1\ny=0\n", "[A]\r\nx=2\r\ny=3\r\n\r\n[N]\r\nk=v\r\n"},
        {"[A]\nx=1\r\ny=0\r\n", "[A]\nx=2\ny=3\n\n[N]\nk=v\n"},
        // A lone CR is no line break: this is one header line.
        {"[A]\rx=1", "[A]\rx=1\nx=2\ny=3\n\n[N]\nk=v\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini(c.In);
        ini.WriteInteger("A", "x", 2);
        ini.WriteInteger("A", "y", 3);
        ini.WriteString("N", "k", "v");
        EXPECT_EQ(ini.ToBytes(), c.Out) << c.In.toPercentEncoding().constData();
    }
    EXPECT_EQ(TIniFile("[A]\r\nx=1\r\n").ToBytes(), "[A]\r\nx=1\r\n");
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

TEST(IniRobustness, HugeGarbageFileStaysLinear) {
    // About 5 MB of short lines, many of them keys and headers, so that a
    // quadratic lookup or insert would take minutes instead of well under one.
    QRandomGenerator random(99);
    QByteArray bytes;
    bytes.reserve(5 << 20);
    while (bytes.size() < (5 << 20)) {
        switch (random.bounded(4)) {
        case 0:
            bytes += "[S" + QByteArray::number(random.bounded(50)) + "]\n";
            break;
        case 1:
            bytes += "k" + QByteArray::number(random.bounded(100000)) + "=v\n";
            break;
        case 2:
            bytes += "\x01\xfe==\r\n";
            break;
        default:
            bytes += "garbage line\n";
            break;
        }
    }
    QElapsedTimer timer;
    timer.start();
    TIniFile ini(bytes);
    for (int i = 0; i < 30; ++i) {
        ini.ReadInteger("S1", "k" + QString::number(i), 0);
        ini.WriteInteger("S" + QString::number(i), "new" + QString::number(i), i);
        ini.WriteInteger("Fresh" + QString::number(i), "key", i);
    }
    ini.EraseSection("S3");
    const QByteArray out = ini.ToBytes();
    EXPECT_LT(timer.elapsed(), 10000);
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
