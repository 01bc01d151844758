// SPDX-License-Identifier: GPL-3.0-or-later
// The search pane's list: one row per line with hits. Each row shows the bytes
// of its line as they were at search time (up to what a row can show), so
// later edits or another document never rewrite it. The rows copy their lines
// a slice at a time while the program is idle, and read the ones not yet
// copied from the editor. Before an edit, the rows of the lines it touches
// take their copy; the others go on reading theirs unless the edit adds or
// removes lines, when they copy the rest at once (so they do before another
// document comes in, or when the editor goes away). The rows' strings are
// made only when shown.
#pragma once

#include "editor/uSearch.h"

#include <QAbstractListModel>
#include <QHash>
#include <QTimer>
#include <climits>

class TEditor;

class TSearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TSearchResultModel(QObject* parent = nullptr);

    // Groups the hits into one row per line; each row's text is the editor's
    // line as it is now (no text without an editor).
    void Reset(const TSearchMatchArray& matches, TEditor* editor);
    // Copies the rows' texts not yet copied out of the editor, which the list
    // then no longer reads. Runs by itself before the editor's whole text
    // changes (another document, the editor going away).
    void Freeze();
    // How many rows have their bytes copied so far.
    qsizetype CopiedRows() const { return FCopied; }
    // Index into the hit array of the row's first hit; -1 for no row.
    int FirstHit(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "12 (3):  text": line number, hit count when above 1, the line without
    // its leading blanks and control bytes.
    static QString EntryText(int lineNumber, int hits, QByteArrayView line);

private:
    // Row's shown bytes in the editor's current text, and a line's (of the
    // editor's lineCount lines).
    QByteArrayView LiveBytes(int row) const;
    QByteArrayView LineBytes(int line, int lineCount) const;
    // Copies rows [FCopied, upTo) from the editor; the lines after afterLine
    // stand linesAdded further on than when the rows were made.
    void CopyRows(qsizetype upTo, int afterLine = INT_MAX, int linesAdded = 0);
    // Before an edit of lines firstLine to lastLine (-1: of everything).
    void TextAboutToChange(int firstLine, int lastLine);
    void LinesMoved(int afterLine, int linesAdded);
    void CopySlice();
    void StopReading();

    TEditor* FEditor = nullptr; // the editor the rows not yet copied read; null once all are
    QMetaObject::Connection FEditorChanging;
    QMetaObject::Connection FEditorMoving;
    QTimer FIdleCopy;
    qsizetype FCopied = 0; // rows [0, FCopied) have their bytes in FSnapshot
    QList<qint32> FFirst;
    QList<qint32> FCount;
    QList<qint32> FLine;
    // Copied row i's shown bytes are FSnapshot[FTextStart[i], FTextStart[i + 1]).
    QByteArray FSnapshot;
    QList<qsizetype> FTextStart;
    // Rows not yet in FSnapshot whose lines an edit touched: their bytes from
    // before it.
    QHash<qsizetype, QByteArray> FPinned;
};
