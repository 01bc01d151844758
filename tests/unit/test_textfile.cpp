// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uFileIO.h"
#include "core/uLineBreaks.h"
#include "core/uTextFile.h"

#include "UnitTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Builds a byte array from small ints, each narrowed to one byte, so high bytes such as 0xFF need
// no escapes.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Detection and the "ansi" id depend on the locale; every test here pins it.
class CodecTest : public ::testing::Test {
protected:
    // Pinning cp1252 makes "ansi" and the fallback for text that is not UTF-8 come out the same on
    // every machine. The empty id in TearDown drops the pin.
    void SetUp() override { SetSystemEncodingForTesting("cp1252"); }
    void TearDown() override { SetSystemEncodingForTesting({}); }
};

// Each test gets its own folder for files and its own cache folder. XDG_CACHE_HOME points at the
// cache folder during the test and is restored afterwards.
class TextFileTest : public ::testing::Test {
protected:
    // Files of a test live here and vanish with the fixture.
    QTemporaryDir Dir;
    // Where saves in place keep their backup copies when the file's own
    // folder is not writable: a fresh one per test.
    QTemporaryDir Cache;
    QByteArray FSavedCacheHome;
    // Kept apart from FSavedCacheHome because a variable set to an empty value and one that is not
    // set at all must be restored differently.
    bool FHadCacheHome = false;
    void SetUp() override {
        FHadCacheHome = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        FSavedCacheHome = qgetenv("XDG_CACHE_HOME");
        // From here on, any backup copy a save places in the cache lands in this test's own
        // folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Cache.path()));
    }
    void TearDown() override {
        if (FHadCacheHome)
            qputenv("XDG_CACHE_HOME", FSavedCacheHome);
        else
            qunsetenv("XDG_CACHE_HOME");
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    // Writes raw bytes with QFile, so setting up a test does not depend on WriteFileBytes.
    static void Put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Turns the outcome into a string, either "no error" or the EFileError message, so it can be
    // compared or handed back from a child running as another user.
    static std::string WriteError(const QString& path, const QByteArray& bytes) {
        try {
            WriteFileBytes(path, bytes);
        } catch (const EFileError& e) {
            return e.Message().toStdString();
        }
        return "no error";
    }
    // The reading counterpart, with the same two kinds of answer.
    static std::string ReadError(const QString& path) {
        try {
            ReadFileBytes(path);
        } catch (const EFileError& e) {
            return e.Message().toStdString();
        }
        return "no error";
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Encoding ids and names

TEST_F(CodecTest, NormalizeLowersAsciiAndDropsDashes) {
    // ASCII letters are lowered and dashes dropped, but underscores stay.
    EXPECT_EQ(NormalizeEncodingId("ISO-8859-15"), "iso885915");
    EXPECT_EQ(NormalizeEncodingId("UTF-8"), "utf8");
    EXPECT_EQ(NormalizeEncodingId("Koi8_R"), "koi8_r");
    // Bytes above 0x7F are left as they are.
    EXPECT_EQ(NormalizeEncodingId("\xC3\x89-x"), "\xC3\x89x"); // non-ASCII bytes untouched
    EXPECT_EQ(NormalizeEncodingId(""), "");
}

// Names exist only for exact ids. Any other id comes back upper-cased and not normalized, so
// "UTF8" is not taken for "utf8".
TEST_F(CodecTest, DisplayNamesMatchIdsExactly) {
    const struct {
        QByteArray Id;
        const char* Name;
    } cases[] = {
        {"utf8", "UTF-8"},
        {"utf8bom", "UTF-8 with BOM"},
        {"ansi", "ANSI (System)"},
        {"cp1252", "Windows-1252"},
        {"iso88591", "ISO-8859-1"},
        {"iso885915", "ISO-8859-15"},
        {"cp850", "CP850 (DOS)"},
        {"ucs2le", "UTF-16 LE"},
        {"ucs2be", "UTF-16 BE"},
        {"UTF8", "UTF8"},
        {"cp1251", "CP1251"},
        {"koi8-r", "KOI8-R"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodingDisplayName(c.Id).toStdString(), c.Name) << c.Id.constData();
    // Every id in the menu's table must have a name.
    for (int i = 0; i < EncodingCount; ++i)
        EXPECT_FALSE(EncodingDisplayName(EncodingIds[i]).isEmpty());
}

TEST_F(CodecTest, Utf8BomNameFollowsTheCatalog) {
    // The catalog key carries the translation of the UTF-8 with BOM name; clearing the catalog
    // brings the English name back.
    SetCurrentCatalog({{QStringLiteral("utextfile.rsutf8bom"), QStringLiteral("UTF-8 mit BOM")}});
    EXPECT_EQ(EncodingDisplayName("utf8bom").toStdString(), "UTF-8 mit BOM");
    SetCurrentCatalog({});
    EXPECT_EQ(EncodingDisplayName("utf8bom").toStdString(), "UTF-8 with BOM");
}

// The language part picks the Windows code page, with 1252 for C, POSIX, empty and unlisted
// languages. Serbian goes by script: latin or Latn gives 1250, otherwise 1251. Chinese goes by
// region or script: TW, HK or Hant give 950. "RU" shows that case is ignored.
TEST(CodecLocale, CodePageForLocale) {
    const struct {
        const char* Locale;
        int Page;
    } cases[] = {
        {"de_DE.UTF-8", 1252},
        {"en_US", 1252},
        {"C", 1252},
        {"POSIX", 1252},
        {"", 1252},
        {"pt_BR.UTF-8", 1252},
        {"cs_CZ.UTF-8", 1250},
        {"pl_PL", 1250},
        {"hr_HR", 1250},
        {"sr_RS@latin", 1250},
        {"sr-Latn-RS", 1250},
        {"sr_RS.UTF-8", 1251},
        {"sr_RS@cyrillic", 1251},
        {"ru_RU.UTF-8", 1251},
        {"uk_UA", 1251},
        {"kk_KZ", 1251},
        {"el_GR", 1253},
        {"tr_TR.UTF-8", 1254},
        {"az_AZ", 1254},
        {"he_IL", 1255},
        {"ar_EG", 1256},
        {"fa_IR", 1256},
        {"et_EE", 1257},
        {"lt_LT", 1257},
        {"vi_VN", 1258},
        {"th_TH", 874},
        {"ja_JP.UTF-8", 932},
        {"ko_KR.EUC-KR", 949},
        {"zh_CN.UTF-8", 936},
        {"zh_SG", 936},
        {"zh_TW.UTF-8", 950},
        {"zh_HK", 950},
        {"zh-Hant", 950},
        {"RU", 1251},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageForLocale(QString::fromLatin1(c.Locale)), c.Page) << c.Locale;
}

TEST(CodecLocale, SystemEncodingFollowsLocaleVariablesAndIsNeverUtf8) {
    // The three variables are saved and restored at the end, so the process's locale settings are
    // left as found.
    const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(vars[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    // Clearing the pin makes SystemEncoding read the environment.
    SetSystemEncodingForTesting({});
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "ru_RU.UTF-8", 1);
    setenv("LANG", "ja_JP.UTF-8", 1);
    // LC_ALL comes first, then LC_CTYPE, then LANG. An empty LC_ALL is skipped, so LC_CTYPE's
    // Russian gives cp1251 although LANG names Japanese.
    EXPECT_EQ(SystemEncoding(), "cp1251"); // empty LC_ALL is no setting
    setenv("LC_ALL", "el_GR.UTF-8", 1);
    EXPECT_EQ(SystemEncoding(), "cp1253");
    setenv("LC_ALL", "C.UTF-8", 1);
    // The UTF-8 charset part is ignored and C falls back to 1252, so the result is a code page and
    // never utf8.
    EXPECT_EQ(SystemEncoding(), "cp1252");
    // A pinned id is normalized before use.
    SetSystemEncodingForTesting("CP-1250");
    EXPECT_EQ(SystemEncoding(), "cp1250");
    SetSystemEncodingForTesting({});
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(vars[i], saved[i].c_str(), 1);
        else
            unsetenv(vars[i]);
    }
}

// ---------------------------------------------------------------------------
// Detection

TEST_F(CodecTest, DetectionRules) {
    // Precedence as the cases show: a byte order mark, then a leading {%encoding NAME} directive,
    // then the structural UTF-8 test, then the system page. NUL bytes alone do not make a file
    // UTF-16. The directive's keyword ignores case and needs its space, blanks may come before the
    // name, and the name ends at a blank, a closing brace or a NUL and is normalized.
    const struct {
        const char* What;
        QByteArray Bytes;
        QByteArray Expected;
    } cases[] = {
        {"empty", "", ""},
        {"UTF-8 BOM", "\xEF\xBB\xBFhi", "utf8bom"},
        {"UTF-8 BOM alone", "\xEF\xBB\xBF", "utf8bom"},
        {"FF FE only", "\xFF\xFE", "ucs2le"},
        {"FE FF", "\xFE\xFF", "ucs2be"},
        {"ASCII", "plain text\r\n", "utf8"},
        {"NUL bytes in ASCII", QByteArray("a\0b\0", 4), "utf8"},
        {"valid UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "utf8"},
        {"lone E9", "caf\xE9", "cp1252"},
        {"ends in C3", "abc\xC3", "cp1252"},
        {"directive", "{%encoding cp1251}\n\xCF\xF0\xE8", "cp1251"},
        {"directive, case and dashes", "{%Encoding UTF-8}\nx", "utf8"},
        {"directive, blanks before name", "{%ENCODING \t ISO-8859-15 }", "iso885915"},
        {"directive name up to NUL", QByteArray("{%encoding koi8r\0zz", 19), "koi8r"},
        {"directive needs its space", "{%encodingcp1251}", "utf8"},
        {"BOM wins over directive", "\xEF\xBB\xBF{%encoding cp1251}", "utf8bom"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectEncoding(c.Bytes), c.Expected) << c.What;

    // Text that is not UTF-8 falls back to whatever the system page is at the moment.
    SetSystemEncodingForTesting("cp1251");
    EXPECT_EQ(DetectEncoding("caf\xE9"), "cp1251");
}

// The structural test runs a block-wise path on longer input; every case is
// placed at offsets that put the interesting bytes across block boundaries.
TEST_F(CodecTest, StructuralUtf8TestAtEveryBlockPosition) {
    const struct {
        const char* What;
        QByteArray Bytes;
        bool Utf8;
    } cases[] = {
        {"2-byte", "\xC3\xA9", true},
        {"3-byte", "\xE2\x82\xAC", true},
        {"4-byte", "\xF0\x9F\x98\x80", true},
        {"overlong passes", "\xC0\x80", true},
        {"surrogate passes", "\xED\xA0\x80", true},
        {"above U+10FFFF passes", "\xF7\xBF\xBF\xBF", true},
        {"lone continuation", "\x80", false},
        {"F8 lead", "\xF8\x88\x80\x80\x80", false},
        {"FF", "\xFF", false},
        {"lead then ASCII",
         "\xE2\x82"
         "A",
         false},
        {"lead then lead", "\xC3\xC3\xA9", false},
        {"extra continuation", "\xC3\xA9\xA9", false},
        {"4-byte with two continuations",
         "\xF0\x9F\x98"
         "A",
         false},
    };
    for (const auto& c : cases) {
        for (int prefix = 0; prefix <= 80; ++prefix) {
            for (int suffix : {0, 1, 30, 70}) {
                // Prefix and suffix are plain ASCII, so only the sequence in the middle can
                // decide.
                const QByteArray bytes = QByteArray(prefix, 'p') + c.Bytes + QByteArray(suffix, 's');
                EXPECT_EQ(DetectEncoding(bytes), c.Utf8 ? "utf8" : "cp1252")
                    << c.What << " prefix " << prefix << " suffix " << suffix;
            }
        }
    }
    // Cut short by the very end, at every length around the block size.
    for (int prefix = 60; prefix < 100; ++prefix) {
        EXPECT_EQ(DetectEncoding(QByteArray(prefix, 'p') + "\xF0\x9F\x98"), "cp1252") << prefix;
        EXPECT_EQ(DetectEncoding(QByteArray(prefix, 'p') + "\xF0\x9F\x98\x80"), "utf8") << prefix;
    }
}

TEST_F(CodecTest, StructuralUtf8AgreesWithThePlainRuleOnRandomText) {
    // The rule written out byte by byte, as plainly as possible.
    auto isUtf8 = [](const QByteArray& bytes) {
        for (qsizetype i = 0; i < bytes.size();) {
            const uchar b = uchar(bytes[i]);
            // 0x00 to 0x7F take none, 0x80 to 0xBF are stray continuations, 0xC0 to 0xDF take one,
            // 0xE0 to 0xEF two and 0xF0 to 0xF7 three; 0xF8 and above are invalid.
            const int follow = b < 0x80 ? 0 : b < 0xC0 ? -1 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : -1;
            // A sequence that would run past the end fails: with E2 82 as the last two bytes at
            // index i, i + 2 equals the size.
            if (follow < 0 || i + follow >= bytes.size()) return false;
            for (int k = 1; k <= follow; ++k)
                if ((uchar(bytes[i + k]) & 0xC0) != 0x80) return false;
            i += follow + 1;
        }
        return true;
    };
    const char* const good[] = {"a", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const char* const bad[] = {"\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF8", "\xFF"};
    // A fixed seed makes a failing round reproducible.
    std::mt19937 random(20240611);
    int utf8Count = 0;
    for (int round = 0; round < 3000; ++round) {
        // Starting each text with "x" keeps it from beginning with a byte order mark or a
        // directive, so only the structural test decides.
        QByteArray text = "x"; // no byte order mark or directive by accident
        const int pieces = int(random() % 120);
        for (int i = 0; i < pieces; ++i) {
            // About one piece in 150 is broken, so with up to 119 pieces, plenty of texts stay
            // valid and plenty do not.
            if (random() % 150 == 0)
                text += bad[random() % std::size(bad)];
            else
                text += good[random() % std::size(good)];
        }
        const bool expected = isUtf8(text);
        utf8Count += expected;
        // ASSERT stops at the first disagreement and prints the text in hex.
        ASSERT_EQ(DetectEncoding(text), expected ? "utf8" : "cp1252") << text.toHex().constData();
    }
    // The bounds guard the generator: if nearly every text fell on one side, agreement would prove
    // little.
    EXPECT_GT(utf8Count, 500); // both outcomes well represented
    EXPECT_LT(utf8Count, 2500);
}

// ---------------------------------------------------------------------------
// Decoding and encoding

TEST_F(CodecTest, EveryMenuEncodingRoundTripsItsCharacters) {
    // Texts are held as UTF-8. Each case encodes a text into the page, decodes it back, and checks
    // what detection makes of the encoded bytes.
    const QByteArray latin = "Hello, Gr\xC3\xBC\xC3\x9F"
                             "e caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m\r\n";
    const QByteArray euro = " \xE2\x82\xAC 5";
    const QByteArray emoji = " \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E";
    // The single-byte pages come out detected as cp1252, the pinned system page, since their high
    // bytes do not form UTF-8. Only pages that can hold the Euro sign or the emoji are given them.
    const struct {
        const char* Id;
        QByteArray Text;
        const char* Detected;
    } cases[] = {
        {"utf8", latin + euro + emoji, "utf8"},
        {"utf8bom", latin + euro + emoji, "utf8bom"},
        {"ansi", latin + euro, "cp1252"},
        {"cp1252", latin + euro, "cp1252"},
        {"iso88591", latin, "cp1252"},
        {"iso885915", latin + euro, "cp1252"},
        {"cp850", latin, "cp1252"},
        {"ucs2le", latin + euro + emoji, "ucs2le"},
        {"ucs2be", latin + euro + emoji, "ucs2be"},
    };
    for (const auto& c : cases) {
        const QByteArray encoded = EncodeText(c.Text, c.Id);
        EXPECT_EQ(DecodeText(encoded, c.Id), c.Text) << c.Id;
        EXPECT_EQ(DetectEncoding(encoded), c.Detected) << c.Id;
    }
    // Pages without a Euro sign say so with '?'.
    EXPECT_EQ(EncodeText(euro, "iso88591"), " ? 5");
    EXPECT_EQ(EncodeText(euro, "cp850"), " ? 5");
}

TEST_F(CodecTest, SingleBytePagesUseThePublishedTables) {
    // Each pair is checked in both directions. Some ids are written upper-cased or with dashes to
    // show that they are normalized before lookup.
    const struct {
        const char* Id;
        QByteArray Bytes;
        QByteArray Text;
    } cases[] = {
        {"cp1252", "\x80\x9F\xE9", "\xE2\x82\xAC\xC5\xB8\xC3\xA9"},
        {"iso88591", "\x80\xA4\xE9", "\xC2\x80\xC2\xA4\xC3\xA9"},
        {"iso885915", "\xA4\xBC", "\xE2\x82\xAC\xC5\x92"},
        {"cp850", "\x82\xD5", "\xC3\xA9\xC4\xB1"},
        {"cp1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"CP-1250", "\x8A\xB9", "\xC5\xA0\xC4\x85"},
        {"KOI8-R", "\xF0\xD2", "\xD0\x9F\xD1\x80"},
        {"ISO-8859-2", "\xB1", "\xC4\x85"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeText(c.Bytes, c.Id), c.Text) << c.Id;
        EXPECT_EQ(EncodeText(c.Text, c.Id), c.Bytes) << c.Id;
    }
    // "ansi" is the system page, whatever it is at the moment.
    EXPECT_EQ(DecodeText("\xE9", "ansi"), "\xC3\xA9");
    SetSystemEncodingForTesting("cp1251");
    EXPECT_EQ(DecodeText("\xE9", "ANSI"), "\xD0\xB9");
    EXPECT_EQ(EncodeText("\xD0\xB9", "ansi"), "\xE9");
}

TEST_F(CodecTest, UneditedFilesRoundTripByteForByte) {
    QByteArray all256;
    for (int b = 0; b < 256; ++b)
        all256.append(char(b));
    const QByteArray all256Text = DecodeText(all256, "cp1252");
    // Decoding and encoding again gives the same 256 bytes, so opening and saving a cp1252 file
    // without edits changes nothing.
    EXPECT_EQ(EncodeText(all256Text, "cp1252"), all256);
    // The bytes Windows-1252 leaves undefined come back as the C1 controls.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(DecodeText(QByteArray(1, char(b)), "cp1252"), Bytes({0xC2, b})) << b;
    // These pages also map all 256 bytes both ways without loss.
    for (const char* id : {"iso88591", "cp850", "cp1251", "iso885915"})
        EXPECT_EQ(EncodeText(DecodeText(all256, id), id), all256) << id;

    // Invalid UTF-8 mixed with NULs.
    const QByteArray junk("a\0\xFF\xC3\x28\xED\xA0\x80\0z", 10);
    // With "utf8" the bytes pass through unchanged in both directions, and an empty id decodes to
    // the bytes themselves.
    EXPECT_EQ(DecodeText(junk, "utf8"), junk);
    EXPECT_EQ(EncodeText(junk, "utf8"), junk);
    EXPECT_EQ(DecodeText(junk, ""), junk);

    // UTF-16 with a byte order mark, a pair above U+FFFF and a lone surrogate.
    const QByteArray le = Bytes({0xFF, 0xFE, 'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'B', 0});
    const QByteArray leText = "A\xF0\x9F\x98\x80\xED\xA0\x80"
                              "B";
    EXPECT_EQ(DecodeText(le, "ucs2le"), leText);
    EXPECT_EQ(EncodeText(leText, "ucs2le"), le);
    const QByteArray be = Bytes({0xFE, 0xFF, 0, 'A', 0xD8, 0x3D, 0xDE, 0x00, 0xDC, 0x00});
    const QByteArray beText = "A\xF0\x9F\x98\x80\xED\xB0\x80";
    EXPECT_EQ(DecodeText(be, "ucs2be"), beText);
    EXPECT_EQ(EncodeText(beText, "ucs2be"), be);
}

TEST_F(CodecTest, Utf16Details) {
    // A byte order mark alone decodes to empty text.
    EXPECT_EQ(DecodeText("\xFF\xFE", "ucs2le"), "");
    // An odd last byte cannot form a unit and is dropped.
    EXPECT_EQ(DecodeText(Bytes({0xFF, 0xFE, 'A', 0, 'B'}), "ucs2le"), "A");        // odd last byte
    // Only a mark at the very start is removed; a later one stays as a character.
    EXPECT_EQ(DecodeText(Bytes({'A', 0, 0xFF, 0xFE}), "ucs2le"), "A\xEF\xBB\xBF"); // only a first FEFF goes
    // Without a byte order mark, decoding starts at the first byte, and a surrogate with nothing
    // after it keeps its three-byte form.
    EXPECT_EQ(DecodeText(Bytes({0xD8, 0x3D}), "ucs2be"), "\xED\xA0\xBD"); // high surrogate at the end
    EXPECT_EQ(EncodeText("", "ucs2le"), "\xFF\xFE");                      // an emptied document stays UTF-16
    EXPECT_EQ(EncodeText("", "UCS-2BE"), "\xFE\xFF");
    EXPECT_EQ(EncodeText("A", "ucs2le"), Bytes({0xFF, 0xFE, 'A', 0}));
    EXPECT_EQ(DetectEncoding(EncodeText("A", "ucs2le")), "ucs2le");
    EXPECT_EQ(DetectEncoding(EncodeText("A", "ucs2be")), "ucs2be");
    // Bad UTF-8 becomes U+FFFD, one per byte.
    EXPECT_EQ(EncodeText("\xFF\xC3", "ucs2be"), Bytes({0xFE, 0xFF, 0xFF, 0xFD, 0xFF, 0xFD}));
}

TEST_F(CodecTest, Utf8BomAndEmptyText) {
    // With BOM, the mark is written even for empty text, and decoding removes exactly one.
    EXPECT_EQ(EncodeText("", "utf8bom"), "\xEF\xBB\xBF");
    EXPECT_EQ(EncodeText("x", "UTF-8-BOM"), "\xEF\xBB\xBFx");
    EXPECT_EQ(DecodeText("\xEF\xBB\xBFx", "utf8bom"), "x");
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xEF\xBB\xBFx", "utf8bom"), "\xEF\xBB\xBFx"); // only one BOM goes
    // For other ids, unknown ones included, empty stays empty and no mark or prefix is made up.
    for (const char* id : {"utf8", "cp1252", "cp932", "nonsense"}) {
        EXPECT_EQ(EncodeText("", id), "") << id;
        EXPECT_EQ(DecodeText("", id), "") << id;
    }
}

TEST_F(CodecTest, UnrepresentableAndInvalidBecomeQuestionMarks) {
    EXPECT_EQ(EncodeText("a\xE2\x82\xAC"
                         "b",
                         "iso88591"),
              "a?b");
    // A character the page lacks becomes one '?'.
    EXPECT_EQ(EncodeText("\xD0\x9F", "cp1252"), "?");         // Cyrillic
    EXPECT_EQ(EncodeText("\xF0\x9F\x98\x80", "cp1252"), "?"); // one per character
    EXPECT_EQ(EncodeText("a\xFF\xC3"
                         "b",
                         "cp1252"),
              "a??b");                                               // one per bad byte
    // An overlong form counts as two invalid bytes, not one character, so it gives two marks.
    EXPECT_EQ(EncodeText("\xC0\x80", "cp1252"), "??");               // overlong
    // The multi-byte page encodes the character it has and marks the invalid byte.
    EXPECT_EQ(EncodeText("\xE6\x97\xA5\xFF", "cp932"), "\x93\xFA?"); // multi-byte page too
}

TEST_F(CodecTest, MultiBytePagesAndUnknownIds) {
    const QByteArray nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc";
    // Each of the four East Asian pages changes the bytes and gives back the same text.
    for (const char* id : {"cp932", "cp936", "cp949", "cp950"}) {
        const QByteArray encoded = EncodeText(nihongo, id);
        EXPECT_NE(encoded, nihongo) << id;
        EXPECT_EQ(DecodeText(encoded, id), nihongo) << id;
    }
    EXPECT_EQ(EncodeText(nihongo, "cp932"), "\x93\xFA\x96{\x8C\xEA abc");
    // A lone lead byte at the end decodes to U+FFFD.
    EXPECT_EQ(DecodeText("\x93", "cp932"), "\xEF\xBF\xBD"); // cut short
    SetSystemEncodingForTesting("cp932");
    // "ansi" also works for a multi-byte system page.
    EXPECT_EQ(DecodeText("\x93\xFA", "ansi"), "\xE6\x97\xA5");

    // For unknown ids both directions pass the bytes through unchanged.
    const QByteArray raw("\xE9\0z", 3);
    EXPECT_EQ(DecodeText(raw, "no-such-page"), raw);
    EXPECT_EQ(EncodeText("\xC3\xA9", "nosuchpage"), "\xC3\xA9");
}

// ---------------------------------------------------------------------------
// Line endings

TEST(CodecLineEndings, DetectTakesTheFirstBreak) {
    // The first break decides. CR followed by LF counts as CRLF and LF followed by CR as LFCR, so
    // "a\n\n\r" is LF because its first LF is followed by another LF. Text without any break gets
    // LF.
    const struct {
        QByteArray Text;
        TLineEndingKind Kind;
    } cases[] = {
        {"a\rb\r\nc", lekCR},  {"a\r\nb\nc", lekCRLF},
        {"a\nb\r\n", lekLF},   {"abc", lekLF}, // no break of its own: the default
        {"", lekLF},           {"a\r", lekCR},
        {"\n\r\n", lekLFCR},   {QByteArray(200, 'x') + "\r\n", lekCRLF},
        {"a\n\rb\n", lekLFCR}, {"a\r\n\rb", lekCRLF},
        {"a\n", lekLF},        {"a\n\n\r", lekLF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectLineEnding(c.Text), c.Kind) << c.Text.constData();
    // Both tables are indexed by the kind, and LFCR writes LF before CR.
    EXPECT_STREQ(LineEndingChars[lekCRLF], "\r\n");
    EXPECT_STREQ(LineEndingNames[lekCR], "CR");
    EXPECT_STREQ(LineEndingChars[lekLFCR], "\n\r");
    EXPECT_STREQ(LineEndingNames[lekLFCR], "LFCR");
}

TEST(CodecLineEndings, SplitAndJoin) {
    using L = QList<QByteArray>;
    // Splitting gives at least one line. At each position CR LF is taken first, then LF CR, then a
    // lone CR or LF. So "\r\n\r\n" is two CR LF breaks and three lines, while "\n\n\r\r" is LF, LF
    // CR and CR, four lines.
    const struct {
        QByteArray Text;
        L Lines;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a", ""}},
        {"a\r\r\nb\nc", {"a", "", "b", "c"}},
        {"\n\r", {"", ""}},
        {"a\n\rb\n\r", {"a", "b", ""}},
        {"\n\r\n", {"", "", ""}},
        {"\r\n\r", {"", "", ""}},
        {"\n\n\r\r", {"", "", "", ""}},
        {"\r\n\r\n", {"", "", ""}},
        {"x\n\ny", {"x", "", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.Text), c.Lines) << c.Text.constData();

    // Breaks go only between lines, so there is no trailing break, and an empty list or a single
    // empty line gives empty text.
    EXPECT_EQ(JoinLines({"a", "b"}, lekCRLF), "a\r\nb");
    EXPECT_EQ(JoinLines({"a", "", "b"}, lekCR), "a\r\rb");
    EXPECT_EQ(JoinLines({}, lekLF), "");
    EXPECT_EQ(JoinLines({""}, lekCRLF), "");
    EXPECT_EQ(JoinLines({"", ""}, lekLF), "\n");
    EXPECT_EQ(JoinLines({"a", "b"}, lekLFCR), "a\n\rb");
}

TEST(CodecLineEndings, ConvertEqualsJoinOfSplit) {
    const QByteArray longLine(70, 'w');
    const QByteArray texts[] = {
        "",
        "no break",
        "a\r\nb\r\n",
        "a\nb\rc\r\nd",
        "\r\r\n\n\r",
        "a\n\rb\n\rc",
        "\n\r\n\r\r\n\n",
        "trailing\r",
        longLine + "\r\n" + longLine + "\n" + longLine + "\r" + longLine,
        QByteArray("nul\0\r\nbyte", 11),
    };
    // Conversion must equal splitting and joining for every text and kind, lone CRs and NUL bytes
    // included.
    for (const QByteArray& text : texts) {
        for (TLineEndingKind kind : {lekCRLF, lekLF, lekCR, lekLFCR}) {
            const QByteArray converted = JoinLines(SplitLines(text), kind);
            EXPECT_EQ(ConvertLineEndings(text, kind), converted)
                << text.toPercentEncoding().constData() << " kind " << kind;
            // A save writes the buffer unconverted exactly when nothing would change.
            EXPECT_EQ(UsesOnlyLineEnding(text, kind), converted == text)
                << text.toPercentEncoding().constData() << " kind " << kind;
        }
    }
}

// What an unedited document goes through: detection, the editor's copy of the
// text, and the save's conversion back to the document's kind.
TEST(CodecLineEndings, UneditedDocumentsRoundTripEveryEnding) {
    // The editor control counts CR LF as one break and LF CR as two.
    auto editorLines = [](const QByteArray& t) {
        qsizetype n = 1;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == '\n' || (t[i] == '\r' && !(i + 1 < t.size() && t[i + 1] == '\n'))) ++n;
        }
        return n;
    };
    const struct {
        QByteArray File;
        TLineEndingKind Kind;
        QByteArray Saved; // empty: the file's own bytes
    } cases[] = {
        {"a\r\nb\r\n", lekCRLF, {}},
        {"a\nb\n", lekLF, {}},
        {"a\rb\r", lekCR, {}},
        {"a\n\rb\n\r", lekLFCR, {}},
        {"\n\r\n\r\n\r", lekLFCR, {}},
        {"\r\n\r\n", lekCRLF, {}},
        {"no break", lekLF, {}},
        {"a\n\rb\nc\r\nd\re", lekLFCR, "a\n\rb\n\rc\n\rd\n\re"},
        {"a\nb\n\rc", lekLF, "a\nb\nc"},
        {"a\r\nb\n\r", lekCRLF, "a\r\nb\r\n"},
        {"a\rb\n\rc\r", lekCR, "a\rb\rc\r"},
    };
    for (const auto& c : cases) {
        const QByteArray shown = c.File.toPercentEncoding();
        const TLineEndingKind kind = DetectLineEnding(c.File);
        EXPECT_EQ(kind, c.Kind) << shown.constData();
        // TextForEditor must hand over a buffer whose line count, as the editor counts, matches
        // SplitLines, so an LF CR pair cannot reach the editor as it is.
        const QByteArray buffer = TextForEditor(c.File, kind);
        EXPECT_EQ(editorLines(buffer), SplitLines(c.File).size()) << shown.constData();
        // Mirrors a save: the buffer goes out unconverted when it holds only the document's kind,
        // otherwise it is converted.
        const QByteArray saved = UsesOnlyLineEnding(buffer, kind) ? buffer : ConvertLineEndings(buffer, kind);
        // Files with one kind of break come back byte for byte. Mixed files come back with every
        // break in the first break's kind: "a\nb\n\rc" is LF, so its LF CR becomes LF.
        EXPECT_EQ(saved, c.Saved.isEmpty() ? c.File : c.Saved) << shown.constData();
    }
    // Text without an LF CR pair reaches the editor without a copy.
    const QByteArray plain("x\r\n\r\ny");
    EXPECT_TRUE(TextForEditor(plain, lekCRLF).isSharedWith(plain));
}

// ---------------------------------------------------------------------------
// Files

TEST_F(TextFileTest, ReadMissingFileNamesFileAndReason) {
    const QString path = Path(QStringLiteral("missing.txt"));
    const std::string message = ReadError(path);
    // The message names the file and gives the system's reason.
    EXPECT_EQ(message, "Unable to open file \"" + path.toStdString() + "\": No such file or directory");
}

TEST_F(TextFileTest, ReadRefusesWhatIsNoRegularFileWithoutHanging) {
    const QString fifo = Path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A hang would otherwise stall the whole run; this makes it a failure.
    ::alarm(20);
    // A folder, a FIFO without a writer and a device that never ends must each be refused by their
    // type.
    for (const QString& path : {Dir.path(), fifo, QStringLiteral("/dev/zero")}) {
        EXPECT_EQ(ReadError(path), rsNotRegularFile.Text().arg(path).toStdString());
    }
    ::alarm(0);
}

TEST_F(TextFileTest, ReadRefusesTooLargeFileBeforeReading) {
    const QString path = Path(QStringLiteral("huge.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxFileSize + 1)); // sparse: no disk space used
    }
    // The file is refused by its size, before any of it is read.
    const std::string message = ReadError(path);
    EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
}

TEST_F(TextFileTest, ReadsFilesWithoutSizeToTheEnd) {
    // /proc files say their size is 0 and have content all the same.
    const QByteArray status = ReadFileBytes(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(status.startsWith("Name:")) << status.left(40).constData();
}

TEST_F(TextFileTest, WriteReadRoundTrip) {
    const QString path = Path(QStringLiteral("a.txt"));
    // 3 MiB with a NUL inside checks that large content and NUL bytes go through whole.
    QByteArray big(3 << 20, 'x');
    big[12345] = '\0';
    WriteFileBytes(path, big);
    EXPECT_EQ(ReadFileBytes(path), big);
    // Shorter content leaves nothing of the longer one behind.
    WriteFileBytes(path, "short");
    EXPECT_EQ(ReadFileBytes(path), "short");
    // Empty content still leaves an empty file instead of removing it.
    WriteFileBytes(path, QByteArrayView());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(ReadFileBytes(path), "");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("a.txt")});
}

TEST_F(TextFileTest, WriteKeepsPermissionBits) {
    // Each mode must survive a save exactly.
    for (mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0755)}) {
        const QString path = Path(QStringLiteral("perm.txt"));
        WriteFileBytes(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        WriteFileBytes(path, "new");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadFileBytes(path), "new");
    }
}

TEST_F(TextFileTest, WriteGoesThroughSymlinks) {
    const QString real = Path(QStringLiteral("real.txt"));
    const QString link1 = Path(QStringLiteral("link1"));
    const QString link2 = Path(QStringLiteral("link2"));
    WriteFileBytes(real, "old");
    // The first link is relative and resolves against its own folder.
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(link1).constData()), 0); // relative
    ASSERT_EQ(::symlink(QFile::encodeName(link1).constData(), QFile::encodeName(link2).constData()), 0);
    // The save follows both links to the real file and leaves each link a link.
    WriteFileBytes(link2, "through two links");
    EXPECT_TRUE(QFileInfo(link1).isSymLink());
    EXPECT_TRUE(QFileInfo(link2).isSymLink());
    EXPECT_EQ(ReadFileBytes(real), "through two links");

    // A dangling link: the save creates the file it points to.
    const QString dangling = Path(QStringLiteral("dangling"));
    ASSERT_EQ(::symlink("created.txt", QFile::encodeName(dangling).constData()), 0);
    // A dangling link's target is created, and the link stays a link.
    WriteFileBytes(dangling, "made");
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("created.txt"))), "made");
}

TEST_F(TextFileTest, WriteFailuresNameFileAndReason) {
    const QString inMissing = Path(QStringLiteral("no/such/folder/a.txt"));
    // The missing folders are not created.
    EXPECT_EQ(WriteError(inMissing, "x"),
              "Unable to write file \"" + inMissing.toStdString() + "\": No such file or directory");
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no"))));

    const QString fifo = Path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO and the folder are both refused by their type.
    EXPECT_EQ(WriteError(fifo, "x"), rsNotRegularFile.Text().arg(fifo).toStdString());
    EXPECT_EQ(WriteError(Dir.path(), "x"), rsNotRegularFile.Text().arg(Dir.path()).toStdString());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // not replaced by a plain file
}

namespace {

// Hands a path to the unprivileged user (a no-op when not root).
void GiveAway(const QString& path, mode_t mode) {
    // Only root can change the owner; the mode is set either way.
    const QByteArray p = QFile::encodeName(path);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(p.constData(), NobodyId, NobodyId), 0);
    }
    ASSERT_EQ(::chmod(p.constData(), mode), 0);
}

// The result of stat is not checked, so a path that cannot be examined yields a zeroed struct.
struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QStringList Entries(const QString& folder) {
    // Hidden entries are included and sorted by name, so lists compare in a fixed order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The backup copies a save in place left anywhere below folder.
QStringList BackupsBelow(const QString& folder) {
    QStringList found;
    // All subfolders are searched, since a backup may lie in a subfolder of the cache.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String(".mirvel-backup-"))) found << path;
    }
    return found;
}

// Runs a shell command line; its exit status and what it printed.
std::pair<int, std::string> Shell(const std::string& command) {
    std::string out;
    // stderr goes into the same pipe, so a skip message shows the tool's error. pclose returns the
    // wait status, which is zero when the command exited with 0.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    return {::pclose(pipe), out};
}

std::string Quoted(const QString& path) {
    // Single quotes make the shell take blanks and most special characters literally.
    return "'" + QFile::encodeName(path).toStdString() + "'";
}

} // namespace

TEST_F(TextFileTest, PermissionsAreRespected) {
    // As root, the test folder goes to nobody so that user can reach the files below.
    GiveAway(Dir.path(), 0755);
    const QString open = Path(QStringLiteral("open"));
    const QString closed = Path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QDir().mkdir(closed));
    const QString readOnlyFile = open + QStringLiteral("/ro.txt");
    const QString unreadable = open + QStringLiteral("/secret.txt");
    const QString inClosed = closed + QStringLiteral("/w.txt");
    Put(readOnlyFile, "keep me");
    Put(unreadable, "secret");
    Put(inClosed, "old content that is longer");
    // One file read-only, one unreadable, and one writable but inside a folder nobody cannot
    // write.
    GiveAway(readOnlyFile, 0444);
    GiveAway(unreadable, 0000);
    GiveAway(inClosed, 0644);
    GiveAway(open, 0755);
    GiveAway(closed, 0555);

    // Each line records one outcome as nobody saw it.
    const std::string outcome = AsNobody([&] {
        std::string out;
        out += "ro: " + WriteError(readOnlyFile, "changed") + "\n";
        out += "secret: " + ReadError(unreadable) + "\n";
        out += "closed: " + WriteError(inClosed, "in place") + "\n";
        out += "new in closed: " + WriteError(closed + QStringLiteral("/new.txt"), "x") + "\n";
        return out;
    });
    // No new file can be created in the read-only folder, so the save writes into the existing
    // writable file and succeeds, while a brand-new file there is refused.
    const std::string expected = "ro: Unable to write file \"" + readOnlyFile.toStdString() +
                                 "\": Permission denied\n" + "secret: Unable to open file \"" +
                                 unreadable.toStdString() + "\": Permission denied\n" + "closed: no error\n" +
                                 "new in closed: Unable to write file \"" + closed.toStdString() +
                                 "/new.txt\": Permission denied\n";
    EXPECT_EQ(outcome, expected);
    EXPECT_EQ(ReadFileBytes(readOnlyFile), "keep me");
    EXPECT_EQ(ReadFileBytes(inClosed), "in place"); // written in place, nothing of the old left
    ::chmod(QFile::encodeName(closed).constData(), 0755);
}

// Files named like a save's temporary file ("<name>.", six letters) may well
// be the user's own copies: a save never takes them for its leftovers,
// whatever their case mix and age.
TEST_F(TextFileTest, SaveLeavesLookalikeNeighboursAlone) {
    const QString target = Path(QStringLiteral("doc.txt"));
    Put(target, "old");
    // 4 tails times 64 case mixes give 256 names, each aged 0 seconds, 11 minutes, one day or 400
    // days.
    const QString letters[] = {QStringLiteral("zgyvdd"), QStringLiteral("abcdef"), QStringLiteral("backup"),
                               QStringLiteral("qwerty")};
    const time_t ages[] = {0, 11 * 60, 24 * 3600, 400 * 24 * 3600};
    const time_t now = std::time(nullptr);
    QStringList names;
    for (int age = 0; age < 4; ++age) {
        for (int mask = 0; mask < 64; ++mask) {
            QString tail = letters[age];
            for (int i = 0; i < 6; ++i)
                if (mask & (1 << i)) tail[i] = tail[i].toUpper();
            const QString name = QStringLiteral("doc.txt.") + tail;
            Put(Path(name), name.toUtf8());
            const utimbuf times{now - ages[age], now - ages[age]};
            // utime moves both access and modification time back by the age.
            ASSERT_EQ(::utime(QFile::encodeName(Path(name)).constData(), &times), 0);
            names << name;
        }
    }
    // Two saves, so the second one meets whatever the first left.
    WriteFileBytes(target, "new");
    WriteFileBytes(target, "newer");
    QStringList lost;
    for (const QString& name : names) {
        QFile f(Path(name));
        // A neighbour counts as lost if it is gone or its content changed.
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != name.toUtf8()) lost << name;
    }
    EXPECT_EQ(lost.join(QLatin1Char(' ')).toStdString(), "");
    EXPECT_EQ(ReadFileBytes(target), "newer");
    // The folder holds the 256 neighbours plus the target, so no temporary file of the saves is
    // left.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size() + 1);
}

// Also when the save goes in place (a hard link asks for that): the room is
// taken before a byte of the file changes.
TEST_F(TextFileTest, FullDiskKeepsTheOldContent) {
    // The linked round adds a hard link, which makes the save go in place.
    for (const bool linked : {false, true}) {
        const QString mountPoint = Path(linked ? QStringLiteral("small2") : QStringLiteral("small"));
        ASSERT_TRUE(QDir().mkdir(mountPoint));
        const QString target = mountPoint + QStringLiteral("/doc.txt");
        const QByteArray old(200 * 1024, 'o');
        // A 1 MiB disk holds the 200 KiB old content and a filler that takes the rest.
        const std::string outcome = WithSmallDisk(mountPoint, "size=1m", [&]() -> std::string {
            WriteFileBytes(target, old);
            if (linked &&
                ::link(QFile::encodeName(target).constData(),
                       QFile::encodeName(mountPoint + QStringLiteral("/link.txt")).constData()) != 0)
                return "cannot link";
            // Fill what is left of the disk.
            QFile filler(mountPoint + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return "cannot fill";
            const QByteArray chunk(4096, 'f');
            // Unbuffered 4 KiB writes go on until one comes up short, which means the disk is
            // full.
            while (filler.write(chunk) == chunk.size()) {
            }
            // The 600 KiB save must fail with ENOSPC.
            std::string out = WriteError(target, QByteArray(600 * 1024, 'n')) + "\n";
            out += ReadFileBytes(target) == old ? "old content intact\n" : "old content lost\n";
            // Besides doc.txt, the filler and, when linked, link.txt, neither the small disk nor
            // the cache may hold a leftover temporary file or backup.
            out += (Entries(mountPoint) + BackupsBelow(Cache.path())).join(QLatin1Char(' ')).toStdString();
            return out;
        });
        if (outcome.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
        EXPECT_EQ(outcome, "Unable to write file \"" + target.toStdString() +
                               "\": No space left on device\nold content intact\ndoc.txt filler" +
                               (linked ? " link.txt" : ""));
    }
}

// A save killed at any moment leaves the old or the new content, never a mix.
TEST_F(TextFileTest, KilledSaveLeavesOldOrNewContent) {
    const QString target = Path(QStringLiteral("big.txt"));
    // The sizes differ by one byte, so a truncated or partly written file equals neither.
    const QByteArray a(64 << 20, 'a');
    const QByteArray b((64 << 20) + 1, 'b');
    WriteFileBytes(target, a);
    // Seeded from the device, so each run kills at other moments; a failing round reports its
    // delay.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(10, 400);
    for (int round = 0; round < 4; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Saves alternate without end. The child leaves only through the kill, or with exit
            // status 1 if a save throws, which the parent then reports.
            try {
                for (int i = 0;; ++i)
                    WriteFileBytes(target, i % 2 == 0 ? b : a);
            } catch (...) {
            }
            ::_exit(1);
        }
        const int delay = delayMs(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";
        const QByteArray now = ReadFileBytes(target);
        EXPECT_TRUE(now == a || now == b)
            << "round " << round << " after " << delay << " ms: size " << now.size();
    }
}

// A save keeps the file the same file: the other names of a hard link see
// the new text.
TEST_F(TextFileTest, HardLinksSeeTheNewText) {
    const QString doc = Path(QStringLiteral("doc.txt"));
    const QString link = Path(QStringLiteral("link.txt"));
    // The old text is longer, so a save that did not truncate would leave its tail behind.
    Put(doc, "old text, longer than the new one");
    ASSERT_EQ(::link(QFile::encodeName(doc).constData(), QFile::encodeName(link).constData()), 0);
    // The inode number stays the same, so the save writes into the same file instead of replacing
    // it.
    const ino_t inode = StatOf(doc).st_ino;
    WriteFileBytes(doc, "new");
    EXPECT_EQ(ReadFileBytes(link), "new");
    WriteFileBytes(link, "through the other name");
    EXPECT_EQ(ReadFileBytes(doc), "through the other name");
    EXPECT_EQ(StatOf(doc).st_ino, inode);
    // Both names still refer to that one file.
    EXPECT_EQ(StatOf(doc).st_nlink, 2u);
    // The backup copy made for the save in place is gone again.
    EXPECT_EQ(Entries(Dir.path()), QStringList({QStringLiteral("doc.txt"), QStringLiteral("link.txt")}));
    EXPECT_EQ(BackupsBelow(Cache.path()), QStringList());
}

TEST_F(TextFileTest, SpecialModeBitsAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    GiveAway(Dir.path(), 0755);
    const QString own = Path(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkdir(own));
    GiveAway(own, 0755);
    // Setuid, setgid and sticky bits in several combinations, saved either by root or by the
    // file's owner, nobody.
    const struct {
        mode_t Mode;
        bool ByOwner; // saved by the file's unprivileged owner, else by root
    } cases[] = {
        {04755, false}, {02750, false}, {01644, false}, {07777, false}, {06711, false},
        {04700, true},  {02664, true},  {01600, true},  {06770, true},
    };
    for (const auto& c : cases) {
        // The mode in octal goes into the name, so each case has its own file.
        const QString path = own + QStringLiteral("/doc-%1.txt").arg(c.Mode, 0, 8);
        Put(path, "old");
        // The file goes to nobody before its special bits are set, since changing the owner can
        // clear setuid and setgid.
        if (c.ByOwner) GiveAway(path, 0600);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Mode), 0);
        const std::string outcome =
            c.ByOwner ? AsNobody([&] { return WriteError(path, "new"); }) : WriteError(path, "new");
        EXPECT_EQ(outcome, "no error");
        EXPECT_EQ(StatOf(path).st_mode & 07777, c.Mode) << std::oct << c.Mode;
        EXPECT_EQ(ReadFileBytes(path), "new") << std::oct << c.Mode;
    }
}

// The ACL goes with the file, and a new file gets none from the folder's
// default ACL that the old one did not have.
TEST_F(TextFileTest, AccessControlListsAreKept) {
    const QString withAcl = Path(QStringLiteral("acl.txt"));
    const QString inherits = Path(QStringLiteral("inherits"));
    const QString plain = inherits + QStringLiteral("/plain.txt");
    ASSERT_TRUE(QDir().mkdir(inherits));
    Put(withAcl, "old");
    Put(plain, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(withAcl).constData(), 0640), 0);
    // The owning group may not read, while user 4242 may write.
    const auto set = Shell("setfacl -m u:4242:rw-,g::---,m::rw- " + Quoted(withAcl) +
                           " && setfacl -d -m u:4242:r-- " + Quoted(inherits));
    // On file systems without ACL support setfacl fails, and the test skips.
    if (set.first != 0) GTEST_SKIP() << "no ACLs here: " << set.second;
    // -c leaves out the header lines, so the output holds only the entries of both files in order.
    const auto before = Shell("getfacl -cp " + Quoted(withAcl) + " " + Quoted(plain));
    ASSERT_EQ(before.first, 0) << before.second;
    ASSERT_NE(before.second.find("user:4242:rw-"), std::string::npos) << before.second;
    ASSERT_NE(before.second.find("group::---"), std::string::npos) << before.second;
    WriteFileBytes(withAcl, "new");
    // plain.txt was created before the folder got its default ACL, and a save must not give it the
    // folder's default entries.
    WriteFileBytes(plain, "new");
    // The output must be identical: the ACL file keeps its entries and the plain file gains none.
    EXPECT_EQ(Shell("getfacl -cp " + Quoted(withAcl) + " " + Quoted(plain)).second, before.second);
    EXPECT_EQ(ReadFileBytes(withAcl), "new");
    EXPECT_EQ(ReadFileBytes(plain), "new");
}

TEST_F(TextFileTest, ExtendedAttributesAreKept) {
    const QString path = Path(QStringLiteral("tagged.txt"));
    Put(path, "old");
    const QByteArray p = QFile::encodeName(path);
    // A value with a NUL and a high byte checks that values are copied as binary.
    const QByteArray binary("tag\0\xFF", 5);
    if (::setxattr(p.constData(), "user.mirvel.test", binary.constData(), size_t(binary.size()), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    // An empty value must be copied too, not dropped.
    ASSERT_EQ(::setxattr(p.constData(), "user.mirvel.empty", "", 0, 0), 0);
    WriteFileBytes(path, "new");
    char buf[64];
    const ssize_t n = ::getxattr(p.constData(), "user.mirvel.test", buf, sizeof buf);
    ASSERT_GE(n, 0) << std::strerror(errno);
    EXPECT_EQ(QByteArray(buf, n), binary);
    // The empty value reads back with length 0.
    EXPECT_EQ(::getxattr(p.constData(), "user.mirvel.empty", buf, sizeof buf), 0);
    EXPECT_EQ(ReadFileBytes(path), "new");
}

// Someone else's file that we may write, in a folder we may write too: after
// our save it still belongs to its owner, who can still write it.
TEST_F(TextFileTest, AnotherUsersFileStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    // The test folder and the cache go to nobody, who does the saves.
    GiveAway(Dir.path(), 0755);
    GiveAway(Cache.path(), 0700);
    const struct {
        // Four cases: files of user 4242 writable through the other bits or through nobody's
        // group, a sticky folder, and nobody's own file in group 0, which nobody is not in.
        const char* What;
        mode_t FolderMode;
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
    } cases[] = {
        {"shared folder, writable by all", 0777, 4242, 4242, 0666},
        {"shared folder, writable through the group", 0777, 4242, NobodyId, 0664},
        {"sticky folder", 01777, 4242, 4242, 0646},
        {"our file, a group we are not in", 0777, NobodyId, 0, 0664},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = Path(QStringLiteral("shared%1").arg(n++));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.FolderMode), 0);
        const QString path = folder + QStringLiteral("/doc.txt");
        Put(path, "their old text");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.Owner, c.Group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Mode), 0);
        // The save runs as nobody, who may not give a file to another owner or to a group outside
        // their own, so a file made anew could not get its owner and group back.
        EXPECT_EQ(AsNobody([&] { return WriteError(path, "our new text"); }), "no error") << c.What;
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_uid, c.Owner) << c.What;
        EXPECT_EQ(st.st_gid, c.Group) << c.What;
        EXPECT_EQ(st.st_mode & 07777, c.Mode) << c.What;
        EXPECT_EQ(ReadFileBytes(path), "our new text") << c.What;
        // No temporary or backup file remains in the folder.
        EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("doc.txt")}) << c.What;
    }
}

namespace {

// Cases of a save in place: a hard-linked file saved by root (the backup copy
// goes beside it), and a file in a folder its owner cannot write (the backup
// copy goes to the cache folder).
struct TInPlaceCase {
    // Names the case and, with blanks turned into dashes, its folder.
    const char* What;
    // True: the folder is nobody's and read-only, and nobody saves. False: root saves a file that
    // has a second hard link.
    bool ReadOnlyFolder;
};
const TInPlaceCase InPlaceCases[] = {{"hard link", false}, {"read-only folder", true}};

} // namespace

// A save in place that fails halfway says where the old content is kept.
TEST_F(TextFileTest, FailedSaveInPlaceNamesTheBackupCopy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    GiveAway(Dir.path(), 0755);
    GiveAway(Cache.path(), 0700);
    // The old 64 KiB fits under the size limit; the new 256 KiB does not.
    const QByteArray old(64 * 1024, 'o');
    const QByteArray now(256 * 1024, 'n');
    for (const TInPlaceCase& c : InPlaceCases) {
        const QString folder = Path(QString::fromLatin1(c.What).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString target = folder + QStringLiteral("/doc.txt");
        Put(target, old);
        if (c.ReadOnlyFolder) {
            GiveAway(target, 0644);
            GiveAway(folder, 0555);
        } else {
            ASSERT_EQ(::link(QFile::encodeName(target).constData(),
                             QFile::encodeName(folder + QStringLiteral("/link.txt")).constData()),
                      0);
        }
        // The file may not grow past 128 KiB: the save fails halfway.
        const std::string message = RunInChild([&]() -> std::string {
            // Only the read-only case drops to nobody; the hard-link case saves as root.
            if (c.ReadOnlyFolder && !BecomeNobody()) return "cannot drop privileges";
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit of 128 KiB lets the save stop partway through.
            const rlimit limit{128 * 1024, 128 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "cannot limit";
            return WriteError(target, now);
        });
        // The message names the file, gives the system's reason and the backup copy's path.
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("^Unable to write file \"(.*)\": File too large\nThe file may be "
                               "incomplete now; its previous content is kept in \"(.*)\".$"))
                .match(QString::fromStdString(message));
        ASSERT_TRUE(m.hasMatch()) << c.What << ": " << message;
        EXPECT_EQ(m.captured(1), target) << c.What;
        const QString backup = m.captured(2);
        // The backup lies beside the file in the hard-link case and in the cache below Cache in
        // the read-only case.
        EXPECT_EQ(QFileInfo(backup).absolutePath(),
                  c.ReadOnlyFolder ? QFileInfo(BackupsBelow(Cache.path()).value(0)).absolutePath() : folder)
            << c.What;
        // Exactly one backup exists, and it is the one named.
        EXPECT_EQ(BackupsBelow(c.ReadOnlyFolder ? Cache.path() : folder), QStringList{backup}) << c.What;
        EXPECT_EQ(ReadFileBytes(backup), old) << c.What;
        // The file still holds the part written before the limit.
        EXPECT_FALSE(ReadFileBytes(target).isEmpty()) << c.What;
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// A save in place killed at any moment never leaves an empty file, and
// whenever it leaves a mix of old and new text, a backup copy holds the
// whole old content. On a private memory disk: saves are quick enough there
// for many kills, and the test puts no load on the real disk.
TEST_F(TextFileTest, KilledSaveInPlaceKeepsTheOldContentSomewhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    GiveAway(Dir.path(), 0755);
    const QString disk = Path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    // 4 MiB and one byte more, so mixed content matches neither.
    const QByteArray a(4 << 20, 'a');
    const QByteArray b((4 << 20) + 1, 'b');
    constexpr int Rounds = 40;
    // A memory disk mounted on disk; mode 0755 lets nobody pass through it.
    const std::string outcome = WithSmallDisk(disk, "size=64m,mode=0755", [&]() -> std::string {
        const QString cache = disk + QStringLiteral("/cache");
        // The cache folder on the same disk belongs to nobody, who has to put backups there in the
        // read-only case.
        if (!QDir().mkdir(cache) || ::chown(QFile::encodeName(cache).constData(), NobodyId, NobodyId) != 0)
            return "cannot make the cache folder";
        // Forked children inherit this, so their backups land on the memory disk.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> delayUs(100, 30000);
        std::string report;
        for (const TInPlaceCase& c : InPlaceCases) {
            const QString folder = disk + QLatin1Char('/') +
                                   QString::fromLatin1(c.What).replace(QLatin1Char(' '), QLatin1Char('-'));
            const QString target = folder + QStringLiteral("/big.txt");
            if (!QDir().mkdir(folder)) return "cannot make a folder";
            WriteFileBytes(target, a);
            const QByteArray t = QFile::encodeName(target);
            const QByteArray f = QFile::encodeName(folder);
            // In the read-only case the target and its folder go to nobody and the folder loses
            // its write bits. In the hard-link case a second name is added.
            if (c.ReadOnlyFolder
                    ? ::chown(t.constData(), NobodyId, NobodyId) != 0 ||
                          ::chown(f.constData(), NobodyId, NobodyId) != 0 || ::chmod(f.constData(), 0555) != 0
                    : ::link(t.constData(), (f + "/link.txt").constData()) != 0)
                return "cannot set up the folder";
            // Where the backups of this case's saves appear.
            const QString backups = c.ReadOnlyFolder ? cache : folder;
            // emptied and mixedWithoutCopy must stay 0; mixed is only printed.
            int emptied = 0, mixed = 0, mixedWithoutCopy = 0;
            for (int round = 0; round < Rounds; ++round) {
                const pid_t pid = ::fork();
                if (pid < 0) return "fork failed";
                if (pid == 0) {
                    // Exit status 2 shows up as not signalled and ends the check with a message.
                    if (c.ReadOnlyFolder && !BecomeNobody()) ::_exit(2);
                    try {
                        for (int i = 0;; ++i)
                            WriteFileBytes(target, i % 2 == 0 ? b : a);
                    } catch (...) {
                    }
                    ::_exit(1);
                }
                ::usleep(useconds_t(delayUs(random)));
                ::kill(pid, SIGKILL);
                int status = 0;
                ::waitpid(pid, &status, 0);
                if (!WIFSIGNALED(status))
                    return std::string(c.What) + ": the saving child stopped on its own";
                const QByteArray now = ReadFileBytes(target);
                const QStringList left = BackupsBelow(backups);
                if (now.isEmpty()) {
                    ++emptied;
                } else if (now != a && now != b) {
                    ++mixed;
                    bool kept = false;
                    for (const QString& backup : left) {
                        const QByteArray copy = ReadFileBytes(backup);
                        kept = kept || copy == a || copy == b;
                    }
                    mixedWithoutCopy += !kept;
                }
                // These are the backups of the killed saves: ours to clear.
                // The next round starts from whole content again, as a user
                // would have put it back from the backup.
                for (const QString& backup : left)
                    QFile::remove(backup);
                // A mixed file is reset through QFile directly, which writes in place without
                // making a backup.
                if (now != a && now != b) {
                    QFile file(target);
                    if (!file.open(QIODevice::WriteOnly) || file.write(a) != a.size()) return "cannot reset";
                }
            }
            std::cout << c.What << ": " << mixed << " of " << Rounds
                      << " kills left a mix of old and new text" << std::endl;
            report += std::string(c.What) + ": " + std::to_string(emptied) + " emptied, " +
                      std::to_string(mixedWithoutCopy) + " mixed without a copy of the old content\n";
        }
        return report;
    });
    if (outcome.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "hard link: 0 emptied, 0 mixed without a copy of the old content\n"
                       "read-only folder: 0 emptied, 0 mixed without a copy of the old content\n");
}

// A text cut into two pieces where the open of a large file cuts it (no
// UTF-8 sequence and no line break the second piece may complete): both
// checks agree with those of the whole text, at every cut.
TEST(PiecewiseChecks, CutsWhereNothingSpansThePieces) {
    // CompleteUtf8Length drops a lead byte whose sequence is not yet complete. Stray continuation
    // bytes count as complete, since no later byte can change how they are read.
    EXPECT_EQ(CompleteUtf8Length("a\xC3"), 1);
    EXPECT_EQ(CompleteUtf8Length("a\xC3\xA9"), 3);
    EXPECT_EQ(CompleteUtf8Length("\xF0\x9F\x98"), 0);
    EXPECT_EQ(CompleteUtf8Length("\x80\x80\x80\x80"), 4);
    // CompleteLineBreakLength drops a trailing CR, which the next piece could turn into CR LF.
    // "\r\r" keeps its first CR, and "\n\n\r" keeps its closing LF CR pair, which is already
    // whole.
    EXPECT_EQ(CompleteLineBreakLength("ab\r"), 2);
    EXPECT_EQ(CompleteLineBreakLength("ab\r\n"), 4);
    EXPECT_EQ(CompleteLineBreakLength("\r\r"), 1);
    EXPECT_EQ(CompleteLineBreakLength("\n\n\r"), 3);
    const QByteArray texts[] = {
        "a\r\n\r\nb\n\rc\r\r\nd\n\n\re",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x\r\n\xC3\xA9",
        "caf\xE9 \xC3\xA9\r",
        "\r\n\r\n\r\n",
        "\n\r\n\r",
        "ok\xE2\x82",
    };
    for (const QByteArray& text : texts) {
        for (qsizetype at = 0; at <= text.size(); ++at) {
            const QByteArrayView head(text.constData(), at);
            // The UTF-8 trim runs first and the line-break trim then works on what is left, so the
            // cut meets both rules.
            const qsizetype cut = CompleteLineBreakLength(head.first(CompleteUtf8Length(head)));
            const QByteArrayView first = QByteArrayView(text).first(cut);
            const QByteArrayView rest = QByteArrayView(text).sliced(cut);
            const std::string where = text.toPercentEncoding().toStdString() + " at " + std::to_string(at);
            // A cut inside a sequence would make both pieces fail while the whole text passes,
            // e.g. "\xC3" and "\xA9" apart.
            EXPECT_EQ(IsUtf8Structure(first) && IsUtf8Structure(rest), IsUtf8Structure(text)) << where;
            // An LF ending the first piece with a CR starting the second would be seen by neither
            // piece, so the trim must not leave that cut.
            EXPECT_EQ(HasLfCrBreak(first) || HasLfCrBreak(rest), HasLfCrBreak(text)) << where;
        }
    }
}
