// SPDX-License-Identifier: GPL-3.0-or-later
// A small INI reader/writer with exact value rules. Sections and keys compare
// without regard to ASCII case, spaces around keys and values do not count,
// and everything the program does not know (other sections, keys, comments,
// blank lines) survives a rewrite unchanged.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    TIniFile() = default;
    // Parses the text of an INI file; never fails (garbage lines are kept as
    // they are and otherwise ignored).
    explicit TIniFile(const QByteArray& content);

    bool HasSection(const QString& section) const;
    // The names of all sections in file order, as spelled in their first
    // header; a name that occurs again (in any case) is listed once.
    QStringList SectionNames() const;
    bool HasKey(const QString& section, const QString& key) const;
    // Raw string value (trimmed); def when the key is missing.
    QString ReadRaw(const QString& section, const QString& key, const QString& def = {}) const;

    // Typed reads by the settings rules: bool is true exactly when the first
    // character is '1' (empty -> default); int falls back to the default when
    // not a number; strings lose one pair of matching quotes (" or ') when
    // longer than one character.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;

    // Writes replace the key's first occurrence, or append it to the section
    // (creating the section at the end of the file when missing).
    void WriteRaw(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Removes every section of that name with all its keys.
    void EraseSection(const QString& section);

    QByteArray ToBytes() const;

private:
    struct TLine {
        QByteArray Text;     // the line as read (or as written by us)
        QString Section;     // lower-case name of the section the line belongs to
        QString Key;         // lower-case key, empty for non-key lines
        bool IsHeader = false;
    };
    // Where a line is: FLines[Line], or, when Tail >= 0, FTails[Line][Tail].
    struct TLocation {
        int Line = -1;
        int Tail = -1;
    };
    QList<TLine> FLines;
    // Keys added to a section wait here, behind the section's last key line,
    // so that adding never moves the lines after them and the index stays
    // right: saving every key into a file of millions of lines costs no pass
    // over the file per key. EraseSection folds them back into FLines.
    QHash<int, QList<TLine>> FTails;
    // The whole file is written with one line break: the first one found.
    bool FCrLf = false;
    // The last line had no line break and nothing has been added behind it.
    bool FNoFinalBreak = false;
    // Lookups go through hashes so that huge files stay linear; built on
    // demand, kept up to date by adding, dropped by erasing.
    mutable QHash<QString, int> FSectionIndex;                   // first header line
    mutable QHash<QString, QHash<QString, TLocation>> FKeyIndex; // first key line
    mutable QHash<QString, int> FSectionAnchor;                  // new keys follow this line's tail
    mutable bool FIndexValid = false;
    void BuildIndex() const;
    int FindSection(const QString& section) const;
    const TLocation* FindKey(const QString& section, const QString& key) const;
    TLine& LineAt(TLocation location);
    const TLine& LineAt(TLocation location) const;
    void FoldTails();
};
