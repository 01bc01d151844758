// SPDX-License-Identifier: GPL-3.0-or-later
// Highlighters by file type: every kind really colours a sample, the form
// file and Visual Basic lexers style what they promise, and the dark-scheme
// brightening touches only the foreground colours it should.
#include "editor/uEditor.h"
#include "editor/uExtraLexers.h"
#include "editor/uHighlighters.h"
#include "editor/uSynCustomHighlighter.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

using Sci = QsciScintillaBase;

// An editor showing text through lexer, styled completely.
class TStyledText {
public:
    // SetText hands FText's bytes to the editor unchanged, so every position used by StyleAt and
    // StyleOf is a byte offset into FText, including inside the multi-byte text of LfmSample.
    TStyledText(QsciLexer* lexer, const QByteArray& text) {
        FEditor.setUtf8(true);
        FEditor.setLexer(lexer);
        SetText(text);
    }
    // The lexer belongs to the caller (a unique_ptr or a local object), so the editor is detached
    // from it before either is destroyed.
    ~TStyledText() { FEditor.setLexer(nullptr); }

    // FText mirrors the document so that indexOf on it yields document positions; SCI_SETTEXT
    // reads a zero-terminated string, which constData supplies.
    void SetText(const QByteArray& text) {
        FText = text;
        FEditor.SendScintilla(Sci::SCI_SETTEXT, 0ul, FText.constData());
        Colourise();
    }
    // Styles from where styling stopped (an edit moves that back to the edited
    // line), as painting does; starting at 0 would restyle everything.
    void Colourise() {
        // An end of -1 asks Scintilla to style through to the end of the document.
        const long endStyled = FEditor.SendScintilla(Sci::SCI_GETENDSTYLED);
        FEditor.SendScintilla(Sci::SCI_COLOURISE, static_cast<unsigned long>(endStyled), -1l);
    }
    // Replaces the first occurrence of what, as a user's edit would.
    void Replace(const QByteArray& what, const QByteArray& with) {
        // Only the first match is edited; on a miss QVERIFY records the failure and returns before
        // anything is changed.
        const qsizetype at = FText.indexOf(what);
        QVERIFY(at >= 0);
        // The target is the half-open range [at, at + size); REPLACETARGET gets an explicit
        // length, so the replacement needs no terminator.
        FEditor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(at),
                              long(at + what.size()));
        FEditor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()),
                              with.constData());
        // FText is updated the same way so later searches stay in step with the document, e.g.
        // "0A00FF" to "FFA000" keeps every offset after it.
        FText.replace(at, what.size(), with);
        Colourise();
    }

    int StyleAt(qsizetype pos) const {
        return int(FEditor.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    }
    // Collects the distinct styles over every byte; an empty text gives an empty set.
    QSet<int> Styles() const {
        QSet<int> styles;
        for (qsizetype i = 0; i < FText.size(); ++i)
            styles.insert(StyleAt(i));
        return styles;
    }
    // The style of every byte of the occurrence-th needle, or -1 if its bytes
    // differ (a token split or merged with a neighbour).
    int StyleOf(const QByteArray& needle, int occurrence = 0) const {
        qsizetype at = -1;
        // Each pass searches from one byte past the previous hit, so occurrence 2 of "end" in
        // LfmSample skips the "end" lines of Button1 and of the collection item and lands on the
        // final line.
        for (int i = 0; i <= occurrence; ++i)
            at = FText.indexOf(needle, at + 1);
        // -2 marks a needle that was not found, apart from -1 for a split token and from real
        // style numbers, which are not negative.
        if (at < 0) return -2;
        const int style = StyleAt(at);
        for (qsizetype i = at; i < at + needle.size(); ++i)
            if (StyleAt(i) != style) return -1;
        return style;
    }

private:
    QsciScintilla FEditor;
    QByteArray FText;
};

struct TStyleCase {
    QByteArray Needle;
    int Occurrence;
    int Style;
};

// QVERIFY2 returns only from this helper, so the first failing case is recorded and the rest of
// the list is skipped; the message calls StyleOf again to show the actual style.
void CheckStyles(const TStyledText& text, std::initializer_list<TStyleCase> cases) {
    for (const TStyleCase& c : cases)
        QVERIFY2(text.StyleOf(c.Needle, c.Occurrence) == c.Style,
                 qPrintable(QStringLiteral("'%1' #%2: style %3, expected %4")
                                .arg(QString::fromUtf8(c.Needle))
                                .arg(c.Occurrence)
                                .arg(text.StyleOf(c.Needle, c.Occurrence))
                                .arg(c.Style)));
}

// Styles 0..2 described; only style 1 has a colour of its own.
class TFakeOwnHighlighter : public TSynCustomHighlighter {
public:
    const char* language() const override { return "Fake"; }
    QString description(int style) const override {
        return style < 3 ? QStringLiteral("Style %1").arg(style) : QString();
    }
    QColor defaultColor(int style) const override {
        return style == 1 ? QColor(0, 0, 0x80) : QColor(0, 0, 0);
    }
    // Only style 1 claims a foreground, so brightening is expected to change it and leave the
    // black of styles 0 and 2.
    bool HasForeground(int style) const override { return style == 1; }
    int StyleCount() const override { return 3; }
    // Nothing to style: this lexer is only asked for colours and is never attached to an editor.
    void styleText(int, int) override {}
};

// Packs red into bits 0-7, green into 8-15 and blue into 16-23; QColor(0, 0, 0x80) becomes
// 0x800000.
TColor ToTColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// Edge cases for the form lexer: a signed exponent number, doubled quotes and #-char codes joined
// to strings, a hex number, a multi-line { } data block, an unterminated 'abc, upper-case OBJECT
// and a < item end> collection.
const QByteArray LfmSample = "object Form1: TForm1\n"
                             "  Left = -1.5E+3\n"
                             "  Caption = 'It''s'#13#10'x'#$41\n"
                             "  Hint = 'Привет'\n"
                             "  Font.Name = 'Sans'\n"
                             "  Inline = True\n"
                             "  Color = $FF00\n"
                             "  Glyph.Data = {\n"
                             "    0A00FF\n"
                             "    }\n"
                             "  Open = 'abc\n"
                             "  OBJECT Button1: TButton\n"
                             "  end\n"
                             "  Cols = <\n"
                             "    item\n"
                             "    end>\n"
                             "end\n";

} // namespace

class TestHighlighters : public QObject {
    Q_OBJECT

private slots:
    void everyKindHighlightsASample_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("sample");
        using K = THighlighterKind;
        // Kinds in this table start at 1; the None kind has no highlighter and is tested on its
        // own.
        const struct {
            K Kind;
            const char* Language;
            const char* Sample;
        } rows[] = {
            {K::Pascal, "Pascal", "begin\n  x := 'a'; { c }\nend.\n"},
            {K::LFM, "LFM", "object Form1: TForm1\n  Caption = 'x'\nend\n"},
            {K::Cpp, "C++", "int main() { return 0; } // c\n"},
            {K::Java, "Java", "public class A { String s = \"x\"; }\n"},
            {K::HTML, "HTML", "<p class=\"a\">x<!-- c --></p>\n"},
            {K::XML, "XML", "<a b=\"c\">t</a>\n"},
            {K::CSS, "CSS", "body { color: red; } /* c */\n"},
            {K::JavaScript, "JavaScript", "function f() { return 'a'; } // c\n"},
            {K::JSON, "JSON", "{\"a\": [1, true, \"x\"]}\n"},
            {K::Markdown, "Markdown", "# Head\n\nSome **bold** and `code`.\n"},
            {K::Python, "Python", "def f(x):\n    return 'a'  # c\n"},
            {K::SQL, "SQL", "SELECT a FROM t WHERE b = 'x'; -- c\n"},
            {K::INI, "Properties", "[sec]\nkey=value\n; c\n"},
            {K::Batch, "Batch", "@echo off\nrem c\nset X=1\n"},
            {K::Shell, "Bash", "if [ -n \"$X\" ]; then echo 'a'; fi # c\n"},
            {K::PHP, "HTML", "<?php echo \"x\"; ?>\n"},
            {K::Diff, "Diff", "--- a\n+++ b\n@@ -1 +1 @@\n-x\n+y\n"},
            {K::Perl, "Perl", "my $x = 'a'; # c\n"},
            {K::TeX, "TeX", "\\section{A} % c\n$x^2$\n"},
            {K::VisualBasic, "Visual Basic", "Dim s As String ' c\ns = \"x\"\n"},
            {K::PO, "PO", "# c\nmsgid \"a\"\nmsgstr \"b\"\n"},
        };
        // One row per kind, in enum order: a kind added later needs a sample.
        QCOMPARE(int(std::size(rows)), int(K::PO));
        for (int i = 0; i < int(std::size(rows)); ++i) {
            // Each row at index i must hold kind i + 1; with the count check above, the rows cover
            // 1 to PO without gaps or repeats.
            QCOMPARE(int(rows[i].Kind), i + 1);
            // The row name includes the number because the language alone repeats: the PHP kind
            // reports the language "HTML".
            QTest::addRow("%d %s", i + 1, rows[i].Language)
                << i + 1 << QByteArray(rows[i].Language) << QByteArray(rows[i].Sample);
        }
    }
    void everyKindHighlightsASample() {
        QFETCH(int, kind);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, sample);
        const std::unique_ptr<QsciLexer> lexer = CreateHighlighterFor(THighlighterKind(kind));
        QVERIFY(lexer);
        QCOMPARE(QByteArray(lexer->language()), language);
        TStyledText text(lexer.get(), sample);
        // At least two distinct styles among the sample's bytes means the lexer told some tokens
        // apart.
        QVERIFY2(text.Styles().size() >= 2, "the sample is drawn in one style only");
    }

    // A large document gets its highlighter through a scratch document, so
    // that attaching does not style everything at once; the view must come
    // back as it was: caret, selection, first line and the modified state.
    void attachingToALargeDocumentKeepsTheView_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("backwards");
        QTest::newRow("unmodified") << false << false;
        QTest::newRow("unmodified, caret before anchor") << false << true;
        QTest::newRow("edited") << true << false;
    }
    void attachingToALargeDocumentKeepsTheView() {
        QFETCH(bool, edited);
        QFETCH(bool, backwards);
        TEditor editor;
        editor.resize(600, 400);
        editor.show();
        QByteArray text;
        // Lines are appended until the text exceeds 200 * 1024 bytes, each line starting with the
        // keyword "int".
        for (int i = 0; text.size() <= 200 * 1024; ++i)
            text += "int line" + QByteArray::number(i) + " = " + QByteArray::number(i * 7) + "; // note\n";
        editor.SetTextBytes(text);
        if (edited) editor.ReplaceRange(0, 3, "long");
        const int line = editor.LineCount() / 2;
        // The selection runs from 4 bytes into the middle line to 2 bytes into the next, so it
        // crosses a line break.
        const qsizetype from = editor.LineStart(line) + 4, to = editor.LineStart(line + 1) + 2;
        if (backwards)
            editor.SelectRange(to, from);
        else
            editor.SelectRange(from, to);
        editor.setFirstVisibleLine(line - 5);
        const QByteArray selected = editor.SelectedBytes();
        QCOMPARE(editor.IsModified(), edited);

        QsciLexerCPP lexer;
        editor.AttachLexer(&lexer);
        QCOMPARE(editor.lexer(), &lexer);
        // For a backwards selection the anchor is the later position (to) and the caret the
        // earlier (from).
        QCOMPARE(editor.SendScintilla(Sci::SCI_GETANCHOR), long(backwards ? to : from));
        QCOMPARE(editor.CaretPosition(), backwards ? from : to);
        QCOMPARE(editor.SelectedBytes(), selected);
        QCOMPARE(editor.firstVisibleLine(), line - 5);
        QCOMPARE(editor.IsModified(), edited);
        QCOMPARE(editor.HasEdits(), edited);
        QCOMPARE(editor.isUndoAvailable(), edited);
        QCOMPARE(editor.TextView().toByteArray(), edited ? "long" + text.sliced(3) : text);
        // Styling was left to painting, and painting the shown lines styles them.
        QVERIFY(editor.SendScintilla(Sci::SCI_GETENDSTYLED) < long(text.size()) / 2);
        // Styles up to 20 lines past the middle line, so that line's leading "int" must come out
        // as a C++ keyword.
        editor.SendScintilla(Sci::SCI_COLOURISE, 0ul, long(editor.LineStart(line + 20)));
        QCOMPARE(
            editor.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(editor.LineStart(line))),
            long(QsciLexerCPP::Keyword));
        // The lexer is a local declared after the editor and so destroyed first; the editor lets
        // go of it here.
        editor.setLexer(nullptr);
    }

    void plainTextHasNoHighlighter() { QVERIFY(!CreateHighlighterFor(THighlighterKind::None)); }

    void phpCodeIsColouredAsPhp() {
        // Pure PHP files and HTML pages with PHP islands both occur.
        const std::unique_ptr<QsciLexer> lexer = CreateHighlighterFor(THighlighterKind::PHP);
        // One sample is pure PHP, the other PHP inside HTML; in both the first "echo" and "$a" lie
        // inside the PHP part.
        for (const QByteArray& sample : {QByteArray("<?php\n$a = 'b'; // c\necho $a;\n"),
                                         QByteArray("<p class=\"x\"><?php echo $a; ?></p>\n")}) {
            TStyledText text(lexer.get(), sample);
            // Comparing style descriptions rather than numbers checks that the token got a PHP
            // style, whatever its number.
            QCOMPARE(lexer->description(text.StyleOf("echo")), QStringLiteral("PHP keyword"));
            QCOMPARE(lexer->description(text.StyleOf("$a")), QStringLiteral("PHP variable"));
        }
    }

    void lfmTokens() {
        TLfmLexer lexer;
        TStyledText text(&lexer, LfmSample);
        using L = TLfmLexer;
        // Notable: the sign "-" is a Symbol apart from the number, True is Default rather than a
        // keyword, the unterminated 'abc is still a String, and "end" occurrences 0, 1, 2 are
        // Button1's end, the item's "end>" and the last line.
        CheckStyles(text, {
                              {"object", 0, L::Keyword},   {"Form1", 0, L::Default},
                              {":", 0, L::Symbol},         {"TForm1", 0, L::Default},
                              {"Left", 0, L::Property},    {"=", 0, L::Symbol},
                              {"-", 0, L::Symbol},         {"1.5E+3", 0, L::Number},
                              {"Caption", 0, L::Property}, {"'It''s'#13#10'x'#$41", 0, L::String},
                              {"'Привет'", 0, L::String},  {"Font.Name", 0, L::Property},
                              {"Inline", 0, L::Property},  {"True", 0, L::Default},
                              {"$FF00", 0, L::Number},     {"Glyph.Data", 0, L::Property},
                              {"{", 0, L::Symbol},         {"0A00FF", 0, L::Number},
                              {"}", 0, L::Symbol},         {"'abc", 0, L::String},
                              {"OBJECT", 0, L::Keyword},   {"end", 0, L::Keyword},
                              {"item", 0, L::Keyword},     {"end", 1, L::Keyword},
                              {">", 0, L::Symbol},         {"end", 2, L::Keyword},
                          });
    }

    void lfmBinaryDataFollowsEdits() {
        // Whether a line lies inside { ... } depends on the lines above it:
        // restyling from an edited line on has to pick that up from the state
        // stored with the line before.
        TLfmLexer lexer;
        TStyledText text(&lexer, LfmSample);
        // Same-length replacement inside the braces: restyling from this line must still know it
        // is in the data block.
        text.Replace("0A00FF", "FFA000");
        QCOMPARE(text.StyleOf("FFA000"), int(TLfmLexer::Number));
        // Without "{" the block is gone, so the hex line is styled as a plain name while the lone
        // "}" stays a Symbol.
        text.Replace("Glyph.Data = {", "Glyph.Data = 1");
        QCOMPARE(text.StyleOf("FFA000"), int(TLfmLexer::Default)); // a plain name once it is no data
        QCOMPARE(text.StyleOf("}"), int(TLfmLexer::Symbol));
        text.Replace("Glyph.Data = 1", "Glyph.Data = {");
        QCOMPARE(text.StyleOf("FFA000"), int(TLfmLexer::Number));
        // Open after the restored block is a property again, so the stored state marks the block
        // as closed by "}".
        QCOMPARE(text.StyleOf("Open"), int(TLfmLexer::Property)); // the data ended at "}"
    }

    void lfmLexerDescribesItsStyles() {
        TLfmLexer lexer;
        // Each style below StyleCount is described, and StyleCount itself is not, so the count is
        // exact.
        for (int style = 0; style < TLfmLexer::StyleCount; ++style)
            QVERIFY(!lexer.description(style).isEmpty());
        QVERIFY(lexer.description(TLfmLexer::StyleCount).isEmpty());
        QVERIFY(lexer.font(TLfmLexer::Keyword).bold());
        // The keyword colour is the same navy the fake highlighter uses for its style 1.
        QCOMPARE(lexer.color(TLfmLexer::Keyword), QColor(0, 0, 0x80));
    }

    void vbTokens() {
        TVBLexer lexer;
        TStyledText text(&lexer, "' note\n"
                                 "Private Sub Form_Load()\n"
                                 "  dim s As String\n"
                                 "  s = \"x\" & Len(\"y\") + 12\n"
                                 "#If DEBUG Then\n"
                                 "  d = #1/1/2000#\n"
                                 "End Sub\n"
                                 "REM bye\n");
        using V = TVBLexer;
        // Both "#If" and "#1/1/2000#" start with "#" but get Preprocessor and Date; lower-case
        // "dim" is still a Keyword, Len a Keyword2 and a REM line a Comment.
        CheckStyles(text, {
                              {"' note", 0, V::Comment},
                              {"Private", 0, V::Keyword},
                              {"Sub", 0, V::Keyword},
                              {"Form_Load", 0, V::Identifier},
                              {"dim", 0, V::Keyword},
                              {"String", 0, V::Keyword},
                              {"\"x\"", 0, V::String},
                              {"&", 0, V::Operator},
                              {"Len", 0, V::Keyword2},
                              {"12", 0, V::Number},
                              {"#If DEBUG Then", 0, V::Preprocessor},
                              {"#1/1/2000#", 0, V::Date},
                              {"End", 0, V::Keyword},
                              {"REM bye", 0, V::Comment},
                          });
        // Every style from Default through Keyword4 carries a description.
        for (int style = V::Default; style <= V::Keyword4; ++style)
            QVERIFY(!lexer.description(style).isEmpty());
    }

    void brightenMovesDarkForegroundsOnly() {
        QsciLexerCPP lexer;
        // A light comment colour must survive; since the loop below expects BrightenForDark of
        // every described style, BrightenForDark must leave this colour as it is.
        const QColor light(0xF0, 0xE0, 0x80);
        lexer.setColor(light, QsciLexerCPP::Comment);
        // Snapshots foreground and paper of all 128 styles to compare after brightening.
        QColor before[128], paperBefore[128];
        for (int style = 0; style < 128; ++style) {
            before[style] = lexer.color(style);
            paperBefore[style] = lexer.paper(style);
        }
        BrightenHighlighter(lexer);

        QCOMPARE(lexer.color(QsciLexerCPP::Comment), light);
        QCOMPARE(ToTColor(before[QsciLexerCPP::Keyword]), TColor(0x7F0000)); // navy by default
        // Navy 0x7F0000 (blue 0x7F) becomes 0xCB9999: blue 0xCB, green and red 0x99.
        QCOMPARE(ToTColor(lexer.color(QsciLexerCPP::Keyword)), TColor(0xCB9999));
        int changed = 0;
        // Described styles must equal BrightenForDark of their old colour, undescribed ones stay
        // unchanged, and no paper colour changes.
        for (int style = 0; style < 128; ++style) {
            const bool described = !lexer.description(style).isEmpty();
            const TColor expected =
                described ? BrightenForDark(ToTColor(before[style])) : ToTColor(before[style]);
            QCOMPARE(ToTColor(lexer.color(style)), expected);
            QCOMPARE(lexer.paper(style), paperBefore[style]);
            changed += expected != ToTColor(before[style]);
        }
        // More than five changed styles shows the brightening really reached the C++ lexer.
        QVERIFY(changed > 5);
    }

    void brightenLeavesOwnStylesWithoutForeground() {
        TFakeOwnHighlighter lexer;
        BrightenHighlighter(lexer);
        QCOMPARE(ToTColor(lexer.color(0)), TColor(0x000000));
        // Style 1's 0x800000 becomes 0xCC9999, one step above the 0xCB9999 that 0x7F0000 gives;
        // styles 0 and 2 stay black because HasForeground is false.
        QCOMPARE(ToTColor(lexer.color(1)), TColor(0xCC9999));
        QCOMPARE(ToTColor(lexer.color(2)), TColor(0x000000));

        // The JSON and Markdown highlighters must be TSynCustomHighlighter objects; each of their
        // styles may change only where HasForeground says it has a foreground.
        for (const THighlighterKind kind : {THighlighterKind::JSON, THighlighterKind::Markdown}) {
            const std::unique_ptr<QsciLexer> real = CreateHighlighterFor(kind);
            const auto* own = dynamic_cast<TSynCustomHighlighter*>(real.get());
            QVERIFY(own);
            QList<TColor> before;
            for (int style = 0; style < own->StyleCount(); ++style)
                before << ToTColor(real->color(style));
            BrightenHighlighter(*real);
            for (int style = 0; style < own->StyleCount(); ++style)
                QCOMPARE(ToTColor(real->color(style)),
                         own->HasForeground(style) ? BrightenForDark(before[style]) : before[style]);
        }
    }
};

QTEST_MAIN(TestHighlighters)
#include "test_highlighters.moc"
