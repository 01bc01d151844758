// SPDX-License-Identifier: GPL-3.0-or-later
// Highlights that mark every occurrence of a term among the lines on screen:
// the word under the caret and the current search term. They only ever look
// at what is visible, so moving about a 100 MB file stays instant.
#pragma once

#include "editor/uSearch.h"

#include <QObject>
#include <QTimer>

class TEditor;

class TVisibleMarkup : public QObject {
    Q_OBJECT
public:
    // indicators: one or two indicator numbers filled for every occurrence.
    TVisibleMarkup(TEditor* editor, QList<int> indicators, QObject* parent = nullptr);

    // The term to mark and how to match it; an empty term clears the marks.
    void SetTerm(const QByteArray& term, const TSearchOptions& options);
    // Follows the word under the caret (whole word, matching case) after a
    // delay, instead of a fixed term.
    void FollowCaretWord(int delayMs);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return FEnabled; }

    // Marks the lines on screen now.
    void Refresh();

private:
    void Clear();
    void ScheduleRefresh();
    QByteArray CaretWord() const;

    TEditor* FEditor;
    QList<int> FIndicators;
    QByteArray FTerm;
    TSearchOptions FOptions;
    bool FFollowCaret = false;
    bool FEnabled = true;
    QTimer FTimer;
    qsizetype FMarkedFrom = 0;
    qsizetype FMarkedTo = 0;
};
