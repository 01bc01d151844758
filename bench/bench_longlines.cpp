// SPDX-License-Identifier: GPL-3.0-or-later
// Long lines in the main window: open a file that is one single line, to the
// first paint and on to idle, then keys typed at its end, at its start and in
// the middle, End and Home, and a save, each to the next paint; against the same for a
// file of normal lines. Wall time and CPU time of the process.
// Run: build/bench/bench_longlines [MB...] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "core/uCommandLine.h"
#include "core/uSettings.h"
#include "editor/uEditor.h"
#include "main/uMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {
QByteArray MakeText(qint64 bytes, bool oneLine) {
    static const char* const words[] = {"alpha", "beta", "gamma", "délta", "epsilon", "zeta", "ήτα", "theta"};
    QByteArray out;
    out.reserve(bytes + 256);
    unsigned seed = 12345;
    for (qint64 n = 0; out.size() < bytes; ++n) {
        out += QByteArray::number(n).rightJustified(8, '0');
        for (int w = 0; w < 8; ++w) {
            seed = seed * 1103515245u + 12345u;
            out += ' ';
            out += words[(seed >> 8) % 8];
        }
        out += oneLine ? " " : "\n";
    }
    return out;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct TClock {
    QElapsedTimer Wall;
    double Cpu = 0;
    void Start() {
        Wall.restart();
        Cpu = CpuSeconds();
    }
    QByteArray Text() const {
        return QByteArray::number(Wall.nsecsElapsed() / 1e6, 'f', 0) + " ms (" +
               QByteArray::number((CpuSeconds() - Cpu) * 1e3, 'f', 0) + " CPU)";
    }
};

// Events until nothing is left to do: the window's timers (markups, status)
// have run and a further round finds no work.
void Idle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
}

int Measure(qint64 mb, bool oneLine) {
    QTemporaryDir dir;
    SetSettingsLocationsForTesting(dir.filePath(QStringLiteral("Mirvel.ini")),
                                   dir.filePath(QStringLiteral("u.ini")));
    SetCommandLine({QStringLiteral("mirvel")});
    const QString file = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(MakeText(mb * 1000 * 1000, oneLine)) < 0) return 1;
    }
    TfrmMain w;
    w.resize(1000, 700);
    w.show();
    w.grab();
    TEditor* e = w.Editor();
    TClock c;
    c.Start();
    w.OpenFile(file);
    w.grab();
    const QByteArray shown = c.Text();
    Idle();
    const QByteArray idle = c.Text();
    std::printf("%4lld MB %s: shown %s, idle %s\n", static_cast<long long>(mb),
                oneLine ? "one line  " : "of lines  ", shown.constData(), idle.constData());
    auto step = [&](const char* label, auto action) {
        c.Start();
        action();
        w.grab();
        std::printf("    %-22s %s\n", label, c.Text().constData());
        Idle();
    };
    step("Ctrl+End", [&] { QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier); });
    step("key at the end", [&] { QTest::keyClick(e, Qt::Key_X); });
    step("second key at the end", [&] { QTest::keyClick(e, Qt::Key_Y); });
    step("Home", [&] { QTest::keyClick(e, Qt::Key_Home); });
    step("Ctrl+Home", [&] { QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier); });
    step("key at the start", [&] { QTest::keyClick(e, Qt::Key_Z); });
    step("second key at the start", [&] { QTest::keyClick(e, Qt::Key_W); });
    e->SelectRange(e->TextLength() / 2, e->TextLength() / 2);
    Idle();
    step("key in the middle", [&] { QTest::keyClick(e, Qt::Key_V); });
    step("second key there", [&] { QTest::keyClick(e, Qt::Key_U); });
    step("End", [&] { QTest::keyClick(e, Qt::Key_End); });
    step("save", [&] { w.SaveToFile(file); });
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && qstrcmp(argv[1], "--one") == 0) {
        QApplication app(argc, argv);
        return Measure(QByteArray(argv[2]).toLongLong(), argc > 3 && qstrcmp(argv[3], "line") == 0);
    }
    QApplication app(argc, argv);
    QList<QByteArray> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << argv[i];
    if (sizes.isEmpty()) sizes = {"1", "10", "100"};
    int rc = 0;
    for (const QByteArray& mb : sizes)
        rc |= QProcess::execute(QCoreApplication::applicationFilePath(), {"--one", QString(mb), "line"});
    rc |=
        QProcess::execute(QCoreApplication::applicationFilePath(), {"--one", QString(sizes.last()), "lines"});
    return rc;
}
