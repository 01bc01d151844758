// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uSearchResults.h"

#include "editor/uEditor.h"

#include <algorithm>

namespace {
// Enough of a line to recognise it; a 1 MB line would only slow the list down.
constexpr qsizetype MaxShownBytes = 400;
// Rows copied in one slice of idle time: a millisecond or two of work.
constexpr qsizetype IdleSliceRows = 16384;

// How many blanks and control bytes the text starts with.
qsizetype LeadingBlanks(QByteArrayView text) {
    qsizetype n = 0;
    while (n < text.size() && static_cast<unsigned char>(text[n]) < 33)
        ++n;
    return n;
}

// The part of a line a row shows: without leading blanks and control bytes,
// cut to whole characters within MaxShownBytes.
QByteArrayView ShownPart(QByteArrayView line) {
    QByteArrayView shown = line.sliced(LeadingBlanks(line));
    if (shown.size() > MaxShownBytes) {
        qsizetype cut = MaxShownBytes;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown = shown.first(cut);
    }
    return shown;
}
} // namespace

TSearchResultModel::TSearchResultModel(QObject* parent) : QAbstractListModel(parent) {
    FIdleCopy.setInterval(0);
    connect(&FIdleCopy, &QTimer::timeout, this, &TSearchResultModel::CopySlice);
}

void TSearchResultModel::Reset(const TSearchMatchArray& matches, TEditor* editor) {
    beginResetModel();
    StopReading();
    FFirst.clear();
    FCount.clear();
    FLine.clear();
    FSnapshot.clear();
    FTextStart = {0};
    FCopied = 0;
    qsizetype rows = 0;
    for (qsizetype i = 0; i < matches.size(); ++i)
        rows += i == 0 || matches[i].Line != matches[i - 1].Line;
    FFirst.reserve(rows);
    FCount.reserve(rows);
    FLine.reserve(rows);
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (!FLine.isEmpty() && FLine.last() == matches[i].Line) {
            ++FCount.last();
            continue;
        }
        FFirst.append(qint32(i));
        FCount.append(1);
        FLine.append(matches[i].Line);
    }
    if (editor && rows > 0) {
        // Copying every row's line at once would add a pass over most of a
        // large text to the search; the rows are copied a slice at a time when
        // the program is idle, and the rest at once before the text changes.
        FEditor = editor;
        FEditorChanging =
            connect(editor, &TEditor::TextAboutToChange, this, &TSearchResultModel::TextAboutToChange);
        FEditorMoving = connect(editor, &TEditor::LinesMoved, this, &TSearchResultModel::LinesMoved);
        FIdleCopy.start();
    } else {
        FTextStart.fill(0, rows + 1);
        FCopied = rows;
    }
    endResetModel();
}

QByteArrayView TSearchResultModel::LiveBytes(int row) const {
    return LineBytes(FLine[row], FEditor->LineCount());
}

QByteArrayView TSearchResultModel::LineBytes(int line, int lineCount) const {
    if (line < 0 || line >= lineCount) return {};
    qsizetype start = FEditor->LineStart(line);
    const qsizetype end = FEditor->LineEnd(line);
    if (start < 0 || end < start) return {};
    // No more of the line than a row shows (and one byte to find where a
    // character ends): asking for all of a long line moves the editor's gap
    // out of it, tens of megabytes on a key in the middle of one.
    for (;;) {
        const QByteArrayView piece = FEditor->TextRange(start, std::min(end, start + MaxShownBytes + 1));
        const qsizetype blanks = LeadingBlanks(piece);
        start += blanks;
        if (blanks < piece.size() || start >= end) break;
    }
    return ShownPart(FEditor->TextRange(start, std::min(end, start + MaxShownBytes + 1)));
}

void TSearchResultModel::CopyRows(qsizetype upTo, int afterLine, int linesAdded) {
    // The rows' bytes come straight from the text, no more of a line than a
    // row shows, read where they lie: asking for the whole text would move
    // the editor's gap to its end, and the next key at the start back.
    const int lineCount = FEditor->LineCount();
    FTextStart.reserve(upTo + 1);
    for (; FCopied < upTo; ++FCopied) {
        if (const auto pinned = FPinned.constFind(FCopied); pinned != FPinned.cend())
            FSnapshot.append(*pinned);
        else
            FSnapshot.append(LineBytes(
                FLine[FCopied] > afterLine ? FLine[FCopied] + linesAdded : FLine[FCopied], lineCount));
        FTextStart.append(FSnapshot.size());
    }
}

void TSearchResultModel::TextAboutToChange(int firstLine, int lastLine) {
    if (!FEditor) return;
    if (firstLine < 0) {
        Freeze();
        return;
    }
    // Only the rows of the lines the edit touches take their copy: the first
    // key after a search of a million rows would otherwise copy them all.
    for (auto at = std::lower_bound(FLine.cbegin(), FLine.cend(), firstLine);
         at != FLine.cend() && *at <= lastLine; ++at) {
        const qsizetype row = at - FLine.cbegin();
        if (row >= FCopied && !FPinned.contains(row)) FPinned.insert(row, LiveBytes(int(row)).toByteArray());
    }
}

void TSearchResultModel::LinesMoved(int afterLine, int linesAdded) {
    if (!FEditor) return;
    // The rows read their lines by number, which the edit changed after
    // afterLine: they take their copies now, from where the lines went.
    CopyRows(FFirst.size(), afterLine, linesAdded);
    StopReading();
}

void TSearchResultModel::CopySlice() {
    if (!FEditor) return;
    CopyRows(std::min(FFirst.size(), FCopied + IdleSliceRows));
    if (FCopied == FFirst.size()) StopReading();
}

void TSearchResultModel::Freeze() {
    if (!FEditor) return;
    CopyRows(FFirst.size());
    StopReading();
}

void TSearchResultModel::StopReading() {
    FIdleCopy.stop();
    FPinned.clear();
    if (FEditorChanging) disconnect(FEditorChanging);
    if (FEditorMoving) disconnect(FEditorMoving);
    FEditor = nullptr;
}

int TSearchResultModel::FirstHit(int row) const {
    return row >= 0 && row < FFirst.size() ? FFirst[row] : -1;
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FFirst.size());
}

QString TSearchResultModel::EntryText(int lineNumber, int hits, QByteArrayView line) {
    const QString text = QString::fromUtf8(ShownPart(line));
    if (hits == 1) return QString::number(lineNumber) + QStringLiteral(":  ") + text;
    return QString::number(lineNumber) + QStringLiteral(" (") + QString::number(hits) +
           QStringLiteral("):  ") + text;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FFirst.size()) return {};
    const int row = index.row();
    if (role == Qt::UserRole) return FFirst[row];
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
    QByteArrayView shown;
    if (row < FCopied)
        shown =
            QByteArrayView(FSnapshot.constData() + FTextStart[row], FTextStart[row + 1] - FTextStart[row]);
    else if (const auto pinned = FPinned.constFind(row); pinned != FPinned.cend())
        shown = *pinned;
    else if (FEditor)
        shown = LiveBytes(row);
    return EntryText(FLine[row] + 1, FCount[row], shown);
}
