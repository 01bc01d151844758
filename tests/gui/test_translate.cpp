// SPDX-License-Identifier: GPL-3.0-or-later
// The translation editor's grid: filter, sort, edits kept across both, keys.
#include "GuiTestSupport.h"

#include "dialogs/uDialogs.h"
#include "dialogs/uTranslate.h"
#include "i18n/uLanguages.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Six rows chosen for the cases below: an empty translation (a.save), two originals differing only
// in letter case ("same", "Same") for tie order, a non-ASCII translation for Unicode case folding,
// and two originals containing "fil".
QList<TTranslateEntry> Fixture() {
    return {
        {QStringLiteral("a.file"), QStringLiteral("&File"), QStringLiteral("&Datei")},
        {QStringLiteral("a.open"), QStringLiteral("Open..."), QStringLiteral("Öffnen...")},
        {QStringLiteral("a.save"), QStringLiteral("Save"), QString()},
        {QStringLiteral("a.dup1"), QStringLiteral("same"), QStringLiteral("gleich")},
        {QStringLiteral("a.filter"), QStringLiteral("Profile"), QStringLiteral("Profil")},
        {QStringLiteral("a.dup2"), QStringLiteral("Same"), QStringLiteral("Gleich")},
    };
}

// Parses the built-in catalog for a language code and returns its entry count, the number of rows
// the editor is expected to show for that language.
int ReadBuiltInRows(const QString& code) {
    TPOCatalog catalog;
    ReadPO(BuiltInCatalog(code), catalog);
    return int(catalog.Entries.size());
}

// Reads one column's display text from top to bottom in the model's current row order, so the
// result reflects both the filter and the sort.
QStringList Column(const TTranslateModel& m, int column) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.data(m.index(r, column), Qt::DisplayRole).toString());
    return out;
}
} // namespace

class TestTranslate : public QObject {
    Q_OBJECT
private slots:
    void filterIsCaseBlindOverBothColumns() {
        TfrmTranslate f;
        f.SetCatalog(Fixture());
        QCOMPARE(f.lblCount->text(), QStringLiteral("6 of 6 entries"));
        // keyClicks types one character at a time; the surrounding spaces and the capitals in "
        // FIL " must not stop the final match of "&File" and "Profile".
        QTest::keyClicks(f.edFind, QStringLiteral(" FIL "));
        QCOMPARE(Column(*f.FModel, 0), QStringList({QStringLiteral("&File"), QStringLiteral("Profile")}));
        // The label counts the rows shown against all rows of the catalog.
        QCOMPARE(f.lblCount->text(), QStringLiteral("2 of 6 entries"));
        f.edFind->setText(QString::fromUtf8("ÖFF")); // Unicode lower case, in the translation
        QCOMPARE(Column(*f.FModel, 0), QStringList({QStringLiteral("Open...")}));
    }

    void headerClicksSortAndMark() {
        TTranslateModel m;
        m.SetEntries(Fixture());
        const auto header = [&m](int c) {
            return m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        };
        QCOMPARE(header(0), QStringLiteral("Original"));
        // The first click on a column sorts it ascending and adds "  ^" to its header; a second
        // click on the same column turns the order and the mark to "  v".
        m.HeaderClick(0);
        QCOMPARE(header(0), QStringLiteral("Original  ^"));
        // Letter case ignored; ties ("same"/"Same") by catalog order.
        const QStringList ascending = Column(m, 0);
        // "same" precedes "Same" because a.dup1 comes before a.dup2 in the catalog, and both
        // precede "Save" since 'm' sorts before 'v' once case is ignored.
        QCOMPARE(ascending,
                 QStringList({QStringLiteral("&File"), QStringLiteral("Open..."), QStringLiteral("Profile"),
                              QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("Save")}));
        m.HeaderClick(0);
        QCOMPARE(header(0), QStringLiteral("Original  v"));
        QStringList reversed = ascending;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(Column(m, 0), reversed); // the exact reverse, ties included
        // Clicking another column removes the marker from the old one and starts the new column
        // ascending.
        m.HeaderClick(1);
        QCOMPARE(header(0), QStringLiteral("Original"));
        QCOMPARE(header(1), QStringLiteral("Translation  ^"));
        QCOMPARE(Column(m, 1).first(), QString()); // the empty translation sorts first
    }

    void editsSurviveFilterAndSort() {
        TfrmTranslate f;
        f.SetCatalog(Fixture());
        // Only the translation column is editable; setData on an original is refused and returns
        // false.
        QVERIFY(!(f.FModel->flags(f.FModel->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(f.FModel->flags(f.FModel->index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!f.FModel->setData(f.FModel->index(0, 0), QStringLiteral("x"), Qt::EditRole));
        // Typing into a cell and confirming while the editor is still open.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Row 2 in catalog order is a.save, whose translation starts empty.
        const QModelIndex save = f.FModel->index(2, 1);
        f.grdItems->setCurrentIndex(save);
        f.grdItems->edit(save);
        // Polls until the delegate's editor widget inside the grid holds the focus, that is, until
        // the cell editor is really open.
        QTRY_VERIFY(f.grdItems->isAncestorOf(QApplication::focusWidget()) &&
                    QApplication::focusWidget() != f.grdItems);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Speichern"));
        // The filter and then the sort change while the typed text is still in the open cell
        // editor; the check below requires that text to reach the entry all the same.
        f.edFind->setText(QStringLiteral("profile")); // the edited row disappears
        f.grdItemsHeaderClick(1);
        f.edFind->clear();
        // Entries() is read by catalog index, unaffected by the current sort: index 2 is still
        // a.save and index 0 still a.file.
        QCOMPARE(f.FModel->Entries()[2].Translation, QStringLiteral("Speichern"));
        QCOMPARE(f.FModel->Entries()[0].Original, QStringLiteral("&File"));
    }

    // German, as installed: one translation corrected and confirmed; the file
    // is written whole, ordered by key, with CR LF.
    void editsAndSavesTheCatalog() {
        TSandbox box;
        InstallCatalogs();
        QString which;
        int rows = 0;
        // The zero-delay timer fires once the modal dialog's event loop inside EditTranslationFile
        // is running; the lambda drives that dialog and clicks OK so the call can return.
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TfrmTranslate*>(QApplication::activeModalWidget());
            QVERIFY(f);
            which = f->lblWhich->text();
            // Shown() before any filter is the full row count, compared with the built-in catalog
            // size after the dialog closes.
            rows = f->FModel->Shown();
            QVERIFY(f->btnRestore->isEnabled());
            f->edFind->setText(QStringLiteral("&Datei"));
            QCOMPARE(f->FModel->Shown(), 1);
            // Row 0 of the filtered view is the single match for "&Datei"; the new text goes
            // straight to the model.
            f->FModel->setData(f->FModel->index(0, 1), QStringLiteral("Da&tei!"), Qt::EditRole);
            f->edFind->clear();
            f->btnOK->click();
        });
        QVERIFY(EditTranslationFile(nullptr, QStringLiteral("de")));
        QCOMPARE(which, QStringLiteral("Language: Deutsch   (Mirvel.de.po)"));
        QCOMPARE(rows, ReadBuiltInRows(QStringLiteral("de")));
        QFile file(LanguageFileName(QStringLiteral("de")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The saved entry is a reference comment with the key, then msgid and msgstr, each line
        // ending in CR LF.
        QVERIFY(text.contains("#: tfrmmain.mifile.caption\r\nmsgid \"&File\"\r\nmsgstr \"Da&tei!\"\r\n"));
        // Equal counts of "\r\n" and '\n' mean every line feed in the file is preceded by a
        // carriage return.
        QVERIFY(!text.contains("\n\n") && text.count("\r\n") == text.count('\n'));
        // Without any catalog for a code there is nothing to edit, and it says so.
        TScriptedDialogs dialogs;
        // "xx" has no catalog, so the call returns false and TScriptedDialogs records exactly one
        // message shown.
        QVERIFY(!EditTranslationFile(nullptr, QStringLiteral("xx")));
        QCOMPARE(dialogs.Shown.size(), 1);
    }

    // Return and Escape in the find box each have two meanings, chosen by whether any rows are
    // shown and whether the box holds text.
    void findBoxKeys() {
        TfrmTranslate f;
        f.SetCatalog(Fixture());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.edFind->setFocus();
        f.edFind->setText(QStringLiteral("nothing like it"));
        QTest::keyClick(f.edFind, Qt::Key_Return); // no row: nothing, and not the default button
        QVERIFY(f.isVisible());
        QVERIFY(f.edFind->hasFocus());
        QTest::keyClick(f.edFind, Qt::Key_Escape); // text: cleared, still open
        QVERIFY(f.isVisible());
        QCOMPARE(f.edFind->text(), QString());
        QCOMPARE(f.FModel->Shown(), 6);
        QTest::keyClick(f.edFind, Qt::Key_Return); // rows: the grid takes the focus at the first
        QVERIFY(f.grdItems->hasFocus());
        QCOMPARE(f.grdItems->currentIndex().row(), 0);
        f.edFind->setFocus();
        QTest::keyClick(f.edFind, Qt::Key_Escape); // empty: Esc cancels the dialog
        QVERIFY(!f.isVisible());
        // Escape with an empty box closes the dialog as a cancel, so result() is Rejected.
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN builds the application and runs every slot; the .moc include supplies the meta-object
// for the class declared here.
QTEST_MAIN(TestTranslate)
#include "test_translate.moc"
