// SPDX-License-Identifier: GPL-3.0-or-later
// The process's command line and the notes host's instance identity.
#pragma once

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

extern QString NotesFolder;
extern QString InstanceName;
// "MirvelZettel_" + eight upper-case hex digits of the FNV-1a hash of the
// folder (ASCII-lower-cased, with a trailing '/'); empty folder -> empty name.
QString MakeInstanceName(const QString& folder);
void InitInstanceName(const QString& folder);
