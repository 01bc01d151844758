// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/uNotes.h"

#include "core/uFileIO.h"
#include "core/uIni.h"
#include "core/uLineBreaks.h"
#include "core/uSettings.h"
#include "core/uTextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

QString NotesFolder;

namespace {

const QString GeneralSection = QStringLiteral("Allgemein");
constexpr int MaxTitleCodePoints = 40;
constexpr qsizetype NoteNameMinLength = 24; // "note_" + 19 characters of the stamp

bool StartsWithAscii(QStringView s, QLatin1StringView prefix) {
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

// A name the listing takes for a note: "note_*.txt" in any ASCII case. The
// patterns hold only ASCII letters without Unicode case relatives, so the
// caseless comparison of QString matches ASCII-only caselessness here.
bool IsNoteFileName(QStringView name) {
    return name.size() >= 9 && StartsWithAscii(name, QLatin1StringView("note_")) &&
           name.endsWith(QLatin1StringView(".txt"), Qt::CaseInsensitive);
}

QString FileNamePart(const QString& path) {
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

bool PathTaken(const QString& path) {
    // A dangling symlink does not "exist" but still blocks the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The range [begin, end) of the title line: the first character above 32
// starts it (every line before it is blank, line breaks included), the next
// CR or LF ends it, and trailing characters up to 32 are dropped.
template <typename TChar> std::pair<qsizetype, qsizetype> TitleRange(const TChar* text, qsizetype size) {
    auto blank = [](TChar c) { return std::make_unsigned_t<TChar>(c) <= 32; };
    qsizetype begin = 0;
    while (begin < size && blank(text[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < size && text[end] != '\r' && text[end] != '\n')
        ++end;
    while (end > begin && blank(text[end - 1]))
        --end;
    return {begin, end};
}

QString CutTitle(QString title) {
    if (title.isEmpty()) return rsNoteUntitled.Text();
    qsizetype i = 0;
    int codePoints = 0;
    qsizetype cut = 0; // end of the 39th code point
    while (i < title.size()) {
        i += title[i].isHighSurrogate() && i + 1 < title.size() && title[i + 1].isLowSurrogate() ? 2 : 1;
        ++codePoints;
        if (codePoints == MaxTitleCodePoints - 1) cut = i;
        if (codePoints > MaxTitleCodePoints) {
            title.truncate(cut);
            title += QChar(0x2026);
            break;
        }
    }
    return title;
}

// The parsed notes.ini; nothing when it is missing or cannot be read (a
// folder of that name, no permission, a failing disk). Readers then give their
// defaults, as for a folder without notes.ini: the host must start and show
// notes whatever the state of their settings. Writers read it again under the
// lock and fail instead, so a file they could not read is never replaced.
std::optional<TIniFile> ReadNotesIni() {
    const QString path = NotesIniPath();
    if (!QFileInfo::exists(path)) return std::nullopt;
    try {
        return TIniFile(ReadFileBytes(path));
    } catch (const EFileError&) {
        return std::nullopt;
    }
}

void ModifyNotesIni(const std::function<bool(TIniFile&, bool)>& change) {
    // The lock file lives beside notes.ini, so the folder comes first; when it
    // cannot be made, the write reports the reason.
    QDir().mkpath(NotesFolder);
    ModifyIniLocked(NotesIniPath(), change);
}

// The note's bytes as UTF-8, whatever they were written in.
QByteArray DecodeNoteBytes(const QByteArray& bytes) {
    const QByteArray encoding = DetectEncoding(bytes);
    return IsIdentityEncoding(encoding) ? bytes : DecodeText(bytes, encoding);
}

// A note file of the folder: its name as shown and its path as the system
// spells it (a name that is not UTF-8 does not survive the way back).
struct TNoteEntry {
    QString Name;
    QByteArray Path;
    qint64 ModifiedMs = 0;
};

// The folder's note names whose entries are regular files (links followed).
// Devices, pipes and sockets under a note's name are skipped without being
// opened: reading a FIFO would block and /dev/zero never ends.
std::vector<TNoteEntry> NoteEntries() {
    std::vector<TNoteEntry> entries;
    const QByteArray folder = QFile::encodeName(NotesDir());
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return entries;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray raw(d->d_name);
        const QString name = QFile::decodeName(raw);
        if (!IsNoteFileName(name)) continue;
        const QByteArray path = folder + raw;
        struct stat st {};
        if (::stat(path.constData(), &st) != 0) {
            // No permission to look behind it: still a note, listed by name.
            if (errno == EACCES) entries.push_back({name, path, 0});
            continue;
        }
        if (S_ISREG(st.st_mode))
            entries.push_back({name, path, qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(dir);
    return entries;
}

// The whole file, or nothing when it cannot be read; gone tells a file that
// vanished since the folder was read. O_NONBLOCK and the second check keep a
// file swapped for a FIFO in between from blocking.
std::optional<QByteArray> ReadNoteEntry(const QByteArray& path, bool& gone) {
    gone = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        struct stat st {};
        gone = errno == ENOENT && ::lstat(path.constData(), &st) != 0;
        return std::nullopt;
    }
    struct stat st {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

} // namespace

QString NotesDir() {
    return NotesFolder.endsWith(u'/') ? NotesFolder : NotesFolder + u'/';
}

QString TrashDir() {
    return NotesDir() + QStringLiteral("trash/");
}

QString NotesIniPath() {
    return NotesDir() + QStringLiteral("notes.ini");
}

QString NoteTitle(const QString& text) {
    const auto [begin, end] = TitleRange(text.utf16(), text.size());
    return CutTitle(text.sliced(begin, end - begin));
}

QString NoteTitle(QByteArrayView utf8) {
    auto [begin, end] = TitleRange(utf8.data(), utf8.size());
    // A code point takes at most four bytes, so a longer line is cut anyway
    // and a 1 MB first line need not be converted whole. A sequence split at
    // the limit lies beyond the 39 code points that are kept.
    end = std::min(end, begin + 4 * (MaxTitleCodePoints + 1));
    return CutTitle(QString::fromUtf8(utf8.sliced(begin, end - begin)));
}

QString NoteFileName(const QDateTime& time) {
    return QStringLiteral("note_") + time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QStringLiteral(".txt");
}

bool ParseNoteFileName(const QString& fileName, QDateTime& created) {
    created = QDateTime();
    if (fileName.size() < NoteNameMinLength || !StartsWithAscii(fileName, QLatin1StringView("note_")))
        return false;
    const QStringView stamp = QStringView(fileName).sliced(5, 19);
    // Digits only: the separators between the fields are not looked at.
    auto number = [&](qsizetype from, qsizetype length, int& value) {
        value = 0;
        for (const QChar c : stamp.sliced(from, length)) {
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return false;
    created = QDateTime(date, time);
    return true;
}

QString CreateNote(const QString& text, const QDateTime& created, bool onTop, int color) {
    QDir().mkpath(NotesFolder);
    const QString base = NoteFileName(created);
    const QString stem = base.chopped(4);
    QString path;
    // The name is claimed by creating the file exclusively: two processes
    // creating a note in the same second get different names, where checking
    // for the name first would let both write the same file.
    for (int counter = 1;; ++counter) {
        path = NotesDir() +
               (counter == 1 ? base : stem + u'_' + QString::number(counter) + QStringLiteral(".txt"));
        if (PathTaken(path)) continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        if (PathTaken(path)) continue; // another process was faster
        throw EFileError(rsUnableToWriteFile.Text().arg(path, file.errorString()));
    }
    try {
        SaveNoteText(path, text);
    } catch (const EFileError&) {
        // An empty note under the claimed name would look like a real one.
        QFile::remove(path);
        throw;
    }
    const QString section = FileNamePart(path);
    try {
        ModifyNotesIni([&](TIniFile& ini, bool) {
            ini.WriteBool(section, QStringLiteral("OnTop"), onTop);
            ini.WriteInteger(section, QStringLiteral("Color"), color);
            ini.WriteInteger(GeneralSection, QStringLiteral("LastColor"), color);
            return true;
        });
    } catch (const EFileError&) {
        // Reported as a failed creation, so no note may stay behind; the
        // caller still holds the text.
        QFile::remove(path);
        throw;
    }
    return path;
}

QString LoadNoteText(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return {};
    return QString::fromUtf8(DecodeNoteBytes(ReadFileBytes(fileName)));
}

void SaveNoteText(const QString& fileName, const QString& text) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // CR LF throughout; a break at the very end would only add an empty last
    // line, so it is dropped.
    QByteArray bytes = ConvertLineEndings(text.toUtf8(), lekCRLF);
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    WriteFileBytes(fileName, bytes);
}

TNoteInfoArray ListNotes() {
    // Names are sorted so that notes of equal times list in a fixed order
    // rather than in whatever order the file system returns them.
    std::vector<TNoteEntry> entries = NoteEntries();
    std::sort(entries.begin(), entries.end(),
              [](const TNoteEntry& a, const TNoteEntry& b) { return a.Name < b.Name; });
    const QString dir = NotesDir();
    TNoteInfoArray notes;
    notes.reserve(qsizetype(entries.size()));
    std::vector<qint64> keys;
    keys.reserve(entries.size());
    for (const TNoteEntry& entry : entries) {
        const QString& name = entry.Name;
        TNoteInfo note;
        note.FileName = dir + name;
        bool gone = false;
        const std::optional<QByteArray> bytes = ReadNoteEntry(entry.Path, gone);
        if (gone) continue; // trashed by another process since the folder was read
        // Unreadable: listed under its file name, so that one bad file hides
        // no other note and its window can still say what is wrong.
        note.Title = bytes ? NoteTitle(QByteArrayView(DecodeNoteBytes(*bytes))) : name;
        if (!ParseNoteFileName(name, note.Created))
            note.Created = QDateTime::fromMSecsSinceEpoch(entry.ModifiedMs);
        // Local times are compared as instants; converting each once keeps
        // the sort from converting on every comparison.
        keys.push_back(note.Created.isValid() ? note.Created.toMSecsSinceEpoch() : 0);
        notes.append(std::move(note));
    }

    std::vector<qsizetype> order(size_t(notes.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)] > keys[size_t(b)]; });
    TNoteInfoArray sorted;
    sorted.reserve(notes.size());
    for (const qsizetype i : order)
        sorted.append(std::move(notes[i]));
    return sorted;
}

bool NotesExist() {
    return !NoteEntries().empty();
}

bool MoveNoteToTrash(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isFile()) return false;
    if (!QDir().mkpath(TrashDir())) return false;
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.first(dot) : name;
    const QString extension = dot > 0 ? name.sliced(dot) : QString();
    for (int counter = 1;; ++counter) {
        const QString target =
            TrashDir() + (counter == 1 ? name : stem + u'_' + QString::number(counter) + extension);
        if (PathTaken(target)) continue;
        // QFile::rename never replaces an existing file, also when another
        // process takes the name in between.
        if (QFile::rename(fileName, target)) break;
        if (!PathTaken(target)) return false;
    }
    try {
        EraseNoteSettings(fileName);
    } catch (const EFileError&) {
        // The note is in the trash; a section left behind names no file and
        // is ignored.
    }
    return true;
}

TNoteSettings ReadNoteSettings(const QString& fileName) {
    TNoteSettings settings;
    const std::optional<TIniFile> ini = ReadNotesIni();
    const QString section = FileNamePart(fileName);
    if (!ini || !ini->HasSection(section)) return settings;
    settings.Left = ini->ReadInteger(section, QStringLiteral("Left"), 0);
    settings.Top = ini->ReadInteger(section, QStringLiteral("Top"), 0);
    settings.Width = ini->ReadInteger(section, QStringLiteral("Width"), 0);
    settings.Height = ini->ReadInteger(section, QStringLiteral("Height"), 0);
    settings.OnTop = ini->ReadBool(section, QStringLiteral("OnTop"), true);
    settings.Open = ini->ReadBool(section, QStringLiteral("Open"), false);
    settings.FontHeight = ini->ReadInteger(section, QStringLiteral("FontHeight"), 0);
    settings.Color = ini->ReadInteger(section, QStringLiteral("Color"), 0);
    settings.Valid = settings.Width >= 100 && settings.Height >= 60;
    if (!settings.Valid) {
        settings.Width = 260;
        settings.Height = 200;
    }
    return settings;
}

void WriteNoteSettings(const QString& fileName, const TNoteSettings& settings) {
    const QString section = FileNamePart(fileName);
    ModifyNotesIni([&](TIniFile& ini, bool) {
        ini.WriteInteger(section, QStringLiteral("Left"), settings.Left);
        ini.WriteInteger(section, QStringLiteral("Top"), settings.Top);
        ini.WriteInteger(section, QStringLiteral("Width"), settings.Width);
        ini.WriteInteger(section, QStringLiteral("Height"), settings.Height);
        ini.WriteBool(section, QStringLiteral("OnTop"), settings.OnTop);
        ini.WriteBool(section, QStringLiteral("Open"), settings.Open);
        ini.WriteInteger(section, QStringLiteral("FontHeight"), settings.FontHeight);
        ini.WriteInteger(section, QStringLiteral("Color"), settings.Color);
        return true;
    });
}

void EraseNoteSettings(const QString& fileName) {
    if (!QFileInfo::exists(NotesIniPath())) return;
    const QString section = FileNamePart(fileName);
    ModifyIniLocked(NotesIniPath(), [&](TIniFile& ini, bool) {
        if (!ini.HasSection(section)) return false;
        ini.EraseSection(section);
        return true;
    });
}

QStringList ListOpenNotes() {
    QStringList result;
    const std::optional<TIniFile> ini = ReadNotesIni();
    if (!ini) return result;
    const QString dir = NotesDir();
    for (const QString& section : ini->SectionNames()) {
        // Only plain note names: a hand-edited section such as
        // [../../.bashrc] must not make the host open and rewrite that file.
        if (section.contains(u'/') || !IsNoteFileName(section)) continue;
        if (ini->ReadBool(section, QStringLiteral("Open"), false) && QFileInfo(dir + section).isFile())
            result.append(dir + section);
    }
    return result;
}

int ReadLastColor() {
    const std::optional<TIniFile> ini = ReadNotesIni();
    return ini ? ini->ReadInteger(GeneralSection, QStringLiteral("LastColor"), 0) : 0;
}

void WriteLastColor(int color) {
    ModifyNotesIni([&](TIniFile& ini, bool) {
        ini.WriteInteger(GeneralSection, QStringLiteral("LastColor"), color);
        return true;
    });
}

int NewNoteColor(int mode, int lastColor) {
    // 64-bit so that a LastColor of INT_MAX does not overflow; C++'s % keeps
    // the dividend's sign, so a negative one falls out of range below.
    qint64 color = 0;
    if (mode == 0)
        color = (qint64(lastColor) + 1) % 6;
    else if (mode == 1)
        color = lastColor;
    return color >= 0 && color <= 5 ? int(color) : 0;
}
