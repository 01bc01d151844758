// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uFileTypes.h"

#include "core/uAscii.h"

#include <algorithm>
#include <string_view>

namespace {

// std::ranges::find over Keys scans all six slots, the empty ones too, so a row needs no count of
// its used keys.
struct TFileTypeRow {
    std::string_view Keys[6]; // unused slots stay empty; an empty key never gets here
    THighlighterKind Kind;
    const char* Name;
};

// First match wins. The git message names have no extension: their key is the
// whole name.
constexpr TFileTypeRow FileTypeRows[] = {
    {{"commit_editmsg", "merge_msg", "tag_editmsg"}, THighlighterKind::Markdown, "Markdown"},
    {{"pas", "inc", "dpr", "dpk", "lpr", "pp"}, THighlighterKind::Pascal, "Pascal"},
    {{"dfm", "lfm", "lpk", "lpi", "lps"}, THighlighterKind::LFM, "LFM"},
    {{"c", "cpp", "cc", "cxx", "h", "hpp"}, THighlighterKind::Cpp, "C/C++"},
    {{"java"}, THighlighterKind::Java, "Java"},
    {{"html", "htm", "xhtml"}, THighlighterKind::HTML, "HTML"},
    {{"svg", "resx", "xml", "xsd", "xsl"}, THighlighterKind::XML, "XML"},
    {{"css"}, THighlighterKind::CSS, "CSS"},
    {{"js", "ts"}, THighlighterKind::JavaScript, "JavaScript"},
    {{"json"}, THighlighterKind::JSON, "JSON"},
    {{"md", "markdown", "mkd"}, THighlighterKind::Markdown, "Markdown"},
    {{"py", "pyw"}, THighlighterKind::Python, "Python"},
    {{"sql"}, THighlighterKind::SQL, "SQL"},
    {{"cfg", "conf", "desktop", "ini"}, THighlighterKind::INI, "INI"},
    {{"bat", "cmd"}, THighlighterKind::Batch, "Batch"},
    {{"bash", "sh"}, THighlighterKind::Shell, "Shell"},
    {{"php", "php3", "phtml"}, THighlighterKind::PHP, "PHP"},
    {{"diff", "patch"}, THighlighterKind::Diff, "Diff"},
    {{"pl", "pm"}, THighlighterKind::Perl, "Perl"},
    {{"sty", "tex"}, THighlighterKind::TeX, "TeX"},
    {{"bas", "frm", "vb"}, THighlighterKind::VisualBasic, "Visual Basic"},
    {{"po", "pot"}, THighlighterKind::PO, "PO"},
};

} // namespace

// lastIndexOf returns -1 when there is no '/', so mid(0) keeps the whole name, and backslashes are
// not separators. For example, "src/Unit1.PAS" gives "pas", and ".bashrc" gives "bashrc" because a
// dot at 0 still counts. "notes." and "Makefile" fall through to the whole-name test and give an
// empty key.
QString FileTypeKey(const QString& fileName) {
    const QStringView base = QStringView(fileName).mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0 && dot + 1 < base.size()) return AsciiLower(base.mid(dot + 1));
    QString whole = AsciiLower(base);
    if (whole == u"commit_editmsg" || whole == u"merge_msg" || whole == u"tag_editmsg") return whole;
    return {};
}

TFileType FileTypeFor(const QString& fileName) {
    const QByteArray key = FileTypeKey(fileName).toUtf8(); // table keys are ASCII: UTF-8 compares exactly
    // No key means the default TFileType: kind None, named "Text".
    if (key.isEmpty()) return {};
    const std::string_view k(key.constData(), size_t(key.size()));
    // The rows are scanned in table order. The Markdown kind is reached from two rows, one for git
    // message names and one for extensions.
    for (const TFileTypeRow& row : FileTypeRows)
        if (std::ranges::find(row.Keys, k) != std::end(row.Keys))
            return {row.Kind, QString::fromLatin1(row.Name)};
    return {};
}

TColor BrightenForDark(TColor color) {
    const TColor r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    // Red sits in the low byte and blue in the third. Example: 0x000080 (red 128) has luminance
    // 299 * 128 / 1000 = 38, so red becomes 128 + 127 * 60 / 100 = 204, and green and blue become
    // 0 + 153 = 153.
    if ((299 * r + 587 * g + 114 * b) / 1000 >= 150) return color;
    const auto lift = [](TColor c) { return c + (255 - c) * 60 / 100; };
    return lift(r) | (lift(g) << 8) | (lift(b) << 16);
}
