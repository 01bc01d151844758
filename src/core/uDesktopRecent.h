// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's list of recently used files (the freedesktop "recently-used.xbel"
// that file managers show as "Recent"): Mirvel adds the files it opens and
// saves. A small writer of our own: it changes only the entry of the file it
// adds and leaves everything else in the file as it was, byte for byte.
#pragma once

#include <QDateTime>
#include <QString>

// "$XDG_DATA_HOME/recently-used.xbel" (~/.local/share/recently-used.xbel).
QString DesktopRecentPath();

// Most entries of Mirvel's own the list keeps; older ones of ours go first.
// Entries other programs use too are never removed.
constexpr int DesktopRecentMaxOwnEntries = 200;

// Adds fileName (made absolute) to the list at xbelPath, or marks it used
// again, as Mirvel's at time now: one locked read-change-replace (lockPath is
// held with flock meanwhile; the new file takes the old one's place
// atomically). A file that cannot be read as such a list (not XML, another
// root, another encoding, a layout we do not know) is left alone. Returns
// whether the list was written.
bool AddToDesktopRecent(const QString& xbelPath, const QString& lockPath, const QString& fileName,
                        const QString& mimeType, const QDateTime& now);

// The same for the user's list, with the file's MIME type from its name;
// quiet, since the desktop's list is a courtesy.
void AddToDesktopRecent(const QString& fileName);
