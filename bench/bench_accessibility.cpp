// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of a typed key with assistive technology listening: keys typed at
// the end and in the middle of a large document, each followed by the repaint
// that moves the caret, with accessibility off, on with a stand-in for Qt's
// AT-SPI bridge (it takes each event as the bridge does), and on with a
// screen reader's questions after every caret move (caret, character count,
// the caret's line).
// Run: build/bench/bench_accessibility [MB] [keys] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "editor/uEditor.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <cstdio>

namespace {
TEditor* GEditor = nullptr;
bool GReader = false;
qint64 GEvents = 0;

// What Qt's AT-SPI bridge does with the editor's events, plus, for a reader,
// what a screen reader asks when the caret moves.
void Bridge(QAccessibleEvent* event) {
    if (event->object() != GEditor) return;
    ++GEvents;
    QAccessibleTextInterface* text = event->accessibleInterface()->textInterface();
    if (event->type() == QAccessible::TextInserted)
        (void)static_cast<QAccessibleTextInsertEvent*>(event)->textInserted().size();
    if (event->type() != QAccessible::TextCaretMoved) return;
    const int caret = text->cursorPosition();
    if (!GReader) return;
    int start = 0, end = 0;
    (void)text->characterCount();
    (void)text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end);
}

void Listen(bool on) {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
}

QByteArray MakeText(qint64 bytes) {
    static const char* const words[] = {"alpha",   "beta", "gamma", "délta",
                                        "epsilon", "ζήτα", "theta", "kappa"};
    QByteArray out;
    out.reserve(bytes + 256);
    unsigned seed = 12345;
    for (qint64 line = 0; out.size() < bytes; ++line) {
        out += QByteArray::number(line).rightJustified(8, '0');
        for (int w = 0; w < 8; ++w) {
            seed = seed * 1103515245u + 12345u;
            out += ' ';
            out += words[(seed >> 8) % 8];
        }
        out += '\n';
    }
    return out;
}

// Milliseconds per key for keys typed at pos, each painted.
double PerKey(TEditor& e, qsizetype pos, int keys) {
    e.SelectRange(pos, pos);
    e.viewport()->repaint();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < keys; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&e, &release);
        e.viewport()->repaint();
    }
    const double ms = t.nsecsElapsed() / 1e6 / keys;
    e.undo();
    return ms;
}

void Measure(TEditor& e, const char* label, int keys) {
    const char* modes[] = {"off", "bridge", "reader"};
    for (int m = 0; m < 3; ++m) {
        Listen(m > 0);
        GReader = m == 2;
        GEvents = 0;
        const double end = PerKey(e, e.TextLength(), keys);
        const double middle = PerKey(e, e.TextLength() / 2, keys);
        std::printf(
            "%s, accessibility %-6s: %8.2f ms per key at the end, %8.2f ms in the middle (%lld events)\n",
            label, modes[m], end, middle, static_cast<long long>(GEvents));
    }
    Listen(false);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const int keys = argc > 2 ? QByteArray(argv[2]).toInt() : 100;
    if (!QGuiApplicationPrivate::platformIntegration()->accessibility()) {
        std::printf("this platform has no accessibility\n");
        return 1;
    }
    QAccessible::installUpdateHandler(Bridge);
    TEditor e;
    GEditor = &e;
    e.resize(900, 700);
    e.show();
    if (!QTest::qWaitForWindowExposed(&e)) return 1;

    e.SetTextBytes(MakeText(mb * 1000 * 1000));
    const QByteArray lines = QByteArray::number(mb) + " MB, " + QByteArray::number(e.LineCount()) + " lines";
    Measure(e, lines.constData(), keys);
    return 0;
}
