// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/uVersion.h"

QString FormatFileVersion(const QString& text) {
    QString s = text.trimmed();
    if (s.isEmpty()) return s;
    int dots = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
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
    return QStringLiteral(MIRVEL_BUILD_DATE).replace(u'/', u'-');
}

QString VersionText() {
    const QString version = FileVersionText();
    return version.isEmpty() ? BuildDateText() : version + u' ' + BuildDateText();
}
