// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the Edit menu and the editor command hook (whole-line copy, cut
// and paste, delete and move lines, toggle comment, unindent at the caret,
// placeholder text).
#include "main/uMain.h"

#include "dialogs/uGoToLine.h"
#include "editor/uEditor.h"
#include "editor/uLineCommands.h"
#include "editor/uPlaceholderText.h"
#include "i18n/uLanguages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>

namespace {
// Text that arrives with LF only, in the line breaks the document uses.
QByteArray WithDocumentLineBreaks(QByteArray text, const TEditor& editor) {
    // Every LF becomes the document's break, so the input must hold LF only: a CRLF left in it
    // would come out as CR followed by a full break. In a CRLF document, "a\nb" becomes "a\r\nb".
    return text.replace("\n", DocumentLineBreak(editor));
}
} // namespace

void TfrmMain::CreateEditMenu() {
    miUndo = NewAction(miEdit, "miUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRedo = NewAction(miEdit, "miRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Ctrl+Shift+Z is Redo in the editors of Linux desktops.
    miRedo->setShortcuts({miRedo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    miEdit->addSeparator();
    miCut = NewAction(miEdit, "miCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    miCopy = NewAction(miEdit, "miCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    miPaste = NewAction(miEdit, "miPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    miEdit->addSeparator();
    miDeleteLine =
        NewAction(miEdit, "miDeleteLine", "De&lete line", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    miMoveLineUp = NewAction(miEdit, "miMoveLineUp", "&Move line up", QKeySequence(Qt::ALT | Qt::Key_Up));
    miMoveLineDown =
        NewAction(miEdit, "miMoveLineDown", "Move line &down", QKeySequence(Qt::ALT | Qt::Key_Down));
    miToggleComment = NewAction(miEdit, "miToggleComment", "Toggle comme&nt");
    // Ctrl+Shift+7 as keyboards deliver it: US layouts report Shift+7 as "&",
    // German ones as "/" (and people there type Ctrl+/ for it).
    miToggleComment->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Ampersand),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash),
                                   QKeySequence(Qt::CTRL | Qt::Key_Slash)});
    miEdit->addSeparator();
    miSelectAll = NewAction(miEdit, "miSelectAll", "Select &all", QKeySequence(Qt::CTRL | Qt::Key_A));
    miGoToLine = NewAction(miEdit, "miGoToLine", "&Go to line...", QKeySequence(Qt::CTRL | Qt::Key_G));

    // Undo and Redo go straight to the editor. The clipboard commands go through CopyOrCut and
    // PasteClipboard, which handle whole lines.
    connect(miUndo, &QAction::triggered, FEditor, &QsciScintilla::undo);
    connect(miRedo, &QAction::triggered, FEditor, &QsciScintilla::redo);
    connect(miSelectAll, &QAction::triggered, FEditor, [this] { FEditor->selectAll(true); });
    connect(miCut, &QAction::triggered, this, [this] { CopyOrCut(true); });
    connect(miCopy, &QAction::triggered, this, [this] { CopyOrCut(false); });
    connect(miPaste, &QAction::triggered, this, &TfrmMain::PasteClipboard);
    connect(miDeleteLine, &QAction::triggered, this, &TfrmMain::miDeleteLineClick);
    connect(miMoveLineUp, &QAction::triggered, this, [this] {
        // Like Toggle comment and Delete line, moving lines acts only while the editor has focus,
        // so the shortcuts do nothing in the search boxes.
        if (FEditor->hasFocus()) MoveLines(*FEditor, -1);
    });
    connect(miMoveLineDown, &QAction::triggered, this, [this] {
        if (FEditor->hasFocus()) MoveLines(*FEditor, +1);
    });
    connect(miToggleComment, &QAction::triggered, this, &TfrmMain::miToggleCommentClick);
    connect(miGoToLine, &QAction::triggered, this, &TfrmMain::miGoToLineClick);

    // EditorProcessCommand answers true for commands it carried out itself and false for those it
    // leaves alone.
    FEditor->CommandHook = [this](TEditorCommand command) { return EditorProcessCommand(command); };
}

bool TfrmMain::EditorProcessCommand(TEditorCommand command) {
    const bool selection = FEditor->hasSelectedText();
    switch (command) {
    case TEditorCommand::Paste:
        PasteClipboard();
        return true;
    case TEditorCommand::Copy:
    case TEditorCommand::Cut:
        // With a selection the line clip is dropped, so a later paste of this text is not taken
        // for whole lines, and the command is left to the editor.
        if (selection) {
            FLineClip.clear();
            return false;
        }
        // Without a selection the caret's whole line is copied or cut.
        CopyOrCut(command == TEditorCommand::Cut);
        return true;
    case TEditorCommand::NewLine:
        // Enter turns a placeholder command line into text; any other case keeps the usual new
        // line.
        return !selection && TryPlaceholderText();
    case TEditorCommand::BackTab:
        if (selection) return false;
        UnindentAtCaret(*FEditor);
        return true;
    }
    // Every other command is left alone.
    return false;
}

void TfrmMain::miGoToLineClick() {
    TLineColumn target;
    // A cancelled dialog leaves the caret where it was.
    if (!AskLineColumn(this, FEditor->LineCount(), FEditor->CaretLine(), target)) return;
    const qsizetype pos = FEditor->PositionOfColumn(target.Line, target.Column);
    // An empty range at the target moves the caret there and drops any selection.
    FEditor->SelectRange(pos, pos);
    FEditor->setFocus();
}

void TfrmMain::CopyOrCut(bool cut) {
    // Out of the editor or with a selection, this is an ordinary copy or cut. Clearing the line
    // clip keeps PasteClipboard from treating the result as lines.
    if (!FEditor->hasFocus() || FEditor->hasSelectedText()) {
        FLineClip.clear();
        if (cut)
            FEditor->PlainCut();
        else
            FEditor->PlainCopy();
        return;
    }
    // FLineClip keeps the exact bytes put on the clipboard, so PasteClipboard can tell its own
    // line copy from anything copied later.
    FLineClip = cut ? CutCaretLine(*FEditor) : CaretLineText(*FEditor);
    QApplication::clipboard()->setText(QString::fromUtf8(FLineClip));
}

void TfrmMain::PasteClipboard() {
    const QByteArray clip = QApplication::clipboard()->text().toUtf8();
    if (clip.isEmpty()) return;
    const QByteArray text = NormalizeLineBreaks(clip);
    // Lines are pasted as lines only while the clipboard still holds exactly the last line copy
    // and nothing is selected. A copy made in any other program changes the clip, so it pastes as
    // plain text.
    if (!FLineClip.isEmpty() && clip == FLineClip && !FEditor->hasSelectedText()) {
        PasteLines(*FEditor, text);
        return;
    }
    // The read-only check sits here, after the line paste, so it covers only this plain
    // replacement.
    if (FEditor->isReadOnly()) return;
    // Pasted breaks follow the document's, so a paste never mixes line endings.
    FEditor->replaceSelectedText(QString::fromUtf8(WithDocumentLineBreaks(text, *FEditor)));
}

void TfrmMain::miDeleteLineClick() {
    if (FEditor->hasFocus()) {
        DeleteCurrentLines(*FEditor);
    } else if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        edit->cut(); // what Shift+Del does in a one-line box
    }
}

void TfrmMain::miToggleCommentClick() {
    if (!FEditor->hasFocus()) return;
    // The file type's comment style is used when it has one; otherwise a line comment is built
    // from FCommentToken.
    ToggleComment(*FEditor,
                  HasComment(FCommentStyle) ? FCommentStyle : LineCommentStyle(FCommentToken.toUtf8()));
}

bool TfrmMain::TryPlaceholderText() {
    if (FEditor->isReadOnly()) return false;
    const qsizetype caret = FEditor->CaretPosition();
    const int line = FEditor->LineOfPosition(caret);
    if (caret < FEditor->LineEnd(line)) return false; // the caret must stand at the end of the line
    const QByteArray text = FEditor->LineBytes(line);
    TPlaceholderCommand command;
    // A line that is no placeholder command returns false, so Enter inserts its new line as usual.
    if (!ParsePlaceholderCommand(text, command)) return false;
    // FLanguage, when set, chooses the placeholder language ahead of the interface language.
    const QString language = FLanguage.isEmpty() ? CurrentLanguage : FLanguage;
    const QByteArray filler = WithDocumentLineBreaks(
        BuildPlaceholderText(command.Kind, command.Paragraphs, command.Sentences, language)
            .replace("\r\n", "\n"),
        *FEditor);
    const qsizetype start = FEditor->LineStart(line);
    // Only the line's text up to its end is replaced; its own break stays.
    FEditor->ReplaceRange(start, FEditor->LineEnd(line), filler);
    const qsizetype end = start + filler.size();
    // The caret lands after the filler: for a line starting at 100 and 250 filler bytes, at 350.
    FEditor->SelectRange(end, end);
    // True reports Enter handled, so no new line is added after the filler.
    return true;
}
