// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uEditorAccessible.h"

#include "editor/uCharOffsets.h"
#include "editor/uEditor.h"

#include <QAccessible>
#include <QByteArray>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
using TSci = QsciScintillaBase;

// The style run attributes() reports is looked for this far either side.
constexpr qsizetype RunReach = 256;

intptr_t Sci(const TEditor* editor, unsigned int msg, uintptr_t wParam = 0, intptr_t lParam = 0) {
    return ScintillaDirect(editor, msg, wParam, lParam);
}

int ToInt(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, -1, INT_MAX));
}

QString Rgb(intptr_t colour) {
    return QStringLiteral("rgb(%1,%2,%3)")
        .arg(colour & 0xff)
        .arg((colour >> 8) & 0xff)
        .arg((colour >> 16) & 0xff);
}

// Text attributes of a style, in the names Qt's AT-SPI bridge translates.
QString StyleAttributes(const TEditor* editor, int style) {
    QByteArray family(static_cast<qsizetype>(Sci(editor, TSci::SCI_STYLEGETFONT, style, 0)) + 1, '\0');
    Sci(editor, TSci::SCI_STYLEGETFONT, style, reinterpret_cast<intptr_t>(family.data()));
    QString name = QString::fromUtf8(family.constData());
    for (const char c : {'\\', ':', ',', '=', ';', '"'})
        name.replace(QLatin1Char(c), QLatin1String("\\") + QLatin1Char(c));
    QString out;
    const auto add = [&out](const char* key, const QString& value) {
        out += QLatin1String(key) + u':' + value + u';';
    };
    add("font-family", u'"' + name + u'"');
    add("font-size", QStringLiteral("%1pt").arg(Sci(editor, TSci::SCI_STYLEGETSIZE, style)));
    add("font-style",
        Sci(editor, TSci::SCI_STYLEGETITALIC, style) ? QStringLiteral("italic") : QStringLiteral("normal"));
    add("font-weight", Sci(editor, TSci::SCI_STYLEGETWEIGHT, style) > 400 ? QStringLiteral("bold")
                                                                          : QStringLiteral("normal"));
    if (Sci(editor, TSci::SCI_STYLEGETUNDERLINE, style)) add("text-underline-type", QStringLiteral("single"));
    add("color", Rgb(Sci(editor, TSci::SCI_STYLEGETFORE, style)));
    add("background-color", Rgb(Sci(editor, TSci::SCI_STYLEGETBACK, style)));
    return out;
}

QAccessibleInterface* EditorAccessibleFactory(const QString& className, QObject* object) {
    // Qt asks with the class names of the object from the most derived one
    // up, so this answers before QScintilla's factory hears its own class name.
    if (className == QLatin1String(TEditor::staticMetaObject.className()))
        if (auto* editor = qobject_cast<TEditor*>(object)) return new TEditorAccessible(editor);
    return nullptr;
}

// Tells listeners where the caret and the selection went, in characters.
// Text insertions and removals are told by QScintilla itself.
class TAccessibleCaretWatch : public QObject {
public:
    explicit TAccessibleCaretWatch(TEditor* editor) : QObject(editor), FEditor(editor) {
        connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, &TAccessibleCaretWatch::Updated);
    }

private:
    void Updated(int updated);

    TEditor* FEditor;
    bool FSent = false;
    qsizetype FCaret = 0;
    qsizetype FAnchor = 0;
    int FCaretOffset = 0;
    int FAnchorOffset = 0;
};

void TAccessibleCaretWatch::Updated(int updated) {
    if (!(updated & (TSci::SC_UPDATE_CONTENT | TSci::SC_UPDATE_SELECTION))) return;
    // Nothing is counted while no one listens; the first event after starts afresh.
    if (!QAccessible::isActive()) {
        FSent = false;
        return;
    }
    const qsizetype caret = Sci(FEditor, TSci::SCI_GETCURRENTPOS);
    const qsizetype anchor = Sci(FEditor, TSci::SCI_GETANCHOR);
    // A change of the text may move the caret's offset while its byte stays.
    if (FSent && caret == FCaret && anchor == FAnchor && !(updated & TSci::SC_UPDATE_CONTENT)) return;
    TCharOffsets& offsets = FEditor->CharOffsets();
    const int caretOffset = ToInt(offsets.OffsetOf(caret));
    const int anchorOffset = anchor == caret ? caretOffset : ToInt(offsets.OffsetOf(anchor));
    const bool selected = anchorOffset != caretOffset;
    const bool wasSelected = FSent && FAnchorOffset != FCaretOffset;
    const bool moved = !FSent || caretOffset != FCaretOffset || anchorOffset != FAnchorOffset;
    if ((selected || wasSelected) && moved) {
        QAccessibleTextSelectionEvent event(FEditor, std::min(anchorOffset, caretOffset),
                                            std::max(anchorOffset, caretOffset));
        event.setCursorPosition(caretOffset);
        QAccessible::updateAccessibility(&event);
    }
    if (!FSent || caretOffset != FCaretOffset) {
        QAccessibleTextCursorEvent event(FEditor, caretOffset);
        QAccessible::updateAccessibility(&event);
    }
    FSent = true;
    FCaret = caret;
    FAnchor = anchor;
    FCaretOffset = caretOffset;
    FAnchorOffset = anchorOffset;
}

TLibraryCountQuestions GLibraryQuestions;

// Whether the code at address belongs to the QScintilla library.
bool InQScintilla(const void* address) {
    static const void* library = []() -> const void* {
        Dl_info info{};
        void* known = dlsym(RTLD_DEFAULT, "_ZNK17QsciScintillaBase22SendScintillaPtrResultEj");
        return known && dladdr(known, &info) ? info.dli_fbase : nullptr;
    }();
    Dl_info info{};
    return library && dladdr(address, &info) && info.dli_fbase == library;
}

long AnswerFromStart(const TEditor* editor, unsigned int msg, long lParam, const void* caller) {
    // For our editor the library asks only from its text-change hooks (its
    // accessible object, the other asker, is never made for it), and the
    // answer goes into an event that Qt drops while nothing listens.
    if (InQScintilla(caller)) {
        if (!QAccessible::isActive()) {
            ++GLibraryQuestions.Skipped;
            return 0;
        }
        ++GLibraryQuestions.Answered;
    }
    TCharOffsets& offsets = editor->CharOffsets();
    if (msg == TSci::SCI_COUNTCHARACTERS) return static_cast<long>(offsets.OffsetOf(lParam));
    // Scintilla's answer to a move past either end is 0.
    if (lParam < 0) return 0;
    const qsizetype pos = offsets.PositionOf(lParam);
    if (pos == editor->TextLength() && lParam != offsets.CharacterCount()) return 0;
    return static_cast<long>(pos);
}
} // namespace

// QScintilla's own accessibility hooks (textInserted and textDeleted in its
// SciAccessibility.cpp) run on every change of every editor, whether or not
// anything listens, and ask Scintilla for the character offset of the change
// counted from the start of the document: SCI_COUNTCHARACTERS(0, position).
// On a 100 MB file that walk takes most of a second per key. The library
// reaches its own exported SendScintilla through the dynamic linker, so the
// definition here is the one that runs for it too (a test checks that it
// does). For a TEditor, the two questions counted from the start are
// answered from the editor's character index, and a column question from the
// column it last answered (TEditor::ColumnOf); every other message goes on to
// Scintilla unchanged, through Scintilla's direct-call interface.
long QsciScintillaBase::SendScintilla(unsigned int msg, unsigned long wParam, long lParam) const {
    // QScintilla asks for the caret's column after every caret move; the
    // editor answers from the last column it knows on that line.
    if (msg == SCI_GETCOLUMN)
        if (const auto* editor = qobject_cast<const TEditor*>(this))
            return static_cast<long>(editor->ColumnOf(static_cast<qsizetype>(wParam)));
    if (msg != SCI_COUNTCHARACTERS && msg != SCI_POSITIONRELATIVE)
        return static_cast<long>(ScintillaDirect(this, msg, wParam, lParam));
    if (wParam == 0)
        if (const auto* editor = qobject_cast<const TEditor*>(this))
            return AnswerFromStart(editor, msg, lParam, __builtin_return_address(0));
    const auto answer = static_cast<long>(ScintillaDirect(this, msg, wParam, lParam));
    const long from = static_cast<long>(wParam);
    TCharOffsets::AddBytesWalked(std::abs((msg == SCI_COUNTCHARACTERS ? lParam : answer) - from));
    return answer;
}

TLibraryCountQuestions LibraryCountQuestions() {
    return GLibraryQuestions;
}

void InstallEditorAccessibility(TEditor* editor) {
    QAccessible::installFactory(EditorAccessibleFactory); // once: Qt ignores repeats
    new TAccessibleCaretWatch(editor);
}

TEditorAccessible::TEditorAccessible(TEditor* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

TEditor* TEditorAccessible::Editor() const {
    return static_cast<TEditor*>(widget());
}

QAccessible::State TEditorAccessible::state() const {
    QAccessible::State st = QAccessibleWidget::state();
    st.selectableText = true;
    st.multiLine = true;
    if (Sci(Editor(), TSci::SCI_GETREADONLY))
        st.readOnly = true;
    else
        st.editable = true;
    return st;
}

QString TEditorAccessible::text(QAccessible::Text t) const {
    QString text = QAccessibleWidget::text(t);
    // Never the object name: a screen reader speaks this as the editor's name.
    if (t == QAccessible::Name && text.isEmpty()) text = rsEditorText;
    return text;
}

void* TEditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TEditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const TEditor* ed = Editor();
    const qsizetype start = Sci(ed, TSci::SCI_GETSELECTIONSTART);
    const qsizetype end = Sci(ed, TSci::SCI_GETSELECTIONEND);
    if (selectionIndex != 0 || end <= start) return;
    *startOffset = ToInt(ed->CharOffsets().OffsetOf(start));
    *endOffset = ToInt(ed->CharOffsets().OffsetOf(end));
}

int TEditorAccessible::selectionCount() const {
    return Sci(Editor(), TSci::SCI_GETSELECTIONEND) > Sci(Editor(), TSci::SCI_GETSELECTIONSTART) ? 1 : 0;
}

void TEditorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TEditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        Sci(Editor(), TSci::SCI_SETEMPTYSELECTION, Sci(Editor(), TSci::SCI_GETCURRENTPOS));
}

void TEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    TCharOffsets& offsets = Editor()->CharOffsets();
    const qsizetype anchor = offsets.PositionOf(startOffset);
    Sci(Editor(), TSci::SCI_SETSEL, anchor, offsets.PositionOf(endOffset));
}

int TEditorAccessible::cursorPosition() const {
    return ToInt(Editor()->CharOffsets().OffsetOf(Sci(Editor(), TSci::SCI_GETCURRENTPOS)));
}

void TEditorAccessible::setCursorPosition(int position) {
    Sci(Editor(), TSci::SCI_GOTOPOS, Editor()->CharOffsets().PositionOf(position));
}

QString TEditorAccessible::TextOf(TSpan span) const {
    if (span.End <= span.Start) return {};
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(Editor(), TSci::SCI_GETRANGEPOINTER, span.Start, span.End - span.Start));
    return bytes ? QString::fromUtf8(bytes, span.End - span.Start) : QString();
}

QString TEditorAccessible::text(int startOffset, int endOffset) const {
    TCharOffsets& offsets = Editor()->CharOffsets();
    const qsizetype start = offsets.PositionOf(startOffset);
    return TextOf(
        {start, endOffset == -1 ? Sci(Editor(), TSci::SCI_GETLENGTH) : offsets.PositionOf(endOffset)});
}

bool TEditorAccessible::SpanAt(qsizetype pos, QAccessible::TextBoundaryType type, TSpan& span) const {
    const TEditor* ed = Editor();
    const qsizetype length = Sci(ed, TSci::SCI_GETLENGTH);
    switch (type) {
    case QAccessible::CharBoundary:
        if (pos >= length) return false;
        span = {pos, Sci(ed, TSci::SCI_POSITIONAFTER, pos)};
        return true;
    case QAccessible::WordBoundary:
        span = {Sci(ed, TSci::SCI_WORDSTARTPOSITION, pos, 1), Sci(ed, TSci::SCI_WORDENDPOSITION, pos, 1)};
        if (span.Start != span.End) return true;
        // Between words: the one before.
        span.End = Sci(ed, TSci::SCI_WORDSTARTPOSITION, pos, 0);
        if (span.End == 0) return false;
        span.Start = Sci(ed, TSci::SCI_WORDSTARTPOSITION, span.End, 1);
        return true;
    case QAccessible::SentenceBoundary:
        return false;
    case QAccessible::ParagraphBoundary: // a line of a text file is its paragraph
    case QAccessible::LineBoundary: {
        const intptr_t line = Sci(ed, TSci::SCI_LINEFROMPOSITION, pos);
        // With its line break; past the last line Scintilla gives the length.
        span = {Sci(ed, TSci::SCI_POSITIONFROMLINE, line), Sci(ed, TSci::SCI_POSITIONFROMLINE, line + 1)};
        // A line has no more characters than bytes: only a longer one can
        // need cutting into pieces, counted from the line start.
        if (span.End - span.Start > LinePieceChars) {
            TCharOffsets& offsets = ed->CharOffsets();
            const qsizetype at = offsets.OffsetOf(pos);
            const qsizetype into = (at - offsets.OffsetOf(span.Start)) % LinePieceChars;
            const qsizetype start = into ? offsets.Advance(pos, -into) : pos;
            const qsizetype end = offsets.Advance(start, LinePieceChars);
            span = {start, end > start && end < span.End ? end : span.End};
        }
        return true;
    }
    case QAccessible::NoBoundary:
        span = {0, length};
        return true;
    }
    return false;
}

QString TEditorAccessible::Piece(int offset, QAccessible::TextBoundaryType type, TSide side, int* startOffset,
                                 int* endOffset) const {
    *startOffset = *endOffset = -1;
    const TEditor* ed = Editor();
    TCharOffsets& offsets = ed->CharOffsets();
    const qsizetype length = Sci(ed, TSci::SCI_GETLENGTH);
    qsizetype pos = length; // -1: the end of the text
    if (offset != -1) {
        if (offset < 0) return {};
        pos = offsets.PositionOf(offset);
        if (pos == length && offset != offsets.CharacterCount()) return {}; // past the end
    }
    TSpan span;
    if (!SpanAt(pos, type, span)) return {};
    if (side == TSide::Before) {
        if (span.Start == 0 || !SpanAt(Sci(ed, TSci::SCI_POSITIONBEFORE, span.Start), type, span)) return {};
    } else if (side == TSide::After) {
        if (span.End >= Sci(ed, TSci::SCI_GETLENGTH) || !SpanAt(span.End, type, span)) return {};
    }
    // Counting the span costs what its text costs; the offset of its end
    // might need the index.
    const qsizetype start = offsets.OffsetOf(span.Start);
    *startOffset = ToInt(start);
    *endOffset = ToInt(start + offsets.Between(span.Start, span.End));
    return TextOf(span);
}

QString TEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    return Piece(offset, boundaryType, TSide::Before, startOffset, endOffset);
}

QString TEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    return Piece(offset, boundaryType, TSide::After, startOffset, endOffset);
}

QString TEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    return Piece(offset, boundaryType, TSide::At, startOffset, endOffset);
}

int TEditorAccessible::characterCount() const {
    return ToInt(Editor()->CharOffsets().CharacterCount());
}

QRect TEditorAccessible::characterRect(int offset) const {
    const TEditor* ed = Editor();
    const qsizetype pos = ed->CharOffsets().PositionOf(offset);
    const intptr_t line = Sci(ed, TSci::SCI_LINEFROMPOSITION, pos);
    const int x = static_cast<int>(Sci(ed, TSci::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = static_cast<int>(Sci(ed, TSci::SCI_POINTYFROMPOSITION, 0, pos));
    const qsizetype next = Sci(ed, TSci::SCI_POSITIONAFTER, pos);
    int width = 0;
    if (next > pos && next <= Sci(ed, TSci::SCI_GETLINEENDPOSITION, line))
        width = static_cast<int>(Sci(ed, TSci::SCI_POINTXFROMPOSITION, 0, next)) - x;
    if (width <= 0) // a line break, the end, or the next character on the next wrapped line
        width = static_cast<int>(
            Sci(ed, TSci::SCI_TEXTWIDTH, TSci::STYLE_DEFAULT, reinterpret_cast<intptr_t>(" ")));
    QRect rect(x, y, width, static_cast<int>(Sci(ed, TSci::SCI_TEXTHEIGHT, line)));
    rect.moveTo(ed->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int TEditorAccessible::offsetAtPoint(const QPoint& point) const {
    const TEditor* ed = Editor();
    const QPoint p = ed->viewport()->mapFromGlobal(point);
    const qsizetype pos = Sci(ed, TSci::SCI_POSITIONFROMPOINTCLOSE, static_cast<uintptr_t>(p.x()), p.y());
    return pos < 0 ? -1 : ToInt(ed->CharOffsets().OffsetOf(pos));
}

void TEditorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    TCharOffsets& offsets = Editor()->CharOffsets();
    const qsizetype start = offsets.PositionOf(startIndex);
    Sci(Editor(), TSci::SCI_SCROLLRANGE, offsets.PositionOf(endIndex), start);
}

QString TEditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const TEditor* ed = Editor();
    TCharOffsets& offsets = ed->CharOffsets();
    const qsizetype count = offsets.CharacterCount();
    if (offset < 0 || offset >= count) return {};
    const qsizetype pos = offsets.PositionOf(offset);
    const auto style = static_cast<int>(Sci(ed, TSci::SCI_GETSTYLEAT, pos));
    const intptr_t line = Sci(ed, TSci::SCI_LINEFROMPOSITION, pos);
    const qsizetype low = std::max<qsizetype>(Sci(ed, TSci::SCI_POSITIONFROMLINE, line), pos - RunReach);
    const qsizetype high = std::min<qsizetype>(Sci(ed, TSci::SCI_GETLINEENDPOSITION, line), pos + RunReach);
    qsizetype start = pos;
    while (start > low) {
        const qsizetype before = Sci(ed, TSci::SCI_POSITIONBEFORE, start);
        if (before < low || Sci(ed, TSci::SCI_GETSTYLEAT, before) != style) break;
        start = before;
    }
    qsizetype end = Sci(ed, TSci::SCI_POSITIONAFTER, pos);
    while (end < high && Sci(ed, TSci::SCI_GETSTYLEAT, end) == style)
        end = Sci(ed, TSci::SCI_POSITIONAFTER, end);
    *startOffset = ToInt(offsets.OffsetOf(start));
    *endOffset = ToInt(offsets.OffsetOf(end));
    return StyleAttributes(ed, style);
}

void TEditorAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void TEditorAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void TEditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    TEditor* ed = Editor();
    if (ed->isReadOnly()) return;
    TCharOffsets& offsets = ed->CharOffsets();
    const qsizetype start = offsets.PositionOf(std::min(startOffset, endOffset));
    const qsizetype end = offsets.PositionOf(std::max(startOffset, endOffset));
    const QByteArray bytes = text.toUtf8();
    if (end > start || !bytes.isEmpty()) ed->ReplaceRange(start, end, bytes);
}
