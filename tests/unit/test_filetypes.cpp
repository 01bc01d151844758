// SPDX-License-Identifier: GPL-3.0-or-later
// File types and comment tokens by file name, and the dark-scheme brightening
// of highlighter colours (0x00BBGGRR: red is the low byte).
#include "editor/uComments.h"
#include "editor/uFileTypes.h"

#include <gtest/gtest.h>

// Each row pins three results for one name: the key is the lower-cased text after the last dot of
// the final path part, so "/path.with.dots/file" and "name." give an empty key. A few whole names
// such as COMMIT_EDITMSG become the key themselves, while "README" does not; an unknown key falls
// back to None and "Text".
TEST(FileTypes, KeyKindAndNameByFileName) {
    struct Case {
        const char* FileName;
        const char* Key;
        THighlighterKind Kind;
        const char* Name;
    };
    using K = THighlighterKind;
    // Near-misses sit beside the hits: "COMMIT_EDITMSG.bak" takes "bak" and "file.Pas~" keeps the
    // tilde, so both stay plain text.
    const Case cases[] = {
        {"README", "", K::None, "Text"},
        {"Makefile", "", K::None, "Text"},
        {"", "", K::None, "Text"},
        {"name.", "", K::None, "Text"},
        {"COMMIT_EDITMSG", "commit_editmsg", K::Markdown, "Markdown"},
        {"/repo/.git/MERGE_MSG", "merge_msg", K::Markdown, "Markdown"},
        {"Tag_EditMsg", "tag_editmsg", K::Markdown, "Markdown"},
        {"COMMIT_EDITMSG.bak", "bak", K::None, "Text"},
        {"Unit1.PAS", "pas", K::Pascal, "Pascal"},
        {"file.Pas~", "pas~", K::None, "Text"},
        {".gitignore", "gitignore", K::None, "Text"},
        {"archive.tar.gz", "gz", K::None, "Text"},
        {"/path.with.dots/file", "", K::None, "Text"},
        {"/path.with.dots/unit.pp", "pp", K::Pascal, "Pascal"},
        {"notes.md", "md", K::Markdown, "Markdown"},
        {"README.Markdown", "markdown", K::Markdown, "Markdown"},
        {"form.lfm", "lfm", K::LFM, "LFM"},
        {"Form1.DFM", "dfm", K::LFM, "LFM"},
        {"project.lpi", "lpi", K::LFM, "LFM"},
        {"main.cxx", "cxx", K::Cpp, "C/C++"},
        {"x.hpp", "hpp", K::Cpp, "C/C++"},
        {"App.java", "java", K::Java, "Java"},
        {"index.XHTML", "xhtml", K::HTML, "HTML"},
        {"icon.svg", "svg", K::XML, "XML"},
        {"Form.resx", "resx", K::XML, "XML"},
        {"site.css", "css", K::CSS, "CSS"},
        {"app.ts", "ts", K::JavaScript, "JavaScript"},
        {"a.JSON", "json", K::JSON, "JSON"},
        {"tool.pyw", "pyw", K::Python, "Python"},
        {"q.sql", "sql", K::SQL, "SQL"},
        {"mirvel.desktop", "desktop", K::INI, "INI"},
        {"Mirvel.ini", "ini", K::INI, "INI"},
        {"build.CMD", "cmd", K::Batch, "Batch"},
        {"run.sh", "sh", K::Shell, "Shell"},
        {"page.php3", "php3", K::PHP, "PHP"},
        {"fix.patch", "patch", K::Diff, "Diff"},
        {"Module.pm", "pm", K::Perl, "Perl"},
        {"paper.sty", "sty", K::TeX, "TeX"},
        {"Form1.frm", "frm", K::VisualBasic, "Visual Basic"},
        {"de.pot", "pot", K::PO, "PO"},
    };
    // Each failure is streamed with its file name, so one bad row is named without stopping the
    // others.
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.FileName);
        EXPECT_EQ(FileTypeKey(name), QString::fromUtf8(c.Key)) << c.FileName;
        // FileTypeFor is checked apart from FileTypeKey, so a key that is right but mapped to the
        // wrong kind or name still fails here.
        const TFileType type = FileTypeFor(name);
        EXPECT_EQ(type.Kind, c.Kind) << c.FileName;
        EXPECT_EQ(type.Name, QString::fromUtf8(c.Name)) << c.FileName;
    }
}

TEST(FileTypes, OnlyAsciiLettersAreLowerCased) {
    // QString::toLower() would map the dotted capital I to 'i' and make this an
    // INI file; only A..Z are folded.
    EXPECT_EQ(FileTypeKey(QStringLiteral("x.\u0130NI")), QStringLiteral("\u0130ni"));
    EXPECT_EQ(FileTypeFor(QStringLiteral("x.\u0130NI")).Kind, THighlighterKind::None);
    // The same holds for other non-ASCII capitals: the A with diaeresis keeps its case while "BC"
    // is folded.
    EXPECT_EQ(FileTypeKey(QStringLiteral("x.\u00C4BC")), QStringLiteral("\u00C4bc"));
}

// A style holds a line token and a block start and end; a name whose type has no comments gets the
// empty style, even where it has a highlighter, as the lfm and diff rows show.
TEST(Comments, StyleByFileName) {
    struct Case {
        const char* FileName;
        TCommentStyle Expected;
    };
    const Case cases[] = {
        {"notes.md", {"", "<!--", "-->"}},
        {"icon.SVG", {"", "<!--", "-->"}},
        {"x.css", {"", "/*", "*/"}},
        {"COMMIT_EDITMSG", {"#", "", ""}},
        {"Unit1.PAS", {"//", "", ""}},
        {"app.ts", {"//", "", ""}},
        {"page.phtml", {"//", "", ""}},
        {"a.json", {"//", "", ""}},
        {"de.po", {"#", "", ""}},
        {"run.sh", {"#", "", ""}},
        {"x.desktop", {";", "", ""}},
        {"x.bat", {"REM", "", ""}},
        {"q.sql", {"--", "", ""}},
        {"paper.sty", {"%", "", ""}},
        {"Module1.vb", {"'", "", ""}},
        {"form.lfm", {}},
        {"fix.diff", {}},
        {"README", {}},
        {".gitignore", {}},
        {"", {}},
    };
    // The expected style goes into the failure message token by token, since the style itself may
    // not print readably.
    for (const Case& c : cases) {
        const TCommentStyle style = CommentStyleFor(QString::fromUtf8(c.FileName));
        EXPECT_EQ(style, c.Expected) << c.FileName << ": got '" << style.LineComment.constData() << "' '"
                                     << style.BlockStart.constData() << "' '" << style.BlockEnd.constData()
                                     << "'";
        // HasComment must be true exactly when there is a line token or a block start, so a
        // block-only style such as CSS counts too.
        EXPECT_EQ(HasComment(style), !c.Expected.LineComment.isEmpty() || !c.Expected.BlockStart.isEmpty())
            << c.FileName;
    }
}

TEST(Comments, LineStyleTrimsControlBytesAndBlanksOnly) {
    struct Case {
        QByteArray Token;
        QByteArray Expected;
    };
    // Each token is trimmed only at its ends, only of bytes below 33. For "\x01\x1f#\r", both
    // leading bytes and the trailing 13 go, leaving "#".
    const Case cases[] = {
        {" \t// \n", "//"},         {"   ", ""},        {"", ""},
        {"\x01\x1f#\r", "#"},       {" -- x ", "-- x"}, // inner blanks stay
        {"\xA0#\xA0", "\xA0#\xA0"},                     // bytes above 127 are not blanks (signed char trap)
        {"\x7f;\x7f", "\x7f;\x7f"},                     // DEL is 127, not below 33
    };
    for (const Case& c : cases) {
        const TCommentStyle style = LineCommentStyle(c.Token);
        // The raw token is printed in hex, because its control bytes would not show in the failure
        // message.
        EXPECT_EQ(style.LineComment, c.Expected) << c.Token.toHex().constData();
        EXPECT_TRUE(style.BlockStart.isEmpty());
        EXPECT_TRUE(style.BlockEnd.isEmpty());
        // A token that trims to nothing leaves no comment at all, so "   " behaves like the empty
        // token.
        EXPECT_EQ(HasComment(style), !c.Expected.isEmpty());
    }
    // An empty style has no comment, while a block start and end alone are enough.
    EXPECT_FALSE(HasComment({}));
    EXPECT_TRUE(HasComment({"", "/*", "*/"}));
}

// Colours are 0x00BBGGRR. Below a luminance of 150 each channel c becomes c + (255 - c) * 60 /
// 100, truncated. For navy 0x800000, blue gives 204 (0xCC) and red and green give 153 (0x99), so
// the result is 0xCC9999.
TEST(BrightenForDark, DarkColoursMoveSixtyPercentTowardsWhite) {
    struct Case {
        TColor In, Out;
    };
    // Rows at luminance 149 and 150 sit on either side of the limit, and 0x030201 shows that each
    // channel is truncated on its own: 1 + 152 and 3 + 151.
    const Case cases[] = {
        {0x800000, 0xCC9999},                       // navy: lum 14; B 128 + 127*60/100 = 204
        {0x000000, 0x999999}, {0x008000, 0x99CC99}, // dark green: lum 75
        {0x0000FF, 0x9999FF},                       // pure red: lum 76, red stays 255
        {0x00FF00, 0x99FF99},                       // pure green: lum 149, just below the limit
        {0x959595, 0xD4D4D4},                       // grey 149: 149 + 106*60/100 = 212
        {0x030201, 0x9A9999},                       // truncating division: 1+152, 2+151, 3+151
        {0x969696, 0x969696},                       // grey 150: lum exactly 150 stays
        {0xFFFFFF, 0xFFFFFF}, {0x00FFFF, 0x00FFFF}, // yellow: lum 226
    };
    // The input is streamed in hex, so a failing row prints as its colour value.
    for (const Case& c : cases)
        EXPECT_EQ(BrightenForDark(c.In), c.Out) << std::hex << c.In;
}
