// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom, the font dialog's results, wrap, margin line and colour schemes on the
// real editor.
#include "GuiTestSupport.h"

#include "core/uIni.h"
#include "editor/uEditor.h"
#include "editor/uFontDialog.h"
#include "editor/uTheme.h"
#include "main/uMain.h"
#include "main/uOptions.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <Qsci/qscilexer.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

// Each slot builds its own main window, mostly after a TSandbox, and reads the editor's state back
// through Scintilla messages, the window's accessors or the saved ini file.
class TestView : public QObject {
    Q_OBJECT

    static void Trigger(TfrmMain& w, const char* name) {
        // Looks up a menu action by object name anywhere under the window and fires it as a menu
        // click would.
        QAction* a = w.findChild<QAction*>(QLatin1String(name));
        QVERIFY2(a, name);
        a->trigger();
    }
    // Sends a raw Scintilla message with a single wparam; the lparam is left at its default.
    static long Sci(TfrmMain& w, unsigned int msg, unsigned long wparam = 0) {
        return w.Editor()->SendScintilla(msg, wparam);
    }
    // Because both sides use the same 0x00BBGGRR layout, a plain cast makes a TColor comparable
    // with Scintilla's answers.
    static long Rgb(TColor c) { return long(c); } // Scintilla holds colours as 0x00BBGGRR too

private slots:
    void zoomChangesTheOneFontHeight() {
        TSandbox box;
        {
            TfrmMain w;
            // Font heights are negative pixel heights and each zoom step moves the magnitude by
            // one pixel: -15 plus three steps gives -18.
            QCOMPARE(w.FontHeight(), -15);
            for (int i = 0; i < 3; ++i)
                Trigger(w, "miZoomIn");
            QCOMPARE(w.FontHeight(), -18);
            // One wheel notch upward (angle delta 120) with Ctrl held, sent to the viewport,
            // counts as one more zoom step: -18 becomes -19.
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.Editor()->viewport(), &wheel);
            QCOMPARE(w.FontHeight(), -19);
            // SCI_GETZOOM answering 0 shows the window handled the wheel itself rather than
            // letting Scintilla zoom.
            QCOMPARE(Sci(w, QsciScintillaBase::SCI_GETZOOM), 0L); // Scintilla's own zoom stays out of it
            Trigger(w, "miZoomReset");
            QCOMPARE(w.FontHeight(), -15);
            Trigger(w, "miZoomOut");
            // After one zoom out from -15 the current height is -14, and SaveSettings stores it
            // before the window is destroyed at the end of the block.
            w.SaveSettings();
        }
        TfrmMain again; // the zoomed height is also the next normal size
        QCOMPARE(again.FontHeight(), -14);
        QCOMPARE(again.BaseFontHeight(), -14);
    }

    // Each entry in FontAnswers answers one font dialog: it sees the state the dialog opened with,
    // edits it, and returns true for OK or false for Cancel.
    void fontDialogResultsAndCancel() {
        TSandbox box;
        TScriptedDialogs dialogs;
        TfrmMain w;
        TFontDialogState seen;
        dialogs.FontAnswers.enqueue([&](TFontDialogState& s) {
            seen = s;
            s.Size = 20;
            s.Bold = true;
            s.DialogWidth = 500;
            s.DialogHeight = 400;
            return true;
        });
        Trigger(w, "miFont");
        // 15 px times 72 / 96 is 11.25 points, offered as 11.
        QCOMPARE(seen.Size, 11); // 15 px at 96 dpi
        QVERIFY(seen.MonospaceOnly);
        QVERIFY(w.Editor()->EditorFont().bold());
        const int height = w.FontHeight();
        // 20 points at 96 dpi is about 26.7 pixels, so the new height lies below -20.
        QVERIFY(height < -20);
        Trigger(w, "miZoomIn");
        Trigger(w, "miZoomReset"); // back to the newly chosen font
        QCOMPARE(w.FontHeight(), height);
        // This answer cancels: the font stays as it was, yet the dialog size it reports is kept,
        // as the stored FontDlgWidth of 600 shows below.
        dialogs.FontAnswers.enqueue([](TFontDialogState& s) {
            s.DialogWidth = 600;
            s.Size = 40;
            return false;
        });
        Trigger(w, "miFont");
        QCOMPARE(w.FontHeight(), height);
        w.SaveSettings();
        const TIniFile ini(box.Read(box.IniPath()));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("FontDlgWidth"), 0), 600);
        // FontStyle reads 1 after the bold choice made by the first answer.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("FontStyle"), 0), 1);
    }

    // Notes follow the editor font and the scheme of the window: the ones
    // open at the change and the ones opened afterwards.
    void fontAndSchemeReachOpenNotes() {
        TSandbox box;
        TScriptedDialogs dialogs;
        TfrmMain w;
        // Notes live in NotesFolder, which must exist before CreateNote writes into it.
        QDir().mkpath(NotesFolder);
        const QDateTime now = QDateTime::currentDateTime();
        TfrmNote* open = OpenNoteWindow(CreateNote(QStringLiteral("open"), now, true, 1), true);
        TfrmNote* own = OpenNoteWindow(CreateNote(QStringLiteral("own"), now, true, 2), true);
        // Changing this note's own size makes its current height differ from the base; after the
        // font change that height stays, while its base height and italic follow the window.
        own->ChangeFontSize(3); // a height of its own survives
        const int ownHeight = own->CurrentFontHeight();
        QCOMPARE(open->CurrentFontHeight(), w.BaseFontHeight());

        dialogs.FontAnswers.enqueue([](TFontDialogState& s) {
            s.Size = 24;
            s.Italic = true;
            return true;
        });
        Trigger(w, "miFont");
        // 24 points at 96 dpi is 32 pixels, hence a height below -30.
        QVERIFY(w.BaseFontHeight() < -30);
        QCOMPARE(open->CurrentFontHeight(), w.BaseFontHeight());
        QVERIFY(open->memNote->font().italic());
        QCOMPARE(own->CurrentFontHeight(), ownHeight);
        QVERIFY(own->memNote->font().italic());
        QCOMPARE(own->BaseFontHeight(), w.BaseFontHeight());

        // The options dialog runs modally inside miOptions; the zero-delay timer reaches it once
        // its loop runs, picks the third scheme and confirms.
        QTimer::singleShot(0, [] { // Tools > Options..., Dark
            auto* f = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
            QVERIFY(f);
            f->cmbTheme->setCurrentIndex(2);
            f->btnOK->click();
        });
        Trigger(w, "miOptions");
        QVERIFY(w.Theme().Dark);
        // NoteColors takes a note's colour index and whether the scheme is dark; notes already
        // open switch to the dark pair for their own index.
        QCOMPARE(open->BackColor(), NoteColors(1, true).Back);
        QCOMPARE(own->TextColor(), NoteColors(2, true).Text);
        // A note opened after both changes starts with the window's current base height, the
        // italic font and the dark colours.
        TfrmNote* later = OpenNoteWindow(CreateNote(QStringLiteral("later"), now, true, 3), true);
        QCOMPARE(later->BackColor(), NoteColors(3, true).Back);
        QCOMPARE(later->CurrentFontHeight(), w.BaseFontHeight());
        QVERIFY(later->memNote->font().italic());

        // Back in the light scheme, each note's background returns to the base colour of its own
        // index.
        w.SetThemeIndex(0);
        for (TfrmNote* n : {open, own, later})
            QCOMPARE(n->BackColor(), NoteBaseColor(n->ColorIndex()));
        CloseAllNotes(false);
        // Delivers pending deferred deletions at once, so windows queued for deletion by the close
        // go before w and box are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void wrapAndMargin() {
        TSandbox box;
        TfrmMain w;
        // The defaults: no wrapping and a vertical edge line at column 80.
        QCOMPARE(w.Editor()->wrapMode(), QsciScintilla::WrapNone);
        QCOMPARE(w.Editor()->edgeMode(), QsciScintilla::EdgeLine);
        QCOMPARE(w.Editor()->edgeColumn(), 80);
        Trigger(w, "miWrap");
        QCOMPARE(w.Editor()->wrapMode(), QsciScintilla::WrapWord);
        QVERIFY(w.findChild<QAction*>(QStringLiteral("miWrap"))->isChecked());
        // Saved at once.
        QCOMPARE(TIniFile(box.Read(box.IniPath()))
                     .ReadBool(QStringLiteral("Editor"), QStringLiteral("WrapLines"), false),
                 true);
        Trigger(w, "miWrap");
        QCOMPARE(w.Editor()->wrapMode(), QsciScintilla::WrapNone);
    }

    void lineNumberGutterFitsTheLineCountAndIsKept() {
        TSandbox box;
        // Margin 0 is the line number gutter; its width in pixels is what this slot watches.
        auto width = [](TfrmMain& w) { return w.Editor()->marginWidth(0); };
        {
            TfrmMain w;
            QVERIFY(w.findChild<QAction*>(QStringLiteral("miGutter"))->isChecked());
            const int two = width(w);
            QVERIFY(two > 0);
            // 12345 lines of "x\n" push the last line number to five digits, so the gutter must
            // widen.
            QByteArray many;
            for (int i = 0; i < 12345; ++i)
                many += "x\n";
            w.Editor()->SetTextBytes(many);
            const int five = width(w);
            QVERIFY2(five > two, qPrintable(QStringLiteral("%1 %2").arg(two).arg(five)));
            // Selecting everything and pressing Delete leaves an empty document, and the width
            // must come back to exactly its starting value.
            w.Editor()->SelectRange(0, w.Editor()->TextLength());
            QTest::keyClick(w.Editor(), Qt::Key_Delete); // an edit shrinks it again
            QCOMPARE(width(w), two);
            // Six zoom steps enlarge the digits, and the gutter widens with them at the same line
            // count.
            for (int i = 0; i < 6; ++i)
                Trigger(w, "miZoomIn"); // the numbers grow with the font
            QVERIFY(width(w) > two);
            // Hiding the gutter sets its width to 0 and writes GutterVisible=false at once.
            Trigger(w, "miGutter");
            QCOMPARE(width(w), 0);
            QCOMPARE(TIniFile(box.Read(box.IniPath()))
                         .ReadBool(QStringLiteral("Editor"), QStringLiteral("GutterVisible"), true),
                     false);
        }
        // A fresh window reads the stored choice: no gutter and an unchecked menu item.
        TfrmMain w;
        QCOMPARE(width(w), 0);
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("miGutter"))->isChecked());
    }

    void storedViewSettings() {
        TSandbox box;
        // The file is written before the window exists, so the constructor reads it; a FontHeight
        // of -300 comes back as -72, and a font name that matches nothing does not stop the window
        // from opening.
        box.Write(
            QStringLiteral("Mirvel.ini"),
            "[Editor]\nMarginVisible=0\nMarginColumn=100\nTheme=2\nFontHeight=-300\nFontName=No Such Font\n");
        TfrmMain w;
        QCOMPARE(w.Editor()->edgeMode(), QsciScintilla::EdgeNone);
        QCOMPARE(w.Editor()->edgeColumn(), 100); // kept while hidden
        QCOMPARE(w.FontHeight(), -72);
        // Theme=2 from the file sets the default style's background to that scheme's editor
        // colour.
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT),
                 Rgb(SchemeColors(2).EditorBg));
    }

    // With no scheme stored the desktop decides, also when it changes while
    // Mirvel runs, and nothing is written for it; a scheme chosen in View >
    // Color scheme or stored in the file wins. The radio items show the
    // scheme in use whoever set it (the options dialog goes through the same
    // appearance).
    void desktopDecidesUntilASchemeIsChosen() {
        TSandbox box;
        // The application palette is global state, so the original light palette is kept for both
        // the switching below and the restore.
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
        // TRestore puts the original palette back in its destructor, so it is restored even when a
        // failed check leaves the slot early.
        struct TRestore {
            QPalette Palette;
            ~TRestore() { QApplication::setPalette(Palette); }
        } restore{light};
        QApplication::setPalette(dark);
        // Returns the index of the last checked item in the miScheme menu, or -1 when none is
        // checked or the menu is missing.
        auto checked = [](TfrmMain& w) {
            QMenu* menu = w.findChild<QMenu*>(QStringLiteral("miScheme"));
            int index = -1;
            for (int i = 0; menu && i < menu->actions().size(); ++i)
                if (menu->actions()[i]->isChecked()) index = i;
            return index;
        };
        {
            TfrmMain w;
            // With no Theme key and a dark desktop palette the window starts in the dark scheme,
            // shown as item 2.
            QVERIFY(w.Theme().Dark);
            QCOMPARE(checked(w), 2);
            QMenu* menu = w.findChild<QMenu*>(QStringLiteral("miScheme"));
            QVERIFY(menu);
            QStringList names;
            for (QAction* a : menu->actions())
                names << a->text();
            QCOMPARE(names,
                     QStringList({QStringLiteral("Light"), QStringLiteral("Gray"), QStringLiteral("Dark")}));

            QApplication::setPalette(light);
            // QTRY_VERIFY polls while processing events, giving the window time to react to the
            // palette change.
            QTRY_VERIFY(!w.Theme().Dark);
            QCOMPARE(checked(w), 0);
            w.SaveSettings();
            QVERIFY(QFile::exists(box.IniPath()));
            // The -9 fallback comes back only when no Theme key was written, so following the
            // desktop stored nothing.
            QCOMPARE(TIniFile(box.Read(box.IniPath())).ReadInteger("Editor", "Theme", -9), -9);

            QApplication::setPalette(dark);
            QTRY_VERIFY(w.Theme().Dark);
            // Choosing "Gray" from the menu checks it and stores Theme=1 at once, with no
            // SaveSettings call.
            menu->actions()[1]->trigger();
            QCOMPARE(checked(w), 1);
            QCOMPARE(TIniFile(box.Read(box.IniPath())).ReadInteger("Editor", "Theme", -9), 1);
            QApplication::setPalette(light);
            QCOMPARE(checked(w), 1); // chosen: the desktop no longer decides

            // SetThemeIndex, the path the options dialog also takes, updates the radio items as
            // well.
            w.SetThemeIndex(0);
            QCOMPARE(checked(w), 0);
        }
        // A Theme stored in the file beats the dark desktop palette: the window opens in Gray,
        // which is not dark.
        box.Write(QStringLiteral("Mirvel.ini"), "[Editor]\nTheme=1\n");
        QApplication::setPalette(dark);
        TfrmMain stored;
        QCOMPARE(checked(stored), 1);
        QVERIFY(!stored.Theme().Dark);
    }

    // Three data rows make the next slot run once for each scheme index.
    void schemesColourTheEditor_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("light") << 0;
        QTest::newRow("gray") << 1;
        QTest::newRow("dark") << 2;
    }
    void schemesColourTheEditor() {
        QFETCH(int, index);
        TSandbox box;
        TfrmMain w;
        w.SetThemeIndex(index);
        const TThemeColors t = SchemeColors(index);
        QCOMPARE(w.Theme().Dark, index == 2);
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT),
                 Rgb(t.EditorBg));
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_DEFAULT),
                 Rgb(t.EditorFg));
        // Style 0 stands for the ordinary styles: it must take the scheme background just like
        // STYLE_DEFAULT.
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_STYLEGETBACK, 0), Rgb(t.EditorBg)); // every style follows
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_GETEDGECOLOUR), Rgb(t.MarginColor));
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_LINENUMBER),
                 Rgb(t.GutterBg));
        // The indicator colours for the word marks and for found text also come from the scheme.
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_INDICGETFORE, TEditor::IndicWordFill), Rgb(t.WordHlBg));
        QCOMPARE(Sci(w, QsciScintillaBase::SCI_INDICGETFORE, TEditor::IndicFoundText), Rgb(t.FoundLineFg));
        // Index 7 is past the three schemes and is ignored, leaving the colours of the scheme set
        // above.
        w.SetThemeIndex(7); // out of range: the scheme stays
        QCOMPARE(w.Theme().EditorBg, t.EditorBg);
    }

    // Every style of every highlighter stays readable in every scheme: in the
    // dark scheme no style keeps a light background of its own (the text on
    // it is brightened) and the text stands out from its background; what a
    // lexer colours plain black takes the scheme's text colour. (The light
    // schemes keep the lexers' own colours, faint inactive code included.)
    void everyHighlighterStyleIsReadableInEveryScheme() {
        // Relative luminance of an sRGB colour: each channel is linearised, then weighted; white
        // gives 1.0 and black 0.0.
        auto luminance = [](const QColor& c) {
            auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        // Contrast ratio of two luminances: white on black gives (1.0 + 0.05) / (0.0 + 0.05) = 21,
        // two equal colours give 1.
        auto contrast = [&](const QColor& a, const QColor& b) {
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        TSandbox box;
        // Each extension selects another highlighter; the content does not matter, so every file
        // holds just "x".
        const char* const names[] = {"a.pas", "a.lfm",  "a.cpp",  "a.java", "a.html", "a.xml", "a.css",
                                     "a.js",  "a.json", "a.md",   "a.py",   "a.sql",  "a.ini", "a.bat",
                                     "a.sh",  "a.php",  "a.diff", "a.pl",   "a.tex",  "a.vb",  "a.po"};
        for (const char* name : names) {
            const QString file = box.Write(QLatin1String(name), "x");
            for (int scheme = 0; scheme < 3; ++scheme) {
                // A fresh window per file and scheme; the scheme is set before the file opens, so
                // the highlighter is created under it.
                TfrmMain w;
                w.SetThemeIndex(scheme);
                w.OpenFile(file);
                QsciLexer* lexer = w.Highlighter();
                QVERIFY2(lexer, name);
                const TThemeColors t = SchemeColors(scheme);
                // Style numbers run 0 to 127; those with an empty description are unused by the
                // lexer and skipped.
                for (int style = 0; style < 128; ++style) {
                    if (lexer->description(style).isEmpty()) continue;
                    const QColor fore = lexer->color(style), paper = lexer->paper(style);
                    const QByteArray where = QByteArray(name) + " scheme " + QByteArray::number(scheme) +
                                             " style " + QByteArray::number(style) + " " +
                                             lexer->description(style).toUtf8();
                    if (t.Dark) {
                        // In the dark scheme a background with luminance 0.2 or more counts as
                        // light, and the text needs a contrast of at least 3 against it.
                        QVERIFY2(luminance(paper) < 0.2, where.constData());
                        QVERIFY2(contrast(fore, paper) >= 3.0, where.constData());
                    }
                    // An EditorFg of 0 is black text; in any scheme whose text colour is not
                    // black, no style may still show plain black.
                    if (t.EditorFg != 0) QVERIFY2(fore != QColor(Qt::black), where.constData());
                }
            }
        }
    }

    void wordUnderCaretIsMarkedOnScreen() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Offsets in this text: "foo" at 0, 8 and 18, "bar" at 4 and "foo_x" from 12; the caret at
        // 1 stands inside the first "foo".
        w.Editor()->SetTextBytes("foo bar foo\nfoo_x foo");
        w.Editor()->SelectRange(1, 1);
        auto marked = [&](qsizetype pos) {
            return w.Editor()->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                             static_cast<unsigned long>(TEditor::IndicWordFill),
                                             long(pos)) != 0;
        };
        // The marks appear only after a pause, so the first check polls and the rest follow
        // without waiting.
        QTRY_VERIFY(marked(8));
        QVERIFY(marked(0));
        QVERIFY(marked(18));
        QVERIFY(!marked(12)); // foo_x is another word
        QVERIFY(!marked(4));

        // A selected occurrence shows the selection, not the mark; the others
        // stay marked, and the mark comes back when the selection goes.
        w.Editor()->SelectRange(8, 11);
        QTRY_VERIFY(!marked(9)); // the old marks go at once
        QTRY_VERIFY(marked(0));  // the new ones come after the pause
        QVERIFY(!marked(9));
        QVERIFY(marked(18));
        w.Editor()->SelectRange(1, 1);
        QTRY_VERIFY(marked(9));
    }

    void searchHitsLeaveTheSelectionVisible() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Offsets: "foo" at 0, 8 and 16, with "baz" at 12 on the second line.
        w.Editor()->SetTextBytes("foo bar foo\nbaz foo");
        auto hit = [&](qsizetype pos) {
            return w.Editor()->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                             static_cast<unsigned long>(TEditor::IndicSearch),
                                             long(pos)) != 0;
        };
        // miSearch opens the search field edSearch; Return runs the search and marks every hit
        // with IndicSearch.
        w.findChild<QAction*>(QStringLiteral("miSearch"))->trigger();
        auto* term = w.findChild<QLineEdit*>(QStringLiteral("edSearch"));
        term->setText(QStringLiteral("foo"));
        QTest::keyClick(term, Qt::Key_Return);
        QTRY_VERIFY(hit(0));
        // The range 16 to 19 covers the whole third hit, which loses its mark while the other two
        // keep theirs.
        w.Editor()->SelectRange(16, 19); // as a click on the second row does
        QTRY_VERIFY(!hit(17));
        QTRY_VERIFY(hit(0));
        QVERIFY(hit(9));
        // Partly selected: the rest of the hit keeps its mark.
        w.Editor()->SelectRange(4, 9);
        QTRY_VERIFY(hit(17));
        QVERIFY(!hit(8));
        QVERIFY(hit(10));
    }
};

// QTEST_MAIN builds the application and runs every slot; the .moc include supplies the meta-object
// for the class declared in this file.
QTEST_MAIN(TestView)
#include "test_view.moc"
