// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/uAppearance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
// Qt 6.4 tells a dark desktop only through its platform theme.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

TAppearance::TAppearance(QObject* parent) : QObject(parent) {}

void TAppearance::SetEditorFont(const QFont& font) {
    if (font == FEditorFont) return;
    FEditorFont = font;
    emit EditorFontChanged(FEditorFont);
}

void TAppearance::SetThemeIndex(int index) {
    // An out-of-range index also leaves FFollowsDesktop unchanged.
    if (index < 0 || index >= SchemeCount) return;
    FFollowsDesktop = false;
    ApplyThemeIndex(index);
}

void TAppearance::FollowDesktopScheme() {
    FFollowsDesktop = true;
    // Dark gives index 2, anything else index 0; the flag is set first, so later
    // DesktopLookChanged calls keep choosing.
    ApplyThemeIndex(DesktopIsDark() ? 2 : 0);
}

void TAppearance::DesktopLookChanged() {
    if (FFollowsDesktop) ApplyThemeIndex(DesktopIsDark() ? 2 : 0);
}

void TAppearance::ApplyThemeIndex(int index) {
    // Returning early here keeps SchemeChanged from being sent for an unchanged scheme; since
    // FTheme starts as scheme 0 at index 0, choosing 0 first sends nothing.
    if (index == FThemeIndex) return;
    FThemeIndex = index;
    FTheme = SchemeColors(index);
    emit SchemeChanged(FTheme);
}

bool LooksDark(int appearance, const QColor& window, const QColor& windowText) {
    if (appearance == 2) return true;
    if (appearance == 1) return false;
    // With no answer from the platform, a window lightness of 0.1 under text at 0.9 counts as
    // dark; equal lightness counts as light.
    return window.lightnessF() < windowText.lightnessF();
}

bool DesktopIsDark() {
    int appearance = 0;
    // Without a platform theme, appearance stays 0 and the palette alone decides.
    if (const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme())
        appearance = int(theme->appearance());
    const QPalette palette = QGuiApplication::palette();
    return LooksDark(appearance, palette.color(QPalette::Window), palette.color(QPalette::WindowText));
}

TAppearance& Appearance() {
    // Owned by the application object, so that it goes before Qt's own globals do.
    static QPointer<TAppearance> instance;
    // The QPointer turns null once the application object deletes the instance, so a later call
    // makes a fresh one.
    if (!instance) instance = new TAppearance(QCoreApplication::instance());
    return *instance;
}
