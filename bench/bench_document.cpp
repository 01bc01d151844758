// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-document timings of the main window on generated large files: open
// (read, detect, decode, into the editor, first paint), save, and an empty
// start to a painted window. Run: build/bench/bench_document [MB]
// (on the offscreen platform unless QT_QPA_PLATFORM says otherwise).
#include "app/uInstance.h"
#include "core/uSettings.h"
#include "editor/uEditor.h"
#include "main/uMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {
QByteArray MakeText(qint64 bytes, bool nonAscii) {
    static const char* const ascii[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    static const char* const intl[] = {"Grüße", "déjà", "ελληνικά", "Straße", "naïve", "čaj", "日本", "año"};
    QByteArray out;
    out.reserve(bytes + 256);
    unsigned seed = 12345;
    while (out.size() < bytes) {
        const int words = 6 + (seed >> 16) % 8;
        for (int w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            out += (nonAscii && (seed >> 20) % 3 == 0) ? intl[(seed >> 8) % 8] : ascii[(seed >> 8) % 8];
            out += ' ';
        }
        out += "\r\n";
    }
    return out;
}

long PeakRssMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

double Seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }
} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")), dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});

    QElapsedTimer t;
    t.start();
    {
        TfrmMain w;
        w.show();
        w.grab();
        std::printf("empty start to painted window: %.3f s\n", Seconds(t));
    }

    for (bool nonAscii : {false, true}) {
        const QString file = dir.filePath(nonAscii ? QStringLiteral("utf8.txt") : QStringLiteral("ascii.txt"));
        {
            const QByteArray text = MakeText(mb * 1000 * 1000, nonAscii);
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
        }
        const long rssBefore = PeakRssMb();
        TfrmMain w;
        w.show();
        w.grab();
        t.restart();
        w.OpenFile(file);
        w.grab(); // first paint of the loaded text
        const double open = Seconds(t);
        const long peak = PeakRssMb();
        t.restart();
        if (!w.SaveToFile(file)) return 1;
        const double save = Seconds(t);
        std::printf("%s %lld MB, %d lines: open %.3f s, save %.3f s, peak RSS %ld MB (%.1f x file; %ld MB before)\n",
                    nonAscii ? "UTF-8 non-ASCII" : "ASCII CRLF", static_cast<long long>(mb), w.Editor()->LineCount(),
                    open, save, peak, double(peak) / double(mb), rssBefore);
        QFile::remove(file);
    }
    return 0;
}
