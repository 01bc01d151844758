// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces both own highlighters share: their table of style attributes and
// reading one line of the editor's text in place.
#pragma once

#include "editor/uAppearance.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArrayView>
#include <QColor>
#include <QFont>

namespace SynSupport {

struct TAttribute {
    const char* Caption;
    const char* StoredName;
    qint64 Color; // 0x00BBGGRR, or -1 for none: the lexer's default colour
    bool Bold, Italic, Underline;
};

inline QColor ColorOf(qint64 bgr) {
    return ToQColor(TColor(bgr));
}

// The attribute's font flags on top of the lexer's font: a bold editor font
// stays bold in every style.
inline QFont FontOf(QFont font, const TAttribute& a) {
    if (a.Bold) font.setBold(true);
    if (a.Italic) font.setItalic(true);
    if (a.Underline) font.setUnderline(true);
    return font;
}

// Where a line's text and its line break lie in the document.
struct TLineSpan {
    long Start = 0; // first byte
    long End = 0;   // end of the text, before the line break
    long Next = 0;  // start of the following line (document end for the last)
};

inline long LineCount(QsciScintilla* ed) {
    return ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
}

inline long LineOf(QsciScintilla* ed, long pos) {
    return ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
}

inline TLineSpan SpanOf(QsciScintilla* ed, long line, long lineCount) {
    TLineSpan s;
    s.Start = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    s.End = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    s.Next = line + 1 < lineCount ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                      static_cast<unsigned long>(line + 1))
                                  : ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return s;
}

// The line's text in the editor's own buffer, without a copy; valid until
// the text changes (styling does not change it).
inline QByteArrayView TextOf(QsciScintilla* ed, const TLineSpan& s) {
    const long len = s.End - s.Start;
    if (len <= 0) return {};
    const char* p = reinterpret_cast<const char*>(
        ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(s.Start), len));
    return p ? QByteArrayView(p, len) : QByteArrayView();
}

} // namespace SynSupport
