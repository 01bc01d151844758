// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uSearchPanel.h"

#include "core/uSettings.h"
#include "editor/uEditor.h"
#include "editor/uMarkups.h"
#include "i18n/uCaptions.h"
#include "main/uSearchResults.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Default pane width in pixels; ShowPane restores it whenever the pane has become narrower than
// 200.
constexpr int PaneWidth = 264;
constexpr int PaneMinWidth = 260;

// Creates the widget with its Qt parent as owner and gives it an object name.
template <class T> T* Named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

// The pane starts hidden; ShowPane, ShowWith and ReadSettings are the calls in this file that show
// it.
TSearchPanel::TSearchPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlSearch"));
    SetAccessibleName(this, "Search");
    hide();
    CreateControls();
}

void TSearchPanel::CreateControls() {
    setMinimumWidth(PaneMinWidth);
    // Only the width matters here; the height comes from the surrounding layout.
    resize(PaneWidth, height());
    auto* paneLayout = new QVBoxLayout(this);
    paneLayout->setContentsMargins(4, 4, 4, 4);
    pnlSearchHead = Named<QWidget>(this, "pnlSearchHead");
    auto* grid = new QGridLayout(pnlSearchHead);
    grid->setContentsMargins(0, 0, 0, 0);

    lblSearch = Named<QLabel>(pnlSearchHead, "lblSearch");
    SetCaption(lblSearch, "Find:");
    edSearch = Named<QLineEdit>(pnlSearchHead, "edSearch");
    edSearch->setClearButtonEnabled(true);
    lblSearch->setBuddy(edSearch);
    btnCloseSearch = Named<QToolButton>(pnlSearchHead, "btnCloseSearch");
    SetCaption(btnCloseSearch, "\xc3\x97"); // ×
    SetHint(btnCloseSearch, "Close search (Esc)");
    btnCloseSearch->setAutoRaise(true);
    lblReplace = Named<QLabel>(pnlSearchHead, "lblReplace");
    SetCaption(lblReplace, "Replace:");
    edReplace = Named<QLineEdit>(pnlSearchHead, "edReplace");
    lblReplace->setBuddy(edReplace);
    btnReplace = Named<QPushButton>(pnlSearchHead, "btnReplace");
    SetCaption(btnReplace, "Replace");
    btnReplaceAll = Named<QPushButton>(pnlSearchHead, "btnReplaceAll");
    SetCaption(btnReplaceAll, "Replace all");
    chkCase = Named<QCheckBox>(pnlSearchHead, "chkCase");
    SetCaption(chkCase, "Match case");
    chkWord = Named<QCheckBox>(pnlSearchHead, "chkWord");
    SetCaption(chkWord, "Whole word");
    chkRegex = Named<QCheckBox>(pnlSearchHead, "chkRegex");
    SetCaption(chkRegex, "Regular expression");
    chkKeepSearch = Named<QCheckBox>(pnlSearchHead, "chkKeepSearch");
    SetCaption(chkKeepSearch, "Keep search term");
    SetHint(chkKeepSearch, "Remember the search term across restarts");
    lblCount = Named<QLabel>(pnlSearchHead, "lblCount");

    // A three-column grid: the caption and close button share row 0, the text boxes and check
    // boxes span all columns, and "Replace all" takes columns 1 and 2 beside "Replace".
    grid->addWidget(lblSearch, 0, 0, 1, 2);
    grid->addWidget(btnCloseSearch, 0, 2, Qt::AlignRight);
    grid->addWidget(edSearch, 1, 0, 1, 3);
    grid->addWidget(lblReplace, 2, 0, 1, 3);
    grid->addWidget(edReplace, 3, 0, 1, 3);
    grid->addWidget(btnReplace, 4, 0);
    grid->addWidget(btnReplaceAll, 4, 1, 1, 2);
    grid->addWidget(chkCase, 5, 0, 1, 3);
    grid->addWidget(chkWord, 6, 0, 1, 3);
    grid->addWidget(chkRegex, 7, 0, 1, 3);
    grid->addWidget(chkKeepSearch, 8, 0, 1, 3);
    grid->addWidget(lblCount, 9, 0, 1, 3);

    lbResults = Named<QListView>(this, "lbResults");
    SetAccessibleName(lbResults, "Search results");
    lbResults->setUniformItemSizes(true); // rows are laid out without asking every entry
    // The rows are read-only and only one can be selected at a time.
    lbResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbResults->setSelectionMode(QAbstractItemView::SingleSelection);
    FResultModel = new TSearchResultModel(this);
    lbResults->setModel(FResultModel);
    paneLayout->addWidget(pnlSearchHead);
    paneLayout->addWidget(lbResults, 1);

    // Enter searches and Esc closes, in both boxes.
    edSearch->installEventFilter(this);
    edReplace->installEventFilter(this);
    connect(btnCloseSearch, &QToolButton::clicked, this, &TSearchPanel::HideSearchPanel);
    connect(btnReplace, &QPushButton::clicked, this, &TSearchPanel::btnReplaceClick);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TSearchPanel::btnReplaceAllClick);
    // Only these three options change which text matches, so only they rerun the search;
    // chkKeepSearch matters only when the settings are written.
    for (QCheckBox* box : {chkCase, chkWord, chkRegex})
        connect(box, &QCheckBox::toggled, this, &TSearchPanel::SearchOptionChange);
    // A single click selects the match but leaves the focus in the list, so the next row can be
    // picked at once; activation and double-click move the focus to the editor. GoToMatch rejects
    // any index outside FMatches.
    connect(lbResults, &QListView::clicked, this,
            [this](const QModelIndex& index) { GoToMatch(FResultModel->FirstHit(index.row()), false); });
    connect(lbResults, &QListView::activated, this,
            [this](const QModelIndex& index) { GoToMatch(FResultModel->FirstHit(index.row()), true); });
    connect(lbResults, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { GoToMatch(FResultModel->FirstHit(index.row()), true); });
}

// The order matters: MarkFoundLine(0) runs while FEditor is still the old editor, clearing its
// marker and indicator; the list is emptied; and the new markup is parented to the new editor.
void TSearchPanel::SetEditor(TEditor* editor) {
    if (editor == FEditor) return;
    MarkFoundLine(0);
    delete FSearchMarkup;
    FMatches.clear();
    FEditor = editor;
    FResultModel->Reset(FMatches, FEditor);
    if (FEditor) FSearchMarkup = new TVisibleMarkup(FEditor, {TEditor::IndicSearch}, FEditor);
}

// Return or Enter runs the full search that fills the list rather than FindNext, and Escape closes
// the pane; returning true keeps the line edit from handling the key itself. Every other event
// goes on to the base class.
bool TSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunSearch();
            return true;
        }
        if (key == Qt::Key_Escape) {
            HideSearchPanel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Field order: match case, whole word, regular expression.
TSearchOptions TSearchPanel::SearchOptions() const {
    return {chkCase->isChecked(), chkWord->isChecked(), chkRegex->isChecked()};
}

// The sizes go editor first and pane second, so the pane must be the splitter's second widget.
// Example: a total of 1000 and a width of 264 give {736, 264}; with a total of 200, the editor
// still gets 1.
void TSearchPanel::SetPaneWidth(int totalWidth, int width) {
    if (auto* splitter = qobject_cast<QSplitter*>(parentWidget()))
        splitter->setSizes({std::max(1, totalWidth - width), width});
}

// A pane dragged nearly shut, or never laid out, comes back at 264 pixels.
void TSearchPanel::ShowPane() {
    if (width() < 200) {
        if (auto* splitter = qobject_cast<QSplitter*>(parentWidget()))
            SetPaneWidth(splitter->width(), PaneWidth);
    }
    show();
}

// An empty term keeps the text already in the box; selecting it all lets typing replace it.
void TSearchPanel::ShowWith(const QString& term) {
    ShowPane();
    if (!term.isEmpty()) edSearch->setText(term);
    edSearch->setFocus();
    edSearch->selectAll();
}

// The focus goes back only to an enabled editor.
void TSearchPanel::HideSearchPanel() {
    hide();
    if (FEditor && FEditor->isEnabled()) FEditor->setFocus();
}

void TSearchPanel::FocusReplace() {
    edReplace->setFocus();
    edReplace->selectAll();
}

// Searches the UTF-8 bytes of the text and wraps around. Forward starts at the selection end so
// the hit already selected is skipped: in "abab" with 0..2 selected, the next hit is 2..4, and
// after that the search starts again from 0. Backward starts at the selection start and wraps from
// the end. The result list is left as it was.
void TSearchPanel::FindNext(bool forward) {
    if (!FEditor) return;
    const QByteArray term = edSearch->text().toUtf8();
    // With nothing to search for, the pane opens with the focus in the search box.
    if (term.isEmpty()) {
        ShowWith(QString());
        return;
    }
    const QByteArrayView text = FEditor->TextView();
    const TSearchOptions options = SearchOptions();
    const qsizetype selStart = FEditor->SelectionStart();
    const qsizetype selEnd = FEditor->SelectionEnd();
    QString error;
    TTextHit hit;
    if (forward) {
        hit = FindNextInText(text, selEnd, term, options, error);
        if (error.isEmpty() && hit.Start < 0) hit = FindNextInText(text, 0, term, options, error);
    } else {
        hit = FindPreviousInText(text, selStart, term, options, error);
        if (error.isEmpty() && hit.Start < 0)
            hit = FindPreviousInText(text, text.size(), term, options, error);
    }
    if (!error.isEmpty()) {
        ShowPane();
        ShowSearchError(error);
        return;
    }
    if (hit.Start < 0) {
        ShowPane();
        lblCount->setToolTip(QString());
        lblCount->setText(rsNoMatches);
        QApplication::beep();
        return;
    }
    FEditor->SelectRange(hit.Start, hit.Start + hit.Length);
    // The +1 gives MarkFoundLine the 1-based line number it expects, where 0 means no line.
    MarkFoundLine(FEditor->LineOfPosition(hit.Start) + 1);
}

// A hidden pane or an empty box leaves the list and the highlighting untouched.
void TSearchPanel::SearchOptionChange() {
    if (isVisible() && !edSearch->text().isEmpty()) RunSearch();
}

// When the term is invalid or empty, the markup gets an empty term instead of the typed text.
void TSearchPanel::ApplySearchMarkup(bool valid) {
    const QByteArray term = valid ? edSearch->text().toUtf8() : QByteArray();
    if (FSearchMarkup) FSearchMarkup->SetTerm(term, SearchOptions());
}

// The label stays short; the engine's reason is a hover away.
void TSearchPanel::ShowSearchError(const QString& error) {
    lblCount->setText(rsRegexError);
    lblCount->setToolTip(error);
}

// Rebuilds the result list and the count label from the whole text; the words are highlighted only
// for a non-empty term without an error.
void TSearchPanel::RunSearch() {
    if (!FEditor) return;
    QString error;
    const QByteArray term = edSearch->text().toUtf8();
    FMatches = FindAllMatchesInText(FEditor->TextView(), term, SearchOptions(), error);
    FResultModel->Reset(FMatches, FEditor);
    if (!error.isEmpty()) {
        ShowSearchError(error);
    } else {
        lblCount->setToolTip(QString());
        lblCount->setText(FMatches.isEmpty() ? rsNoMatches.Text()
                                             : FormatText(rsMatchCount, {QString::number(FMatches.size())}));
    }
    ApplySearchMarkup(!term.isEmpty() && error.isEmpty());
}

void TSearchPanel::GoToMatch(int index, bool focusEditor) {
    if (!FEditor || index < 0 || index >= FMatches.size()) return;
    const TSearchMatch& m = FMatches[index];
    if (m.Line >= FEditor->LineCount()) return; // the text got shorter since the search
    const qsizetype start = FEditor->PositionOf(m.Line + 1, m.Col);
    const qsizetype end = FEditor->PositionOf(m.Line + 1, m.Col + m.Len);
    FEditor->SelectRange(start, end);
    MarkFoundLine(m.Line + 1);
    if (focusEditor) FEditor->setFocus();
}

// Always clears the previous marker and the whole-text indicator first, so 0 or an out-of-range
// line only clears; otherwise it marks the 1-based line and fills the indicator from the line's
// start to its end.
void TSearchPanel::MarkFoundLine(int line) {
    FMarkedLine = FEditor ? line : 0;
    if (!FEditor) return;
    FEditor->markerDeleteAll(TEditor::MarkFoundLine);
    FEditor->ClearIndicator(TEditor::IndicFoundText, 0, FEditor->TextLength());
    if (line <= 0 || line > FEditor->LineCount()) return;
    FEditor->markerAdd(line - 1, TEditor::MarkFoundLine);
    const qsizetype start = FEditor->LineStart(line - 1);
    FEditor->FillIndicator(TEditor::IndicFoundText, start, FEditor->LineEnd(line - 1) - start);
}

// Unlike FindNext, this does not wrap, so with no hit at or after the selection start nothing is
// replaced. Afterwards the caret sits just after the new text, and the list is rebuilt.
void TSearchPanel::btnReplaceClick() {
    const QByteArray term = edSearch->text().toUtf8();
    if (term.isEmpty() || !FEditor) return;
    const QByteArrayView text = FEditor->TextView();
    QString error;
    // Start at the selection's start: after a click on a list entry the hit
    // is selected, so that exact hit is the one replaced.
    const TTextHit hit = FindNextInText(text, FEditor->SelectionStart(), term, SearchOptions(), error);
    TReplacement r;
    if (error.isEmpty() && hit.Start >= 0)
        r = ReplaceOneInText(text, hit, term, edReplace->text().toUtf8(), SearchOptions(), error);
    if (r.Count > 0) {
        // The list is filled again below: spare it copying its rows first.
        FResultModel->Reset({}, nullptr);
        FEditor->ReplaceRange(r.Start, r.End, r.Text);
        const qsizetype after = r.Start + r.Text.size();
        FEditor->SelectRange(after, after);
    }
    RunSearch();
    // RunSearch rewrites lblCount, so a replacement error is shown afterwards to stay visible.
    if (!error.isEmpty()) ShowSearchError(error);
}

// All replacements arrive as one range, r.Start to r.End, rewritten in a single edit.
void TSearchPanel::btnReplaceAllClick() {
    const QByteArray term = edSearch->text().toUtf8();
    if (term.isEmpty() || !FEditor) return;
    QString error;
    const TReplacement r =
        ReplaceAllInText(FEditor->TextView(), term, edReplace->text().toUtf8(), SearchOptions(), error);
    if (r.Count > 0) {
        // The list is filled again below: spare it copying its rows first.
        FResultModel->Reset({}, nullptr);
        // Keep the view where it was rather than jumping to the end of the change.
        FEditor->ReplaceRangeKeepingView(r.Start, r.End, r.Text);
    }
    RunSearch();
    if (!error.isEmpty()) {
        ShowSearchError(error);
        return;
    }
    // Overwrites the match count that RunSearch just set; a Replace all that changed nothing
    // reports a count of 0.
    lblCount->setText(FormatText(rsReplacedCount, {QString::number(r.Count)}));
}

// The term is restored only when it was kept, and the width only when it is positive.
void TSearchPanel::ReadSettings(const TWindowSettings& s, int totalWidth) {
    chkKeepSearch->setChecked(s.KeepSearchTerm);
    if (s.KeepSearchTerm) edSearch->setText(s.SearchTerm);
    if (s.SearchPaneWidth > 0) SetPaneWidth(totalWidth, s.SearchPaneWidth);
    // No search runs and the focus stays where it is.
    if (s.SearchPaneVisible) show();
}

void TSearchPanel::WriteSettings(TWindowSettings& s, int storedWidth) const {
    // Visibility is read relative to the main window, so the pane counts as shown even while the
    // main window itself is not visible.
    s.SearchPaneVisible = isVisibleTo(window());
    s.SearchPaneWidth = width();
    // For a hidden pane, a positive storedWidth is saved in place of width().
    if (!s.SearchPaneVisible && storedWidth > 0) s.SearchPaneWidth = storedWidth;
    s.KeepSearchTerm = chkKeepSearch->isChecked();
    // A term that is not kept is stored as empty.
    s.SearchTerm = s.KeepSearchTerm ? edSearch->text() : QString();
}
