// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uLanguages.h"

#include "core/uSettings.h"
#include "i18n/uPO.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString CurrentLanguage;

namespace {

// Built-in catalogs are the resources under this prefix: the kind "PO".
const char* const CatalogResourceDir = ":/po";
// Far beyond any catalog; a file this large is not one of ours.
constexpr qint64 MaxCatalogSize = qint64(256) << 20;

struct TLanguageName {
    const char* Code;
    const char* Name;
};
const TLanguageName LanguageNames[] = {
    {"de", "Deutsch"},  {"en", "English"}, {"fr", "Français"},
    {"it", "Italiano"}, {"es", "Español"}, {"nl", "Nederlands"},
};

bool EqualsAsciiNoCase(QStringView a, QLatin1StringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = char16_t(uchar(b[i].toLatin1()));
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

// A code is used in a file name: nothing that could leave the folder or
// change the name's shape.
bool UsableCode(const QString& code) {
    return !code.isEmpty() && code.size() <= 64 && !code.contains(u'/') && !code.contains(u'.') &&
           !code.contains(QChar(0));
}

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the C locale.
QString LocaleCode(QString value) {
    const qsizetype cut = value.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0) value.truncate(cut);
    value = value.trimmed();
    if (value == QLatin1String("C") || value == QLatin1String("POSIX")) return {};
    return value;
}

void AddWithBaseLanguage(QStringList& list, const QString& code) {
    if (!UsableCode(code)) return;
    if (!list.contains(code)) list.append(code);
    if (code.size() > 2 && (code.contains(u'_') || code.contains(u'-'))) {
        const QString base = code.left(2);
        if (UsableCode(base) && !list.contains(base)) list.append(base);
    }
}

bool WriteAll(int fd, const QByteArray& text) {
    const char* p = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString LanguagesDir() {
    // Where Mirvel.ini is: beside the program when this user may write there,
    // else (an installed program) beside the user's settings. A file of that
    // name beside the program, or a folder this user may not write, sends the
    // catalogs to the user's folder too.
    if (ProgramFolderInUse()) {
        const QString local = QFileInfo(ProgramSettingsFile()).absolutePath() + QStringLiteral("/languages");
        const QFileInfo info(local);
        const bool usable = info.isDir() ? FolderIsWritable(local) : (!info.exists() && !info.isSymLink());
        if (usable) return local + u'/';
    }
    return QFileInfo(UserSettingsFile()).absolutePath() + QStringLiteral("/languages/");
}

QString LanguageFileName(const QString& code) {
    if (code.isEmpty()) return {};
    return LanguagesDir() + QStringLiteral("Mirvel.") + code + QStringLiteral(".po");
}

QString LanguageDisplayName(const QString& code) {
    for (const TLanguageName& n : LanguageNames)
        if (EqualsAsciiNoCase(code, QLatin1StringView(n.Code))) return QString::fromUtf8(n.Name);
    return code;
}

QString LanguageCodeFromFileName(const QString& fileName) {
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    if (name.size() <= 10) return {};
    if (!EqualsAsciiNoCase(QStringView(name).left(7), QLatin1StringView("Mirvel."))) return {};
    if (!EqualsAsciiNoCase(QStringView(name).mid(name.lastIndexOf(u'.')), QLatin1StringView(".po")))
        return {};
    const QString code = name.mid(7, name.size() - 10);
    if (code.contains(u'.')) return {};
    return code;
}

QVector<TBuiltInCatalog> BuiltInCatalogs() {
    QVector<TBuiltInCatalog> result;
    const QDir dir(QString::fromLatin1(CatalogResourceDir));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) result.append({name, f.readAll()});
    }
    return result;
}

QByteArray BuiltInCatalog(const QString& code) {
    if (code.isEmpty()) return {};
    const QString wanted = QStringLiteral("Mirvel.") + code;
    const QDir dir(QString::fromLatin1(CatalogResourceDir));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
    }
    return {};
}

bool ReadCatalogFile(const QString& fileName, QByteArray& text) {
    text.clear();
    // Only a regular file: a FIFO or device of that name would block or never end.
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > MaxCatalogSize) return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    text = std::move(bytes);
    return true;
}

bool WriteCatalogFile(const QString& fileName, const QByteArray& text) {
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath())) return false;
    // Our process id in the name: processes starting together each write
    // their own file, and the last rename wins with a whole catalog.
    const QByteArray finalName = QFile::encodeName(fileName);
    const QByteArray tempName = finalName + '.' + QByteArray::number(qint64(::getpid())) + ".neu";
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    struct stat old {};
    if (ok && ::stat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777); // keep the catalog's permissions
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename() replaces the old catalog in one step: never truncated in place.
    if (ok && ::rename(tempName.constData(), finalName.constData()) == 0) return true;
    ::unlink(tempName.constData());
    return false;
}

bool RestoreBuiltInCatalog(const QString& code) {
    const QByteArray text = BuiltInCatalog(code);
    if (text.isEmpty()) return false;
    return WriteCatalogFile(LanguageFileName(code), text);
}

bool MergeCatalog(const QByteArray& builtInText, const QByteArray& fileText, QByteArray& merged) {
    merged.clear();
    // The common case at every start: the file is still what we wrote.
    if (fileText == builtInText) return false;
    TPOCatalog builtIn;
    ReadPO(builtInText, builtIn);
    TPOCatalog file;
    // A file that is not a PO file in every line is rewritten; what could be
    // read before the fault keeps its translations.
    bool changed = !ReadPO(fileText, file);
    QSet<QString> builtInKeys;
    builtInKeys.reserve(builtIn.Entries.size());
    for (TPOEntry& b : builtIn.Entries) {
        builtInKeys.insert(b.Key);
        const TPOEntry* f = file.Find(b.Key);
        if (!f || f->Original != b.Original)
            changed = true;
        else
            b.Translation = f->Translation;
    }
    // Keys the program no longer knows, or a key twice: only the first of
    // equal keys was ever in effect.
    QSet<QString> seen;
    seen.reserve(file.Entries.size());
    for (const TPOEntry& f : file.Entries) {
        if (!builtInKeys.contains(f.Key) || seen.contains(f.Key)) changed = true;
        seen.insert(f.Key);
    }
    if (changed) merged = WritePO(builtIn);
    return changed;
}

void InstallCatalogs(const QVector<TBuiltInCatalog>& catalogs, const QString& folder) {
    for (const TBuiltInCatalog& c : catalogs) {
        const QString target = folder + c.Name + QStringLiteral(".po");
        const QFileInfo info(target);
        if (!info.exists() && !info.isSymLink()) {
            WriteCatalogFile(target, c.Text);
            continue;
        }
        QByteArray fileText;
        if (!ReadCatalogFile(target, fileText)) continue;
        QByteArray merged;
        if (!MergeCatalog(c.Text, fileText, merged)) continue;
        WriteCatalogFile(target, merged);
    }
}

void InstallCatalogs() {
    InstallCatalogs(BuiltInCatalogs(), LanguagesDir());
}

void ListLanguageCodes(QStringList& list) {
    list.clear();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList scratch; // "display name=code", sorted, no two comparing equal
    const auto add = [&](const QString& code) {
        if (code.isEmpty()) return;
        const QString line = LanguageDisplayName(code) + u'=' + code;
        const auto at =
            std::lower_bound(scratch.begin(), scratch.end(), line,
                             [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        if (at != scratch.end() && collator.compare(*at, line) == 0) return;
        scratch.insert(at, line);
    };
    const QDir dir(LanguagesDir());
    for (const QString& name : dir.entryList({QStringLiteral("Mirvel.*.po")}, QDir::Files))
        add(LanguageCodeFromFileName(name));
    const QDir builtIn(QString::fromLatin1(CatalogResourceDir));
    for (const QString& name : builtIn.entryList(QDir::Files))
        add(LanguageCodeFromFileName(name + QStringLiteral(".po")));
    for (const QString& line : scratch)
        list.append(line.mid(line.indexOf(u'=') + 1));
}

QStringList ListLanguageCodes() {
    QStringList list;
    ListLanguageCodes(list);
    return list;
}

QStringList LanguageCandidates(const QString& code) {
    QStringList result;
    if (!code.isEmpty()) {
        AddWithBaseLanguage(result, code);
        return result;
    }
    // The order gettext reads them in: LANGUAGE (a list), then the first of
    // LC_ALL, LC_MESSAGES and LANG that is set.
    for (const QString& part : qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts))
        AddWithBaseLanguage(result, LocaleCode(part));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty()) continue;
        AddWithBaseLanguage(result, LocaleCode(value));
        break;
    }
    return result;
}

QHash<QString, QString> CatalogTexts(const TPOCatalog& catalog) {
    QHash<QString, QString> texts;
    texts.reserve(catalog.Entries.size());
    for (const TPOEntry& e : catalog.Entries)
        if (!e.Translation.isEmpty() && !texts.contains(e.Key)) texts.insert(e.Key, e.Translation);
    return texts;
}

TPOTranslator::TPOTranslator(const TPOCatalog& catalog, QObject* parent) : QTranslator(parent) {
    FTexts.reserve(catalog.Entries.size());
    for (const TPOEntry& e : catalog.Entries) {
        if (e.Translation.isEmpty()) continue;
        QString context = e.Context;
        if (!context.contains(u'|')) context += u'|';
        const QString key = context + QChar(4) + e.Original;
        if (!FTexts.contains(key)) FTexts.insert(key, e.Translation);
    }
}

QString TPOTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                 int /*n*/) const {
    if (FTexts.isEmpty() || !context || !sourceText) return {};
    const QString key = QString::fromUtf8(context) + u'|' + QString::fromUtf8(disambiguation) + QChar(4) +
                        QString::fromUtf8(sourceText);
    const auto it = FTexts.constFind(key);
    if (it != FTexts.constEnd()) return *it;
    // Some of QScintilla's translations lack its context menu, which is the
    // standard edit menu that Qt's own text controls translate.
    if (qstrcmp(context, "QsciScintilla") == 0 && (!disambiguation || !*disambiguation))
        return FTexts.value(QStringLiteral("QWidgetTextControl|") + QChar(4) + QString::fromUtf8(sourceText));
    return {};
}
