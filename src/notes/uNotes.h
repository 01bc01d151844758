// SPDX-License-Identifier: GPL-3.0-or-later
// The sticky notes on disk: one text file per note in the notes folder, the
// window settings of all notes in notes.ini beside them, and a trash folder
// that deleted notes move into. No windows and no cache: every call reads or
// writes the disk when it is made, so several processes can share a folder.
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "i18n/uResStr.h"

RESSTR(rsNoteUntitled, "unotes.rsnoteuntitled", "Untitled");

// One note's section of notes.ini.
struct TNoteSettings {
    bool Valid = false; // the stored bounds are usable
    int Left = 0;
    int Top = 0;
    int Width = 260;
    int Height = 200;
    bool OnTop = true;
    bool Open = false;
    int FontHeight = 0; // 0: the editor font's height
    int Color = 0;      // note palette index, returned as stored (may be out of range)

    bool operator==(const TNoteSettings&) const = default;
};

struct TNoteInfo {
    QString FileName; // full path
    QString Title;
    QDateTime Created; // local time
};
using TNoteInfoArray = QList<TNoteInfo>;

// The folder of the note files and notes.ini, set once at start-up.
extern QString NotesFolder;
// NotesFolder with a trailing '/'.
QString NotesDir();
QString TrashDir();
QString NotesIniPath();

// The first line that is not blank, trimmed of characters 0..32; at most 40
// code points (longer ones end in "…"); "Untitled" when there is none.
QString NoteTitle(const QString& text);
// The same for UTF-8 text; only the title line is converted.
QString NoteTitle(QByteArrayView utf8);

// "note_yyyy-MM-dd_HH-mm-ss.txt" (file name only).
QString NoteFileName(const QDateTime& time);
// The local time a note's file name encodes (a counter suffix is ignored);
// false and an invalid date-time when the name does not carry one.
bool ParseNoteFileName(const QString& fileName, QDateTime& created);

// Creates a note under the first free name for that time (counters _2, _3 ...
// when taken, also by another process at the same moment), writes its text and
// its OnTop, Color and LastColor settings. Returns the full path.
// Throws EFileError when the text or the settings cannot be written; no note
// file is left behind then.
QString CreateNote(const QString& text, const QDateTime& created, bool onTop, int color);

// The note's text whatever its encoding; empty when the file does not exist.
// Throws EFileError when it exists but cannot be read: unlike the other
// readers this one has no harmless default, since a window that took an empty
// text for the note's would save it over the note.
QString LoadNoteText(const QString& fileName);
// Writes the text as UTF-8 with CR LF breaks and no break after the last line,
// replacing the file atomically; creates the folder when missing.
// Throws EFileError.
void SaveNoteText(const QString& fileName, const QString& text);

// Every note file of the notes folder (not its subfolders), newest first;
// equal times stay in file-name order. A note that cannot be read is listed
// with its file name as the title. Never throws.
TNoteInfoArray ListNotes();
bool NotesExist();
// Moves the note into the trash (under a free name) and drops its settings.
// False when the file is missing or cannot be moved; never throws.
bool MoveNoteToTrash(const QString& fileName);

// The settings functions use the file-name part of the path as the section.
// Reads never throw: a notes.ini that cannot be read gives the defaults, as a
// missing one does. Writes are a locked read-modify-replace of the whole file
// and throw EFileError when it cannot be read or written (it then stays as it
// is).
TNoteSettings ReadNoteSettings(const QString& fileName);
void WriteNoteSettings(const QString& fileName, const TNoteSettings& settings);
void EraseNoteSettings(const QString& fileName);
// Full paths of the notes marked open whose files exist, in section order.
QStringList ListOpenNotes();
int ReadLastColor();
void WriteLastColor(int color);

// The colour index 0..5 of a new note: mode 0 cycles on from lastColor, 1
// repeats it, any other mode gives 0 (yellow); out-of-range results give 0.
int NewNoteColor(int mode, int lastColor);
