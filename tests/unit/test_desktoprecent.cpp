// SPDX-License-Identifier: GPL-3.0-or-later
// The writer of the desktop's recently-used list: a new list, a list other
// programs keep entries in, files it must leave alone, odd names, the cap.
#include "core/uDesktopRecent.h"
#include "core/uPlatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Each test writes into its own temporary folder. The list lives in a "share" subfolder and the
// lock file beside it. Add always passes text/plain and, unless told otherwise, the moment At(0).
class DesktopRecent : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Xbel() const { return FDir.filePath(QStringLiteral("share/recently-used.xbel")); }
    QString Lock() const { return FDir.filePath(QStringLiteral("xbel.lock")); }
    // The result is AddToDesktopRecent's success flag; the tests expect false whenever the list is
    // left untouched.
    bool Add(const QString& file, const QDateTime& when = At(0)) {
        return AddToDesktopRecent(Xbel(), Lock(), file, QStringLiteral("text/plain"), when);
    }
    // A fixed UTC moment plus seconds makes the written times predictable: At(60) appears as
    // 10:01:00.000Z.
    static QDateTime At(int seconds) {
        return QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC).addSecs(seconds);
    }
    QByteArray Read() const {
        QFile f(Xbel());
        // A list that does not exist reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Write(const QByteArray& bytes) const {
        // QFile does not create parent folders, so "share" is made first.
        QDir().mkpath(FDir.filePath(QStringLiteral("share")));
        QFile f(Xbel());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The bookmarks as a reader sees them: href -> (application name -> count).
    static QMap<QString, QMap<QString, int>> Entries(const QByteArray& xml, QString* error = nullptr) {
        // The map holds each href with, for each application name, its count.
        QMap<QString, QMap<QString, int>> out;
        QXmlStreamReader r(xml);
        QString href;
        while (!r.atEnd()) {
            // Only start elements matter; text, end tags and the rest are skipped.
            if (r.readNext() != QXmlStreamReader::StartElement) continue;
            // With namespace processing, name() is the local name, so the prefixed
            // bookmark:application element also matches "application" below.
            if (r.name() == QLatin1String("bookmark")) {
                href = r.attributes().value(QLatin1String("href")).toString();
                // Indexing inserts the href even when no application follows, so such an entry is
                // still counted.
                out[href];
            } else if (r.name() == QLatin1String("application")) {
                // An application is credited to the most recent bookmark seen before it.
                out[href][r.attributes().value(QLatin1String("name")).toString()] =
                    r.attributes().value(QLatin1String("count")).toInt();
            }
        }
        // The parse error is handed back so a test can require well-formed output.
        if (error) *error = r.hasError() ? r.errorString() : QString();
        return out;
    }
    QString Url(const QString& file) const { return UrlFromFileName(file).toString(QUrl::FullyEncoded); }
    QTemporaryDir FDir;
};

// Two entries left by other programs: microsecond times, a group, escaped exec strings, and an
// href with parentheses. The tests require all of this to survive unchanged.
const QByteArray OthersList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/u/photo.png" added="2026-11-01T09:00:00.000001Z" modified="2026-11-01T09:00:00.000001Z" visited="2026-11-01T09:00:00.000001Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="image/png"/>
        <bookmark:groups>
          <bookmark:group>Graphics</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="Image Viewer" exec="&apos;eog %u&apos;" modified="2026-11-01T09:00:00.000001Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="file:///tmp/shared(1).txt" added="2026-11-02T09:00:00Z" modified="2026-11-02T09:00:00Z" visited="2026-11-02T09:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2026-11-02T09:00:00Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";
} // namespace

TEST_F(DesktopRecent, NewListHoldsTheFileAsMirvels) {
    const QString file = FDir.filePath(QStringLiteral("a.txt"));
    // Neither the list nor the share folder exists yet, so this Add has to create both.
    ASSERT_TRUE(Add(file));
    QString error;
    const auto entries = Entries(Read(), &error);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.value(Url(file)).value(QStringLiteral("Mirvel")), 1);
    EXPECT_TRUE(Read().contains("visited=\"2026-12-01T10:00:00.000Z\""));
    // The apostrophes in exec are written as &apos;.
    EXPECT_TRUE(Read().contains("exec=\"&apos;mirvel %u&apos;\""));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Xbel()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // what a user opened is private
    // Used again: one entry, counted twice, with the later time.
    ASSERT_TRUE(Add(file, At(60)));
    // Adding the same file again raises its count instead of adding a second bookmark.
    EXPECT_EQ(Entries(Read()).value(Url(file)).value(QStringLiteral("Mirvel")), 2);
    EXPECT_TRUE(Read().contains("visited=\"2026-12-01T10:01:00.000Z\""));
    EXPECT_FALSE(Read().contains("visited=\"2026-12-01T10:00:00.000Z\""));
}

TEST_F(DesktopRecent, OtherProgramsEntriesStayByteForByte) {
    Write(OthersList);
    const QString file = FDir.filePath(QStringLiteral("b.txt"));
    ASSERT_TRUE(Add(file));
    const QByteArray after = Read();
    // Everything before the end tag is as it was; ours comes last.
    const qsizetype end = OthersList.indexOf("</xbel>");
    // Every byte before the closing tag, the other programs' entries included, must match the
    // original.
    EXPECT_EQ(after.left(end), OthersList.left(end));
    EXPECT_TRUE(after.endsWith("</xbel>\n"));
    QString error;
    const auto entries = Entries(after, &error);
    EXPECT_EQ(error, QString());
    // Three entries: the two already there plus the new one.
    EXPECT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.value(QStringLiteral("file:///home/u/photo.png")).value(QStringLiteral("Image Viewer")),
              3);

    // A file gedit knows under another spelling of its URI: Mirvel joins its
    // entry, gedit's application and the entry's spelling stay.
    Write(OthersList);
    ASSERT_TRUE(Add(QStringLiteral("/tmp/shared(1).txt")));
    const auto joined = Entries(Read(), &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(joined.size(), 2);
    const auto apps = joined.value(QStringLiteral("file:///tmp/shared(1).txt"));
    EXPECT_EQ(apps.value(QStringLiteral("gedit")), 1);
    EXPECT_EQ(apps.value(QStringLiteral("Mirvel")), 1);
    // The shared entry keeps gedit's added time, while modified takes the time of this use.
    EXPECT_TRUE(Read().contains("added=\"2026-11-02T09:00:00Z\" modified=\"2026-12-01T10:00:00.000Z\""));
    const qsizetype photoStart = OthersList.indexOf("  <bookmark href=\"file:///home/u/photo.png\"");
    const qsizetype photoEnd = OthersList.indexOf("  <bookmark href=\"file:///tmp/shared");
    const QByteArray photo = OthersList.mid(photoStart, photoEnd - photoStart);
    // The photo entry is taken straight out of the original text, so its bytes must appear in the
    // rewritten list unchanged.
    EXPECT_TRUE(Read().contains(photo));
}

TEST_F(DesktopRecent, FilesItDoesNotUnderstandAreLeftAlone) {
    const QString file = FDir.filePath(QStringLiteral("c.txt"));
    // Each case is a file the writer must not touch: cut short, not XML, another root, another
    // encoding, missing or wrongly bound prefixes, or a stray byte that is not UTF-8.
    const QByteArray cases[] = {
        "<xbel version=\"1.0\"><bookmark href=\"file:///x\">", // cut short
        "not xml at all",                                      //
        "<?xml version=\"1.0\"?><other/>",                     // another root
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<xbel version=\"1.0\" "
        "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n</xbel>\n", // another
                                                                                            // encoding
        "<xbel version=\"1.0\">\n</xbel>\n", // prefixes undeclared
        "<xbel version=\"1.0\" xmlns:bookmark=\"urn:other\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n</xbel>\n", // prefix taken
        OthersList.left(OthersList.size() - 20) + "\xff\n</xbel>\n",                        // not UTF-8
    };
    for (const QByteArray& bytes : cases) {
        Write(bytes);
        // Add must report failure, and the list must still hold exactly the bytes written, with
        // nothing appended.
        EXPECT_FALSE(Add(file)) << bytes.constData();
        EXPECT_EQ(Read(), bytes);
    }
}

TEST_F(DesktopRecent, OddNamesAreEscaped) {
    // Quotes, ampersand, angle brackets, a newline, non-UTF-8 bytes and an
    // emoji: the list stays well-formed and the URL gives the bytes back.
    const QByteArray name = QFile::encodeName(FDir.path()) + "/a \"b\" & 'c' <d>\n\xE9 \xF0\x9F\x98\x80.txt";
    // The odd name is added twice around a plain one, so a second use has to find its own escaped
    // entry again.
    ASSERT_TRUE(Add(DecodeFileName(name)));
    ASSERT_TRUE(Add(FDir.filePath(QStringLiteral("plain.txt"))));
    ASSERT_TRUE(Add(DecodeFileName(name), At(5)));
    QString error;
    const auto entries = Entries(Read(), &error);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(entries.size(), 2);
    // Of the two keys, the one not containing "plain" belongs to the odd name.
    const QString href =
        entries.firstKey().contains(QLatin1String("plain")) ? entries.lastKey() : entries.firstKey();
    // Strict parsing rejects an href that was not properly escaped. Converting it back must give
    // the original bytes.
    EXPECT_EQ(EncodeFileName(FileNameFromUrl(QUrl(href, QUrl::StrictMode))), name);
    EXPECT_EQ(entries.value(href).value(QStringLiteral("Mirvel")), 2);
}

// The program's own entries are capped at DesktopRecentMaxOwnEntries and the oldest are dropped
// first. The other programs' entries are kept whatever the count.
TEST_F(DesktopRecent, KeepsAtMostItsOwnCapAndNeverDropsOthers) {
    Write(OthersList);
    const int extra = 3;
    // Each file is added one second later than the one before, so f0, f1 and f2 are the oldest.
    for (int i = 0; i < DesktopRecentMaxOwnEntries + extra; ++i)
        ASSERT_TRUE(Add(FDir.filePath(QStringLiteral("f%1.txt").arg(i)), At(i)));
    const auto entries = Entries(Read());
    // The cap's worth of our own entries plus the other two.
    EXPECT_EQ(entries.size(), DesktopRecentMaxOwnEntries + 2);
    EXPECT_TRUE(entries.contains(QStringLiteral("file:///home/u/photo.png")));
    EXPECT_TRUE(entries.contains(QStringLiteral("file:///tmp/shared(1).txt")));
    for (int i = 0; i < extra; ++i) // the oldest of ours went
        EXPECT_FALSE(entries.contains(Url(FDir.filePath(QStringLiteral("f%1.txt").arg(i))))) << i;
    // f3 is the oldest entry still kept.
    EXPECT_TRUE(entries.contains(Url(FDir.filePath(QStringLiteral("f%1.txt").arg(extra)))));
}
