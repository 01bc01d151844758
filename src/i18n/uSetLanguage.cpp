// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uSetLanguage.h"

#include "i18n/uCaptions.h"
#include "i18n/uLanguages.h"
#include "i18n/uPO.h"
#include "i18n/uResStr.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace {

// Our windows are the Tfrm classes, whose captions the catalogs key; Qt's
// own dialogs follow the translator, and the walk's accessible names would
// only overwrite the better ones Qt gives their controls.
bool IsOurWindow(const QWidget* w) {
    return w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
           QLatin1StringView(w->metaObject()->className()).startsWith(QLatin1StringView("Tfrm"));
}

// Windows that never walked their captions (or did so under an older
// catalog) are walked when they are first shown.
class TLanguageWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (IsOurWindow(w) && w->property("mirvelCatalogGeneration") != QVariant(CatalogGeneration()))
                RetranslateWindow(w);
        }
        return false;
    }
};

// Qt's own texts: one translator of ours at a time.
std::unique_ptr<TPOTranslator>& QtTranslator() {
    static std::unique_ptr<TPOTranslator> translator;
    return translator;
}

void InstallQtTranslator(const QString& folder, const QString& code) {
    auto& current = QtTranslator();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (code.isEmpty()) return;
    QByteArray text;
    if (!ReadCatalogFile(folder + QStringLiteral("qt.") + code + QStringLiteral(".po"), text)) return;
    TPOCatalog catalog;
    ReadPO(text, catalog); // what could be read serves
    current = std::make_unique<TPOTranslator>(catalog);
    if (current->isEmpty()) {
        current.reset();
        return;
    }
    QCoreApplication::installTranslator(current.get());
}

void WatchNewWindows() {
    static QPointer<TLanguageWatcher> watcher;
    if (watcher || !qApp) return;
    watcher = new TLanguageWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace

QString SetLanguage(const QString& code) {
    const QString folder = LanguagesDir();
    QString found;
    TPOCatalog catalog;
    for (const QString& candidate : LanguageCandidates(code)) {
        QByteArray text;
        if (!ReadCatalogFile(folder + QStringLiteral("Mirvel.") + candidate + QStringLiteral(".po"), text))
            continue;
        // A catalog with a fault still serves the part before it; one with
        // nothing readable is no catalog.
        if (!ReadPO(text, catalog) && catalog.Entries.isEmpty()) continue;
        found = candidate;
        break;
    }
    // Without a catalog English is in effect: a switch away from German to a
    // language we have no catalog for must not leave the German texts.
    SetCurrentCatalog(found.isEmpty() ? QHash<QString, QString>() : CatalogTexts(catalog));
    CurrentLanguage = found;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        InstallQtTranslator(folder, found);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (IsOurWindow(w)) RetranslateWindow(w);
        WatchNewWindows();
    }
    return found;
}

void UseLanguageForConsole(const QString& code) {
    if (!SetLanguage(code).isEmpty()) return;
    for (const QString& candidate : LanguageCandidates(code)) {
        const QByteArray text = BuiltInCatalog(candidate);
        if (text.isEmpty()) continue;
        TPOCatalog catalog;
        ReadPO(text, catalog);
        SetCurrentCatalog(CatalogTexts(catalog));
        CurrentLanguage = candidate;
        return;
    }
}
