// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine: matching rules (plain, whole word, regex), the line
// splitting of whole texts, find-next and replace, and the engine's limits.
#include "core/uLineBreaks.h"
#include "core/uTextFile.h"
#include "editor/uSearch.h"

#include <gtest/gtest.h>

namespace {

TSearchOptions Opts(bool matchCase, bool wholeWord, bool regex) {
    TSearchOptions o;
    o.MatchCase = matchCase;
    o.WholeWord = wholeWord;
    o.UseRegex = regex;
    return o;
}
const TSearchOptions Plain = Opts(false, false, false);
const TSearchOptions PlainCase = Opts(true, false, false);
const TSearchOptions Word = Opts(false, true, false);
const TSearchOptions Regex = Opts(false, false, true);
const TSearchOptions RegexCase = Opts(true, false, true);

struct TColLen {
    int Col, Len;
    bool operator==(const TColLen&) const = default;
};
void PrintTo(const TColLen& c, std::ostream* os) {
    *os << "(" << c.Col << "," << c.Len << ")";
}

// Hits of pattern in a single line, as (col, len); asserts no error.
std::vector<TColLen> HitsInLine(const QByteArray& line, const QByteArray& pattern, const TSearchOptions& o) {
    QString error;
    const TSearchMatchArray hits = FindAllMatches({line}, pattern, o, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    std::vector<TColLen> out;
    for (const TSearchMatch& m : hits) {
        EXPECT_EQ(m.Line, 0);
        out.push_back({m.Col, m.Len});
    }
    return out;
}

QByteArray Apply(const QByteArray& text, const TReplacement& r) {
    if (r.Count == 0) return text;
    return text.left(r.Start) + r.Text + text.mid(r.End);
}

} // namespace

TEST(SearchRules, OneLineTable) {
    struct TCase {
        const char* Name;
        QByteArray Line, Pattern;
        TSearchOptions Options;
        std::vector<TColLen> Expected;
    };
    const QByteArray ae = "\xc3\xa4"; // ä
    const TCase cases[] = {
        {"empty pattern plain", "abc", "", Plain, {}},
        {"empty pattern regex", "abc", "", Regex, {}},
        {"empty pattern whole word", "abc", "", Word, {}},
        {"caseless ab", "ab Ab AB aB", "AB", Plain, {{1, 2}, {4, 2}, {7, 2}, {10, 2}}},
        {"match case", "ab Ab AB", "AB", PlainCase, {{7, 2}}},
        {"non-ASCII not folded", ae + "x", "\xc3\x84", Plain, {}},
        {"non-ASCII exact", "x" + ae, ae, Plain, {{2, 2}}},
        {"only A-Z folded", "[{", "{", Plain, {{2, 1}}},
        {"after non-ASCII", ae + "b", "b", Plain, {{3, 1}}},
        {"never overlapping", "aaaa", "aa", Plain, {{1, 2}, {3, 2}}},
        {"word alone", "foo", "foo", Word, {{1, 3}}},
        {"word in parens", "(foo)", "foo", Word, {{2, 3}}},
        {"word before dot", "foo.bar", "foo", Word, {{1, 3}}},
        {"word caseless", "a FOO b", "foo", Word, {{3, 3}}},
        {"letter before", "xfoo", "foo", Word, {}},
        {"underscore after", "foo_1", "foo", Word, {}},
        {"digit after", "foo2", "foo", Word, {}},
        {"non-ASCII is a separator", "foo" + ae, "foo", Word, {{1, 3}}},
        {"rejected hit consumes its bytes", "aaa aa", "aa", Word, {{5, 2}}},
        {"NUL and invalid UTF-8 plain", QByteArray("\xff\0b\xff", 4), "B", Plain, {{3, 1}}},
        {"pattern with NUL", QByteArray("a\0b", 3), QByteArray("\0b", 2), Plain, {{2, 2}}},
        {"regex caseless", "Foo fOO", "fo+", Regex, {{1, 3}, {5, 3}}},
        {"regex match case", "Foo fOO foo", "fo+", RegexCase, {{9, 3}}},
        {"regex empty matches give nothing", "abc", "^", Regex, {}},
        {"regex x* without x", "abc", "x*", Regex, {}},
        {"regex a* empty first", "bab", "a*", Regex, {}},
        {"regex a* at start", "aab", "a*", Regex, {{1, 2}}},
        {"regex after non-ASCII", ae + "b", "b", Regex, {{3, 1}}},
        {"regex NUL and invalid UTF-8", QByteArray("\xff\0b", 3), "b", Regex, {{3, 1}}},
        {"regex dot over invalid byte", QByteArray("a\xff") + "b", "a.b", Regex, {}},
        {"regex anchors at line ends", "ab ab", "^ab|ab$", Regex, {{1, 2}, {4, 2}}},
        {"regex continues after a hit", "a1b22c333", "\\d+", Regex, {{2, 1}, {4, 2}, {7, 3}}},
        {"regex lookbehind sees the line", "xa ya", "(?<=y)a", Regex, {{5, 1}}},
        {"regex non-ASCII caseless", "\xc3\x84", ae, Regex, {{1, 2}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HitsInLine(c.Line, c.Pattern, c.Options), c.Expected) << c.Name;
}

TEST(SearchRules, PlainAgreesWithASimpleScanOnManyLines) {
    // The plain search compares many positions at once; lines of every length
    // up to a few blocks, with hits at every offset, must give what a
    // byte-by-byte reading of the rules gives.
    auto reference = [](QByteArray line, QByteArray needle, const TSearchOptions& o) {
        auto isWord = [&](qsizetype i) {
            const char c = line[i];
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        };
        if (!o.MatchCase) {
            for (char& c : line)
                c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
            for (char& c : needle)
                c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        }
        std::vector<TColLen> out;
        const qsizetype m = needle.size();
        for (qsizetype start = 0, p; (p = line.indexOf(needle, start)) >= 0;) {
            start = p + m;
            if (o.WholeWord && ((p > 0 && isWord(p - 1)) || (p + m < line.size() && isWord(p + m)))) continue;
            out.push_back({int(p + 1), int(m)});
        }
        return out;
    };
    const char alphabet[] = {'a', 'A', 'b', ' ', '_', '\xc3', '\x84', '[', '{'};
    const QByteArray needles[] = {"a", "aA", "ab a", "aaa", "\xc3\x84", "a[", "{a", "Ab_a b"};
    unsigned seed = 7;
    for (int n = 0; n < 600; ++n) {
        QByteArray line;
        for (int i = 0, size = n % 70; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += alphabet[(seed >> 16) % sizeof alphabet];
        }
        for (const QByteArray& needle : needles)
            for (const TSearchOptions& o : {Plain, PlainCase, Word, Opts(true, true, false)})
                ASSERT_EQ(HitsInLine(line, needle, o), reference(line, needle, o))
                    << line.toHex().toStdString() << " / " << needle.toStdString() << " case " << o.MatchCase
                    << " word " << o.WholeWord;
    }
}

TEST(SearchRules, ErrorsGiveNoHitsAndAMessage) {
    struct TCase {
        const char* Name;
        QByteArray Pattern;
    };
    const TCase cases[] = {
        {"unclosed class", "["},
        {"unclosed group", "(a"},
        {"invalid UTF-8 in the pattern", "a\xff"},
    };
    for (const TCase& c : cases) {
        QString error = QStringLiteral("stale");
        EXPECT_TRUE(FindAllMatches({"a[ (a"}, c.Pattern, Regex, error).isEmpty()) << c.Name;
        EXPECT_FALSE(error.isEmpty()) << c.Name;
        EXPECT_NE(error, QStringLiteral("stale")) << c.Name;
    }
    // The same bytes are fine for a plain search, and a good search clears an old error.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(FindAllMatches({"a\xff"}, "a\xff", Plain, error).size(), 1);
    EXPECT_TRUE(error.isEmpty());
}

// The engine counts its steps and gives up at a limit instead of backtracking
// for ever; the error that names too many steps is that count running out.
TEST(SearchRules, CatastrophicPatternStopsWithAnError) {
    const QByteArray line = QByteArray(10000, 'a') + 'b';
    QString error;
    const TSearchMatchArray hits = FindAllMatches({"aaa", line}, "(a+)+$", Regex, error);
    // The first line matched, but a failed search reports nothing at all.
    EXPECT_TRUE(hits.isEmpty());
    EXPECT_EQ(error, QString(rsRegexTooManySteps).arg(2));
    // Through the text entry points the line number counts firstLine too.
    EXPECT_TRUE(FindAllMatchesInText("aaa\n" + line, "(a+)+$", Regex, error, 10).isEmpty());
    EXPECT_EQ(error, QString(rsRegexTooManySteps).arg(12));
    EXPECT_EQ(FindNextInText("x\r\n" + line, 0, "(a+)+$", Regex, error).Start, -1);
    EXPECT_EQ(error, QString(rsRegexTooManySteps).arg(2));
    EXPECT_EQ(ReplaceAllInText("a\n" + line, "(a+)+$", "x", Regex, error).Count, 0);
    EXPECT_FALSE(error.isEmpty());
}

TEST(SearchRules, DeepPatternOnLongLineFailsCleanlyOrMatches) {
    // A group repeated per character needs engine stack per byte: on a long
    // line it either matches or reports a limit, never crashes.
    const QByteArray line = QByteArray(4'000'000, 'a');
    QString error;
    const TSearchMatchArray hits = FindAllMatches({line}, "(?:a|b)+", Regex, error);
    if (error.isEmpty()) {
        ASSERT_EQ(hits.size(), 1);
        EXPECT_EQ(hits[0].Len, line.size());
    } else {
        EXPECT_TRUE(hits.isEmpty());
    }
    // Ordinary patterns are not limited by the line's length.
    EXPECT_EQ(FindAllMatches({line + "ing"}, "\\b\\w+ing\\b", Regex, error).size(), 1);
    EXPECT_TRUE(error.isEmpty());
}

TEST(SearchRules, TenThousandBytePattern) {
    QByteArray pattern;
    for (int i = 0; pattern.size() < 10000; ++i)
        pattern += char('a' + i % 26);
    pattern.truncate(10000);
    const QByteArray line = "<" + pattern.toUpper() + "><" + pattern + ">";
    for (const TSearchOptions& o : {Plain, Regex})
        EXPECT_EQ(HitsInLine(line, pattern, o), (std::vector<TColLen>{{2, 10000}, {10004, 10000}}));
    EXPECT_EQ(HitsInLine(line, pattern, PlainCase), (std::vector<TColLen>{{10004, 10000}}));
}

TEST(SearchText, SplitsLikeTheEditorAndOffsetsLines) {
    const QByteArray texts[] = {
        "", "ab", "ab\r\nab\rab\nab", "\r\n\r\r\n\nab\n", "xab\r\r\nab ab\n\nab\r", "ab\rab\r",
    };
    const TSearchOptions options[] = {Plain, Word, Regex};
    for (const QByteArray& text : texts) {
        for (const TSearchOptions& o : options) {
            for (const QByteArray& pattern : {QByteArray("ab"), QByteArray("b$")}) {
                QString e1, e2;
                const TSearchMatchArray expected = FindAllMatches(SplitLines(text), pattern, o, e1);
                EXPECT_EQ(FindAllMatchesInText(text, pattern, o, e2), expected) << text.toStdString();
                EXPECT_EQ(e1, e2);
                TSearchMatchArray shifted = expected;
                for (TSearchMatch& m : shifted)
                    m.Line += 7;
                EXPECT_EQ(FindAllMatchesInText(text, pattern, o, e2, 7), shifted);
            }
        }
    }
    QString error;
    EXPECT_EQ(FindAllMatchesInText("ab\r\nab\rab\nab", "AB", Plain, error, 3),
              (TSearchMatchArray{{3, 1, 2}, {4, 1, 2}, {5, 1, 2}, {6, 1, 2}}));
    // A break in the pattern can never be found: hits stay within a line.
    EXPECT_TRUE(FindAllMatchesInText("a\nb", "a\nb", Plain, error).isEmpty());
}

// A large text is searched in runs of whole lines on several threads; cut
// into many small runs, every kind of text (breaks of each kind, LF CR too,
// which the editor reads as two) must still give the hits (and the failing
// line) of one pass.
TEST(SearchText, TextsCutAmongThreadsGiveTheHitsOfOnePass) {
    const TSearchSplit saved = SearchSplit;
    struct TRestore {
        TSearchSplit Saved;
        ~TRestore() { SearchSplit = Saved; }
    } restore{saved};
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\xc3', '\x84', 'A', '\n', '\r'};
    std::vector<QByteArray> texts = {"",        "ab", "\r\n\r\n", "ab\r\nab\rab\nab", "\r\n\r\r\n\nab\n",
                                     "ab\rab\r"};
    unsigned seed = 11;
    for (int n = 0; n < 40; ++n) {
        QByteArray text;
        for (int i = 0, size = n * 37 % 500; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % sizeof alphabet];
        }
        texts.push_back(text);
    }
    const QByteArray patterns[] = {"ab", "b a", "^a", "b$", "\\bA\\w*", "\xc3\x84"};
    for (const int threads : {2, 3, 7}) {
        for (const QByteArray& text : texts) {
            for (const TSearchOptions& o : {Plain, Word, Regex, RegexCase}) {
                for (const QByteArray& pattern : patterns) {
                    if (!o.UseRegex && pattern.contains('\\')) continue;
                    QString e1, e2;
                    // One pass: the text is too short to cut.
                    SearchSplit = {1 << 20, 1};
                    const TSearchMatchArray expected = FindAllMatchesInText(text, pattern, o, e1, 5);
                    SearchSplit = {1, threads};
                    ASSERT_EQ(FindAllMatchesInText(text, pattern, o, e2, 5), expected)
                        << threads << " threads: " << text.toHex().toStdString() << " / "
                        << pattern.toStdString();
                    EXPECT_EQ(e1, e2);
                }
            }
        }
    }
    // A line the engine gives up on is reported by its number in the whole
    // text, whichever run holds it, and the search reports nothing else.
    const QByteArray bad = QByteArray(10000, 'a') + 'b';
    QByteArray text;
    for (int i = 0; i < 30; ++i)
        text += i == 17 || i == 25 ? bad + "\n" : QByteArray("aaa\r\n");
    for (const int threads : {1, 2, 5, 30}) {
        SearchSplit = {1, threads};
        QString error;
        EXPECT_TRUE(FindAllMatchesInText(text, "(a+)+$", Regex, error, 100).isEmpty());
        EXPECT_EQ(error, QString(rsRegexTooManySteps).arg(118)) << threads << " threads";
    }
}

TEST(SearchText, FindNextTable) {
    struct TCase {
        QByteArray Text, Pattern;
        TSearchOptions Options;
        qsizetype From;
        TTextHit Expected;
    };
    const TCase cases[] = {
        {"aaaa", "aa", Plain, 0, {0, 2}},
        {"aaaa", "aa", Plain, 1, {2, 2}}, // inside the first hit: the next real hit, not "aa" at 1
        {"aaaa", "aa", Plain, 3, {-1, 0}},
        {"x ab\r\nab", "ab", Plain, 3, {6, 2}},
        {"x ab\r\nab", "ab", Plain, 5, {6, 2}}, // on the LF of a CR LF
        {"ab", "ab", Plain, 2, {-1, 0}},
        {"ab", "ab", Plain, -5, {0, 2}},
        {"aaa aa", "aa", Word, 1, {4, 2}},   // same rejection as the full search
        {"ab\nab", "^ab", Regex, 1, {3, 2}}, // ^ sees the whole line, not the offset
        {"xa ya", "(?<=y)a", Regex, 2, {4, 1}},
        {"abc", "b", Regex, 1, {1, 1}},
    };
    for (const TCase& c : cases) {
        QString error;
        const TTextHit hit = FindNextInText(c.Text, c.From, c.Pattern, c.Options, error);
        EXPECT_EQ(hit.Start, c.Expected.Start) << c.Text.toStdString() << " from " << c.From;
        EXPECT_EQ(hit.Length, c.Expected.Length) << c.Text.toStdString() << " from " << c.From;
        EXPECT_TRUE(error.isEmpty());
    }
}

// Backwards: at every offset of texts with each kind of line break, empty
// lines, a hit at either end and hits that only the whole line's context
// allows, the hit found is the last one the full search lists before it.
TEST(SearchText, FindPreviousAgreesWithTheFullSearch) {
    const struct {
        QByteArray Text, Pattern;
        TSearchOptions Options;
    } cases[] = {
        {"ab x ab\r\n\r\nab\rab\n\nxab", "ab", Plain},
        {"aaaa\naaa", "aa", Plain},
        {"foo foo_1\n(foo)", "foo", Word},
        {"ab\nab ab\r\nab", "^ab", Regex},
        {"xa ya\r\nya", "(?<=y)a", Regex},
        {"\n\nab\n\n", "b$", Regex},
        {"no hits\nhere", "z", Plain},
        {"", "a", Plain},
    };
    for (const auto& c : cases) {
        QString error;
        const TSearchMatchArray all = FindAllMatchesInText(c.Text, c.Pattern, c.Options, error);
        // The hits as offsets: the lines' starts the same way the editor counts them.
        QList<qsizetype> lineStarts{0};
        for (qsizetype i = 0; i < c.Text.size(); ++i)
            if (c.Text[i] == '\n' || (c.Text[i] == '\r' && (i + 1 == c.Text.size() || c.Text[i + 1] != '\n')))
                lineStarts.append(i + 1);
        for (qsizetype before = 0; before <= c.Text.size() + 1; ++before) {
            TTextHit expected;
            for (const TSearchMatch& m : all) {
                const qsizetype start = lineStarts[m.Line] + m.Col - 1;
                if (start < before) expected = {start, m.Len};
            }
            const TTextHit hit = FindPreviousInText(c.Text, before, c.Pattern, c.Options, error);
            EXPECT_EQ(hit.Start, expected.Start) << c.Text.toStdString() << " before " << before;
            EXPECT_EQ(hit.Length, expected.Length) << c.Text.toStdString() << " before " << before;
            EXPECT_TRUE(error.isEmpty());
        }
    }
    QString error;
    EXPECT_EQ(FindPreviousInText("abc", 3, "(", Regex, error).Start, -1);
    EXPECT_FALSE(error.isEmpty());
}

// Walking back costs what is walked: the hit one line up is found by
// matching that line and the caret's, whatever lies before them. A line
// that runs the engine out of steps tells whether it was read.
TEST(SearchText, FindPreviousReadsOnlyTheLinesItWalksBack) {
    const QByteArray bomb = QByteArray(10000, 'a') + 'b'; // runs the engine out of steps
    const QByteArray text = bomb + "\nxa\nya";
    QString error;
    EXPECT_EQ(FindPreviousInText(text, text.size(), "(a+)+$", Regex, error).Start, text.size() - 1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(FindPreviousInText(text, text.size() - 2, "(a+)+$", Regex, error).Start, text.size() - 4);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Only from here does the walk reach the first line.
    EXPECT_EQ(FindPreviousInText(text, text.size() - 4, "(a+)+$", Regex, error).Start, -1);
    EXPECT_EQ(error, QString(rsRegexTooManySteps).arg(1));
}

TEST(SearchReplace, ReplaceAllTable) {
    struct TCase {
        const char* Name;
        QByteArray Text, Pattern, Replacement;
        TSearchOptions Options;
        int Count;
        QByteArray Expected;
    };
    const TCase cases[] = {
        {"plain", "aaa", "a", "b", PlainCase, 3, "bbb"},
        {"caseless", "Foo fOO\r\nfoo x", "foo", "bar", Plain, 3, "bar bar\r\nbar x"},
        {"replacement holds the pattern", "a a", "a", "aa", Plain, 2, "aa aa"},
        {"plain keeps dollars", "x", "x", "$1", Plain, 1, "$1"},
        {"whole word leaves foo_1", "foo foo_1 (foo)", "foo", "X", Word, 2, "X foo_1 (X)"},
        {"span only", "..a..a..", "a", "", Plain, 2, "......"},
        {"no hits", "abc", "z", "y", Plain, 0, "abc"},
        {"regex groups", "k=v\nx=y", "(\\w)=(\\w)", "$2=${1}", Regex, 2, "v=k\ny=x"},
        {"regex named group", "ab", "(?<first>a)(?<second>b)", "${second}$first", Regex, 1, "ba"},
        {"regex whole match and dollar", "a1", "\\d", "[$0$$]", Regex, 1, "a[1$]"},
        {"regex number then letters", "ab", "(a)", "$1x", Regex, 1, "axb"},
        {"regex unset group is empty", "b", "(a)?b", "[$1]", Regex, 1, "[]"},
        {"regex caseless", "ING ing", "ing\\b", "ed", Regex, 2, "ed ed"},
        {"regex keeps line ends", "ab\r\nab\rab", "b$", "B", Regex, 3, "aB\r\naB\raB"},
        {"regex invalid UTF-8 around hits", "\xff" + QByteArray("a\0a", 3), "a", "b", Regex, 2,
         "\xff" + QByteArray("b\0b", 3)},
    };
    for (const TCase& c : cases) {
        QString error;
        const TReplacement r = ReplaceAllInText(c.Text, c.Pattern, c.Replacement, c.Options, error);
        EXPECT_TRUE(error.isEmpty()) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(r.Count, c.Count) << c.Name;
        EXPECT_EQ(Apply(c.Text, r), c.Expected) << c.Name;
        if (r.Count > 0) {
            // The span is exactly first hit to last hit.
            EXPECT_EQ(r.Start, FindNextInText(c.Text, 0, c.Pattern, c.Options, error).Start) << c.Name;
            const TSearchMatchArray all = FindAllMatchesInText(c.Text, c.Pattern, c.Options, error);
            EXPECT_EQ(all.size(), r.Count) << c.Name;
        }
    }
}

TEST(SearchReplace, BadReplacementsChangeNothing) {
    struct TCase {
        const char* Name;
        QByteArray Pattern, Replacement;
        QString Error;
    };
    const TCase cases[] = {
        {"group past the last", "(a)", "$9", QString(rsReplaceNoSuchGroup).arg(QStringLiteral("9"))},
        {"braced group past the last", "(a)", "${2}", QString(rsReplaceNoSuchGroup).arg(QStringLiteral("2"))},
        {"unknown name", "(?<n>a)", "${m}", QString(rsReplaceNoSuchGroup).arg(QStringLiteral("m"))},
        {"lone dollar", "a", "x$", QString(rsReplaceBadDollar).arg(2)},
        {"dollar and space", "a", "$ ", QString(rsReplaceBadDollar).arg(1)},
        {"unclosed brace", "(a)", "${1", QString(rsReplaceBadDollar).arg(1)},
    };
    const QByteArray text = "xax";
    for (const TCase& c : cases) {
        QString error;
        const TReplacement all = ReplaceAllInText(text, c.Pattern, c.Replacement, Regex, error);
        EXPECT_EQ(all.Count, 0) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
        error.clear();
        const TReplacement one = ReplaceOneInText(text, {1, 1}, c.Pattern, c.Replacement, Regex, error);
        EXPECT_EQ(one.Count, 0) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
}

TEST(SearchReplace, ReplaceOneTable) {
    struct TCase {
        const char* Name;
        QByteArray Text;
        TTextHit Hit;
        QByteArray Pattern, Replacement;
        TSearchOptions Options;
        QByteArray Expected; // the text unchanged: Count 0
    };
    const TCase cases[] = {
        {"plain", "aaa", {1, 1}, "a", "b", Plain, "aba"},
        {"plain is literal", "aaa", {0, 1}, "a", "$1", Plain, "$1aa"},
        {"regex groups of that hit", "k=v\r\nx=y", {5, 3}, "(\\w)=(\\w)", "$2=$1", Regex, "k=v\r\ny=x"},
        {"regex named", "2024-05", {0, 7}, "(?<y>\\d+)-(?<m>\\d+)", "${m}/${y}", Regex, "05/2024"},
        {"regex needs the whole line", "xa ya", {4, 1}, "(?<=(y))a", "[$1]", Regex, "xa y[y]"},
        {"no hit", "aaa", {-1, 0}, "a", "b", Plain, "aaa"},
        {"hit past the end", "aaa", {2, 2}, "a", "b", Plain, "aaa"},
        {"stale regex hit", "abc", {1, 1}, "a", "b", Regex, "abc"},
    };
    for (const TCase& c : cases) {
        QString error;
        const TReplacement r = ReplaceOneInText(c.Text, c.Hit, c.Pattern, c.Replacement, c.Options, error);
        EXPECT_TRUE(error.isEmpty()) << c.Name;
        EXPECT_EQ(r.Count, c.Expected == c.Text ? 0 : 1) << c.Name;
        EXPECT_EQ(Apply(c.Text, r), c.Expected) << c.Name;
    }
}

TEST(SearchReplace, ReplacingNextHitsOneByOneEqualsReplaceAll) {
    const QByteArray text = "The thing, THINGS and things\r\nnothing\rthing_x thing";
    for (const TSearchOptions& o : {Plain, Word, Regex}) {
        QString error;
        const QByteArray all = Apply(text, ReplaceAllInText(text, "thing", "it", o, error));
        QByteArray stepwise = text;
        qsizetype from = 0;
        for (;;) {
            const TTextHit hit = FindNextInText(stepwise, from, "thing", o, error);
            if (hit.Start < 0) break;
            const TReplacement r = ReplaceOneInText(stepwise, hit, "thing", "it", o, error);
            ASSERT_EQ(r.Count, 1);
            stepwise = Apply(stepwise, r);
            from = r.Start + r.Text.size();
        }
        EXPECT_EQ(stepwise, all);
        EXPECT_NE(all, text);
    }
}
