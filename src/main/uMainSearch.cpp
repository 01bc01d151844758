// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the search pane (find, replace, the list of hits).
#include "main/uMain.h"

#include "editor/uEditor.h"
#include "editor/uMarkups.h"
#include "i18n/uCaptions.h"
#include "main/uSearchResults.h"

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
// Builds and drives the search pane, a grid of boxes, options and buttons above a list of hits.
// RunSearch is the hub: it finds every match of the UTF-8 term in the editor's bytes, keeps them
// in FMatches, refills the list model, sets the count label and the highlight markup. Enter, the
// option boxes and both replace buttons all end in a call to it. A click on a list row asks the
// model for that row's first hit and selects it through GoToMatch, which also marks its line.
// CreateSearchPanel must run before the other methods, which use the widgets, model and markup it
// makes.
constexpr int PaneWidth = 264;
// PaneWidth is what the pane gets when made and when shown while narrower than 200 pixels;
// PaneMinWidth is the floor the layout keeps.
constexpr int PaneMinWidth = 260;

// Enter searches and Esc closes, in both boxes of the pane.
class TSearchKeys : public QObject {
public:
    // The window is its parent, so it is deleted with it; one instance filters both line edits.
    TSearchKeys(QObject* parent, std::function<void()> enter, std::function<void()> escape)
        : QObject(parent), FEnter(std::move(enter)), FEscape(std::move(escape)) {}

protected:
    // Returning true swallows the key so the line edit never sees it. Key_Return is the main
    // keyboard's key and Key_Enter the keypad's. Other events go to the base filter and reach the
    // box as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FEnter();
                return true;
            }
            if (key == Qt::Key_Escape) {
                FEscape();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FEnter, FEscape;
};

// The label stays short; the engine's reason is a hover away.
void ShowSearchError(QLabel* label, const QString& error) {
    // The replace handlers call this after RunSearch, so their own error replaces the count that
    // RunSearch just wrote.
    label->setText(rsRegexError);
    label->setToolTip(error);
}

// The parent takes ownership, so the widget lives as long as the pane head or pane it is put in.
template <class T> T* Named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

void TfrmMain::CreateSearchPanel() {
    pnlSearch->setMinimumWidth(PaneMinWidth);
    pnlSearch->resize(PaneWidth, pnlSearch->height());
    auto* paneLayout = new QVBoxLayout(pnlSearch);
    paneLayout->setContentsMargins(4, 4, 4, 4);
    pnlSearchHead = Named<QWidget>(pnlSearch, "pnlSearchHead");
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

    // Three columns: the boxes and check boxes span all of them, the close button sits at the
    // right of the Find label's row, and row 4 splits Replace (column 0) from Replace all (columns
    // 1 and 2).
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

    lbResults = Named<QListView>(pnlSearch, "lbResults");
    SetAccessibleName(lbResults, "Search results");
    lbResults->setUniformItemSizes(true); // rows are laid out without asking every entry
    lbResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbResults->setSelectionMode(QAbstractItemView::SingleSelection);
    // Reset later fills the model with FMatches; FirstHit maps a row back to an index into
    // FMatches.
    FResultModel = new TSearchResultModel(SynEdit1, this);
    lbResults->setModel(FResultModel);
    paneLayout->addWidget(pnlSearchHead);
    paneLayout->addWidget(lbResults, 1);

    // Enter in either box only searches, also in the Replace box; replacing needs a button.
    auto* keys = new TSearchKeys(this, [this] { RunSearch(); }, [this] { HideSearchPanel(); });
    edSearch->installEventFilter(keys);
    edReplace->installEventFilter(keys);
    connect(btnCloseSearch, &QToolButton::clicked, this, &TfrmMain::HideSearchPanel);
    connect(btnReplace, &QPushButton::clicked, this, &TfrmMain::btnReplaceClick);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TfrmMain::btnReplaceAllClick);
    for (QCheckBox* box : {chkCase, chkWord, chkRegex})
        connect(box, &QCheckBox::toggled, this, &TfrmMain::SearchOptionChange);
    // A single click selects the hit but leaves the focus in the list, so more rows can be tried.
    connect(lbResults, &QListView::clicked, this,
            [this](const QModelIndex& index) { GoToMatch(FResultModel->FirstHit(index.row()), false); });
    // Activation and double click move the focus to the editor, ready for typing at the hit.
    connect(lbResults, &QListView::activated, this,
            [this](const QModelIndex& index) { GoToMatch(FResultModel->FirstHit(index.row()), true); });
    connect(lbResults, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { GoToMatch(FResultModel->FirstHit(index.row()), true); });

    // It draws with IndicSearch; ApplySearchMarkup hands it the term.
    FSearchMarkup = new TVisibleMarkup(SynEdit1, {TEditor::IndicSearch}, this);
}

TSearchOptions TfrmMain::SearchOptions() const {
    // The values follow TSearchOptions' member order: case, whole word, regular expression.
    return {chkCase->isChecked(), chkWord->isChecked(), chkRegex->isChecked()};
}

void TfrmMain::ShowSearchPanel() {
    // A pane below 200 pixels gets PaneWidth back and the editor the rest, never less than 1: a
    // 1000-pixel splitter gives {736, 264}, a 200-pixel one {1, 264}.
    if (pnlSearch->width() < 200) {
        const int total = Splitter1->width();
        Splitter1->setSizes({std::max(1, total - PaneWidth), PaneWidth});
    }
    pnlSearch->show();
    // Only a selection on one line seeds the term, since the box holds a single line; selectAll
    // lets typing replace it.
    if (SynEdit1->SelectionOnOneLine()) edSearch->setText(QString::fromUtf8(SynEdit1->SelectedBytes()));
    edSearch->setFocus();
    edSearch->selectAll();
}

void TfrmMain::HideSearchPanel() {
    pnlSearch->hide();
    // The focus returns to the editor only when it can take it.
    if (SynEdit1->isEnabled()) SynEdit1->setFocus();
}

void TfrmMain::SearchOptionChange() {
    // While the pane is hidden or the term is empty a toggle does nothing; the next search uses
    // the new options.
    if (pnlSearch->isVisible() && !edSearch->text().isEmpty()) RunSearch();
}

void TfrmMain::ApplySearchMarkup(bool valid) {
    // An invalid search hands the markup an empty term, which clears the highlighting.
    const QByteArray term = valid ? edSearch->text().toUtf8() : QByteArray();
    FSearchMarkup->SetTerm(term, SearchOptions());
}

void TfrmMain::RunSearch() {
    QString error;
    const QByteArray term = edSearch->text().toUtf8();
    FMatches = FindAllMatchesInText(SynEdit1->TextView(), term, SearchOptions(), error);
    // The list is refilled even when the search failed, so stale hits do not stay.
    FResultModel->Reset(FMatches);
    if (!error.isEmpty()) {
        ShowSearchError(lblCount, error);
    } else {
        lblCount->setToolTip(QString());
        lblCount->setText(FMatches.isEmpty() ? rsNoMatches.Text()
                                             : FormatText(rsMatchCount, {QString::number(FMatches.size())}));
    }
    // Highlighting follows only a non-empty term without an error.
    ApplySearchMarkup(!term.isEmpty() && error.isEmpty());
}

void TfrmMain::GoToMatch(int index, bool focusEditor) {
    // FirstHit may give an index out of range; it is checked here.
    if (index < 0 || index >= FMatches.size()) return;
    const TSearchMatch& m = FMatches[index];
    if (m.Line >= SynEdit1->LineCount()) return; // the text got shorter since the search
    const qsizetype start = SynEdit1->PositionOf(m.Line + 1, m.Col);
    const qsizetype end = SynEdit1->PositionOf(m.Line + 1, m.Col + m.Len);
    SynEdit1->SelectRange(start, end);
    MarkFoundLine(m.Line + 1);
    if (focusEditor) SynEdit1->setFocus();
}

void TfrmMain::MarkFoundLine(int line) {
    // The previous mark and its indicator go first, over the whole text, so at most one line is
    // marked; a line of 0 or beyond the end only clears.
    SynEdit1->markerDeleteAll(TEditor::MarkFoundLine);
    SynEdit1->ClearIndicator(TEditor::IndicFoundText, 0, SynEdit1->TextLength());
    FMarkedLine = line;
    // FMarkedLine keeps the request even when it is out of range.
    if (line <= 0 || line > SynEdit1->LineCount()) return;
    SynEdit1->markerAdd(line - 1, TEditor::MarkFoundLine);
    const qsizetype start = SynEdit1->LineStart(line - 1);
    SynEdit1->FillIndicator(TEditor::IndicFoundText, start, SynEdit1->LineEnd(line - 1) - start);
}

void TfrmMain::btnReplaceClick() {
    const QByteArray term = edSearch->text().toUtf8();
    if (term.isEmpty()) return;
    const QByteArrayView text = SynEdit1->TextView();
    QString error;
    // Start at the selection's start: after a click on a list entry the hit
    // is selected, so that exact hit is the one replaced.
    const qsizetype from = SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    // A hit with Start below 0 means none from here on.
    const TTextHit hit = FindNextInText(text, from, term, SearchOptions(), error);
    TReplacement r;
    // With an error or without a hit nothing is replaced, and the later error check shows the
    // reason.
    if (error.isEmpty() && hit.Start >= 0)
        r = ReplaceOneInText(text, hit, term, edReplace->text().toUtf8(), SearchOptions(), error);
    if (r.Count > 0) {
        SynEdit1->ReplaceRange(r.Start, r.End, r.Text);
        // The caret goes after the new text, so the next click finds the following hit: a hit at
        // 10 replaced by "abc" leaves the caret at 13.
        const qsizetype after = r.Start + r.Text.size();
        SynEdit1->SelectRange(after, after);
    }
    // Offsets after the change have moved, so the hits are found afresh.
    RunSearch();
    if (!error.isEmpty()) ShowSearchError(lblCount, error);
}

void TfrmMain::btnReplaceAllClick() {
    const QByteArray term = edSearch->text().toUtf8();
    if (term.isEmpty()) return;
    QString error;
    const TReplacement r =
        ReplaceAllInText(SynEdit1->TextView(), term, edReplace->text().toUtf8(), SearchOptions(), error);
    if (r.Count > 0) {
        const qsizetype caret = SynEdit1->CaretPosition();
        const long firstVisible = SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        SynEdit1->ReplaceRange(r.Start, r.End, r.Text);
        // Keep the view where it was rather than jumping to the end of the change.
        const qsizetype keep = std::min(caret, SynEdit1->TextLength());
        SynEdit1->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(keep));
        // The top line saved before the change is restored, so the view does not scroll.
        SynEdit1->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstVisible));
    }
    RunSearch();
    if (!error.isEmpty()) {
        ShowSearchError(lblCount, error);
        return;
    }
    // The number replaced overwrites the match count RunSearch just showed; after an error the
    // error stays instead.
    lblCount->setText(FormatText(rsReplacedCount, {QString::number(r.Count)}));
}
