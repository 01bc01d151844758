// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uDesktopRecent.h"

#include "core/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

namespace {
// Namespace URIs that the root must bind to the "bookmark" and "mime" prefixes. Parse compares the
// root's declarations against these exactly before anything is inserted under those prefixes.
const QLatin1String BookmarkNs("http://www.freedesktop.org/standards/desktop-bookmarks");
const QLatin1String MimeNs("http://www.freedesktop.org/standards/shared-mime-info");
const QLatin1String AppName("Mirvel");
// As GLib writes it: the command line, shell-quoted.
const QLatin1String AppExec("'mirvel %u'");

// Escapes a value for a double-quoted XML attribute. Tab, newline and carriage return become
// character references because a reader's attribute-value normalization would otherwise turn them
// into spaces. Example: a&b"c becomes a&amp;b&quot;c.
QString Escape(const QString& value) {
    QString out;
    out.reserve(value.size() + 16);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        case u'\t':
            out += QLatin1String("&#9;");
            break;
        case u'\n':
            out += QLatin1String("&#10;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Shifted to UTC before formatting, so 14:00 at +02:00 is written as 12:00, with milliseconds
// kept.
QString Stamp(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The stamp and count need no escaping: one is ISO text from Stamp and the other a number. The
// exec value's single quotes become &apos;.
QString AppElement(const QString& stamp, int count) {
    return QStringLiteral("<bookmark:application name=\"%1\" exec=\"%2\" modified=\"%3\" count=\"%4\"/>")
        .arg(Escape(AppName), Escape(AppExec), stamp, QString::number(count));
}

// The <info> block of a bookmark, indented for a bookmark at two spaces.
QString InfoBlock(const QString& mimeType, const QString& stamp) {
    // The indentation here matches NewBookmark and the insertion strings in Updated, which expect
    // the applications end tag at eight spaces.
    return QStringLiteral("    <info>\n"
                          "      <metadata owner=\"http://freedesktop.org\">\n"
                          "        <mime:mime-type type=\"%1\"/>\n"
                          "        <bookmark:applications>\n"
                          "          %2\n"
                          "        </bookmark:applications>\n"
                          "      </metadata>\n"
                          "    </info>\n")
        .arg(Escape(mimeType), AppElement(stamp, 1));
}

// A fresh entry gets one stamp for added, modified and visited, since the single %2 argument fills
// all three.
QString NewBookmark(const QString& href, const QString& mimeType, const QString& stamp) {
    return QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n")
               .arg(Escape(href), stamp) +
           InfoBlock(mimeType, stamp) + QStringLiteral("  </bookmark>\n");
}

// Two spellings of one file's URI (GLib leaves "(" as it is, Qt escapes it)
// name the same file: compare the bytes they stand for.
QByteArray UriKey(const QString& href) {
    // Example: "%28" and "(" both decode to the byte 0x28, so the keys are equal. Unescaped
    // non-ASCII stays as its UTF-8 bytes, matching its percent-encoded form.
    return QByteArray::fromPercentEncoding(href.toUtf8());
}

// One top-level bookmark as found in the file, by character offsets.
struct TBookmark {
    // All offsets are character positions in the parsed QString, as given by characterOffset, so
    // Updated can pass them straight to QString::replace.
    qsizetype Start = 0;        // '<' of the start tag
    qsizetype StartTagEnd = 0;  // after the start tag's '>'
    qsizetype EndTagStart = -1; // '<' of "</bookmark>"; -1 when self-closing
    qsizetype End = 0;          // after the bookmark
    QXmlStreamAttributes Attributes;
    QString Href;
    bool HasInfo = false;
    qsizetype AppsEndTagStart = -1; // '<' of "</bookmark:applications>" in the freedesktop metadata
    // OwnAppEnd stays -1 until the end element of the recorded application is seen.
    qsizetype OwnAppStart = -1, OwnAppEnd = -1;
    // toInt yields 0 when the count attribute is missing or not a number.
    int OwnCount = 0;
    // Counts every application in the freedesktop metadata, ours included; the cap uses it to tell
    // entries that are ours alone.
    int Apps = 0;   // applications listed
    // Left invalid when none of the three attributes parses as an ISO date.
    QDateTime Used; // visited, else modified, else added
};

// When Understood is false, the offsets are partial and must not be used; Updated then returns a
// null string.
struct TParsed {
    bool Understood = false;
    qsizetype XbelEndTagStart = -1;
    std::vector<TBookmark> Bookmarks;
};

// Walks the text once, tracking nesting depth: xbel is 1, bookmark 2, info 3, metadata 4,
// applications 5, application 6. It returns early, with Understood still false, at the first thing
// it cannot vouch for.
TParsed Parse(const QString& text) {
    TParsed result;
    QXmlStreamReader reader(text);
    qsizetype tokenStart = 0;

    // Raised on each start element and lowered after each end element is handled, so both branches
    // see the element's own level.
    int depth = 0;
    TBookmark current;
    bool inBookmark = false;
    bool inFreedesktopMetadata = false;
    int metadataDepth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // The reader reads ahead, so only a tag's end is where it says; a
        // tag holds no '<' of its own (attribute values escape it), so the
        // last one before its end is its start.
        const qsizetype tokenEnd = reader.characterOffset();
        // Example: if the reader stands just after a start tag ending at offset 40, the last '<'
        // before 40 is that tag's '<'.
        tokenStart = tokenEnd > 0 ? text.lastIndexOf(u'<', tokenEnd - 1) : 0;
        if (token == QXmlStreamReader::StartDocument) {
            const QString encoding = reader.documentEncoding().toString();
            // The file is written back as UTF-8, so any other declared encoding is refused; an
            // absent declaration is accepted.
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return result;
        } else if (token == QXmlStreamReader::DTD) {
            return result; // entities of its own could hide anything
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView ns = reader.namespaceUri();
            const QStringView name = reader.name();
            if (depth == 1) {
                // The root must be an unqualified xbel element; anything else leaves the file
                // alone.
                if (name != QLatin1String("xbel") || !ns.isEmpty()) return result;
                // What we add uses these prefixes; they must mean what we mean.
                bool bookmarkNs = false;
                bool mimeNs = false;
                for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations()) {
                    // Only declarations on the root are checked; if a prefix is declared twice
                    // there, the later one decides.
                    if (d.prefix() == QLatin1String("bookmark")) bookmarkNs = d.namespaceUri() == BookmarkNs;
                    if (d.prefix() == QLatin1String("mime")) mimeNs = d.namespaceUri() == MimeNs;
                }
                if (!bookmarkNs || !mimeNs) return result;
            } else if (depth == 2 && name == QLatin1String("bookmark") && ns.isEmpty()) {
                inBookmark = true;
                // Reset for each bookmark so that fields of the previous one do not carry over.
                current = TBookmark();
                current.Start = tokenStart;
                current.StartTagEnd = tokenEnd;
                current.Attributes = reader.attributes();
                current.Href = reader.attributes().value(QLatin1String("href")).toString();
                for (const char* key : {"added", "modified", "visited"}) {
                    const QDateTime t = QDateTime::fromString(
                        reader.attributes().value(QLatin1String(key)).toString(), Qt::ISODateWithMs);
                    // The keys are tried in a fixed order, so a valid visited wins over modified,
                    // and modified over added, whatever order the attributes have in the file.
                    if (t.isValid()) current.Used = t;
                }
            } else if (inBookmark && depth == 3 && name == QLatin1String("info")) {
                current.HasInfo = true;
            } else if (inBookmark && depth == 4 && name == QLatin1String("metadata") &&
                       reader.attributes().value(QLatin1String("owner")) ==
                           QLatin1String("http://freedesktop.org")) {
                // Application tracking starts only inside metadata owned by freedesktop.org; other
                // owners' metadata is ignored.
                inFreedesktopMetadata = true;
                metadataDepth = depth;
            } else if (inFreedesktopMetadata && depth == metadataDepth + 2 && ns == BookmarkNs &&
                       name == QLatin1String("application")) {
                ++current.Apps;
                // Compared with AppName exactly, so an entry written under another name is counted
                // in Apps but not taken as ours.
                if (reader.attributes().value(QLatin1String("name")) == AppName) {
                    current.OwnAppStart = tokenStart;
                    current.OwnCount = reader.attributes().value(QLatin1String("count")).toInt();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView ns = reader.namespaceUri();
            const QStringView name = reader.name();
            if (depth == 1) {
                // The end of the root: new bookmarks are inserted at this '<'.
                result.XbelEndTagStart = tokenStart;
            } else if (inBookmark && depth == 2) {
                current.End = tokenEnd;
                // A self-closing <bookmark/> reports its end with no text consumed, so End equals
                // StartTagEnd. -1 then tells Updated there is no inside to insert into.
                current.EndTagStart = current.End == current.StartTagEnd ? -1 : tokenStart;
                result.Bookmarks.push_back(current);
                inBookmark = false;
            } else if (inFreedesktopMetadata && depth == metadataDepth) {
                inFreedesktopMetadata = false;
            } else if (inFreedesktopMetadata && depth == metadataDepth + 1 && ns == BookmarkNs &&
                       name == QLatin1String("applications")) {
                // Where a new application element of ours is inserted when none exists yet.
                current.AppsEndTagStart = tokenStart;
            } else if (inFreedesktopMetadata && depth == metadataDepth + 2 && current.OwnAppStart >= 0 &&
                       current.OwnAppEnd < 0 && name == QLatin1String("application")) {
                // Only the first end is taken; with OwnAppStart it spans the element to replace,
                // self-closing or not.
                current.OwnAppEnd = tokenEnd;
            }
            --depth;
        }
    }
    // A parse error or a missing root end leaves Understood false.
    if (reader.hasError() || result.XbelEndTagStart < 0) return result;
    // A self-closing root has no end tag to insert before.
    if (text.mid(result.XbelEndTagStart, 6) != QLatin1String("</xbel")) return result;
    result.Understood = true;
    return result;
}

// Replaces Length characters at Pos with Text; Length 0 makes it an insertion.
struct TEdit {
    qsizetype Pos;
    qsizetype Length;
    QString Text;
};

// The start tag with the times of this use.
QString StartTag(const TBookmark& b, const QString& stamp) {
    // Attributes are rebuilt in file order and re-escaped, so their spelling may differ from the
    // file. modified and visited get the stamp, and are appended when missing.
    QString tag = QStringLiteral("<bookmark");
    bool modified = false;
    bool visited = false;
    for (const QXmlStreamAttribute& a : b.Attributes) {
        QString value = a.value().toString();
        // The comma operator does both assignments under one if.
        if (a.qualifiedName() == QLatin1String("modified")) value = stamp, modified = true;
        if (a.qualifiedName() == QLatin1String("visited")) value = stamp, visited = true;
        tag += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"") + Escape(value) + u'"';
    }
    if (!modified) tag += QStringLiteral(" modified=\"") + stamp + u'"';
    if (!visited) tag += QStringLiteral(" visited=\"") + stamp + u'"';
    return tag + u'>';
}

// A removed bookmark takes its line's indentation and break with it.
TEdit Removal(const QString& text, const TBookmark& b) {
    // Example: for "\n  <bookmark .../>\n", start backs up over the two spaces and end takes the
    // newline, so the line vanishes whole.
    qsizetype start = b.Start;
    while (start > 0 && (text[start - 1] == u' ' || text[start - 1] == u'\t'))
        --start;
    qsizetype end = b.End;
    if (end < text.size() && text[end] == u'\n') ++end;
    return {start, end - start, QString()};
}

// The new text, or a null string when the file is not one we understand.
QString Updated(const QString& text, const QString& href, const QString& mimeType, const QString& stamp) {
    // Edits are collected against the original offsets and applied only at the end, from last to
    // first.
    const TParsed parsed = Parse(text);
    if (!parsed.Understood) return {};
    std::vector<TEdit> edits;
    const QByteArray key = UriKey(href);
    const TBookmark* own = nullptr;
    // The first bookmark whose key matches is used; later ones with the same file are left as they
    // are.
    for (const TBookmark& b : parsed.Bookmarks)
        if (UriKey(b.Href) == key) {
            own = &b;
            break;
        }
    if (!own) {
        QString entry = NewBookmark(href, mimeType, stamp);
        // A newline is prepended when the end tag does not start a line, as in
        // "</bookmark></xbel>".
        if (parsed.XbelEndTagStart > 0 && text[parsed.XbelEndTagStart - 1] != u'\n') entry.prepend(u'\n');
        edits.push_back({parsed.XbelEndTagStart, 0, entry});
    } else if (own->EndTagStart < 0) {
        // "<bookmark .../>": nothing inside to keep.
        edits.push_back(
            {own->Start, own->End - own->Start,
             StartTag(*own, stamp) + u'\n' + InfoBlock(mimeType, stamp) + QStringLiteral("  </bookmark>")});
    } else {
        // Three layouts are handled, in this order. Our element is rewritten with count plus one,
        // where a negative count is taken as 0 (so -3 gives 1). Otherwise our element is added
        // before the applications end tag, or a whole info block is added when there is none.
        if (own->OwnAppStart >= 0 && own->OwnAppEnd > own->OwnAppStart) {
            edits.push_back({own->OwnAppStart, own->OwnAppEnd - own->OwnAppStart,
                             AppElement(stamp, std::max(own->OwnCount, 0) + 1)});
        } else if (own->AppsEndTagStart >= 0) {
            // Leading two spaces and a trailing newline with eight spaces keep the existing end
            // tag's indentation, with the new element at ten.
            edits.push_back({own->AppsEndTagStart, 0,
                             QStringLiteral("  ") + AppElement(stamp, 1) + QStringLiteral("\n        ")});
        } else if (!own->HasInfo) {
            edits.push_back({own->EndTagStart, 0, u'\n' + InfoBlock(mimeType, stamp) + QStringLiteral("  ")});
        } else {
            // An info block without a freedesktop applications list: a null string leaves the file
            // untouched.
            return {}; // metadata laid out in a way we do not know
        }
        // The start tag comes before every inner edit, so the two replacements never overlap.
        edits.push_back({own->Start, own->StartTagEnd - own->Start, StartTag(*own, stamp)});
    }

    // The cap: our own oldest entries go, those of other programs stay.
    std::vector<const TBookmark*> onlyOurs;
    // Only bookmarks listing exactly one application, ours, count toward the cap; the one being
    // used now is excluded.
    for (const TBookmark& b : parsed.Bookmarks)
        if (&b != own && b.Apps == 1 && b.OwnAppStart >= 0) onlyOurs.push_back(&b);
    // Example: with a cap of 200, keep is 199. With 205 such entries, the 6 oldest are removed,
    // leaving 199 plus the current one.
    const qsizetype keep = DesktopRecentMaxOwnEntries - 1; // and the one added now
    if (qsizetype(onlyOurs.size()) > keep) {
        // A stable sort, so entries with equal times go in file order.
        std::stable_sort(onlyOurs.begin(), onlyOurs.end(),
                         [](const TBookmark* a, const TBookmark* b) { return a->Used < b->Used; });
        for (qsizetype i = 0; i < qsizetype(onlyOurs.size()) - keep; ++i)
            edits.push_back(Removal(text, *onlyOurs[size_t(i)]));
    }

    // Applying from the highest position down keeps earlier offsets valid, since a replace shifts
    // only the text after it.
    std::sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.Pos > b.Pos; });
    QString out = text;
    for (const TEdit& e : edits)
        out.replace(e.Pos, e.Length, e.Text);
    return out;
}

// Used for a missing or blank file; it declares both prefixes Parse requires, so Parse accepts it.
const char NewFileText[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<xbel version=\"1.0\"\n"
                           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                           ">\n"
                           "</xbel>\n";
} // namespace

// The first writable generic data folder, under which the list file is named.
QString DesktopRecentPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool AddToDesktopRecent(const QString& xbelPath, const QString& lockPath, const QString& fileName,
                        const QString& mimeType, const QDateTime& now) {
    // An empty href means the name could not be made into a URL, and nothing is written.
    const QString href = UrlFromFileName(fileName).toString(QUrl::FullyEncoded);
    if (href.isEmpty()) return false;
    // The result is not checked; a missing folder shows up later, when the save file fails to
    // open.
    QDir().mkpath(QFileInfo(xbelPath).path());
    // Held until return, across the read and the replace, so writers taking the same lock cannot
    // lose each other's entries.
    TFileLock lock(lockPath);
    if (!lock.IsLocked()) return false;

    QByteArray bytes;
    QFile in(xbelPath);
    // Remembered so that only a newly created list gets owner-only permissions.
    const bool existed = in.exists();
    if (existed) {
        if (!in.open(QIODevice::ReadOnly)) return false;
        bytes = in.readAll();
        if (in.error() != QFileDevice::NoError) return false;
        in.close();
    }
    QByteArray bom;
    // The byte order mark is stripped for parsing and written back in front of the new text.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom = bytes.first(3);
        bytes.remove(0, 3);
    }
    // An empty file is an empty list (GLib reads it so).
    if (bytes.trimmed().isEmpty()) bytes = NewFileText;
    // Invalid UTF-8 is refused rather than decoded with replacement characters, which would change
    // bytes on write.
    if (!QByteArrayView(bytes).isValidUtf8()) return false;
    const QString text = QString::fromUtf8(bytes);
    const QString updated = Updated(text, href, mimeType, Stamp(now));
    // A null string means a layout Updated does not understand, and the file stays as it was.
    if (updated.isNull()) return false;

    // Writes to a temporary file, and commit puts it in place of the list.
    QSaveFile out(xbelPath);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // What a user opened is nobody else's business.
    if (!existed) out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = bom + updated.toUtf8();
    // On a short write the function returns before commit, so the list is not replaced.
    if (out.write(data) != data.size()) return false;
    return out.commit();
}

void AddToDesktopRecent(const QString& fileName) {
    // The lock file lives in the user's runtime folder; without one there is nothing to lock, so
    // nothing is added.
    const QString lockFolder = UserRuntimeFolder();
    if (lockFolder.isEmpty()) return;
    QMimeDatabase mimes;
    // Matched by name only; the file's contents are not read.
    QMimeType mime = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // An editor's file without a known extension is text to us.
    const QString mimeType = mime.isDefault() ? QStringLiteral("text/plain") : mime.name();
    // The result is ignored.
    AddToDesktopRecent(DesktopRecentPath(), lockFolder + QStringLiteral("/recently-used.xbel.lock"),
                       AbsoluteFileName(fileName), mimeType, QDateTime::currentDateTimeUtc());
}
