// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in catalogs against the program: every caption and hint the
// windows look up is in them with the window's English text, and every
// entry they carry is looked up by a window or a named text. A failure
// lists the keys, so a catalog can be brought up to date from its message.
#include "../support/CatalogCheck.h"
#include "GuiTestSupport.h"

#include "dialogs/uAbout.h"
#include "dialogs/uGoToLine.h"
#include "dialogs/uTranslate.h"
#include "editor/uFontDialogForm.h"
#include "i18n/uCaptions.h"
#include "i18n/uResStr.h"
#include "main/uMain.h"
#include "main/uOptions.h"
#include "notes/uNote.h"
#include "notes/uNotes.h"

#include <QDateTime>
#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>

namespace {
// Captions that read the same in every language: "OK" and glyphs such as
// "×" and "≡". The walk looks them up; a catalog need not carry them.
// QTest cuts long failure messages short: each line goes out by itself,
// so the whole list is there to copy from.
bool NoneListed(const char* what, QStringList lines) {
    lines.removeDuplicates();
    if (lines.isEmpty()) return true;
    qWarning("%s (%d):", what, int(lines.size()));
    for (const QString& line : lines)
        qWarning("  %s", qPrintable(line));
    return false;
}

bool SameInEveryLanguage(const QString& english) {
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    return english == QLatin1String("OK") || !english.contains(letter);
}
} // namespace

class TestCatalogs : public QObject {
    Q_OBJECT

    // Every kind of window, built as the program builds it; each entry
    // returns the keys its caption walk would look up. A new window class
    // joins the checks with one line here.
    static QList<QPair<QString, QString>> KeysOfAllWindows() {
        QList<QPair<QString, QString>> keys;
        {
            TfrmMain w;
            keys += CaptionKeys(&w);
            QPointer<TfrmNote> n =
                OpenNoteWindow(CreateNote(QStringLiteral("x"), QDateTime::currentDateTime(), true, 0), false);
            if (n) keys += CaptionKeys(n);
            CloseAllNotes(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        {
            TfrmFont d;
            keys += CaptionKeys(&d);
        }
        {
            TfrmOptions d;
            keys += CaptionKeys(&d);
        }
        {
            TfrmTranslate d;
            keys += CaptionKeys(&d);
        }
        {
            TfrmAbout d;
            keys += CaptionKeys(&d);
        }
        {
            TfrmGoToLine d(1, 1);
            keys += CaptionKeys(&d);
        }
        return keys;
    }

private slots:
    // A window's own title is looked up as "<class>.caption", the form the
    // catalogs use, not with the window's object name in between.
    void windowTitleKeyIsTheClassAlone() {
        TfrmFont d;
        SetCurrentCatalog({{QStringLiteral("tfrmfont.caption"), QStringLiteral("Schrift")}});
        RetranslateWindow(&d);
        SetCurrentCatalog({});
        QCOMPARE(d.windowTitle(), QStringLiteral("Schrift"));
        QVERIFY(CaptionKeys(&d).contains({QStringLiteral("tfrmfont.caption"), QStringLiteral("Font")}));
    }

    void everyCaptionAndHintIsInTheCatalogs() {
        TSandbox box;
        const TStrictCatalog en = ReadBuiltInCatalog(QStringLiteral("en"));
        QVERIFY2(en.Error.isEmpty(), qPrintable(en.Error));
        QMap<QString, QString> catalog;
        for (const TCatalogRow& r : en.Rows)
            catalog.insert(r.Key, r.Id);
        QStringList missing, differing;
        for (const auto& [key, english] : KeysOfAllWindows()) {
            if (!catalog.contains(key)) {
                if (!SameInEveryLanguage(english)) missing.append(key + QStringLiteral(" = ") + english);
            } else if (catalog.value(key) != english) {
                differing.append(key + QStringLiteral(": window \"") + english +
                                 QStringLiteral("\", catalog \"") + catalog.value(key) + u'"');
            }
        }
        const bool noneMissing = NoneListed("keys missing from the catalogs", missing);
        const bool noneDiffering =
            NoneListed("English texts that differ between window and catalog", differing);
        QVERIFY(noneMissing);
        QVERIFY(noneDiffering);
    }

    void everyCatalogEntryIsLookedUp() {
        TSandbox box;
        const TStrictCatalog en = ReadBuiltInCatalog(QStringLiteral("en"));
        QVERIFY2(en.Error.isEmpty(), qPrintable(en.Error));
        QSet<QString> used;
        for (const QString& key : NamedTextsInSources().keys())
            used.insert(key);
        for (const auto& [key, english] : KeysOfAllWindows())
            used.insert(key);
        QStringList unused;
        for (const TCatalogRow& r : en.Rows)
            if (!used.contains(r.Key)) unused.append(r.Key);
        QVERIFY(NoneListed("catalog entries nothing looks up", unused));
    }
};

QTEST_MAIN(TestCatalogs)
#include "test_catalogs.moc"
