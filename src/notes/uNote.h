// SPDX-License-Identifier: GPL-3.0-or-later
// The sticky note window and the registry of open note windows of this
// process. A note window edits one note file of the store (uNotes.h), saves
// its text by itself shortly after typing stops, and keeps its bounds, colour,
// font height and always-on-top state in notes.ini. Only the notes host opens
// note windows; the main window drives them through the registry below and
// follows opened and closed notes through its signals.
#pragma once

#include "editor/uTheme.h"
#include "i18n/uResStr.h"

#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTimer;
class QToolButton;

RESSTR(rsNoteSaveFailed, "unote.rsnotesavefailed", "The note could not be saved");
RESSTR(rsNoteLoadFailed, "unote.rsnoteloadfailed", "The note could not be read");
RESSTR(rsNoteDeleteConfirm, "unote.rsnotedeleteconfirm", "Move the note “%s” to the recycle folder?");
RESSTR(rsNoteDeleteFailed, "unote.rsnotedeletefailed", "The note could not be moved to the recycle folder.");
RESSTR(rsNoteCloseUnsaved, "unote.rsnotecloseunsaved",
       "The note “%s” could not be saved:\n%s\n\nRetry to save it again, Discard to throw the unsaved text "
       "away, or "
       "Cancel to keep the note open.");

class TfrmNote : public QWidget {
    Q_OBJECT

public:
    explicit TfrmNote(QWidget* parent = nullptr);
    ~TfrmNote() override;

    // Reads the note's text into the edit; the text counts as saved. A note
    // that cannot be read leaves the window read-only, so that nothing is saved
    // over it, and says why in the title and the empty edit.
    void LoadNote(const QString& fileName);
    // The note colours of the current colour index in the scheme's brightness;
    // a font (the editor's) also becomes the base of the note's own height.
    void ApplyColors(const QFont* font, const TThemeColors& scheme);
    void UpdateTitle();
    // Writes pending settings and text; a failed text write marks the title.
    void SaveNow();
    void SaveSettings(bool open);
    // Writes unsaved text with plain file calls and touches no window, for
    // the moment the process ends through exit().
    void SaveAtExit();
    void SetOnTop(bool value);
    // +1: one pixel larger, -1: one pixel smaller, within 6..72 pixels.
    void ChangeFontSize(int step);
    // Renames the colour items and refreshes the title after a language switch.
    void Retranslate();

    const QString& FileName() const { return FFileName; }
    int ColorIndex() const { return FColorIndex; }
    void SetColorIndex(int index);
    // Font heights as stored: negative values are pixels; 0 follows the editor.
    int FontHeight() const { return FFontHeight; }
    void SetFontHeight(int height) { FFontHeight = height; }
    int BaseFontHeight() const { return FBaseFontHeight; }
    // The edit's font height right now (negative pixels).
    int CurrentFontHeight() const;
    TColor BackColor() const { return FBackColor; }
    TColor HeadColor() const { return FHeadColor; }
    TColor TextColor() const { return FTextColor; }
    TColor GripColor() const { return FGripColor; }
    bool IsDirty() const { return FDirty; }
    bool SaveFailed() const { return FSaveFailed; }
    bool LoadFailed() const { return FLoadFailed; }
    bool IsDeleted() const { return FDeleted; }
    bool IsOnTop() const;
    void SetKeepOpen(bool keep) { FKeepOpen = keep; }

    QWidget* pnlHead = nullptr;
    QLabel* lblTitle = nullptr;
    QToolButton* btnMenu = nullptr;
    QToolButton* btnClose = nullptr;
    QPlainTextEdit* memNote = nullptr;
    QWidget* pnlGrip = nullptr;
    QTimer* tmrSave = nullptr;
    QTimer* tmrPlace = nullptr;
    QMenu* pmNote = nullptr;
    QAction* miOnTop = nullptr;
    QMenu* miColor = nullptr;
    QAction* miInEditor = nullptr;
    QAction* miDelete = nullptr;
    QAction* miCloseNote = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    friend class TNoteRegistry;
    void memNoteChange();
    void CheckLongLines(int position, int removed, int added);
    bool FormKeyDown(QKeyEvent* e);
    void RestartSaveTimer();
    void SettingsChanged();
    void PlaceChanged();
    void btnMenuClick();
    // The Menu key and Shift+F10: the note menu with its first entry lit.
    void OpenMenuFromKeyboard();
    void HeadMouseDown(QMouseEvent* e);
    void GripMouseDown(QMouseEvent* e);
    void PlaceGrip();
    void miOnTopClick();
    void miColorClick(int index);
    void miInEditorClick();
    void miDeleteClick();
    void SetFontPixels(int pixels);
    // After a failed save: asks until the text is saved, discarded or the
    // window is kept open (false).
    bool ConfirmUnsavedClose();
    // Gives the note back the keys after one of its own commands.
    void RestoreFocus();

    QString FFileName;
    QString FSaveError;
    TThemeColors FScheme{};
    int FColorIndex = 0;
    TColor FBackColor = 0, FHeadColor = 0, FTextColor = 0, FGripColor = 0;
    int FFontHeight = 0;
    int FBaseFontHeight = 0;
    bool FDirty = false;
    bool FSettingsDirty = false;
    bool FSaveFailed = false;
    bool FLoadFailed = false;
    bool FDeleted = false;
    bool FKeepOpen = false;
    // Set while the program itself moves or sizes the window, so that only the
    // user's moves count as settings changes.
    bool FPlacing = true;
    // Where a move or resize without the system's own loop started (screen
    // position and the window's geometry then); empty when none runs.
    enum class TDrag { None, Move, Size } FDrag = TDrag::None;
    QPoint FDragStart;
    QRect FDragGeometry;
};

// The registry: the open note windows of this process in opening order (not
// owning them; each window deletes itself when closed). Whoever follows the
// list connects to its signals with itself as the receiver, so a receiver
// that is gone is never called.
class TNoteRegistry : public QObject {
    Q_OBJECT

public:
    int Count() const { return int(FWindows.size()); }
    TfrmNote* At(int index) const { return FWindows.value(index); }
    // The open window of that note file, whatever the spelling of its path
    // (compared by device and inode where the file exists), or null.
    TfrmNote* Find(const QString& fileName) const;
    // Shows the note, creating its window when it is not open yet. A note that
    // is not on top and was never placed opens behind the other windows
    // without taking the focus; otherwise activate brings it to the front with
    // the focus.
    // The window takes the editor font and the scheme from Appearance() and
    // follows their changes.
    TfrmNote* Open(const QString& fileName, bool activate);
    // keepOpen: the notes reopen at the next start (the program is quitting).
    // False when a note whose text could not be saved stayed open (the user
    // chose to keep it); the others are closed.
    bool CloseAll(bool keepOpen);
    const QList<TfrmNote*>& Windows() const { return FWindows; }

    // "Open in main window": true while something receives
    // OpenInEditorRequested (the main window, while it exists).
    bool CanOpenInEditor() const;
    // Asks the receiver to open the note file as a document; true when it did.
    bool OpenInEditor(const QString& fileName);

signals:
    void NoteOpened(TfrmNote* note);
    // The closed window is deleted later, so the pointer may still be compared.
    void NoteClosed(TfrmNote* note);
    // After each NoteOpened and NoteClosed.
    void NoteListChanged();
    // For the one main window of the process: opens the file as its document
    // and sets *opened. Connected directly, so the answer is there on return.
    void OpenInEditorRequested(const QString& fileName, bool* opened);

private:
    friend class TfrmNote;
    void Closed(TfrmNote* note);
    QList<TfrmNote*> FWindows;
};

// The one registry of this process; it lives until the process ends.
TNoteRegistry& NoteRegistry();

// Shorthands for the registry's own calls.
int NoteWindowCount();
TfrmNote* NoteWindowAt(int index);
TfrmNote* FindNoteWindow(const QString& fileName);
TfrmNote* OpenNoteWindow(const QString& fileName, bool activate);
bool CloseAllNotes(bool keepOpen);
// Where the next new window goes: near the top-right corner of the primary
// work area, cascading by 26 pixels and starting over after eight windows.
QPoint NextNotePosition(int width, int height);
void SaveAllNotes();
void RetranslateAllNotes();
