// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader calls the windows and their controls: a window its
// title, a control a word from the catalog in effect, never an object name.
#include "GuiTestSupport.h"
#include "core/uCommandLine.h"

#include "dialogs/uAbout.h"
#include "dialogs/uTranslate.h"
#include "editor/uEditor.h"
#include "editor/uFontDialogForm.h"
#include "i18n/uCaptions.h"
#include "i18n/uResStr.h"
#include "main/uMain.h"
#include "main/uOptions.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtTest/qtestaccessible.h>

namespace {
// Checks what a screen reader hears for the program's windows and controls. Each test builds a
// window, reads the accessible Name through Qt's accessibility interfaces, and compares it with
// the window title or a word from the catalog. The Spoken helpers resolve a window or a named
// child to that Name. DesignNamesHeard walks the whole accessible tree through CollectNames and
// reports any name that equals an object name or starts with a Qt helper prefix. init gives each
// test a bare command line, an empty catalog and a fresh notes folder, and cleanup undoes all of
// this. Tests that look for name-change events switch the platform's accessibility on with
// SetListening and then clear the recorded events, so only the edit under test is counted.
QString Spoken(QObject* o) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The window itself is tried first, so asking for the window's own object name speaks the window.
// findChild searches the whole subtree. A missing object yields "<no edFind>" and the like, so
// QCOMPARE shows which object was absent instead of dereferencing null.
QString Spoken(QWidget* window, const char* objectName) {
    QObject* o = window->objectName() == QLatin1String(objectName)
                     ? window
                     : window->findChild<QObject*>(QLatin1String(objectName));
    return o ? Spoken(o) : QStringLiteral("<no %1>").arg(QLatin1String(objectName));
}

// Every name in the accessible tree below iface (menus and their items too),
// each with the role path that leads to it.
void CollectNames(QAccessibleInterface* iface, const QString& path, QList<QPair<QString, QString>>& out,
                  int depth = 0) {
    // A null child ends that branch. The depth cap of 40 bounds the recursion on a very deep or
    // looping tree.
    if (!iface || depth > 40) return;
    // Each path segment is the role number in hex, so a role value of 26 appears as "/1a". Listing
    // the path lets a failure message show where in the tree a leaked name sits.
    const QString here = path + u'/' + QString::number(iface->role(), 16);
    out.append({here, iface->text(QAccessible::Name)});
    for (int i = 0; i < iface->childCount(); ++i)
        CollectNames(iface->child(i), here, out, depth + 1);
}

// The names that must never be heard: every object name in the window, and
// the ones Qt gives its own helpers ("qt_splithandle_", "qt_scrollarea_viewport").
QStringList DesignNamesHeard(QWidget* window) {
    // Children with empty object names are skipped, so unnamed helpers add no entry.
    QSet<QString> design{window->objectName()};
    for (QObject* o : window->findChildren<QObject*>())
        if (!o->objectName().isEmpty()) design.insert(o->objectName());
    QList<QPair<QString, QString>> names;
    CollectNames(QAccessible::queryAccessibleInterface(window), QString(), names);
    QStringList heard;
    // The "qt_" and "_q_" prefixes catch Qt's internal helper names even when no object in the
    // window carries them.
    for (const auto& [path, name] : names)
        if (design.contains(name) || name.startsWith(QLatin1String("qt_")) ||
            name.startsWith(QLatin1String("_q_")))
            heard.append(path + QStringLiteral(" \"") + name + u'"');
    return heard;
}

// QVERIFY in a void helper only returns from this helper on failure, so the test still records the
// failure but keeps running.
void SetListening(bool on) {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(on);
}

// Looks at every event recorded since the last clearEvents, and only at NameChanged events from o
// itself.
bool NameChangeHeard(QObject* o) {
    for (QAccessibleEvent* ev : QTestAccessibility::events())
        if (ev->object() == o && ev->type() == QAccessible::NameChanged) return true;
    return false;
}
} // namespace

class TestSpokenNames : public QObject {
    Q_OBJECT

    QTemporaryDir* FDir = nullptr;

private slots:
    // The accessibility event recorder is installed once for the whole run and removed at the end.
    void initTestCase() { QTestAccessibility::initialize(); }
    void cleanupTestCase() { QTestAccessibility::cleanup(); }

    void init() {
        // Every test starts from a bare command line and an empty catalog, so the English words in
        // the tables are what is expected.
        SetCommandLine({QStringLiteral("mirvel")});
        SetCurrentCatalog({});
        FDir = new QTemporaryDir;
        // Notes made in one test go to its own temporary folder and do not carry over to the next
        // test.
        NotesFolder = FDir->path();
        QTestAccessibility::clearEvents();
    }

    void cleanup() {
        SetListening(false);
        SetCurrentCatalog({});
        TScriptedDialogs dialogs;
        CloseAllNotes(false);
        // Deferred deletes are delivered before FDir is deleted, so closed note windows are gone
        // before their folder is removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete FDir;
    }

    // A small window through the caption walk: captions, hints and spoken
    // names come from the catalog, and follow it when it changes.
    void captionWalkFollowsCatalog() {
        QWidget window;
        window.setObjectName(QStringLiteral("frmProbe"));
        SetCaption(&window, "Probe");
        // The window is a plain QWidget, so its catalog keys begin with "qwidget.". Object names
        // are lower-cased in the keys, for example "qwidget.btnopen.caption".
        auto named = [&window](auto* w, const char* name) {
            w->setObjectName(QLatin1String(name));
            return w;
        };
        auto* btnOpen = named(new QPushButton(&window), "btnOpen");
        SetCaption(btnOpen, "&Open...");
        auto* btnClose = named(new QToolButton(&window), "btnClose");
        // The escapes are the UTF-8 bytes of ×, a symbol and not a word. The spoken name therefore
        // comes from the hint with " (Esc)" dropped, which gives "Close search".
        SetCaption(btnClose, "\xc3\x97"); // ×: a picture, not a word
        SetHint(btnClose, "Close search (Esc)");
        auto* miNew = named(new QAction(&window), "miNew");
        SetCaption(miNew, "&New");
        auto* tbNew = named(new QToolButton(&window), "tbNew");
        // The tool button takes its text from miNew, so it speaks "New" once the & is removed. Its
        // hint ends up as the action's tooltip, as the check on miNew->toolTip() below shows.
        tbNew->setDefaultAction(miNew);
        SetHint(tbNew, "New file (Ctrl+N)");
        auto* lblFind = named(new QLabel(&window), "lblFind");
        SetCaption(lblFind, "&Find:");
        auto* edFind = named(new QLineEdit(&window), "edFind");
        // The line edit is named by its buddy label, with the & and the colon removed: "&Find:"
        // becomes "Find".
        lblFind->setBuddy(edFind);
        auto* lbHits = named(new QListView(&window), "lbHits");
        SetAccessibleName(lbHits, "Search results");
        // With no label, caption or hint, edBare must speak "" and never "edBare".
        named(new QLineEdit(&window), "edBare"); // nothing to call it by
        RetranslateWindow(&window);

        struct TRow {
            const char* Object;
            const char* English;
            const char* German;
        };
        // The UTF-8 escapes are split into separate literals because \x keeps reading hex digits.
        // Joined, "\xc3\x96ffnen" would swallow the "ff".
        const TRow rows[] = {
            {"frmProbe", "Probe", "Probe-Fenster"},
            {"btnOpen", "Open",
             "\xc3\x96"
             "ffnen"},
            {"btnClose", "Close search",
             "Suche schlie\xc3\x9f"
             "en"},
            {"tbNew", "New", "Neu"},
            {"edFind", "Find", "Suchen"},
            {"lbHits", "Search results", "Treffer"},
            {"edBare", "", ""},
        };
        for (const TRow& r : rows)
            QCOMPARE(Spoken(&window, r.Object), QString::fromUtf8(r.English));
        // The window's accessibleName stays empty, so its Name can come only from its title.
        QCOMPARE(window.accessibleName(), QString()); // the title speaks for the window
        QCOMPARE(btnClose->toolTip(), QStringLiteral("Close search (Esc)"));
        QVERIFY2(DesignNamesHeard(&window).isEmpty(), qPrintable(DesignNamesHeard(&window).join(u'\n')));

        // Only some keys are given. tbNew speaks "Neu" through minew.caption, edFind speaks
        // "Suchen" through lblfind.caption, and btnClose speaks its translated hint without
        // "(Esc)".
        SetCurrentCatalog({
            {QStringLiteral("qwidget.caption"), QStringLiteral("Probe-Fenster")},
            {QStringLiteral("qwidget.btnopen.caption"), QStringLiteral("\u00d6&ffnen...")},
            {QStringLiteral("qwidget.btnclose.hint"), QStringLiteral("Suche schlie\u00dfen (Esc)")},
            {QStringLiteral("qwidget.minew.caption"), QStringLiteral("&Neu")},
            {QStringLiteral("qwidget.tbnew.hint"), QStringLiteral("Neue Datei (Strg+N)")},
            {QStringLiteral("qwidget.lblfind.caption"), QStringLiteral("&Suchen:")},
            {QStringLiteral("qwidget.lbhits.accessiblename"), QStringLiteral("Treffer")},
        });
        // A new catalog takes effect only when the window is walked again.
        RetranslateWindow(&window);
        for (const TRow& r : rows)
            QCOMPARE(Spoken(&window, r.Object), QString::fromUtf8(r.German));
        QCOMPARE(window.windowTitle(), QStringLiteral("Probe-Fenster"));
        QCOMPARE(btnOpen->text(), QStringLiteral("\u00d6&ffnen..."));
        QCOMPARE(lblFind->text(), QStringLiteral("&Suchen:"));
        QCOMPARE(btnClose->toolTip(), QStringLiteral("Suche schlie\u00dfen (Esc)"));
        QCOMPARE(miNew->toolTip(), QStringLiteral("Neue Datei (Strg+N)"));

        // An empty catalog followed by a walk must bring back every English text, hints and spoken
        // names included.
        SetCurrentCatalog({});
        RetranslateWindow(&window);
        for (const TRow& r : rows)
            QCOMPARE(Spoken(&window, r.Object), QString::fromUtf8(r.English));
    }

    void noteWindowSpeaksTitleAndWords() {
        TfrmNote* note = OpenNoteWindow(
            CreateNote(QStringLiteral("Shopping\nmilk"), QDateTime::currentDateTime(), false, 0), true);
        QVERIFY(note);
        QCOMPARE(note->windowTitle(), QStringLiteral("Shopping"));
        QCOMPARE(Spoken(note), QStringLiteral("Shopping"));
        // Typing at the start gives "Big Shopping\nmilk". The title changes only when SaveNow
        // runs.
        note->memNote->moveCursor(QTextCursor::Start);
        QTest::keyClicks(note->memNote, QStringLiteral("Big "));
        note->SaveNow(); // the title follows the text when it is saved
        QCOMPARE(note->windowTitle(), QStringLiteral("Big Shopping"));
        QCOMPARE(Spoken(note), QStringLiteral("Big Shopping"));

        // Controls are named with words from the catalog, never with their object names.
        const QList<QPair<const char*, QString>> words = {
            {"memNote", QStringLiteral("Text")},
            {"btnClose", QStringLiteral("Close note")},
            {"btnMenu", QStringLiteral("Note menu")},
            {"pnlGrip", QStringLiteral("Size grip")},
        };
        for (const auto& [object, word] : words)
            QCOMPARE(Spoken(note, object), word);
        const QStringList heard = DesignNamesHeard(note);
        QVERIFY2(heard.isEmpty(), qPrintable(heard.join(u'\n')));
    }

    // The dialogs: called by their titles, their fields by their labels.
    void dialogsSpeakTitleAndWords() {
        // The dialogs are never shown. Their titles and names must already be set after
        // construction.
        TfrmFont font;
        TfrmOptions options;
        TfrmAbout about;
        TfrmTranslate translate;
        for (QWidget* dialog : {static_cast<QWidget*>(&font), static_cast<QWidget*>(&options),
                                static_cast<QWidget*>(&about), static_cast<QWidget*>(&translate)}) {
            QCOMPARE(Spoken(dialog), dialog->windowTitle());
            const QStringList heard = DesignNamesHeard(dialog);
            QVERIFY2(heard.isEmpty(), qPrintable(heard.join(u'\n')));
        }
        QCOMPARE(Spoken(&font, "edSize"), QStringLiteral("Size"));
        QCOMPARE(Spoken(&font, "lbFonts"), QStringLiteral("Fonts"));
        QCOMPARE(Spoken(&options, "cmbLang"), QStringLiteral("Language"));
        QCOMPARE(Spoken(&options, "edCommentToken"),
                 QStringLiteral("Comment characters for unknown file types"));
        QCOMPARE(Spoken(&translate, "edFind"), QStringLiteral("Find"));
        QCOMPARE(Spoken(&translate, "grdItems"), QStringLiteral("Translations"));
    }

    // Listeners are told when a title, and so a window's name, changes.
    void titleChangeIsHeard() {
        TSandbox box;
        TfrmMain w;
        // Notes close while the main window that hears of them is still there.
        const auto closeNotes = qScopeGuard([] { CloseAllNotes(false); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TfrmNote* note =
            OpenNoteWindow(CreateNote(QStringLiteral("one"), QDateTime::currentDateTime(), false, 0), true);
        QVERIFY(note);
        // Listening is switched on before the events are cleared, so only the edits below are
        // counted.
        SetListening(true);
        QTestAccessibility::clearEvents();
        // One key marks the main window modified, which changes its title and so its Name.
        QTest::keyClicks(w.Editor(), QStringLiteral("x"));
        QVERIFY(NameChangeHeard(&w));
        note->memNote->moveCursor(QTextCursor::Start);
        // An "n" before "one" makes the text "none", which becomes the new title and spoken name.
        QTest::keyClicks(note->memNote, QStringLiteral("n"));
        note->SaveNow();
        QCOMPARE(Spoken(note), QStringLiteral("none"));
        QVERIFY(NameChangeHeard(note));
    }

    void mainWindowSpeaksTitleAndWords() {
        TSandbox box;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(Spoken(&w), w.windowTitle());
        QTest::keyClicks(w.Editor(), QStringLiteral("x"));
        // After a single key the title has a leading "*", and the spoken name follows it.
        QCOMPARE(w.windowTitle(), QStringLiteral("*Untitled - Mirvel [Text]"));
        QCOMPARE(Spoken(&w), w.windowTitle());

        const QList<QPair<const char*, QString>> words = {
            {"SynEdit1", QStringLiteral("Text")},
            {"edSearch", QStringLiteral("Find")},
            {"edReplace", QStringLiteral("Replace")},
            {"lbResults", QStringLiteral("Search results")},
            {"pnlSearch", QStringLiteral("Search")},
            {"btnCloseSearch", QStringLiteral("Close search")},
            {"StatusBar1", QStringLiteral("Status")},
            {"ToolBar1", QStringLiteral("Tool bar")},
            {"tbNew", QStringLiteral("New")},
            {"tbOpen", QStringLiteral("Open")},
            {"tbSave", QStringLiteral("Save")},
            {"tbZoomIn", QStringLiteral("Zoom in")},
            {"tbZoomOut", QStringLiteral("Zoom out")},
            {"tbZoomReset", QStringLiteral("Normal size")},
            {"pnlStatusGrip", QStringLiteral("Size grip")},
        };
        for (const auto& [object, word] : words)
            QCOMPARE(Spoken(&w, object), word);
        QStringList heard = DesignNamesHeard(&w);
        QVERIFY2(heard.isEmpty(), qPrintable(heard.join(u'\n')));

        // Keys that are not listed keep their English. edSearch speaks "Suchen" through its
        // label's caption, and SynEdit1 speaks the resource string ueditoraccessible.rseditortext.
        SetCurrentCatalog({
            {QStringLiteral("ueditoraccessible.rseditortext"), QStringLiteral("Inhalt")},
            {QStringLiteral("tfrmmain.lblsearch.caption"), QStringLiteral("&Suchen:")},
            {QStringLiteral("tfrmmain.lbresults.accessiblename"), QStringLiteral("Suchergebnisse")},
            {QStringLiteral("tfrmmain.statusbar1.accessiblename"), QStringLiteral("Statusleiste")},
            {QStringLiteral("tfrmmain.tbnew.caption"), QStringLiteral("Neu")},
            {QStringLiteral("tfrmmain.btnclosesearch.hint"), QStringLiteral("Suche schlie\u00dfen (Esc)")},
        });
        RetranslateWindow(&w);
        const QList<QPair<const char*, QString>> german = {
            {"SynEdit1", QStringLiteral("Inhalt")},
            {"edSearch", QStringLiteral("Suchen")},
            {"lbResults", QStringLiteral("Suchergebnisse")},
            {"StatusBar1", QStringLiteral("Statusleiste")},
            {"tbNew", QStringLiteral("Neu")},
            {"btnCloseSearch", QStringLiteral("Suche schlie\u00dfen")},
        };
        for (const auto& [object, word] : german)
            QCOMPARE(Spoken(&w, object), word);
        // Walking the window again must not expose object names in the German texts either.
        heard = DesignNamesHeard(&w);
        QVERIFY2(heard.isEmpty(), qPrintable(heard.join(u'\n')));
    }
};

QTEST_MAIN(TestSpokenNames)
#include "test_spokennames.moc"
