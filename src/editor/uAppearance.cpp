// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uAppearance.h"

#include <QCoreApplication>
#include <QPointer>

TAppearance::TAppearance(QObject* parent) : QObject(parent) {}

void TAppearance::SetEditorFont(const QFont& font) {
    if (font == FEditorFont) return;
    FEditorFont = font;
    emit EditorFontChanged(FEditorFont);
}

void TAppearance::SetThemeIndex(int index) {
    if (index < 0 || index >= SchemeCount || index == FThemeIndex) return;
    FThemeIndex = index;
    FTheme = SchemeColors(index);
    emit SchemeChanged(FTheme);
}

TAppearance& Appearance() {
    // Owned by the application object, so that it goes before Qt's own globals do.
    static QPointer<TAppearance> instance;
    if (!instance) instance = new TAppearance(QCoreApplication::instance());
    return *instance;
}
