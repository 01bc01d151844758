// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uVersion.h"

// Trimmed text with fewer than three dots is kept whole, so " 2.0 " gives "v2.0"; empty or blank
// text gives an empty string without the 'v', which VersionText uses to show the date alone.
QString FormatFileVersion(const QString& text) {
    QString s = text.trimmed();
    if (s.isEmpty()) return s;
    int dots = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Counting stops at the third dot, and the text is cut at that dot's index: "1.4.1.0.7"
        // gives "1.4.1".
        if (s[i] == u'.' && ++dots == 3) {
            s.truncate(i);
            break;
        }
    }
    return u'v' + s;
}

QString FileVersionText() {
    // The version is compiled in; formatting it once per process is enough.
    static const QString version = FormatFileVersion(QStringLiteral(MIRVEL_FILE_VERSION));
    return version;
}

QString BuildDateText() {
    // Each '/' in the compiled-in date becomes '-'.
    return QStringLiteral(MIRVEL_BUILD_DATE).replace(u'/', u'-');
}

QString VersionText() {
    const QString version = FileVersionText();
    return version.isEmpty() ? BuildDateText() : version + u' ' + BuildDateText();
}

QString CopyrightText() {
    return QStringLiteral("Copyright \u00a9 2026 the Mirvel developers");
}

QString VersionOutputText() {
    // With no version, mid(1) of the empty string is empty, so the first line is just "mirvel ".
    const QString version = FileVersionText().mid(1); // without the 'v'
    return QStringLiteral("mirvel ") + version + u'\n' + CopyrightText() +
           QStringLiteral(
               "\nLicense GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n");
}
