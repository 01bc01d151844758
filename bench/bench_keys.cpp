// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and movement in the main window on a large document, next to the same
// in a 1 MB one: 100 keys typed at the start, in the middle and at the end,
// each followed by what the window does for a key (the markups of the word
// under the caret and of the search term, the status bar, the title) and the
// repaint of the text; then PageDown x 50 and Ctrl+End from the top. Wall and
// CPU time per key, median and worst.
// Run: build/bench/bench_keys [MB] [keys] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "core/uCommandLine.h"
#include "core/uPlatform.h"
#include "core/uSettings.h"
#include "editor/uEditor.h"
#include "editor/uMarkups.h"
#include "main/uMain.h"
#include "main/uSearchPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
QByteArray MakeText(qint64 bytes) {
    static const char* const words[] = {"alpha", "beta",  "gamma", "délta",  "epsilon",
                                        "ζήτα",  "theta", "kappa", "lambda", "running"};
    QByteArray out;
    out.reserve(bytes + 256);
    unsigned seed = 12345;
    while (out.size() < bytes) {
        const int count = 6 + (seed >> 16) % 8;
        for (int w = 0; w < count; ++w) {
            seed = seed * 1103515245u + 12345u;
            out += words[(seed >> 8) % 10];
            out += ' ';
        }
        out += '\n';
    }
    return out;
}

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct TTimes {
    std::vector<double> Wall, Cpu;
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    static double Worst(const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    }
};

// What follows a key in the window: the queued work (status bar, title,
// timers due now), the markups as their timers would run them, the repaint.
void Settle(TfrmMain& w, const QList<TVisibleMarkup*>& markups) {
    for (TVisibleMarkup* m : markups)
        m->Refresh();
    QCoreApplication::processEvents();
    w.Editor()->viewport()->repaint();
}

template <class F> void Time(TTimes& times, F&& step) {
    QElapsedTimer t;
    t.start();
    const double cpu = CpuMs();
    step();
    times.Cpu.push_back(CpuMs() - cpu);
    times.Wall.push_back(t.nsecsElapsed() / 1e6);
}

// Keys typed at pos; the typing is undone afterwards.
TTimes TypeAt(TfrmMain& w, qsizetype pos, int keys, const QList<TVisibleMarkup*>& markups) {
    TEditor* e = w.Editor();
    e->SelectRange(pos, pos);
    Settle(w, markups);
    TTimes times;
    for (int i = 0; i < keys; ++i)
        Time(times, [&] {
            QTest::keyClick(e, Qt::Key_X);
            Settle(w, markups);
        });
    e->undo();
    Settle(w, markups);
    return times;
}

struct TResult {
    TTimes Start, Middle, End, PageDown, CtrlEnd;
    int Lines = 0;
};

TResult Measure(const QString& file, int keys) {
    TResult r;
    TfrmMain w;
    w.resize(1000, 700);
    w.show();
    w.OpenFile(file);
    w.grab();
    TEditor* e = w.Editor();
    r.Lines = e->LineCount();
    // The search term is marked on screen as after a search.
    w.SearchPanel()->ShowWith(QString());
    w.findChild<QLineEdit*>(QStringLiteral("edSearch"))->setText(QStringLiteral("alpha"));
    w.SearchPanel()->RunSearch();
    e->setFocus();
    const QList<TVisibleMarkup*> markups = w.findChildren<TVisibleMarkup*>();
    w.grab();
    r.Start = TypeAt(w, 0, keys, markups);
    r.Middle = TypeAt(w, e->LineStart(e->LineCount() / 2) + 7, keys, markups);
    r.End = TypeAt(w, e->TextLength(), keys, markups);
    for (int round = 0; round < 5; ++round) {
        e->SelectRange(0, 0);
        Settle(w, markups);
        Time(r.PageDown, [&] {
            for (int i = 0; i < 50; ++i) {
                QTest::keyClick(e, Qt::Key_PageDown);
                Settle(w, markups);
            }
        });
        e->SelectRange(0, 0);
        Settle(w, markups);
        Time(r.CtrlEnd, [&] {
            QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
            Settle(w, markups);
        });
    }
    return r;
}

void Row(const char* what, const TTimes& t) {
    const auto worst = std::max_element(t.Cpu.begin(), t.Cpu.end());
    std::printf("  %-28s wall median %7.2f ms, worst %8.2f ms | CPU median %7.2f ms, worst %8.2f ms (#%d), "
                "first %7.2f ms\n",
                what, TTimes::Median(t.Wall), TTimes::Worst(t.Wall), TTimes::Median(t.Cpu),
                TTimes::Worst(t.Cpu), int(worst - t.Cpu.begin()) + 1, t.Cpu.empty() ? 0 : t.Cpu.front());
}
} // namespace

int main(int argc, char** argv) {
    ReexecWithHugePageMalloc(argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qint64 mb = args.size() > 1 ? std::max(1LL, args[1].toLongLong()) : 100;
    const int keys = args.size() > 2 ? std::max(1, args[2].toInt()) : 100;
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")),
                                   dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});

    TResult results[2];
    const qint64 sizes[2] = {mb, 1};
    for (int i = 0; i < 2; ++i) {
        const QString file = dir.filePath(QStringLiteral("doc%1.txt").arg(i));
        {
            const QByteArray text = MakeText(sizes[i] * 1000 * 1000);
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
        }
        results[i] = Measure(file, keys);
        QFile::remove(file);
        const TResult& r = results[i];
        std::printf("%lld MB, %d lines, %d keys per place, search term and word under the caret marked:\n",
                    static_cast<long long>(sizes[i]), r.Lines, keys);
        Row("a key at the start", r.Start);
        Row("a key in the middle", r.Middle);
        Row("a key at the end", r.End);
        Row("PageDown x 50 from the top", r.PageDown);
        Row("Ctrl+End from the top", r.CtrlEnd);
    }
    const TResult& big = results[0];
    const TResult& small = results[1];
    auto cpu = [](const TTimes& t) { return std::max(TTimes::Median(t.Cpu), 1e-3); };
    std::printf(
        "\nCPU per key, median: end / start %.2f, middle / start %.2f; %lld MB / 1 MB at the end %.2f\n",
        cpu(big.End) / cpu(big.Start), cpu(big.Middle) / cpu(big.Start), static_cast<long long>(mb),
        cpu(big.End) / cpu(small.End));
    std::printf("CPU, %lld MB / 1 MB: PageDown x 50 %.2f, Ctrl+End %.2f\n", static_cast<long long>(mb),
                cpu(big.PageDown) / cpu(small.PageDown), cpu(big.CtrlEnd) / cpu(small.CtrlEnd));
    return 0;
}
