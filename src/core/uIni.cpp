// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uIni.h"

#include <QByteArrayView>
#include <QSet>
#include <climits>
#include <utility>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count as padding: anything else (a stray CR in a
// binary file, a form feed) is part of the text and stays.
QByteArrayView TrimBlanks(QByteArrayView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QStringView TrimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && (s[begin] == u' ' || s[begin] == u'\t'))
        ++begin;
    while (end > begin && (s[end - 1] == u' ' || s[end - 1] == u'\t'))
        --end;
    return s.sliced(begin, end - begin);
}

// Names compare without regard to ASCII case only; "İ" and "i" stay apart,
// as they do for every other program reading the file byte-wise.
QString LowerAscii(QString s) {
    for (QChar& c : s) {
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + ('a' - 'A'));
    }
    return s;
}

QString LowerAscii(QByteArrayView utf8) {
    return LowerAscii(QString::fromUtf8(utf8));
}

// Optional sign and decimal digits, nothing else; values beyond int are not
// numbers as far as the settings are concerned.
bool ParseInteger(QStringView s, int& result) {
    qsizetype i = 0;
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i == s.size()) return false;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        if (value > qint64(INT_MAX) + 1) return false; // also stops overflow
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    result = int(value);
    return true;
}

// A value must stay on its line: a line break inside it would end the line
// early and turn the rest into a line of its own (possibly a key or a
// section). Such characters become spaces.
QByteArray ValueBytes(const QString& value) {
    QByteArray bytes = value.toUtf8();
    for (char& c : bytes) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return bytes;
}

} // namespace

// LF and CR LF both end a line (a lone CR does not). The whole file is
// written back with the first break found, LF when there is none.
TIniFile::TIniFile(const QByteArray& content) {
    const qsizetype firstLf = content.indexOf('\n');
    FCrLf = firstLf > 0 && content[firstLf - 1] == '\r';
    // Room for a few new sections without copying a huge file's lines.
    FLines.reserve(content.count('\n') + 64);

    QString section;
    bool inSection = false;
    const qsizetype size = content.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype lf = content.indexOf('\n', pos);
        const bool hasBreak = lf >= 0;
        if (!hasBreak) lf = size;
        qsizetype end = lf;
        if (hasBreak && end > pos && content[end - 1] == '\r') --end;

        TLine line;
        line.Text = content.sliced(pos, end - pos);
        const QByteArrayView text = TrimBlanks(line.Text);
        if (text.startsWith('[') && text.indexOf(']') > 0) {
            section = LowerAscii(TrimBlanks(text.sliced(1, text.indexOf(']') - 1)));
            inSection = true;
            line.IsHeader = true;
        } else if (inSection && !text.isEmpty() && text[0] != ';' && text[0] != '#') {
            // Lines ahead of the first section have no section to belong to
            // and are kept as text only.
            const qsizetype eq = text.indexOf('=');
            if (eq > 0) line.Key = LowerAscii(TrimBlanks(text.first(eq)));
        }
        line.Section = section;
        FLines.append(std::move(line));
        if (!hasBreak) FNoFinalBreak = true;
        pos = lf + 1;
    }
}

void TIniFile::BuildIndex() const {
    FSectionIndex.clear();
    FKeyIndex.clear();
    FSectionAnchor.clear();
    QHash<QString, TLocation>* keys = nullptr;
    bool firstOfName = false;
    for (int i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (line.IsHeader) {
            firstOfName = !FSectionIndex.contains(line.Section);
            if (firstOfName) {
                FSectionIndex.insert(line.Section, i);
                FSectionAnchor.insert(line.Section, i);
            }
            keys = &FKeyIndex[line.Section];
        } else if (keys && !line.Key.isEmpty()) {
            if (!keys->contains(line.Key)) keys->insert(line.Key, TLocation{i, -1});
            if (firstOfName) FSectionAnchor[line.Section] = i;
        }
    }
    FIndexValid = true;
}

int TIniFile::FindSection(const QString& section) const {
    if (!FIndexValid) BuildIndex();
    return FSectionIndex.value(LowerAscii(section), -1);
}

const TIniFile::TLocation* TIniFile::FindKey(const QString& section, const QString& key) const {
    if (!FIndexValid) BuildIndex();
    const auto keys = FKeyIndex.constFind(LowerAscii(section));
    if (keys == FKeyIndex.constEnd()) return nullptr;
    const auto location = keys->constFind(LowerAscii(TrimBlanks(QStringView(key)).toString()));
    return location == keys->constEnd() ? nullptr : &*location;
}

TIniFile::TLine& TIniFile::LineAt(TLocation location) {
    return location.Tail < 0 ? FLines[location.Line] : FTails[location.Line][location.Tail];
}

const TIniFile::TLine& TIniFile::LineAt(TLocation location) const {
    return location.Tail < 0 ? FLines[location.Line] : FTails.find(location.Line)->at(location.Tail);
}

void TIniFile::FoldTails() {
    if (FTails.isEmpty()) return;
    qsizetype count = FLines.size();
    for (const QList<TLine>& tail : std::as_const(FTails))
        count += tail.size();
    QList<TLine> lines;
    lines.reserve(count);
    for (int i = 0; i < FLines.size(); ++i) {
        lines.append(std::move(FLines[i]));
        const auto tail = FTails.find(i);
        if (tail != FTails.end()) {
            for (TLine& line : *tail)
                lines.append(std::move(line));
        }
    }
    FLines = std::move(lines);
    FTails.clear();
    FIndexValid = false;
}

bool TIniFile::HasSection(const QString& section) const {
    return FindSection(section) >= 0;
}

QStringList TIniFile::SectionNames() const {
    // Headers never wait in the tails: new sections go straight into FLines.
    QStringList names;
    QSet<QString> seen;
    for (const TLine& line : FLines) {
        if (!line.IsHeader || seen.contains(line.Section)) continue;
        seen.insert(line.Section);
        const QByteArrayView text = TrimBlanks(line.Text);
        names.append(QString::fromUtf8(TrimBlanks(text.sliced(1, text.indexOf(']') - 1))));
    }
    return names;
}

bool TIniFile::HasKey(const QString& section, const QString& key) const {
    return FindKey(section, key) != nullptr;
}

QString TIniFile::ReadRaw(const QString& section, const QString& key, const QString& def) const {
    const TLocation* location = FindKey(section, key);
    if (!location) return def;
    const QByteArray& text = LineAt(*location).Text;
    return QString::fromUtf8(TrimBlanks(QByteArrayView(text).sliced(text.indexOf('=') + 1)));
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const QString value = ReadRaw(section, key);
    if (value.isEmpty()) return def;
    return value[0] == u'1';
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int result = def;
    return ParseInteger(ReadRaw(section, key), result) ? result : def;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    // An empty value is a value (the user may have cleared a field), so only
    // a missing key gives the default.
    if (!HasKey(section, key)) return def;
    QString value = ReadRaw(section, key);
    if (value.size() > 1 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0]) {
        value = value.sliced(1, value.size() - 2);
    }
    return value;
}

// A key that is not there yet goes to the end of the FIRST section of that
// name (behind its last key, so that comments and blank lines closing the
// section stay where they are); a missing section is added at the end of the
// file after a blank line.
void TIniFile::WriteRaw(const QString& section, const QString& key, const QString& value) {
    const QByteArray valueBytes = ValueBytes(value);
    if (const TLocation* existing = FindKey(section, key)) {
        // The key keeps its spelling and its place; only the line is redone.
        TLine& line = LineAt(*existing);
        const QByteArrayView text = TrimBlanks(line.Text);
        line.Text = TrimBlanks(text.first(text.indexOf('='))).toByteArray() + '=' + valueBytes;
        return;
    }

    const QString trimmedKey = TrimBlanks(QStringView(key)).toString();
    TLine line;
    line.Text = trimmedKey.toUtf8() + '=' + valueBytes;
    line.Section = LowerAscii(section);
    line.Key = LowerAscii(trimmedKey);

    if (FindSection(section) >= 0) {
        const int anchor = FSectionAnchor.value(line.Section);
        QList<TLine>& tail = FTails[anchor];
        FKeyIndex[line.Section].insert(line.Key, TLocation{anchor, int(tail.size())});
        tail.append(std::move(line));
        if (anchor == FLines.size() - 1) FNoFinalBreak = false;
        return;
    }

    // Appending at the end moves nothing, so the index is simply extended.
    FNoFinalBreak = false;
    if (!FLines.isEmpty() &&
        (FTails.contains(int(FLines.size()) - 1) || !TrimBlanks(FLines.last().Text).isEmpty())) {
        TLine blank;
        blank.Section = FLines.last().Section;
        FLines.append(std::move(blank));
    }
    TLine header;
    header.Text = '[' + section.toUtf8() + ']';
    header.Section = line.Section;
    header.IsHeader = true;
    FLines.append(std::move(header));
    FLines.append(std::move(line));
    const int keyLine = int(FLines.size()) - 1;
    FSectionIndex.insert(FLines[keyLine].Section, keyLine - 1);
    FSectionAnchor.insert(FLines[keyLine].Section, keyLine);
    FKeyIndex[FLines[keyLine].Section].insert(FLines[keyLine].Key, TLocation{keyLine, -1});
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteRaw(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteRaw(section, key, QString::number(value));
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    WriteRaw(section, key, value);
}

void TIniFile::EraseSection(const QString& section) {
    FoldTails();
    const QString name = LowerAscii(section);
    // Compacted in place: no second copy of a huge file's lines.
    qsizetype kept = 0;
    bool erasing = false;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        if (FLines[i].IsHeader) erasing = FLines[i].Section == name;
        if (erasing) continue;
        if (kept != i) FLines[kept] = std::move(FLines[i]);
        ++kept;
    }
    if (kept == FLines.size()) return;
    // Whatever is last now had a line break of its own.
    if (erasing) FNoFinalBreak = false;
    FLines.resize(kept);
    FIndexValid = false;
}

QByteArray TIniFile::ToBytes() const {
    const QByteArrayView lineBreak = FCrLf ? QByteArrayView("\r\n") : QByteArrayView("\n");
    qsizetype size = 0;
    for (const TLine& line : FLines)
        size += line.Text.size() + lineBreak.size();
    for (const QList<TLine>& tail : FTails) {
        for (const TLine& line : tail)
            size += line.Text.size() + lineBreak.size();
    }
    QByteArray result;
    result.reserve(size);
    for (int i = 0; i < FLines.size(); ++i) {
        result += FLines[i].Text;
        result += lineBreak;
        if (!FTails.isEmpty()) {
            const auto tail = FTails.constFind(i);
            if (tail != FTails.constEnd()) {
                for (const TLine& line : *tail) {
                    result += line.Text;
                    result += lineBreak;
                }
            }
        }
    }
    if (FNoFinalBreak) result.chop(lineBreak.size());
    return result;
}
