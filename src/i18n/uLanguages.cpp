// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uLanguages.h"

QString CurrentLanguage;

namespace {
struct TLanguageName {
    const char* Code;
    const char* Name;
};
const TLanguageName LanguageNames[] = {{"de", "Deutsch"},  {"en", "English"},      {"fr", "Fran\u00e7ais"},
                                       {"it", "Italiano"}, {"es", "Espa\u00f1ol"}, {"nl", "Nederlands"}};
} // namespace

QString LanguageDisplayName(const QString& code) {
    for (const TLanguageName& n : LanguageNames)
        if (code.compare(QLatin1String(n.Code), Qt::CaseInsensitive) == 0 && code.size() == 2)
            return QString::fromUtf8(n.Name);
    return code;
}

QStringList ListLanguageCodes() {
    // The built-in catalogs; the catalog folder joins them once catalogs are
    // installed on disk.
    return {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr")};
}
