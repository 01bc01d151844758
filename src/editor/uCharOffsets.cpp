// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uCharOffsets.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstdlib>

namespace {
using TSci = QsciScintillaBase;
constexpr uintptr_t Utf32 = TSci::SC_LINECHARACTERINDEX_UTF32;
// Walks this short cost less than remembering their ends is worth.
constexpr qsizetype NearBytes = 4096;
constexpr qsizetype NearChars = NearBytes / 4;
constexpr std::size_t MaxKnown = 32;
// Scintilla decodes a character from its first byte and at most three more,
// so a change at pos can alter only the characters that start less than
// Reach bytes before it; the ones before keep their decoding.
constexpr qsizetype Reach = 3;
qint64 GBytesWalked = 0;
using TDirectFunction = intptr_t (*)(intptr_t, unsigned int, uintptr_t, intptr_t);
} // namespace

intptr_t ScintillaDirect(const QsciScintillaBase* editor, unsigned int msg, uintptr_t wParam,
                         intptr_t lParam) {
    // One function serves every editor; the pointer names the editor.
    static const auto direct =
        reinterpret_cast<TDirectFunction>(editor->SendScintillaPtrResult(TSci::SCI_GETDIRECTFUNCTION));
    const auto self = reinterpret_cast<intptr_t>(editor->SendScintillaPtrResult(TSci::SCI_GETDIRECTPOINTER));
    return direct(self, msg, wParam, lParam);
}

TCharOffsets::TCharOffsets(QsciScintillaBase* editor) : FEditor(editor) {
    FWatch = QObject::connect(editor, &QsciScintillaBase::SCN_MODIFIED, editor,
                              [this](int pos, int type, const char*, int length, int, int, int, int, int,
                                     int) { Modified(pos, length, type); });
}

TCharOffsets::~TCharOffsets() {
    QObject::disconnect(FWatch);
}

qint64 TCharOffsets::BytesWalked() {
    return GBytesWalked;
}

void TCharOffsets::AddBytesWalked(qint64 bytes) {
    GBytesWalked += bytes;
}

intptr_t TCharOffsets::Sci(unsigned int msg, uintptr_t wParam, intptr_t lParam) const {
    return ScintillaDirect(FEditor, msg, wParam, lParam);
}

void TCharOffsets::Prepare(bool index) {
    void* doc = FEditor->SendScintillaPtrResult(TSci::SCI_GETDOCPOINTER);
    if (doc != FDocument) {
        FKnown.clear();
        FDocument = doc;
    }
    if ((Sci(TSci::SCI_GETLINECHARACTERINDEX) & Utf32) == 0) {
        // Built on the first question past the first line, as it costs a
        // walk over the whole document; Scintilla keeps it up to date after.
        FSuspect.reset();
        FRebuild = false;
        if (index) {
            Sci(TSci::SCI_ALLOCATELINECHARACTERINDEX, Utf32);
            GBytesWalked += Sci(TSci::SCI_GETLENGTH);
        }
        return;
    }
    if (FRebuild || (FSuspect && !IndexHoldsAround(*FSuspect))) {
        Sci(TSci::SCI_RELEASELINECHARACTERINDEX, Utf32);
        Sci(TSci::SCI_ALLOCATELINECHARACTERINDEX, Utf32);
        GBytesWalked += Sci(TSci::SCI_GETLENGTH);
    }
    FSuspect.reset();
    FRebuild = false;
}

// Whether the index still gives every line touched by the change the
// characters the line has.
bool TCharOffsets::IndexHoldsAround(const TChange& change) {
    const qsizetype length = Sci(TSci::SCI_GETLENGTH);
    const intptr_t first = Sci(TSci::SCI_LINEFROMPOSITION, std::max<qsizetype>(0, change.Pos - 1));
    const intptr_t last = std::min<intptr_t>(
        Sci(TSci::SCI_GETLINECOUNT) - 1,
        Sci(TSci::SCI_LINEFROMPOSITION, std::min(length, change.Pos + (change.Insert ? change.Length : 0))) +
            1);
    for (intptr_t line = first; line <= last; ++line) {
        const qsizetype chars = Sci(TSci::SCI_INDEXPOSITIONFROMLINE, line + 1, Utf32) -
                                Sci(TSci::SCI_INDEXPOSITIONFROMLINE, line, Utf32);
        if (chars != Count(Sci(TSci::SCI_POSITIONFROMLINE, line), Sci(TSci::SCI_POSITIONFROMLINE, line + 1)))
            return false;
    }
    return true;
}

// A byte that is not a UTF-8 continuation byte always starts a character, as
// no character takes it as one of its own. A stray continuation byte may
// start one too, but that depends on the bytes before it.
bool TCharOffsets::IsCharStart(qsizetype pos) const {
    const auto byte = static_cast<unsigned char>(Sci(TSci::SCI_GETCHARAT, pos));
    return (byte & 0xC0) != 0x80;
}

qsizetype TCharOffsets::Count(qsizetype from, qsizetype to) const {
    GBytesWalked += to - from;
    return Sci(TSci::SCI_COUNTCHARACTERS, from, to);
}

qsizetype TCharOffsets::Move(qsizetype from, qsizetype chars) const {
    const qsizetype pos = Sci(TSci::SCI_POSITIONRELATIVE, from, chars);
    GBytesWalked += std::abs(pos - from);
    return pos;
}

qsizetype TCharOffsets::OffsetOf(qsizetype pos) {
    Prepare(false);
    pos = std::clamp<qsizetype>(pos, 0, Sci(TSci::SCI_GETLENGTH));
    // Counting backwards needs pos at a character start, as counting
    // forwards would have reached it.
    const bool charStart = IsCharStart(pos);
    // From the start of the document or the nearest known point ...
    qsizetype fromPos = 0;
    qsizetype fromOffset = 0;
    qsizetype distance = pos;
    TKnown* best = nullptr;
    for (TKnown& k : FKnown) {
        if (k.Pos > pos && !charStart) continue;
        const qsizetype d = std::abs(pos - k.Pos);
        if (d < distance) {
            best = &k;
            distance = d;
        }
    }
    // ... or, when both are far, the start of the line, from the index.
    const intptr_t line = distance > NearBytes ? Sci(TSci::SCI_LINEFROMPOSITION, pos) : 0;
    if (line > 0) {
        Prepare(true);
        const qsizetype lineStart = Sci(TSci::SCI_POSITIONFROMLINE, line);
        if (pos - lineStart < distance) {
            best = nullptr;
            fromPos = lineStart;
            fromOffset = Sci(TSci::SCI_INDEXPOSITIONFROMLINE, line, Utf32);
            distance = pos - lineStart;
        }
    }
    qsizetype offset;
    if (best) {
        best->Used = ++FClock;
        offset =
            best->Pos > pos ? best->Offset - Count(pos, best->Pos) : best->Offset + Count(best->Pos, pos);
    } else {
        offset = fromOffset + Count(fromPos, pos);
    }
    if (distance > NearBytes && charStart) Remember(pos, offset);
    return offset;
}

qsizetype TCharOffsets::PositionOf(qsizetype offset) {
    if (offset <= 0) return 0;
    Prepare(false);
    // From the start of the document or the nearest known point ...
    qsizetype fromPos = 0;
    qsizetype fromOffset = 0;
    qsizetype distance = offset;
    TKnown* best = nullptr;
    for (TKnown& k : FKnown) {
        const qsizetype d = std::abs(offset - k.Offset);
        if (d < distance) {
            best = &k;
            distance = d;
        }
    }
    // ... or, when both are far, the start of the line, from the index.
    if (distance > NearChars) {
        if (offset >= CharacterCount()) return Sci(TSci::SCI_GETLENGTH);
        const intptr_t line = Sci(TSci::SCI_LINEFROMINDEXPOSITION, offset, Utf32);
        const qsizetype lineOffset = Sci(TSci::SCI_INDEXPOSITIONFROMLINE, line, Utf32);
        if (offset - lineOffset < distance) {
            best = nullptr;
            fromPos = Sci(TSci::SCI_POSITIONFROMLINE, line);
            fromOffset = lineOffset;
            distance = offset - lineOffset;
        }
    }
    if (best) {
        best->Used = ++FClock;
        fromPos = best->Pos;
        fromOffset = best->Offset;
    }
    // Scintilla answers 0 for a move past the end; 0 is no answer here.
    const qsizetype pos = Move(fromPos, offset - fromOffset);
    if (pos == 0) return Sci(TSci::SCI_GETLENGTH);
    if (distance > NearChars && IsCharStart(pos)) Remember(pos, offset);
    return pos;
}

qsizetype TCharOffsets::Between(qsizetype from, qsizetype to) const {
    return Count(from, to);
}

qsizetype TCharOffsets::Advance(qsizetype from, qsizetype chars) const {
    return Move(from, chars);
}

qsizetype TCharOffsets::CharacterCount() {
    Prepare(true);
    return Sci(TSci::SCI_INDEXPOSITIONFROMLINE, Sci(TSci::SCI_GETLINECOUNT), Utf32);
}

void TCharOffsets::Remember(qsizetype pos, qsizetype offset) {
    for (TKnown& k : FKnown)
        if (k.Pos == pos) {
            k.Used = ++FClock;
            return;
        }
    if (FKnown.size() < MaxKnown) {
        FKnown.push_back({pos, offset, ++FClock});
        return;
    }
    auto oldest = std::min_element(FKnown.begin(), FKnown.end(),
                                   [](const TKnown& a, const TKnown& b) { return a.Used < b.Used; });
    *oldest = {pos, offset, ++FClock};
}

void TCharOffsets::Forget(qsizetype after) {
    std::erase_if(FKnown, [after](const TKnown& k) { return k.Pos > after; });
}

void TCharOffsets::Modified(qsizetype pos, qsizetype length, int type) {
    if (type & (TSci::SC_MOD_INSERTTEXT | TSci::SC_MOD_DELETETEXT)) {
        // Already handled when announced; this only matters if it was not.
        if (!FKnown.empty()) Forget(pos - Reach);
        return;
    }
    if (!(type & (TSci::SC_MOD_BEFOREINSERT | TSci::SC_MOD_BEFOREDELETE))) return;
    if (!FKnown.empty()) KeepCloseBy(pos);
    // Scintilla's index comes out wrong after some changes right after a CR
    // (those that split or join a CR LF pair, among others); the byte before
    // the change is the same after it.
    if (pos > 0 && static_cast<char>(Sci(TSci::SCI_GETCHARAT, pos - 1)) == '\r') {
        if (FSuspect) FRebuild = true;
        FSuspect = TChange{pos, length, (type & TSci::SC_MOD_BEFOREINSERT) != 0};
    } else if (FSuspect) {
        FRebuild = true; // this change moves what was to be checked
    }
}

void TCharOffsets::KeepCloseBy(qsizetype pos) {
    if (FEditor->SendScintillaPtrResult(TSci::SCI_GETDOCPOINTER) != FDocument) {
        FKnown.clear();
        return;
    }
    // Typing keeps a known point at the caret, right where the change is:
    // move it back to a character the change cannot touch, so that the next
    // question about the caret still starts close by.
    const bool closeBy = std::any_of(FKnown.begin(), FKnown.end(), [pos](const TKnown& k) {
        return k.Pos > pos - Reach && k.Pos - pos <= NearBytes;
    });
    const qsizetype lineStart = Sci(TSci::SCI_POSITIONFROMLINE, Sci(TSci::SCI_LINEFROMPOSITION, pos));
    if (closeBy && pos - lineStart > 2 * NearBytes) {
        qsizetype q = pos;
        for (int i = 0; i < Reach; ++i)
            q = Sci(TSci::SCI_POSITIONBEFORE, q);
        while (q > lineStart && !IsCharStart(q))
            q = Sci(TSci::SCI_POSITIONBEFORE, q);
        if (q > lineStart) {
            const qsizetype offset = OffsetOf(q);
            Forget(q);
            Remember(q, offset);
            return;
        }
    }
    Forget(pos - Reach);
}
