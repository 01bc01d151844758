// SPDX-License-Identifier: GPL-3.0-or-later
// Tools > Options...: the dialog edits copies of the window's settings; the
// window applies and saves them after OK.
#include "main/uMain.h"
#include "main/uOptions.h"

void TfrmMain::miOptionsClick() {
    bool editTranslation = false;
    if (!ShowOptions(this, FWrapLines, FMarginVisible, FMarginColumn, FWordHighlight, FForegroundOnStart,
                     FThemeIndex, FNoteColorMode, FLanguage, FCommentToken, editTranslation))
        return;
    ApplyTheme();
    ApplyWrapAndMargin();
    ApplyWordHighlight();
    SaveSettings();
}
