// SPDX-License-Identifier: GPL-3.0-or-later
// Named texts: every user-visible text composed in code is one of these, with
// its lower-case catalog key ("umain.rsuntitled") and its English default.
// The current catalog is consulted on every use, so a language switch needs
// no more than re-reading the texts.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct TResString {
    const char* Key;
    const char* Default;
    QString Text() const;
    operator QString() const { return Text(); }
};

// Declares a named text inside a module's header: RESSTR(rsUntitled, "umain.rsuntitled", "Untitled");
#define RESSTR(name, key, text)                                                                              \
    inline constexpr TResString name {                                                                       \
        key, text                                                                                            \
    }

// Fills a catalog text's placeholders in order: each "%d" or "%s" takes the
// next argument, "%%" is a percent sign. Translations keep the placeholders,
// so the format stays the one the catalogs use.
QString FormatText(const QString& format, const QStringList& args);

// Looks a key up in the catalog in effect; the default when it has no entry.
QString TranslateText(const char* key, const char* defaultText);

// Replaces the catalog in effect (key -> translated text). An empty map means
// English, the built-in texts.
void SetCurrentCatalog(QHash<QString, QString> catalog);
// Counts the catalog replacements, so that a window can tell whether its
// captions were read from the catalog in effect.
int CatalogGeneration();
