// SPDX-License-Identifier: GPL-3.0-or-later
// The translation editor's find box on a catalog of 5,000 entries: the time
// from a typed character to the refreshed grid and count, per keystroke,
// typing a word and deleting it again, in a shown window (offscreen).
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_translate [entries]
#include "dialogs/uTranslate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    QList<TTranslateEntry> entries;
    const char* const words[] = {"file", "window", "note", "colour", "search", "line", "print", "value"};
    for (int i = 0; i < count; ++i) {
        const QString w = QString::fromLatin1(words[i % 8]);
        entries.append(
            {QStringLiteral("umain.key%1").arg(i),
             QStringLiteral("The %1 number %2 could not be opened for the %3 time").arg(w).arg(i).arg(i % 97),
             QStringLiteral("Die %1 Nummer %2 konnte zum %3. Mal nicht geöffnet werden")
                 .arg(w)
                 .arg(i)
                 .arg(i % 97)});
    }
    TfrmTranslate form;
    form.SetCatalog(entries);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    std::vector<double> ms;
    const QString typed = QStringLiteral("colour 12");
    for (int round = 0; round < 3; ++round) {
        for (const QChar c : typed) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(form.edFind, c.toLatin1());
            QApplication::processEvents(); // paint the refreshed grid
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(form.edFind, Qt::Key_Backspace);
            QApplication::processEvents();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("translation filter, %d entries: per keystroke median %.2f ms, worst %.2f ms (%zu keys)\n",
                count, ms[ms.size() / 2], ms.back(), ms.size());
    return 0;
}
