// SPDX-License-Identifier: GPL-3.0-or-later
// The process's command line.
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
