// SPDX-License-Identifier: GPL-3.0-or-later
// The process's command line.
#pragma once

#include "i18n/uResStr.h"

#include <QString>
#include <QStringList>
#include <functional>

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

// The command line read as a whole, GNU style: options in any order, "--"
// ends them, every other argument is a file to open. Qt's own options
// ("-platform xcb", "-session ID", ...) are passed over with their values, so
// that a session manager's restart command still starts Mirvel.
enum class TCommandAction {
    Run,     // start the program
    Help,    // print the help text, exit 0
    Version, // print the version, exit 0
    Error,   // print Error and the hint at --help, exit 2
};

struct TCommandLine {
    TCommandAction Action = TCommandAction::Run;
    QString Error;          // "unrecognized option '--x'" and the like
    bool NotesHost = false; // --zettel, --notes-host
    QString Note;           // --notiz PATH, --note PATH
    QStringList Files;      // every file argument, in order; file: URLs as paths
};

// arguments[0] is the program and is never examined.
TCommandLine ParseCommandLine(const QStringList& arguments);

// Why a file named on the command line or dropped is not opened; empty when it
// can be opened or does not exist (a new document of that name).
QString NotOpenableReason(const QString& fileName);

// Opens fileName in a Mirvel window of its own: a new process of this
// program, with the environment this process got. False when it could not
// be started.
bool StartEditorProcess(const QString& fileName);
// Tests put a recorder in the place of the new process; returns the previous
// starter (an empty one is the real thing).
using TEditorStarter = std::function<bool(const QString& fileName)>;
TEditorStarter SetEditorStarter(TEditorStarter starter);

RESSTR(rsArgIsFolder, "ucommandline.rsargisfolder",
       "\"%1\" is a folder, not a file; Mirvel opens files only.");
RESSTR(rsArgIsFifo, "ucommandline.rsargisfifo",
       "\"%1\" is a named pipe (FIFO), not a file; Mirvel does not read it, since that could wait forever.");
RESSTR(rsArgIsDevice, "ucommandline.rsargisdevice",
       "\"%1\" is a device or socket, not a regular file; Mirvel does not open it.");
RESSTR(rsUnrecognizedOption, "ucommandline.rsunrecognizedoption", "unrecognized option '%1'");
RESSTR(rsInvalidOption, "ucommandline.rsinvalidoption", "invalid option -- '%1'");
RESSTR(rsOptionNeedsValue, "ucommandline.rsoptionneedsvalue", "option '%1' requires an argument");
RESSTR(rsOptionTakesNoValue, "ucommandline.rsoptiontakesnovalue", "option '%1' doesn't allow an argument");
RESSTR(rsTryHelp, "ucommandline.rstryhelp", "Try 'mirvel --help' for more information.");
RESSTR(rsEditorStartFailed, "ucommandline.rseditorstartfailed",
       "No new Mirvel window could be started for \"%1\".");

// What "--help" prints; the option names stay as they are in every language.
RESSTR(rsHelpText, "ucommandline.rshelptext",
       "Usage: mirvel [OPTION]... [FILE]...\n"
       "A small, fast text editor with sticky notes.\n"
       "\n"
       "Opens each FILE in a window of its own; a FILE that does not exist yet\n"
       "starts an empty document that is saved under that name.\n"
       "\n"
       "  --zettel, --notes-host    run as the notes host (no main window at start)\n"
       "  --notiz, --note PATH      the note file for the notes host to open\n"
       "  -h, --help                show this help and exit\n"
       "  -v, --version             show the version and exit\n"
       "  --                        every argument after it is a FILE\n");
