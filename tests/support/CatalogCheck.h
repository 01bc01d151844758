// SPDX-License-Identifier: GPL-3.0-or-later
// Test-side view of the built-in catalogs and of the texts the sources name.
// Deliberately separate from the program's PO reader: it accepts only the
// exact layout of the built-in catalogs and reports the first line that
// strays from it, so a hand edit that the forgiving reader would swallow
// (a stray blank, a CR, a missing empty line) still fails.
#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#ifndef MIRVEL_SOURCE_DIR
#error "MIRVEL_SOURCE_DIR must name the source tree"
#endif

struct TCatalogRow {
    QString Key;
    QString Id;
    QString Str;
};

struct TStrictCatalog {
    QList<TCatalogRow> Rows;
    QString Error; // empty when the file has exactly the built-in layout
};

inline const QStringList BuiltInLanguages = {QStringLiteral("en"), QStringLiteral("de"),
                                             QStringLiteral("fr")};

inline QString CatalogPath(const QString& code) {
    return QStringLiteral(MIRVEL_SOURCE_DIR "/resources/languages/Mirvel.%1.po").arg(code);
}

inline QByteArray EscapeValue(const QString& value) {
    QString s = value;
    s.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'"', QLatin1String("\\\""))
        .replace(u'\t', QLatin1String("\\t"))
        .replace(u'\n', QLatin1String("\\n"));
    return s.toUtf8();
}

// A value on the keyword's line, or, when it has a line break before its
// end, "" and then one quoted line per text line.
inline QByteArray LayOutValue(const char* keyword, const QString& value) {
    QStringList lines = value.split(u'\n');
    const bool endsWithBreak = value.endsWith(u'\n');
    if (endsWithBreak) lines.removeLast();
    if (lines.size() <= 1) return QByteArray(keyword) + " \"" + EscapeValue(value) + "\"\n";
    QByteArray out = QByteArray(keyword) + " \"\"\n";
    for (qsizetype i = 0; i < lines.size(); ++i)
        out += '"' + EscapeValue(lines[i]) + (i + 1 < lines.size() || endsWithBreak ? "\\n" : "") + "\"\n";
    return out;
}

inline QByteArray LayOutCatalog(const QString& code, const QList<TCatalogRow>& rows) {
    QByteArray out = "msgid \"\"\n"
                     "msgstr \"\"\n"
                     "\"MIME-Version: 1.0\\n\"\n"
                     "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                     "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                     "\"Language: " +
                     code.toUtf8() + "\\n\"\n\n";
    for (const TCatalogRow& r : rows)
        out +=
            "#: " + r.Key.toUtf8() + '\n' + LayOutValue("msgid", r.Id) + LayOutValue("msgstr", r.Str) + '\n';
    return out;
}

// Unquotes one "..." line; false on a missing quote or an escape the
// catalogs never use.
inline bool Unquote(const QString& line, QString& out) {
    if (line.size() < 2 || !line.startsWith(u'"') || !line.endsWith(u'"')) return false;
    for (qsizetype i = 1; i + 1 < line.size(); ++i) {
        QChar c = line[i];
        if (c == u'"') return false;
        if (c == u'\\') {
            if (i + 2 >= line.size()) return false;
            const QChar e = line[++i];
            if (e == u'n')
                c = u'\n';
            else if (e == u't')
                c = u'\t';
            else if (e == u'"' || e == u'\\')
                c = e;
            else
                return false;
        }
        out += c;
    }
    return true;
}

inline TStrictCatalog ReadStrictCatalog(const QString& code, const QByteArray& bytes) {
    TStrictCatalog cat;
    if (bytes.startsWith("\xef\xbb\xbf")) return {{}, QStringLiteral("starts with a byte order mark")};
    if (bytes.contains('\r')) return {{}, QStringLiteral("has a CR; line ends are LF")};
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return {{}, QStringLiteral("is not valid UTF-8")};
    const QStringList lines = text.split(u'\n');
    qsizetype i = 7; // past the header and its empty line; compared below
    auto value = [&](const QString& keyword, QString& out) {
        if (i >= lines.size() || !lines[i].startsWith(keyword + u' ')) return false;
        if (!Unquote(lines[i++].mid(keyword.size() + 1), out)) return false;
        while (i < lines.size() && lines[i].startsWith(u'"'))
            if (!Unquote(lines[i++], out)) return false;
        return true;
    };
    while (i < lines.size() && !(i + 1 == lines.size() && lines[i].isEmpty())) {
        const qsizetype entryLine = i + 1;
        TCatalogRow row;
        if (!lines[i].startsWith(QLatin1String("#: ")))
            return {{}, QStringLiteral("line %1: expected \"#: key\"").arg(entryLine)};
        row.Key = lines[i++].mid(3);
        static const QRegularExpression keyShape(QStringLiteral("^[a-z0-9_]+(\\.[a-z0-9_]+)+$"));
        if (!keyShape.match(row.Key).hasMatch())
            return {{},
                    QStringLiteral("line %1: \"%2\" is not a lower-case key").arg(entryLine).arg(row.Key)};
        if (!value(QStringLiteral("msgid"), row.Id) || !value(QStringLiteral("msgstr"), row.Str))
            return {{},
                    QStringLiteral("entry at line %1 (%2): bad msgid or msgstr").arg(entryLine).arg(row.Key)};
        if (i >= lines.size() || !lines[i++].isEmpty())
            return {
                {},
                QStringLiteral("entry at line %1 (%2): no empty line after it").arg(entryLine).arg(row.Key)};
        cat.Rows.append(row);
    }
    // Whatever parsed must come back byte for byte: header, quoting, line
    // splitting of multi-line values, one empty line after each entry.
    const QByteArray expected = LayOutCatalog(code, cat.Rows);
    if (expected != bytes) {
        const QList<QByteArray> want = expected.split('\n');
        const QList<QByteArray> have = bytes.split('\n');
        qsizetype n = 0;
        while (n < want.size() && n < have.size() && want[n] == have[n])
            ++n;
        cat.Error = QStringLiteral("line %1 is \"%2\", the layout wants \"%3\"")
                        .arg(n + 1)
                        .arg(QString::fromUtf8(have.value(n)), QString::fromUtf8(want.value(n)));
    }
    return cat;
}

inline TStrictCatalog ReadBuiltInCatalog(const QString& code) {
    QFile f(CatalogPath(code));
    if (!f.open(QIODevice::ReadOnly)) return {{}, CatalogPath(code) + QStringLiteral(": cannot be read")};
    return ReadStrictCatalog(code, f.readAll());
}

// "%d", "%s" and "%1".."%9" in order; "%%" is a percent sign.
inline QStringList Placeholders(const QString& text) {
    QStringList out;
    static const QRegularExpression re(QStringLiteral("%(%|\\d+|[ds])"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString m = it.next().captured(0);
        if (m != QLatin1String("%%")) out.append(m);
    }
    return out;
}

// C string literal bodies, concatenated and unescaped.
inline QString UnescapeCLiterals(const QString& literals) {
    QByteArray bytes;
    static const QRegularExpression part(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    for (auto it = part.globalMatch(literals); it.hasNext();) {
        const QByteArray body = it.next().captured(1).toUtf8();
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i] != '\\' || i + 1 >= body.size()) {
                bytes += body[i];
                continue;
            }
            const char e = body[++i];
            if (e == 'n')
                bytes += '\n';
            else if (e == 't')
                bytes += '\t';
            else if (e == 'x') {
                qsizetype j = i + 1;
                while (j < body.size() && isxdigit(static_cast<unsigned char>(body[j])))
                    ++j;
                bytes += char(body.mid(i + 1, j - i - 1).toInt(nullptr, 16));
                i = j - 1;
            } else
                bytes += e;
        }
    }
    return QString::fromUtf8(bytes);
}

// Every named text declared in the sources: key -> English default. Read
// from the source tree so that a text added anywhere is seen without a list
// to keep up to date.
inline QMap<QString, QString> NamedTextsInSources() {
    QMap<QString, QString> texts;
    static const QRegularExpression decl(QStringLiteral(
        "RESSTR\\(\\s*\\w+\\s*,\\s*\"([^\"]+)\"\\s*,((?:\\s*\"(?:[^\"\\\\]|\\\\.)*\")+)\\s*\\)"));
    QDirIterator it(QStringLiteral(MIRVEL_SOURCE_DIR "/src"),
                    {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        QStringList code;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("//"))) code.append(line);
        const QString source = code.join(u'\n');
        for (auto m = decl.globalMatch(source); m.hasNext();) {
            const auto match = m.next();
            texts.insert(match.captured(1), UnescapeCLiterals(match.captured(2)));
        }
    }
    return texts;
}
