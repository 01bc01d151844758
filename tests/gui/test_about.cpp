// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: version text, keys that close it, the source link.
#include "GuiTestSupport.h"

#include "dialogs/uAbout.h"
#include "dialogs/uVersion.h"
#include "main/uMain.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Stands in for the browser: registered below as the handler for "https" links, it receives each
// URL through the slot named "Open" and keeps it in Opened, so the test can check what would have
// opened.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened.append(url); }
};

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void showsTheVersionOfTheStatusBar() {
        TfrmAbout box;
        // The label must read exactly VersionText(), and that text must start with "v1.4.1 ".
        QCOMPARE(box.lblVersion->text(), VersionText());
        QVERIFY(box.lblVersion->text().startsWith(QStringLiteral("v1.4.1 ")));
        QCOMPARE(box.windowTitle(), QStringLiteral("About Mirvel"));
        QVERIFY(box.btnOK->isDefault());
    }

    void escEnterAndCloseEndWithOk() {
        // Each key gets a fresh dialog, because the previous one is already closed. Focus sits on
        // OK so that Return and Enter reach the default button.
        for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            TfrmAbout box;
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            box.btnOK->setFocus();
            QTest::keyClick(&box, Qt::Key(key));
            QTRY_VERIFY(!box.isVisible());
            QCOMPARE(box.result(), int(QDialog::Accepted));
        }
    }

    void theSourceLinkOpensInTheBrowser() {
        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        TfrmAbout box;
        // Fires the link with the label's own text. The handler is removed before the check, so a
        // failing compare cannot leave it registered. Exactly one URL, the source URL constant,
        // must have arrived.
        emit box.lblSourceUrl->linkActivated(box.lblSourceUrl->text());
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Opened, QList<QUrl>{QUrl(QString::fromLatin1(EditorComponentSourceUrl))});
    }

    void helpMenuOpensIt() {
        TSandbox box;
        TfrmMain w;
        auto* about = w.findChild<QAction*>(QStringLiteral("miAbout"));
        QVERIFY(about);
        bool shown = false;
        // "shown" is checked right after trigger() returns, so this zero timer must fire inside
        // the event loop the dialog runs while open. It finds the dialog among the top-level
        // widgets and accepts it, which lets trigger() return.
        QTimer::singleShot(0, [&shown] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<TfrmAbout*>(top)) {
                    shown = true;
                    dialog->accept();
                }
        });
        about->trigger();
        QVERIFY(shown);
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
