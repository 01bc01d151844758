// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine on a generated ~100 MB CR LF text of ~1.5 M lines, best
// of 3 per measurement, next to grep on the same text written to a file:
// find all of a common word (plain, caseless), a regular expression for words
// ending in "ing", and replace all of the word.
// Run: build/bench/bench_search [MB]
#include "core/uPlatform.h"
#include "editor/uSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// English-like lines: about one word in twenty is a form of "thing" (in
// three spellings of case, some plural), one in eight ends in "ing", the
// rest are filler words that contain neither.
QByteArray MakeText(qint64 bytes) {
    static const char* const thing[] = {"thing", "thing", "Thing", "things", "THING", "Things"};
    static const char* const ing[] = {"running",  "making",  "going",   "string", "reading",
                                      "building", "morning", "evening", "being",  "Sing"};
    static const char* const filler[] = {
        "the",  "a",      "of",    "and",    "to",     "in",     "is",     "was",   "for",    "on",   "with",
        "as",   "at",     "by",    "it",     "from",   "that",   "this",   "word",  "editor", "line", "text",
        "file", "window", "value", "number", "search", "result", "(note)", "data,", "end."};
    QByteArray out;
    out.reserve(bytes + 256);
    unsigned seed = 20240611;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    while (out.size() < bytes) {
        const unsigned words = 10 + next() % 7;
        for (unsigned w = 0; w < words; ++w) {
            const unsigned r = next() % 1000;
            if (r < 52) {
                out += thing[next() % 6];
            } else if (r < 170) {
                out += ing[next() % 10];
            } else {
                out += filler[next() % (sizeof filler / sizeof *filler)];
            }
            if (w + 1 < words) out += ' ';
        }
        out += "\r\n";
    }
    return out;
}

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

qsizetype LinesWithHits(const TSearchMatchArray& hits) {
    qsizetype lines = 0;
    qint32 last = -1;
    for (const TSearchMatch& m : hits)
        if (m.Line != last) {
            ++lines;
            last = m.Line;
        }
    return lines;
}

// grep -c on the file: best time of 3 and its count (matching lines).
double TimeGrep(const QStringList& args, QByteArray& output) {
    return BestOf3([&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("grep"), args);
        p.waitForFinished(-1);
        output = p.readAllStandardOutput().trimmed();
    });
}

void Report(const char* what, double ours, double target, qsizetype hits, qsizetype lines) {
    std::printf("%-50s %7.3f s (target <= %.1f s%s)  %9lld hits on %9lld lines\n", what, ours, target,
                ours <= target ? "" : ", MISSED", static_cast<long long>(hits),
                static_cast<long long>(lines));
}

} // namespace

int main(int argc, char** argv) {
    ReexecWithHugePageMalloc(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool given = false;
    const qint64 arg = args.size() > 1 ? args[1].toLongLong(&given) : 0;
    const qint64 mb = given && arg > 0 ? arg : 100;

    const QByteArray text = MakeText(mb * 1000 * 1000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("search.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    QString error;
    std::printf("text: %.1f MB, %lld lines (CR LF), best of 3 each\n\n", text.size() / 1e6,
                static_cast<long long>(std::count(text.begin(), text.end(), '\n') + 1));

    TSearchOptions plain; // caseless, not whole word
    TSearchOptions regex;
    regex.UseRegex = true;
    const QByteArray word = "thing";
    const QByteArray ingPattern = "\\b\\w+ing\\b";

    TSearchMatchArray hits;
    const double tPlain = BestOf3([&] { hits = FindAllMatchesInText(text, word, plain, error); });
    const qsizetype plainHits = hits.size();
    const qsizetype plainLines = LinesWithHits(hits);
    Report("FindAllMatchesInText plain caseless 'thing'", tPlain, 0.3, plainHits, plainLines);

    const double tRegex = BestOf3([&] { hits = FindAllMatchesInText(text, ingPattern, regex, error); });
    if (!error.isEmpty()) std::printf("  error: %s\n", qPrintable(error));
    const qsizetype regexHits = hits.size();
    const qsizetype regexLines = LinesWithHits(hits);
    Report("FindAllMatchesInText regex '\\b\\w+ing\\b' /i", tRegex, 1.0, regexHits, regexLines);
    hits = {};

    TReplacement r;
    const double tReplace = BestOf3([&] { r = ReplaceAllInText(text, word, "object", plain, error); });
    Report("ReplaceAllInText plain caseless 'thing'", tReplace, 1.0, r.Count, plainLines);
    r = {};

    TReplacement rr;
    const double tReplaceRegex =
        BestOf3([&] { rr = ReplaceAllInText(text, "\\b(\\w+)ing\\b", "${1}ed", regex, error); });
    std::printf("%-50s %7.3f s                       %9d hits\n",
                "ReplaceAllInText regex '\\b(\\w+)ing\\b'->'${1}ed'", tReplaceRegex, rr.Count);
    rr = {};

    QByteArray grepPlain, grepRegex;
    const double gPlain = TimeGrep(
        {QStringLiteral("-c"), QStringLiteral("-F"), QStringLiteral("-i"), QString::fromLatin1(word), file},
        grepPlain);
    const double gRegex = TimeGrep({QStringLiteral("-c"), QStringLiteral("-P"), QStringLiteral("-i"),
                                    QString::fromLatin1(ingPattern), file},
                                   grepRegex);
    std::printf("\ngrep (LC_ALL=C.UTF-8, counts matching lines):\n");
    std::printf("  grep -c -F -i thing            %7.3f s  %9s lines (ours: %lld lines)  ours/grep = %.2f\n",
                gPlain, grepPlain.constData(), static_cast<long long>(plainLines), tPlain / gPlain);
    std::printf(
        "  grep -c -P -i '\\b\\w+ing\\b'     %7.3f s  %9s lines (ours: %lld lines)  ours/grep = %.2f\n",
        gRegex, grepRegex.constData(), static_cast<long long>(regexLines), tRegex / gRegex);
    return 0;
}
