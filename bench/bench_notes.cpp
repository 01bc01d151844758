// SPDX-License-Identifier: GPL-3.0-or-later
// The notes listing (which reads every note whole for its title) over 2,000
// and 10,000 generated notes of 2 KB each in a temporary notes folder; best
// of 5 runs with the files in the page cache, as when a menu opens again.
// Run: build/bench/bench_notes [count...]
#include "notes/uInstance.h"
#include "notes/uNotes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A note of about 2 KB: a title line and some CR LF lines of text; every
// tenth note starts with blank lines, every seventh has an accented title.
QByteArray MakeNote(int index) {
    QByteArray text;
    if (index % 10 == 0) text += "\r\n  \r\n";
    text += index % 7 == 0 ? "Caf\xC3\xA9 list number " : "Things to do, number ";
    text += QByteArray::number(index) + "\r\n";
    while (text.size() < 2048)
        text += "- call the office about the quarterly figures and the new desk\r\n";
    text.truncate(2048);
    return text;
}

bool MakeNotes(const QString& folder, int count) {
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Some notes share a second, as quick successive creations do.
        const QDateTime created = base.addSecs(i - i % 3);
        QString name = NoteFileName(created);
        if (i % 3) name = name.chopped(4) + QStringLiteral("_%1.txt").arg(i % 3 + 1);
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(MakeNote(i)) != 2048) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {2000, 10000};

    for (const int count : counts) {
        QTemporaryDir dir;
        if (!dir.isValid()) return 1;
        NotesFolder = dir.path();
        if (!MakeNotes(dir.path(), count)) {
            std::fprintf(stderr, "cannot write the notes\n");
            return 1;
        }
        qint64 best = -1;
        qsizetype listed = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const TNoteInfoArray notes = ListNotes();
            const qint64 ns = timer.nsecsElapsed();
            listed = notes.size();
            best = best < 0 ? ns : std::min(best, ns);
        }
        std::printf("ListNotes  %6d notes of 2 KB  %8.2f ms  (%lld listed)\n", count, double(best) / 1e6,
                    static_cast<long long>(listed));
    }
    return 0;
}
