// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-document timings of the main window on generated large files: open
// (read, detect, decode, into the editor, first paint), save, and an empty
// start to a painted window. Each measurement runs in a process of its own.
// Run: build/bench/bench_document [MB] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "core/uCommandLine.h"
#include "core/uPlatform.h"
#include "core/uSettings.h"
#include "core/uTextFile.h"
#include "editor/uEditor.h"
#include "main/uMain.h"
#include "main/uSearchPanel.h"
#include "notes/uInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {
// Same seed on every call, so the open, save and search children all see identical text. Each word
// is followed by a space, so lines end in a space before their CRLF.
QByteArray MakeText(qint64 bytes, bool nonAscii) {
    static const char* const ascii[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    static const char* const intl[] = {"Grüße", "déjà", "ελληνικά", "Straße", "naïve", "čaj", "日本", "año"};
    QByteArray out;
    out.reserve(bytes + 256);
    unsigned seed = 12345;
    while (out.size() < bytes) {
        // The count uses the seed as it stands before the line's words advance it. The first line
        // uses 12345: 12345 >> 16 is 0, so it has 6 words, and later lines have 6 to 13.
        const int words = 6 + (seed >> 16) % 8;
        for (int w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            // Both lists are indexed by the same bits. The separate `>> 20` test picks intl for
            // about a third of the words, and only when `nonAscii` is set.
            out += (nonAscii && (seed >> 20) % 3 == 0) ? intl[(seed >> 8) % 8] : ascii[(seed >> 8) % 8];
            out += ' ';
        }
        out += "\r\n";
    }
    return out;
}

// VmHWM, not getrusage: the latter keeps the parent's peak across exec.
long PeakRssMb() {
    // Linux only; returns -1 when the file can't be read or has no VmHWM line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

double Seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

// The process's own CPU time: on a shared machine the wall clock mostly
// measures the neighbours.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Counts CPU time of all the process's threads, not only this one.
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// One measurement per process, so that the peak memory is the open's own.
int MeasureOpen(const QString& file, const char* label) {
    // A fresh settings location per child, so no state saved by an earlier run reaches this one;
    // it is deleted when the function returns.
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")),
                                   dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});
    // Taken before the window exists, so the printed baseline shows what the process held before
    // opening.
    const long baseline = PeakRssMb();
    QElapsedTimer t;
    TfrmMain w;
    w.show();
    // The window is built, shown and painted before the timer starts, so only the open is timed;
    // `grab()` renders the widget synchronously.
    w.grab();
    t.start();
    const double cpuBefore = CpuSeconds();
    w.OpenFile(file);
    w.grab(); // first paint of the loaded text
    const double open = Seconds(t);
    const double openCpu = CpuSeconds() - cpuBefore;
    // Read before the save: VmHWM only grows, so this peak belongs to the open alone.
    const long peak = PeakRssMb();
    // Decimal megabytes, used for the ratio. A 100 MB file with a 250 MB peak prints 2.5 x.
    const double mb = QFileInfo(file).size() / 1e6;
    t.restart();
    const double saveCpuBefore = CpuSeconds();
    // A failed save gives exit code 1, which makes the parent stop.
    if (!w.SaveToFile(file)) return 1;
    const double save = Seconds(t);
    const double saveCpu = CpuSeconds() - saveCpuBefore;
    std::printf("%-16s %4.0f MB, %7d lines: open %.3f s (CPU %.3f s), save %.3f s (CPU %.3f s), peak RSS %ld "
                "MB = %.1f x "
                "file (%ld MB before opening)\n",
                label, mb, w.Editor()->LineCount(), open, openCpu, save, saveCpu, peak, double(peak) / mb,
                baseline);
    return 0;
}

// The search pane on the loaded 100 MB text: RunSearch with the list and the
// highlight, then replace all, one undo step, byte for byte.
int MeasureSearch(const QString& file) {
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")),
                                   dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});
    TfrmMain w;
    w.show();
    w.OpenFile(file);
    w.grab();
    // A copy of the whole text, taken before anything changes, for the comparison after undo.
    const QByteArray before = w.Editor()->TextView().toByteArray();
    TSearchPanel* pane = w.SearchPanel();
    pane->ShowWith(QString());
    w.findChild<QLineEdit*>(QStringLiteral("edSearch"))->setText(QStringLiteral("alpha"));
    w.findChild<QLineEdit*>(QStringLiteral("edReplace"))->setText(QStringLiteral("omega"));
    QElapsedTimer t;
    t.start();
    pane->RunSearch();
    w.grab(); // the list's first rows and the highlight on screen
    const double search = Seconds(t);
    const qsizetype hits = pane->Matches().size();
    t.restart();
    pane->btnReplaceAllClick();
    w.grab();
    const double replace = Seconds(t);
    t.restart();
    // A single undo; the comparison below then shows whether replace all was one undo step.
    w.Editor()->undo();
    const double undo = Seconds(t);
    const bool same = w.Editor()->TextView() == QByteArrayView(before);
    std::printf(
        "search pane, 'alpha' in %.0f MB: RunSearch with list and highlight %.3f s (%lld hits); "
        "replace all %.3f s (includes the new search); undo %.3f s, text restored byte for byte: %s\n",
        before.size() / 1e6, search, static_cast<long long>(hits), replace, undo, same ? "yes" : "NO");
    // A text that differs after undo ends the child with 1, and the parent stops.
    return same ? 0 : 1;
}

// A highlighted 20 MB file: open to first paint, then a key typed at its end.
int MeasureHighlighted(const QString& file, const char* label) {
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")),
                                   dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});
    TfrmMain w;
    w.show();
    w.grab();
    QElapsedTimer t;
    t.start();
    w.OpenFile(file);
    w.grab();
    const double open = Seconds(t);
    const qsizetype end = w.Editor()->TextLength();
    // The caret is moved and painted before timing, so only the key and its repaint are measured.
    w.Editor()->SelectRange(end, end);
    w.grab();
    t.restart();
    QTest::keyClick(w.Editor(), Qt::Key_X);
    w.grab();
    const double key = Seconds(t);
    // Extra keys, untimed. `qEnvironmentVariableIntValue` gives 0 when the variable is unset or
    // not a number, and then none are typed.
    for (int i = 0; i < qEnvironmentVariableIntValue("MIRVEL_BENCH_KEYS"); ++i) {
        QTest::keyClick(w.Editor(), Qt::Key_Y);
        w.grab();
    }
    std::printf("%-16s %4.0f MB [%s]: open to first paint %.3f s, a key typed at the end %.4f s\n", label,
                QFileInfo(file).size() / 1e6, qPrintable(w.Document().FileTypeName()), open, key);
    return 0;
}

// Whole lines repeat in a cycle of 8, so the result ends on a line end and passes `bytes` by at
// most one line.
QByteArray MakeCode(qint64 bytes) {
    static const char* const lines[] = {
        "// Computes the checksum of a block; see the header for the format.\n",
        "static int checksum(const unsigned char* data, size_t length) {\n",
        "    int sum = 0x1234; /* seed */\n",
        "    for (size_t i = 0; i < length; ++i) sum = (sum << 1) ^ data[i];\n",
        "    return sum > 0 ? sum : -sum; // \"always positive\"\n",
        "}\n",
        "#define LIMIT 4096\n",
        "\n"};
    QByteArray out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i)
        out += lines[i % 8];
    return out;
}

QByteArray MakeMarkdown(qint64 bytes) {
    static const char* const lines[] = {
        "# Heading of a section\n",
        "Some **bold** text, *italic* text and `code` with a [link](page.md).\n",
        "- a list item\n",
        "1. a numbered item\n",
        "> a quote\n",
        "```cpp\n",
        "int x = 1;\n",
        "```\n",
        "\n"};
    QByteArray out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i)
        out += lines[i % 9];
    return out;
}

int MeasureEmptyStart() {
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")),
                                   dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});
    QElapsedTimer t;
    // Started before the window is constructed, so construction, show and first paint are all
    // counted; the settings set-up is not.
    t.start();
    TfrmMain w;
    w.show();
    w.grab();
    std::printf("empty start: main window created, shown and painted in %.3f s\n", Seconds(t));
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    // The same allocator set-up as the program itself.
    ReexecWithHugePageMalloc(argv);
    // Set only when unset, so a platform chosen by the caller is kept. Children started by `run`
    // inherit it with the rest of the environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Child modes, reached when the parent runs this executable with these arguments; `args[0]` is
    // the program, so "open" needs a file and a label.
    if (args.size() >= 4 && args[1] == QLatin1String("open"))
        return MeasureOpen(args[2], args[3].toUtf8().constData());
    if (args.size() >= 2 && args[1] == QLatin1String("empty")) return MeasureEmptyStart();
    if (args.size() >= 3 && args[1] == QLatin1String("search")) return MeasureSearch(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("highlight"))
        return MeasureHighlighted(args[2], args[3].toUtf8().constData());

    bool given = false;
    // The size comes from the first argument when it is a positive number, otherwise 100: "0" and
    // "abc" both give 100.
    const qint64 arg = args.size() > 1 ? args[1].toLongLong(&given) : 0;
    const qint64 mb = given && arg > 0 ? arg : 100;
    QTemporaryDir dir;
    struct TCase {
        const char* Label;
        bool NonAscii;
    };
    const TCase cases[] = {{"ASCII CRLF", false}, {"UTF-8 non-ASCII", true}};
    // Runs this same executable as a child, forwards its output to ours, and waits with no
    // timeout. Its exit code decides whether the parent goes on.
    auto run = [&](const QStringList& childArgs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        p.start(QCoreApplication::applicationFilePath(), childArgs);
        p.waitForFinished(-1);
        return p.exitCode();
    };
    if (run({QStringLiteral("empty")}) != 0) return 1;
    for (const TCase& c : cases) {
        // One file name is reused and removed after each case, so at most one large file is on
        // disk at a time.
        const QString file = dir.filePath(QStringLiteral("doc.txt"));
        {
            const QByteArray text = MakeText(mb * 1000 * 1000, c.NonAscii);
            QFile f(file);
            // The scope ends before the child starts. That frees the buffer and closes the file,
            // so the child reads the complete text.
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
        }
        if (run({QStringLiteral("open"), file, QLatin1String(c.Label)}) != 0) return 1;
        // The search child runs only for the ASCII case.
        if (!c.NonAscii && run({QStringLiteral("search"), file}) != 0) return 1;
        QFile::remove(file);
    }
    for (const char* name : {"code.cpp", "notes.md"}) {
        const QString file = dir.filePath(QLatin1String(name));
        const QByteArray text =
            QByteArray(name).endsWith(".cpp") ? MakeCode(20 * 1000 * 1000) : MakeMarkdown(20 * 1000 * 1000);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
        // Closed before the child runs, because `f` stays in scope until the end of the loop body.
        f.close();
        if (run({QStringLiteral("highlight"), file, QLatin1String(name)}) != 0) return 1;
    }
    return 0;
}
