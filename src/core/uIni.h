// SPDX-License-Identifier: GPL-3.0-or-later
// A small INI reader/writer with exact value rules. Sections and keys compare
// without regard to ASCII case, spaces around keys and values do not count,
// and everything the program does not know (other sections, keys, comments,
// blank lines, a byte order mark, each line's own line break) survives a
// rewrite unchanged.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TIniFile {
public:
    TIniFile() = default;
    // Parses the text of an INI file; never fails (garbage lines are kept as
    // they are and otherwise ignored). LF, CR LF and a lone CR each end a
    // line; a UTF-8 byte order mark at the start is not part of the first line.
    explicit TIniFile(const QByteArray& content);

    bool HasSection(const QString& section) const;
    // The names of all sections in file order, as spelled in their first
    // header; a name that occurs again (in any case) is listed once.
    QStringList SectionNames() const;
    bool HasKey(const QString& section, const QString& key) const;
    // Raw string value (trimmed); def when the key is missing. Names and
    // values are bytes, decoded as file names are (DecodeFileName): a value
    // that is not valid UTF-8, such as a file name, comes back byte for byte
    // when it is written again.
    QString ReadRaw(const QString& section, const QString& key, const QString& def = {}) const;

    // Typed reads by the settings rules: bool is true exactly when the first
    // character is '1' (empty -> default); int falls back to the default when
    // not a number; strings lose one pair of matching quotes (" or ') when
    // longer than one character.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;

    // Writes replace the key's first occurrence, or append it to the section
    // (creating the section at the end of the file when missing). A new line
    // ends with the file's first line break (LF when it has none).
    void WriteRaw(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Removes every section of that name with all its keys.
    void EraseSection(const QString& section);

    QByteArray ToBytes() const;

private:
    enum class TBreak : std::uint8_t { brNone, brLf, brCrLf, brCr };
    using enum TBreak;
    enum class TKind : std::uint8_t { lkText, lkHeader, lkKey };
    using enum TKind;
    // A line is a slice of FContent until it is rewritten; then (or when it
    // is new) its text lives in FTexts[Start]. No line owns memory of its
    // own, so reading a file of millions of lines costs no allocation per
    // line.
    struct TLine {
        qsizetype Start = 0;
        qsizetype Length = 0;
        int Section = -1; // index into FSections; -1 ahead of the first header
        TKind Kind = lkText;
        TBreak Break = brNone;
        bool Owned = false;
    };
    // Where a line is: FLines[Line], or, when Tail >= 0, FTails[Line][Tail].
    struct TLocation {
        int Line = -1;
        int Tail = -1;
    };
    // Open addressing over hashes of ASCII-lower-cased names; the names stay
    // in the lines, so the table holds only numbers.
    template <typename TValue> struct TNameTable {
        struct TSlot {
            std::uint32_t Hash = 0;
            bool Used = false;
            TValue Value{};
        };
        std::vector<TSlot> Slots;
        qsizetype Count = 0;
        template <typename TNameOf>
        const TValue* Find(QByteArrayView name, std::uint32_t hash, TNameOf nameOf) const;
        void Insert(std::uint32_t hash, const TValue& value);
        // Room for count names without growing (only while empty).
        void Reserve(qsizetype count);
    };
    struct TSection {
        int FirstHeader = -1;
        // Headers of further copies of the section, in file order; rare
        // enough that only they cost an allocation.
        std::vector<int> MoreHeaders;
        // Built on the first lookup of a key in the section.
        bool KeysIndexed = false;
        TNameTable<TLocation> Keys;
        int Anchor = -1; // new keys follow this line's tail
    };

    QByteArray FContent;
    std::vector<QByteArray> FTexts;
    std::vector<TLine> FLines;
    // Keys added to a section wait here, behind the section's last key line,
    // so that adding never moves the lines after them and the indexes stay
    // right. EraseSection folds them back into FLines.
    std::unordered_map<int, std::vector<TLine>> FTails;
    bool FBom = false;
    TBreak FNewBreak = brLf;
    mutable std::vector<TSection> FSections;
    TNameTable<int> FSectionIndex;

    QByteArrayView TextOf(const TLine& line) const;
    QByteArrayView SectionNameOf(const TLine& header) const;
    QByteArrayView KeyNameOf(const TLine& line) const;
    void IndexSections();
    int FindSection(QByteArrayView name) const;
    int AddSection(QByteArrayView name, int headerLine);
    const TLocation* FindKey(const QString& section, const QString& key) const;
    void IndexKeys(TSection& section) const;
    TLine& LineAt(TLocation location);
    const TLine& LineAt(TLocation location) const;
    void SetText(TLine& line, QByteArray text);
    TLine NewLine(QByteArray text, TKind kind, int section);
    void FoldTails();
};
