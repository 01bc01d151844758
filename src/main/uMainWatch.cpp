// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: noticing that another program changed or deleted the open file,
// the bar that tells the user, and the question before a save would write
// over such a change. Nothing another program wrote is overwritten unasked.
#include "main/uMain.h"

#include "dialogs/uDialogs.h"
#include "editor/uEditor.h"
#include "main/uFileChangedBar.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A program that writes in several steps, or a busy folder, sends bursts of
// notifications; one look shortly after the first is enough.
constexpr int FileCheckDelayMs = 100;
} // namespace

void TfrmMain::CreateFileWatch() {
    // The bar spans the editor and the search pane, above both.
    QWidget* content = takeCentralWidget();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlFileChanged = new TFileChangedBar(central);
    layout->addWidget(pnlFileChanged);
    layout->addWidget(content, 1);
    setCentralWidget(central);
    connect(pnlFileChanged, &TFileChangedBar::ReloadClicked, this, &TfrmMain::ReloadChangedFile);
    connect(pnlFileChanged, &TFileChangedBar::KeepClicked, this, &TfrmMain::KeepChangedText);

    FFileWatcher = new QFileSystemWatcher(this);
    FFileWatcher->setObjectName(QStringLiteral("FileWatcher"));
    tmrFileCheck = new QTimer(this);
    tmrFileCheck->setObjectName(QStringLiteral("tmrFileCheck"));
    tmrFileCheck->setSingleShot(true);
    tmrFileCheck->setInterval(FileCheckDelayMs);
    connect(tmrFileCheck, &QTimer::timeout, this, &TfrmMain::CheckDocumentFile);
    auto schedule = [this] {
        if (!tmrFileCheck->isActive()) tmrFileCheck->start();
    };
    connect(FFileWatcher, &QFileSystemWatcher::fileChanged, this, schedule);
    connect(FFileWatcher, &QFileSystemWatcher::directoryChanged, this, schedule);
}

void TfrmMain::CheckDocumentFile() {
    // The watches are set anew at every look: after an atomic replace the
    // old watch clings to the replaced file, and a deleted file has none.
    // The folders tell when the file comes back or is replaced by a rename.
    const QStringList watched = FFileWatcher->files() + FFileWatcher->directories();
    if (!watched.isEmpty()) FFileWatcher->removePaths(watched);
    const QString& fileName = FDocument.FileName();
    if (fileName.isEmpty()) {
        pnlFileChanged->hide();
        return;
    }
    const QString target = SaveTargetPath(fileName);
    QStringList paths = {target, QFileInfo(target).path()};
    // Opened through a link: its folder, to see the link pointed elsewhere.
    const QString linkFolder = QFileInfo(QFileInfo(fileName).absoluteFilePath()).path();
    if (!paths.contains(linkFolder)) paths.append(linkFolder);
    for (const QString& path : paths)
        if (QFileInfo::exists(path)) FFileWatcher->addPath(path);

    const TDiskChange change = FDocument.CheckDisk();
    // A file we cannot look at now is neither changed nor gone as far as we know.
    if (change == TDiskChange::Unknown) return;
    if (change == TDiskChange::None) {
        pnlFileChanged->hide();
        return;
    }
    const bool deleted = change == TDiskChange::Deleted;
    if (deleted && !FEditor->IsModified()) {
        // The editor holds the only copy of the text now: closing must not
        // drop it without a question.
        FEditor->SetModifiedFlag(true);
        UpdateTitle();
    }
    pnlFileChanged->ShowChange(fileName, deleted);
}

bool TfrmMain::ConfirmSaveOverChangedFile(const QString& fileName) {
    const TDiskChange change = FDocument.ForeignChange(fileName);
    if (change == TDiskChange::None) return true;
    const QString text =
        FormatText(change == TDiskChange::Deleted ? rsSaveOverDeleted : rsSaveOverChanged, {fileName}) +
        u'\n' + rsSaveAnyway.Text();
    if (ShowMessage(this, mkQuestion, text, QMessageBox::Save | QMessageBox::Cancel) == QMessageBox::Save)
        return true;
    // Not saved: the bar offers the other ways on.
    CheckDocumentFile();
    return false;
}

void TfrmMain::ReloadChangedFile() {
    if (FDocument.FileName().isEmpty()) return;
    // Only edits made here are worth a question; text merely kept from
    // before the change is what the user is replacing on purpose.
    if (FEditor->HasEdits() && ShowMessage(this, mkQuestion, rsReloadDiscards,
                                           QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const TEditor::TViewPlace place = FEditor->ViewPlace();
    if (!OpenFileReporting(FDocument.FileName())) {
        CheckDocumentFile();
        return;
    }
    FEditor->RestoreViewPlace(place);
    FEditor->setFocus();
}

void TfrmMain::KeepChangedText() {
    // The user knows now: the next save writes over the file without asking again.
    FDocument.AcceptDiskState();
    // What the editor shows is not what the file holds, so closing asks.
    FEditor->SetModifiedFlag(true);
    UpdateTitle();
    pnlFileChanged->hide();
    FEditor->setFocus();
}
