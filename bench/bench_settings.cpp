// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and saving a huge Mirvel.ini: 10 MB of other programs' sections
// (or one section of countless keys) around the program's own, with each of
// the three line breaks. Loading means what a start does with the file:
// the window record, the language and the recent files, each from disk.
// Best of 5 runs, file in the page cache, with the program's heap settings.
// Run: build/bench/bench_settings [megabytes]
#include "core/uIni.h"
#include "core/uPlatform.h"
#include "core/uSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const Shapes[] = {"many sections", "one section"};

QByteArray MakeIni(qsizetype size, int shape, const QByteArray& lineBreak) {
    QByteArray out;
    out.reserve(size + 4096);
    const auto line = [&](const QByteArray& text) { out += text + lineBreak; };
    line("[Editor]");
    line("Theme=1");
    line("FontName=DejaVu Sans Mono");
    line("[Zuletzt]");
    line("Datei1=/home/u/notes.txt");
    for (int i = 0; out.size() < size; ++i) {
        if (shape == 0) {
            if (i % 8 == 0) line("[Plugin " + QByteArray::number(i / 8) + "]");
            line("Option" + QByteArray::number(i % 8) + " = value number " + QByteArray::number(i));
        } else {
            if (i == 0) line("[History]");
            line("Entry" + QByteArray::number(i) + "=/home/u/projects/some/file" + QByteArray::number(i) +
                 ".txt");
        }
    }
    line("[Fenster]");
    line("Width=800");
    return out;
}

template <typename F> double BestOf5(F f) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // The same heap as the program's own (see main.cpp).
    ReexecWithHugePageMalloc(argv);
    const qsizetype megabytes = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString path = dir.filePath(QStringLiteral("Mirvel.ini"));
    SetSettingsLocationsForTesting(path, dir.filePath(QStringLiteral("user/Mirvel.ini")));

    std::printf("| %lld MB file | line break | parse | load the window settings | start (window settings and "
                "recent files) | save one key |\n",
                static_cast<long long>(megabytes));
    std::printf("|---|---|---|---|---|---|\n");
    const struct {
        const char* Name;
        QByteArray Bytes;
    } breaks[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
    const QRect desktop(0, 0, 1920, 1080);
    for (int shape = 0; shape < 2; ++shape) {
        for (const auto& lineBreak : breaks) {
            const QByteArray bytes = MakeIni(megabytes << 20, shape, lineBreak.Bytes);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            file.close();

            // Every run must find the keys behind the 10 MB.
            bool found = true;
            const double parse =
                BestOf5([&] { found &= TIniFile(bytes).ReadInteger("Fenster", "Width", 0) == 800; });
            const double load = BestOf5([&] { found &= LoadWindowSettings(desktop).Width == 800; });
            const double start = BestOf5([&] {
                const TWindowSettings s = LoadWindowSettings(desktop);
                QStringList recent;
                LoadRecentFiles(recent);
                found &= s.Theme == 1 && recent.size() == 1;
            });
            const double save = BestOf5([&] {
                const TWindowSettings before = LoadWindowSettings(desktop);
                TWindowSettings after = before;
                after.Theme = before.Theme == 1 ? 2 : 1;
                SaveWindowSettings(after, before);
            });
            if (!found) std::fprintf(stderr, "keys were not found\n");
            std::printf("| %s | %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", Shapes[shape],
                        lineBreak.Name, parse, load, start, save);
        }
    }
    return 0;
}
