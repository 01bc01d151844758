// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog: loading the state, the font list and its monospace filter,
// the preview, and what OK and Cancel write back; ExecuteFontDialog through the
// dialog seam and as a real modal window. The offscreen platform has whatever
// fonts fontconfig finds, so the cases pick their names from the installed ones.
#include "GuiTestSupport.h"

#include "editor/uFontDialog.h"
#include "editor/uFontDialogForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

// Tests TfrmFont through LoadState, its controls and WriteResult, and ExecuteFontDialog both
// through the scripted hook and as a real modal window; the expected lists come from the fonts
// actually installed.
class TestFontDialog : public QObject {
    Q_OBJECT

    // What the unfiltered list should hold: every usable installed family once, sorted.
    static QStringList InstalledFamilies() {
        // Drops empty names and names that start with '@', keeps only the first copy of each name,
        // and sorts case-insensitively, because the tests compare whole lists with QCOMPARE, so
        // both order and duplicates count.
        QStringList out;
        for (const QString& f : QFontDatabase::families())
            if (!f.isEmpty() && !f.startsWith(u'@') && !out.contains(f)) out.append(f);
        out.sort(Qt::CaseInsensitive);
        return out;
    }
    // Reads the row texts in display order, so the result can be compared directly against
    // InstalledFamilies or a filtered copy of it.
    static QStringList Listed(const TfrmFont& d) {
        QStringList out;
        for (int i = 0; i < d.lbFonts->count(); ++i)
            out.append(d.lbFonts->item(i)->text());
        return out;
    }
    // Returns the first family in sorted order that does not measure as monospaced, or an empty
    // string when every installed font does; callers then skip their proportional checks.
    static QString ProportionalFamily() {
        for (const QString& f : InstalledFamilies())
            if (!IsMonospaceFont(f)) return f;
        return {};
    }
    // Only the name and the filter flag are set; every other field keeps the value
    // TFontDialogState starts with.
    static TFontDialogState State(const QString& name, bool monospaceOnly) {
        TFontDialogState s;
        s.Name = name;
        s.MonospaceOnly = monospaceOnly;
        return s;
    }
    // value(0) gives an empty string instead of failing when the preview font lists no family.
    static QString PreviewFamily(const TfrmFont& d) { return d.pnlPreview->font().families().value(0); }

private slots:
    // A skip in initTestCase skips the whole class, so every later case can assume at least one
    // family exists.
    void initTestCase() {
        if (InstalledFamilies().isEmpty()) QSKIP("no fonts installed");
    }

    void builtWithDesignNamesAndSize() {
        TfrmFont d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Font"));
        QCOMPARE(d.size(), QSize(460, 430));
        QCOMPARE(d.minimumSize(), QSize(380, 340));
        // The names are the catalog keys of the captions: a typo loses the translation.
        const QList<QPair<const char*, QWidget*>> controls = {
            {"lbFonts", d.lbFonts},      {"chkMonospace", d.chkMonospace}, {"lblSize", d.lblSize},
            {"edSize", d.edSize},        {"chkBold", d.chkBold},           {"chkItalic", d.chkItalic},
            {"pnlPreview", d.pnlPreview}};
        // findChild by name must return the very member pointer, which proves each widget carries
        // its design name.
        for (const auto& [name, widget] : controls)
            QCOMPARE(d.findChild<QWidget*>(QLatin1String(name)), widget);
        QCOMPARE(d.chkMonospace->text(), QStringLiteral("Show only &monospace fonts"));
        QCOMPARE(d.pnlPreview->text(), QStringLiteral("AaBbCc  0123  {} => =="));
    }

    // The accepted range is 6 to 72 inclusive; anything else falls back to 11: 5 shows 11, 6 shows
    // 6, 73 shows 11, and 0 or a negative value also shows 11.
    void sizeOutsideRangeKeepsDefault_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("below") << 5 << 11;
        QTest::newRow("above") << 73 << 11;
        QTest::newRow("zero") << 0 << 11;
        QTest::newRow("negative (pixels)") << -15 << 11;
        QTest::newRow("lowest") << 6 << 6;
        QTest::newRow("highest") << 72 << 72;
        QTest::newRow("inside") << 14 << 14;
    }
    void sizeOutsideRangeKeepsDefault() {
        QFETCH(int, stored);
        QFETCH(int, shown);
        TFontDialogState s = State(QString(), false);
        s.Size = stored;
        TfrmFont d;
        d.LoadState(s);
        QCOMPARE(d.edSize->value(), shown);
        QCOMPARE(d.pnlPreview->font().pointSize(), shown);
    }

    // A stored size applies only when both width and height are nonzero, so 520x0 keeps 460x430;
    // 100x100 applies but is raised to the 380x340 minimum.
    void storedDialogSizeIsApplied_data() {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("none") << QSize(0, 0) << QSize(460, 430);
        QTest::newRow("width only") << QSize(520, 0) << QSize(460, 430);
        QTest::newRow("height only") << QSize(0, 480) << QSize(460, 430);
        QTest::newRow("both") << QSize(520, 480) << QSize(520, 480);
        QTest::newRow("below the minimum") << QSize(100, 100) << QSize(380, 340);
    }
    void storedDialogSizeIsApplied() {
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        TFontDialogState s = State(QString(), false);
        s.DialogWidth = stored.width();
        s.DialogHeight = stored.height();
        TfrmFont d;
        d.LoadState(s);
        QCOMPARE(d.size(), shown);
    }

    void fullListSelectsStoredName() {
        const QStringList all = InstalledFamilies();
        // The name is uppercased before loading, so the match must ignore case, and it is the last
        // family, so the list has to scroll down to it.
        const QString wanted = all.last(); // far down: the list has to scroll to it
        TfrmFont d;
        d.LoadState(State(wanted.toUpper(), false)); // family names match regardless of case
        QCOMPARE(Listed(d), all);
        QCOMPARE(d.SelectedName(), wanted);
        QCOMPARE(d.lbFonts->selectedItems().size(), 1);
        QCOMPARE(PreviewFamily(d), wanted);
        // Item rectangles mean something only once the list is laid out, so the dialog is shown
        // and exposed before the selected row is checked against the viewport.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect row = d.lbFonts->visualItemRect(d.lbFonts->currentItem());
        QVERIFY(d.lbFonts->viewport()->rect().intersects(row));
    }

    void unknownNameSelectsFirst_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("monospaceOnly");
        QTest::newRow("not installed") << QStringLiteral("Mirvel No Such Font") << false;
        QTest::newRow("not installed, monospace") << QStringLiteral("Mirvel No Such Font") << true;
        QTest::newRow("empty") << QString() << false;
    }
    void unknownNameSelectsFirst() {
        QFETCH(QString, name);
        QFETCH(bool, monospaceOnly);
        TfrmFont d;
        d.LoadState(State(name, monospaceOnly));
        // Only the monospace filter can empty the list, because initTestCase has already ensured
        // that some family is installed; with nothing listed, no name is selected.
        if (d.lbFonts->count() == 0) {
            QVERIFY(monospaceOnly);
            QVERIFY(d.SelectedName().isEmpty());
            QSKIP("no monospaced font installed");
        }
        QCOMPARE(d.lbFonts->currentRow(), 0);
        QCOMPARE(d.SelectedName(), d.lbFonts->item(0)->text());
        QCOMPARE(PreviewFamily(d), d.lbFonts->item(0)->text());
    }

    void monospaceFilterListsOnlyMonospacedFonts() {
        const QStringList all = InstalledFamilies();
        TfrmFont d;
        d.LoadState(State(QString(), true));
        const QStringList mono = Listed(d);
        QVERIFY(mono.size() <= all.size());
        QStringList expected;
        for (const QString& f : all)
            if (IsMonospaceFont(f)) expected.append(f);
        // Building the expectation by filtering the sorted, de-duplicated list proves the filter
        // keeps that order and drops exactly the fonts that do not measure as monospaced.
        QCOMPARE(mono, expected); // sorted, no duplicates, nothing measured as proportional
        // The list must get strictly shorter only when a proportional family exists.
        if (!ProportionalFamily().isEmpty()) QVERIFY(mono.size() < all.size());
        d.chkMonospace->setChecked(false);
        QCOMPARE(Listed(d), all);
    }

    void isMonospaceFontMeasuresGlyphs() {
        int checked = 0;
        for (const QString& f : InstalledFamilies()) {
            // Names that promise one or the other; the measurement must agree.
            if (f.contains(QLatin1String("Mono"))) {
                // The name only picks candidates; IsMonospaceFont has to reach the same verdict by
                // measuring the glyphs.
                QVERIFY2(IsMonospaceFont(f), qPrintable(f));
                ++checked;
            } else if (f.endsWith(QLatin1String(" Sans")) || f.endsWith(QLatin1String(" Serif"))) {
                QVERIFY2(!IsMonospaceFont(f), qPrintable(f));
                // A second call on the same family must return the same answer once the result has
                // been cached.
                QVERIFY2(!IsMonospaceFont(f), qPrintable(f)); // and again from the cache
                ++checked;
            }
        }
        // checked counts the families tested, so a machine with no such names skips the case
        // instead of passing having tested nothing.
        if (checked == 0) QSKIP("no font whose name says whether it is monospaced");
    }

    void togglingTheFilterKeepsTheSelection() {
        TfrmFont d;
        d.LoadState(State(QString(), true));
        if (d.lbFonts->count() == 0) QSKIP("no monospaced font installed");
        const QString mono = Listed(d).last();
        d.lbFonts->setCurrentRow(d.lbFonts->count() - 1);
        const int filtered = d.lbFonts->count();

        // Turning the filter off lists at least as many fonts and keeps the chosen monospaced font
        // selected and previewed.
        d.chkMonospace->setChecked(false);
        QVERIFY(d.lbFonts->count() >= filtered);
        QCOMPARE(d.SelectedName(), mono);
        QCOMPARE(PreviewFamily(d), mono);

        // A proportional font drops out when the filter comes back: the first entry takes over.
        const QString proportional = ProportionalFamily();
        // With every installed font monospaced there is nothing to drop, so the rest of the check
        // cannot run.
        if (proportional.isEmpty()) return;
        d.lbFonts->setCurrentRow(Listed(d).indexOf(proportional));
        QCOMPARE(PreviewFamily(d), proportional);
        d.chkMonospace->setChecked(true);
        QVERIFY(!Listed(d).contains(proportional));
        // The proportional selection has left the list, so row 0 becomes current and the preview
        // follows it.
        QCOMPARE(d.lbFonts->currentRow(), 0);
        QCOMPARE(PreviewFamily(d), d.lbFonts->item(0)->text());
    }

    void previewFollowsTheControls() {
        const QStringList all = InstalledFamilies();
        TfrmFont d;
        d.LoadState(State(all.first(), false));
        QFont f = d.pnlPreview->font();
        QCOMPARE(PreviewFamily(d), all.first());
        // The state gave no size, so the preview uses the default of 11 points.
        QCOMPARE(f.pointSize(), 11);
        QVERIFY(!f.bold() && !f.italic());

        d.lbFonts->setCurrentRow(all.size() - 1);
        QCOMPARE(PreviewFamily(d), all.last());
        d.edSize->setValue(30);
        QCOMPARE(d.pnlPreview->font().pointSize(), 30);
        d.chkBold->setChecked(true);
        QVERIFY(d.pnlPreview->font().bold());
        d.chkItalic->setChecked(true);
        QVERIFY(d.pnlPreview->font().italic());
        d.chkBold->setChecked(false);
        f = d.pnlPreview->font();
        QVERIFY(!f.bold() && f.italic());
        QCOMPARE(f.pointSize(), 30);
        QCOMPARE(PreviewFamily(d), all.last());
        // The largest preview clips instead of demanding more room than the smallest window.
        d.edSize->setValue(72);
        // At 72 points the layout's minimum must still fit inside the 380x340 minimum window, so
        // the preview clips instead of growing the dialog.
        QVERIFY(d.layout()->minimumSize().width() <= 380);
        QVERIFY(d.layout()->minimumSize().height() <= 340);
    }

    void okWritesTheChoiceBack() {
        const QStringList all = InstalledFamilies();
        TFontDialogState s = State(all.first(), true);
        s.Size = 12;
        s.Italic = true;
        TfrmFont d;
        d.LoadState(s);
        d.chkMonospace->setChecked(false);
        d.lbFonts->setCurrentRow(all.size() - 1);
        d.edSize->setValue(20);
        d.chkBold->setChecked(true);
        d.chkItalic->setChecked(false);
        d.accept();
        // After accept, WriteResult returns true and copies every control back into the state; the
        // dialog was never shown or resized, so it stores its design size of 460x430.
        QVERIFY(d.WriteResult(s));
        QCOMPARE(s.Name, all.last());
        QCOMPARE(s.Size, 20);
        QVERIFY(s.Bold);
        QVERIFY(!s.Italic);
        QVERIFY(!s.MonospaceOnly);
        QCOMPARE(QSize(s.DialogWidth, s.DialogHeight), QSize(460, 430));

        // Nothing selected: the stored name stays.
        TfrmFont again;
        again.LoadState(s);
        // With no row selected after accept, the name already stored in the state is kept.
        again.lbFonts->clearSelection();
        again.accept();
        QVERIFY(again.WriteResult(s));
        QCOMPARE(s.Name, all.last());
    }

    void cancelWritesOnlyTheSize() {
        const QStringList all = InstalledFamilies();
        TFontDialogState s = State(QStringLiteral("Mirvel No Such Font"), true);
        s.Size = 13;
        TfrmFont d;
        d.LoadState(s);
        d.chkMonospace->setChecked(false);
        d.lbFonts->setCurrentRow(all.size() - 1);
        d.edSize->setValue(40);
        d.chkBold->setChecked(true);
        d.chkItalic->setChecked(true);
        d.resize(500, 410);
        d.reject();
        // After reject, WriteResult returns false and writes only the dialog size, 500x410 from
        // the resize; the name, size, style and filter keep their loaded values.
        QVERIFY(!d.WriteResult(s));
        QCOMPARE(s.Name, QStringLiteral("Mirvel No Such Font"));
        QCOMPARE(s.Size, 13);
        QVERIFY(!s.Bold && !s.Italic);
        QVERIFY(s.MonospaceOnly);
        QCOMPARE(QSize(s.DialogWidth, s.DialogHeight), QSize(500, 410));
    }

    void executeAsksTheInstalledHook() {
        TScriptedDialogs dialogs;
        // Would the real dialog open anyway, this closes it and remembers that it did.
        bool realDialog = false;
        QTimer guard;
        // A zero-interval timer fires on every pass of the event loop, so any real modal dialog
        // opened by mistake is closed and recorded rather than blocking the test.
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                realDialog = true;
                w->close();
            }
        });
        guard.start(0);

        // Each ExecuteFontDialog call takes one queued answer; the lambda edits the state and
        // returns true, which the call passes on as its result.
        dialogs.FontAnswers.enqueue([](TFontDialogState& s) {
            s.Name = QStringLiteral("Answered");
            s.Size = 20;
            return true;
        });
        TFontDialogState s = State(QStringLiteral("Stored"), true);
        QVERIFY(ExecuteFontDialog(nullptr, s));
        QCOMPARE(s.Name, QStringLiteral("Answered"));
        QCOMPARE(s.Size, 20);
        // No queued answer: cancelled, the state untouched.
        QVERIFY(!ExecuteFontDialog(nullptr, s));
        QCOMPARE(s.Name, QStringLiteral("Answered"));
        // FontDialogs counts both calls, including the one that found the queue empty and returned
        // false.
        QCOMPARE(dialogs.FontDialogs, 2);
        QVERIFY(!realDialog);
    }

    void executeShowsTheRealDialog_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter is OK") << int(Qt::Key_Return) << true;
        QTest::newRow("Esc is Cancel") << int(Qt::Key_Escape) << false;
    }
    void executeShowsTheRealDialog() {
        QFETCH(int, key);
        QFETCH(bool, accepted);
        const QStringList all = InstalledFamilies();
        QWidget parent;
        parent.setGeometry(100, 100, 600, 500);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        TFontDialogState s = State(all.first(), false);
        s.Size = 20;
        s.DialogWidth = 400;
        s.DialogHeight = 360;
        QRect shownAt;
        bool closedByKey = false;
        QTimer driver;
        // The driver polls every 10 ms until the modal dialog is visible and then stops itself, so
        // it acts only once; if the key did not close the dialog, it rejects it so the modal loop
        // ends.
        connect(&driver, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TfrmFont*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            driver.stop();
            shownAt = d->geometry();
            d->edSize->setValue(30);
            QTest::keyClick(d->lbFonts, Qt::Key(key));
            closedByKey = !d->isVisible();
            if (!closedByKey) d->reject(); // never leave the test stuck in the modal loop
        });
        driver.start(10);

        QCOMPARE(ExecuteFontDialog(&parent, s), accepted);
        QVERIFY(closedByKey);
        // Return accepts, so the size of 30 set while the dialog was open is written; Escape
        // rejects, so the stored 20 stays. The dialog size is written either way, as reject also
        // stores it.
        QCOMPARE(s.Size, accepted ? 30 : 20);
        QCOMPARE(QSize(s.DialogWidth, s.DialogHeight), QSize(400, 360));
        QCOMPARE(shownAt.size(), QSize(400, 360));
        const QPoint offset = shownAt.center() - parent.geometry().center();
        // A Manhattan distance of at most 4 pixels between the two centres allows for rounding in
        // the centring.
        QVERIFY2(offset.manhattanLength() <= 4, "the dialog is centred on its parent");
        QVERIFY(parent.findChildren<TfrmFont*>().isEmpty()); // freed on return
    }
};

// Generates main(), which creates the application and runs each private slot as a test; each _data
// slot supplies the rows for the test of the same name.
QTEST_MAIN(TestFontDialog)
#include "test_fontdialog.moc"
