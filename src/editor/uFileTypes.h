// SPDX-License-Identifier: GPL-3.0-or-later
// File types by name: which highlighter, which name in the title. Plain data;
// the highlighter objects themselves are made in uHighlighters.
#pragma once

#include "editor/uTheme.h"

#include <QString>

enum class THighlighterKind {
    None,
    Pascal,
    LFM,
    Cpp,
    Java,
    HTML,
    XML,
    CSS,
    JavaScript,
    JSON,
    Markdown,
    Python,
    SQL,
    INI,
    Batch,
    Shell,
    PHP,
    Diff,
    Perl,
    TeX,
    VisualBasic,
    PO
};

struct TFileType {
    THighlighterKind Kind = THighlighterKind::None;
    QString Name = QStringLiteral("Text"); // shown in the title: "notes.md - Mirvel [Markdown]"
};

// The extension of the last path component, ASCII-lower-cased, without its
// dot; for a name without extension the whole lower-cased name, recognised
// only for "commit_editmsg", "merge_msg" and "tag_editmsg" (else empty).
QString FileTypeKey(const QString& fileName);
TFileType FileTypeFor(const QString& fileName);

// Dark schemes brighten a highlighter's dark foreground colours: with the
// luminance (299 R + 587 G + 114 B) / 1000 below 150, every channel c
// becomes c + (255 - c) * 60 / 100; brighter colours stay.
TColor BrightenForDark(TColor color);
