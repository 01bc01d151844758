// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine on a generated ~100 MB CR LF text of ~1.5 M lines, next
// to grep on the same text written to a file: find all of a common word
// (plain, caseless), a regular expression for words ending in "ing", and
// replace all of the word. Each measurement runs 5 times; the figures are the
// medians of the wall time and of the CPU time (grep's from its rusage).
// "With the list" adds what the search pane does with the hits: its list
// model over a TEditor holding the text.
// Run: build/bench/bench_search [MB]
#include "core/uPlatform.h"
#include "editor/uEditor.h"
#include "editor/uSearch.h"
#include "main/uSearchResults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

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

struct TTime {
    double Wall = 0; // seconds
    double Cpu = 0;
};

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Medians of 5 runs; who: RUSAGE_SELF, or RUSAGE_CHILDREN for a child process.
TTime Median5(const std::function<void()>& f, int who = RUSAGE_SELF) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        const double c = CpuSeconds(who);
        t.start();
        f();
        wall.push_back(t.nsecsElapsed() / 1e9);
        cpu.push_back(CpuSeconds(who) - c);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[2], cpu[2]};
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

// grep -c on the file: median times of 5 and its count (matching lines).
TTime TimeGrep(const QStringList& args, QByteArray& output) {
    return Median5(
        [&] {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("grep"), args);
            p.waitForFinished(-1);
            output = p.readAllStandardOutput().trimmed();
        },
        RUSAGE_CHILDREN);
}

void Report(const char* what, TTime ours, double target, qsizetype hits, qsizetype lines) {
    std::printf("%-52s %6.3f s, CPU %6.3f s (target <= %.1f s%s)  %9lld hits on %9lld lines\n", what,
                ours.Wall, ours.Cpu, target, ours.Wall <= target ? "" : ", MISSED",
                static_cast<long long>(hits), static_cast<long long>(lines));
}

// The list's model over hits: filled, and filled with every row's line copied
// (what idle time does after a search, or the first edit if it comes sooner).
void ReportList(TSearchResultModel& model, const TSearchMatchArray& hits, TEditor& editor) {
    const TTime tList = Median5([&] { model.Reset(hits, &editor); });
    Report("  the list alone", tList, 1.0, hits.size(), model.rowCount());
    const TTime tCopy = Median5([&] {
        model.Reset(hits, &editor);
        model.Freeze();
    });
    Report("  the list with its rows' copy (when idle)", tCopy, 1.0, hits.size(), model.rowCount());
}

} // namespace

int main(int argc, char** argv) {
    ReexecWithHugePageMalloc(argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool given = false;
    const qint64 arg = args.size() > 1 ? args[1].toLongLong(&given) : 0;
    const qint64 mb = given && arg > 0 ? arg : 100;
    // "regex" as the second argument: only the regular expression's find all
    // (to profile it).
    const bool regexOnly = args.size() > 2 && args[2] == QLatin1String("regex");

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
    std::printf("text: %.1f MB, %lld lines (CR LF), medians of 5\n\n", text.size() / 1e6,
                static_cast<long long>(std::count(text.begin(), text.end(), '\n') + 1));

    TSearchOptions plain; // caseless, not whole word
    TSearchOptions regex;
    regex.UseRegex = true;
    const QByteArray word = "thing";
    const QByteArray ingPattern = "\\b\\w+ing\\b";

    TSearchMatchArray hits;
    if (regexOnly) {
        TEditor editor;
        editor.SetTextBytes(text);
        TSearchResultModel model;
        hits = FindAllMatchesInText(editor.TextView(), ingPattern, regex, error);
        ReportList(model, hits, editor);
        const TTime t = Median5([&] { hits = FindAllMatchesInText(text, ingPattern, regex, error); });
        Report("FindAllMatchesInText regex '\\b\\w+ing\\b' /i", t, 1.0, hits.size(), LinesWithHits(hits));
        SearchSplit.Threads = 1;
        const TTime t1 = Median5([&] { hits = FindAllMatchesInText(text, ingPattern, regex, error); });
        Report("  the same on one thread", t1, 1.0, hits.size(), LinesWithHits(hits));
        return 0;
    }
    const TTime tPlain = Median5([&] { hits = FindAllMatchesInText(text, word, plain, error); });
    const qsizetype plainHits = hits.size();
    const qsizetype plainLines = LinesWithHits(hits);
    Report("FindAllMatchesInText plain caseless 'thing'", tPlain, 0.3, plainHits, plainLines);

    const TTime tRegex = Median5([&] { hits = FindAllMatchesInText(text, ingPattern, regex, error); });
    if (!error.isEmpty()) std::printf("  error: %s\n", qPrintable(error));
    const qsizetype regexHits = hits.size();
    const qsizetype regexLines = LinesWithHits(hits);
    Report("FindAllMatchesInText regex '\\b\\w+ing\\b' /i", tRegex, 1.0, regexHits, regexLines);
    hits = {};

    // As the search pane does it: the editor's text, then the list's model.
    TTime tRegexList;
    {
        TEditor editor;
        editor.SetTextBytes(text);
        TSearchResultModel model;
        tRegexList = Median5([&] {
            hits = FindAllMatchesInText(editor.TextView(), ingPattern, regex, error);
            model.Reset(hits, &editor);
        });
        Report("  the same from the editor, with the list", tRegexList, 1.0, hits.size(), model.rowCount());
        ReportList(model, hits, editor);
        hits = {};
        model.Reset(hits, nullptr);
    }

    TReplacement r;
    const TTime tReplace = Median5([&] { r = ReplaceAllInText(text, word, "object", plain, error); });
    Report("ReplaceAllInText plain caseless 'thing'", tReplace, 1.0, r.Count, plainLines);
    r = {};

    TReplacement rr;
    const TTime tReplaceRegex =
        Median5([&] { rr = ReplaceAllInText(text, "\\b(\\w+)ing\\b", "${1}ed", regex, error); });
    std::printf("%-52s %6.3f s, CPU %6.3f s                      %9d hits\n",
                "ReplaceAllInText regex '\\b(\\w+)ing\\b'->'${1}ed'", tReplaceRegex.Wall, tReplaceRegex.Cpu,
                rr.Count);
    rr = {};

    QByteArray grepPlain, grepRegex;
    const TTime gPlain = TimeGrep(
        {QStringLiteral("-c"), QStringLiteral("-F"), QStringLiteral("-i"), QString::fromLatin1(word), file},
        grepPlain);
    const TTime gRegex = TimeGrep({QStringLiteral("-c"), QStringLiteral("-P"), QStringLiteral("-i"),
                                   QString::fromLatin1(ingPattern), file},
                                  grepRegex);
    std::printf("\ngrep (LC_ALL=C.UTF-8, counts matching lines); ratios ours / grep, wall and CPU:\n");
    std::printf(
        "  grep -c -F -i thing            %6.3f s, CPU %6.3f s  %9s lines (ours: %lld)  %.2f, CPU %.2f\n",
        gPlain.Wall, gPlain.Cpu, grepPlain.constData(), static_cast<long long>(plainLines),
        tPlain.Wall / gPlain.Wall, tPlain.Cpu / gPlain.Cpu);
    std::printf(
        "  grep -c -P -i '\\b\\w+ing\\b'     %6.3f s, CPU %6.3f s  %9s lines (ours: %lld)  %.2f, CPU %.2f\n",
        gRegex.Wall, gRegex.Cpu, grepRegex.constData(), static_cast<long long>(regexLines),
        tRegex.Wall / gRegex.Wall, tRegex.Cpu / gRegex.Cpu);
    std::printf(
        "    with the list                                                                %.2f, CPU %.2f\n",
        tRegexList.Wall / gRegex.Wall, tRegexList.Cpu / gRegex.Cpu);
    return 0;
}
