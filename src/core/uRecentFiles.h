// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-files list as plain functions: the main window keeps the list and
// its menu items, these decide what the list and the menu say.
#pragma once

#include <QString>
#include <QStringList>

constexpr int RecentFileCount = 8;
constexpr int RecentPathLength = 60;

// A path longer than maxLength characters becomes its first 12 characters,
// "..." and its last maxLength - 15 characters. Never splits a character
// (surrogate pairs count as one).
QString ShortenPath(const QString& path, int maxLength);
// "&" -> "&&", so that a menu shows the character.
QString EscapeAmpersands(const QString& text);
// Puts fullPath on top, removing the first entry equal to it without regard
// to letter case, and keeps at most RecentFileCount entries.
void AddToRecentList(QStringList& list, const QString& fullPath);
// "&3  /home/u/file.txt" for entry index 2.
QString RecentItemCaption(int index, const QString& path);
