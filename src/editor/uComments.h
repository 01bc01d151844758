// SPDX-License-Identifier: GPL-3.0-or-later
// Comment tokens by file name, for the toggle-comment command.
#pragma once

#include <QByteArray>
#include <QString>

struct TCommentStyle {
    QByteArray LineComment; // "//"; empty for block styles
    QByteArray BlockStart;  // "<!--"; empty for line styles
    QByteArray BlockEnd;    // "-->"
    bool operator==(const TCommentStyle&) const = default;
};

// A line style from a token, with bytes below 33 cut from both ends.
TCommentStyle LineCommentStyle(QByteArrayView token);
bool HasComment(const TCommentStyle& style);
// From the file name alone (see FileTypeKey); empty for unknown types.
TCommentStyle CommentStyleFor(const QString& fileName);
