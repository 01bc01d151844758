// SPDX-License-Identifier: GPL-3.0-or-later
// Highlighter for JSON: each line on its own, styled by TJSONScanner, one
// style per token kind.
#pragma once

#include "editor/uSynCustomHighlighter.h"

class TSynJSONSyn : public TSynCustomHighlighter {
    Q_OBJECT
public:
    explicit TSynJSONSyn(QObject* parent = nullptr);

    const char* language() const override;
    // The style's caption, as shown to the user.
    QString description(int style) const override;
    // The name the style's settings are kept under; differs from the caption
    // only for literals, which are stored as "Keyword".
    static QString StoredName(int style);

    using QsciLexer::defaultColor;
    using QsciLexer::defaultFont;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;

    bool HasForeground(int style) const override;
    int StyleCount() const override;

    void styleText(int start, int end) override;
};
