// SPDX-License-Identifier: GPL-3.0-or-later
// The search pane beside the editor: find and replace boxes, the three
// options, the count and the list of lines with hits. It searches the editor
// it is given, marks the hits on screen and the line gone to, and replaces in
// it; the window only shows the pane and keeps its state in the settings file.
#pragma once

#include "editor/uSearch.h"
#include "i18n/uResStr.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class TEditor;
class TSearchResultModel;
class TVisibleMarkup;
struct TWindowSettings;

// The catalogs know these texts as the main window's.
RESSTR(rsRegexError, "umain.rsregexerror", "Regex error");
RESSTR(rsNoMatches, "umain.rsnomatches", "No matches");
RESSTR(rsMatchCount, "umain.rsmatchcount", "%d matches");
RESSTR(rsReplacedCount, "umain.rsreplacedcount", "%d replaced");

class TSearchPanel : public QWidget {
    Q_OBJECT
public:
    // Hidden at first; placed in a splitter, it sits right of the editor.
    explicit TSearchPanel(QWidget* parent = nullptr);

    // The editor searched, marked and replaced in. Hits and the marked line
    // of an earlier editor are dropped.
    void SetEditor(TEditor* editor);

    // Shows the pane with the find box focused and its text selected; a term
    // that is not empty replaces the box's text first. No search runs.
    void ShowWith(const QString& term);
    // The editor gets the focus back. List, count, hits and the marked line stay.
    void HideSearchPanel();
    // Puts the focus in the replace box, its text selected (Ctrl+H).
    void FocusReplace();

    // F3 and Shift+F3: selects the next hit of the find box's term after the
    // selection, or the one before it, starting over at the other end of the
    // text, and marks its line. With an empty find box the pane opens for a
    // term; a term without hits or a bad expression is told in the pane.
    void FindNext(bool forward);

    void RunSearch();
    // Selects hit index in the editor and marks its line; nothing for an index
    // outside the hits or a line the text no longer has.
    void GoToMatch(int index, bool focusEditor);
    // 1-based line to mark as the one gone to; 0 clears the mark.
    void MarkFoundLine(int line);
    void btnReplaceClick();
    void btnReplaceAllClick();

    const TSearchMatchArray& Matches() const { return FMatches; }
    int MarkedLine() const { return FMarkedLine; }

    // What the settings file keeps of the pane. totalWidth: the width the
    // editor and the pane share when the stored width is applied.
    void ReadSettings(const TWindowSettings& s, int totalWidth);
    // A hidden pane has no width of its own worth keeping: it keeps the
    // width stored before (storedWidth) when there is one.
    void WriteSettings(TWindowSettings& s, int storedWidth) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void SetPaneWidth(int totalWidth, int width);
    // Shows the pane at a usable width; the focus stays where it is.
    void ShowPane();
    void SearchOptionChange();
    void ApplySearchMarkup(bool valid);
    void ShowSearchError(const QString& error);
    TSearchOptions SearchOptions() const;

    QWidget* pnlSearchHead = nullptr;
    QLabel* lblSearch = nullptr;
    QLineEdit* edSearch = nullptr;
    QToolButton* btnCloseSearch = nullptr;
    QLabel* lblReplace = nullptr;
    QLineEdit* edReplace = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QCheckBox* chkCase = nullptr;
    QCheckBox* chkWord = nullptr;
    QCheckBox* chkRegex = nullptr;
    QCheckBox* chkKeepSearch = nullptr;
    QLabel* lblCount = nullptr;
    QListView* lbResults = nullptr;

    QPointer<TEditor> FEditor;
    TSearchResultModel* FResultModel = nullptr;
    // Owned by the editor it marks, so it never outlives it.
    QPointer<TVisibleMarkup> FSearchMarkup;
    TSearchMatchArray FMatches;
    int FMarkedLine = 0;
};
