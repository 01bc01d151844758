// SPDX-License-Identifier: GPL-3.0-or-later
// Filler text formulas: parsing "=rand(p,s)" / "=lorem(p,s)" and the text built.
#include "editor/uPlaceholderText.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Kind, Paragraphs and Sentences are checked only when Accepted is true.
struct TParseCase {
    const char* Line;
    bool Accepted;
    TPlaceholderKind Kind;
    int Paragraphs;
    int Sentences;
};

// Splits built text into paragraphs, each a list of sentence indexes into table.
QList<QList<int>> SentenceIndexes(const QByteArray& text, const TSentences& table) {
    // Paragraphs are joined by CR LF CR LF, so splitting "A\r\n\r\nB" on LF gives "A\r", "\r" and
    // "B": the lone "\r" pieces are skipped and the trailing CR of a paragraph is chopped off.
    QList<QList<int>> out;
    for (const QByteArray& para : text.split('\n')) {
        if (para == "\r") continue;
        QByteArrayView rest = para;
        if (rest.endsWith('\r')) rest.chop(1);
        QList<int> idx;
        while (!rest.isEmpty()) {
            int found = -1;
            // The table holds eight sentences; when more than one is a prefix, the last match
            // wins.
            for (int i = 0; i < 8; ++i)
                if (rest.startsWith(QByteArrayView(table[i]))) found = i;
            // Text that matches no sentence gives {{-1}}, which never equals an expected list.
            if (found < 0) return {{-1}};
            idx.append(found);
            rest = rest.sliced(qstrlen(table[found]));
            // Sentences are separated by exactly one space, dropped here before the next match.
            if (rest.startsWith(' ')) rest = rest.sliced(1);
        }
        out.append(idx);
    }
    return out;
}

} // namespace

TEST(PlaceholderParse, AcceptsAndRejects) {
    // The keyword matches in any case, the brackets may be left out and default to 5 paragraphs of
    // 3 sentences, and blanks are allowed around the line and inside the brackets but not after
    // the "=". Values are clamped to 1..200 paragraphs and 1..99 sentences, leading zeros are
    // accepted, and five digits, signs, empty arguments or a third argument are refused.
    const TParseCase cases[] = {
        {"=rand", true, pkRand, 5, 3},
        {"=lorem", true, pkLorem, 5, 3},
        {"=rand()", true, pkRand, 5, 3},
        {"=RAND(1)", true, pkRand, 1, 3},
        {"=LoReM(2,9)", true, pkLorem, 2, 9},
        {"  =rand(2)  ", true, pkRand, 2, 3},
        {"\t=rand ( 4 , 7 )\r\n", true, pkRand, 4, 7},
        {"=rand(  )", true, pkRand, 5, 3},
        {"=rand(0,0)", true, pkRand, 1, 1},
        {"=rand(500)", true, pkRand, 200, 3},
        {"=rand(9999,9999)", true, pkRand, 200, 99},
        {"=rand(0007)", true, pkRand, 7, 3},
        {"=rand(12345)", false, pkRand, 0, 0},
        {"=rand(-1)", false, pkRand, 0, 0},
        {"=rand(+1)", false, pkRand, 0, 0},
        {"=rand(2,)", false, pkRand, 0, 0},
        {"=rand(,2)", false, pkRand, 0, 0},
        {"=rand(1,2,3)", false, pkRand, 0, 0},
        {"=rand(1 2)", false, pkRand, 0, 0},
        {"=rand(1", false, pkRand, 0, 0},
        {"=rand)", false, pkRand, 0, 0},
        {"=rand(", false, pkRand, 0, 0},
        {"= rand()", false, pkRand, 0, 0},
        {"=random", false, pkRand, 0, 0},
        {"=lore", false, pkRand, 0, 0},
        {"rand()", false, pkRand, 0, 0},
        {"=", false, pkRand, 0, 0},
        {"", false, pkRand, 0, 0},
        {" \t ", false, pkRand, 0, 0},
        {"x=rand()", false, pkRand, 0, 0},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // Filled with values no parse produces, so an untouched command can be told from a written
        // one.
        TPlaceholderCommand cmd;
        cmd.Kind = pkLorem;
        cmd.Paragraphs = -7;
        cmd.Sentences = -7;
        const bool ok = ParsePlaceholderCommand(c.Line, cmd);
        EXPECT_EQ(ok, c.Accepted);
        if (ok) {
            EXPECT_EQ(cmd.Kind, c.Kind);
            EXPECT_EQ(cmd.Paragraphs, c.Paragraphs);
            EXPECT_EQ(cmd.Sentences, c.Sentences);
        } else {
            // A rejected line leaves the caller's command alone.
            EXPECT_EQ(cmd.Paragraphs, -7);
        }
    }
}

TEST(PlaceholderText, TablesByKindAndLanguage) {
    // The language is trimmed and matched in any case by its part before "_" or "-"; a single
    // letter or an unsupported language gets the same English table, at the same address.
    const TSentences& en = SentenceTable(pkRand, QString());
    const TSentences& de = SentenceTable(pkRand, QStringLiteral(" DE_at "));
    const TSentences& fr = SentenceTable(pkRand, QStringLiteral("fr-CA"));
    // The lorem table is used whatever the language.
    const TSentences& la = SentenceTable(pkLorem, QStringLiteral("de"));
    EXPECT_STREQ(en[0], "The quick brown fox jumps over the lazy dog.");
    EXPECT_STREQ(de[3], "Zw\xc3\xb6lf Boxk\xc3\xa4mpfer jagen Viktor quer \xc3\xbc"
                        "ber den grossen Sylter Deich.");
    EXPECT_STREQ(fr[3], "Voix ambigu\xc3\xab d'un c\xc5\x93ur qui au z\xc3\xa9phyr pr\xc3\xa9"
                        "f\xc3\xa8re les jattes de kiwis.");
    EXPECT_STREQ(la[1], "At vero eos et accusam et justo duo dolores et ea rebum.");
    EXPECT_EQ(&SentenceTable(pkRand, QStringLiteral("d")), &en);
    EXPECT_EQ(&SentenceTable(pkRand, QStringLiteral("es")), &en);
}

TEST(PlaceholderText, SentencesRunOnAcrossParagraphs) {
    struct TCase {
        const char* Line;
        const char* Lang;
        QList<QList<int>> Expected;
    };
    // Sentences run on through the eight-entry table across paragraphs: the default 5 by 3 uses 0
    // to 7 and then starts again at 0; rand(0,0) clamps to a single sentence.
    const TCase cases[] = {
        {"=rand()", "en", {{0, 1, 2}, {3, 4, 5}, {6, 7, 0}, {1, 2, 3}, {4, 5, 6}}},
        {"=lorem(2,9)", "en", {{0, 1, 2, 3, 4, 5, 6, 7, 0}, {1, 2, 3, 4, 5, 6, 7, 0, 1}}},
        {"=RAND(1)", "de", {{0, 1, 2}}},
        {"=rand(0,0)", "fr", {{0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TPlaceholderCommand cmd;
        ASSERT_TRUE(ParsePlaceholderCommand(c.Line, cmd));
        const QString lang = QString::fromLatin1(c.Lang);
        const QByteArray text = BuildPlaceholderText(cmd.Kind, cmd.Paragraphs, cmd.Sentences, lang);
        EXPECT_EQ(SentenceIndexes(text, SentenceTable(cmd.Kind, lang)), c.Expected);
        // No line break follows the last paragraph.
        EXPECT_FALSE(text.endsWith('\n'));
    }
    // Exact joining: one space between sentences, CR LF CR LF between paragraphs.
    EXPECT_EQ(BuildPlaceholderText(pkRand, 2, 1, QStringLiteral("de")),
              QByteArray("Franz jagt im komplett verwahrlosten Taxi quer durch Bayern.\r\n\r\n"
                         "Dieser Absatz steht nur zur Probe hier und will nichts weiter sagen."));
}

TEST(PlaceholderText, CountsAreClampedWhenBuilding) {
    TPlaceholderCommand cmd;
    ASSERT_TRUE(ParsePlaceholderCommand("=rand(500)", cmd));
    const QByteArray text = BuildPlaceholderText(cmd.Kind, cmd.Paragraphs, cmd.Sentences, QString());
    // 500 clamps to 200 paragraphs, joined by 199 separators.
    EXPECT_EQ(text.count("\r\n\r\n"), 199);
    // Out-of-range arguments passed straight in are clamped as well.
    EXPECT_EQ(BuildPlaceholderText(pkLorem, 0, -3, QString()), QByteArray(SentenceTable(pkLorem, {})[0]));
    const QByteArray big = BuildPlaceholderText(pkRand, 1000, 1000, QString());
    EXPECT_EQ(big.count("\r\n\r\n"), 199);
    EXPECT_EQ(SentenceIndexes(big, SentenceTable(pkRand, {})).first().size(), 99);
}
