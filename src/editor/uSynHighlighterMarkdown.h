// SPDX-License-Identifier: GPL-3.0-or-later
// Highlighter for Markdown, styled by TMarkdownScanner. Whether a line lies
// in a fenced code block depends on the lines above it: each line's state in
// the editor holds the scanner's range at the end of that line, so styling
// can start at any line, and a fence opened or closed restyles the lines
// after it up to where their stored state is right again.
#pragma once

#include "editor/uSynCustomHighlighter.h"

class TSynMarkdownSyn : public TSynCustomHighlighter {
    Q_OBJECT
public:
    explicit TSynMarkdownSyn(QObject* parent = nullptr);

    const char* language() const override;
    QString description(int style) const override;
    // The name the style's settings are kept under (the caption).
    static QString StoredName(int style);

    using QsciLexer::defaultColor;
    using QsciLexer::defaultFont;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;

    bool HasForeground(int style) const override;
    int StyleCount() const override;

    void styleText(int start, int end) override;
};
