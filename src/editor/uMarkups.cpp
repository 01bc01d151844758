// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uMarkups.h"

#include "editor/uEditor.h"

TVisibleMarkup::TVisibleMarkup(TEditor* editor, QList<int> indicators, QObject* parent)
    : QObject(parent), FEditor(editor), FIndicators(std::move(indicators)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TVisibleMarkup::Refresh);
    // Scrolling and caret moves come as view updates. Content updates are
    // left out on purpose: our own indicator changes report as content too,
    // which would make every refresh schedule the next one. Edits come
    // through textChanged instead.
    // Selection changes count too: marks are left out inside the selection,
    // so that selected text always shows the selection's colours.
    connect(FEditor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & (QsciScintillaBase::SC_UPDATE_V_SCROLL | QsciScintillaBase::SC_UPDATE_SELECTION))
            ScheduleRefresh();
    });
    connect(FEditor, &QsciScintilla::textChanged, this, &TVisibleMarkup::ScheduleRefresh);
}

void TVisibleMarkup::SetTerm(const QByteArray& term, const TSearchOptions& options) {
    FFollowCaret = false;
    FTerm = term;
    FOptions = options;
    Refresh();
}

void TVisibleMarkup::FollowCaretWord(int delayMs) {
    FFollowCaret = true;
    FOptions = TSearchOptions{true, true, false};
    FTimer.setInterval(delayMs);
}

void TVisibleMarkup::SetEnabled(bool enabled) {
    FEnabled = enabled;
    if (!enabled)
        Clear();
    else
        Refresh();
}

void TVisibleMarkup::ScheduleRefresh() {
    if (FFollowCaret) Clear(); // a moved caret must not keep marking the old word
    FTimer.start();
}

void TVisibleMarkup::Clear() {
    for (int ind : FIndicators)
        FEditor->ClearIndicator(ind, FMarkedFrom, FMarkedTo);
    FMarkedFrom = FMarkedTo = 0;
}

QByteArray TVisibleMarkup::CaretWord() const {
    const qsizetype pos = FEditor->CaretPosition();
    const qsizetype start =
        FEditor->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(pos), 1L);
    const qsizetype end =
        FEditor->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, static_cast<unsigned long>(pos), 1L);
    if (end <= start || end - start > 1000) return {};
    return FEditor->TextRange(start, end).toByteArray();
}

void TVisibleMarkup::Refresh() {
    FTimer.stop();
    Clear();
    if (!FEnabled) return;
    const QByteArray term = FFollowCaret ? CaretWord() : FTerm;
    if (term.isEmpty() || FEditor->TextLength() == 0) return;
    int first = 0, last = 0;
    FEditor->VisibleLines(first, last);
    if (last < first) return;
    FMarkedFrom = FEditor->LineStart(first);
    FMarkedTo = FEditor->LineEnd(last);
    const qsizetype selFrom = FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const qsizetype selTo = FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    auto fill = [this](qsizetype from, qsizetype to) {
        for (int ind : FIndicators)
            FEditor->FillIndicator(ind, from, to - from);
    };
    // Of a long line only the part on screen is searched: a caret move in a
    // line of 100 MB must not search and mark all of it.
    for (const TEditor::TSpan& span : FEditor->VisibleSpans(qMax<qsizetype>(1024, term.size()))) {
        const QByteArrayView text = FEditor->TextRange(span.From, span.To);
        QString error;
        for (const TSearchMatch& m : FindAllMatchesInText(text, term, FOptions, error, span.FirstLine)) {
            const qsizetype from =
                (m.Line == span.FirstLine ? span.From : FEditor->LineStart(m.Line)) + m.Col - 1;
            const qsizetype to = from + m.Len;
            if (selTo <= from || selFrom >= to || selFrom == selTo) {
                fill(from, to);
            } else {
                if (from < selFrom) fill(from, selFrom);
                if (selTo < to) fill(selTo, to);
            }
        }
    }
}
