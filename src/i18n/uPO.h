// SPDX-License-Identifier: GPL-3.0-or-later
// The PO dialect Mirvel reads and writes: gettext catalogs whose entries are
// keyed by their "#:" reference. The writer's output is fixed byte for byte
// (order by key, CR LF, the quoting rules below), so that a catalog the
// program rewrites compares equal to the one it ships.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct TPOEntry {
    QString Key;              // the "#:" reference in lower case; empty when the entry had none
    QString Original;         // msgid
    QString Translation;      // msgstr, possibly empty
    QStringList Comments;     // other "#" lines, whole and unchanged
    QString Flags;            // "#," text, trimmed; several lines joined with ", "
    QString PreviousOriginal; // "#| msgid"
    bool HasPrevious = false;
    QString Context; // msgctxt
    bool HasContext = false;

    bool operator==(const TPOEntry&) const = default;
};

struct TPOCatalog {
    QString Header;            // msgstr of the header entry
    QVector<TPOEntry> Entries; // file order; only entries with a key

    // The first entry with this key (keys are compared as stored: lower case).
    const TPOEntry* Find(const QString& key) const;
    TPOEntry* Find(const QString& key);

private:
    mutable QHash<QString, qsizetype> FIndex;
    mutable qsizetype FIndexedCount = -1;
    qsizetype IndexOf(const QString& key) const;
};

// Every entry of the text in file order, header and entries without a
// reference included. False when the text is not a PO file (invalid UTF-8, a
// NUL byte, or a line that is none of the PO forms); what was read up to
// there is still returned. Never throws; linear in the size of the text.
bool ReadPOEntries(const QByteArray& text, QVector<TPOEntry>& entries);

// The catalog as the program sees it: the first entry without a reference
// whose msgstr is not empty is the header, entries with a reference make the
// catalog, every other entry is ignored. False as above (the catalog then
// holds what was read up to the fault).
bool ReadPO(const QByteArray& text, TPOCatalog& catalog);

// Header, then the entries ordered by key with ASCII letter case ignored
// (stable: equal keys keep their order), lines ending in CR LF, UTF-8
// without byte-order mark.
QByteArray WritePO(const TPOCatalog& catalog);
