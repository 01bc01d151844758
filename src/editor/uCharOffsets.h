// SPDX-License-Identifier: GPL-3.0-or-later
// Character offsets of the editor's byte positions. Assistive technology
// counts text in characters (Unicode code points, as AT-SPI does), Scintilla
// in bytes of UTF-8. Counting from the start of the document walks every byte
// before the position, which on a large file costs seconds per caret move;
// here an offset costs a look-up in Scintilla's per-line character index plus
// a walk from the nearest known point on the same line: the line start, or
// one of a few points remembered inside long lines (a 20 MB file may be a
// single line).
#pragma once

#include <QMetaObject>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <vector>

class QsciScintillaBase;

// Sends msg to the editor's Scintilla directly. This program defines
// QsciScintillaBase::SendScintilla(unsigned int, unsigned long, long) itself
// (see uEditorAccessible.cpp); this is the way past that definition.
intptr_t ScintillaDirect(const QsciScintillaBase* editor, unsigned int msg, uintptr_t wParam = 0,
                         intptr_t lParam = 0);

class TCharOffsets {
public:
    explicit TCharOffsets(QsciScintillaBase* editor);
    ~TCharOffsets();
    TCharOffsets(const TCharOffsets&) = delete;
    TCharOffsets& operator=(const TCharOffsets&) = delete;

    // Characters before byte position pos, counted the way Scintilla counts
    // them (an invalid byte is one character); a position inside a character
    // counts up to that character's start.
    qsizetype OffsetOf(qsizetype pos);
    // The byte position where character offset begins; the document's length
    // for an offset at or past the end.
    qsizetype PositionOf(qsizetype offset);
    qsizetype CharacterCount();
    // Characters from one character start to a later position, and the
    // position chars characters on (or back) from a character start, 0 past
    // either end: walks, for spans whose text is wanted anyway.
    qsizetype Between(qsizetype from, qsizetype to) const;
    qsizetype Advance(qsizetype from, qsizetype chars) const;

    // Bytes Scintilla walked to count characters, for any editor and any
    // asker, since start: tests check that the work per question does not
    // grow with the document.
    static qint64 BytesWalked();
    static void AddBytesWalked(qint64 bytes);

private:
    struct TKnown {
        qsizetype Pos;
        qsizetype Offset;
        quint64 Used;
    };
    struct TChange {
        qsizetype Pos;
        qsizetype Length;
        bool Insert;
    };
    // Scintilla without the library's SendScintilla (see uEditorAccessible.cpp).
    intptr_t Sci(unsigned int msg, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    void Prepare(bool index);
    void Modified(qsizetype pos, qsizetype length, int type);
    void KeepCloseBy(qsizetype pos);
    bool IndexHoldsAround(const TChange& change);
    void Forget(qsizetype after);
    void Remember(qsizetype pos, qsizetype offset);
    bool IsCharStart(qsizetype pos) const;
    qsizetype Count(qsizetype from, qsizetype to) const;
    qsizetype Move(qsizetype from, qsizetype chars) const;

    QsciScintillaBase* FEditor;
    QMetaObject::Connection FWatch;
    void* FDocument = nullptr;
    std::vector<TKnown> FKnown;
    quint64 FClock = 0;
    // A change after which Scintilla's index may be wrong, to check on the
    // next question; or more than one, to rebuild the index for.
    std::optional<TChange> FSuspect;
    bool FRebuild = false;
};
