// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the View menu (zoom, font, wrap), margin line, word highlight and
// the colour scheme.
#include "main/uMain.h"

#include "core/uFontHeight.h"
#include "editor/uEditor.h"
#include "editor/uFileTypes.h"
#include "editor/uFontDialog.h"
#include "editor/uHighlighters.h"
#include "editor/uMarkups.h"
#include "i18n/uCaptions.h"

#include <Qsci/qscilexer.h>

#include <QAction>
#include <QMenu>
#include <cstdlib>

namespace {
QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// percent of a over b.
QColor Blend(const QColor& a, const QColor& b, int percent) {
    auto mix = [percent](int x, int y) { return (x * percent + y * (100 - percent)) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}
} // namespace

void TfrmMain::CreateViewMenu() {
    miSearch = NewAction(miView, "miSearch", "&Find/Replace", QKeySequence(Qt::CTRL | Qt::Key_F));
    miView->addSeparator();
    miZoomIn = NewAction(miView, "miZoomIn", "Zoom &in", QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
    miZoomOut = NewAction(miView, "miZoomOut", "Zoom &out", QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
    miZoomReset = NewAction(miView, "miZoomReset", "&Normal size", QKeySequence(Qt::CTRL | Qt::Key_0));
    // Keyboards without a keypad: Ctrl+= (or Ctrl++) and Ctrl+- do the same.
    miZoomIn->setShortcuts({miZoomIn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                            QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    miZoomOut->setShortcuts({miZoomOut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    miZoomReset->setShortcuts({miZoomReset->shortcut(), QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)});
    miView->addSeparator();
    miFont = NewAction(miView, "miFont", "&Font...");
    miWrap = NewAction(miView, "miWrap", "&Word wrap");
    miWrap->setCheckable(true);
    miGutter = NewAction(miView, "miGutter", "&Line numbers");
    miGutter->setCheckable(true);

    connect(miSearch, &QAction::triggered, this, &TfrmMain::ShowSearchPanel);
    connect(miZoomIn, &QAction::triggered, this, &TfrmMain::miZoomInClick);
    connect(miZoomOut, &QAction::triggered, this, &TfrmMain::miZoomOutClick);
    connect(miZoomReset, &QAction::triggered, this, &TfrmMain::miZoomResetClick);
    connect(miFont, &QAction::triggered, this, &TfrmMain::miFontClick);
    connect(miWrap, &QAction::triggered, this, &TfrmMain::miWrapClick);
    connect(miGutter, &QAction::triggered, this, &TfrmMain::miGutterClick);
    SynEdit1->setMarginType(0, QsciScintilla::NumberMargin);
    SynEdit1->setMarginWidth(1, 0); // no symbol margin: the found line is marked by its background
    connect(SynEdit1, &QsciScintilla::linesChanged, this, &TfrmMain::UpdateGutterWidth);
    connect(SynEdit1, &TEditor::ZoomRequested, this, [this](int direction) {
        SetFontHeight(ZoomedFontHeight(FFontHeight, direction));
    });

    // The editor's own zoom keys would change a zoom level beside the font
    // height; the menu's commands own these keys.
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_Equal,
                                Qt::CTRL | Qt::Key_Slash, Qt::CTRL | Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus,
                                Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Slash})
        SynEdit1->RemoveKeyBinding(key.toCombined());

    FWordMarkup = new TVisibleMarkup(SynEdit1, {TEditor::IndicWordFill, TEditor::IndicWordFrame}, this);
    FWordMarkup->FollowCaretWord(250);
}

void TfrmMain::SetFontHeight(int height) {
    FFontHeight = height;
    SynEdit1->SetFontPixelHeight(std::abs(height));
    ApplyTheme(); // styles take the new size from the default style
}

void TfrmMain::miZoomInClick() { SetFontHeight(ZoomedFontHeight(FFontHeight, +1)); }
void TfrmMain::miZoomOutClick() { SetFontHeight(ZoomedFontHeight(FFontHeight, -1)); }
void TfrmMain::miZoomResetClick() { SetFontHeight(FBaseFontHeight); }

void TfrmMain::miFontClick() {
    const QFont f = SynEdit1->EditorFont();
    const int dpi = SynEdit1->logicalDpiY();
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
    SynEdit1->SetEditorFont(state.Name, std::abs(height), (state.Bold ? 1 : 0) | (state.Italic ? 2 : 0));
    FFontName = state.Name;
    FFontHeight = FBaseFontHeight = height;
    ApplyTheme();
    // Open note windows take the new font here once notes exist.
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
        const QByteArray digits(std::max<qsizetype>(2, QByteArray::number(SynEdit1->LineCount()).size()), '9');
        width = int(SynEdit1->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER,
                                            digits.constData()));
        width += int(SynEdit1->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER,
                                             "9")); // room on both sides
    }
    if (SynEdit1->marginWidth(0) != width) SynEdit1->setMarginWidth(0, width);
}

void TfrmMain::ApplyWrapAndMargin() {
    SynEdit1->setWrapMode(FWrapLines ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    // The column is kept while the line is hidden, so showing it needs nothing else.
    SynEdit1->setEdgeColumn(FMarginColumn);
    SynEdit1->setEdgeMode(FMarginVisible ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    miWrap->setChecked(FWrapLines);
    miGutter->setChecked(FGutterVisible);
    UpdateGutterWidth();
    ApplyWordHighlight();
}

void TfrmMain::ApplyWordHighlight() {
    SynEdit1->DefineIndicator(TEditor::IndicWordFill, QsciScintillaBase::INDIC_STRAIGHTBOX,
                              ToQColor(FTheme.WordHlBg), 255, 0, true);
    SynEdit1->DefineIndicator(TEditor::IndicWordFrame, QsciScintillaBase::INDIC_BOX, ToQColor(FTheme.WordHlFrame),
                              255, 255, false);
    FWordMarkup->SetEnabled(FWordHighlight);
}

void TfrmMain::SetThemeIndex(int index) {
    if (index >= 0 && index < SchemeCount) FThemeIndex = index;
    ApplyTheme();
}

void TfrmMain::ApplyTheme() {
    FTheme = SchemeColors(FThemeIndex);
    // Plain colours first, with no highlighter attached: they are what the
    // editor falls back to whenever a document has no highlighter.
    SynEdit1->setLexer(nullptr);
    const QColor bg = ToQColor(FTheme.EditorBg);
    const QColor fg = ToQColor(FTheme.EditorFg);
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT, bg);
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_DEFAULT, fg);
    SynEdit1->setPaper(bg);
    SynEdit1->setColor(fg);
    // Without a highlighter every style takes the default's colours and font;
    // with one, a fresh highlighter is made in the scheme's colours.
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    ApplyFileType(FDocument.FileName());
    SynEdit1->setCaretForegroundColor(fg);
    SynEdit1->setSelectionBackgroundColor(ToQColor(FTheme.SelectionBg));
    SynEdit1->setSelectionForegroundColor(ToQColor(FTheme.SelectionFg));
    SynEdit1->setMarginsBackgroundColor(ToQColor(FTheme.GutterBg));
    SynEdit1->setMarginsForegroundColor(fg);
    SynEdit1->setFoldMarginColors(ToQColor(FTheme.GutterBg), ToQColor(FTheme.GutterBg));
    SynEdit1->setEdgeColor(ToQColor(FTheme.MarginColor));

    // The marked search-result line and the search hits.
    SynEdit1->markerDefine(QsciScintilla::Background, TEditor::MarkFoundLine);
    SynEdit1->setMarkerBackgroundColor(ToQColor(FTheme.FoundLineBg), TEditor::MarkFoundLine);
    SynEdit1->DefineIndicator(TEditor::IndicFoundText, QsciScintillaBase::INDIC_TEXTFORE,
                              ToQColor(FTheme.FoundLineFg), 255, 255, false);
    SynEdit1->DefineIndicator(TEditor::IndicSearch, QsciScintillaBase::INDIC_STRAIGHTBOX, ToQColor(FTheme.FoundLineBg),
                              255, 255, true);

    ApplyWordHighlight();
    UpdateGutterWidth(); // the numbers are drawn in the editor font
    SynEdit1->viewport()->update();
    // Open note windows take the scheme here once notes exist.
}

void TfrmMain::ApplyFileType(const QString& fileName) {
    SynEdit1->setLexer(nullptr);
    FHighlighter.reset();
    const TFileType type = FileTypeFor(fileName);
    FDocument.SetFileTypeName(type.Name);
    FCommentStyle = CommentStyleFor(fileName);
    FHighlighter = CreateHighlighterFor(type.Kind);
    if (!FHighlighter) {
        SynEdit1->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
        return;
    }
    ApplyHighlighterLook();
    if (FTheme.Dark) BrightenHighlighter(*FHighlighter);
    SynEdit1->AttachLexer(FHighlighter.get());
}

void TfrmMain::ApplyHighlighterLook() {
    // The highlighter draws in the editor font and on the scheme's paper;
    // its styles keep their own colours and bold/italic/underline.
    QsciLexer& lexer = *FHighlighter;
    const QFont editorFont = SynEdit1->EditorFont();
    const QColor paper = ToQColor(FTheme.EditorBg);
    const QColor text = ToQColor(FTheme.EditorFg);
    const QColor lexerPaper = lexer.defaultPaper();
    lexer.setDefaultColor(text);
    lexer.setDefaultPaper(paper);
    lexer.setDefaultFont(editorFont);
    for (int style = 0; style < 128; ++style) {
        if (lexer.description(style).isEmpty()) continue;
        const QFont own = lexer.defaultFont(style);
        QFont f = editorFont;
        f.setBold(own.bold());
        f.setItalic(own.italic());
        f.setUnderline(own.underline());
        lexer.setFont(f, style);
        // Plain black is a stock lexer's way of saying "the text colour".
        if (lexer.defaultColor(style) == QColor(Qt::black)) lexer.setColor(text, style);
        // Styles with a background of their own (an unclosed string, a PHP
        // block) keep it; in a dark scheme a light one would carry brightened
        // text, so it becomes a dark tint of itself instead.
        const QColor ownPaper = lexer.defaultPaper(style);
        if (ownPaper == lexerPaper)
            lexer.setPaper(paper, style);
        else if (FTheme.Dark && qGray(ownPaper.rgb()) >= 60)
            lexer.setPaper(Blend(ownPaper, paper, 12), style);
    }
}
