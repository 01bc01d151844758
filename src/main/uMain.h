// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: one document in the editor, its menus, tool bar and status
// bar. One class; its implementation is split by concern over uMain*.cpp.
#pragma once

#include "core/uDocument.h"
#include "core/uFileIO.h"
#include "core/uLineBreaks.h"
#include "core/uRecovery.h"
#include "core/uSettings.h"
#include "core/uTextFile.h"
#include "editor/uComments.h"
#include "editor/uTheme.h"
#include "i18n/uResStr.h"
#include "notes/uNotes.h"

#include <QIcon>
#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QFileSystemWatcher;
class QLabel;
class QProgressBar;
class QMenu;
class QsciLexer;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QWidget;
class TEditor;
class TFileChangedBar;
enum class TEditorCommand;
class TSearchPanel;
class TVisibleMarkup;

RESSTR(rsUntitled, "umain.rsuntitled", "Untitled");
RESSTR(rsNewFile, "umain.rsnewfile", "New file");
RESSTR(rsCaretPos, "umain.rscaretpos", "L %d : C %d");
RESSTR(rsFileFilter, "umain.rsfilefilter", "All files|*.*|Text files|*.txt|Pascal|*.pas;*.pp;*.inc;*.lpr");
RESSTR(rsSaveFailed, "umain.rssavefailed", "The file could not be saved:");
RESSTR(rsUnsavedChanges, "umain.rsunsavedchanges", "The changes have not been saved yet.");
RESSTR(rsSaveNow, "umain.rssavenow", "Save now?");
RESSTR(rsNoFileToReinterpret, "umain.rsnofiletoreinterpret",
       "No file is loaded that could be reinterpreted.");
RESSTR(rsReinterpretDiscards, "umain.rsreinterpretdiscards",
       "Reinterpreting discards the unsaved changes. Continue?");
RESSTR(rsFileNoLongerExists, "umain.rsfilenolongerexists", "The file no longer exists:");
RESSTR(rsRemoveFromList, "umain.rsremovefromlist", "Remove it from the list?");
RESSTR(rsSettingsNotSaved, "umain.rssettingsnotsaved",
       "The settings (window place, font, zoom, recent files) could not be saved:");
RESSTR(rsNoteHostFailed, "umain.rsnotehostfailed",
       "The note could not be opened: the Mirvel process that holds the notes could not be started.");
RESSTR(rsNoteRuntimeFailed, "umain.rsnoteruntimefailed",
       "Notes cannot be opened: no private folder for the notes process could be made (tried "
       "XDG_RUNTIME_DIR, the "
       "temporary folder and the cache folder).");
RESSTR(rsNoteMenuDate, "umain.rsnotemenudate", "mm/dd/yy hh:nn");
RESSTR(rsNotesFolderFailed, "umain.rsnotesfolderfailed", "The notes folder could not be opened:");
RESSTR(rsNoteCreateFailed, "umain.rsnotecreatefailed", "The note could not be created:");
RESSTR(rsSaveOverChanged, "umain.rssaveoverchanged",
       "Another program has changed \"%s\" since Mirvel opened or saved it. Saving replaces those changes "
       "with the text shown here.");
RESSTR(rsSaveOverDeleted, "umain.rssaveoverdeleted",
       "Another program has deleted or moved \"%s\" since Mirvel opened or saved it. Saving creates it "
       "again.");
RESSTR(rsSaveAnyway, "umain.rssaveanyway", "Save anyway?");
RESSTR(rsOpeningFile, "umain.rsopeningfile", "Opening \"%1\"...");
RESSTR(rsSavingFile, "umain.rssavingfile", "Saving \"%1\"...");
RESSTR(rsReloadDiscards, "umain.rsreloaddiscards",
       "Reloading discards the changes made here since the last save. Reload anyway?");

// The program icon in every rendered size (sharp on HiDPI, no SVG plugin needed).
QIcon ProgramIcon();

// What the process is, decided once at start-up and never changed: a plain
// editor; the editor that also hosts the notes of its folder; the notes host
// started for a note, whose window waits hidden in the tray.
enum class TMainRole { Editor, Host, HiddenHost };

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // startFile: the document to open at once (empty: a new one). startNote:
    // the note a host shows after reopening the notes that were open.
    explicit TfrmMain(TMainRole role = TMainRole::Editor, const QString& startFile = QString(),
                      const QString& startNote = QString(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Document operations.
    void NewDocument();
    // An empty document that a save writes to fileName, which does not exist
    // yet (a name given on the command line).
    void NewNamedDocument(const QString& fileName);
    // Throws EFileError; nothing changes then.
    void OpenFile(const QString& fileName);
    bool SaveToFile(const QString& fileName);
    bool SaveAs();
    bool AskSaveChanges();
    // Opens a file the user picked (dialog, drop, recent files, command line):
    // failures are shown in a message box. Returns whether it opened.
    bool OpenFileReporting(const QString& fileName);
    // A file named at the start: opened when it exists, else a new document
    // of that name.
    void OpenStartFile(const QString& fileName);

    void UpdateTitle();
    void UpdateStatusBar();
    // Places the status panels by their font: the path takes the room the
    // others leave, and panels that do not fit are hidden, never overlapped.
    void LayoutStatusPanels();
    void SetStatusPath(const QString& path);
    const QString& StatusPath() const { return FStatusPath; }
    void SetFileFilters();
    void ApplySettings();
    void SaveSettings();
    void QuitAll();

    // Encoding menus.
    void BuildEncodingMenus();
    void RelabelEncodingMenus();
    void ReinterpretClick(int index);
    void SaveEncodingClick(int index);
    void LineEndingClick(int kind);

    // Recent files.
    void CreateRecentItems();
    void RefreshRecentMenu();
    void AddRecentFile(const QString& fileName);
    void RecentFileClick(int index);
    void SaveRecentQuietly();

    // View: zoom, font, wrap, margin, word highlight, colour scheme.
    void miZoomInClick();
    void miZoomOutClick();
    void miZoomResetClick();
    void miFontClick();
    void miWrapClick();
    void miGutterClick();
    // The line-number gutter fits the largest line number.
    void UpdateGutterWidth();
    void ApplyWrapAndMargin();
    void ApplyWordHighlight();
    void ApplyTheme();
    void SetThemeIndex(int index); // for the options dialog: apply and keep
    // The scheme names of View > Color scheme in the language in use.
    void RelabelSchemeMenu();
    int FontHeight() const { return FFontHeight; }
    int BaseFontHeight() const { return FBaseFontHeight; }
    const TThemeColors& Theme() const;

    // Edit menu and the editor command hook.
    bool EditorProcessCommand(TEditorCommand command);
    void CopyOrCut(bool cut);
    void PasteClipboard();
    void miDeleteLineClick();
    void miToggleCommentClick();
    bool TryPlaceholderText();

    // Notes: menus, tray, opening notes here or in the host.
    void CreateNoteMenuItems();
    void SetupNotes(const QString& startNote);
    void SetupTrayIcon();
    void UpdateNotesMenu();
    void NoteMenuItemClick(int index);
    void miNewNoteClick();
    void miDetachNoteClick();
    void miNotesFolderClick();
    void miAboutClick();
    void miOptionsClick();
    // Switches to the language setting and renews every text built at run time.
    void ApplyLanguage();
    // Opens the translation editor on the language in use and applies the result.
    void EditTranslation();
    void OpenNote(const QString& path, bool activate);
    void NoteRequestReceived(const QString& path);
    void ReopenNotes();
    void NoteListChanged();
    void QueueExitCheck();
    void ExitCheck();
    void ShowMainWindow();
    // Where there is no tray, the hidden host's way back is a minimised
    // window; it stands in for the tray and keeps no process alive.
    void ShowStandIn();
    bool OpenInEditor(const QString& path);
    int ChooseNoteColor() const;
    // The host has a tray icon and the desktop a tray to show it in.
    bool TrayAvailable() const;
    // Tests say whether the desktop has a tray; nullopt asks the desktop.
    static void SetTrayAvailableForTesting(std::optional<bool> available);
    TMainRole Role() const { return FRole; }
    bool IsNoteHost() const { return FRole != TMainRole::Editor; }
    const TNoteInfoArray& Notes() const { return FNotes; }

    // Recovery copy of an unsaved document (uMainRecovery.cpp): kept while
    // the document is modified, written at a quit by signal and at exit(),
    // offered at the next start.
    void EnableRecovery(const QByteArray& folder);
    bool WriteRecoveryCopy();
    void DropRecoveryCopy();
    void DiscardRecoveryCopy();
    void OfferRecoveryCopies();
    void RestoreDocument(const TRecoveryDocument& document);
    const TRecoveryCopy* RecoveryCopy() const { return FRecovery.get(); }

    // Read access for other modules and tests.
    TEditor* Editor() const { return FEditor; }
    const TDocument& Document() const { return FDocument; }
    TSearchPanel* SearchPanel() const { return pnlSearch; }
    const QStringList& RecentFiles() const { return FRecentFiles; }
    const TCommentStyle& CommentStyle() const { return FCommentStyle; }
    QsciLexer* Highlighter() const { return FHighlighter.get(); }
    QLabel* StatusPanel(int i) const { return FPanels[i]; }

    void FormDropFiles(const QStringList& fileNames);

    // A file is being read or written: the window shows progress, takes no
    // input, and a close or quit waits until the work is done (a read is
    // called off at once).
    bool IsBusy() const { return FBusy; }
    QProgressBar* ProgressBar() const { return FProgressBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateEditMenu();
    void CreateViewMenu();
    void CreateSchemeMenu();
    void SetFontHeight(int height);
    // Tells the user, the first time only, why the settings were not saved.
    void ReportSettingsNotSaved(const QString& reason);
    void ApplyFileType(const QString& fileName);
    // Changes of the document's file by other programs (uMainWatch.cpp).
    void CreateFileWatch();
    void CheckDocumentFile();
    bool ConfirmSaveOverChangedFile(const QString& fileName);
    void ReloadChangedFile();
    void KeepChangedText();
    void RememberNormalBounds();
    QAction* NewAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {});

    // Handlers.
    void miNewClick();
    void miOpenClick();
    void miSaveClick();
    void miSaveAsClick();
    void miExitClick();
    void miSearchClick();
    void miReplaceClick();
    void miGoToLineClick();
    // The desktop's standard keys beside the menus' own; the editor lets go of them all.
    void BindDesktopKeys();
    void EditorChange();
    void EditorStatusChange();

    // Designed controls.
    QMenu* miFile = nullptr;
    QAction* miNew = nullptr;
    QAction* miOpen = nullptr;
    QAction* miSave = nullptr;
    QAction* miSaveAs = nullptr;
    QAction* miFileSep1 = nullptr;
    QAction* miFileSep2 = nullptr;
    QAction* miClose = nullptr;
    QAction* miExit = nullptr;
    QMenu* miEdit = nullptr;
    QAction* miUndo = nullptr;
    QAction* miRedo = nullptr;
    QAction* miCut = nullptr;
    QAction* miCopy = nullptr;
    QAction* miPaste = nullptr;
    QAction* miDeleteLine = nullptr;
    QAction* miMoveLineUp = nullptr;
    QAction* miMoveLineDown = nullptr;
    QAction* miToggleComment = nullptr;
    QAction* miSelectAll = nullptr;
    QAction* miGoToLine = nullptr;
    QMenu* miView = nullptr;
    QAction* miSearch = nullptr;
    QAction* miFindNext = nullptr;
    QAction* miFindPrevious = nullptr;
    QAction* miReplace = nullptr;
    QAction* miZoomIn = nullptr;
    QAction* miZoomOut = nullptr;
    QAction* miZoomReset = nullptr;
    QAction* miFont = nullptr;
    QAction* miWrap = nullptr;
    QAction* miGutter = nullptr;
    QMenu* miScheme = nullptr;
    QList<QAction*> FSchemeItems;
    QAction* miDetachNote = nullptr;
    QMenu* miEncoding = nullptr;
    QMenu* miReinterpret = nullptr;
    QMenu* miSaveEncoding = nullptr;
    QAction* miEncSep1 = nullptr;
    QMenu* miLineEnding = nullptr;
    QMenu* miNotes = nullptr;
    QAction* miNewNote = nullptr;
    QAction* miNotesSep1 = nullptr;
    QAction* miNotesSep2 = nullptr;
    QAction* miNotesFolder = nullptr;
    QMenu* pmTray = nullptr;
    QAction* miTrayShow = nullptr;
    QAction* miTrayNewNote = nullptr;
    QAction* miTraySep1 = nullptr;
    QAction* miTraySep2 = nullptr;
    QAction* miTrayQuit = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
    static constexpr int MaxNoteItems = 12;
    QList<QAction*> FNoteItems;
    QList<QAction*> FTrayNoteItems;
    TNoteInfoArray FNotes;
    bool FNotesReopened = false;
    QMenu* miExtras = nullptr;
    QAction* miOptions = nullptr;
    QMenu* miHelp = nullptr;
    QAction* miAbout = nullptr;
    QToolBar* FToolBar = nullptr;
    TEditor* FEditor = nullptr;
    QSplitter* FSplitter = nullptr;
    TSearchPanel* pnlSearch = nullptr;
    TVisibleMarkup* FWordMarkup = nullptr;
    QWidget* pnlStatusPanels = nullptr;
    QLabel* FPanels[6] = {};
    QProgressBar* FProgressBar = nullptr;
    bool FBusy = false;
    bool FCancelRead = false;
    bool FCloseWhenIdle = false;
    bool FQuitWhenIdle = false;
    friend class TLongWork;
    // The path panel shows this, shortened to fit; its tool tip shows it whole.
    QString FStatusPath;

    QList<QAction*> FReinterpretItems;
    QList<QAction*> FSaveEncodingItems;
    QList<QAction*> FLineEndingItems;
    QList<QAction*> FRecentItems;

    // The document: its file, bytes, encoding and line ending; the editor
    // holds its text.
    TDocument FDocument;
    std::unique_ptr<QsciLexer> FHighlighter;
    TCommentStyle FCommentStyle;
    QFileSystemWatcher* FFileWatcher = nullptr;
    QTimer* tmrFileCheck = nullptr;
    TFileChangedBar* pnlFileChanged = nullptr;
    // What the last whole-line copy or cut put on the clipboard; empty after
    // an ordinary one. Decides whether a paste is a whole-line paste.
    QByteArray FLineClip;

    // Window and settings state.
    // Font heights as stored: negative values are pixels.
    int FBaseFontHeight = -15;
    int FFontHeight = -15;
    bool FShown = false;
    bool FForegroundOnStart = true;
    bool FQuitting = false;
    bool FStandIn = false;
    QStringList FRecentFiles;
    QRect FNormalBounds;
    TWindowSettings FLoadedSettings;
    bool FSettingsFailureReported = false;
    // The font the user chose; the editor shows a fallback while it is not installed.
    QString FFontName;
    QString FCommentToken = QStringLiteral("#");
    bool FFontMonospaceOnly = true;
    int FFontDlgWidth = 0;
    int FFontDlgHeight = 0;
    bool FWordHighlight = true;
    bool FWrapLines = false;
    bool FMarginVisible = true;
    bool FGutterVisible = true;
    int FMarginColumn = 80;
    int FNoteColorMode = 0;
    const TMainRole FRole;
    QString FLanguage;
    QString FFileFilter;

    // Recovery copy state.
    bool RecoverySnapshot(TRecoverySnapshot& snapshot);
    void RecoveryTextChanged();
    std::unique_ptr<TRecoveryCopy> FRecovery;
    QTimer* tmrRecovery = nullptr;
    QTimer* tmrRecoveryLatest = nullptr;
    bool FRecoveryDiscarded = false;
};
