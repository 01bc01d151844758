// SPDX-License-Identifier: GPL-3.0-or-later
// The language switch: the program's catalog, Qt's own texts and the captions
// of every window follow one call.
#pragma once

#include <QString>

// Switches to the catalog of the code (a code with a region part falls back
// to its first two letters; an empty code means the user's language from the
// environment). Every named text, the captions and hints of every open
// window and Qt's own texts follow it, and so does every window created
// later, when it is first shown. Without a catalog the built-in English
// texts are in effect. Sets CurrentLanguage and returns it: the code under
// which the catalog was found, or empty.
QString SetLanguage(const QString& code);

// For answers on the console (--help): the language's catalog on disk, else
// the built-in one, without writing anything and without windows.
void UseLanguageForConsole(const QString& code);
