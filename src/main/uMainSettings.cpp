// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: applying Mirvel.ini to the window and collecting it back.
#include "main/uMain.h"

#include "core/uFontHeight.h"
#include "core/uPlatform.h"
#include "dialogs/uDialogs.h"
#include "editor/uAppearance.h"
#include "editor/uEditor.h"
#include "main/uSearchPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

namespace {
QRect VirtualDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void TfrmMain::ApplySettings() {
    const TWindowSettings s = LoadWindowSettings(VirtualDesktop());
    FLoadedSettings = s;

    // The stored height is the zoomed one, and also the normal size from now on.
    if (s.FontHeight != 0) FBaseFontHeight = FFontHeight = ClampedFontHeight(s.FontHeight);
    FFontName = s.FontName;
    const QFont current = FEditor->EditorFont();
    FEditor->SetEditorFont(s.FontName.isEmpty() ? current.family() : s.FontName, std::abs(FFontHeight),
                           s.FontStyle & 0xF);
    Appearance().SetEditorFont(FEditor->EditorFont());

    FFontMonospaceOnly = s.FontMonospaceOnly;
    FFontDlgWidth = s.FontDlgWidth;
    FFontDlgHeight = s.FontDlgHeight;
    FWordHighlight = s.WordHighlight;
    FWrapLines = s.WrapLines;
    FGutterVisible = s.GutterVisible;
    FMarginVisible = s.MarginVisible;
    if (s.MarginColumn > 0) FMarginColumn = s.MarginColumn;
    // The window's settings are the process's look. Without a stored scheme
    // the desktop's light or dark choice decides; a stored one out of range
    // gives the Light scheme.
    if (s.Theme == -1)
        Appearance().FollowDesktopScheme();
    else
        Appearance().SetThemeIndex(s.Theme >= 0 && s.Theme <= 2 ? s.Theme : 0);
    if (s.NoteColorMode >= 0 && s.NoteColorMode <= 2) FNoteColorMode = s.NoteColorMode;
    FLanguage = s.Language;
    if (!s.CommentToken.isEmpty()) FCommentToken = s.CommentToken;
    FForegroundOnStart = s.ForegroundOnStart;
    // The first show must not take the focus from the window the user is in.
    setAttribute(Qt::WA_ShowWithoutActivating, !FForegroundOnStart);

    pnlSearch->ReadSettings(s, width());

    if (s.Valid) {
        move(s.Left, s.Top);
        resize(s.Width, s.Height);
        FNormalBounds = QRect(s.Left, s.Top, s.Width, s.Height);
        if (s.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TfrmMain::SaveSettings() {
    TWindowSettings s;
    s.Left = FNormalBounds.left();
    s.Top = FNormalBounds.top();
    s.Width = FNormalBounds.width();
    s.Height = FNormalBounds.height();
    s.Maximized = isMaximized() && !isMinimized();
    s.ForegroundOnStart = FForegroundOnStart;
    // A font that is not installed here stays the user's choice; the editor
    // only shows a fallback for it.
    s.FontName = FFontName.isEmpty() ? FEditor->EditorFont().family() : FFontName;
    s.FontHeight = FFontHeight;
    s.FontStyle = FEditor->FontStyleBits();
    s.FontMonospaceOnly = FFontMonospaceOnly;
    s.FontDlgWidth = FFontDlgWidth;
    s.FontDlgHeight = FFontDlgHeight;
    s.WordHighlight = FWordHighlight;
    pnlSearch->WriteSettings(s, FLoadedSettings.SearchPaneWidth);
    s.WrapLines = FWrapLines;
    s.GutterVisible = FGutterVisible;
    s.MarginVisible = FMarginVisible;
    s.MarginColumn = FMarginColumn;
    s.Theme = Appearance().FollowsDesktop() ? -1 : Appearance().ThemeIndex();
    s.NoteColorMode = FNoteColorMode;
    s.CommentToken = FCommentToken;
    s.Language = FLanguage;
    s.Valid = true;
    try {
        SaveWindowSettings(s, FLoadedSettings);
        FLoadedSettings = s;
    } catch (const EFileError& e) {
        // Settings are saved in passing (closing, quitting); a settings
        // folder that cannot be written must not keep the window open.
        ReportSettingsNotSaved(e.Message());
    }
}

void TfrmMain::ReportSettingsNotSaved(const QString& reason) {
    // Every later save fails the same way: once is enough. When the session
    // is ending nobody may be there to answer, and the quit must go on.
    if (FSettingsFailureReported || TermSignalReceived()) return;
    FSettingsFailureReported = true;
    ShowMessage(this, mkWarning, rsSettingsNotSaved.Text() + u'\n' + reason);
}
