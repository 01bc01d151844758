// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uResStr.h"

namespace {
QHash<QString, QString>& Catalog() {
    // Created on first use and shared by TranslateText and SetCurrentCatalog.
    static QHash<QString, QString> catalog;
    return catalog;
}
} // namespace

QString TResString::Text() const {
    return TranslateText(Key, Default);
}

QString TranslateText(const char* key, const char* defaultText) {
    const auto& catalog = Catalog();
    if (!catalog.isEmpty()) {
        auto it = catalog.constFind(QLatin1String(key));
        // A key that is present but has an empty translation counts as untranslated, so the UTF-8
        // default is returned.
        if (it != catalog.constEnd() && !it->isEmpty()) return *it;
    }
    return QString::fromUtf8(defaultText);
}

namespace {
int Generation = 0;
}

void SetCurrentCatalog(QHash<QString, QString> catalog) {
    Catalog() = std::move(catalog);
    // Counts every replacement, even one with the same contents.
    ++Generation;
}

int CatalogGeneration() {
    return Generation;
}

QString FormatText(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'%' && i + 1 < format.size()) {
            const QChar k = format[i + 1];
            if (k == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            // Both %d and %s insert the argument as given. Once the arguments run out, a
            // placeholder stays in the text. For example, "%s of %d" with {"a"} gives "a of %d". A
            // lone % at the end is kept.
            if ((k == u'd' || k == u's') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
