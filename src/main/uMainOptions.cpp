// SPDX-License-Identifier: GPL-3.0-or-later
// Tools > Options...: the dialog edits copies of the window's settings; the
// window applies and saves them after OK.
#include "main/uMain.h"
#include "main/uOptions.h"

#include "editor/uAppearance.h"

void TfrmMain::miOptionsClick() {
    bool editTranslation = false;
    int themeIndex = Appearance().ThemeIndex();
    if (!ShowOptions(this, FWrapLines, FMarginVisible, FMarginColumn, FWordHighlight, FForegroundOnStart,
                     themeIndex, FNoteColorMode, FLanguage, FCommentToken, editTranslation))
        return;
    // Every window and every open note follows a new scheme.
    Appearance().SetThemeIndex(themeIndex);
    ApplyWrapAndMargin();
    ApplyWordHighlight();
    SaveSettings();
}
