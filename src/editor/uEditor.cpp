// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uEditor.h"

#include "core/uPlatform.h"
#include "core/uProgress.h"
#include "editor/uAppearance.h"
#include "editor/uCharOffsets.h"
#include "editor/uEditorAccessible.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <optional>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Scintilla's document loader interface (ILoader): QScintilla does not install
// that header, the layout below is the one its Scintilla exports. It must have
// external linkage: inside an anonymous namespace the compiler may assume no
// implementation exists and turn the calls into pure-virtual traps.
namespace ScintillaLoader {
class ILoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};
} // namespace ScintillaLoader
using ScintillaLoader::ILoader;

namespace {
constexpr std::ptrdiff_t LoadChunk = 1024 * 1024;
} // namespace

TEditor::TEditor(QWidget* parent)
    : QsciScintilla(parent), FEolMode(SC_EOL_CRLF), FCharOffsets(std::make_unique<TCharOffsets>(this)) {
    InstallEditorAccessibility(this);
    setUtf8(true);
    ApplyDocumentSettings();
    // No scrolling past the end of the text, no caret beyond the line end.
    SendScintilla(SCI_SETENDATLASTLINE, 1);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, 0);
    // Tab and Shift+Tab indent and unindent a selected block.
    SendScintilla(SCI_SETTABINDENTS, 1);
    SendScintilla(SCI_SETBACKSPACEUNINDENTS, 0);
    setMarginWidth(1, 0);
    // The horizontal scroll bar follows the longest line seen instead of a
    // fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    // Keep the layouts of the lines on screen, not only the caret's: a long
    // line that is painted again without having changed is not measured again.
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    // Room for the characters a long line is measured by, one at a time.
    SendScintilla(SCI_SETPOSITIONCACHE, 4096UL);
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int) { AnswerStyleNeeded(); });
    // Which lines an edit touches and moves, and whether it leaves the
    // remembered caret column.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
                const auto lineOf = [this](qsizetype at) {
                    return int(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)));
                };
                if (type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) {
                    const int first = lineOf(pos);
                    emit TextAboutToChange(first,
                                           (type & SC_MOD_BEFOREDELETE) ? lineOf(pos + length) : first);
                }
                if ((type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) && linesAdded != 0)
                    emit LinesMoved((type & SC_MOD_INSERTTEXT) ? lineOf(pos) : lineOf(pos) - linesAdded,
                                    linesAdded);
                // A change at or after the remembered place leaves its column.
                if ((type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) && pos < FColumnKnown.Pos)
                    FColumnKnown.Document = nullptr;
            });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    RemoveUnlistedCommandKeys();
}

TEditor::~TEditor() {
    emit TextAboutToChange(-1, -1);
}

void TEditor::RemoveUnlistedCommandKeys() {
    // Commands that change the text, or the clipboard, on a key no menu shows:
    // a slip onto Ctrl+T swapped two lines, Ctrl+U lowered the case of a
    // selection, and nothing on screen said which key had done it. The menus
    // hold the line commands a user can look up; these keys do nothing here.
    static constexpr QsciCommand::Command unlisted[] = {
        QsciCommand::LineCut,
        QsciCommand::LineDelete,
        QsciCommand::LineCopy,
        QsciCommand::LineTranspose,
        QsciCommand::LineDuplicate,
        QsciCommand::SelectionDuplicate,
        QsciCommand::SelectionLowerCase,
        QsciCommand::SelectionUpperCase,
        QsciCommand::DeleteLineLeft,
        QsciCommand::DeleteLineRight,
        QsciCommand::MoveSelectedLinesUp,
        QsciCommand::MoveSelectedLinesDown,
        QsciCommand::Formfeed,
        QsciCommand::ReverseLines,
    };
    for (QsciCommand* cmd : standardCommands()->commands()) {
        if (std::find(std::begin(unlisted), std::end(unlisted), cmd->command()) == std::end(unlisted))
            continue;
        cmd->setKey(0);
        cmd->setAlternateKey(0);
    }
}

void TEditor::AttachLexer(QsciLexer* lexer) {
    if (!lexer || TextLength() < 64 * 1024) {
        setLexer(lexer);
        return;
    }
    // Attach it while a scratch document is shown, so that the full recolour
    // touches nothing, then bring the real document back and let it be
    // styled lazily. The view's caret, selection and scroll position follow
    // the document swap, so they are put back.
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long firstLine = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long xOffset = SendScintilla(SCI_GETXOFFSET);
    void* doc = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, doc);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
    setLexer(lexer);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, doc);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, doc);
    // The lexer and its settings belong to the document: give them to the real one.
    if (lexer->lexer())
        SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, lexer->lexer());
    else
        SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(lexer->lexerId()));
    for (int set = 0; set < 9; ++set)
        if (const char* words = lexer->keywords(set + 1))
            SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(set), words);
    lexer->refreshProperties();
    SendScintilla(SCI_STARTSTYLING, 0UL, 0L);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine));
    SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(xOffset));
}

void TEditor::setLexer(QsciLexer* lexer) {
    QsciScintilla::setLexer(lexer);
    if (lexer || SendScintilla(SCI_GETLEXER) == SCLEX_CONTAINER) return;
    // QScintilla leaves the last highlighter's Scintilla lexer in place when
    // none is set; without one the text keeps style 0 (AnswerStyleNeeded).
    SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_CONTAINER));
    SendScintilla(SCI_CLEARDOCUMENTSTYLE);
}

namespace {
bool IsLead(unsigned char c) {
    return (c & 0xC0) != 0x80;
}
} // namespace

// Without a highlighter every character keeps style 0, so there is nothing to
// style; saying so at once stops Scintilla asking again on every paint, which
// made it check every cached layout again, byte by byte. (Long lines are
// measured a character at a time by the patched library itself.)
void TEditor::AnswerStyleNeeded() {
    if (lexer()) return; // a highlighter of our own styles the text
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(TextLength()), 0L);
}

void TEditor::ApplyDocumentSettings() {
    // These live in the document, so a freshly loaded document needs them again.
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
    SendScintilla(SCI_SETEOLMODE, FEolMode);
}

TEditorLoader::TEditorLoader(TEditor* editor) : FEditor(editor) {}

TEditorLoader::~TEditorLoader() {
    Drop();
}

void TEditorLoader::Start(qsizetype sizeHint) {
    Drop();
    sizeHint = std::max<qsizetype>(sizeHint, 0);
    const int options =
        sizeHint > (qint64(1) << 31) - 1 ? QsciScintillaBase::SC_DOCUMENTOPTION_TEXT_LARGE : 0;
    // Scintilla's text and style buffers grow by copying themselves into a
    // new block a sixth larger, for a moment more than twice their size. Room
    // beyond the text keeps that from happening at the last piece, at the
    // first access to the whole text (which wants one byte more) and at the
    // first keys typed; pages of it never written cost no memory.
    const qsizetype room = sizeHint / 32 + 64 * 1024;
    FLoader = reinterpret_cast<ILoader*>(FEditor->SendScintilla(QsciScintillaBase::SCI_CREATELOADER,
                                                                static_cast<unsigned long>(sizeHint + room),
                                                                static_cast<long>(options)));
    FFailed = FLoader == nullptr;
}

void TEditorLoader::Append(QByteArrayView piece) {
    for (qsizetype pos = 0; FLoader && pos < piece.size(); pos += LoadChunk) {
        const std::ptrdiff_t n = std::min<std::ptrdiff_t>(LoadChunk, piece.size() - pos);
        if (FLoader->AddData(piece.data() + pos, n) != QsciScintillaBase::SC_STATUS_OK) {
            FLoader->Release();
            FLoader = nullptr;
            FFailed = true;
        }
    }
}

void TEditorLoader::Drop() {
    if (FLoader) FLoader->Release();
    if (FDocument) FEditor->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, FDocument);
    FLoader = nullptr;
    FDocument = nullptr;
    FFailed = false;
}

bool TEditorLoader::End() {
    if (FFailed || !FLoader) return false;
    FDocument = FLoader->ConvertToDocument();
    FLoader = nullptr;
    return FDocument != nullptr;
}

void TEditorLoader::Install() {
    if (!FDocument) return;
    emit FEditor->TextAboutToChange(-1, -1);
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, FDocument);
    // SETDOCPOINTER took its own reference.
    FEditor->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, FDocument);
    FDocument = nullptr;
    FEditor->AfterNewText();
}

void TEditor::SetTextBytes(const QByteArray& text) {
    TEditorLoader loader(this);
    loader.Start(text.size());
    for (qsizetype pos = 0; pos < text.size(); pos += LoadChunk) {
        const qsizetype n = std::min<qsizetype>(LoadChunk, text.size() - pos);
        loader.Append(QByteArrayView(text).sliced(pos, n));
        ReportProgress(pos + n, text.size());
    }
    if (loader.End()) {
        loader.Install();
        return;
    }
    // Out of memory in the loader: fall back to the ordinary path, which
    // still keeps NUL bytes since it passes the length.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    AfterNewText();
}

void TEditor::AfterNewText() {
    ApplyDocumentSettings();
    // The loader builds its document without undo collection; edits from here
    // on must be undoable and must move the modified flag.
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    FForcedModified = false;
    FColumnKnown.Document = nullptr; // a new document may reuse the old one's address
    AnswerStyleNeeded();
    SendScintilla(SCI_GOTOPOS, 0UL);
    emit textChanged();
    // A new document brings no line notifications of its own.
    emit linesChanged();
}

QByteArrayView TEditor::TextView() {
    const qsizetype len = TextLength();
    const char* p = reinterpret_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(p, p ? len : 0);
}

qsizetype TEditor::TextLength() const {
    return SendScintilla(SCI_GETLENGTH);
}

int TEditor::LineCount() const {
    return static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
}

QByteArray TEditor::LineBytes(int line) const {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (start < 0 || end < start) return {};
    const char* p = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return p ? QByteArray(p, end - start) : QByteArray();
}

int TEditor::CaretLine() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos))) + 1;
}

void TEditor::setWrapMode(WrapMode mode) {
    QsciScintilla::setWrapMode(mode);
    // Without wrapping QScintilla keeps only the caret line's layout: every
    // other line painted pushed it out, and a long caret line was laid out
    // whole again after each key. Keep the layouts of the lines on screen.
    if (mode == WrapNone) SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
}

int TEditor::CaretColumn() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    return static_cast<int>(ColumnOf(pos)) + 1;
}

// Scintilla counts a column from the line start on every question, and both
// the status bar and QScintilla's caret signal ask after every caret move: in
// a line of many megabytes that walk is most of a key's cost. So the last
// answer is remembered and the next one on that line counts only the
// characters in between (tabs to the next tab stop, as Scintilla does; the
// text is UTF-8, so a character is a byte that does not continue another).
qsizetype TEditor::ColumnOf(qsizetype pos) const {
    const auto characters = [](const char* text, qsizetype n) {
        // A continuation byte is 0x80 to 0xBF: as a signed byte, below -64.
        qsizetype continuations = 0, i = 0;
#ifdef __SSE2__
        // Sixteen bytes at a time, each lane counting its continuation bytes
        // for up to 255 blocks before the lanes are summed.
        const __m128i below = _mm_set1_epi8(-64);
        while (n - i >= 16) {
            __m128i lanes = _mm_setzero_si128();
            const qsizetype blocks = std::min<qsizetype>((n - i) / 16, 255);
            for (qsizetype b = 0; b < blocks; ++b, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
                lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(v, below));
            }
            const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
            continuations += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
        }
#endif
        for (; i < n; ++i)
            continuations += !IsLead(text[i]);
        return n - continuations;
    };
    const auto direct = [this](unsigned int msg, qsizetype w, qsizetype l = 0) {
        return qsizetype(ScintillaDirect(this, msg, uintptr_t(w), intptr_t(l)));
    };
    void* doc = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    const qsizetype line = direct(SCI_LINEFROMPOSITION, pos);
    const qsizetype lineStart = direct(SCI_POSITIONFROMLINE, line);
    const qsizetype lineEnd = direct(SCI_GETLINEENDPOSITION, line);
    const int tab = std::max(1, int(direct(SCI_GETTABWIDTH, 0)));
    pos = std::clamp(pos, lineStart, lineEnd);
    TColumnKnown& known = FColumnKnown;
    const bool sameLine =
        known.Document == doc && known.LineStart == lineStart && known.Tab == tab && known.Pos <= lineEnd;
    // The text of [from, to) up to Scintilla's gap: a pointer past it would
    // make Scintilla move the gap, and with it the text in between.
    const auto piece = [&direct](qsizetype from, qsizetype to) {
        const qsizetype gap = direct(SCI_GETGAPPOSITION, 0);
        if (from < gap && gap < to) to = gap;
        return QByteArrayView(reinterpret_cast<const char*>(direct(SCI_GETRANGEPOINTER, from, to - from)),
                              to - from);
    };
    // Character counts between tabs; each tab to the next stop.
    const auto forwards = [&](qsizetype from, qsizetype column) {
        while (from < pos) {
            const QByteArrayView text = piece(from, pos);
            if (!text.data()) return qsizetype(-1);
            const qsizetype t = text.indexOf('\t');
            column += characters(text.data(), t < 0 ? text.size() : t);
            if (t >= 0) column = (column / tab + 1) * tab;
            from += t < 0 ? text.size() : t + 1;
        }
        return column;
    };
    qsizetype column = -1;
    if (sameLine && pos >= known.Pos) {
        column = forwards(known.Pos, known.Column);
    } else if (sameLine && pos - lineStart > known.Pos - pos) {
        // Back on the same line: without a tab in between, fewer characters.
        column = known.Column;
        for (qsizetype from = pos; column >= 0 && from < known.Pos;) {
            const QByteArrayView text = piece(from, known.Pos);
            column = text.data() && !text.contains('\t') ? column - characters(text.data(), text.size()) : -1;
            from += text.size();
        }
    }
    // From the line start, still far faster than Scintilla's count a call
    // or two per character (an edit before the place last asked gets here).
    if (column < 0) column = forwards(lineStart, 0);
    if (column < 0) column = direct(SCI_GETCOLUMN, pos);
    known = {doc, lineStart, pos, column, tab};
    return column;
}

bool TEditor::IsModified() const {
    return FForcedModified || HasEdits();
}

bool TEditor::HasEdits() const {
    return SendScintilla(SCI_GETMODIFY) != 0;
}

void TEditor::SetModifiedFlag(bool modified) {
    // Scintilla only knows "at the save point", which an undo can reach again;
    // a set flag is kept here.
    const bool was = IsModified();
    FForcedModified = modified;
    if (!modified)
        SendScintilla(SCI_SETSAVEPOINT); // Scintilla reports this change itself
    else if (!was)
        emit modificationChanged(true);
}

void TEditor::ClearUndoHistory() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

void TEditor::SetLineEndingKind(int kind) {
    // LF CR documents are edited with LF and get their pairs back on saving.
    static constexpr int modes[4] = {SC_EOL_CRLF, SC_EOL_LF, SC_EOL_CR, SC_EOL_LF};
    FEolMode = modes[(kind >= 0 && kind < 4) ? kind : 0];
    SendScintilla(SCI_SETEOLMODE, FEolMode);
}

void TEditor::SetEditorFont(const QString& name, int pixelHeight, int styleBits) {
    QFont f;
    if (!name.isEmpty() && QFontDatabase::hasFamily(name))
        f.setFamily(name);
    else
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFixedPitch(true);
    // QScintilla takes the point size only; a pixel-sized font reaches it as
    // -1 pt. Convert with the screen's logical resolution.
    if (pixelHeight > 0) f.setPointSizeF(pixelHeight * 72.0 / std::max(1, logicalDpiY()));
    f.setBold(styleBits & 1);
    f.setItalic(styleBits & 2);
    f.setUnderline(styleBits & 4);
    f.setStrikeOut(styleBits & 8);
    setFont(f);
    // Without a lexer QScintilla takes the font for the default style only;
    // copy it to every style so that the whole text follows.
    SendScintilla(SCI_STYLECLEARALL);
}

int TEditor::FontStyleBits() const {
    const QFont f = font();
    return (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
}

void TEditor::SetFontPixelHeight(int pixelHeight) {
    SetEditorFont(font().family(), pixelHeight, FontStyleBits());
}

void TEditor::RemoveKeyBinding(int key) {
    QsciCommandSet* cmds = standardCommands();
    while (QsciCommand* cmd = cmds->boundTo(key)) {
        if (cmd->key() == key)
            cmd->setKey(0);
        else
            cmd->setAlternateKey(0);
    }
}

QStringList DroppedLocalFiles(const QMimeData* mime) {
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    // The URL carries the name's bytes; toLocalFile would turn those that are
    // not UTF-8 into U+FFFD.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out.append(FileNameFromUrl(url));
    return out;
}

void TEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedLocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedLocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void TEditor::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        emit FilesDropped(files);
        return;
    }
    QsciScintilla::dropEvent(event);
}

namespace {
bool RunHook(const std::function<bool(TEditorCommand)>& hook, TEditorCommand command) {
    return hook && hook(command);
}
} // namespace

void TEditor::paste() {
    if (!RunHook(CommandHook, TEditorCommand::Paste)) QsciScintilla::paste();
}

void TEditor::copy() {
    if (!RunHook(CommandHook, TEditorCommand::Copy)) QsciScintilla::copy();
}

void TEditor::cut() {
    if (!RunHook(CommandHook, TEditorCommand::Cut)) QsciScintilla::cut();
}

void TEditor::keyPressEvent(QKeyEvent* event) {
    if (CommandHook) {
        // Look the key up the way the editor's own bindings are written, so
        // that whatever key a command is bound to passes through the hook.
        int key = event->key();
        Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
        if (key == Qt::Key_Enter) key = Qt::Key_Return;
        if (key == Qt::Key_Backtab) {
            key = Qt::Key_Tab;
            mods |= Qt::ShiftModifier;
        }
        std::optional<TEditorCommand> command;
        if (QsciCommand* cmd = standardCommands()->boundTo(key | int(mods))) {
            switch (cmd->command()) {
            case QsciCommand::Paste:
                command = TEditorCommand::Paste;
                break;
            case QsciCommand::SelectionCopy:
                command = TEditorCommand::Copy;
                break;
            case QsciCommand::SelectionCut:
                command = TEditorCommand::Cut;
                break;
            case QsciCommand::Newline:
                command = TEditorCommand::NewLine;
                break;
            case QsciCommand::Backtab:
                command = TEditorCommand::BackTab;
                break;
            default:
                break;
            }
        }
        if (command && CommandHook(*command)) {
            event->accept();
            return;
        }
    }
    QsciScintilla::keyPressEvent(event);
}

void TEditor::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0) emit ZoomRequested(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QsciScintilla::wheelEvent(event);
}

qsizetype TEditor::LineStart(int line) const {
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

qsizetype TEditor::LineEnd(int line) const {
    return SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
}

qsizetype TEditor::PositionOf(int line, int col) const {
    const qsizetype start = LineStart(line - 1);
    if (start < 0) return TextLength();
    return std::min(start + std::max(col, 1) - 1, LineEnd(line - 1));
}

qsizetype TEditor::PositionOfColumn(int line, int column) const {
    return SendScintilla(SCI_FINDCOLUMN, static_cast<unsigned long>(std::max(line, 1) - 1),
                         static_cast<long>(std::max(column, 1) - 1));
}

int TEditor::LineOfPosition(qsizetype pos) const {
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}

qsizetype TEditor::CaretPosition() const {
    return SendScintilla(SCI_GETCURRENTPOS);
}

void TEditor::SelectRange(qsizetype anchor, qsizetype caret) {
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), static_cast<long>(caret));
    SendScintilla(SCI_SCROLLCARET);
}

QByteArray TEditor::SelectedBytes() const {
    const qsizetype a = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype b = SendScintilla(SCI_GETSELECTIONEND);
    if (b <= a) return {};
    const char* p = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), static_cast<long>(b - a)));
    return p ? QByteArray(p, b - a) : QByteArray();
}

qsizetype TEditor::SelectionStart() const {
    return SendScintilla(SCI_GETSELECTIONSTART);
}

qsizetype TEditor::SelectionEnd() const {
    return SendScintilla(SCI_GETSELECTIONEND);
}

bool TEditor::SelectionOnOneLine() const {
    const qsizetype a = SendScintilla(SCI_GETSELECTIONSTART);
    const qsizetype b = SendScintilla(SCI_GETSELECTIONEND);
    return b > a && LineOfPosition(a) == LineOfPosition(b);
}

void TEditor::VisibleLines(int& first, int& last) const {
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN);
    first = static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible)));
    last = static_cast<int>(
        SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible + onScreen + 1)));
    last = std::min(last, LineCount() - 1);
}

QList<TEditor::TSpan> TEditor::VisibleSpans(qsizetype margin) const {
    QList<TSpan> spans;
    int first = 0, last = 0;
    VisibleLines(first, last);
    auto at = [this](int x, int y) {
        return qsizetype(
            SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x), static_cast<long>(y)));
    };
    auto charStart = [this](qsizetype pos) {
        while (pos > 0 && (SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(pos)) & 0xC0) == 0x80)
            --pos;
        return pos;
    };
    bool run = false; // the last span holds whole short lines up to the previous one
    for (int line = first; line <= last; ++line) {
        const qsizetype start = LineStart(line);
        const qsizetype end = LineEnd(line);
        if (end - start < LongLineBytes) {
            if (run)
                spans.last().To = end;
            else
                spans.append({start, end, line});
            run = true;
            continue;
        }
        run = false;
        // The part between the screen's top left and bottom right corners,
        // wrapped or scrolled sideways alike. The margin keeps a hit that is
        // cut off at the edges of the part far off screen.
        // Without wrapping the line's end is at its start's height: asking
        // for the end's point would lay out the whole line.
        const long top = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start));
        const bool wraps = SendScintilla(SCI_GETWRAPMODE) != SC_WRAP_NONE;
        const long bottom =
            (wraps ? SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(end)) : top) +
            SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line)) - 1;
        qsizetype from = at(0, std::max(0L, top));
        qsizetype to = at(viewport()->width(), std::min(long(viewport()->height()) - 1, bottom));
        if (from < start || from > end) from = start;
        if (to < from || to > end) to = end;
        from = charStart(std::max(start, from - margin));
        to = std::min(end, to + margin);
        if (to < end) to = charStart(to);
        spans.append({from, to, line});
    }
    return spans;
}

QByteArrayView TEditor::LinesView(int first, int last) const {
    return TextRange(LineStart(first), LineEnd(last));
}

QByteArrayView TEditor::TextRange(qsizetype start, qsizetype end) const {
    if (start < 0 || end <= start) return {};
    const char* p = reinterpret_cast<const char*>(SendScintilla(
        SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(end - start)));
    return p ? QByteArrayView(p, end - start) : QByteArrayView();
}

void TEditor::ReplaceRange(qsizetype start, qsizetype end, QByteArrayView text) {
    TUndoGroup group(this);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(end));
    // Scintilla asserts on a null text, even for nothing.
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.data() ? text.data() : "");
}

void TEditor::ReplaceRangeKeepingView(qsizetype start, qsizetype end, QByteArrayView text) {
    const qsizetype caret = CaretPosition();
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    ReplaceRange(start, end, text);
    // The old offset may now fall inside a character or between CR and LF,
    // where the next keystroke would split it: step back to where it begins.
    const qsizetype keep = std::min(caret, TextLength());
    const qsizetype whole = SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(keep + 1));
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(whole));
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstVisible));
}

TEditor::TViewPlace TEditor::ViewPlace() const {
    return {CaretLine() - 1, CaretColumn() - 1, static_cast<long>(SendScintilla(SCI_GETFIRSTVISIBLELINE))};
}

void TEditor::RestoreViewPlace(const TViewPlace& place) {
    const int line = std::max(0, std::min(place.Line, LineCount() - 1));
    const qsizetype pos =
        SendScintilla(SCI_FINDCOLUMN, static_cast<unsigned long>(line), static_cast<long>(place.Column));
    SelectRange(pos, pos);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(place.FirstVisible));
}

void TEditor::DefineIndicator(int indicator, int style, const QColor& color, int alpha, int outlineAlpha,
                              bool under) {
    const auto ind = static_cast<unsigned long>(indicator);
    SendScintilla(SCI_INDICSETSTYLE, ind, long(style));
    SendScintilla(SCI_INDICSETFORE, ind, color);
    SendScintilla(SCI_INDICSETALPHA, ind, long(alpha));
    SendScintilla(SCI_INDICSETOUTLINEALPHA, ind, long(outlineAlpha));
    SendScintilla(SCI_INDICSETUNDER, ind, long(under));
}

void TEditor::ApplySchemeText(const TThemeColors& scheme) {
    // With no highlighter attached the default style is the one that counts.
    setLexer(nullptr);
    const QColor bg = ToQColor(scheme.EditorBg);
    const QColor fg = ToQColor(scheme.EditorFg);
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, bg);
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, fg);
    setPaper(bg);
    setColor(fg);
    ResetStyles();
}

void TEditor::ApplySchemeView(const TThemeColors& scheme) {
    const QColor fg = ToQColor(scheme.EditorFg);
    const QColor gutter = ToQColor(scheme.GutterBg);
    setCaretForegroundColor(fg);
    setSelectionBackgroundColor(ToQColor(scheme.SelectionBg));
    setSelectionForegroundColor(ToQColor(scheme.SelectionFg));
    setMarginsBackgroundColor(gutter);
    setMarginsForegroundColor(fg);
    setFoldMarginColors(gutter, gutter);
    setEdgeColor(ToQColor(scheme.MarginColor));
    markerDefine(QsciScintilla::Background, MarkFoundLine);
    setMarkerBackgroundColor(ToQColor(scheme.FoundLineBg), MarkFoundLine);
    DefineIndicator(IndicFoundText, INDIC_TEXTFORE, ToQColor(scheme.FoundLineFg), 255, 255, false);
    DefineIndicator(IndicSearch, INDIC_STRAIGHTBOX, ToQColor(scheme.FoundLineBg), 255, 255, true);
}

void TEditor::ApplyWordHighlightColors(const TThemeColors& scheme) {
    DefineIndicator(IndicWordFill, INDIC_STRAIGHTBOX, ToQColor(scheme.WordHlBg), 255, 0, true);
    DefineIndicator(IndicWordFrame, INDIC_BOX, ToQColor(scheme.WordHlFrame), 255, 255, false);
}

void TEditor::ResetStyles() {
    SendScintilla(SCI_STYLECLEARALL);
}

int TEditor::LineNumberTextWidth(const QByteArray& text) const {
    return int(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, text.constData()));
}

void TEditor::ClearIndicator(int indicator, qsizetype from, qsizetype to) {
    if (to <= from) return;
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    SendScintilla(SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), static_cast<long>(to - from));
}

void TEditor::FillIndicator(int indicator, qsizetype from, qsizetype length) {
    if (length <= 0) return;
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), static_cast<long>(length));
}

TUndoGroup::TUndoGroup(TEditor* editor) : FEditor(editor) {
    FEditor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
}
TUndoGroup::~TUndoGroup() {
    FEditor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
}
