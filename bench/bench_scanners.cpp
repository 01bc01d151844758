// SPDX-License-Identifier: GPL-3.0-or-later
// The highlighters' line scanners on generated text: ~100 MB of pretty-printed
// JSON (keys, strings with escapes, numbers, literals, nesting) and ~100 MB of
// Markdown (headings, lists, emphasis, links, inline code, fenced blocks),
// each split into lines beforehand and scanned token by token, best of 3.
// The target is 200 MB/s for each (MB = 10^6 bytes, line breaks included).
// Run: build/bench/bench_scanners [MB]
#include "editor/uJSONScanner.h"
#include "editor/uMarkdownScanner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Linear congruential generator with a fixed seed, so every run builds the same text; each call
// advances Seed and returns a value in 0..n-1 taken from the bits above the lowest eight, so n
// must not be zero.
struct TRandom {
    unsigned Seed;
    unsigned operator()(unsigned n) {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 8) % n;
    }
};

const char* const Words[] = {"alpha", "beta", "gamma", "delta",  "editor", "window", "value", "number",
                             "line",  "text", "file",  "search", "result", "note",   "data",  "the",
                             "a",     "of",   "and",   "to",     "in",     "is",     "with",  "for"};
// Number of entries in Words (24), used as the range for every random word pick.
constexpr unsigned WordCount = sizeof Words / sizeof *Words;

// Words are joined by single spaces with none before the first or after the last; a count of 0
// appends nothing.
void AddWords(QByteArray& out, TRandom& r, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += Words[r(WordCount)];
    }
}

QByteArray MakeJSON(qint64 bytes) {
    QByteArray out;
    out.reserve(bytes + 1024);
    TRandom r{20240611};
    out += "[\n";
    for (int id = 0; out.size() < bytes; ++id) {
        out += "  {\n    \"id\": " + QByteArray::number(id) + ",\n";
        out += "    \"name\": \"";
        AddWords(out, r, 1 + r(4));
        out += " \\\"quoted\\\" \\u00e9\\n\",\n";
        // r(100000) / 100.0 - 500 spans -500.00 to 499.99; for example r = 12345 gives -376.55.
        out += "    \"price\": " + QByteArray::number(r(100000) / 100.0 - 500, 'f', 2) + ",\n";
        out += "    \"scale\": -1.5e+" + QByteArray::number(r(30)) + ",\n";
        out += r(2) ? "    \"active\": true,\n" : "    \"active\": false,\n";
        out += "    \"parent\": null,\n";
        out += "    \"tags\": [\"";
        out += Words[r(WordCount)];
        out += "\", \"";
        out += Words[r(WordCount)];
        out += "\", " + QByteArray::number(r(1000)) + "],\n";
        out += "    \"path\": \"C:\\\\data\\\\";
        out += Words[r(WordCount)];
        out += ".txt\",\n";
        out += "    \"nested\": {\n      \"ratio\": 0." + QByteArray::number(r(1000)) + ",\n";
        out += "      \"text\": \"";
        AddWords(out, r, 4 + r(10));
        out += "\"\n    }\n  },\n";
    }
    // Every generated object ends with a comma, so a final empty object keeps the array well
    // formed.
    out += "  {}\n]\n";
    return out;
}

// Sections are appended until the size is reached, with the same overshoot as the JSON text.
// Sections 0, 3, 6 and so on get a fenced block whose lines would read as a heading and a list
// outside the fence, and every fifth section ends with a thematic break.
QByteArray MakeMarkdown(qint64 bytes) {
    QByteArray out;
    out.reserve(bytes + 1024);
    TRandom r{19700101};
    for (int section = 0; out.size() < bytes; ++section) {
        out += "## Section " + QByteArray::number(section) + ": ";
        AddWords(out, r, 3);
        out += "\n\n";
        for (int p = 0; p < 3; ++p) {
            AddWords(out, r, 6 + r(8));
            out += " **";
            AddWords(out, r, 2);
            out += "** and *";
            out += Words[r(WordCount)];
            out += "* with `code_span()` and [a link](https://example.org/";
            out += Words[r(WordCount)];
            out += ") ";
            AddWords(out, r, 4 + r(8));
            out += ".\n";
        }
        out += "\n";
        for (int i = 0; i < 4; ++i) {
            // Items 0 and 2 are indented star bullets and items 1 and 3 dash bullets; only item 2
            // ends with a link.
            out += i % 2 ? "- " : "  * ";
            AddWords(out, r, 3 + r(6));
            out += i == 2 ? " [ref](#top)\n" : "\n";
        }
        out += "1. first\n2) second with snake_case_name\n\n> ";
        AddWords(out, r, 8);
        out += "\n\n";
        if (section % 3 == 0) {
            out += "```cpp\nint main() {\n    // # not a heading, - not a list\n    return value * "
                   "2;\n}\n```\n\n";
        }
        if (section % 5 == 0) out += "---\n\n";
    }
    return out;
}

// Each view excludes its '\n' and points into text, which must outlive the vector. A final '\n'
// adds no empty last line, and text without one keeps its last piece. The reserve assumes about 30
// bytes per line.
std::vector<QByteArrayView> SplitLines(const QByteArray& text) {
    std::vector<QByteArrayView> lines;
    lines.reserve(size_t(text.size() / 30));
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!nl) nl = end;
        lines.emplace_back(p, nl - p);
        p = nl + 1;
    }
    return lines;
}

// Returns the smallest of three timings in seconds; f must reset its own counters, as the callers'
// lambdas do.
double BestOf3(const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// MB here is 10^6 bytes and includes the line breaks, although the scanned views leave them out.
void Report(const char* what, qsizetype bytes, size_t lines, long long tokens, double seconds) {
    const double mbps = bytes / 1e6 / seconds;
    std::printf("%-10s %7.1f MB %9zu lines %11lld tokens %7.3f s %8.0f MB/s (target >= 200%s)\n", what,
                bytes / 1e6, lines, tokens, seconds, mbps, mbps >= 200 ? "" : ", MISSED");
}

} // namespace

int main(int argc, char** argv) {
    const long arg = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    const qint64 mb = arg > 0 ? arg : 100;
    std::printf("best of 3 each\n");

    {
        const QByteArray json = MakeJSON(mb * 1000 * 1000);
        const std::vector<QByteArrayView> lines = SplitLines(json);
        long long tokens = 0;
        // The loop steps each line's scanner until AtEol, so tokens is the token count of the last
        // round, equal in every round.
        const double t = BestOf3([&] {
            tokens = 0;
            TJSONScanner s;
            for (QByteArrayView line : lines)
                for (s.SetLine(line); !s.AtEol(); s.Next())
                    ++tokens;
        });
        Report("JSON", json.size(), lines.size(), tokens, t);
    }
    {
        const QByteArray md = MakeMarkdown(mb * 1000 * 1000);
        const std::vector<QByteArrayView> lines = SplitLines(md);
        long long tokens = 0;
        int inFence = 0;
        // A single scanner serves all lines, and its Range() after each line is summed into the
        // count printed as lines that end inside a fence.
        const double t = BestOf3([&] {
            tokens = 0;
            inFence = 0;
            TMarkdownScanner s;
            for (QByteArrayView line : lines) {
                for (s.SetLine(line); !s.AtEol(); s.Next())
                    ++tokens;
                inFence += s.Range();
            }
        });
        Report("Markdown", md.size(), lines.size(), tokens, t);
        std::printf("           (%d lines end inside a fence)\n", inFence);
    }
    return 0;
}
