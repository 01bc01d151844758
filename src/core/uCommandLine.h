// SPDX-License-Identifier: GPL-3.0-or-later
// The process's command line.
#pragma once

#include "i18n/uResStr.h"

#include <QString>
#include <QStringList>

// The arguments as the process got them; argument 0 (the program) is never
// examined. main() sets them once; tests set their own.
void SetCommandLine(const QStringList& arguments);
const QStringList& CommandLine();

// Option names compare without regard to ASCII case.
bool HasParam(const QString& option);
QString ParamValue(const QString& option);
// The first argument that names an existing regular file, skipping options
// ("--...") and the value of "--notiz".
QString FirstFileParam();

// What "--help" prints; the option names stay as they are in every language.
RESSTR(rsHelpText, "ucommandline.rshelptext",
       "Usage: mirvel [OPTION]... [FILE]\n"
       "A small, fast text editor with sticky notes.\n"
       "\n"
       "Opens the first FILE that exists; other arguments are ignored.\n"
       "\n"
       "  --zettel         run as the notes host (no main window at start)\n"
       "  --notiz PATH     the note file for the notes host to open\n"
       "  --help           show this help and exit\n"
       "  --version        show the version and exit\n");
