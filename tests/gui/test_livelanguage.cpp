// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing another language in the options dialog switches the main window,
// its run-time texts, an open note window and Qt's own texts at once.
#include "GuiTestSupport.h"

#include "editor/uEditor.h"
#include "i18n/uLanguages.h"
#include "i18n/uSetLanguage.h"
#include "main/uMain.h"
#include "main/uOptions.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

class TestLiveLanguage : public QObject {
    Q_OBJECT
    static void ChooseLanguage(TfrmMain& w, const QString& name) {
        // The timer is queued before the trigger because the options dialog runs modally: the
        // callback fires inside its event loop, finds the dialog as the active modal widget, picks
        // the language by its shown name and confirms.
        QTimer::singleShot(0, [name] {
            auto* f = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
            QVERIFY(f);
            f->cmbLang->setCurrentIndex(f->cmbLang->findText(name));
            f->btnOK->click();
        });
        w.findChild<QAction*>(QStringLiteral("miOptions"))->trigger();
    }
    static QString StatusTexts(TfrmMain& w) {
        QStringList out;
        // All status bar labels are joined with '|', so contains() matches whichever label shows
        // the caret position.
        for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
            out.append(l->text());
        return out.join(u'|');
    }

private slots:
    void switchesEveryWindowAtOnce() {
        TSandbox box;
        InstallCatalogs();
        // Starts from English so the first titles and status texts are known.
        SetLanguage(QStringLiteral("en"));
        {
            TfrmMain w(TMainRole::Host);
            w.show();
            TfrmNote* note = OpenNoteWindow(
                CreateNote(QStringLiteral("Groceries"), QDateTime::currentDateTime(), false, 0), false);
            QVERIFY(note);
            auto* file = w.findChild<QMenu*>(QStringLiteral("miFile"));
            QCOMPARE(file->title(), QStringLiteral("&File"));
            QVERIFY(StatusTexts(w).contains(QStringLiteral("L 1 : C 1")));

            // Once ChooseLanguage returns, every window is checked straight away; nothing waits
            // for a later event.
            ChooseLanguage(w, QStringLiteral("Deutsch"));
            QCOMPARE(CurrentLanguage, QStringLiteral("de"));
            QCOMPARE(file->title(), QStringLiteral("&Datei"));
            QVERIFY2(StatusTexts(w).contains(QStringLiteral("Z 1 : S 1")), qPrintable(StatusTexts(w)));
            QCOMPARE(note->findChild<QAction*>(QStringLiteral("miCloseNote"))->text(),
                     QStringLiteral("Notiz &schlie\u00dfen"));
            // Qt's own texts: a message box's buttons.
            QMessageBox box2(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box2.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
            // Kept for the next start.
            QFile ini(box.IniPath());
            QVERIFY(ini.open(QIODevice::ReadOnly));
            // The choice is written to the ini file at once, not on exit.
            QVERIFY(ini.readAll().contains("Language=de"));

            ChooseLanguage(w, QStringLiteral("English"));
            QCOMPARE(file->title(), QStringLiteral("&File"));
            QCOMPARE(note->findChild<QAction*>(QStringLiteral("miCloseNote"))->text(),
                     QStringLiteral("&Close note"));
            CloseAllNotes(true);
            // Notes are closed and deferred deletes run while the main window still exists.
            FlushDeletes();
        }
        // The language is process-wide, so it is put back for later tests.
        SetLanguage(QStringLiteral("en"));
    }

    // The catalog in use, corrected in the editor and saved, applies at once;
    // saving another language's catalog does not.
    void savingTheCatalogInUseAppliesIt() {
        TSandbox box;
        InstallCatalogs();
        QFile ini(box.IniPath());
        // The ini file names German before the window is built, so the window starts in German.
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write("[Editor]\nLanguage=de\n") > 0);
        ini.close();
        SetLanguage(QStringLiteral("de"));
        {
            TfrmMain w;
            auto* file = w.findChild<QMenu*>(QStringLiteral("miFile"));
            QCOMPARE(file->title(), QStringLiteral("&Datei"));
            // The French catalog goes first: saving it leaves the German title alone, while saving
            // the German one changes the title to the edited text at once.
            for (const char* code : {"fr", "de"}) {
                const QString path = LanguageFileName(QString::fromLatin1(code));
                w.OpenFile(path);
                QByteArray text = w.Editor()->TextView().toByteArray();
                const QByteArray from = code[0] == 'd' ? "msgstr \"&Datei\"" : "msgstr \"&Fichier\"";
                QVERIFY(text.contains(from));
                text.replace(from, "msgstr \"Da&teien\"");
                w.Editor()->SetTextBytes(text);
                QVERIFY(w.SaveToFile(path));
                QCOMPARE(file->title(), QString::fromLatin1(code[0] == 'd' ? "Da&teien" : "&Datei"));
            }
        }
        SetLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(TestLiveLanguage)
#include "test_livelanguage.moc"
