// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogs' share of every start: InstallCatalogs over unchanged files,
// then the switch to German (program catalog, Qt's own texts). Also the PO
// reader and writer on the largest built-in catalog and on a generated one.
// Best of 5 runs, files in the page cache.
// Run: build/bench/bench_languages
#include "core/uSettings.h"
#include "i18n/uLanguages.h"
#include "i18n/uPO.h"
#include "i18n/uSetLanguage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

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

QByteArray Generated(int entries) {
    TPOCatalog c;
    c.Header = QStringLiteral("MIME-Version: 1.0\nLanguage: xx\n");
    for (int i = 0; i < entries; ++i) {
        TPOEntry e;
        e.Key = QStringLiteral("umodule%1.rstext%2").arg(i % 40).arg(i);
        e.Original = QStringLiteral("An English text of a typical length, number %1").arg(i);
        e.Translation = QStringLiteral("Ein deutscher Text üblicher Länge, Nummer %1").arg(i);
        c.Entries.append(e);
    }
    return WritePO(c);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    SetSettingsLocationsForTesting(temp.path() + QStringLiteral("/Mirvel.ini"),
                                   temp.path() + QStringLiteral("/user/Mirvel.ini"));
    InstallCatalogs(); // the first start writes the files

    std::printf("| step | time |\n|---|---|\n");
    std::printf("| BuiltInCatalogs (resources) | %.2f ms |\n", BestOf5([] { (void)BuiltInCatalogs(); }));
    std::printf("| LanguagesDir (write test) | %.2f ms |\n", BestOf5([] { (void)LanguagesDir(); }));
    std::printf("| InstallCatalogs, files unchanged | %.2f ms |\n", BestOf5([] { InstallCatalogs(); }));
    std::printf("| SetLanguage(\"de\") | %.2f ms |\n", BestOf5([] { SetLanguage(QStringLiteral("de")); }));
    std::printf("| start-up: both | %.2f ms |\n", BestOf5([] {
                    InstallCatalogs();
                    SetLanguage(QStringLiteral("de"));
                }));

    QByteArray qt;
    for (const TBuiltInCatalog& c : BuiltInCatalogs())
        if (c.Name == QLatin1String("qt.de")) qt = c.Text;
    const QByteArray big = Generated(5000);
    for (const auto& [name, text] : {std::pair{"qt.de (built in)", qt}, std::pair{"5,000 entries", big}}) {
        TPOCatalog c;
        const double read = BestOf5([&] { ReadPO(text, c); });
        const double write = BestOf5([&] { (void)WritePO(c); });
        std::printf("| ReadPO, %s, %lld KB | %.2f ms |\n| WritePO, same | %.2f ms |\n", name,
                    qlonglong(text.size() / 1024), read, write);
    }
    return 0;
}
