// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on whole lines: delete, move, copy/cut/paste as lines, toggle
// comment, and Shift+Tab at the caret. Lines and columns are 1-based, columns
// count bytes of the line's UTF-8 text; the end of a line is its length + 1.
// Every command that edits is one undo step and does nothing on a read-only
// editor.
#pragma once

#include "editor/uComments.h"

#include <QByteArray>
#include <QByteArrayView>

class TEditor;

struct TLineRange {
    int First = 1;
    int Last = 1;
    bool operator==(const TLineRange&) const = default;
};

// The lines a line command works on: those of the selection (a selection that
// ends at column 1 of a later line leaves that line out), else the caret line.
TLineRange GetLineRange(const TEditor& editor);

// The line break Enter inserts: CR LF, LF or CR after the editor's mode.
QByteArray DocumentLineBreak(const TEditor& editor);

// Removes lines first..last with one replace. Removing the last line takes
// the break before it; removing every line leaves one empty line.
void DeleteLines(TEditor& editor, int first, int last);
// Inserts text as a new line before line y, or after the last line when y is
// beyond it, with the document's line break.
void InsertLineAt(TEditor& editor, int y, QByteArrayView text);

// Deletes the lines of the selection or the caret line; the caret goes to
// column 1 of the line that took their place.
void DeleteCurrentLines(TEditor& editor);
// Swaps the selected lines (or the caret line) with the line below (+1) or
// above (-1); caret and selection travel with them.
void MoveLines(TEditor& editor, int direction);

// The caret line with CR LF, the form a line takes on the clipboard.
QByteArray CaretLineText(const TEditor& editor);
// CaretLineText, then deletes the line(s) unless the editor is read-only.
QByteArray CutCaretLine(TEditor& editor);
// Inserts text as whole lines above the caret line; the caret stays on its
// line and column. Line breaks become the document's.
void PasteLines(TEditor& editor, QByteArrayView text);

// CR LF, CR, VT, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR become LF.
QByteArray NormalizeLineBreaks(QByteArrayView text);

// Comments the selected lines (or the caret line) out, or in again when all
// of them already start with the token. Block styles wrap each line.
void ToggleComment(TEditor& editor, const TCommentStyle& style);

// Shift+Tab without a selection: removes the blanks left of the caret (up to
// one tab stop, at most one tab), else unindents the caret line.
void UnindentAtCaret(TEditor& editor);
