// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uCaptions.h"

#include "i18n/uResStr.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {
const char* const CaptionProp = "mirvelCaption";
const char* const HintProp = "mirvelHint";
const char* const NameProp = "mirvelAccessibleName";
const char* const TitleWatchProp = "mirvelTitleWatch";

// Qt answers a window's name with its title (with its icon text while it is
// minimised, which this program never sets otherwise) but does not tell
// listeners when the title changes; a screen reader would go on announcing
// the old one, or nothing for the minimised stand-in of the notes host.
class TTitleNameWatch : public QObject {
public:
    explicit TTitleNameWatch(QWidget* window) : QObject(window) {
        window->setWindowIconText(window->windowTitle());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowTitleChange) return false;
        auto* window = static_cast<QWidget*>(watched);
        window->setWindowIconText(window->windowTitle());
        if (QAccessible::isActive() && window->accessibleName().isEmpty()) {
            QAccessibleEvent changed(window, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        return false;
    }
};

QString Key(const QWidget* window, const QObject* control, const char* property) {
    const QString windowClass = QString::fromLatin1(window->metaObject()->className());
    // A window's own title is "tfrmnote.caption": it has no control name in between.
    if (control == window) return (windowClass + u'.' + QLatin1String(property)).toLower();
    return (windowClass + u'.' + control->objectName() + u'.' + QLatin1String(property)).toLower();
}

QString Lookup(const QString& key, const QVariant& english) {
    const QByteArray k = key.toUtf8();
    const QByteArray d = english.toString().toUtf8();
    return TranslateText(k.constData(), d.constData());
}

void ApplyCaption(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (a->menu()) a->menu()->setTitle(text);
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(text);
    } else if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) {
        w->setWindowTitle(text);
    }
}

void ApplyHint(QObject* o, const QString& text) {
    if (auto* tb = qobject_cast<QToolButton*>(o); tb && tb->defaultAction()) {
        tb->defaultAction()->setToolTip(text);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        a->setToolTip(text);
        a->setStatusTip(text);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        w->setToolTip(text);
    }
}

// A dialog or other window parented to this one is a window of its own with
// its own keys; only menus (pop-ups) belong to the window that owns them.
bool InOtherWindow(const QObject* o, const QWidget* window) {
    for (; o && o != window; o = o->parent()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && w->isWindow() && w->windowType() != Qt::Popup) return true;
    }
    return false;
}

QString PlainCaption(QString text) {
    // "&Open..." -> "Open": what a screen reader should say.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    return text;
}

QString PlainHint(QString text) {
    // "Zoom in (Ctrl+Num+ or Ctrl+mouse wheel)" -> "Zoom in": the keys are not the name.
    static const QRegularExpression keys(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    text.remove(keys);
    return text.trimmed();
}

QString LabelName(const QString& caption) {
    // "Find:" -> "Find"; "Rechercher :" -> "Rechercher".
    QString text = PlainCaption(caption).trimmed();
    if (text.endsWith(u':') || text.endsWith(QChar(0xFF1A))) text.chop(1);
    return text.trimmed();
}

// A caption such as "×" or "≡" is a picture, not a word to speak.
bool HasWord(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString TranslatedCaption(const QWidget* window, const QObject* o) {
    const QVariant caption = o->property(CaptionProp);
    return caption.isValid() ? Lookup(Key(window, o, "caption"), caption) : QString();
}

// The words a screen reader says for a control, all from the catalog; empty
// when there are none, and then Qt's own answer stands (a label's text).
QString SpokenName(const QWidget* window, QObject* o, const QHash<QObject*, QLabel*>& labels) {
    const QVariant name = o->property(NameProp);
    if (name.isValid()) return Lookup(Key(window, o, "accessiblename"), name);
    if (QString text = PlainCaption(TranslatedCaption(window, o)); HasWord(text)) return text;
    if (QLabel* label = labels.value(o)) {
        if (QString text = LabelName(TranslatedCaption(window, label)); HasWord(text)) return text;
    }
    if (auto* tb = qobject_cast<QToolButton*>(o);
        tb && tb->defaultAction() && !tb->defaultAction()->objectName().isEmpty()) {
        if (QString text = PlainCaption(TranslatedCaption(window, tb->defaultAction())); HasWord(text))
            return text;
    }
    const QVariant hint = o->property(HintProp);
    if (hint.isValid()) {
        if (QString text = PlainHint(Lookup(Key(window, o, "hint"), hint)); HasWord(text)) return text;
    }
    return {};
}
} // namespace

void SetCaption(QObject* control, const char* englishText) {
    control->setProperty(CaptionProp, QString::fromUtf8(englishText));
    ApplyCaption(control, QString::fromUtf8(englishText));
}

void SetHint(QObject* control, const char* englishText) {
    control->setProperty(HintProp, QString::fromUtf8(englishText));
    ApplyHint(control, QString::fromUtf8(englishText));
}

QList<QPair<QString, QString>> CaptionKeys(QWidget* window) {
    QList<QPair<QString, QString>> keys;
    QList<QObject*> objects = window->findChildren<QObject*>();
    objects.prepend(window);
    for (QObject* o : objects) {
        if (o->objectName().isEmpty()) continue;
        for (const auto& [prop, property] : {std::pair{CaptionProp, "caption"}, std::pair{HintProp, "hint"},
                                             std::pair{NameProp, "accessiblename"}}) {
            const QVariant english = o->property(prop);
            if (english.isValid()) keys.append({Key(window, o, property), english.toString()});
        }
    }
    return keys;
}

void SetAccessibleName(QObject* control, const char* englishText) {
    control->setProperty(NameProp, QString::fromUtf8(englishText));
    if (auto* w = qobject_cast<QWidget*>(control)) w->setAccessibleName(QString::fromUtf8(englishText));
}

void RetranslateWindow(QWidget* window) {
    window->setProperty("mirvelCatalogGeneration", CatalogGeneration());
    QList<QObject*> objects = window->findChildren<QObject*>();
    objects.prepend(window);
    if (!window->property(TitleWatchProp).toBool()) {
        window->setProperty(TitleWatchProp, true);
        window->installEventFilter(new TTitleNameWatch(window));
    }
    // A field is called what the label in front of it says.
    QHash<QObject*, QLabel*> labels;
    for (QObject* o : objects)
        if (auto* l = qobject_cast<QLabel*>(o); l && l->buddy() && !o->objectName().isEmpty())
            labels.insert(l->buddy(), l);
    for (QObject* o : objects) {
        if (o->objectName().isEmpty() || InOtherWindow(o, window)) continue;
        const QVariant caption = o->property(CaptionProp);
        if (caption.isValid()) ApplyCaption(o, Lookup(Key(window, o, "caption"), caption));
        const QVariant hint = o->property(HintProp);
        if (hint.isValid()) ApplyHint(o, Lookup(Key(window, o, "hint"), hint));
        auto* w = qobject_cast<QWidget*>(o);
        // A window is announced by its title, and so follows every change of it.
        if (!w || w->isWindow()) continue;
        if (const QString spoken = SpokenName(window, o, labels); !spoken.isEmpty())
            w->setAccessibleName(spoken);
    }
}
