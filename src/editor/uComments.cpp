// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uComments.h"

#include "editor/uFileTypes.h"

#include <algorithm>
#include <string_view>

namespace {

struct TCommentRow {
    std::string_view Keys[18]; // unused slots stay empty; an empty key never gets here
    const char* Line;
    const char* BlockStart;
    const char* BlockEnd;
};

// First match wins; types not listed (form files, diffs, unknown) have no comment.
constexpr TCommentRow CommentRows[] = {
    {{"commit_editmsg", "merge_msg", "tag_editmsg"}, "#", "", ""},
    {{"pas", "inc", "dpr", "dpk", "c", "cpp", "cc", "cxx", "h", "hpp", "lpr", "java", "js", "pp", "php",
      "php3", "phtml", "ts"},
     "//",
     "",
     ""},
    {{"json"}, "//", "", ""}, // JSON has no comments; "//" is what JSONC and most tools accept
    {{"bash", "pl", "pm", "po", "pot"}, "#", "", ""},
    {{"py", "pyw", "sh"}, "#", "", ""},
    {{"cfg", "conf", "desktop", "ini"}, ";", "", ""},
    {{"bat", "cmd"}, "REM", "", ""},
    {{"sql"}, "--", "", ""},
    {{"tex", "sty"}, "%", "", ""},
    {{"bas", "frm", "vb"}, "'", "", ""},
    {{"html", "htm", "md", "markdown", "mkd", "resx", "svg", "xhtml", "xml", "xsd", "xsl"},
     "",
     "<!--",
     "-->"},
    {{"css"}, "", "/*", "*/"},
};

} // namespace

TCommentStyle LineCommentStyle(QByteArrayView token) {
    qsizetype from = 0, to = token.size();
    while (from < to && quint8(token[from]) < 33)
        ++from;
    while (to > from && quint8(token[to - 1]) < 33)
        --to;
    return {token.sliced(from, to - from).toByteArray(), {}, {}};
}

bool HasComment(const TCommentStyle& style) {
    return !style.LineComment.isEmpty() || !style.BlockStart.isEmpty();
}

TCommentStyle CommentStyleFor(const QString& fileName) {
    const QByteArray key = FileTypeKey(fileName).toUtf8(); // table keys are ASCII: UTF-8 compares exactly
    if (key.isEmpty()) return {};
    const std::string_view k(key.constData(), size_t(key.size()));
    for (const TCommentRow& row : CommentRows)
        if (std::ranges::find(row.Keys, k) != std::end(row.Keys))
            return {QByteArray(row.Line), QByteArray(row.BlockStart), QByteArray(row.BlockEnd)};
    return {};
}
