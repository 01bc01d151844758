// SPDX-License-Identifier: GPL-3.0-or-later
// The search pane's list: one row per line with hits, made on demand from the
// hit array, so a million hits cost no more than the rows on screen.
#pragma once

#include "editor/uSearch.h"

#include <QAbstractListModel>
#include <QHash>

class TEditor;

class TSearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TSearchResultModel(TEditor* editor, QObject* parent = nullptr);

    // Groups the hits into one row per line.
    void Reset(const TSearchMatchArray& matches);
    // Index into the hit array of the row's first hit; -1 for no row.
    int FirstHit(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "12 (3):  text": line number, hit count when above 1, the line without
    // its leading blanks and control bytes.
    static QString EntryText(int lineNumber, int hits, QByteArrayView line);

private:
    TEditor* FEditor;
    QList<qint32> FFirst;
    QList<qint32> FCount;
    QList<qint32> FLine;
    // A row shows the line as it was when first displayed, like a list that
    // was filled at search time; later edits do not rewrite it.
    mutable QHash<int, QString> FTexts;
};
