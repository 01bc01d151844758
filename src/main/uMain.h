// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: one document in the editor, its menus, tool bar and status
// bar. One class; its implementation is split by concern over uMain*.cpp.
#pragma once

#include "core/uSettings.h"
#include "core/uTextFile.h"
#include "i18n/uResStr.h"

#include <QIcon>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QWidget;
class TEditor;

RESSTR(rsUntitled, "umain.rsuntitled", "Untitled");
RESSTR(rsNewFile, "umain.rsnewfile", "New file");
RESSTR(rsCaretPos, "umain.rscaretpos", "L %d : C %d");
RESSTR(rsFileFilter, "umain.rsfilefilter", "All files|*.*|Text files|*.txt|Pascal|*.pas;*.pp;*.inc;*.lpr");
RESSTR(rsSaveFailed, "umain.rssavefailed", "The file could not be saved:");
RESSTR(rsUnsavedChanges, "umain.rsunsavedchanges", "The changes have not been saved yet.");
RESSTR(rsSaveNow, "umain.rssavenow", "Save now?");
RESSTR(rsNoFileToReinterpret, "umain.rsnofiletoreinterpret", "No file is loaded that could be reinterpreted.");
RESSTR(rsReinterpretDiscards, "umain.rsreinterpretdiscards",
       "Reinterpreting discards the unsaved changes. Continue?");
RESSTR(rsFileNoLongerExists, "umain.rsfilenolongerexists", "The file no longer exists:");
RESSTR(rsRemoveFromList, "umain.rsremovefromlist", "Remove it from the list?");

// The program icon in every rendered size (sharp on HiDPI, no SVG plugin needed).
QIcon ProgramIcon();

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Document operations.
    void NewDocument();
    // Throws EFileError; nothing changes then.
    void OpenFile(const QString& fileName);
    bool SaveToFile(const QString& fileName);
    bool SaveAs();
    bool AskSaveChanges();
    // Opens a file the user picked (dialog, drop, recent files, command line):
    // failures are shown in a message box. Returns whether it opened.
    bool OpenFileReporting(const QString& fileName);

    void UpdateTitle();
    void UpdateStatusBar();
    void LayoutStatusPanels();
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

    // Read access for other modules and tests.
    TEditor* Editor() const { return SynEdit1; }
    const QString& FileName() const { return FFileName; }
    const QByteArray& FileBytes() const { return FFileBytes; }
    const QByteArray& Encoding() const { return FEncoding; }
    TLineEndingKind LineEnding() const { return FLineEnding; }
    const QStringList& RecentFiles() const { return FRecentFiles; }
    QLabel* StatusPanel(int i) const { return FPanels[i]; }

    void FormDropFiles(const QStringList& fileNames);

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
    void ApplyFileType(const QString& fileName);
    void RememberNormalBounds();
    QAction* NewAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {});

    // Handlers.
    void miNewClick();
    void miOpenClick();
    void miSaveClick();
    void miSaveAsClick();
    void miExitClick();
    void SynEdit1Change();
    void SynEdit1StatusChange();

    // Designed controls.
    QMenu* miFile = nullptr;
    QAction* miNew = nullptr;
    QAction* miOpen = nullptr;
    QAction* miSave = nullptr;
    QAction* miSaveAs = nullptr;
    QAction* miFileSep1 = nullptr;
    QAction* miFileSep2 = nullptr;
    QAction* miExit = nullptr;
    QMenu* miEdit = nullptr;
    QMenu* miView = nullptr;
    QMenu* miEncoding = nullptr;
    QMenu* miReinterpret = nullptr;
    QMenu* miSaveEncoding = nullptr;
    QAction* miEncSep1 = nullptr;
    QMenu* miLineEnding = nullptr;
    QMenu* miNotes = nullptr;
    QMenu* miTools = nullptr;
    QMenu* miHelp = nullptr;
    QToolBar* ToolBar1 = nullptr;
    TEditor* SynEdit1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* pnlSearch = nullptr;
    QLabel* FPanels[6] = {};

    QList<QAction*> FReinterpretItems;
    QList<QAction*> FSaveEncodingItems;
    QList<QAction*> FLineEndingItems;
    QList<QAction*> FRecentItems;

    // Document state.
    QString FFileName;
    QByteArray FFileBytes;
    QByteArray FEncoding = "utf8";
    TLineEndingKind FLineEnding = lekCRLF;
    QString FFileTypeName = QStringLiteral("Text");
    int FMarkedLine = 0;

    // Window and settings state.
    int FBaseFontHeight = 15;
    int FVersionPanelWidth = 0;
    bool FShown = false;
    bool FForegroundOnStart = true;
    bool FQuitting = false;
    QStringList FRecentFiles;
    QRect FNormalBounds;
    TWindowSettings FLoadedSettings;
    QString FCommentToken = QStringLiteral("#");
    bool FFontMonospaceOnly = true;
    int FFontDlgWidth = 0;
    int FFontDlgHeight = 0;
    bool FWordHighlight = true;
    bool FWrapLines = false;
    bool FMarginVisible = true;
    int FMarginColumn = 80;
    int FThemeIndex = 0;
    int FNoteColorMode = 0;
    bool FIsNoteHost = false;
    QString FLanguage;
    bool FKeepSearchTerm = false;
    QString FSearchTerm;
    QString FFileFilter;
};
