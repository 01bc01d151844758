// SPDX-License-Identifier: GPL-3.0-or-later
// File names that are not UTF-8 (a Latin-1 "caf\xE9.txt", or a file inside
// such a folder) through the command line, a drop, the recent files and the
// file dialogs: every way in keeps the name's bytes.
#include "GuiTestSupport.h"

#include "core/uPlatform.h"
#include "core/uRecovery.h"
#include "editor/uEditor.h"
#include "main/uMain.h"
#include "notes/uInstance.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFileNames : public QObject {
    Q_OBJECT

    // Makes a file by its raw name, as another program (or an old archive)
    // would, and returns the name as Mirvel holds it.
    static QString WriteRaw(const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            qFatal("cannot write");
        ::close(fd);
        return DecodeFileName(path);
    }

    // As a file manager drops it on the editor: Qt delivers the drop to the
    // widget that accepted the drag's entry.
    static void Drop(TfrmMain& w, const QByteArray& uriList) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), uriList);
        QWidget* target = w.Editor()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

private slots:
    void namesThatAreNotUtf8OpenAndStayInTheRecentList() {
        TSandbox box;
        TScriptedDialogs dialogs;
        const QByteArray folder = QFile::encodeName(box.Path(QString()));
        const QByteArray latin1 = folder + "caf\xE9.txt";
        const QByteArray inFolder = folder + "d\xE9j\xE0/notes.txt";
        QCOMPARE(::mkdir((folder + "d\xE9j\xE0").constData(), 0700), 0);
        WriteRaw(latin1, "caf\xE9 in Latin-1\n");
        WriteRaw(inFolder, "in a Latin-1 folder\n");
        {
            // Named on the command line (decoded from argv as main() does).
            TfrmMain w(TMainRole::Editor, DecodeFileName(latin1));
            QCOMPARE(EncodeFileName(w.Document().FileName()), latin1);
            QCOMPARE(w.Document().LoadedBytes(), QByteArray("caf\xE9 in Latin-1\n"));
            QCOMPARE(w.windowTitle(), QStringLiteral("caf\uFFFD.txt - Mirvel [Text]"));
            QVERIFY(w.StatusPanel(0)->text().endsWith(QStringLiteral("/caf\uFFFD.txt")));

            // Dropped: the URL holds the bytes percent-encoded.
            Drop(w, "file://" + inFolder.toPercentEncoding("/") + "\r\n");
            QCOMPARE(EncodeFileName(w.Document().FileName()), inFolder);
            QCOMPARE(w.Document().LoadedBytes(), QByteArray("in a Latin-1 folder\n"));
            QCOMPARE(dialogs.Shown.size(), 0);
            QCOMPARE(w.findChild<QAction*>(QStringLiteral("miRecent0"))->toolTip(),
                     DisplayFileName(DecodeFileName(inFolder)));
        }
        const QByteArray ini = box.Read(box.IniPath());
        QVERIFY(ini.contains("\nDatei1=" + inFolder + "\n"));
        QVERIFY(ini.contains("\nDatei2=" + latin1 + "\n"));

        // After a restart the list opens the same files.
        TfrmMain again;
        again.RecentFileClick(1);
        QCOMPARE(EncodeFileName(again.Document().FileName()), latin1);
        QCOMPARE(again.Document().LoadedBytes(), QByteArray("caf\xE9 in Latin-1\n"));
        QCOMPARE(dialogs.Shown.size(), 0);
    }

    void dialogAnswersKeepTheProposedBytes() {
        const QString proposed = DecodeFileName("/tmp/d\xE9j\xE0/caf\xE9.txt");
        struct TCase {
            QString Chosen;
            QByteArray Expected;
        };
        const TCase cases[] = {
            // Left as shown: the very file proposed.
            {QStringLiteral("/tmp/d\uFFFDj\uFFFD/caf\uFFFD.txt"), "/tmp/d\xE9j\xE0/caf\xE9.txt"},
            // Renamed in the folder shown: a new file in that folder.
            {QStringLiteral("/tmp/d\uFFFDj\uFFFD/new.txt"), "/tmp/d\xE9j\xE0/new.txt"},
            // Anywhere else: as chosen.
            {QStringLiteral("/tmp/d\uFFFDj\uFFFD/sub/new.txt"),
             "/tmp/d\xEF\xBF\xBDj\xEF\xBF\xBD/sub/new.txt"},
            {QStringLiteral("/tmp/other.txt"), "/tmp/other.txt"},
            {DecodeFileName("/tmp/d\xE9j\xE0/x\xFF"), "/tmp/d\xE9j\xE0/x\xFF"},
            {QString(), ""},
        };
        for (const TCase& c : cases)
            QCOMPARE(EncodeFileName(RestoreDialogFileName(c.Chosen, proposed)), c.Expected);
        QCOMPARE(RestoreDialogFileName(QStringLiteral("/a/b.txt"), QStringLiteral("/a/c.txt")),
                 QStringLiteral("/a/b.txt"));
    }

    void recoveryCopyKeepsTheNameBytes() {
        // A copy left for an unsaved Latin-1 named document whose file is gone:
        // restoring gives the document that very name again.
        TSandbox box;
        TScriptedDialogs dialogs;
        const QByteArray name = QFile::encodeName(box.Path(QString())) + "caf\xE9.txt";
        const QByteArray folder = QFile::encodeName(box.Path(QStringLiteral("recovery")));
        {
            TRecoveryCopy left(folder); // as a process that is gone left it
            QVERIFY(left.Write({name, "utf8", lekLF, "unsaved text\n"}));
        }
        TfrmMain w;
        w.EnableRecovery(folder);
        dialogs.Answers.enqueue(QMessageBox::Yes);
        w.OfferRecoveryCopies();
        QCOMPARE(dialogs.Shown.size(), 1);
        QVERIFY2(dialogs.Shown[0].Text.contains(QStringLiteral("caf\uFFFD.txt\"")),
                 qPrintable(dialogs.Shown[0].Text));
        QCOMPARE(EncodeFileName(w.Document().FileName()), name);
        QCOMPARE(w.Editor()->TextView().toByteArray(), QByteArray("unsaved text\n"));
    }
};

QTEST_MAIN(TestFileNames)
#include "test_filenames.moc"
