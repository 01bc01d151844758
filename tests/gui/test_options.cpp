// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog: what it shows for stored values, what it gives back.
#include "GuiTestSupport.h"

#include "editor/uAppearance.h"
#include "editor/uEditor.h"
#include "editor/uTheme.h"
#include "main/uMain.h"
#include "main/uOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// Mirrors the values that ShowOptions reads and writes back, with their defaults; the defaulted
// operator== lets one QCOMPARE check a whole set at once.
struct TSettings {
    bool Wrap = false;
    bool Margin = true;
    int Column = 80;
    bool WordHl = true;
    bool Foreground = true;
    int Theme = 0;
    int NoteColor = 0;
    QString Language;
    QString Comment = QStringLiteral("#");
    bool EditTranslation = false;
    bool operator==(const TSettings&) const = default;
};

// Opens the dialog on s; act sees the shown form and ends it.
bool Run(TSettings& s, const std::function<void(TfrmOptions&)>& act) {
    // ShowOptions blocks in the dialog's own event loop, so a zero-delay timer is the way to reach
    // the form once it is shown; act is captured by reference, which holds because Run does not
    // return before the dialog ends.
    QTimer::singleShot(0, [&act] {
        auto* form = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
        QVERIFY(form);
        act(*form);
    });
    // Every field goes in by reference and is overwritten only when the dialog is accepted; the
    // result is true for OK and for editing the translation, false for every way of cancelling.
    return ShowOptions(nullptr, s.Wrap, s.Margin, s.Column, s.WordHl, s.Foreground, s.Theme, s.NoteColor,
                       s.Language, s.Comment, s.EditTranslation);
}
} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    // Stored values outside what the controls offer show the first entry (or
    // the design column) and come back as that on OK.
    void showsAndReadsBackStoredValues() {
        // Each row gives the stored values, what the controls must show for them, and which
        // language code comes back after OK.
        const struct {
            int Theme, NoteColor, Column;
            const char* Language;
            int ShownTheme, ShownNote, ShownColumn;
            const char* ShownLanguage;
            const char* BackLanguage;
        } cases[] = {
            {2, 1, 120, "fr", 2, 1, 120, "Fran\u00e7ais", "fr"},
            {7, -1, 500, "xx", 0, 0, 80, "System", ""},
            {-3, 3, 19, "", 0, 0, 80, "System", ""},
            {1, 2, 300, "DE", 1, 2, 300, "Deutsch", "de"},
        };
        // Row two shows the fallbacks: theme 7 and note colour -1 show index 0, column 500 shows
        // the design value 80, and the unknown "xx" shows System and comes back as "". Row four
        // shows that "DE" is found regardless of case and comes back lower-cased as "de".
        for (const auto& c : cases) {
            TSettings s;
            s.Theme = c.Theme;
            s.NoteColor = c.NoteColor;
            s.Column = c.Column;
            s.Language = QString::fromUtf8(c.Language);
            QStringList languages;
            // The language list is only available while the dialog is open, so it is copied here
            // and compared after Run returns.
            QVERIFY(Run(s, [&](TfrmOptions& f) {
                for (int i = 0; i < f.cmbLang->count(); ++i)
                    languages.append(f.cmbLang->itemText(i));
                QCOMPARE(f.cmbTheme->currentIndex(), c.ShownTheme);
                QCOMPARE(f.cmbNoteColor->currentIndex(), c.ShownNote);
                QCOMPARE(f.edCol->value(), c.ShownColumn);
                QCOMPARE(f.cmbLang->currentText(), QString::fromUtf8(c.ShownLanguage));
                f.btnOK->click();
            }));
            // System comes first, then the three languages in this fixed order; index 1 is Deutsch
            // and index 3 is Français, which the later tests rely on.
            QCOMPARE(languages, QStringList({QStringLiteral("System"), QStringLiteral("Deutsch"),
                                             QStringLiteral("English"), QString::fromUtf8("Fran\u00e7ais")}));
            QCOMPARE(s.Theme, c.ShownTheme);
            QCOMPARE(s.NoteColor, c.ShownNote);
            QCOMPARE(s.Column, c.ShownColumn);
            QCOMPARE(s.Language, QString::fromUtf8(c.BackLanguage));
            QVERIFY(!s.EditTranslation);
        }
    }

    void everyControlIsReadBack() {
        TSettings s;
        QVERIFY(Run(s, [](TfrmOptions& f) {
            f.chkWrap->setChecked(true);
            f.chkWordHl->setChecked(false);
            f.chkForeground->setChecked(false);
            f.cmbTheme->setCurrentIndex(2);
            f.cmbNoteColor->setCurrentIndex(1);
            f.cmbLang->setCurrentIndex(1);
            f.edCol->setValue(100);
            // The margin line off greys out its column, which is kept.
            f.chkMargin->setChecked(false);
            QVERIFY(!f.edCol->isEnabled() && !f.lblCol->isEnabled());
            f.chkMargin->setChecked(true);
            QVERIFY(f.edCol->isEnabled() && f.lblCol->isEnabled());
            f.chkMargin->setChecked(false);
            // keyClicks appends to the existing text, so the default "#" is cleared first.
            f.edCommentToken->clear();
            QTest::keyClicks(f.edCommentToken, QStringLiteral("  //  "));
            // The padded "  //  " comes back trimmed to "//"; accepting the dialog with Return
            // means btnOK is never clicked.
            QTest::keyClick(f.edCommentToken, Qt::Key_Return); // Enter is OK
        }));
        TSettings expected;
        expected.Wrap = true;
        expected.WordHl = false;
        expected.Foreground = false;
        expected.Theme = 2;
        expected.NoteColor = 1;
        expected.Language = QStringLiteral("de");
        expected.Column = 100;
        expected.Margin = false;
        expected.Comment = QStringLiteral("//");
        QCOMPARE(s, expected);
    }

    // A blank or whitespace-only token falls back to "#", the same value TSettings starts with.
    void commentTokenIsTrimmedAndLimited() {
        QCOMPARE(NormalizeCommentToken(QStringLiteral(" \t-- ")), QStringLiteral("--"));
        QCOMPARE(NormalizeCommentToken(QStringLiteral("  \t ")), QStringLiteral("#"));
        QCOMPARE(NormalizeCommentToken(QString()), QStringLiteral("#"));
        TSettings s;
        QVERIFY(Run(s, [](TfrmOptions& f) {
            f.edCommentToken->clear();
            // Twelve characters are typed, but only the first ten reach the settings, so the field
            // keeps at most ten.
            QTest::keyClicks(f.edCommentToken, QStringLiteral("123456789012"));
            f.btnOK->click();
        }));
        QCOMPARE(s.Comment, QStringLiteral("1234567890"));
    }

    // Cancel, Esc and the close button change nothing, whatever the controls show.
    void cancellingChangesNothing() {
        // way 0 is the Cancel button, 1 is Escape and 2 is the window's close.
        for (int way = 0; way < 3; ++way) {
            TSettings s;
            s.Language = QStringLiteral("fr");
            const TSettings before = s;
            QVERIFY(!Run(s, [way](TfrmOptions& f) {
                f.chkWrap->setChecked(true);
                f.cmbTheme->setCurrentIndex(1);
                f.cmbLang->setCurrentIndex(0);
                f.edCommentToken->setText(QStringLiteral(";"));
                if (way == 0)
                    f.btnCancel->click();
                else if (way == 1)
                    QTest::keyClick(&f, Qt::Key_Escape);
                else
                    f.close();
            }));
            QCOMPARE(s, before);
        }
    }

    // Index 3 is Français, so the language comes back as "fr", and the button both accepts the
    // dialog and sets EditTranslation.
    void editTranslationClosesLikeOk() {
        TSettings s;
        QVERIFY(Run(s, [](TfrmOptions& f) {
            f.cmbLang->setCurrentIndex(3);
            f.btnEditLang->click();
        }));
        QCOMPARE(s.Language, QStringLiteral("fr"));
        QVERIFY(s.EditTranslation);
    }

    // Tools > Options...: OK applies the choices to the window and saves them.
    void theWindowAppliesAndSaves() {
        // TSandbox supplies the ini file that the main window saves to; its path is read back at
        // the end.
        TSandbox box;
        TfrmMain w;
        QCOMPARE(w.Editor()->wrapMode(), QsciScintilla::WrapNone);
        // The menu action opens the dialog modally and blocks, so the form is answered from a
        // zero-delay timer, as in Run.
        QTimer::singleShot(0, [] {
            auto* f = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
            QVERIFY(f);
            f->chkWrap->setChecked(true);
            f->cmbTheme->setCurrentIndex(2);
            f->btnOK->click();
        });
        w.findChild<QAction*>(QStringLiteral("miOptions"))->trigger();
        QCOMPARE(w.Editor()->wrapMode(), QsciScintilla::WrapWord);
        // Theme index 2 must paint the editor with that scheme's editor background.
        const TColor dark = SchemeColors(2).EditorBg;
        QCOMPARE(w.Editor()->paper(), ToQColor(dark));
        QFile ini(box.IniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY2(text.contains("WrapLines=1") && text.contains("Theme=2"), text.constData());
    }

    // Each buddy lets the label's mnemonic move the focus to its field.
    void labelsSpeakForTheirFields() {
        TfrmOptions f;
        QCOMPARE(f.lblLang->buddy(), f.cmbLang);
        QCOMPARE(f.lblCol->buddy(), f.edCol);
        QCOMPARE(f.lblCommentToken->buddy(), f.edCommentToken);
        QCOMPARE(f.windowTitle(), QStringLiteral("Options"));
    }
};

QTEST_MAIN(TestOptions)
#include "test_options.moc"
