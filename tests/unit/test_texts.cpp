// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers: recent-file captions, version text, catalog formats.
#include "core/uRecentFiles.h"
#include "dialogs/uVersion.h"
#include "i18n/uDateFormat.h"
#include "i18n/uResStr.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// A 60-character path comes back untouched; the 61-character one becomes its first 12 characters,
// three dots and its last 45, exactly 60 in all.
TEST(ShortenPath, KeepsHeadAndTailWithoutSplittingCharacters) {
    const QString p60 = QString(60, u'x');
    EXPECT_EQ(ShortenPath(p60, 60), p60);
    QString p61 = QStringLiteral("/home/user/projects/") + QString(41, u'a');
    ASSERT_EQ(p61.size(), 61);
    const QString s = ShortenPath(p61, 60);
    EXPECT_EQ(s.size(), 60);
    EXPECT_EQ(s, p61.left(12) + QStringLiteral("...") + p61.right(45));
    // An emoji counts as one character and is never cut in half.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    // The emoji is one surrogate pair, so the expected head is the 11 h's plus the whole pair
    // rather than a lone half of it.
    QString withEmoji = QString(11, u'h') + emoji + QString(60, u't');
    const QString e = ShortenPath(withEmoji, 60);
    EXPECT_TRUE(e.startsWith(QString(11, u'h') + emoji + QStringLiteral("...")));
    EXPECT_EQ(e.right(45), QString(45, u't'));
}

// Adding /b drops the case variant /B, not the later exact /b, and puts the new entry first, so
// two /b entries remain.
TEST(RecentList, AddMovesCaseVariantsAndKeepsEight) {
    QStringList list = {QStringLiteral("/a"), QStringLiteral("/B"), QStringLiteral("/b")};
    AddToRecentList(list, QStringLiteral("/b"));
    EXPECT_EQ(list, QStringList({QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/b")}));
    // Ten more adds overflow the list, which is cut to eight with the newest, /f9, first.
    for (int i = 0; i < 10; ++i)
        AddToRecentList(list, QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(list.size(), 8);
    EXPECT_EQ(list.first(), QStringLiteral("/f9"));
    // Index 0 gives the accelerator &1, and the path's & is doubled so Qt shows it literally
    // instead of as a mnemonic.
    EXPECT_EQ(RecentItemCaption(0, QStringLiteral("/R&D/x")), QStringLiteral("&1  /R&&D/x"));
}

// Whitespace is trimmed, v is prefixed and at most three dot parts stay; an empty input gives an
// empty string.
TEST(Version, FormatFileVersion) {
    EXPECT_EQ(FormatFileVersion(QStringLiteral("1.4.1.0")), QStringLiteral("v1.4.1"));
    EXPECT_EQ(FormatFileVersion(QStringLiteral(" 2.0\n")), QStringLiteral("v2.0"));
    EXPECT_EQ(FormatFileVersion(QStringLiteral("1.2.3.4.5")), QStringLiteral("v1.2.3"));
    EXPECT_EQ(FormatFileVersion(QString()), QString());
    EXPECT_TRUE(
        VersionText().contains(QRegularExpression(QStringLiteral("^v1\\.4\\.1 \\d{4}-\\d{2}-\\d{2}$"))));
}

// Placeholders take the arguments in order, %% yields one percent sign, and a placeholder with no
// argument left stays as it is.
TEST(FormatText, FillsPlaceholdersInOrder) {
    EXPECT_EQ(FormatText(QStringLiteral("L %d : C %d"), {QStringLiteral("3"), QStringLiteral("7")}),
              QStringLiteral("L 3 : C 7"));
    EXPECT_EQ(FormatText(QStringLiteral("100%% %s %d"), {QStringLiteral("x")}), QStringLiteral("100% x %d"));
}

// The catalog is global: a matching key overrides the built-in text until the catalog is emptied
// again.
TEST(NamedTexts, CatalogOverridesDefault) {
    static constexpr TResString rsHello{"utest.rshello", "Hello"};
    EXPECT_EQ(rsHello.Text(), QStringLiteral("Hello"));
    SetCurrentCatalog({{QStringLiteral("utest.rshello"), QStringLiteral("Hallo")}});
    EXPECT_EQ(rsHello.Text(), QStringLiteral("Hallo"));
    SetCurrentCatalog({});
    EXPECT_EQ(rsHello.Text(), QStringLiteral("Hello"));
}

// Here mm is the month and nn the minutes; 7 March 2026 14:05:09 gives each field a distinct
// value, so a swapped field shows.
TEST(DateTimePattern, FieldsSeparatorsAndQuotedText) {
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale fi(QLocale::Finnish, QLocale::Finland);
    const struct {
        const char* Pattern;
        QLocale Locale;
        const char* Expected;
    } cases[] = {
        {"mm/dd/yy hh:nn", us, "03/07/26 14:05"},
        {"dd.mm.yy hh:nn", de, "07.03.26 14:05"},
        {"mm/dd/yy hh:nn", de, "03.07.26 14:05"},  // "/" is the locale's date separator
        {"hh:nn:ss", fi, "14.05.09"},              // ":" the locale's time separator
        {"d/m/yyyy h:n:s", us, "7/3/2026 14:5:9"}, // single letters drop the leading zero
        {"'dd/mm' \"hh\" yy", us, "dd/mm hh 26"},  // quoted text stands as it is
        {"hh:nn 'unclosed", us, "14:05 unclosed"},
        {"Q x#", us, "Q x#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimePattern(QString::fromUtf8(c.Pattern), when, c.Locale),
                  QString::fromUtf8(c.Expected))
            << c.Pattern << " in " << c.Locale.name().toStdString();
}
