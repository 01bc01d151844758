// SPDX-License-Identifier: GPL-3.0-or-later
// Build step: turns Qt's own translations (converted from .qm to PO by
// lconvert) into one widget-library catalog of ours for a language, in the
// program's PO dialect: every entry keyed, ordered by key, CR LF.
//
//   mirvel_qtcatalog <code> <output.po> <input.po>...
//
// Key: the Qt context in lower case, a dot and 16 hex digits of a SHA-1 over
// msgctxt and msgid. The English text is part of the key, so when Qt changes
// a text the entry is a new one, and the catalog merge at start-up keeps a
// user's correction exactly as long as the text it corrects is unchanged.
#include "i18n/uPO.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <cstdio>

namespace {

QString EntryKey(const QString& msgctxt, const QString& msgid) {
    QString context = msgctxt.left(msgctxt.indexOf(u'|')).toLower();
    if (context.isEmpty()) context = QStringLiteral("qt");
    const QByteArray hash =
        QCryptographicHash::hash((msgctxt + QChar(4) + msgid).toUtf8(), QCryptographicHash::Sha1);
    return context + u'.' + QString::fromLatin1(hash.left(8).toHex());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: mirvel_qtcatalog CODE OUTPUT.po INPUT.po...\n");
        return 2;
    }
    TPOCatalog out;
    out.Header = QStringLiteral("MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                                "Content-Transfer-Encoding: 8bit\nLanguage: ") +
                 args[1] + u'\n';
    QSet<QString> keys;
    for (qsizetype i = 3; i < args.size(); ++i) {
        QFile f(args[i]);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mirvel_qtcatalog: cannot read %s\n", qPrintable(args[i]));
            return 1;
        }
        QVector<TPOEntry> entries;
        if (!ReadPOEntries(f.readAll(), entries)) {
            std::fprintf(stderr, "mirvel_qtcatalog: %s is not a PO file we understand\n",
                         qPrintable(args[i]));
            return 1;
        }
        for (const TPOEntry& e : entries) {
            if (e.Original.isEmpty() || !e.HasContext) continue; // the header
            TPOEntry entry;
            entry.Key = EntryKey(e.Context, e.Original);
            if (keys.contains(entry.Key)) continue; // the same text from two files
            keys.insert(entry.Key);
            entry.Context = e.Context;
            entry.HasContext = true;
            entry.Original = e.Original;
            entry.Translation = e.Translation;
            entry.Flags = e.Flags;
            out.Entries.append(entry);
        }
    }
    QFile target(args[2]);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(WritePO(out)) < 0) {
        std::fprintf(stderr, "mirvel_qtcatalog: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
