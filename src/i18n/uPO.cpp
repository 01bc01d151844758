// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uPO.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

// Which field a bare quoted continuation line is added to. Ignored swallows the strings of plural
// forms; None makes a bare string an error.
enum class TValueTarget { None, Context, Original, Translation, Previous, Ignored };

// Builds one entry across several lines and appends it to the caller's Entries on each Flush. The
// Seen flags record which parts the current entry already has, so that a second msgid, a second
// msgstr, or a comment after them starts the next entry.
struct TReader {
    QVector<TPOEntry>& Entries;
    TPOEntry Current;
    bool Started = false; // anything of the current entry seen
    bool SeenOriginal = false;
    bool SeenTranslation = false;
    bool SeenKey = false;
    TValueTarget Target = TValueTarget::None;

    void Flush() {
        // An entry made only of comments or flags is dropped here. For example, a lone "# note"
        // line followed by a blank line sets Started but nothing else, so nothing is appended.
        if (Started && (SeenKey || SeenOriginal || SeenTranslation || Current.HasContext))
            Entries.append(std::move(Current));
        Current = TPOEntry();
        Started = SeenOriginal = SeenTranslation = SeenKey = false;
        Target = TValueTarget::None;
    }
    // A comment, reference or msgctxt after a msgid or msgstr opens the next entry.
    void StartsEntryPart() {
        if (SeenOriginal || SeenTranslation) Flush();
        Started = true;
    }
};

// The text inside the quotes that start at or after `from`, unescaped. A
// missing closing quote takes the rest of the line; an escape we do not know
// stays as written. False when there is no opening quote.
bool ParseQuoted(QStringView line, qsizetype from, QString& out) {
    // Blanks between the keyword and the opening quote are skipped.
    while (from < line.size() && (line[from] == u' ' || line[from] == u'\t'))
        ++from;
    if (from >= line.size() || line[from] != u'"') return false;
    out.clear();
    out.reserve(line.size() - from);
    for (qsizetype i = from + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') return true;
        // A backslash as the last character of the line fails this test and is copied as a plain
        // character. An unknown escape such as \r is kept as the two characters backslash and r.
        if (c == u'\\' && i + 1 < line.size()) {
            const QChar e = line[i + 1];
            ++i;
            switch (e.unicode()) {
            case u'n':
                out += u'\n';
                break;
            case u't':
                out += u'\t';
                break;
            case u'"':
                out += u'"';
                break;
            case u'\\':
                out += u'\\';
                break;
            default:
                out += u'\\';
                out += e;
            }
            continue;
        }
        out += c;
    }
    // Reached only when there is no closing quote: the rest of the line has been taken.
    return true;
}

// "msgid" at the start of the line, followed by a blank or a quote.
bool IsKeyword(QStringView line, QLatin1StringView keyword) {
    // The character after the keyword decides. "msgid_plural" and "msgstr[0]" are rejected here
    // because of the '_' and '[', so they reach the plural check in ReadLine.
    if (!line.startsWith(keyword)) return false;
    if (line.size() == keyword.size()) return true;
    const QChar next = line[keyword.size()];
    return next == u' ' || next == u'\t' || next == u'"';
}

// None, Ignored and any other target give null, which ReadLine treats as a string with no owner.
QString* TargetValue(TPOEntry& e, TValueTarget t) {
    switch (t) {
    case TValueTarget::Context:
        return &e.Context;
    case TValueTarget::Original:
        return &e.Original;
    case TValueTarget::Translation:
        return &e.Translation;
    case TValueTarget::Previous:
        return &e.PreviousOriginal;
    default:
        return nullptr;
    }
}

// Returns false for a line that fits none of the PO forms; ReadPOEntries then stops reading.
bool ReadLine(TReader& r, QStringView raw) {
    QStringView line = raw;
    // Only leading blanks are stripped. raw is kept whole for comments, so a comment line is
    // written back exactly as read.
    while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
        line = line.mid(1);
    // A blank or all-whitespace line always ends the current entry.
    if (line.trimmed().isEmpty()) {
        r.Flush();
        return true;
    }
    QString value;
    if (line.front() == u'#') {
        const QStringView rest = line.mid(2);
        if (line.startsWith(u"#:")) {
            r.StartsEntryPart();
            const QString key = rest.trimmed().toString().toLower();
            // Only the first "#:" of an entry sets its key, in lower case. A later "#:" line in
            // the same entry is dropped: it is neither stored as the key nor kept as a comment.
            if (!r.SeenKey && !key.isEmpty()) {
                r.Current.Key = key;
                r.SeenKey = true;
            }
            r.Target = TValueTarget::None;
            return true;
        }
        if (line.startsWith(u"#,")) {
            r.StartsEntryPart();
            const QString flags = rest.trimmed().toString();
            // Flag lines accumulate. For example, "#, fuzzy" followed by "#, c-format" gives
            // "fuzzy, c-format".
            if (!flags.isEmpty())
                r.Current.Flags =
                    r.Current.Flags.isEmpty() ? flags : r.Current.Flags + QStringLiteral(", ") + flags;
            r.Target = TValueTarget::None;
            return true;
        }
        if (line.startsWith(u"#|")) {
            const QStringView prev = rest.trimmed();
            // The position 5 passed to ParseQuoted is the length of "msgid"; the quoted value
            // starts after it.
            if (IsKeyword(prev, QLatin1StringView("msgid")) && ParseQuoted(prev, 5, value)) {
                r.StartsEntryPart();
                r.Current.PreviousOriginal = value;
                r.Current.HasPrevious = true;
                r.Target = TValueTarget::Previous;
                return true;
            }
            // A quoted "#|" line only continues a previous msgid that is still open. Other "#|"
            // lines, such as "#| msgctxt", fall through and are kept as ordinary comments.
            if (r.Target == TValueTarget::Previous && prev.startsWith(u'"') && ParseQuoted(prev, 0, value)) {
                r.Current.PreviousOriginal += value;
                return true;
            }
        }
        r.StartsEntryPart();
        r.Current.Comments.append(raw.toString());
        r.Target = TValueTarget::None;
        return true;
    }
    if (line.front() == u'"') {
        QString* target = TargetValue(r.Current, r.Target);
        if (r.Target == TValueTarget::Ignored) return true;
        // The continuation lines of a previous msgid must carry "#|". A bare string after one is
        // rejected, as is a bare string with no open value.
        if (!target || r.Target == TValueTarget::Previous) return false; // a string that belongs to nothing
        // The result is not checked here because the line starts with a quote, so ParseQuoted
        // always succeeds.
        ParseQuoted(line, 0, value);
        *target += value;
        return true;
    }
    if (IsKeyword(line, QLatin1StringView("msgctxt"))) {
        r.StartsEntryPart();
        if (!ParseQuoted(line, 7, value)) return false;
        r.Current.Context = value;
        r.Current.HasContext = true;
        r.Target = TValueTarget::Context;
        return true;
    }
    if (IsKeyword(line, QLatin1StringView("msgid"))) {
        // A msgid after a msgctxt stays in the same entry, because the msgctxt left SeenOriginal
        // false. Only a second msgid closes the entry.
        if (r.SeenOriginal) r.Flush();
        r.Started = true;
        if (!ParseQuoted(line, 5, value)) return false;
        r.Current.Original = value;
        r.SeenOriginal = true;
        r.Target = TValueTarget::Original;
        return true;
    }
    if (IsKeyword(line, QLatin1StringView("msgstr"))) {
        // A msgstr with no msgid before it still forms an entry, one that has only a translation.
        if (r.SeenTranslation) r.Flush();
        r.Started = true;
        if (!ParseQuoted(line, 6, value)) return false;
        r.Current.Translation = value;
        r.SeenTranslation = true;
        r.Target = TValueTarget::Translation;
        return true;
    }
    // Plural forms are no part of our catalogs; skip them with their strings.
    if (line.startsWith(u"msgid_plural") || line.startsWith(u"msgstr[")) {
        r.Target = TValueTarget::Ignored;
        return true;
    }
    // Any other line, such as a bare keyword that is not known, makes the whole text invalid.
    return false;
}

// Key order: ASCII letters compare without case, everything else by value.
bool KeyLess(const QString& a, const QString& b) {
    // For example, "Abc" against "abd": a equals a, b equals b, and c is less than d, so the
    // result is true. A common prefix orders the shorter key first, so "ab" comes before "abc".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Only A to Z are folded, by adding 32. Other characters, accented letters included,
        // compare by their code unit.
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Line breaks are not handled here; WriteValue splits the value on them before escaping.
QString Escaped(QStringView s) {
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        if (c == u'\\')
            out += QLatin1StringView("\\\\");
        else if (c == u'"')
            out += QLatin1StringView("\\\"");
        else if (c == u'\t')
            out += QLatin1StringView("\\t");
        else
            out += c;
    }
    return out;
}

void WriteLine(QByteArray& out, const QString& line) {
    out += line.toUtf8();
    out += "\r\n";
}

// keyword "text" on one line; a value with inner line breaks as keyword ""
// followed by one quoted line per text line. `more` prefixes the
// continuation lines ("#| " for a previous original).
void WriteValue(QByteArray& out, const QString& keyword, const QString& value,
                const QString& more = QString()) {
    // Worked examples. "x\n" splits to ["x"] and is written as msgid "x\n". "a\nb\n" splits to
    // ["a","b"] and is written as msgid "" followed by "a\n" and "b\n". An empty value splits to
    // [""] and is written as msgid "".
    const bool trailingBreak = value.endsWith(u'\n');
    QList<QStringView> lines = QStringView(value).split(u'\n');
    if (trailingBreak) lines.removeLast();
    if (lines.size() <= 1) {
        const QString text = lines.isEmpty() ? QString() : Escaped(lines.first());
        WriteLine(out, keyword + QStringLiteral(" \"") + text +
                           (trailingBreak ? QStringLiteral("\\n\"") : QStringLiteral("\"")));
        return;
    }
    WriteLine(out, keyword + QStringLiteral(" \"\""));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool lineBreak = i + 1 < lines.size() || trailingBreak;
        WriteLine(out, more + u'"' + Escaped(lines[i]) +
                           (lineBreak ? QStringLiteral("\\n\"") : QStringLiteral("\"")));
    }
}

} // namespace

qsizetype TPOCatalog::IndexOf(const QString& key) const {
    // The index is rebuilt lazily, whenever the entry count differs from the count when it was
    // last built.
    if (FIndexedCount != Entries.size()) {
        FIndex.clear();
        FIndex.reserve(Entries.size());
        for (qsizetype i = Entries.size() - 1; i >= 0; --i)
            FIndex.insert(Entries[i].Key, i); // walking backwards leaves the first of equal keys
        FIndexedCount = Entries.size();
    }
    const auto it = FIndex.constFind(key);
    // A key missing from the index, or an indexed position whose key no longer matches, is looked
    // up by a linear scan. Setting the count to -1 forces a rebuild on the next call.
    if (it == FIndex.constEnd() || *it >= Entries.size() || Entries[*it].Key != key) {
        // Keys changed under the index: look the slow way and rebuild next time.
        FIndexedCount = -1;
        for (qsizetype i = 0; i < Entries.size(); ++i)
            if (Entries[i].Key == key) return i;
        return -1;
    }
    return *it;
}

const TPOEntry* TPOCatalog::Find(const QString& key) const {
    const qsizetype i = IndexOf(key);
    return i < 0 ? nullptr : &Entries[i];
}

TPOEntry* TPOCatalog::Find(const QString& key) {
    const qsizetype i = IndexOf(key);
    return i < 0 ? nullptr : &Entries[i];
}

bool ReadPOEntries(const QByteArray& text, QVector<TPOEntry>& entries) {
    entries.clear();
    // A NUL byte is checked for before decoding, because a stateless UTF-8 decoder reports no
    // error for it.
    if (text.contains('\0')) return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(text);
    if (decoder.hasError()) return false;
    TReader reader{entries, TPOEntry()};
    const QStringView all(decoded);
    qsizetype pos = 0;
    bool ok = true;
    while (pos < all.size()) {
        // Both LF and CR LF endings are read, since one trailing CR is chopped. A final newline
        // adds no empty line, because pos then equals the size.
        qsizetype end = all.indexOf(u'\n', pos);
        if (end < 0) end = all.size();
        QStringView line = all.mid(pos, end - pos);
        if (line.endsWith(u'\r')) line.chop(1);
        if (!ReadLine(reader, line)) {
            ok = false;
            break;
        }
        pos = end + 1;
    }
    // Keeps the last entry even without a blank line after it, and also keeps the partial entry
    // that was open when a line failed.
    reader.Flush();
    return ok;
}

bool ReadPO(const QByteArray& text, TPOCatalog& catalog) {
    // Assigning a fresh catalog also empties the private index, so it cannot point into entries
    // that no longer exist.
    catalog = TPOCatalog();
    QVector<TPOEntry> all;
    const bool ok = ReadPOEntries(text, all);
    bool haveHeader = false;
    catalog.Entries.reserve(all.size());
    for (TPOEntry& e : all) {
        if (!e.Key.isEmpty()) {
            catalog.Entries.append(std::move(e));
        } else if (!haveHeader && !e.Translation.isEmpty()) {
            catalog.Header = e.Translation;
            haveHeader = true;
        }
    }
    return ok;
}

QByteArray WritePO(const TPOCatalog& catalog) {
    QVector<const TPOEntry*> order;
    order.reserve(catalog.Entries.size());
    // A rough capacity estimate: 256 bytes plus the header, then 32 bytes plus the text sizes for
    // each entry, enlarged by half at reserve time to allow for UTF-8 and escapes.
    qsizetype size = 256 + catalog.Header.size();
    for (const TPOEntry& e : catalog.Entries) {
        order.append(&e);
        size += 32 + e.Key.size() + e.Original.size() + e.Translation.size();
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const TPOEntry* a, const TPOEntry* b) { return KeyLess(a->Key, b->Key); });
    QByteArray out;
    out.reserve(size * 3 / 2);
    // The header is written as the entry with an empty msgid, which ReadPO finds again as the
    // first keyless entry with a translation.
    WriteValue(out, QStringLiteral("msgid"), QString());
    WriteValue(out, QStringLiteral("msgstr"), catalog.Header);
    out += "\r\n";
    for (const TPOEntry* e : order) {
        // Comments come first whatever their place in the file, because the reader keeps them
        // apart from the key and flag lines.
        for (const QString& comment : e->Comments)
            WriteLine(out, comment);
        if (!e->Key.isEmpty()) WriteLine(out, QStringLiteral("#: ") + e->Key);
        const QString flags = e->Flags.trimmed();
        if (!flags.isEmpty()) WriteLine(out, QStringLiteral("#, ") + flags);
        if (e->HasPrevious)
            WriteValue(out, QStringLiteral("#| msgid"), e->PreviousOriginal, QStringLiteral("#| "));
        if (e->HasContext) WriteValue(out, QStringLiteral("msgctxt"), e->Context);
        WriteValue(out, QStringLiteral("msgid"), e->Original);
        WriteValue(out, QStringLiteral("msgstr"), e->Translation);
        out += "\r\n";
    }
    return out;
}
