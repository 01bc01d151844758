// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uResStr.h"

namespace {
QHash<QString, QString>& Catalog() {
    static QHash<QString, QString> catalog;
    return catalog;
}
} // namespace

QString TResString::Text() const { return TranslateText(Key, Default); }

QString TranslateText(const char* key, const char* defaultText) {
    const auto& catalog = Catalog();
    if (!catalog.isEmpty()) {
        auto it = catalog.constFind(QLatin1String(key));
        if (it != catalog.constEnd() && !it->isEmpty()) return *it;
    }
    return QString::fromUtf8(defaultText);
}

void SetCurrentCatalog(QHash<QString, QString> catalog) { Catalog() = std::move(catalog); }
