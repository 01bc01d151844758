// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the View menu (zoom, font, wrap), margin line, word highlight and
// the colour scheme.
#include "main/uMain.h"

#include "core/uFontHeight.h"
#include "editor/uAppearance.h"
#include "editor/uEditor.h"
#include "editor/uFileTypes.h"
#include "editor/uFontDialog.h"
#include "editor/uHighlighters.h"
#include "editor/uMarkups.h"
#include "i18n/uCaptions.h"
#include "main/uSearchPanel.h"

#include <Qsci/qscilexer.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <cstdlib>

void TfrmMain::CreateViewMenu() {
    miSearch = NewAction(miView, "miSearch", "&Find/Replace", QKeySequence(Qt::CTRL | Qt::Key_F));
    miFindNext = NewAction(miView, "miFindNext", "Find ne&xt", QKeySequence(Qt::Key_F3));
    miFindPrevious =
        NewAction(miView, "miFindPrevious", "Find pre&vious", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Ctrl+H where GNOME and Windows put Replace, Ctrl+R where KDE does.
    miReplace = NewAction(miView, "miReplace", "&Replace", QKeySequence(Qt::CTRL | Qt::Key_H));
    miReplace->setShortcuts({miReplace->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R)});
    miView->addSeparator();
    miZoomIn = NewAction(miView, "miZoomIn", "Zoom &in",
                         QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
    miZoomOut = NewAction(miView, "miZoomOut", "Zoom &out",
                          QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
    miZoomReset = NewAction(miView, "miZoomReset", "&Normal size", QKeySequence(Qt::CTRL | Qt::Key_0));
    // Keyboards without a keypad: Ctrl+= (or Ctrl++) and Ctrl+- do the same.
    miZoomIn->setShortcuts({miZoomIn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                            QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    miZoomOut->setShortcuts({miZoomOut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    miZoomReset->setShortcuts(
        {miZoomReset->shortcut(), QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)});
    miView->addSeparator();
    miFont = NewAction(miView, "miFont", "Fon&t...");
    miWrap = NewAction(miView, "miWrap", "&Word wrap");
    miWrap->setCheckable(true);
    miGutter = NewAction(miView, "miGutter", "&Line numbers");
    miGutter->setCheckable(true);
    CreateSchemeMenu();

    connect(miSearch, &QAction::triggered, this, &TfrmMain::miSearchClick);
    connect(miFindNext, &QAction::triggered, this, [this] { pnlSearch->FindNext(true); });
    connect(miFindPrevious, &QAction::triggered, this, [this] { pnlSearch->FindNext(false); });
    connect(miReplace, &QAction::triggered, this, &TfrmMain::miReplaceClick);
    connect(miZoomIn, &QAction::triggered, this, &TfrmMain::miZoomInClick);
    connect(miZoomOut, &QAction::triggered, this, &TfrmMain::miZoomOutClick);
    connect(miZoomReset, &QAction::triggered, this, &TfrmMain::miZoomResetClick);
    connect(miFont, &QAction::triggered, this, &TfrmMain::miFontClick);
    connect(miWrap, &QAction::triggered, this, &TfrmMain::miWrapClick);
    connect(miGutter, &QAction::triggered, this, &TfrmMain::miGutterClick);
    FEditor->setMarginType(0, QsciScintilla::NumberMargin);
    FEditor->setMarginWidth(1, 0); // no symbol margin: the found line is marked by its background
    connect(FEditor, &QsciScintilla::linesChanged, this, &TfrmMain::UpdateGutterWidth);
    connect(FEditor, &TEditor::ZoomRequested, this,
            [this](int direction) { SetFontHeight(ZoomedFontHeight(FFontHeight, direction)); });

    // The editor's own zoom keys would change a zoom level beside the font
    // height; the menu's commands own these keys.
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_Equal,
                                Qt::CTRL | Qt::Key_Slash, Qt::CTRL | Qt::Key_0,
                                Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus,
                                Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus,
                                Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Slash})
        FEditor->RemoveKeyBinding(key.toCombined());

    FWordMarkup = new TVisibleMarkup(FEditor, {TEditor::IndicWordFill, TEditor::IndicWordFrame}, this);
    FWordMarkup->FollowCaretWord(250);
}

void TfrmMain::CreateSchemeMenu() {
    miView->addSeparator();
    miScheme = miView->addMenu(QString());
    miScheme->setObjectName(QStringLiteral("miScheme"));
    miScheme->menuAction()->setObjectName(QStringLiteral("miScheme"));
    SetCaption(miScheme, "Color &scheme");
    auto* group = new QActionGroup(this);
    for (int i = 0; i < SchemeCount; ++i) {
        QAction* item = miScheme->addAction(SchemeName(i));
        item->setCheckable(true);
        group->addAction(item);
        // A choice here is the user's: the desktop no longer decides.
        connect(item, &QAction::triggered, this, [this, i] {
            Appearance().SetThemeIndex(i);
            SaveSettings();
        });
        FSchemeItems.append(item);
    }
}

void TfrmMain::RelabelSchemeMenu() {
    for (int i = 0; i < FSchemeItems.size(); ++i)
        FSchemeItems[i]->setText(SchemeName(i));
}

void TfrmMain::SetFontHeight(int height) {
    FFontHeight = height;
    FEditor->SetFontPixelHeight(std::abs(height));
    ApplyTheme(); // styles take the new size from the default style
}

void TfrmMain::miZoomInClick() {
    SetFontHeight(ZoomedFontHeight(FFontHeight, +1));
}
void TfrmMain::miZoomOutClick() {
    SetFontHeight(ZoomedFontHeight(FFontHeight, -1));
}
void TfrmMain::miZoomResetClick() {
    SetFontHeight(FBaseFontHeight);
}

void TfrmMain::miFontClick() {
    const QFont f = FEditor->EditorFont();
    const int dpi = FEditor->logicalDpiY();
    TFontDialogState state;
    state.Name = f.family();
    state.Size = PixelsToPoints(std::abs(FFontHeight), dpi);
    state.Bold = f.bold();
    state.Italic = f.italic();
    state.MonospaceOnly = FFontMonospaceOnly;
    state.DialogWidth = FFontDlgWidth;
    state.DialogHeight = FFontDlgHeight;
    const bool ok = ExecuteFontDialog(this, state);
    FFontMonospaceOnly = state.MonospaceOnly;
    FFontDlgWidth = state.DialogWidth;
    FFontDlgHeight = state.DialogHeight;
    if (!ok) return;
    const int height = ClampedFontHeight(-PointsToPixels(state.Size, dpi));
    FEditor->SetEditorFont(state.Name, std::abs(height), (state.Bold ? 1 : 0) | (state.Italic ? 2 : 0));
    FFontName = state.Name;
    FFontHeight = FBaseFontHeight = height;
    ApplyTheme();
    // Open notes follow the new font (at the normal size: the zoom is this window's).
    Appearance().SetEditorFont(FEditor->EditorFont());
    SaveSettings();
}

void TfrmMain::miWrapClick() {
    FWrapLines = !FWrapLines;
    ApplyWrapAndMargin();
    SaveSettings();
}

void TfrmMain::miGutterClick() {
    FGutterVisible = !FGutterVisible;
    ApplyWrapAndMargin();
    SaveSettings();
}

void TfrmMain::UpdateGutterWidth() {
    int width = 0;
    if (FGutterVisible) {
        // At least two digits, so that the gutter does not jump at line 10.
        const QByteArray digits(std::max<qsizetype>(2, QByteArray::number(FEditor->LineCount()).size()), '9');
        width = FEditor->LineNumberTextWidth(digits);
        width += FEditor->LineNumberTextWidth("9"); // room on both sides
    }
    if (FEditor->marginWidth(0) != width) FEditor->setMarginWidth(0, width);
}

void TfrmMain::ApplyWrapAndMargin() {
    FEditor->setWrapMode(FWrapLines ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    // The column is kept while the line is hidden, so showing it needs nothing else.
    FEditor->setEdgeColumn(FMarginColumn);
    FEditor->setEdgeMode(FMarginVisible ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    miWrap->setChecked(FWrapLines);
    miGutter->setChecked(FGutterVisible);
    UpdateGutterWidth();
    ApplyWordHighlight();
}

void TfrmMain::ApplyWordHighlight() {
    FEditor->ApplyWordHighlightColors(Theme());
    FWordMarkup->SetEnabled(FWordHighlight);
}

const TThemeColors& TfrmMain::Theme() const {
    return Appearance().Theme();
}

// Every window follows the scheme (TfrmMain connects ApplyTheme to it).
void TfrmMain::SetThemeIndex(int index) {
    Appearance().SetThemeIndex(index);
}

void TfrmMain::ApplyTheme() {
    // The View menu shows the scheme in use, whoever changed it.
    for (int i = 0; i < FSchemeItems.size(); ++i)
        FSchemeItems[i]->setChecked(i == Appearance().ThemeIndex());
    // Plain colours first, with no highlighter attached: they are what the
    // editor falls back to whenever a document has no highlighter. Then a
    // fresh highlighter is made in the scheme's colours.
    FEditor->ApplySchemeText(Theme());
    ApplyFileType(FDocument.FileName());
    FEditor->ApplySchemeView(Theme());
    ApplyWordHighlight();
    UpdateGutterWidth(); // the numbers are drawn in the editor font
    FEditor->viewport()->update();
}

void TfrmMain::ApplyFileType(const QString& fileName) {
    FEditor->setLexer(nullptr);
    FHighlighter.reset();
    const TFileType type = FileTypeFor(fileName);
    FDocument.SetFileTypeName(type.Name);
    FCommentStyle = CommentStyleFor(fileName);
    FHighlighter = CreateHighlighterFor(type.Kind);
    if (!FHighlighter) {
        FEditor->ResetStyles();
        return;
    }
    ApplySchemeToHighlighter(*FHighlighter, FEditor->EditorFont(), Theme());
    FEditor->AttachLexer(FHighlighter.get());
}
