// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uSettings.h"

#include "core/uFileIO.h"
#include "core/uIni.h"
#include "core/uPlatform.h"
#include "core/uTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <variant>

namespace {

const QString SettingsFileName = QStringLiteral("Mirvel.ini");
const QString RecentSection = QStringLiteral("Zuletzt");
constexpr int MaxRecentFiles = 8;

QString ProgramFileOverride;
QString UserFileOverride;
QString UserDataOverride;

enum class TQuoting { None, Quoted };

using TField = std::variant<bool TWindowSettings::*, int TWindowSettings::*, QString TWindowSettings::*>;

struct TSettingKey {
    const char* Section;
    const char* Key;
    TField Field;
    // Quoted values keep leading and trailing spaces, which a plain INI value
    // loses when it is read back.
    TQuoting Quoting;
};

// Every key of the window record, in the order a new file lists them. Loading
// and saving both walk this table; the defaults are the record's own member
// initialisers.
constexpr TSettingKey SettingKeys[] = {
    {"Fenster", "Left", &TWindowSettings::Left, TQuoting::None},
    {"Fenster", "Top", &TWindowSettings::Top, TQuoting::None},
    {"Fenster", "Width", &TWindowSettings::Width, TQuoting::None},
    {"Fenster", "Height", &TWindowSettings::Height, TQuoting::None},
    {"Fenster", "Maximized", &TWindowSettings::Maximized, TQuoting::None},
    {"Fenster", "ForegroundOnStart", &TWindowSettings::ForegroundOnStart, TQuoting::None},
    {"Editor", "FontName", &TWindowSettings::FontName, TQuoting::None},
    {"Editor", "FontHeight", &TWindowSettings::FontHeight, TQuoting::None},
    {"Editor", "FontStyle", &TWindowSettings::FontStyle, TQuoting::None},
    {"Editor", "FontMonospaceOnly", &TWindowSettings::FontMonospaceOnly, TQuoting::None},
    {"Editor", "FontDlgWidth", &TWindowSettings::FontDlgWidth, TQuoting::None},
    {"Editor", "FontDlgHeight", &TWindowSettings::FontDlgHeight, TQuoting::None},
    {"Editor", "WordHighlight", &TWindowSettings::WordHighlight, TQuoting::None},
    {"Editor", "SearchPaneVisible", &TWindowSettings::SearchPaneVisible, TQuoting::None},
    {"Editor", "SearchPaneWidth", &TWindowSettings::SearchPaneWidth, TQuoting::None},
    {"Editor", "WrapLines", &TWindowSettings::WrapLines, TQuoting::None},
    {"Editor", "MarginVisible", &TWindowSettings::MarginVisible, TQuoting::None},
    {"Editor", "MarginColumn", &TWindowSettings::MarginColumn, TQuoting::None},
    {"Editor", "GutterVisible", &TWindowSettings::GutterVisible, TQuoting::None},
    {"Editor", "Theme", &TWindowSettings::Theme, TQuoting::None},
    {"Editor", "NoteColorMode", &TWindowSettings::NoteColorMode, TQuoting::None},
    {"Editor", "CommentToken", &TWindowSettings::CommentToken, TQuoting::None},
    {"Editor", "Language", &TWindowSettings::Language, TQuoting::None},
    {"Editor", "KeepSearchTerm", &TWindowSettings::KeepSearchTerm, TQuoting::None},
    {"Editor", "SearchTerm", &TWindowSettings::SearchTerm, TQuoting::Quoted},
};

QString ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString FolderOf(const QString& file) {
    return QFileInfo(file).absolutePath();
}

// The file for reading, parsed; nothing when it is missing or cannot be read
// (no permission, a folder of that name): loading then works with defaults
// rather than keep the program from starting.
std::optional<TIniFile> ReadSettings() {
    const QString path = SettingsFileForReading();
    if (!QFileInfo::exists(path)) return std::nullopt;
    try {
        return TIniFile(ReadFileBytes(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Every write re-reads what is on disk right now under the lock, so that
// another instance saving at the same time loses none of its keys.
template <typename TChange> void ModifySettings(TChange change) {
    ModifyIniLocked(SettingsFileForWriting(), change);
}

// Something (a folder, a file, even a dangling link) already has that name.
bool NamePresent(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Copies the tree at from to the new folder to, links as links, file times
// kept; every file is on disk before this returns true.
bool CopyTree(const QString& from, const QString& to, QString& reason) {
    // The copy is as private as the original.
    struct stat info {};
    if (::stat(QFile::encodeName(from).constData(), &info) != 0 ||
        ::mkdir(QFile::encodeName(to).constData(), info.st_mode & 07777) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isSymLink()) {
            const QByteArray source = QFile::encodeName(entry.filePath());
            QByteArray link(4096, Qt::Uninitialized);
            const ssize_t n = ::readlink(source.constData(), link.data(), size_t(link.size()));
            if (n < 0 || n >= link.size() ||
                ::symlink(link.left(n).constData(), QFile::encodeName(target).constData()) != 0) {
                reason = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
        } else if (entry.isDir()) {
            if (!CopyTree(entry.filePath(), target, reason)) return false;
        } else {
            try {
                WriteFileBytes(target, ReadFileBytes(entry.filePath()));
            } catch (const EFileError& e) {
                reason = e.Message();
                return false;
            }
            QFile copy(target);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(entry.lastModified(), QFileDevice::FileModificationTime);
        }
    }
    return true;
}

// Renames the folder; across file systems copies it whole beside the target
// first, puts the copy in place and only then removes the original.
bool MoveFolder(const QString& from, const QString& to, QString& reason) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (errno != EXDEV) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (QFileInfo(from).isSymLink()) {
        // A linked folder moves as the link; what it points to stays put.
        const QByteArray target = QFile::encodeName(QFile::symLinkTarget(from));
        const QByteArray link = QFile::encodeName(to);
        if (::symlink(target.constData(), link.constData()) != 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (::unlink(QFile::encodeName(from).constData()) != 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(link.constData());
            return false;
        }
        return true;
    }
    const QString partial = to + QStringLiteral(".partial");
    QDir(partial).removeRecursively(); // a copy that an earlier start left unfinished
    if (!CopyTree(from, partial, reason)) {
        QDir(partial).removeRecursively();
        return false;
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        QDir(partial).removeRecursively();
        return false;
    }
    // Should removing the original fail halfway, the notes are in both
    // places and the new one is used from now on.
    QDir(from).removeRecursively();
    return true;
}

} // namespace

void ModifyIniLocked(const QString& path, const std::function<bool(TIniFile& ini, bool fileIsNew)>& change) {
    // If the lock file cannot be created the write below almost certainly
    // fails too and reports why; should it succeed, an unlocked write still
    // beats losing the user's settings.
    TFileLock lock(path + QStringLiteral(".lock"));
    const bool exists = QFileInfo::exists(path);
    TIniFile ini(exists ? ReadFileBytes(path) : QByteArray());
    if (!change(ini, !exists)) return;
    WriteFileBytes(path, ini.ToBytes());
}

QString ProgramSettingsFile() {
    if (!ProgramFileOverride.isEmpty()) return ProgramFileOverride;
    return ExecutableFolder() + u'/' + SettingsFileName;
}

QString UserSettingsFile() {
    if (!UserFileOverride.isEmpty()) return UserFileOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Mirvel/") + SettingsFileName;
}

QString UserDataFolder() {
    if (!UserDataOverride.isEmpty()) return UserDataOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mirvel");
}

void SetSettingsLocationsForTesting(const QString& programFile, const QString& userFile,
                                    const QString& userDataFolder) {
    ProgramFileOverride = programFile;
    UserFileOverride = userFile;
    UserDataOverride = userDataFolder;
}

bool FolderIsWritable(const QString& folder) {
    // Creating a file is the only reliable answer (ACLs, read-only mounts,
    // root). A leftover probe, even a read-only one, is removed first. No
    // exclusive create: two instances probing at once must both succeed.
    QFile probe(folder + QStringLiteral("/mirvel_schreibtest.tmp"));
    QFile::remove(probe.fileName());
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    probe.close();
    probe.remove();
    return true;
}

bool ProgramFolderInUse() {
    return FolderIsWritable(FolderOf(ProgramSettingsFile()));
}

QString SettingsFileForReading() {
    return ProgramFolderInUse() ? ProgramSettingsFile() : UserSettingsFile();
}

QString SettingsFileForWriting() {
    if (ProgramFolderInUse()) return ProgramSettingsFile();
    const QString userFile = UserSettingsFile();
    QDir().mkpath(FolderOf(userFile)); // a failure shows when writing
    return userFile;
}

QString SettingsFolder() {
    return FolderOf(SettingsFileForWriting()) + u'/';
}

QString ChooseNotesFolder(QString* problem) {
    problem->clear();
    if (ProgramFolderInUse()) return FolderOf(ProgramSettingsFile()) + QStringLiteral("/notes");
    const QString dataFolder = UserDataFolder();
    const QString current = dataFolder + QStringLiteral("/notes");
    const QString older = FolderOf(UserSettingsFile()) + QStringLiteral("/notes");
    if (NamePresent(current) || !QFileInfo(older).isDir()) return current;
    // Two starts at once: the second waits and then finds the notes moved.
    QDir().mkpath(dataFolder);
    const TFileLock lock(dataFolder + QStringLiteral("/notes.lock"));
    if (NamePresent(current) || !QFileInfo(older).isDir()) return current;
    QString reason;
    if (MoveFolder(older, current, reason)) return current;
    *problem = FormatText(rsNotesMoveFailed.Text(), {older, current, reason});
    return older;
}

bool RectOnDesktop(int left, int top, int right, int /*bottom*/, const QRect& desktop) {
    // 64-bit so that odd stored coordinates cannot overflow the sums.
    const qint64 deskLeft = desktop.left();
    const qint64 deskTop = desktop.top();
    return right > deskLeft + 60 && left < deskLeft + desktop.width() - 60 && top >= deskTop &&
           top < deskTop + desktop.height() - 60;
}

TWindowSettings LoadWindowSettings(const QRect& desktop) {
    TWindowSettings result;
    // Without a file the position is 0,0; a file lacking the keys gives -1.
    result.Left = 0;
    result.Top = 0;
    const std::optional<TIniFile> ini = ReadSettings();
    if (!ini) return result;

    const TWindowSettings defaults;
    for (const TSettingKey& entry : SettingKeys) {
        const QString section = QLatin1String(entry.Section);
        const QString key = QLatin1String(entry.Key);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(result.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    result.*member = ini->ReadBool(section, key, defaults.*member);
                } else if constexpr (std::is_same_v<T, int>) {
                    result.*member = ini->ReadInteger(section, key, defaults.*member);
                } else {
                    result.*member = ini->ReadString(section, key, defaults.*member);
                }
            },
            entry.Field);
    }

    // Clamped so that absurd stored values cannot overflow the right/bottom.
    const auto edge = [](int start, int length) {
        return int(std::clamp<qint64>(qint64(start) + length, INT_MIN, INT_MAX));
    };
    result.Valid = result.Width >= 200 && result.Height >= 150 &&
                   RectOnDesktop(result.Left, result.Top, edge(result.Left, result.Width),
                                 edge(result.Top, result.Height), desktop);
    return result;
}

void SaveWindowSettings(const TWindowSettings& newSettings, const TWindowSettings& oldSettings) {
    ModifySettings([&](TIniFile& ini, bool fileIsNew) {
        bool changed = false;
        for (const TSettingKey& entry : SettingKeys) {
            const QString section = QLatin1String(entry.Section);
            const QString key = QLatin1String(entry.Key);
            std::visit(
                [&](auto member) {
                    const auto& value = newSettings.*member;
                    if (!fileIsNew && value == oldSettings.*member) return;
                    using T = std::remove_cvref_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, int>) {
                        if (member == &TWindowSettings::Theme && value < 0) return;
                    }
                    changed = true;
                    if constexpr (std::is_same_v<T, bool>) {
                        ini.WriteBool(section, key, value);
                    } else if constexpr (std::is_same_v<T, int>) {
                        ini.WriteInteger(section, key, value);
                    } else if (entry.Quoting == TQuoting::Quoted) {
                        ini.WriteString(section, key, u'"' + value + u'"');
                    } else {
                        ini.WriteString(section, key, value);
                    }
                },
                entry.Field);
        }
        return changed;
    });
}

QString ReadLanguageSetting() {
    const std::optional<TIniFile> ini = ReadSettings();
    if (!ini) return {};
    return ini->ReadString(QStringLiteral("Editor"), QStringLiteral("Language"), QString());
}

void LoadRecentFiles(QStringList& list) {
    list.clear();
    const std::optional<TIniFile> ini = ReadSettings();
    if (!ini) return;
    for (int n = 1; n <= MaxRecentFiles; ++n) {
        const QString file =
            ini->ReadString(RecentSection, QStringLiteral("Datei") + QString::number(n), QString());
        if (!file.isEmpty()) list.append(file);
    }
}

void SaveRecentFiles(const QStringList& list) {
    ModifySettings([&](TIniFile& ini, bool) {
        ini.EraseSection(RecentSection);
        for (int i = 0; i < qMin(int(list.size()), MaxRecentFiles); ++i) {
            ini.WriteString(RecentSection, QStringLiteral("Datei") + QString::number(i + 1), list[i]);
        }
        return true;
    });
}
