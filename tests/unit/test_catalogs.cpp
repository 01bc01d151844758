// SPDX-License-Identifier: GPL-3.0-or-later
// The three built-in catalogs against each other and against the named texts
// of the sources: exact layout, same entries in the same order, placeholders
// and access keys kept, every named text present with its English default.
#include "../support/CatalogCheck.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// The entries every version of the catalogs has carried, in their order;
// entries added since stand after them within their group or at the end.
const char* const OriginalKeys[] = {"utheme.rsthemelight",
                                    "utheme.rsthemegray",
                                    "utheme.rsthemedark",
                                    "utheme.rsnotecoloryellow",
                                    "utheme.rsnotecolorpink",
                                    "utheme.rsnotecolorgreen",
                                    "utheme.rsnotecolorblue",
                                    "utheme.rsnotecolororange",
                                    "utheme.rsnotecolorpurple",
                                    "utheme.rsnotecolormoderotate",
                                    "utheme.rsnotecolormodelast",
                                    "utheme.rsnotecolormodeyellow",
                                    "utextfile.rsutf8bom",
                                    "umain.rsfilenolongerexists",
                                    "umain.rsremovefromlist",
                                    "umain.rsnewfile",
                                    "umain.rsuntitled",
                                    "umain.rssavefailed",
                                    "umain.rsunsavedchanges",
                                    "umain.rssavenow",
                                    "umain.rscaretpos",
                                    "umain.rsregexerror",
                                    "umain.rsnomatches",
                                    "umain.rsmatchcount",
                                    "umain.rsreplacedcount",
                                    "umain.rsnofiletoreinterpret",
                                    "umain.rsreinterpretdiscards",
                                    "umain.rsfilefilter",
                                    "umain.rsnotemenudate",
                                    "umain.rsnotesfolderfailed",
                                    "umain.rsnotehostfailed",
                                    "unotes.rsnoteuntitled",
                                    "unote.rsnotedeleteconfirm",
                                    "unote.rsnotedeletefailed",
                                    "unote.rsnotesavefailed",
                                    "utranslate.rscolumnoriginal",
                                    "utranslate.rscolumntranslation",
                                    "utranslate.rseditinglanguage",
                                    "utranslate.rsnotranslationfile",
                                    "utranslate.rsrestoreconfirm",
                                    "utranslate.rsrestorefailed",
                                    "utranslate.rsmatchcount",
                                    "utranslate.rssavefailed",
                                    "tfrmabout.caption",
                                    "tfrmabout.lblterms.caption",
                                    "tfrmabout.gbthirdparty.caption",
                                    "tfrmabout.lblvarnak.caption",
                                    "tfrmabout.lblsynedit.caption",
                                    "tfrmabout.lblicons.caption",
                                    "tfrmfont.caption",
                                    "tfrmfont.chkmonospace.caption",
                                    "tfrmfont.lblsize.caption",
                                    "tfrmfont.chkbold.caption",
                                    "tfrmfont.chkitalic.caption",
                                    "tfrmfont.btncancel.caption",
                                    "tfrmmain.tbnew.caption",
                                    "tfrmmain.tbnew.hint",
                                    "tfrmmain.tbopen.caption",
                                    "tfrmmain.tbopen.hint",
                                    "tfrmmain.tbsave.caption",
                                    "tfrmmain.tbsave.hint",
                                    "tfrmmain.tbzoomin.hint",
                                    "tfrmmain.tbzoomout.hint",
                                    "tfrmmain.tbzoomreset.hint",
                                    "tfrmmain.tbnote.caption",
                                    "tfrmmain.tbnote.hint",
                                    "tfrmmain.lblsearch.caption",
                                    "tfrmmain.btnclosesearch.hint",
                                    "tfrmmain.lblreplace.caption",
                                    "tfrmmain.btnreplace.caption",
                                    "tfrmmain.btnreplaceall.caption",
                                    "tfrmmain.chkcase.caption",
                                    "tfrmmain.chkword.caption",
                                    "tfrmmain.chkregex.caption",
                                    "tfrmmain.chkkeepsearch.caption",
                                    "tfrmmain.chkkeepsearch.hint",
                                    "tfrmmain.mifile.caption",
                                    "tfrmmain.minew.caption",
                                    "tfrmmain.miopen.caption",
                                    "tfrmmain.misave.caption",
                                    "tfrmmain.misaveas.caption",
                                    "tfrmmain.miexit.caption",
                                    "tfrmmain.miedit.caption",
                                    "tfrmmain.miundo.caption",
                                    "tfrmmain.miredo.caption",
                                    "tfrmmain.micut.caption",
                                    "tfrmmain.micopy.caption",
                                    "tfrmmain.mipaste.caption",
                                    "tfrmmain.mideleteline.caption",
                                    "tfrmmain.mimovelineup.caption",
                                    "tfrmmain.mimovelinedown.caption",
                                    "tfrmmain.mitogglecomment.caption",
                                    "tfrmmain.miselectall.caption",
                                    "tfrmmain.miview.caption",
                                    "tfrmmain.mizoomin.caption",
                                    "tfrmmain.mizoomout.caption",
                                    "tfrmmain.mizoomreset.caption",
                                    "tfrmmain.mifont.caption",
                                    "tfrmmain.misearch.caption",
                                    "tfrmmain.miwrap.caption",
                                    "tfrmmain.miencoding.caption",
                                    "tfrmmain.mireinterpret.caption",
                                    "tfrmmain.misaveencoding.caption",
                                    "tfrmmain.milineending.caption",
                                    "tfrmmain.minotes.caption",
                                    "tfrmmain.minewnote.caption",
                                    "tfrmmain.midetachnote.caption",
                                    "tfrmmain.minotesfolder.caption",
                                    "tfrmmain.miextras.caption",
                                    "tfrmmain.mioptions.caption",
                                    "tfrmmain.mihelp.caption",
                                    "tfrmmain.miabout.caption",
                                    "tfrmmain.mitrayshow.caption",
                                    "tfrmmain.mitraynewnote.caption",
                                    "tfrmmain.mitrayquit.caption",
                                    "tfrmnote.caption",
                                    "tfrmnote.btnclose.hint",
                                    "tfrmnote.btnmenu.hint",
                                    "tfrmnote.miontop.caption",
                                    "tfrmnote.micolor.caption",
                                    "tfrmnote.miineditor.caption",
                                    "tfrmnote.midelete.caption",
                                    "tfrmnote.miclosenote.caption",
                                    "tfrmoptions.caption",
                                    "tfrmoptions.gblang.caption",
                                    "tfrmoptions.lbllang.caption",
                                    "tfrmoptions.btneditlang.caption",
                                    "tfrmoptions.lbllanghint.caption",
                                    "tfrmoptions.gbtheme.caption",
                                    "tfrmoptions.lbltheme.caption",
                                    "tfrmoptions.gbwrap.caption",
                                    "tfrmoptions.chkwrap.caption",
                                    "tfrmoptions.gbmargin.caption",
                                    "tfrmoptions.chkmargin.caption",
                                    "tfrmoptions.lblcol.caption",
                                    "tfrmoptions.gbmarkup.caption",
                                    "tfrmoptions.chkwordhl.caption",
                                    "tfrmoptions.gbcomment.caption",
                                    "tfrmoptions.lblcommenttoken.caption",
                                    "tfrmoptions.gbnotes.caption",
                                    "tfrmoptions.lblnotecolor.caption",
                                    "tfrmoptions.gbstart.caption",
                                    "tfrmoptions.chkforeground.caption",
                                    "tfrmoptions.btncancel.caption",
                                    "tfrmtranslate.caption",
                                    "tfrmtranslate.lblhint.caption",
                                    "tfrmtranslate.lblfind.caption",
                                    "tfrmtranslate.btnrestore.caption",
                                    "tfrmtranslate.btncancel.caption"};

// Joins problem texts with line breaks, so a failed expectation prints one problem per line.
std::string Lines(const QStringList& lines) {
    return lines.join(u'\n').toStdString();
}

// Records a non-fatal failure in the running test when the catalog strays from the layout, yet
// still returns its rows: a file that parses but differs byte for byte from the layout keeps all
// its rows, while a structural error yields none.
QList<TCatalogRow> Rows(const QString& code) {
    const TStrictCatalog cat = ReadBuiltInCatalog(code);
    EXPECT_TRUE(cat.Error.isEmpty()) << "Mirvel." << code.toStdString() << ".po " << cat.Error.toStdString();
    return cat.Rows;
}

// The access-key letters of a caption: "&" before a character, "&&" being a
// literal ampersand.
int AccessKeys(const QString& text) {
    int n = 0;
    // Each "&" consumes the next character as well, so "&&x" counts none, "&&&x" counts one and
    // "&Datei" counts one; a lone "&" as the last character is not counted, because the loop stops
    // one short of the end.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') ++n;
            ++i;
        }
    return n;
}
} // namespace

// A file holding only the header passes the layout check with no rows, so emptiness is tested
// separately.
TEST(BuiltInCatalogs, HaveTheExactLayout) {
    for (const QString& code : BuiltInLanguages) {
        const TStrictCatalog cat = ReadBuiltInCatalog(code);
        EXPECT_TRUE(cat.Error.isEmpty())
            << "Mirvel." << code.toStdString() << ".po " << cat.Error.toStdString();
        EXPECT_FALSE(cat.Rows.isEmpty());
    }
}

// The checker itself: each of these strays from the layout by one detail.
TEST(BuiltInCatalogs, LayoutCheckCatchesEachKindOfStray) {
    // The sample covers both value shapes, a two-line msgid and msgstr written as "" plus one
    // quoted line per text line, and a one-line pair; its non-ASCII character gives the invalid
    // UTF-8 case below bytes to cut.
    const QByteArray good = LayOutCatalog(
        QStringLiteral("de"), {{QStringLiteral("umain.rsa"), QStringLiteral("A\nb"), QStringLiteral("Ä\nb")},
                               {QStringLiteral("umain.rsb"), QStringLiteral("x"), QStringLiteral("y")}});
    // The reader must accept exactly what LayOutCatalog writes and return both rows, or every
    // stray below would fail for the wrong reason.
    ASSERT_TRUE(ReadStrictCatalog(QStringLiteral("de"), good).Error.isEmpty());
    ASSERT_EQ(ReadStrictCatalog(QStringLiteral("de"), good).Rows.size(), 2);
    // Each case changes one detail of good, so a case that passes points at a single rule the
    // reader no longer keeps.
    const struct {
        const char* What;
        QByteArray Bytes;
    } strays[] = {
        {"byte order mark", "\xef\xbb\xbf" + good},
        {"CR LF", QByteArray(good).replace("\n", "\r\n")},
        {"other language", QByteArray(good).replace("Language: de", "Language: fr")},
        {"no empty line at the end", good.chopped(1)},
        {"two empty lines", QByteArray(good).replace("\"y\"\n", "\"y\"\n\n")},
        {"unknown escape", QByteArray(good).replace("\"x\"", "\"\\x\"")},
        {"missing quote", QByteArray(good).replace("\"y\"", "\"y")},
        {"multi-line value on one line",
         QByteArray(good).replace("msgid \"\"\n\"A\\n\"\n\"b\"", "msgid \"A\\nb\"")},
        {"blank after the key", QByteArray(good).replace("umain.rsb", "umain.rsb ")},
        {"invalid UTF-8", QByteArray(good).replace("\xc3\x84", "\xc3")},
    };
    // Some cases fail during parsing, such as the CR, the unknown escape or the blank after the
    // key; others parse cleanly and fail only the byte-for-byte comparison, such as the other
    // language or the multi-line value written on one line.
    for (const auto& s : strays)
        EXPECT_FALSE(ReadStrictCatalog(QStringLiteral("de"), s.Bytes).Error.isEmpty()) << s.What;
}

// English serves as the reference; German and French are compared with it row by row at the same
// index, and all problems are collected so that one expectation reports them together.
TEST(BuiltInCatalogs, AgreeWithEachOther) {
    const QList<TCatalogRow> en = Rows(QStringLiteral("en"));
    QStringList problems;
    QSet<QString> seen;
    // A key that appears three times gives two "twice" problems.
    for (const TCatalogRow& r : en) {
        if (seen.contains(r.Key)) problems << r.Key + QStringLiteral(": twice");
        seen.insert(r.Key);
        // The English msgstr must equal its msgid exactly, so the English catalog carries no
        // wording of its own.
        if (r.Str != r.Id)
            problems << r.Key + QStringLiteral(": English translation differs from the original");
    }
    for (const QString& code : {QStringLiteral("de"), QStringLiteral("fr")}) {
        const QList<TCatalogRow> other = Rows(code);
        // After a size mismatch the comparison still runs over the shorter length, so a missing
        // row also shows as shifted keys from that point on.
        if (other.size() != en.size())
            problems << QStringLiteral("%1: %2 entries, English has %3")
                            .arg(code)
                            .arg(other.size())
                            .arg(en.size());
        for (qsizetype i = 0; i < qMin(en.size(), other.size()); ++i) {
            const TCatalogRow& e = en[i];
            const TCatalogRow& t = other[i];
            // The location names the translated row's key, which at a shifted index can differ
            // from the English one.
            const QString where = code + u' ' + t.Key + QStringLiteral(": ");
            if (t.Key != e.Key)
                problems << where + QStringLiteral("English has ") + e.Key + QStringLiteral(" here");
            if (t.Id != e.Id)
                problems << where + QStringLiteral("original differs from the English catalog's");
            // trimmed() makes a translation of blanks only count as empty.
            if (t.Str.trimmed().isEmpty()) problems << where + QStringLiteral("empty translation");
            // Placeholders keeps their order, so "%d of %d" against "%d von %d" passes, while a
            // translation that swaps "%s" and "%d" or reorders "%1" and "%2" fails; "%%" is
            // ignored on both sides.
            if (Placeholders(t.Str) != Placeholders(e.Id))
                problems << where + QStringLiteral("placeholders ") + Placeholders(t.Str).join(u' ') +
                                QStringLiteral(" instead of ") + Placeholders(e.Id).join(u' ');
            // Only the counts are compared, so a translation may put its access key on another
            // letter but must neither drop one nor add one.
            if (AccessKeys(t.Str) != AccessKeys(e.Id))
                problems << where + QStringLiteral("%1 access keys, the original has %2")
                                        .arg(AccessKeys(t.Str))
                                        .arg(AccessKeys(e.Id));
            // A screen reader hears a caption without its trailing "...".
            if (e.Id.endsWith(QLatin1String("...")) != t.Str.endsWith(QLatin1String("...")))
                problems << where + QStringLiteral("\"...\" at the end of one text only");
            // Both straight double and straight single quotes count, so an apostrophe typed as '
            // fails too; typographic quotes such as „…“ and « » pass.
            if (t.Str.contains(u'"') || t.Str.contains(u'\''))
                problems << where + QStringLiteral("straight quote; the translations quote typographically");
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << Lines(problems);
}

TEST(BuiltInCatalogs, KeepTheOriginalEntriesInTheirOrder) {
    const QList<TCatalogRow> en = Rows(QStringLiteral("en"));
    qsizetype at = 0;
    QStringList problems;
    // Each key is searched for from just past the previous match, so the listed keys must appear
    // as a subsequence of the English catalog: new keys may stand between them, but a removed key
    // or two swapped keys make a problem.
    for (const char* key : OriginalKeys) {
        const QString k = QString::fromLatin1(key);
        qsizetype found = at;
        while (found < en.size() && en[found].Key != k)
            ++found;
        // A key that is not found leaves at unchanged, so the keys after it are still searched
        // from the last match and each missing key is reported on its own.
        if (found == en.size())
            problems << k + QStringLiteral(": missing or out of order");
        else
            at = found + 1;
    }
    // Guards the list itself: a dropped or duplicated entry in OriginalKeys would otherwise weaken
    // the order check without notice.
    EXPECT_EQ(std::size(OriginalKeys), 149u);
    EXPECT_TRUE(problems.isEmpty()) << Lines(problems);
}

// Rows whose wording is fixed in every language: the caret position, the
// menu date pattern, the translation editor's texts, the File menu, the
// language hint and the file filter's masks.
TEST(BuiltInCatalogs, FixedTranslations) {
    // Each row gives the exact German and French msgstr that a key must carry.
    const struct {
        const char* Key;
        const char* De;
        const char* Fr;
    } rows[] = {
        {"umain.rscaretpos", "Z %d : S %d", "L %d : C %d"},
        {"umain.rsnotemenudate", "dd.mm.yy hh:nn", "dd/mm/yy hh:nn"},
        {"utranslate.rseditinglanguage", "Sprache: %s   (%s)", "Langue : %s   (%s)"},
        {"utranslate.rsmatchcount", "%d von %d Einträgen", "%d entrées sur %d"},
        {"tfrmmain.mifile.caption", "&Datei", "&Fichier"},
        {"tfrmoptions.lbllanghint.caption",
         "Eine Sprache ist eine .po-Datei im Ordner „languages“ neben Mirvel.ini. Korrekturen wirken sofort.",
         "Une langue est un fichier .po dans le dossier « languages » à côté de Mirvel.ini. Les corrections "
         "prennent effet immédiatement."},
        {"umain.rsfilefilter", "Alle Dateien|*.*|Textdateien|*.txt|Pascal|*.pas;*.pp;*.inc;*.lpr",
         "Tous les fichiers|*.*|Fichiers texte|*.txt|Pascal|*.pas;*.pp;*.inc;*.lpr"},
    };
    // Only msgstr is kept per key; insert replaces, so a duplicated key would keep its later row.
    QMap<QString, QString> de, fr;
    for (const TCatalogRow& r : Rows(QStringLiteral("de")))
        de.insert(r.Key, r.Str);
    for (const TCatalogRow& r : Rows(QStringLiteral("fr")))
        fr.insert(r.Key, r.Str);
    for (const auto& r : rows) {
        // A key missing from a catalog looks up as an empty string and fails here; toStdString
        // gives UTF-8, which is compared byte for byte with the literals.
        EXPECT_EQ(de.value(QString::fromLatin1(r.Key)).toStdString(), r.De) << r.Key;
        EXPECT_EQ(fr.value(QString::fromLatin1(r.Key)).toStdString(), r.Fr) << r.Key;
    }
}

// Every named text of the sources is in the catalogs under its key, with the
// program's English default as the original, so no message stays English.
TEST(BuiltInCatalogs, CarryEveryNamedText) {
    // An empty map would let every check below pass, so more than 40 declarations shows that the
    // scan found the source tree at all.
    const QMap<QString, QString> texts = NamedTextsInSources();
    ASSERT_GT(texts.size(), 40) << "the sources were not found under " MIRVEL_SOURCE_DIR;
    // The map holds the English msgid, the program's default, not the msgstr.
    QMap<QString, QString> catalog;
    for (const TCatalogRow& r : Rows(QStringLiteral("en")))
        catalog.insert(r.Key, r.Id);
    QStringList missing, differing;
    // Missing keys and differing texts go into two lists, so one run reports both kinds; a catalog
    // row with no matching source text is not flagged here.
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (!catalog.contains(it.key()))
            missing << it.key() + QStringLiteral(" = ") + it.value();
        else if (catalog.value(it.key()) != it.value())
            differing << it.key() + QStringLiteral(": program \"") + it.value() +
                             QStringLiteral("\", catalog \"") + catalog.value(it.key()) + u'"';
    }
    // Each missing key is shown with its English default, the text a new entry needs as its msgid.
    EXPECT_TRUE(missing.isEmpty()) << "named texts missing from the catalogs:\n" << Lines(missing);
    EXPECT_TRUE(differing.isEmpty()) << "English texts that differ:\n" << Lines(differing);
}
