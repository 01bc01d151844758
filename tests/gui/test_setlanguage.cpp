// SPDX-License-Identifier: GPL-3.0-or-later
// The language switch: which catalog a setting finds, the named texts, the
// captions of open windows and of windows made later, Qt's own texts (a
// message box's buttons) and the way back to English.
#include "GuiTestSupport.h"

#include "i18n/uCaptions.h"
#include "i18n/uLanguages.h"
#include "i18n/uResStr.h"
#include "i18n/uSetLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

RESSTR(rsProbe, "uprobe.rsprobe", "Probe");

// A window of ours with a captioned button, walked when it is made.
class TfrmProbe : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProbe(bool walk = true) {
        btnGo = new QPushButton(this);
        btnGo->setObjectName(QStringLiteral("btnGo"));
        SetCaption(btnGo, "Go");
        if (walk) RetranslateWindow(this);
    }
    QPushButton* btnGo;
};

// A dialog of ours owned by the probe window: a window with keys of its own.
class TfrmProbeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProbeDialog(QWidget* parent) : QDialog(parent) {
        btnGo = new QPushButton(this);
        btnGo->setObjectName(QStringLiteral("btnGo"));
        SetCaption(btnGo, "Go");
        RetranslateWindow(this);
    }
    QPushButton* btnGo;
};

class TestSetLanguage : public QObject {
    Q_OBJECT

    TSandbox* FSandbox = nullptr;

    // A user's own catalog for the probes, as a program catalog "tt".
    void WriteTestCatalog() {
        FSandbox->Write(QStringLiteral("languages/Mirvel.tt.po"),
                        "msgid \"\"\nmsgstr \"\"\n\"Language: tt\\n\"\n\n"
                        "#: uprobe.rsprobe\nmsgid \"Probe\"\nmsgstr \"Sonde\"\n\n"
                        "#: tfrmprobe.btngo.caption\nmsgid \"Go\"\nmsgstr \"Los\"\n\n"
                        "#: tfrmprobedialog.btngo.caption\nmsgid \"Go\"\nmsgstr \"Weiter\"\n\n");
    }

private slots:
    void init() {
        FSandbox = new TSandbox;
        InstallCatalogs();
        WriteTestCatalog();
    }
    void cleanup() {
        SetLanguage(QStringLiteral("en"));
        delete FSandbox;
        FSandbox = nullptr;
    }

    void whichCatalog_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("environment"); // LANGUAGE
        QTest::addColumn<QString>("found");
        QTest::newRow("de") << "de" << QByteArray() << "de";
        QTest::newRow("region falls back") << "de_AT" << QByteArray() << "de";
        QTest::newRow("no catalog") << "es" << QByteArray() << "";
        QTest::newRow("empty: the user's language") << "" << QByteArray("fr_CA.UTF-8") << "fr";
        QTest::newRow("empty: the list, first with a catalog") << "" << QByteArray("es:de_DE") << "de";
        QTest::newRow("empty, no language") << "" << QByteArray() << "";
    }
    void whichCatalog() {
        QFETCH(QString, setting);
        QFETCH(QByteArray, environment);
        QFETCH(QString, found);
        const QByteArray saved = qgetenv("LANGUAGE");
        const QByteArray savedAll = qgetenv("LC_ALL");
        qputenv("LANGUAGE", environment);
        qputenv("LC_ALL", "C.UTF-8");
        const QString result = SetLanguage(setting);
        qputenv("LANGUAGE", saved);
        qputenv("LC_ALL", savedAll);
        QCOMPARE(result, found);
        QCOMPARE(CurrentLanguage, found);
    }

    void switchesTextsWindowsAndQt() {
        TfrmProbe open;
        open.show();
        QCOMPARE(QString(rsProbe), QStringLiteral("Probe"));
        QCOMPARE(SetLanguage(QStringLiteral("tt")), QStringLiteral("tt"));
        QCOMPARE(QString(rsProbe), QStringLiteral("Sonde"));
        QCOMPARE(open.btnGo->text(), QStringLiteral("Los"));

        // Windows made later: walked by their maker, or when first shown.
        TfrmProbe walked;
        QCOMPARE(walked.btnGo->text(), QStringLiteral("Los"));
        TfrmProbe unwalked(false);
        QCOMPARE(unwalked.btnGo->text(), QStringLiteral("Go"));
        unwalked.show();
        QCOMPARE(unwalked.btnGo->text(), QStringLiteral("Los"));

        // Qt's own texts follow the widget-library catalog.
        QCOMPARE(SetLanguage(QStringLiteral("de")), QStringLiteral("de"));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Mirvel"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
        // Open boxes follow through Qt's posted language-change event.
        QCOMPARE(SetLanguage(QStringLiteral("fr")), QStringLiteral("fr"));
        QTRY_COMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Oui"));

        // A language without a catalog is English again, Qt's texts too.
        QCOMPARE(SetLanguage(QStringLiteral("tt")), QStringLiteral("tt"));
        QCOMPARE(SetLanguage(QStringLiteral("es")), QString());
        QCOMPARE(CurrentLanguage, QString());
        QCOMPARE(QString(rsProbe), QStringLiteral("Probe"));
        QCOMPARE(open.btnGo->text(), QStringLiteral("Go"));
        QTRY_COMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
    }

    void ownedDialogKeepsItsOwnKeys() {
        TfrmProbe window;
        TfrmProbeDialog dialog(&window);
        QCOMPARE(SetLanguage(QStringLiteral("tt")), QStringLiteral("tt"));
        // Whatever order the windows are walked in, each keeps its own keys.
        RetranslateWindow(&dialog);
        RetranslateWindow(&window);
        QCOMPARE(dialog.btnGo->text(), QStringLiteral("Weiter"));
        QCOMPARE(window.btnGo->text(), QStringLiteral("Los"));
    }

    void brokenCatalogIsNoCatalog() {
        FSandbox->Write(QStringLiteral("languages/Mirvel.xx.po"), QByteArray("\x7f"
                                                                             "ELF\0\1\2",
                                                                             7));
        QCOMPARE(SetLanguage(QStringLiteral("xx")), QString());
        // A fault after good entries still serves them.
        FSandbox->Write(QStringLiteral("languages/Mirvel.yy.po"),
                        "#: uprobe.rsprobe\nmsgid \"Probe\"\nmsgstr \"Sonde\"\n\nnot po at all\n");
        QCOMPARE(SetLanguage(QStringLiteral("yy")), QStringLiteral("yy"));
        QCOMPARE(QString(rsProbe), QStringLiteral("Sonde"));
    }
};

QTEST_MAIN(TestSetLanguage)
#include "test_setlanguage.moc"
