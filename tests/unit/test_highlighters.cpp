// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON and Markdown scanners of the highlighters: token streams of single
// lines, lines that are views into larger buffers (nothing past the view may
// be read), and the fenced-code range carried from line to line.
#include "editor/uJSONScanner.h"
#include "editor/uMarkdownScanner.h"

#include "UnitTestSupport.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TTok {
    int Kind;
    std::string Text;
    bool operator==(const TTok&) const = default;
};
void PrintTo(const TTok& t, std::ostream* os) {
    *os << "(" << t.Kind << ",\"" << t.Text << "\")";
}

// All tokens of a line up to end of line. Also checks what every caller relies
// on: tokens are non-empty, follow each other without gaps, stay inside the
// line, and end of line comes exactly at its end.
template <typename TScanner> std::vector<TTok> Scan(TScanner& s, QByteArrayView line) {
    std::vector<TTok> out;
    s.SetLine(line);
    int expectStart = 0;
    while (!s.AtEol()) {
        EXPECT_EQ(s.TokenStart(), expectStart);
        EXPECT_GT(s.TokenLength(), 0);
        EXPECT_LE(s.TokenStart() + s.TokenLength(), line.size());
        if (s.TokenLength() <= 0 || s.TokenStart() + s.TokenLength() > line.size()) break;
        out.push_back(
            {int(s.TokenKind()), std::string(line.data() + s.TokenStart(), size_t(s.TokenLength()))});
        expectStart = s.TokenStart() + s.TokenLength();
        s.Next();
    }
    EXPECT_EQ(s.TokenStart(), line.size());
    EXPECT_EQ(s.TokenLength(), 0);
    s.Next(); // end of line stays where it is
    EXPECT_TRUE(s.AtEol());
    EXPECT_EQ(s.TokenStart(), line.size());
    return out;
}

std::vector<TTok> ScanJSON(QByteArrayView line) {
    TJSONScanner s;
    return Scan(s, line);
}

std::vector<TTok> ScanMarkdown(QByteArrayView line, int range = 0) {
    TMarkdownScanner s;
    s.SetRange(range);
    return Scan(s, line);
}

struct TLineCase {
    std::string Line;
    std::vector<TTok> Tokens;
};

// --- JSON -------------------------------------------------------------------

constexpr int K = jtKey, S = jtString, N = jtNumber, L = jtLiteral, Y = jtSymbol, W = jtSpace, T = jtText;

TEST(JSONScanner, TokenStreams) {
    const std::vector<TLineCase> cases = {
        {"", {}},
        {"  \"name\" : \"x\",",
         {{W, "  "}, {K, "\"name\""}, {W, " "}, {Y, ":"}, {W, " "}, {S, "\"x\""}, {Y, ","}}},
        {"{\"a\":[1,true]}",
         {{Y, "{"}, {K, "\"a\""}, {Y, ":"}, {Y, "["}, {N, "1"}, {Y, ","}, {L, "true"}, {Y, "]"}, {Y, "}"}}},
        // Escapes stay inside the string; the look-ahead for ':' crosses blanks only.
        {R"("a\"b" "c")", {{S, R"("a\"b")"}, {W, " "}, {S, R"("c")"}}},
        {R"("a\\" : 1)", {{K, R"("a\\")"}, {W, " "}, {Y, ":"}, {W, " "}, {N, "1"}}},
        {"\"k\"\t\r:", {{K, "\"k\""}, {W, "\t\r"}, {Y, ":"}}},
        {"\"k\" x:", {{S, "\"k\""}, {W, " "}, {T, "x"}, {Y, ":"}}},
        {"\"key\"", {{S, "\"key\""}}}, // its ':' on the next line does not count
        {"\"unclosed : here", {{S, "\"unclosed : here"}}},
        {"\"ends in \\", {{S, "\"ends in \\"}}},
        {"\"", {{S, "\""}}},
        // Numbers.
        {"-12.5e+3", {{N, "-12.5e+3"}}},
        {"1.2.3", {{N, "1.2"}, {T, "."}, {N, "3"}}},
        {"-", {{N, "-"}}},
        {"--1", {{N, "-"}, {N, "-1"}}},
        {"1E5 2e 3.", {{N, "1E5"}, {W, " "}, {N, "2e"}, {W, " "}, {N, "3."}}},
        {"0x1F", {{N, "0"}, {T, "x"}, {N, "1"}, {T, "F"}}},
        // Words: only the exact three literals.
        {"true false null", {{L, "true"}, {W, " "}, {L, "false"}, {W, " "}, {L, "null"}}},
        {"True NULL nul nulls",
         {{T, "True"}, {W, " "}, {T, "NULL"}, {W, " "}, {T, "nul"}, {W, " "}, {T, "nulls"}}},
        {"true1", {{L, "true"}, {N, "1"}}},
        {"_null", {{T, "_null"}}},
        // Anything else is one byte of text, non-ASCII included.
        {"\xC3\xA9+", {{T, "\xC3"}, {T, "\xA9"}, {T, "+"}}},
        {"\"caf\xC3\xA9\"", {{S, "\"caf\xC3\xA9\""}}},
        {std::string("\0\0 1", 4),
         {{T, std::string(1, '\0')}, {T, std::string(1, '\0')}, {W, " "}, {N, "1"}}},
        {"\x7F\x01", {{T, "\x7F"}, {W, "\x01"}}},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ScanJSON(QByteArrayView(c.Line.data(), qsizetype(c.Line.size()))), c.Tokens);
    }
}

// The line is a view into a bigger buffer: bytes after it must not decide
// anything (the view is not NUL-terminated).
TEST(JSONScanner, StopsAtTheEndOfTheView) {
    const struct {
        std::string Buffer;
        int Length;
        std::vector<TTok> Tokens;
    } cases[] = {
        {"\"abc\\\"", 5, {{S, "\"abc\\"}}}, // backslash last: the quote after the view is not taken
        {"\"abc\" :", 5, {{S, "\"abc\""}}}, // a ':' after the view does not make a key
        {"true1", 4, {{L, "true"}}},        {"nullx", 4, {{L, "null"}}}, {"12.5", 2, {{N, "12"}}},
        {"1e+5", 2, {{N, "1e"}}},           {"   x", 2, {{W, "  "}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Buffer);
        EXPECT_EQ(ScanJSON(QByteArrayView(c.Buffer.data(), c.Length)), c.Tokens);
    }
}

TEST(JSONScanner, SetLineStartsAfresh) {
    TJSONScanner s;
    s.SetLine("\"a\": 1");
    s.Next();
    s.SetLine("[]");
    EXPECT_EQ(s.TokenKind(), jtSymbol);
    EXPECT_EQ(s.TokenStart(), 0);
    EXPECT_EQ(s.TokenLength(), 1);
    s.SetLine(QByteArrayView());
    EXPECT_TRUE(s.AtEol());
}

// --- Markdown ---------------------------------------------------------------

constexpr int mT = mtText, mH = mtHeading, mB = mtBold, mI = mtItalic, mC = mtCode, mQ = mtQuote,
              mL = mtListMarker, mK = mtLink, mR = mtRule, mS = mtSpace;

TEST(MarkdownScanner, LineStartRules) {
    const std::vector<TLineCase> cases = {
        {"", {}},
        // Headings: up to three spaces, no blank needed after '#'.
        {"# Title", {{mH, "# Title"}}},
        {"   #Title", {{mH, "   #Title"}}},
        {"#", {{mH, "#"}}},
        {"    # Title", {{mS, "    "}, {mT, "#"}, {mS, " "}, {mT, "Title"}}},
        {"\t# Title", {{mS, "\t"}, {mT, "#"}, {mS, " "}, {mT, "Title"}}},
        // Rules: one character at least three times, spaces allowed, nothing else.
        {"---", {{mR, "---"}}},
        {"* * *", {{mR, "* * *"}}},
        {"_ _ _", {{mR, "_ _ _"}}},
        {"  ***  ", {{mR, "  ***  "}}},
        {"--", {{mT, "--"}}},
        {"-*-", {{mT, "-"}, {mI, "*-"}}},
        {"- - x", {{mL, "-"}, {mS, " "}, {mT, "-"}, {mS, " "}, {mT, "x"}}},
        {"-\t-\t-", {{mL, "-"}, {mS, "\t"}, {mT, "-"}, {mS, "\t"}, {mT, "-"}}}, // a tab is no rule
        {"___", {{mR, "___"}}},
        // Quotes.
        {"> quoted", {{mQ, "> quoted"}}},
        {"  >x", {{mQ, "  >x"}}},
        // List markers: the blank after the marker is not part of it.
        {"* item", {{mL, "*"}, {mS, " "}, {mT, "item"}}},
        {"- item", {{mL, "-"}, {mS, " "}, {mT, "item"}}},
        {"+\titem", {{mL, "+"}, {mS, "\t"}, {mT, "item"}}},
        {"  - item", {{mL, "  -"}, {mS, " "}, {mT, "item"}}},
        {"12. item", {{mL, "12."}, {mS, " "}, {mT, "item"}}},
        {"3) item", {{mL, "3)"}, {mS, " "}, {mT, "item"}}},
        {"*item", {{mI, "*item"}}},
        {"-item", {{mT, "-item"}}},
        {"1.item", {{mT, "1.item"}}},
        {"1.", {{mT, "1."}}},
        {"-", {{mT, "-"}}},
        {"12", {{mT, "12"}}},
        // A fence line is code whatever follows the backticks.
        {"```js", {{mC, "```js"}}},
        {"  ```", {{mC, "  ```"}}},
        {"``", {{mC, "``"}}}, // two backticks: an empty inline code span
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ScanMarkdown(QByteArrayView(c.Line.data(), qsizetype(c.Line.size()))), c.Tokens);
    }
}

TEST(MarkdownScanner, InlineRules) {
    const std::vector<TLineCase> cases = {
        {"a **b** c", {{mT, "a"}, {mS, " "}, {mB, "**b**"}, {mS, " "}, {mT, "c"}}},
        {"a **b c", {{mT, "a"}, {mS, " "}, {mB, "**b c"}}},
        {"x **a*b** y", {{mT, "x"}, {mS, " "}, {mB, "**a*b**"}, {mS, " "}, {mT, "y"}}},
        {"x ****", {{mT, "x"}, {mS, " "}, {mB, "****"}}},
        {"x ***", {{mT, "x"}, {mS, " "}, {mB, "***"}}},
        {"x *it* y", {{mT, "x"}, {mS, " "}, {mI, "*it*"}, {mS, " "}, {mT, "y"}}},
        {"x *it", {{mT, "x"}, {mS, " "}, {mI, "*it"}}},
        {"x *", {{mT, "x"}, {mS, " "}, {mI, "*"}}},
        {"use `a*b` here", {{mT, "use"}, {mS, " "}, {mC, "`a*b`"}, {mS, " "}, {mT, "here"}}},
        {"x `open", {{mT, "x"}, {mS, " "}, {mC, "`open"}}},
        {"see [site](page) now", {{mT, "see"}, {mS, " "}, {mK, "[site](page)"}, {mS, " "}, {mT, "now"}}},
        {"[a](b (c))", {{mK, "[a](b (c)"}, {mT, ")"}}},
        {"[site](page", {{mT, "["}, {mT, "site](page"}}},
        {"[site] (page)", {{mT, "["}, {mT, "site]"}, {mS, " "}, {mT, "(page)"}}},
        {"[[a](b)", {{mK, "[[a](b)"}}},
        {"[a] [b](c)", {{mT, "["}, {mT, "a]"}, {mS, " "}, {mK, "[b](c)"}}},
        {"[x", {{mT, "["}, {mT, "x"}}},
        {"a]b(c)", {{mT, "a]b(c)"}}},
        {"snake_case_name", {{mT, "snake_case_name"}}},
        {"_under_ __score__", {{mT, "_under_"}, {mS, " "}, {mT, "__score__"}}},
        {"a\t \tb", {{mT, "a"}, {mS, "\t \t"}, {mT, "b"}}},
        {"x # not heading > nor quote",
         {{mT, "x"},
          {mS, " "},
          {mT, "#"},
          {mS, " "},
          {mT, "not"},
          {mS, " "},
          {mT, "heading"},
          {mS, " "},
          {mT, ">"},
          {mS, " "},
          {mT, "nor"},
          {mS, " "},
          {mT, "quote"}}},
        {"- **b** [l](u)", {{mL, "-"}, {mS, " "}, {mB, "**b**"}, {mS, " "}, {mK, "[l](u)"}}},
        {std::string("a\0b c", 5), {{mT, std::string("a\0b", 3)}, {mS, " "}, {mT, "c"}}},
        {"caf\xC3\xA9 *\xC3\xA9*", {{mT, "caf\xC3\xA9"}, {mS, " "}, {mI, "*\xC3\xA9*"}}},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ScanMarkdown(QByteArrayView(c.Line.data(), qsizetype(c.Line.size()))), c.Tokens);
    }
}

TEST(MarkdownScanner, StopsAtTheEndOfTheView) {
    const struct {
        std::string Buffer;
        int Length;
        std::vector<TTok> Tokens;
    } cases[] = {
        {"x **b**", 6, {{mT, "x"}, {mS, " "}, {mB, "**b*"}}},
        {"x *i*", 4, {{mT, "x"}, {mS, " "}, {mI, "*i"}}},
        {"x `c`", 4, {{mT, "x"}, {mS, " "}, {mC, "`c"}}},
        {"[a](b)", 5, {{mT, "["}, {mT, "a](b"}}},
        {"[a](b)", 3, {{mT, "["}, {mT, "a]"}}},
        {"-- -", 3, {{mT, "--"}, {mS, " "}}},
        {"- x", 1, {{mT, "-"}}},
        {"1. x", 2, {{mT, "1."}}},
        {"``` ", 2, {{mC, "``"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Buffer);
        EXPECT_EQ(ScanMarkdown(QByteArrayView(c.Buffer.data(), c.Length)), c.Tokens);
    }
}

// Inside a fence every line is one code token, whatever it looks like.
TEST(MarkdownScanner, InsideAFence) {
    for (const char* line : {"# not a heading", "- not a list", "**x**", "[a](b)", "---", "plain"}) {
        SCOPED_TRACE(line);
        TMarkdownScanner s;
        s.SetRange(1);
        EXPECT_EQ(Scan(s, line), (std::vector<TTok>{{mC, line}}));
        EXPECT_EQ(s.Range(), 1);
    }
    EXPECT_EQ(ScanMarkdown("    ``` closing", 1), (std::vector<TTok>{{mC, "    ``` closing"}}));
}

// The range at the end of each line across a small document.
TEST(MarkdownScanner, RangeAcrossLines) {
    const struct {
        const char* Line;
        int RangeAfter;
        int FirstKind;
    } doc[] = {
        {"# Notes", 0, mH},
        {"", 0, -1},
        {"Some `inline` code.", 0, mT},
        {"```js", 1, mC},
        {"# still code", 1, mC},
        {"", 1, -1}, // a blank line keeps the block open
        {"- still code", 1, mC},
        {"  ```", 0, mC},
        {"- item", 0, mL},
        {"~~~", 0, mT},
        {"```", 1, mC},
        {"``` also closes, text after it too", 0, mC},
    };
    TMarkdownScanner s;
    for (const auto& d : doc) {
        SCOPED_TRACE(d.Line);
        const std::vector<TTok> tokens = Scan(s, d.Line);
        EXPECT_EQ(s.Range(), d.RangeAfter);
        if (d.FirstKind < 0) {
            EXPECT_TRUE(tokens.empty());
        } else {
            ASSERT_FALSE(tokens.empty());
            EXPECT_EQ(tokens.front().Kind, d.FirstKind);
        }
    }
    // Without fences the range never leaves 0, and ResetRange leaves a block.
    TMarkdownScanner plain;
    for (const char* line : {"# a", "`code`", "``", "> q", "* * *"}) {
        plain.SetLine(line);
        EXPECT_EQ(plain.Range(), 0) << line;
    }
    s.SetRange(1);
    s.ResetRange();
    s.SetLine("text");
    EXPECT_EQ(s.TokenKind(), mtText);
}

// A line built to make a naive link test quadratic: '[' after '[' whose only
// ']' is at the end. Eight times the line may cost about eight times as
// much, never the sixty-four of a square (a megabyte would take minutes).
// Rounds alternate, so that a busy moment of the machine hits both sizes.
TEST(MarkdownScanner, LongLinesStayLinear) {
    auto brackets = [](int n) {
        std::string line(size_t(n), '[');
        line.back() = ']';
        return line;
    };
    const std::string small = brackets(1 << 17);
    const std::string large = brackets(1 << 20);
    qint64 best[2] = {LLONG_MAX, LLONG_MAX};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 2; ++i) {
            const std::string& line = i == 0 ? small : large;
            TMarkdownScanner s;
            const qint64 start = ThreadCpuNanos();
            s.SetLine(QByteArrayView(line.data(), qsizetype(line.size())));
            int tokens = 0;
            while (!s.AtEol()) {
                ++tokens;
                s.Next();
            }
            best[i] = std::min(best[i], ThreadCpuNanos() - start);
            ASSERT_EQ(tokens, int(line.size())); // every '[' alone, then "]" as text
        }
    }
    EXPECT_LT(best[1], best[0] * 8 * 4) << best[0] << " ns for 128 KB, " << best[1] << " ns for 1 MB";

    const int n = 1 << 20;
    TMarkdownScanner s;
    std::string links;
    while (links.size() < size_t(n))
        links += "[a](";
    links += ")";
    s.SetLine(QByteArrayView(links.data(), qsizetype(links.size())));
    ASSERT_FALSE(s.AtEol());
    EXPECT_EQ(s.TokenKind(), mtLink); // the first '[' reaches the only ')'
    EXPECT_EQ(s.TokenLength(), int(links.size()));
}

} // namespace
