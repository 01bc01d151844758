// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// "1.4.1.0" -> "v1.4.1": trimmed, cut before the third '.', prefixed with 'v'.
QString FormatFileVersion(const QString& text);
QString FileVersionText();
// The build date as "YYYY-MM-DD".
QString BuildDateText();
// "v1.4.1 2026-09-30"; only the date when there is no version.
QString VersionText();
// "Copyright (c) ..." as the about box and --version show it.
QString CopyrightText();
// What "mirvel --version" prints, GNU style: name and version ("mirvel
// 1.4.1"), then the copyright and the licence.
QString VersionOutputText();
