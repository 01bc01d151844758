// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the recent-files items of the File menu.
#include "main/uMain.h"

#include "core/uDesktopRecent.h"
#include "core/uPlatform.h"
#include "core/uRecentFiles.h"
#include "dialogs/uDialogs.h"

#include <QAction>
#include <QMenu>

void TfrmMain::CreateRecentItems() {
    for (int n = 0; n < RecentFileCount; ++n) {
        auto* item = new QAction(this);
        item->setObjectName(QStringLiteral("miRecent%1").arg(n));
        item->setData(n);
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, n] { RecentFileClick(n); });
        miFile->insertAction(miFileSep2, item);
        FRecentItems.append(item);
    }
    LoadRecentFiles(FRecentFiles);
    RefreshRecentMenu();
}

void TfrmMain::RefreshRecentMenu() {
    for (int n = 0; n < RecentFileCount; ++n) {
        QAction* item = FRecentItems[n];
        if (n < FRecentFiles.size()) {
            // A name that is not valid UTF-8 shows U+FFFD for its odd bytes;
            // the entry itself keeps them.
            const QString shown = DisplayFileName(FRecentFiles[n]);
            item->setText(RecentItemCaption(n, shown));
            item->setToolTip(shown);
            item->setStatusTip(shown);
            item->setVisible(true);
        } else {
            item->setVisible(false);
        }
    }
    miFileSep2->setVisible(!FRecentFiles.isEmpty());
}

void TfrmMain::SaveRecentQuietly() {
    // The list is a convenience: a settings folder that cannot be written must
    // not stop opening or saving documents.
    try {
        SaveRecentFiles(FRecentFiles);
    } catch (const EFileError& e) {
        ReportSettingsNotSaved(e.Message());
    }
}

void TfrmMain::AddRecentFile(const QString& fileName) {
    AddToRecentList(FRecentFiles, AbsoluteFileName(fileName));
    SaveRecentQuietly();
    // The file manager's "Recent" shows it too.
    AddToDesktopRecent(fileName);
    RefreshRecentMenu();
}

void TfrmMain::RecentFileClick(int index) {
    if (index >= FRecentFiles.size()) return;
    const QString path = FRecentFiles[index];
    if (!FileExists(path)) {
        const QString text = rsFileNoLongerExists.Text() + u'\n' + DisplayFileName(path) +
                             QStringLiteral("\n\n") + rsRemoveFromList.Text();
        if (ShowMessage(this, mkWarning, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            FRecentFiles.removeAt(index);
            SaveRecentQuietly();
            RefreshRecentMenu();
        }
        return;
    }
    if (AskSaveChanges()) OpenFileReporting(path);
}
