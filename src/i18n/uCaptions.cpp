// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/uCaptions.h"

#include "i18n/uResStr.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidget>

namespace {
const char* const CaptionProp = "mirvelCaption";
const char* const HintProp = "mirvelHint";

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
        for (const auto& [prop, property] :
             {std::pair{CaptionProp, "caption"}, std::pair{HintProp, "hint"}}) {
            const QVariant english = o->property(prop);
            if (english.isValid()) keys.append({Key(window, o, property), english.toString()});
        }
    }
    return keys;
}

void RetranslateWindow(QWidget* window) {
    window->setProperty("mirvelCatalogGeneration", CatalogGeneration());
    QList<QObject*> objects = window->findChildren<QObject*>();
    objects.prepend(window);
    for (QObject* o : objects) {
        if (o->objectName().isEmpty() || InOtherWindow(o, window)) continue;
        const QVariant caption = o->property(CaptionProp);
        QString text;
        if (caption.isValid()) {
            text = Lookup(Key(window, o, "caption"), caption);
            ApplyCaption(o, text);
        }
        const QVariant hint = o->property(HintProp);
        if (hint.isValid()) ApplyHint(o, Lookup(Key(window, o, "hint"), hint));
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (caption.isValid())
                w->setAccessibleName(PlainCaption(text));
            else if (w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w)) // labels speak their text
                w->setAccessibleName(o->objectName());
        }
    }
}
