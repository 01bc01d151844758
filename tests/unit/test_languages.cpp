// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uLanguages.h"

#include "core/uSettings.h"
#include "i18n/uPO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content instead of failing here.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper. The test is marked failed, but the
// caller keeps running. Any earlier content is truncated.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Lf keeps the text as written. Crlf turns every LF into CR LF, which is the line ending the tests
// expect from WritePO.
QByteArray Lf(const char* text) {
    return QByteArray(text);
}
QByteArray Crlf(const char* text) {
    return QByteArray(text).replace("\n", "\r\n");
}

const char* const Header = "msgid \"\"\nmsgstr \"\"\n\"MIME-Version: 1.0\\n\"\n\"Language: de\\n\"\n\n";

// A small catalog in the shipped form (LF, file order = key order).
QByteArray BuiltIn() {
    // The keys a.one, a.two and b.three are already ascending, so this LF text differs from
    // WritePO output only in its line endings.
    return Lf(Header) + "#: a.one\nmsgid \"One\"\nmsgstr \"Eins\"\n\n"
                        "#: a.two\nmsgid \"Two\"\nmsgstr \"Zwei\"\n\n"
                        "#: b.three\nmsgid \"Three\"\nmsgstr \"Drei\"\n\n";
}

// Only key, original and translation are set. Comments, flags, previous text and context keep the
// TPOEntry defaults.
TPOEntry Entry(const char* key, const char* original, const char* translation) {
    TPOEntry e;
    e.Key = QString::fromUtf8(key);
    e.Original = QString::fromUtf8(original);
    e.Translation = QString::fromUtf8(translation);
    return e;
}

// ---- PO writer and reader --------------------------------------------------

TEST(PO, WriterFormatByteForByte) {
    // The entries go in as Z.Last, b.trailing, a.lines and come out as a.lines, b.trailing,
    // Z.Last. That is a case-ignoring key order, since in byte order "Z" sorts before "a".
    TPOCatalog c;
    c.Header = QStringLiteral("MIME-Version: 1.0\nLanguage: de\n");
    TPOEntry tricky = Entry("Z.Last", "Tab\there \"q\" back\\slash", "");
    // A multi-line text is written as an empty first string followed by one quoted string per
    // line, each keeping its \n escape. "one\ntwo\n" gives two lines with no trailing empty
    // string.
    TPOEntry lines = Entry("a.lines", "one\ntwo\n", "eins\nzwei");
    lines.Comments = {QStringLiteral("# translator note")};
    lines.Flags = QStringLiteral("  qt-format ");
    lines.HasPrevious = true;
    lines.PreviousOriginal = QStringLiteral("old\ntext");
    lines.HasContext = true;
    lines.Context = QStringLiteral("QDialog|");
    // A one-line text that only ends in a newline stays on one msgid line. Non-ASCII text is
    // written as raw UTF-8 bytes, not escaped.
    TPOEntry trailing = Entry("b.trailing", "ends\n", QString::fromUtf8("«endet»\n").toUtf8().constData());
    c.Entries = {tricky, trailing, lines};
    // Expected order within an entry: comments, reference, flags, previous msgid, context, msgid,
    // msgstr. Each entry ends with a blank line, and every line end is CR LF.
    const QByteArray expected = Crlf("msgid \"\"\n"
                                     "msgstr \"\"\n"
                                     "\"MIME-Version: 1.0\\n\"\n"
                                     "\"Language: de\\n\"\n"
                                     "\n"
                                     "# translator note\n"
                                     "#: a.lines\n"
                                     "#, qt-format\n"
                                     "#| msgid \"\"\n"
                                     "#| \"old\\n\"\n"
                                     "#| \"text\"\n"
                                     "msgctxt \"QDialog|\"\n"
                                     "msgid \"\"\n"
                                     "\"one\\n\"\n"
                                     "\"two\\n\"\n"
                                     "msgstr \"\"\n"
                                     "\"eins\\n\"\n"
                                     "\"zwei\"\n"
                                     "\n"
                                     "#: b.trailing\n"
                                     "msgid \"ends\\n\"\n"
                                     "msgstr \"\xc2\xab"
                                     "endet\xc2\xbb\\n\"\n"
                                     "\n"
                                     "#: Z.Last\n"
                                     "msgid \"Tab\\there \\\"q\\\" back\\\\slash\"\n"
                                     "msgstr \"\"\n"
                                     "\n");
    EXPECT_EQ(WritePO(c), expected);

    // Reading it back gives the same catalog, in key order.
    TPOCatalog back;
    // The expected text has CR LF line ends, and the reader must accept them.
    ASSERT_TRUE(ReadPO(expected, back));
    EXPECT_EQ(back.Header, c.Header);
    lines.Flags = QStringLiteral("qt-format");
    tricky.Key = QStringLiteral("z.last"); // keys are read in lower case
    EXPECT_EQ(back.Entries, (QVector<TPOEntry>{lines, trailing, tricky}));
    // A second write of the read catalog gives the same bytes except for the lower-cased key, so
    // writing and reading round-trip apart from key case.
    EXPECT_EQ(WritePO(back), QByteArray(expected).replace("Z.Last", "z.last"));
}

// The reader must give equal entries for the LF and the CR LF forms of the same catalog.
TEST(PO, ShippedCatalogReadsAndRewritesWithCrLf) {
    TPOCatalog lf, crlf;
    ASSERT_TRUE(ReadPO(BuiltIn(), lf));
    ASSERT_TRUE(ReadPO(QByteArray(BuiltIn()).replace("\n", "\r\n"), crlf));
    EXPECT_EQ(lf.Header, QStringLiteral("MIME-Version: 1.0\nLanguage: de\n"));
    EXPECT_EQ(lf.Entries, crlf.Entries);
    ASSERT_EQ(lf.Entries.size(), 3);
    // The program's own writer gives the shipped text with CR LF.
    EXPECT_EQ(WritePO(lf), QByteArray(BuiltIn()).replace("\n", "\r\n"));
}

// Ok is what ReadPO returns. Count is the number of entries left in the catalog afterwards, which
// can be non-zero even when Ok is false.
struct TReadCase {
    const char* Name;
    QByteArray Text;
    bool Ok;
    QString Key, Original, Translation; // the first entry, when there is one
    int Count;
};

TEST(PO, ReaderCases) {
    // Reading the cases: a line end closes an unterminated string. An unknown escape keeps both
    // the backslash and the letter, \r included. Entries without a "#:" reference are dropped.
    // msgid_plural, msgstr[n] and their continuations are ignored. A truncated last entry still
    // counts and returns true. A garbage line returns false but keeps the entries read before it.
    // Invalid UTF-8 or a NUL byte rejects the whole input. The NUL case uses an explicit length of
    // 14, which ends right after the NUL.
    const TReadCase cases[] = {
        {"continued msgid", "#: k\nmsgid \"\"\n\"a\"\n\"b\\n\"\n\"c\"\nmsgstr \"x\"\n", true, "k", "ab\nc",
         "x", 1},
        {"known escapes", "#: k\nmsgid \"\\t\\\"\\\\\\n\"\nmsgstr \"\"\n", true, "k", "\t\"\\\n", "", 1},
        {"unknown escape kept", "#: k\nmsgid \"a\\qb\\r\"\nmsgstr \"\"\n", true, "k", "a\\qb\\r", "", 1},
        {"missing closing quote", "#: k\nmsgid \"open\nmsgstr \"x\n", true, "k", "open", "x", 1},
        {"key in lower case, trimmed", "#:   UMain.RsX  \nmsgid \"a\"\nmsgstr \"b\"\n", true, "umain.rsx",
         "a", "b", 1},
        {"entry without reference ignored", "msgid \"a\"\nmsgstr \"b\"\n\n#: k\nmsgid \"c\"\nmsgstr \"d\"\n",
         true, "k", "c", "d", 1},
        {"entries without blank line between",
         "#: k\nmsgid \"a\"\nmsgstr \"b\"\n#: l\nmsgid \"c\"\nmsgstr \"d\"\n", true, "k", "a", "b", 2},
        {"duplicate keys both kept", "#: k\nmsgid \"a\"\nmsgstr \"1\"\n\n#: k\nmsgid \"a\"\nmsgstr \"2\"\n",
         true, "k", "a", "1", 2},
        {"plural forms skipped", "#: k\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\n\"y\"\n", true,
         "k", "a", "", 1},
        {"byte-order mark", "\xef\xbb\xbf#: k\nmsgid \"a\"\nmsgstr \"b\"\n", true, "k", "a", "b", 1},
        {"empty", "", true, "", "", "", 0},
        {"half-written", "#: k\nmsgid \"a\"\nmsgstr \"b\"\n\n#: l\nmsgid \"c", true, "k", "a", "b", 2},
        {"garbage line after an entry",
         "#: k\nmsgid \"a\"\nmsgstr \"b\"\n\nthis is not po\n#: l\nmsgid \"c\"\n", false, "k", "a", "b", 1},
        {"string belonging to nothing", "\"a\"\n", false, "", "", "", 0},
        {"invalid UTF-8", "#: k\nmsgid \"\xff\"\nmsgstr \"\"\n", false, "", "", "", 0},
        {"NUL byte", QByteArray("#: k\nmsgid \"a\0\"\n", 14), false, "", "", "", 0},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPOCatalog catalog;
        EXPECT_EQ(ReadPO(c.Text, catalog), c.Ok);
        ASSERT_EQ(catalog.Entries.size(), c.Count);
        // With no entries there is no first entry to check fields on.
        if (c.Count == 0) continue;
        EXPECT_EQ(catalog.Entries[0].Key, c.Key);
        EXPECT_EQ(catalog.Entries[0].Original, c.Original);
        EXPECT_EQ(catalog.Entries[0].Translation, c.Translation);
        // Find returns a pointer into Entries, so identity with element 0 proves lookup picks the
        // earliest duplicate.
        EXPECT_EQ(catalog.Find(c.Key), &catalog.Entries[0]); // the first of equal keys
    }
}

// None of the three entries has a reference, so none is stored. The first one has an empty msgstr
// and is passed over. The second becomes the header even though its msgid is "x", so the header is
// chosen by non-empty text. The later "second" is ignored.
TEST(PO, HeaderIsFirstUnreferencedEntryWithText) {
    TPOCatalog c;
    ASSERT_TRUE(ReadPO(
        "msgid \"\"\nmsgstr \"\"\n\nmsgid \"x\"\nmsgstr \"H\\n\"\n\nmsgid \"\"\nmsgstr \"second\"\n", c));
    EXPECT_EQ(c.Header, QStringLiteral("H\n"));
    EXPECT_TRUE(c.Entries.isEmpty());
}

TEST(PO, LargeInputIsLinear) {
    // Fifty thousand entries read and written in one pass each; a quadratic
    // step would show as a test that never ends, so count instead of time.
    QByteArray big;
    // Each key is unique (k.0 to k.49999), so Find on the last key must reach the end of the
    // catalog.
    for (int i = 0; i < 50000; ++i)
        big += "#: k." + QByteArray::number(i) + "\nmsgid \"text " + QByteArray::number(i) +
               "\"\nmsgstr \"\"\n\n";
    TPOCatalog c;
    ASSERT_TRUE(ReadPO(big, c));
    ASSERT_EQ(c.Entries.size(), 50000);
    EXPECT_EQ(c.Find(QStringLiteral("k.49999"))->Original, QStringLiteral("text 49999"));
    TPOCatalog again;
    // The round trip through WritePO must keep every entry, so the writer is exercised on the same
    // size.
    ASSERT_TRUE(ReadPO(WritePO(c), again));
    EXPECT_EQ(again.Entries.size(), 50000);
}

// ---- MergeCatalog ----------------------------------------------------------

struct TMergeCase {
    // Changed is what MergeCatalog returns. When it is false, the output buffer must come back
    // empty.
    const char* Name;
    QByteArray File;
    bool Changed;
    // Translations in the merged catalog, by key (only when Changed).
    QVector<QPair<const char*, const char*>> Translations;
};

// The user-side translations here are upper case and the built-in ones mixed case, so each merged
// translation shows which side it came from.
TEST(Merge, Cases) {
    const QByteArray entries12 =
        "#: a.one\nmsgid \"One\"\nmsgstr \"EINS\"\n\n#: a.two\nmsgid \"Two\"\nmsgstr \"ZWEI\"\n\n";
    // From the cases: differences only in translations, line endings, entry order or a missing
    // header do not count as a change. A missing, extra or duplicate key does, and so do a changed
    // original or unreadable content. Extra keys are dropped. A changed original or a missing key
    // takes the built-in translation, and for duplicates the first entry wins.
    const TMergeCase cases[] = {
        {"unchanged file", BuiltIn(), false, {}},
        {"only translations changed, CR LF, other order",
         Crlf("#: b.three\nmsgid \"Three\"\nmsgstr \"\"\n\n") + Crlf(entries12.constData()),
         false,
         {}},
        {"one key missing",
         Lf(Header) + entries12,
         true,
         {{"a.one", "EINS"}, {"a.two", "ZWEI"}, {"b.three", "Drei"}}},
        {"one extra key",
         Lf(Header) + entries12 +
             "#: b.three\nmsgid \"Three\"\nmsgstr \"DREI\"\n\n#: c.gone\nmsgid \"Gone\"\nmsgstr \"x\"\n",
         true,
         {{"a.one", "EINS"}, {"a.two", "ZWEI"}, {"b.three", "DREI"}}},
        {"one English text changed",
         Lf(Header) + entries12 + "#: b.three\nmsgid \"Three!\"\nmsgstr \"DREI\"\n",
         true,
         {{"a.one", "EINS"}, {"a.two", "ZWEI"}, {"b.three", "Drei"}}},
        {"empty translation kept while original unchanged",
         Lf(Header) + "#: a.one\nmsgid \"One\"\nmsgstr \"\"\n",
         true,
         {{"a.one", ""}, {"a.two", "Zwei"}, {"b.three", "Drei"}}},
        {"duplicate key: the first counts",
         BuiltIn() + "#: a.one\nmsgid \"One\"\nmsgstr \"other\"\n",
         true,
         {{"a.one", "Eins"}, {"a.two", "Zwei"}, {"b.three", "Drei"}}},
        {"garbage after valid entries",
         Lf(Header) + entries12 + "\x01\x02 garbage\n",
         true,
         {{"a.one", "EINS"}, {"a.two", "ZWEI"}, {"b.three", "Drei"}}},
        {"empty file", "", true, {{"a.one", "Eins"}, {"a.two", "Zwei"}, {"b.three", "Drei"}}},
        {"binary",
         QByteArray("\x7f"
                    "ELF\0\0\x01\xff\xfe",
                    10),
         true,
         {{"a.one", "Eins"}, {"a.two", "Zwei"}, {"b.three", "Drei"}}},
    };
    for (const TMergeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The buffer is preset so the test can see that MergeCatalog clears it when reporting no
        // change.
        QByteArray merged = "stale";
        ASSERT_EQ(MergeCatalog(BuiltIn(), c.File, merged), c.Changed);
        if (!c.Changed) {
            EXPECT_TRUE(merged.isEmpty());
            continue;
        }
        TPOCatalog m;
        ASSERT_TRUE(ReadPO(merged, m));
        // The header comes from the built-in catalog even when the file's header is missing or
        // differs.
        EXPECT_EQ(m.Header, QStringLiteral("MIME-Version: 1.0\nLanguage: de\n")); // header from the program
        // The merged bytes must equal WritePO's output for them, which means sorted keys and CR
        // LF.
        EXPECT_EQ(WritePO(m), merged);                                            // sorted, CR LF
        ASSERT_EQ(m.Entries.size(), c.Translations.size());
        for (qsizetype i = 0; i < m.Entries.size(); ++i) {
            EXPECT_EQ(m.Entries[i].Key, QString::fromUtf8(c.Translations[i].first));
            EXPECT_EQ(m.Entries[i].Translation, QString::fromUtf8(c.Translations[i].second));
        }
    }
}

// ---- codes and names -------------------------------------------------------

TEST(LanguageCodes, FromFileName) {
    // Per these cases, only "Mirvel.<code>.po" yields a code. The prefix and extension match
    // without regard to case, and the code keeps its case ("pt_BR"). A directory part is stripped.
    // An empty code, extra dots, another prefix or another extension give an empty string.
    const QPair<const char*, const char*> cases[] = {
        {"Mirvel.de.po", "de"},
        {"/x/languages/Mirvel.pt_BR.po", "pt_BR"},
        {"MIRVEL.fr.PO", "fr"},
        {"Mirvel.x.po", "x"},
        {"Mirvel..po", ""},
        {"Mirvel.de.old.po", ""},
        {"lclstrconsts.de.po", ""},
        {"qt.de.po", ""},
        {"Mirvel.de.pot", ""},
        {"Mirvel.de", ""},
        {"", ""},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(LanguageCodeFromFileName(QString::fromUtf8(name)), QString::fromUtf8(code)) << name;
}

// The lookup ignores the case of the code. A code with no known name, such as "pt", comes back
// unchanged.
TEST(LanguageCodes, DisplayName) {
    EXPECT_EQ(LanguageDisplayName(QStringLiteral("DE")), QStringLiteral("Deutsch"));
    EXPECT_EQ(LanguageDisplayName(QStringLiteral("fr")), QString::fromUtf8("Français"));
    EXPECT_EQ(LanguageDisplayName(QStringLiteral("pt")), QStringLiteral("pt"));
}

// Saves the four locale variables when constructed and puts them back when destroyed. A variable
// whose saved value is null is unset instead.
class EnvGuard {
public:
    EnvGuard() {
        for (const char* n : Names)
            FSaved.append(qgetenv(n));
    }
    ~EnvGuard() {
        for (int i = 0; i < 4; ++i)
            FSaved[i].isNull() ? qunsetenv(Names[i]) : qputenv(Names[i], FSaved[i]);
    }
    // A nullptr argument unsets the matching variable, and any other value sets it. The arguments
    // follow the order of Names.
    static void Set(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {language, lcAll, lcMessages, lang};
        for (int i = 0; i < 4; ++i)
            values[i] ? qputenv(Names[i], values[i]) : qunsetenv(Names[i]);
    }

private:
    // Set and the destructor pair values with names by index, and their loops assume exactly four
    // entries.
    static constexpr const char* Names[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    QList<QByteArray> FSaved;
};

// An explicit code gives itself, plus the bare language if it has a region. Path-like input gives
// nothing. With no code, LANGUAGE is split on ':' and each part expanded, then LC_ALL is added.
// LANG (it_IT) is absent from all three expected lists. Encoding and "@" suffixes are stripped,
// and a C locale in LC_ALL yields an empty list even with LANG set.
TEST(LanguageCodes, Candidates) {
    EnvGuard guard;
    EnvGuard::Set("pt_BR:fr", "de_DE.UTF-8", nullptr, "it_IT");
    EXPECT_EQ(LanguageCandidates(QStringLiteral("de")), QStringList{QStringLiteral("de")});
    EXPECT_EQ(LanguageCandidates(QStringLiteral("de_AT")),
              (QStringList{QStringLiteral("de_AT"), QStringLiteral("de")}));
    EXPECT_EQ(LanguageCandidates(QStringLiteral("../x")), QStringList()); // never a path
    EXPECT_EQ(LanguageCandidates(QString()),
              (QStringList{QStringLiteral("pt_BR"), QStringLiteral("pt"), QStringLiteral("fr"),
                           QStringLiteral("de_DE"), QStringLiteral("de")}));
    EnvGuard::Set(nullptr, nullptr, "fr_CA.UTF-8@euro", "it_IT");
    EXPECT_EQ(LanguageCandidates(QString()), (QStringList{QStringLiteral("fr_CA"), QStringLiteral("fr")}));
    EnvGuard::Set(nullptr, "C.UTF-8", nullptr, "de_DE.UTF-8");
    EXPECT_EQ(LanguageCandidates(QString()), QStringList()); // the C locale is English
}

// ---- files on disk ---------------------------------------------------------

class LanguageFiles : public ::testing::Test {
protected:
    // Both settings locations point into the temporary folder. FDir is the languages folder beside
    // the program's ini, with a trailing slash, and it is not created here.
    void SetUp() override {
        ASSERT_TRUE(FTemp.isValid());
        FProgramDir = FTemp.path() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(FProgramDir));
        SetSettingsLocationsForTesting(FProgramDir + QStringLiteral("/Mirvel.ini"),
                                       FTemp.path() + QStringLiteral("/config/Mirvel/Mirvel.ini"));
        FDir = FProgramDir + QStringLiteral("/languages/");
    }
    // The locations are reset so later tests do not see paths into a deleted temporary folder.
    void TearDown() override { SetSettingsLocationsForTesting(QString(), QString()); }

    QStringList Files() const {
        return QDir(FDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // Sets both access and modification time to 1000000000 seconds, so any later rewrite shows up
    // as a changed MTime.
    static void Age(const QString& path) {
        const struct utimbuf old { 1000000000, 1000000000 };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &old), 0);
    }
    static qint64 MTime(const QString& path) { return QFileInfo(path).lastModified().toSecsSinceEpoch(); }

    QTemporaryDir FTemp;
    QString FProgramDir;
    QString FDir;
};

// LanguagesDir chooses the folder beside the program even before that folder exists. It falls back
// to the user's folder when the program's folder is a plain file or when "languages" there is a
// plain file.
TEST_F(LanguageFiles, DirBesideProgramOrUser) {
    EXPECT_EQ(LanguagesDir(), FDir);
    // The program folder cannot be written (here: it is a file): the user's.
    WriteAll(FTemp.path() + QStringLiteral("/notadir"), "x");
    SetSettingsLocationsForTesting(FTemp.path() + QStringLiteral("/notadir/Mirvel.ini"),
                                   FTemp.path() + QStringLiteral("/config/Mirvel/Mirvel.ini"));
    EXPECT_EQ(LanguagesDir(), FTemp.path() + QStringLiteral("/config/Mirvel/languages/"));
    // A file named "languages" beside the program is no catalog folder.
    SetSettingsLocationsForTesting(FProgramDir + QStringLiteral("/Mirvel.ini"),
                                   FTemp.path() + QStringLiteral("/config/Mirvel/Mirvel.ini"));
    WriteAll(FProgramDir + QStringLiteral("/languages"), "x");
    EXPECT_EQ(LanguagesDir(), FTemp.path() + QStringLiteral("/config/Mirvel/languages/"));
}

// BuiltInCatalog takes a language code, not a catalog name. Unknown or empty codes give an empty
// array.
TEST_F(LanguageFiles, BuiltInResources) {
    QStringList names;
    for (const TBuiltInCatalog& c : BuiltInCatalogs())
        names.append(c.Name);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Mirvel.de"), QStringLiteral("Mirvel.en"),
                           QStringLiteral("Mirvel.fr"), QStringLiteral("qt.de"), QStringLiteral("qt.fr")}));
    EXPECT_FALSE(BuiltInCatalog(QStringLiteral("DE")).isEmpty()); // found with case ignored
    EXPECT_TRUE(BuiltInCatalog(QStringLiteral("es")).isEmpty());
    EXPECT_TRUE(BuiltInCatalog(QString()).isEmpty());
}

// The Qt catalogs are already in WritePO form, so merging one with its own rewrite reports no
// change. TPOTranslator looks texts up by context and source, and returns a null string for
// unknown text.
TEST_F(LanguageFiles, QtCatalogServesQtsOwnTexts) {
    for (const TBuiltInCatalog& c : BuiltInCatalogs()) {
        if (!c.Name.startsWith(QLatin1String("qt."))) continue;
        SCOPED_TRACE(qPrintable(c.Name));
        TPOCatalog catalog;
        ASSERT_TRUE(ReadPO(c.Text, catalog));
        EXPECT_GT(catalog.Entries.size(), 1000);
        EXPECT_EQ(WritePO(catalog), c.Text); // already in the program's own form
        QByteArray merged;
        EXPECT_FALSE(MergeCatalog(c.Text, WritePO(catalog), merged));
        const TPOTranslator translator(catalog);
        const bool de = c.Name == QLatin1String("qt.de");
        EXPECT_EQ(translator.translate("QPlatformTheme", "&Yes"),
                  de ? QStringLiteral("&Ja") : QStringLiteral("&Oui"));
        EXPECT_EQ(translator.translate("QsciScintilla", "&Undo"),
                  de ? QString::fromUtf8("&Rückgängig") : QStringLiteral("&Annuler"));
        EXPECT_TRUE(translator.translate("QPlatformTheme", "no such text").isNull());
    }
}

TEST_F(LanguageFiles, ListLanguageCodes) {
    // The list is replaced, not appended to, so "stale" must disappear.
    QStringList list{QStringLiteral("stale")};
    ListLanguageCodes(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr")}));
    ASSERT_TRUE(QDir().mkpath(FDir));
    // Only es and pt are new codes here. de repeats a built-in, and the other names fail
    // LanguageCodeFromFileName. The expected result is sorted and has no duplicates.
    for (const char* name : {"Mirvel.es.po", "Mirvel.pt.po", "Mirvel.de.po", "Mirvel.de.old.po", "qt.it.po",
                             "Mirvel.es.po.77.neu"})
        WriteAll(FDir + QString::fromUtf8(name), "");
    ListLanguageCodes(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
                                 QStringLiteral("fr"), QStringLiteral("pt")}));
}

TEST_F(LanguageFiles, InstallFirstStartThenNothing) {
    const QVector<TBuiltInCatalog> builtIns = BuiltInCatalogs();
    // The folder does not exist yet, so this run must create it and write each built-in byte for
    // byte.
    InstallCatalogs(); // no folder yet
    QStringList expected;
    for (const TBuiltInCatalog& c : builtIns) {
        expected.append(c.Name + QStringLiteral(".po"));
        EXPECT_EQ(ReadAll(FDir + c.Name + QStringLiteral(".po")), c.Text) << qPrintable(c.Name);
    }
    EXPECT_EQ(Files(), expected); // and no .neu
    for (const QString& f : expected)
        Age(FDir + f);
    // After aging, the second run must not rewrite the unchanged files, so their MTime stays at
    // 1000000000.
    InstallCatalogs();
    for (const QString& f : expected)
        EXPECT_EQ(MTime(FDir + f), 1000000000) << qPrintable(f);
    EXPECT_EQ(Files(), expected);
}

TEST_F(LanguageFiles, InstallKeepsUserWorkAndRefreshesChangedOriginals) {
    const QVector<TBuiltInCatalog> v1{{QStringLiteral("Mirvel.de"), BuiltIn()}};
    // This overload takes the catalogs and the target folder explicitly instead of the built-ins
    // and LanguagesDir.
    InstallCatalogs(v1, FDir);
    // The user corrects a translation (the editor writes CR LF): kept as it is.
    const QByteArray corrected = QByteArray(BuiltIn()).replace("Zwei", "ZWEI").replace("\n", "\r\n");
    WriteAll(FDir + QStringLiteral("Mirvel.de.po"), corrected);
    const QByteArray own = "#: x\nmsgid \"a\"\nmsgstr \"b\"\n";
    WriteAll(FDir + QStringLiteral("Mirvel.es.po"), own);
    Age(FDir + QStringLiteral("Mirvel.de.po"));
    // The corrected file only differs in a translation and line endings, so MergeCatalog finds no
    // change and the file is neither rewritten nor touched.
    InstallCatalogs(v1, FDir);
    EXPECT_EQ(MTime(FDir + QStringLiteral("Mirvel.de.po")), 1000000000);
    EXPECT_EQ(ReadAll(FDir + QStringLiteral("Mirvel.de.po")), corrected);

    // A new program version changes one English text: that entry is reset,
    // the user's other corrections stay; the user's own catalog is untouched.
    const QVector<TBuiltInCatalog> v2{
        {QStringLiteral("Mirvel.de"),
         QByteArray(BuiltIn()).replace("\"One\"", "\"One!\"").replace("Eins", "Eins!")}};
    // Only a.one's original changed, so only its translation is reset to the new built-in "Eins!".
    // The user's "ZWEI" stays, and Mirvel.es.po has no built-in counterpart, so it is left alone.
    InstallCatalogs(v2, FDir);
    TPOCatalog now;
    ASSERT_TRUE(ReadPO(ReadAll(FDir + QStringLiteral("Mirvel.de.po")), now));
    EXPECT_EQ(now.Find(QStringLiteral("a.one"))->Translation, QStringLiteral("Eins!"));
    EXPECT_EQ(now.Find(QStringLiteral("a.two"))->Translation, QStringLiteral("ZWEI"));
    EXPECT_EQ(ReadAll(FDir + QStringLiteral("Mirvel.es.po")), own);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("Mirvel.de.po"), QStringLiteral("Mirvel.es.po")}));
}

TEST_F(LanguageFiles, InstallSurvivesBadFolderAndFiles) {
    const QVector<TBuiltInCatalog> v1{{QStringLiteral("Mirvel.de"), BuiltIn()},
                                      {QStringLiteral("Mirvel.fr"), BuiltIn()}};
    // The folder is a file: nothing written, nothing thrown.
    WriteAll(FTemp.path() + QStringLiteral("/plainfile"), "x");
    // The trailing slash makes the target a path inside a plain file, and the install must leave
    // that file as it was.
    InstallCatalogs(v1, FTemp.path() + QStringLiteral("/plainfile/"));
    EXPECT_EQ(ReadAll(FTemp.path() + QStringLiteral("/plainfile")), "x");
    // A catalog name taken by a folder is skipped; the other one is written.
    ASSERT_TRUE(QDir().mkpath(FDir + QStringLiteral("Mirvel.de.po")));
    // A corrupt catalog with a built-in counterpart is rewritten.
    WriteAll(FDir + QStringLiteral("Mirvel.fr.po"), QByteArray("\0\1\2binary", 9));
    // The de name is taken by a folder and must stay a folder. The binary fr file merges to the
    // built-in translations and is written in CR LF form.
    InstallCatalogs(v1, FDir);
    EXPECT_TRUE(QFileInfo(FDir + QStringLiteral("Mirvel.de.po")).isDir());
    EXPECT_EQ(ReadAll(FDir + QStringLiteral("Mirvel.fr.po")), QByteArray(BuiltIn()).replace("\n", "\r\n"));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("Mirvel.fr.po")});
}

// Even rounds start from an empty folder. Odd rounds fill it with a foreign catalog under each
// built-in name, which forces a merge everywhere. Six processes then race to install.
TEST_F(LanguageFiles, ConcurrentInstallsLeaveWholeFiles) {
    // Several processes start together over a catalog that needs a refresh.
    const QVector<TBuiltInCatalog> builtIns = BuiltInCatalogs();
    const QByteArray stale = BuiltIn();
    for (int round = 0; round < 5; ++round) {
        QDir(FDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FDir));
        if (round % 2) // every other round: files that all need a merge
            for (const TBuiltInCatalog& c : builtIns)
                WriteAll(FDir + c.Name + QStringLiteral(".po"), stale);
        QVector<pid_t> children;
        for (int i = 0; i < 6; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // _exit ends the child at once, so it never returns into the forked test loop or
                // runs exit-time handlers copied from the parent.
                InstallCatalogs(builtIns, FDir);
                ::_exit(0);
            }
            children.append(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            // An exit status of 0 shows the child finished InstallCatalogs without crashing.
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (const TBuiltInCatalog& c : builtIns) {
            const QByteArray text = ReadAll(FDir + c.Name + QStringLiteral(".po"));
            QByteArray merged;
            // No reported change means each file ended up whole and current, with no mix of two
            // writers.
            EXPECT_FALSE(MergeCatalog(c.Text, text, merged)) << qPrintable(c.Name) << " round " << round;
        }
        for (const QString& f : Files())
            EXPECT_FALSE(f.endsWith(QLatin1String(".neu"))) << qPrintable(f);
    }
}

TEST_F(LanguageFiles, WriteReplacesAndRestoreBuiltIn) {
    const QString file = FDir + QStringLiteral("Mirvel.de.po");
    // "es" has no built-in catalog, so there is nothing to restore. "de" writes the built-in text
    // into the folder, which does not exist yet.
    EXPECT_FALSE(RestoreBuiltInCatalog(QStringLiteral("es")));
    ASSERT_TRUE(RestoreBuiltInCatalog(QStringLiteral("de")));
    EXPECT_EQ(ReadAll(file), BuiltInCatalog(QStringLiteral("de")));
    // Replaced by rename: a reader holding the old file keeps reading it whole.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The handle opened before the write must still read the old content in full, which shows the
    // file was replaced by rename rather than overwritten in place.
    ASSERT_TRUE(WriteCatalogFile(file, "new"));
    EXPECT_EQ(old.readAll(), BuiltInCatalog(QStringLiteral("de")));
    EXPECT_EQ(ReadAll(file), "new");
    QByteArray text = "stale";
    // A missing file returns false and empties the output instead of leaving "stale".
    EXPECT_FALSE(ReadCatalogFile(FDir + QStringLiteral("missing.po"), text));
    EXPECT_TRUE(text.isEmpty());
    // No temporary file from the writes above may remain.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("Mirvel.de.po")});
}

} // namespace
