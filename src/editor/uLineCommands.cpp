// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uLineCommands.h"

#include "core/uAscii.h"
#include "editor/uEditor.h"

#include <algorithm>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// A 1-based (column, line) pair; the column counts bytes.
struct TPos {
    int Col = 1;
    int Line = 1;
};

// Finds the 0-based line of the offset and counts bytes from that line's start, both made 1-based;
// e.g. offset 12 on a line that starts at offset 10 gives column 3.
TPos PosOf(const TEditor& ed, qsizetype offset) {
    const int line = ed.LineOfPosition(offset);
    return {static_cast<int>(offset - ed.LineStart(line)) + 1, line + 1};
}

// Byte offset of a position, the column clamped to the line end; a line
// beyond the last one means the end of the document.
qsizetype OffsetOf(const TEditor& ed, TPos p) {
    if (p.Line > ed.LineCount()) return ed.TextLength();
    return ed.PositionOf(std::max(p.Line, 1), p.Col);
}

// An empty selection at the offset: anchor and caret both move there and any selection is dropped.
void PlaceCaret(TEditor& ed, qsizetype offset) {
    ed.SelectRange(offset, offset);
}

qsizetype Anchor(const TEditor& ed) {
    return ed.SendScintilla(Sci::SCI_GETANCHOR);
}

// Compares selection start and end rather than anchor and caret, so the direction of the selection
// does not matter.
bool HasSelection(const TEditor& ed) {
    return ed.SendScintilla(Sci::SCI_GETSELECTIONSTART) != ed.SendScintilla(Sci::SCI_GETSELECTIONEND);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Length of the line without trailing blanks and control bytes.
qsizetype TrimmedLength(QByteArrayView line) {
    // Every byte below 33 counts as trailing, so spaces, tabs, CR, LF and other control bytes are
    // all trimmed; e.g. "ab \t" gives 2.
    qsizetype n = line.size();
    while (n > 0 && static_cast<unsigned char>(line[n - 1]) < 33)
        --n;
    return n;
}

// 1-based column of the first byte that is neither space nor tab; 0 when the
// line holds nothing else.
int FirstTextColumn(QByteArrayView line) {
    // Only space and tab are skipped here, unlike TrimmedLength, so a line holding just a CR has
    // text at column 1.
    for (qsizetype i = 0; i < line.size(); ++i)
        if (!IsBlank(line[i])) return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

TLineRange GetLineRange(const TEditor& editor) {
    const qsizetype a = editor.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const qsizetype b = editor.SendScintilla(Sci::SCI_GETSELECTIONEND);
    if (a == b) {
        const int line = editor.LineOfPosition(editor.CaretPosition()) + 1;
        return {line, line};
    }
    TLineRange r{editor.LineOfPosition(a) + 1, editor.LineOfPosition(b) + 1};
    // Whole lines selected the usual way end at the start of the next line,
    // which the user does not mean to include.
    if (r.Last > r.First && b == editor.LineStart(r.Last - 1)) --r.Last;
    return r;
}

QByteArray DocumentLineBreak(const TEditor& editor) {
    // Any mode other than LF or CR gets CR LF.
    switch (editor.SendScintilla(Sci::SCI_GETEOLMODE)) {
    case Sci::SC_EOL_LF:
        return QByteArrayLiteral("\n");
    case Sci::SC_EOL_CR:
        return QByteArrayLiteral("\r");
    default:
        return QByteArrayLiteral("\r\n");
    }
}

void DeleteLines(TEditor& editor, int first, int last) {
    const int count = editor.LineCount();
    // The range is clamped to the document's lines; an empty or inverted range does nothing.
    first = std::max(first, 1);
    last = std::min(last, count);
    if (first > last) return;
    qsizetype from;
    qsizetype to;
    // A line follows the block, so taking the block up to that line's start removes each of its
    // lines with its own break.
    if (last < count) {
        from = editor.LineStart(first - 1);
        to = editor.LineStart(last);
    } else if (first > 1) {
        // No break follows the last line: take the one before the block.
        from = editor.LineEnd(first - 2);
        to = editor.LineEnd(last - 1);
    } else {
        // Every line goes: the text up to the end of the last line is removed, which leaves one
        // empty line.
        from = 0;
        to = editor.LineEnd(last - 1);
    }
    editor.ReplaceRange(from, to, "");
}

void InsertLineAt(TEditor& editor, int y, QByteArrayView text) {
    const QByteArray eol = DocumentLineBreak(editor);
    const int count = editor.LineCount();
    // Appending puts the break before the text, since the last line has none; otherwise the text
    // and a break go in at the start of line y, with y below 1 taken as 1.
    if (y > count) {
        editor.ReplaceRange(editor.TextLength(), editor.TextLength(), eol + text.toByteArray());
    } else {
        const qsizetype at = editor.LineStart(std::max(y, 1) - 1);
        editor.ReplaceRange(at, at, text.toByteArray() + eol);
    }
}

void DeleteCurrentLines(TEditor& editor) {
    if (editor.isReadOnly()) return;
    const TLineRange r = GetLineRange(editor);
    {
        TUndoGroup group(&editor);
        DeleteLines(editor, r.First, r.Last);
    }
    // Deleting the last lines can leave r.First past the new last line, so it is clamped to the
    // line count.
    PlaceCaret(editor, editor.LineStart(std::min(r.First, editor.LineCount()) - 1));
}

void MoveLines(TEditor& editor, int direction) {
    if (editor.isReadOnly() || direction == 0) return;
    // Only the sign of direction counts.
    direction = direction > 0 ? 1 : -1;
    const TLineRange r = GetLineRange(editor);
    int source;
    int target;
    if (direction > 0) {
        // A block already at the bottom (or, below, the top) stays where it is.
        if (r.Last >= editor.LineCount()) return;
        source = r.Last + 1;
        target = r.First;
    } else {
        if (r.First <= 1) return;
        source = r.First - 1;
        target = r.Last;
    }
    // Anchor and caret are kept as line and column because their offsets change with the edit;
    // after it both move one line with the block, and OffsetOf turns them back into offsets.
    TPos anchor = PosOf(editor, Anchor(editor));
    TPos caret = PosOf(editor, editor.CaretPosition());
    // Moving the block is the same as moving its neighbour the other way:
    // two small edits, however many lines the block has.
    const QByteArray text = editor.LineBytes(source - 1);
    {
        TUndoGroup group(&editor);
        DeleteLines(editor, source, source);
        InsertLineAt(editor, target, text);
    }
    anchor.Line += direction;
    caret.Line += direction;
    editor.SelectRange(OffsetOf(editor, anchor), OffsetOf(editor, caret));
}

QByteArray CaretLineText(const TEditor& editor) {
    // CR LF is always appended, whatever the document's own line break.
    return editor.LineBytes(editor.LineOfPosition(editor.CaretPosition())) + "\r\n";
}

QByteArray CutCaretLine(TEditor& editor) {
    QByteArray text = CaretLineText(editor);
    // On a read-only editor the text is still returned, but nothing is deleted.
    if (editor.isReadOnly()) return text;
    // After the deletion the caret is at column 1 of the line that took the block's place; the old
    // column is put back, clamped to that line's end.
    const int col = PosOf(editor, editor.CaretPosition()).Col;
    DeleteCurrentLines(editor);
    const int line = editor.LineOfPosition(editor.CaretPosition()) + 1;
    PlaceCaret(editor, OffsetOf(editor, {col, line}));
    return text;
}

void PasteLines(TEditor& editor, QByteArrayView text) {
    if (editor.isReadOnly() || text.isEmpty()) return;
    QByteArray lines = NormalizeLineBreaks(text);
    if (!lines.endsWith('\n')) lines += '\n';
    const int breaks = static_cast<int>(lines.count('\n'));
    const QByteArray eol = DocumentLineBreak(editor);
    if (eol != "\n") lines.replace('\n', eol);
    const TPos caret = PosOf(editor, editor.CaretPosition());
    {
        TUndoGroup group(&editor);
        // Inserting at the start of the caret line pushes that line down by exactly the number of
        // breaks.
        const qsizetype at = editor.LineStart(caret.Line - 1);
        editor.ReplaceRange(at, at, lines);
    }
    PlaceCaret(editor, OffsetOf(editor, {caret.Col, caret.Line + breaks}));
}

QByteArray NormalizeLineBreaks(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            // A CR followed by LF gives one LF; a lone CR gives one too.
            if (i + 1 < n && text[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c == 0x0B) {
            out += '\n';
        } else if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            ++i;
            out += '\n';
        } else if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            i += 2;
            out += '\n';
        } else {
            out += char(c);
        }
    }
    return out;
}

void ToggleComment(TEditor& editor, const TCommentStyle& style) {
    if (editor.isReadOnly()) return;
    // A line comment token wins; block comments are used only when the style has none.
    const bool block = style.LineComment.isEmpty();
    const QByteArray& token = block ? style.BlockStart : style.LineComment;
    if (token.isEmpty()) return;
    const QByteArray endToken = block ? style.BlockEnd : QByteArray();
    const qsizetype tokenLen = token.size();
    const qsizetype endLen = endToken.size();

    const TLineRange r = GetLineRange(editor);
    const qsizetype rangeStart = editor.LineStart(r.First - 1);
    const qsizetype rangeEnd = editor.LineEnd(r.Last - 1);
    // Valid until the replace below.
    const QByteArrayView all = editor.LinesView(r.First - 1, r.Last - 1);
    // If the view does not span exactly the range's bytes, the command does nothing.
    if (all.size() != rangeEnd - rangeStart) return;

    struct TLine {
        qsizetype Start; // in all
        qsizetype Length;
        // First text column of the line, 0 when it holds only blanks.
        int P;
    };
    std::vector<TLine> lines;
    lines.reserve(static_cast<size_t>(r.Last - r.First + 1));
    // indent ends as the smallest first text column of the non-blank lines; commented stays true
    // only while each non-blank line starts with the token there (ASCII case ignored) and, for
    // block styles, ends with the end token. Blank lines count for neither.
    int indent = 0;
    bool commented = true;
    for (int y = r.First; y <= r.Last; ++y) {
        const qsizetype start = editor.LineStart(y - 1) - rangeStart;
        const qsizetype length = editor.LineEnd(y - 1) - rangeStart - start;
        const QByteArrayView text = all.sliced(start, length);
        const int p = FirstTextColumn(text);
        lines.push_back({start, length, p});
        if (p == 0) continue;
        indent = indent == 0 ? p : std::min(indent, p);
        if (!commented) continue;
        const qsizetype at = p - 1;
        if (text.size() - at < tokenLen || !AsciiEqualsIgnoreCase(text.sliced(at, tokenLen), token)) {
            commented = false;
        } else if (block) {
            // Start and end token must not share bytes: "<!---->" is no comment.
            const qsizetype trimmed = TrimmedLength(text);
            // E.g. with "<!--" and "-->" at column 1 the trimmed line needs at least 8 bytes, so
            // the 7 bytes of "<!---->" count as not commented.
            if (trimmed < p + tokenLen + endLen ||
                !AsciiEqualsIgnoreCase(text.sliced(trimmed - endLen, endLen), endToken))
                commented = false;
        }
    }
    // Every line is blank: there is nothing to comment.
    if (indent == 0) return;

    const bool selection = HasSelection(editor);
    const TPos caret = PosOf(editor, editor.CaretPosition());
    // How far the caret's column moves and from which column; set only for the caret's line.
    int shift = 0;
    int shiftFrom = 0;

    // The whole range is rebuilt in memory and replaced at once: one edit is
    // one undo step and stays fast on a hundred thousand lines.
    QByteArray out;
    // Uncommenting only shrinks the text; commenting adds the token, the end token and two spaces
    // per line at most.
    out.reserve(all.size() + (commented ? 0 : qsizetype(lines.size()) * (tokenLen + endLen + 2)));
    qsizetype copied = 0;
    QByteArray line;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TLine& l = lines[i];
        out += all.sliced(copied, l.Start - copied); // the break(s) before the line
        copied = l.Start + l.Length;
        const QByteArrayView text = all.sliced(l.Start, l.Length);
        if (l.P == 0) {
            out += text;
            continue;
        }
        line = text.toByteArray();
        const bool caretLine = r.First + static_cast<int>(i) == caret.Line;
        if (commented) {
            // E.g. "<!-- x -->": trimmed is 10, from becomes 6 with the space, giving "<!-- x";
            // the start token and its space then go, leaving "x". Trailing blanks after the end
            // token stay.
            if (block && endLen > 0) {
                const qsizetype trimmed = TrimmedLength(line);
                qsizetype from = trimmed - endLen;
                if (from > 0 && line[from - 1] == ' ') --from;
                line.remove(from, trimmed - from);
            }
            const qsizetype at = l.P - 1;
            qsizetype removed = tokenLen;
            // One space after the token is removed as well, the one commenting inserts.
            if (at + removed < line.size() && line[at + removed] == ' ') ++removed;
            line.remove(at, removed);
            if (caretLine) {
                shift = -static_cast<int>(removed);
                shiftFrom = l.P;
            }
        } else {
            if (block && endLen > 0) line.insert(TrimmedLength(line), " " + endToken);
            // The token goes in at the common indent, not at each line's own text column, so the
            // tokens of all lines line up.
            line.insert(indent - 1, token + ' ');
            if (caretLine) {
                shift = static_cast<int>(tokenLen) + 1;
                shiftFrom = indent;
            }
        }
        out += line;
    }
    out += all.sliced(copied);

    {
        TUndoGroup group(&editor);
        editor.ReplaceRange(rangeStart, rangeEnd, out);
    }
    if (selection) {
        // With a selection, the rebuilt lines are selected whole.
        editor.SelectRange(editor.LineStart(r.First - 1), editor.LineEnd(r.Last - 1));
    } else {
        TPos p = caret;
        // A caret right of shiftFrom moves by shift but never left of it; e.g. uncommenting "// x"
        // with the caret on x (column 4) gives shift -3 and shiftFrom 1, so the caret lands on
        // column 1, still on x. A caret in the indentation stays put.
        if (p.Col > shiftFrom) p.Col = std::max(shiftFrom, p.Col + shift);
        PlaceCaret(editor, OffsetOf(editor, p));
    }
}

void UnindentAtCaret(TEditor& editor) {
    if (editor.isReadOnly()) return;
    const qsizetype caret = editor.CaretPosition();
    const int y = editor.LineOfPosition(caret) + 1;
    const qsizetype lineStart = editor.LineStart(y - 1);
    const int x = static_cast<int>(caret - lineStart) + 1;
    int tabWidth = static_cast<int>(editor.SendScintilla(Sci::SCI_GETTABWIDTH));
    // A tab width that is not positive is taken as 8.
    if (tabWidth <= 0) tabWidth = 8;
    const QByteArray text = editor.LineBytes(y - 1);

    // Blanks right before the caret, no further than one tab stop; a tab
    // already is a whole stop.
    int i = x;
    // Walks left over blanks just before the caret, at most tabWidth bytes and stopping after a
    // tab; e.g. with width 4 and six spaces before the caret, four are taken. The size check
    // covers a caret past the line's bytes.
    while (i > 1 && x - i < tabWidth && i - 2 < text.size() && IsBlank(text[i - 2])) {
        --i;
        if (text[i - 1] == '\t') break;
    }
    if (i < x) {
        editor.ReplaceRange(lineStart + i - 1, caret, "");
        PlaceCaret(editor, lineStart + i - 1);
        return;
    }

    // Nothing blank to take: unindent the whole line the editor's own way,
    // which it only does with the caret inside the indentation. A caret in
    // the text stays on its character.
    const int firstText = FirstTextColumn(text);
    const bool inText = firstText > 0 && x > firstText;
    // The distance from the line end is kept so that, once the line loses indentation at its left,
    // the caret can be put back on the same character.
    const qsizetype fromEnd = editor.LineEnd(y - 1) - caret;
    {
        TUndoGroup group(&editor);
        // The empty selection at the line start puts the caret inside the indentation for the
        // backtab; a caret that was already in the indentation stays where the backtab leaves it.
        editor.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(lineStart));
        editor.SendScintilla(Sci::SCI_BACKTAB);
    }
    if (inText) PlaceCaret(editor, editor.LineEnd(y - 1) - fromEnd);
}
