// SPDX-License-Identifier: GPL-3.0-or-later
// Translation catalogs: where they live, how every start puts the built-in
// ones on disk without losing a user's corrections, which languages there
// are, and the catalogs' texts for the program and for Qt's own widgets.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVector>

struct TPOCatalog;

// Code of the language whose catalog is in effect ("de", "fr"); empty for the
// built-in English texts.
extern QString CurrentLanguage;

// The folder "languages" next to the program file when that folder can be
// written (the same test as for Mirvel.ini), else the one beside the user's
// settings file (~/.config/Mirvel/languages). With a trailing '/'.
QString LanguagesDir();
// LanguagesDir() + "Mirvel." + code + ".po"; empty for an empty code.
QString LanguageFileName(const QString& code);
// "Deutsch" for "de" (ASCII case ignored); the code itself when unknown.
QString LanguageDisplayName(const QString& code);
// "Mirvel.pt_BR.po" -> "pt_BR"; empty when the name is not a program catalog.
QString LanguageCodeFromFileName(const QString& fileName);

// A catalog built into the program: resource name ("Mirvel.de", "qt.de")
// and its text.
struct TBuiltInCatalog {
    QString Name;
    QByteArray Text;
};
// Every built-in catalog, in resource order.
QVector<TBuiltInCatalog> BuiltInCatalogs();
// The text of the built-in "Mirvel." + code (resource names ignore case);
// empty for an empty code or when there is none.
QByteArray BuiltInCatalog(const QString& code);

// The whole file as bytes; false with empty text on any error.
bool ReadCatalogFile(const QString& fileName, QByteArray& text);
// Replaces the file with the text: written to fileName + "." + pid + ".neu",
// then renamed over the file, so that a reader sees the old or the new
// catalog and never a half-written one. Creates the folder when missing.
// False on any error; the temporary file does not outlive a failure.
bool WriteCatalogFile(const QString& fileName, const QByteArray& text);
// Puts the built-in catalog of the code back on disk; false when there is
// none or it cannot be written.
bool RestoreBuiltInCatalog(const QString& code);

// True when the file must be rewritten, with the new text in merged: the
// built-in catalog with the user's translation of every entry whose key and
// English text are unchanged.
bool MergeCatalog(const QByteArray& builtInText, const QByteArray& fileText, QByteArray& merged);

// Writes or refreshes every built-in catalog in the folder: a missing file
// gets the built-in text byte for byte, an existing one is rewritten only
// when MergeCatalog says so. Silent; every failure skips that catalog.
void InstallCatalogs(const QVector<TBuiltInCatalog>& catalogs, const QString& folder);
void InstallCatalogs();

// The codes of every program catalog in LanguagesDir() and built in, without
// duplicates, in order of display name.
void ListLanguageCodes(QStringList& list);
QStringList ListLanguageCodes();

// The codes to try for a language setting, best first: the code, then its
// first two letters when it has a region part; for an empty code the user's
// language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" gives
// de_DE, then de). Codes that could not name a file are left out.
QStringList LanguageCandidates(const QString& code);

// Key -> translation of a program catalog, for the named texts; entries with
// an empty translation are left out (they keep the English text).
QHash<QString, QString> CatalogTexts(const TPOCatalog& catalog);

// Qt's own texts from one of our widget-library catalogs ("qt.de.po"):
// looked up by context and source text. Each entry's msgctxt is the Qt
// context followed by "|" and the disambiguation, its msgid the source text.
class TPOTranslator : public QTranslator {
public:
    explicit TPOTranslator(const TPOCatalog& catalog, QObject* parent = nullptr);
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return FTexts.isEmpty(); }

private:
    QHash<QString, QString> FTexts;
};
