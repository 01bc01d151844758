// SPDX-License-Identifier: GPL-3.0-or-later
// The look every window of this process shares: the editor font and the
// colour scheme. Windows read it when they are made and follow its signals
// afterwards, so that a change reaches every open window without anyone
// having to walk them. (The interface language will be announced here too.)
#pragma once

#include "editor/uTheme.h"

#include <QColor>
#include <QFont>
#include <QObject>

// Colours are stored as 0x00BBGGRR; QColor takes them apart.
inline QColor ToQColor(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline TColor ToTColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

class TAppearance : public QObject {
    Q_OBJECT
public:
    explicit TAppearance(QObject* parent = nullptr);

    // The editor font at its normal size (a window's zoom is its own).
    const QFont& EditorFont() const { return FEditorFont; }
    void SetEditorFont(const QFont& font);

    int ThemeIndex() const { return FThemeIndex; }
    const TThemeColors& Theme() const { return FTheme; }
    // The user's choice of scheme; from then on the desktop no longer
    // decides. An index outside the schemes leaves the scheme as it is.
    void SetThemeIndex(int index);
    // Until the user chooses a scheme, a dark desktop gets the Dark scheme
    // and a light one the Light scheme, also when the desktop changes.
    void FollowDesktopScheme();
    bool FollowsDesktop() const { return FFollowsDesktop; }
    // The desktop changed its colours or theme: a scheme that follows it is
    // chosen again.
    void DesktopLookChanged();

signals:
    // Sent only when the value really changed.
    void EditorFontChanged(const QFont& font);
    void SchemeChanged(const TThemeColors& scheme);

private:
    void ApplyThemeIndex(int index);

    QFont FEditorFont;
    int FThemeIndex = 0;
    bool FFollowsDesktop = false;
    TThemeColors FTheme = SchemeColors(0);
};

// Whether the desktop is dark: the platform theme's answer where it has one,
// else a window colour darker than the window's text in the palette.
bool DesktopIsDark();
// The rule on its own: appearance is 1 for light, 2 for dark, 0 unknown.
bool LooksDark(int appearance, const QColor& window, const QColor& windowText);

// The one appearance of this process (made on first use).
TAppearance& Appearance();
