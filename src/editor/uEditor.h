// SPDX-License-Identifier: GPL-3.0-or-later
// The editor control: QScintilla behind a thin adapter that offers what the
// main window needs, in Scintilla's byte-based positions (columns are bytes
// of the line's UTF-8 text, counted from 1 where the window shows them).
#pragma once

#include "core/uDocument.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <functional>
#include <memory>

class QMimeData;
class TCharOffsets;
class TEditor;
struct TThemeColors;
namespace ScintillaLoader {
class ILoader;
}

// Builds a new document for an editor from text handed over in pieces (a
// file as it is read) and puts it in place in one step: until Install the
// editor shows its old text, and a loader dropped unfinished changes nothing.
class TEditorLoader final : public ITextSink {
public:
    explicit TEditorLoader(TEditor* editor);
    ~TEditorLoader();
    TEditorLoader(const TEditorLoader&) = delete;
    TEditorLoader& operator=(const TEditorLoader&) = delete;

    void Start(qsizetype sizeHint) override;
    void Append(QByteArrayView piece) override;
    void Drop() override;
    bool End() override;
    // After End: the editor takes the text as SetTextBytes does.
    void Install();

private:
    TEditor* FEditor;
    ScintillaLoader::ILoader* FLoader = nullptr;
    void* FDocument = nullptr;
    bool FFailed = false;
};

// Everything between construction and destruction is one undo step.
class TUndoGroup {
public:
    explicit TUndoGroup(TEditor* editor);
    ~TUndoGroup();
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;

private:
    TEditor* FEditor;
};

// The local files of a drop, in drop order.
QStringList DroppedLocalFiles(const QMimeData* mime);

// Editor commands the window may take over before the editor runs them.
enum class TEditorCommand { Paste, Copy, Cut, NewLine, BackTab };

class TEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TEditor(QWidget* parent = nullptr);
    ~TEditor() override;

    // Called before the editor runs one of these commands, from a key, the
    // context menu or the slots below; returning true cancels the command.
    std::function<bool(TEditorCommand)> CommandHook;
    // The editor's own paste, copy and cut (no hook), for the window's commands.
    void PlainPaste() { QsciScintilla::paste(); }
    void PlainCopy() { QsciScintilla::copy(); }
    void PlainCut() { QsciScintilla::cut(); }
    void paste() override;
    void copy() override;
    void cut() override;

    // Replaces the whole document with UTF-8 bytes (NULs and invalid UTF-8
    // kept as they are) without an undo step and without copying the bytes
    // through QString. Afterwards undo history and modified flag are clear.
    void SetTextBytes(const QByteArray& text);
    // The document's bytes, valid until the next edit.
    QByteArrayView TextView();
    qsizetype TextLength() const;

    int LineCount() const;
    // Text of line (0-based) without its line break.
    QByteArray LineBytes(int line) const;

    // 1-based caret line and display column (tabs expanded).
    int CaretLine() const;
    int CaretColumn() const;
    void setWrapMode(WrapMode mode) override;
    // Scintilla's column of pos (tabs expanded), 0-based.
    qsizetype ColumnOf(qsizetype pos) const;

    bool IsModified() const;
    // Setting the flag marks text that differs from the file although no edit
    // was made here (the file changed on disk); it stays set, even through
    // undo, until the flag is cleared or a new text is loaded.
    void SetModifiedFlag(bool modified);
    // Whether edits were made since the text was loaded or saved, whatever
    // the flag says.
    bool HasEdits() const;
    void ClearUndoHistory();

    // The line break Enter inserts, as a TLineEndingKind ordinal.
    void SetLineEndingKind(int kind);

    // Font in the settings' terms: pixel height, style bits (bold, italic,
    // underline, strike-out). A name that is not installed falls back to the
    // system's fixed-pitch font.
    void SetEditorFont(const QString& name, int pixelHeight, int styleBits);
    QFont EditorFont() const { return font(); }
    // Bits 1 bold, 2 italic, 4 underline, 8 strike-out of the editor font.
    int FontStyleBits() const;
    // Keeps family and style, changes the pixel height.
    void SetFontPixelHeight(int pixelHeight);

    // Lines at least this long (line break included) are long: the library
    // measures them a character at a time, and the marks search only the
    // part of them on screen.
    static constexpr qsizetype LongLineBytes = 16 * 1024;
    // QScintilla's, plus: without a highlighter the text keeps style 0
    // instead of being styled by a lexer left over from the last one.
    void setLexer(QsciLexer* lexer = nullptr) override;

    // Attaches a highlighter (or none) without styling the whole document:
    // QScintilla's own setLexer recolours everything at once, which takes
    // seconds on a large file. Styling then happens as lines are painted.
    void AttachLexer(QsciLexer* lexer);

    // Removes whatever binding a key has, so that the key reaches the menu.
    // A new editor holds QScintilla's default bindings.
    void RemoveKeyBinding(int key);

    // Byte offset of a 1-based (column, line) logical position, and back.
    qsizetype PositionOf(int line, int col) const;
    // Byte offset of a 1-based line and column as the status bar counts it
    // (characters, tabs expanded); a column past the line's end gives its end.
    qsizetype PositionOfColumn(int line, int column) const;
    int LineOfPosition(qsizetype pos) const; // 0-based
    qsizetype LineStart(int line) const;     // 0-based line
    qsizetype LineEnd(int line) const;       // before the line break
    qsizetype CaretPosition() const;
    // Selects from anchor to caret (byte offsets) and scrolls the caret into view.
    void SelectRange(qsizetype anchor, qsizetype caret);
    // Where the caret and the view stand, to come back to after the text
    // is replaced as a whole (a reload): the same line, or the last one
    // when the text got shorter, and the same column as far as it reaches.
    struct TViewPlace {
        int Line = 0;
        int Column = 0;
        long FirstVisible = 0;
    };
    TViewPlace ViewPlace() const;
    void RestoreViewPlace(const TViewPlace& place);
    QByteArray SelectedBytes() const;
    qsizetype SelectionStart() const;
    qsizetype SelectionEnd() const;
    bool SelectionOnOneLine() const;

    // The document lines on screen (0-based, inclusive), wrapped lines counted once.
    void VisibleLines(int& first, int& last) const;
    // Bytes from the start of line first to the end of line last.
    QByteArrayView LinesView(int first, int last) const;
    // What is on screen as byte ranges: runs of whole lines (without the last
    // one's line break), and of a line of LongLineBytes or more only the part
    // on screen, widened by margin bytes to each side. FirstLine is the line
    // From lies in.
    struct TSpan {
        qsizetype From = 0;
        qsizetype To = 0;
        int FirstLine = 0;
    };
    QList<TSpan> VisibleSpans(qsizetype margin) const;
    // The bytes from start to end, valid until the next edit.
    QByteArrayView TextRange(qsizetype start, qsizetype end) const;

    // Replaces the bytes from start to end as one undo step.
    void ReplaceRange(qsizetype start, qsizetype end, QByteArrayView text);
    // The same, but the view stays where it was instead of following the
    // change: the first line on screen and the caret's offset (within the new
    // text, at the start of a whole character) are kept, the selection is dropped.
    void ReplaceRangeKeepingView(qsizetype start, qsizetype end, QByteArrayView text);

    // Indicators and the marker this program uses.
    enum { IndicWordFill = 8, IndicWordFrame = 9, IndicSearch = 10, IndicFoundText = 11, MarkFoundLine = 1 };
    void DefineIndicator(int indicator, int style, const QColor& color, int alpha, int outlineAlpha,
                         bool under);
    void ClearIndicator(int indicator, qsizetype from, qsizetype to);
    void FillIndicator(int indicator, qsizetype from, qsizetype length);

    // The colour scheme, in two halves around attaching a highlighter.
    // ApplySchemeText drops the highlighter and gives every style the scheme's
    // text colours: what a document without a highlighter shows.
    // ApplySchemeView colours caret, selection, gutter, margin line, the
    // marked search-result line and the search hits.
    void ApplySchemeText(const TThemeColors& scheme);
    void ApplySchemeView(const TThemeColors& scheme);
    // The word-under-caret markup's fill and frame.
    void ApplyWordHighlightColors(const TThemeColors& scheme);
    // Every style takes the default style's font and colours.
    void ResetStyles();
    // Pixel width of text drawn in the line numbers' style.
    int LineNumberTextWidth(const QByteArray& text) const;

    // Character offsets of byte positions, as assistive technology counts
    // them (see uCharOffsets.h).
    TCharOffsets& CharOffsets() const { return *FCharOffsets; }

signals:
    // Ctrl+mouse wheel: +1 zooms in, -1 zooms out. The window owns the font
    // height, so the editor's own zoom stays at 0.
    void ZoomRequested(int direction);
    // Files dropped on the editor (local paths, in drop order).
    void FilesDropped(const QStringList& paths);
    // The text is about to change (an edit, undo or redo, another document)
    // or the editor is going away: what still reads the text takes its copy now.
    // An edit touches lines firstLine to lastLine; -1 and -1 stand for all.
    void TextAboutToChange(int firstLine, int lastLine);
    // An edit added lines (or removed them, linesAdded < 0): the lines after
    // afterLine, as numbered before it, now stand linesAdded further on.
    void LinesMoved(int afterLine, int linesAdded);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TEditorLoader;
    void ApplyDocumentSettings();
    void RemoveUnlistedCommandKeys();
    void AnswerStyleNeeded();
    // The last column answered (see ColumnOf); Document null when unknown.
    struct TColumnKnown {
        void* Document = nullptr;
        qsizetype LineStart = 0;
        qsizetype Pos = 0;
        qsizetype Column = 0;
        int Tab = 8;
    };
    mutable TColumnKnown FColumnKnown;
    // What every new text needs once it is the editor's document.
    void AfterNewText();
    int FEolMode;
    bool FForcedModified = false;
    std::unique_ptr<TCharOffsets> FCharOffsets;
};
