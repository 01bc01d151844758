// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the Edit menu and the editor command hook (whole-line copy, cut
// and paste, delete and move lines, toggle comment, unindent at the caret,
// placeholder text).
#include "main/uMain.h"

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
    return text.replace("\n", DocumentLineBreak(editor));
}
} // namespace

void TfrmMain::CreateEditMenu() {
    miUndo = NewAction(miEdit, "miUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRedo = NewAction(miEdit, "miRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y));
    miEdit->addSeparator();
    miCut = NewAction(miEdit, "miCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    miCopy = NewAction(miEdit, "miCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    miPaste = NewAction(miEdit, "miPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    miEdit->addSeparator();
    miDeleteLine = NewAction(miEdit, "miDeleteLine", "De&lete line", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    miMoveLineUp = NewAction(miEdit, "miMoveLineUp", "&Move line up", QKeySequence(Qt::ALT | Qt::Key_Up));
    miMoveLineDown = NewAction(miEdit, "miMoveLineDown", "Move line &down", QKeySequence(Qt::ALT | Qt::Key_Down));
    miToggleComment = NewAction(miEdit, "miToggleComment", "Toggle comme&nt");
    // Ctrl+Shift+7 as keyboards deliver it: US layouts report Shift+7 as "&",
    // German ones as "/" (and people there type Ctrl+/ for it).
    miToggleComment->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Ampersand),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash),
                                   QKeySequence(Qt::CTRL | Qt::Key_Slash)});
    miEdit->addSeparator();
    miSelectAll = NewAction(miEdit, "miSelectAll", "Select &all", QKeySequence(Qt::CTRL | Qt::Key_A));

    connect(miUndo, &QAction::triggered, SynEdit1, &QsciScintilla::undo);
    connect(miRedo, &QAction::triggered, SynEdit1, &QsciScintilla::redo);
    connect(miSelectAll, &QAction::triggered, SynEdit1, [this] { SynEdit1->selectAll(true); });
    connect(miCut, &QAction::triggered, this, [this] { CopyOrCut(true); });
    connect(miCopy, &QAction::triggered, this, [this] { CopyOrCut(false); });
    connect(miPaste, &QAction::triggered, this, &TfrmMain::PasteClipboard);
    connect(miDeleteLine, &QAction::triggered, this, &TfrmMain::miDeleteLineClick);
    connect(miMoveLineUp, &QAction::triggered, this, [this] {
        if (SynEdit1->hasFocus()) MoveLines(*SynEdit1, -1);
    });
    connect(miMoveLineDown, &QAction::triggered, this, [this] {
        if (SynEdit1->hasFocus()) MoveLines(*SynEdit1, +1);
    });
    connect(miToggleComment, &QAction::triggered, this, &TfrmMain::miToggleCommentClick);

    // These keys belong to the menu, not to the editor's own bindings.
    for (const QKeySequence& keys : {miDeleteLine->shortcut(), miRedo->shortcut(), miMoveLineUp->shortcut(),
                                     miMoveLineDown->shortcut()})
        SynEdit1->RemoveKeyBinding(keys[0].toCombined());
    for (const QKeySequence& keys : miToggleComment->shortcuts()) SynEdit1->RemoveKeyBinding(keys[0].toCombined());

    SynEdit1->CommandHook = [this](TEditorCommand command) { return SynEdit1ProcessCommand(command); };
}

bool TfrmMain::SynEdit1ProcessCommand(TEditorCommand command) {
    const bool selection = SynEdit1->hasSelectedText();
    switch (command) {
    case TEditorCommand::Paste:
        PasteClipboard();
        return true;
    case TEditorCommand::Copy:
    case TEditorCommand::Cut:
        if (selection) {
            FLineClip.clear();
            return false;
        }
        CopyOrCut(command == TEditorCommand::Cut);
        return true;
    case TEditorCommand::NewLine:
        return !selection && TryPlaceholderText();
    case TEditorCommand::BackTab:
        if (selection) return false;
        UnindentAtCaret(*SynEdit1);
        return true;
    }
    return false;
}

void TfrmMain::CopyOrCut(bool cut) {
    if (!SynEdit1->hasFocus() || SynEdit1->hasSelectedText()) {
        FLineClip.clear();
        if (cut)
            SynEdit1->PlainCut();
        else
            SynEdit1->PlainCopy();
        return;
    }
    FLineClip = cut ? CutCaretLine(*SynEdit1) : CaretLineText(*SynEdit1);
    QApplication::clipboard()->setText(QString::fromUtf8(FLineClip));
}

void TfrmMain::PasteClipboard() {
    const QByteArray clip = QApplication::clipboard()->text().toUtf8();
    if (clip.isEmpty()) return;
    const QByteArray text = NormalizeLineBreaks(clip);
    if (!FLineClip.isEmpty() && clip == FLineClip && !SynEdit1->hasSelectedText()) {
        PasteLines(*SynEdit1, text);
        return;
    }
    if (SynEdit1->isReadOnly()) return;
    // Pasted breaks follow the document's, so a paste never mixes line endings.
    SynEdit1->replaceSelectedText(QString::fromUtf8(WithDocumentLineBreaks(text, *SynEdit1)));
}

void TfrmMain::miDeleteLineClick() {
    if (SynEdit1->hasFocus()) {
        DeleteCurrentLines(*SynEdit1);
    } else if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        edit->cut(); // what Shift+Del does in a one-line box
    }
}

void TfrmMain::miToggleCommentClick() {
    if (!SynEdit1->hasFocus()) return;
    ToggleComment(*SynEdit1, HasComment(FCommentStyle) ? FCommentStyle : LineCommentStyle(FCommentToken.toUtf8()));
}

bool TfrmMain::TryPlaceholderText() {
    if (SynEdit1->isReadOnly()) return false;
    const qsizetype caret = SynEdit1->CaretPosition();
    const int line = SynEdit1->LineOfPosition(caret);
    if (caret < SynEdit1->LineEnd(line)) return false; // the caret must stand at the end of the line
    const QByteArray text = SynEdit1->LineBytes(line);
    TPlaceholderCommand command;
    if (!ParsePlaceholderCommand(text, command)) return false;
    const QString language = FLanguage.isEmpty() ? CurrentLanguage : FLanguage;
    const QByteArray filler = WithDocumentLineBreaks(
        BuildPlaceholderText(command.Kind, command.Paragraphs, command.Sentences, language).replace("\r\n", "\n"),
        *SynEdit1);
    const qsizetype start = SynEdit1->LineStart(line);
    SynEdit1->ReplaceRange(start, SynEdit1->LineEnd(line), filler);
    const qsizetype end = start + filler.size();
    SynEdit1->SelectRange(end, end);
    return true;
}
