// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language in effect.
#pragma once

#include <QString>
#include <QStringList>

// Code of the language whose catalog is in effect ("de", "fr"); empty for the
// built-in English texts.
extern QString CurrentLanguage;

// The display name of a language code ("de" -> "Deutsch"), letter case of
// the code ignored; the code itself for a language without a name here.
QString LanguageDisplayName(const QString& code);
// The codes of the languages that have a catalog, in order of display name.
QStringList ListLanguageCodes();
