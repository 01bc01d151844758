// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uIni.h"

#include "core/uAscii.h"
#include "core/uLineBreaks.h"
#include "core/uPlatform.h"
#include "core/uTextFile.h"

#include <climits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr QByteArrayView Bom("\xEF\xBB\xBF", 3);

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count as padding: anything else (a form feed, a NUL
// in a binary file) is part of the text and stays.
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

// Names compare byte-wise without regard to ASCII case only; "İ" and "i"
// stay apart, as they do for every other program reading the file byte-wise.
std::uint32_t NameHash(QByteArrayView name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(AsciiLower(c));
        hash *= 16777619u;
    }
    return hash;
}

QByteArray KeyBytes(const QString& key) {
    return EncodeFileName(TrimBlanks(QStringView(key)));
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
    QByteArray bytes = EncodeFileName(value);
    for (char& c : bytes) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return bytes;
}

// CR and LF bytes in [p, end): at least the number of lines.
qsizetype CountBreakBytes(const char* p, const char* end) {
    qsizetype count = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Breaks are rare among the bytes: clearing bit by bit beats a
        // library call for the population count.
        for (unsigned mask =
                 unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
             mask != 0; mask &= mask - 1)
            ++count;
    }
#endif
    for (; p < end; ++p)
        count += (*p == '\n') | (*p == '\r');
    return count;
}

// kind is a line's TBreak: none, LF, CR LF, CR.
QByteArrayView BreakBytes(std::uint8_t kind) {
    switch (kind) {
    case 1:
        return "\n";
    case 2:
        return "\r\n";
    case 3:
        return "\r";
    default:
        return {};
    }
}

} // namespace

template <typename TValue>
template <typename TNameOf>
const TValue* TIniFile::TNameTable<TValue>::Find(QByteArrayView name, std::uint32_t hash,
                                                 TNameOf nameOf) const {
    if (Slots.empty()) return nullptr;
    const size_t mask = Slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = Slots[i];
        if (!slot.Used) return nullptr;
        if (slot.Hash == hash && AsciiEqualsIgnoreCase(nameOf(slot.Value), name)) return &slot.Value;
    }
}

template <typename TValue> void TIniFile::TNameTable<TValue>::Reserve(qsizetype count) {
    size_t size = 16;
    while (size < size_t(count) * 2)
        size *= 2;
    if (size > Slots.size() && Count == 0) Slots.assign(size, TSlot{});
}

template <typename TValue>
void TIniFile::TNameTable<TValue>::Insert(std::uint32_t hash, const TValue& value) {
    if (size_t(Count + 1) * 2 > Slots.size()) {
        std::vector<TSlot> old = std::move(Slots);
        Slots.assign(std::max<size_t>(16, old.size() * 2), TSlot{});
        Count = 0;
        for (const TSlot& slot : old)
            if (slot.Used) Insert(slot.Hash, slot.Value);
    }
    const size_t mask = Slots.size() - 1;
    size_t i = hash & mask;
    while (Slots[i].Used)
        i = (i + 1) & mask;
    Slots[i] = TSlot{hash, true, value};
    ++Count;
}

// One pass over the bytes, no allocation per line: a line is only where it
// starts, how long it is, its break and whether it is a header or a key.
TIniFile::TIniFile(const QByteArray& content) : FContent(content) {
    const char* const begin = FContent.constData();
    const char* const end = begin + FContent.size();
    const char* p = begin;
    if (QByteArrayView(FContent).startsWith(Bom)) {
        FBom = true;
        p += Bom.size();
    }
    // Counting first spares copying the lines while they grow; a CR LF
    // file reserves twice what it needs, which costs address space only.
    FLines.reserve(size_t(CountBreakBytes(p, end) + 64));
    bool breakSeen = false;
    bool inSection = false;
    while (p < end) {
        const char* e = FindLineBreak(p, end);
        TLine line;
        line.Start = p - begin;
        line.Length = e - p;
        if (e == end) {
            p = end;
        } else if (*e == '\n') {
            line.Break = brLf;
            p = e + 1;
        } else if (e + 1 < end && e[1] == '\n') {
            line.Break = brCrLf;
            p = e + 2;
        } else {
            line.Break = brCr;
            p = e + 1;
        }
        if (!breakSeen && line.Break != brNone) {
            FNewBreak = line.Break;
            breakSeen = true;
        }
        const QByteArrayView text = TrimBlanks(QByteArrayView(begin + line.Start, line.Length));
        if (text.startsWith('[') && text.indexOf(']') > 0) {
            line.Kind = lkHeader;
            inSection = true;
        } else if (inSection && !text.isEmpty() && text[0] != ';' && text[0] != '#' &&
                   text.indexOf('=') > 0) {
            // Lines ahead of the first section have no section to belong to
            // and are kept as text only.
            line.Kind = lkKey;
        }
        FLines.push_back(line);
    }
    IndexSections();
}

QByteArrayView TIniFile::TextOf(const TLine& line) const {
    if (line.Owned) return FTexts[size_t(line.Start)];
    return QByteArrayView(FContent).sliced(line.Start, line.Length);
}

QByteArrayView TIniFile::SectionNameOf(const TLine& header) const {
    const QByteArrayView text = TrimBlanks(TextOf(header));
    return TrimBlanks(text.sliced(1, text.indexOf(']') - 1));
}

QByteArrayView TIniFile::KeyNameOf(const TLine& line) const {
    const QByteArrayView text = TrimBlanks(TextOf(line));
    return TrimBlanks(text.first(text.indexOf('=')));
}

// Gives every line its section and chains the headers of each name; keys
// are indexed later, per section, when one is looked up.
void TIniFile::IndexSections() {
    FSections.clear();
    FSectionIndex = {};
    // Sized for every header up front: a file of countless small sections
    // would otherwise spend its time growing these.
    qsizetype headers = 0;
    for (const TLine& line : FLines)
        headers += line.Kind == lkHeader;
    FSections.reserve(size_t(headers));
    FSectionIndex.Reserve(headers);
    int current = -1;
    for (size_t i = 0; i < FLines.size(); ++i) {
        TLine& line = FLines[i];
        if (line.Kind == lkHeader) {
            const QByteArrayView name = SectionNameOf(line);
            current = FindSection(name);
            if (current < 0)
                current = AddSection(name, int(i));
            else
                FSections[size_t(current)].MoreHeaders.push_back(int(i));
        }
        line.Section = current;
    }
}

int TIniFile::FindSection(QByteArrayView name) const {
    const int* id = FSectionIndex.Find(name, NameHash(name), [this](int section) {
        return SectionNameOf(FLines[size_t(FSections[size_t(section)].FirstHeader)]);
    });
    return id ? *id : -1;
}

int TIniFile::AddSection(QByteArrayView name, int headerLine) {
    const int id = int(FSections.size());
    TSection section;
    section.FirstHeader = headerLine;
    FSections.push_back(std::move(section));
    FSectionIndex.Insert(NameHash(name), id);
    return id;
}

// The first occurrence of each key counts, through every copy of the
// section in file order; new keys go behind the last key of the first copy
// (behind its header when it has none).
void TIniFile::IndexKeys(TSection& section) const {
    section.KeysIndexed = true;
    section.Keys = {};
    section.Anchor = section.FirstHeader;
    const auto add = [&](TLocation location) {
        const QByteArrayView name = KeyNameOf(LineAt(location));
        const std::uint32_t hash = NameHash(name);
        const auto nameOf = [this](TLocation at) { return KeyNameOf(LineAt(at)); };
        if (!section.Keys.Find(name, hash, nameOf)) section.Keys.Insert(hash, location);
    };
    const auto addWithTail = [&](int line) {
        if (FLines[size_t(line)].Kind == lkKey) add(TLocation{line, -1});
        if (FTails.empty()) return;
        const auto tail = FTails.find(line);
        if (tail == FTails.end()) return;
        for (size_t t = 0; t < tail->second.size(); ++t)
            add(TLocation{line, int(t)});
    };
    const auto addCopy = [&](int header) {
        addWithTail(header);
        for (size_t i = size_t(header) + 1; i < FLines.size() && FLines[i].Kind != lkHeader; ++i) {
            addWithTail(int(i));
            if (header == section.FirstHeader && FLines[i].Kind == lkKey) section.Anchor = int(i);
        }
    };
    addCopy(section.FirstHeader);
    for (const int header : section.MoreHeaders)
        addCopy(header);
}

const TIniFile::TLocation* TIniFile::FindKey(const QString& section, const QString& key) const {
    const int id = FindSection(EncodeFileName(section));
    if (id < 0) return nullptr;
    TSection& s = FSections[size_t(id)];
    if (!s.KeysIndexed) IndexKeys(s);
    const QByteArray name = KeyBytes(key);
    return s.Keys.Find(name, NameHash(name), [this](TLocation at) { return KeyNameOf(LineAt(at)); });
}

TIniFile::TLine& TIniFile::LineAt(TLocation location) {
    return location.Tail < 0 ? FLines[size_t(location.Line)] : FTails[location.Line][size_t(location.Tail)];
}

const TIniFile::TLine& TIniFile::LineAt(TLocation location) const {
    return location.Tail < 0 ? FLines[size_t(location.Line)]
                             : FTails.at(location.Line)[size_t(location.Tail)];
}

void TIniFile::SetText(TLine& line, QByteArray text) {
    if (!line.Owned) {
        line.Owned = true;
        line.Start = qsizetype(FTexts.size());
        FTexts.push_back(std::move(text));
    } else {
        FTexts[size_t(line.Start)] = std::move(text);
    }
    line.Length = FTexts[size_t(line.Start)].size();
}

TIniFile::TLine TIniFile::NewLine(QByteArray text, TKind kind, int section) {
    TLine line;
    line.Kind = kind;
    line.Section = section;
    line.Break = FNewBreak;
    if (!text.isEmpty()) SetText(line, std::move(text));
    return line;
}

void TIniFile::FoldTails() {
    if (FTails.empty()) return;
    size_t count = FLines.size();
    for (const auto& tail : FTails)
        count += tail.second.size();
    // Spread in place from the back: no second copy of a huge file's lines.
    size_t from = FLines.size();
    size_t to = count;
    FLines.resize(count);
    while (from > 0) {
        --from;
        const auto tail = FTails.find(int(from));
        if (tail != FTails.end()) {
            for (auto line = tail->second.rbegin(); line != tail->second.rend(); ++line)
                FLines[--to] = *line;
        }
        FLines[--to] = FLines[from];
    }
    FTails.clear();
    IndexSections();
}

bool TIniFile::HasSection(const QString& section) const {
    return FindSection(EncodeFileName(section)) >= 0;
}

QStringList TIniFile::SectionNames() const {
    // Headers never wait in the tails: new sections go straight into FLines.
    QStringList names;
    for (const TSection& section : FSections)
        names.append(DecodeFileName(SectionNameOf(FLines[size_t(section.FirstHeader)])));
    return names;
}

bool TIniFile::HasKey(const QString& section, const QString& key) const {
    return FindKey(section, key) != nullptr;
}

QString TIniFile::ReadRaw(const QString& section, const QString& key, const QString& def) const {
    const TLocation* location = FindKey(section, key);
    if (!location) return def;
    const QByteArrayView text = TextOf(LineAt(*location));
    return DecodeFileName(TrimBlanks(text.sliced(text.indexOf('=') + 1)));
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
        // The key keeps its spelling, its place and its line break; only the
        // text is redone.
        TLine& line = LineAt(*existing);
        const QByteArrayView text = TrimBlanks(TextOf(line));
        SetText(line, TrimBlanks(text.first(text.indexOf('='))).toByteArray() + '=' + valueBytes);
        return;
    }

    const QByteArray keyBytes = KeyBytes(key);
    const QByteArray sectionBytes = EncodeFileName(section);
    const int id = FindSection(sectionBytes);
    if (id >= 0) {
        // FindKey has indexed the section's keys and found its anchor.
        TSection& s = FSections[size_t(id)];
        std::vector<TLine>& tail = FTails[s.Anchor];
        // The anchor may be the last line, without a break of its own.
        TLine& anchor = FLines[size_t(s.Anchor)];
        if (tail.empty() && anchor.Break == brNone) anchor.Break = FNewBreak;
        s.Keys.Insert(NameHash(keyBytes), TLocation{s.Anchor, int(tail.size())});
        tail.push_back(NewLine(keyBytes + '=' + valueBytes, lkKey, id));
        return;
    }

    // Appending at the end moves nothing, so the indexes are simply extended.
    if (!FLines.empty()) {
        const int lastIndex = int(FLines.size()) - 1;
        const auto tail = FTails.find(lastIndex);
        const bool hasTail = tail != FTails.end() && !tail->second.empty();
        TLine& last = hasTail ? tail->second.back() : FLines.back();
        if (last.Break == brNone) last.Break = FNewBreak;
        if (hasTail || !TrimBlanks(TextOf(last)).isEmpty()) {
            const int lastSection = last.Section;
            FLines.push_back(NewLine({}, lkText, lastSection));
        }
    }
    const int headerLine = int(FLines.size());
    FLines.push_back(NewLine('[' + sectionBytes + ']', lkHeader, -1));
    const int newId = AddSection(sectionBytes, headerLine);
    FLines.back().Section = newId;
    FLines.push_back(NewLine(keyBytes + '=' + valueBytes, lkKey, newId));
    TSection& s = FSections[size_t(newId)];
    s.KeysIndexed = true;
    s.Anchor = headerLine + 1;
    s.Keys.Insert(NameHash(keyBytes), TLocation{headerLine + 1, -1});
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
    const int id = FindSection(EncodeFileName(section));
    if (id < 0) return;
    // Compacted in place: no second copy of a huge file's lines. Whatever is
    // last afterwards keeps the line break it had.
    size_t kept = 0;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Section == id) continue;
        FLines[kept++] = FLines[i];
    }
    FLines.resize(kept);
    IndexSections();
}

QByteArray TIniFile::ToBytes() const {
    qsizetype size = FBom ? Bom.size() : 0;
    for (const TLine& line : FLines)
        size += line.Length + 2;
    for (const auto& tail : FTails) {
        for (const TLine& line : tail.second)
            size += line.Length + 2;
    }
    QByteArray result;
    result.reserve(size);
    if (FBom) result += Bom;
    const auto append = [&](const TLine& line) {
        result += TextOf(line);
        result += BreakBytes(std::uint8_t(line.Break));
    };
    for (size_t i = 0; i < FLines.size(); ++i) {
        append(FLines[i]);
        if (FTails.empty()) continue;
        const auto tail = FTails.find(int(i));
        if (tail == FTails.end()) continue;
        for (const TLine& line : tail->second)
            append(line);
    }
    return result;
}
