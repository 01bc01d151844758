// SPDX-License-Identifier: GPL-3.0-or-later
// Line commands on a block of 100,000 selected lines in the real editor:
// toggle comment on and off, move the block down and up. Each command must
// stay within half a second and be a single undo step, which is checked by
// undoing once and comparing the whole text. Best of 3 rounds.
// Run: build/bench/bench_linecommands [lines] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "editor/uEditor.h"
#include "editor/uLineCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Sci = QsciScintillaBase;

// Code-like CR LF lines with varying indentation; a few already commented
// and a few blank so the command takes its slower, mixed path.
QByteArray MakeText(int lines) {
    static const char* const body[] = {"int value = compute(a, b);",
                                       "return result;",
                                       "// old note",
                                       "if (x > 0) {",
                                       "}",
                                       "",
                                       "call(\"text\", 42);",
                                       "   "};
    QByteArray out;
    out.reserve(qsizetype(lines) * 34);
    for (int i = 0; i < lines; ++i) {
        out += QByteArray((i % 5) * 2, ' ');
        out += body[i % 8];
        out += "\r\n";
    }
    out += "end";
    return out;
}

struct TResult {
    const char* Name;
    double Best = 1e9;
    bool UndoOk = true;
};

double Time(const std::function<void()>& command) {
    QElapsedTimer t;
    t.start();
    command();
    // Let the editor catch up (layout, paint) as it would on screen.
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e9;
}

// One undo must give back exactly the text from before the command; redo
// and the selection the command left then restore the state the next
// command starts from.
bool UndoesInOneStep(TEditor& ed, const QByteArray& before) {
    const QByteArray after = ed.TextView().toByteArray();
    const qsizetype anchor = ed.SendScintilla(Sci::SCI_GETANCHOR);
    const qsizetype caret = ed.CaretPosition();
    ed.SendScintilla(Sci::SCI_UNDO);
    const bool ok = ed.TextView() == before;
    ed.SendScintilla(Sci::SCI_REDO);
    ed.SelectRange(anchor, caret);
    return ok && ed.TextView() == after;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    bool given = false;
    const int arg = args.size() > 1 ? args[1].toInt(&given) : 0;
    const int lines = given && arg > 0 ? arg : 100000;

    const QByteArray text = MakeText(lines);
    TEditor ed;
    ed.resize(800, 600);
    ed.show();
    TResult results[] = {{"ToggleComment on"}, {"ToggleComment off"}, {"MoveLines down"}, {"MoveLines up"}};
    bool textOk = true;

    for (int round = 0; round < 3; ++round) {
        ed.SetTextBytes(text);
        QApplication::processEvents();
        // Every line but the extra last one: the block can move down once.
        auto selectBlock = [&] { ed.SelectRange(0, ed.LineStart(lines)); };
        const QByteArray original = ed.TextView().toByteArray();

        selectBlock();
        results[0].Best = std::min(results[0].Best, Time([&] { ToggleComment(ed, {"//", {}, {}}); }));
        results[0].UndoOk &= UndoesInOneStep(ed, original);
        const QByteArray commented = ed.TextView().toByteArray();
        textOk &= commented.size() > original.size();

        // The selection now ends at the end of the last commented line.
        results[1].Best = std::min(results[1].Best, Time([&] { ToggleComment(ed, {"//", {}, {}}); }));
        results[1].UndoOk &= UndoesInOneStep(ed, commented);
        textOk &= ed.TextView() == original;

        selectBlock();
        results[2].Best = std::min(results[2].Best, Time([&] { MoveLines(ed, +1); }));
        results[2].UndoOk &= UndoesInOneStep(ed, original);
        const QByteArray moved = ed.TextView().toByteArray();
        textOk &= moved.startsWith("end\r\n");

        results[3].Best = std::min(results[3].Best, Time([&] { MoveLines(ed, -1); }));
        results[3].UndoOk &= UndoesInOneStep(ed, moved);
        textOk &= ed.TextView() == original;
    }

    std::printf("%d selected lines (%.1f MB, CR LF), best of 3, including the editor's repaint\n", lines,
                text.size() / 1e6);
    // A missed time is reported; only wrong results fail the run.
    bool ok = textOk;
    for (const TResult& r : results) {
        const bool fast = r.Best <= 0.5;
        ok &= r.UndoOk;
        std::printf("%-20s %7.3f s (target <= 0.5 s%s)  one undo step: %s\n", r.Name, r.Best,
                    fast ? "" : ", MISSED", r.UndoOk ? "yes" : "NO");
    }
    if (!textOk) std::printf("texts after the commands are wrong\n");
    return ok ? 0 : 1;
}
