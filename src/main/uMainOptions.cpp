// SPDX-License-Identifier: GPL-3.0-or-later
// Tools > Options...: the dialog edits copies of the window's settings; the
// window applies and saves them after OK.
#include "main/uMain.h"
#include "main/uOptions.h"

#include "dialogs/uTranslate.h"
#include "editor/uAppearance.h"
#include "i18n/uLanguages.h"
#include "i18n/uSetLanguage.h"
#include "notes/uNote.h"

void TfrmMain::miOptionsClick() {
    bool editTranslation = false;
    const QString language = FLanguage;
    int themeIndex = Appearance().ThemeIndex();
    if (!ShowOptions(this, FWrapLines, FMarginVisible, FMarginColumn, FWordHighlight, FForegroundOnStart,
                     themeIndex, FNoteColorMode, FLanguage, FCommentToken, editTranslation))
        return;
    // Every window and every open note follows a new scheme. The scheme the
    // dialog only showed stays the desktop's to decide.
    if (themeIndex != Appearance().ThemeIndex()) Appearance().SetThemeIndex(themeIndex);
    ApplyWrapAndMargin();
    ApplyWordHighlight();
    SaveSettings();
    if (FLanguage != language) ApplyLanguage();
    if (editTranslation) EditTranslation();
}

void TfrmMain::EditTranslation() {
    const QString code = FLanguage.isEmpty() ? CurrentLanguage : FLanguage;
    if (EditTranslationFile(this, code)) ApplyLanguage();
}

void TfrmMain::ApplyLanguage() {
    // Switches the catalog: every open window's captions and hints follow.
    SetLanguage(FLanguage);
    // Then the texts composed at run time, in this order.
    RelabelEncodingMenus();
    RelabelSchemeMenu();
    SetFileFilters();
    RetranslateAllNotes();
    RefreshRecentMenu();
    UpdateNotesMenu();
    UpdateStatusBar();
    UpdateTitle();
}
