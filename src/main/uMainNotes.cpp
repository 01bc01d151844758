// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the notes side: Notes menu, tray icon, opening notes here or in
// the notes host, the host's start-up, exit check and orderly quit.
#include "main/uMain.h"

#include "dialogs/uDialogs.h"
#include "editor/uEditor.h"
#include "i18n/uCaptions.h"
#include "i18n/uDateFormat.h"
#include "notes/uInstance.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

void TfrmMain::CreateNoteMenuItems() {
    miNewNote = NewAction(miNotes, "miNewNote", "New &note", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    miNotes->addAction(miDetachNote);
    miNotesSep1 = miNotes->addSeparator();
    miNotesSep1->setObjectName(QStringLiteral("miNotesSep1"));
    miNotesSep2 = miNotes->addSeparator();
    miNotesSep2->setObjectName(QStringLiteral("miNotesSep2"));
    miNotesFolder = NewAction(miNotes, "miNotesFolder", "Open notes &folder");

    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    miTrayShow = NewAction(pmTray, "miTrayShow", "&Open Mirvel");
    pmTray->setDefaultAction(miTrayShow);
    miTrayNewNote = NewAction(pmTray, "miTrayNewNote", "New &note");
    miTraySep1 = pmTray->addSeparator();
    miTraySep2 = pmTray->addSeparator();
    miTrayQuit = NewAction(pmTray, "miTrayQuit", "&Quit");

    for (int i = 0; i < MaxNoteItems; ++i) {
        for (auto [menu, sep, items] : {std::tuple{miNotes, miNotesSep2, &FNoteItems},
                                        std::tuple{pmTray, miTraySep2, &FTrayNoteItems}}) {
            auto* item = new QAction(this);
            item->setData(i);
            item->setVisible(false);
            connect(item, &QAction::triggered, this, [this, i] { NoteMenuItemClick(i); });
            menu->insertAction(sep, item);
            items->append(item);
        }
    }
    miDetachNote->setEnabled(true);
    connect(miNewNote, &QAction::triggered, this, &TfrmMain::miNewNoteClick);
    connect(miTrayNewNote, &QAction::triggered, this, &TfrmMain::miNewNoteClick);
    connect(miDetachNote, &QAction::triggered, this, &TfrmMain::miDetachNoteClick);
    connect(miNotesFolder, &QAction::triggered, this, &TfrmMain::miNotesFolderClick);
    connect(miTrayShow, &QAction::triggered, this, &TfrmMain::ShowMainWindow);
    connect(miTrayQuit, &QAction::triggered, this, [this] {
        if (AskSaveChanges()) QuitAll();
    });
    connect(miNotes, &QMenu::aboutToShow, this, &TfrmMain::UpdateNotesMenu);
    connect(pmTray, &QMenu::aboutToShow, this, &TfrmMain::UpdateNotesMenu);
}

void TfrmMain::SetupNotes(const QString& startNote) {
    // Every connection names this window as its receiver: once it is gone,
    // notes and requests that still come find nobody to call.
    TNoteRegistry& registry = NoteRegistry();
    connect(&registry, &TNoteRegistry::NoteListChanged, this, &TfrmMain::NoteListChanged);
    connect(&registry, &TNoteRegistry::OpenInEditorRequested, this,
            [this](const QString& path, bool* opened) { *opened = OpenInEditor(path); });
    connect(&NotesHost(), &TNotesHost::NoteRequested, this, &TfrmMain::NoteRequestReceived);
    // Log-off and shut-down: every note is saved before the session ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [] { SaveAllNotes(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { SaveAllNotes(); });
    if (!IsNoteHost()) return;
    // The host lives on in the tray with its main window hidden and all note
    // windows closed; it ends through QuitAll or the exit check.
    qApp->setQuitOnLastWindowClosed(false);
    SetupTrayIcon();
    QTimer::singleShot(0, this, [this, startNote] {
        ReopenNotes();
        if (!startNote.isEmpty() && QFileInfo(startNote).isFile()) OpenNoteWindow(startNote, true);
        QueueExitCheck();
    });
}

void TfrmMain::SetupTrayIcon() {
    FTrayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    FTrayIcon->setObjectName(QStringLiteral("TrayIcon1"));
    FTrayIcon->setToolTip(QStringLiteral("Mirvel"));
    FTrayIcon->setContextMenu(pmTray);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) ShowMainWindow();
    });
    FTrayIcon->show();
}

namespace {
std::optional<bool> TrayAvailableOverride;
} // namespace

void TfrmMain::SetTrayAvailableForTesting(std::optional<bool> available) {
    TrayAvailableOverride = available;
}

bool TfrmMain::TrayAvailable() const {
    return FTrayIcon && TrayAvailableOverride.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void TfrmMain::UpdateNotesMenu() {
    FNotes = ListNotes();
    const QString datePattern = rsNoteMenuDate.Text();
    for (int i = 0; i < MaxNoteItems; ++i) {
        const bool shown = i < FNotes.size();
        for (QAction* item : {FNoteItems[i], FTrayNoteItems[i]}) {
            item->setVisible(shown);
            if (!shown) continue;
            const TNoteInfo& note = FNotes[i];
            item->setText(QString(note.Title).replace(u'&', QStringLiteral("&&")) + QStringLiteral("   ") +
                          FormatDateTimePattern(datePattern, note.Created));
            const bool open = FindNoteWindow(note.FileName) != nullptr;
            item->setCheckable(open);
            item->setChecked(open);
        }
    }
    miNotesSep2->setVisible(!FNotes.isEmpty());
    miTraySep2->setVisible(!FNotes.isEmpty());
}

void TfrmMain::NoteMenuItemClick(int index) {
    if (index < 0 || index >= FNotes.size()) return;
    const QString path = FNotes[index].FileName;
    if (QFileInfo::exists(path))
        OpenNote(path, false);
    else
        UpdateNotesMenu();
}

int TfrmMain::ChooseNoteColor() const {
    return NewNoteColor(FNoteColorMode, ReadLastColor());
}

void TfrmMain::miNewNoteClick() {
    try {
        const QString path = CreateNote(QString(), QDateTime::currentDateTime(), true, ChooseNoteColor());
        OpenNote(path, true);
    } catch (const EFileError& e) {
        ShowMessage(this, mkError, rsNoteCreateFailed.Text() + u'\n' + e.Message());
    }
}

void TfrmMain::miDetachNoteClick() {
    const bool selection = FEditor->hasSelectedText();
    const QString text =
        QString::fromUtf8(selection ? FEditor->SelectedBytes() : FEditor->TextView().toByteArray());
    const bool unnamed = FDocument.FileName().isEmpty();
    try {
        const QString path = CreateNote(text, QDateTime::currentDateTime(), false, ChooseNoteColor());
        OpenNote(path, false);
    } catch (const EFileError& e) {
        ShowMessage(this, mkError, rsNoteCreateFailed.Text() + u'\n' + e.Message());
        return;
    }
    // An unsaved document's text now lives in the note only.
    if (!selection && unnamed) NewDocument();
}

void TfrmMain::miNotesFolderClick() {
    QDir().mkpath(NotesDir());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(NotesDir())))
        ShowMessage(this, mkError, rsNotesFolderFailed.Text() + u'\n' + NotesDir());
}

void TfrmMain::OpenNote(const QString& path, bool activate) {
    if (IsNoteHost()) {
        OpenNoteWindow(path, activate);
        return;
    }
    // Without a private folder for its lock and socket no host can run: a
    // host started now would end at once and the note would never show.
    if (!InstanceName.isEmpty() && HostSocketPath().isEmpty()) {
        ShowMessage(this, mkError, rsNoteRuntimeFailed);
        return;
    }
    // Without an instance name no host can be reached or started.
    if (!InstanceName.isEmpty() && (SendToHost(path) || StartHost(path))) return;
    ShowMessage(this, mkError, rsNoteHostFailed);
}

void TfrmMain::NoteRequestReceived(const QString& path) {
    if (!QFileInfo(path).isFile()) return; // a request for nothing is ignored
    OpenNoteWindow(path, true);
    UpdateNotesMenu();
}

void TfrmMain::ReopenNotes() {
    if (FNotesReopened || !IsNoteHost()) return;
    FNotesReopened = true;
    for (const QString& path : ListOpenNotes())
        OpenNoteWindow(path, false);
}

void TfrmMain::NoteListChanged() {
    UpdateNotesMenu();
    QueueExitCheck();
}

void TfrmMain::QueueExitCheck() {
    QTimer::singleShot(0, this, &TfrmMain::ExitCheck);
}

void TfrmMain::ExitCheck() {
    // A main window the user opened keeps the host; the minimised stand-in
    // for a missing tray does not.
    const bool mainOpen = isVisible() && !(FStandIn && isMinimized());
    if (FQuitting || !IsNoteHost() || mainOpen || NoteWindowCount() >= 1 || NotesExist()) return;
    QuitAll();
}

void TfrmMain::ShowStandIn() {
    FStandIn = true;
    showMinimized();
}

void TfrmMain::ShowMainWindow() {
    FStandIn = false;
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (FEditor->isEnabled()) FEditor->setFocus();
}

bool TfrmMain::OpenInEditor(const QString& path) {
    if (!AskSaveChanges()) return false;
    ShowMainWindow();
    return OpenFileReporting(path);
}

void TfrmMain::QuitAll() {
    if (FQuitting) return;
    if (FBusy) {
        // A signal or the session ends us while a file is read or written:
        // the read stops, a write finishes, then we quit.
        FCancelRead = true;
        FQuitWhenIdle = true;
        return;
    }
    FQuitting = true;
    // Every quit the user chose has asked about the changes first; what is
    // still modified here was not given up (SIGTERM, SIGHUP) and is kept for
    // the next start.
    WriteRecoveryCopy();
    // Open notes are saved and stay marked open, so they come back next time.
    // A note whose text the disk refused asks first; keeping it open calls
    // the quit off, since quitting would throw its text away.
    if (!CloseAllNotes(true)) {
        FQuitting = false;
        return;
    }
    SaveSettings();
    if (FTrayIcon) FTrayIcon->hide();
    StopHost();
    close();
    qApp->quit();
}
