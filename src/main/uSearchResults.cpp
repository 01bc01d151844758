// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uSearchResults.h"

#include "editor/uEditor.h"

namespace {
// Enough of a line to recognise it; a 1 MB line would only slow the list down.
constexpr qsizetype MaxShownBytes = 400;
} // namespace

TSearchResultModel::TSearchResultModel(TEditor* editor, QObject* parent)
    : QAbstractListModel(parent), FEditor(editor) {}

void TSearchResultModel::Reset(const TSearchMatchArray& matches) {
    beginResetModel();
    FFirst.clear();
    FCount.clear();
    FLine.clear();
    FTexts.clear();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (!FLine.isEmpty() && FLine.last() == matches[i].Line) {
            ++FCount.last();
            continue;
        }
        FFirst.append(qint32(i));
        FCount.append(1);
        FLine.append(matches[i].Line);
    }
    endResetModel();
}

int TSearchResultModel::FirstHit(int row) const { return row >= 0 && row < FFirst.size() ? FFirst[row] : -1; }

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FFirst.size());
}

QString TSearchResultModel::EntryText(int lineNumber, int hits, QByteArrayView line) {
    qsizetype start = 0;
    while (start < line.size() && static_cast<unsigned char>(line[start]) < 33) ++start;
    QByteArrayView shown = line.sliced(start);
    if (shown.size() > MaxShownBytes) {
        qsizetype cut = MaxShownBytes;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut; // whole characters only
        shown = shown.first(cut);
    }
    const QString text = QString::fromUtf8(shown);
    if (hits == 1) return QString::number(lineNumber) + QStringLiteral(":  ") + text;
    return QString::number(lineNumber) + QStringLiteral(" (") + QString::number(hits) + QStringLiteral("):  ") + text;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FFirst.size()) return {};
    const int row = index.row();
    if (role == Qt::UserRole) return FFirst[row];
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
    auto it = FTexts.constFind(row);
    if (it != FTexts.constEnd()) return *it;
    const int line = FLine[row];
    const QString text = line < FEditor->LineCount()
                             ? EntryText(line + 1, FCount[row], FEditor->LinesView(line, line))
                             : EntryText(line + 1, FCount[row], {});
    FTexts.insert(row, text);
    return text;
}
