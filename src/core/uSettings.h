// SPDX-License-Identifier: GPL-3.0-or-later
// Mirvel.ini: where it lives, its keys, and the record that carries them
// between the file and the main window.
#pragma once

#include "i18n/uResStr.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class TIniFile;

struct TWindowSettings {
    bool Valid = false;
    int Left = -1;
    int Top = -1;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    bool ForegroundOnStart = true;
    QString FontName;
    int FontHeight = 0;
    int FontStyle = 0;
    bool FontMonospaceOnly = true;
    int FontDlgWidth = 0;
    int FontDlgHeight = 0;
    bool WordHighlight = true;
    bool SearchPaneVisible = false;
    int SearchPaneWidth = 0;
    bool WrapLines = false;
    bool MarginVisible = true;
    int MarginColumn = 80;
    bool GutterVisible = true;
    // -1: no scheme stored; the desktop's light or dark choice decides, and
    // the key stays out of the file until the user picks a scheme.
    int Theme = -1;
    int NoteColorMode = 0;
    QString CommentToken = QStringLiteral("#");
    QString Language;
    bool KeepSearchTerm = false;
    QString SearchTerm;

    bool operator==(const TWindowSettings&) const = default;
};

RESSTR(rsNotesMoveFailed, "usettings.rsnotesmovefailed",
       "The notes could not be moved from %s to %s (%s); they stay where they are and are used there.");

// "Mirvel.ini" beside the program file / in the per-user config folder
// (~/.config/Mirvel/Mirvel.ini).
QString ProgramSettingsFile();
QString UserSettingsFile();
// The per-user data folder, $XDG_DATA_HOME/Mirvel (~/.local/share/Mirvel),
// without a trailing '/'.
QString UserDataFolder();
bool FolderIsWritable(const QString& folder);
// The one choice of where this user's settings, notes and catalogs live:
// beside the program when this user may write its folder (a build tree, a
// copy on a stick), else in the per-user folders. Reading and writing follow
// it alike, so a Mirvel.ini that another user (root) left beside an installed
// program is never read by those who cannot write it.
bool ProgramFolderInUse();
QString SettingsFileForReading();
QString SettingsFileForWriting();
// Folder of SettingsFileForWriting with a trailing '/'.
QString SettingsFolder();
// The notes folder, without a trailing '/': "notes" beside the program, or
// UserDataFolder()/notes. Notes that an older version kept beside the user's
// settings (~/.config/Mirvel/notes) move there once, when the new folder does
// not exist yet. A move that fails loses nothing: the old folder stays and is
// returned, and *problem says why (empty otherwise).
QString ChooseNotesFolder(QString* problem);

// Tests point the candidates elsewhere; empty strings restore the real ones.
void SetSettingsLocationsForTesting(const QString& programFile, const QString& userFile,
                                    const QString& userDataFolder = QString());

// desktop: the virtual desktop spanning all monitors.
bool RectOnDesktop(int left, int top, int right, int bottom, const QRect& desktop);

TWindowSettings LoadWindowSettings(const QRect& desktop);
// Writes the keys whose values differ between newSettings and oldSettings (all
// keys when the file does not exist yet) as one locked read-modify-replace, so
// that concurrent writers in other processes lose nothing. Throws EFileError
// when the file cannot be written.
void SaveWindowSettings(const TWindowSettings& newSettings, const TWindowSettings& oldSettings);
QString ReadLanguageSetting();
void LoadRecentFiles(QStringList& list);
void SaveRecentFiles(const QStringList& list);

// A read-modify-replace of an INI file under an exclusive lock on
// path + ".lock": the file is read as it is on disk right now (empty when
// missing), change(ini, fileIsNew) edits it and returns whether it changed
// anything, and only then is the file replaced atomically. Writers in other
// processes that go through here therefore never lose each other's keys;
// readers need no lock, they see the old file or the new one. The folder must
// exist. Throws EFileError when the file cannot be read or written.
void ModifyIniLocked(const QString& path, const std::function<bool(TIniFile& ini, bool fileIsNew)>& change);
