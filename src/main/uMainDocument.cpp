// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the document's lifecycle (new, open, save, save as, the
// unsaved-changes question), title and status bar.
#include "main/uMain.h"

#include "core/uCommandLine.h"
#include "core/uPlatform.h"
#include "core/uProgress.h"
#include "dialogs/uDialogs.h"
#include "editor/uEditor.h"
#include "editor/uFileTypes.h"
#include "i18n/uLanguages.h"
#include "main/uLongWork.h"
#include "main/uSearchPanel.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace {
// Files at least this large open after the window is shown at start.
constexpr qint64 DeferredStartFileSize = qint64(16) << 20;
} // namespace

void TfrmMain::NewDocument() {
    FDocument.Clear();
    FEditor->SetLineEndingKind(FDocument.LineEnding());
    FEditor->SetTextBytes(QByteArray());
    pnlSearch->MarkFoundLine(0);
    ApplyFileType(QString());
    UpdateStatusBar();
    UpdateTitle();
    CheckDocumentFile();
    DropRecoveryCopy(); // the old document was saved or given up before
}

void TfrmMain::NewNamedDocument(const QString& fileName) {
    NewDocument();
    FDocument.SetFileName(fileName);
    // "Not there" is the file as we know it: should another program create
    // it meanwhile, the first save asks before replacing it.
    FDocument.AcceptDiskState();
    ApplyFileType(fileName);
    UpdateStatusBar();
    UpdateTitle();
    CheckDocumentFile();
}

void TfrmMain::OpenStartFile(const QString& fileName) {
    if (!FileExists(fileName)) {
        NewNamedDocument(fileName);
    } else if (QFileInfo(fileName).size() >= DeferredStartFileSize) {
        // A large file loads once the window is on screen, with feedback.
        QTimer::singleShot(0, this, [this, fileName] { OpenFileReporting(fileName); });
    } else {
        OpenFileReporting(fileName);
    }
}

void TfrmMain::OpenFile(const QString& fileName) {
    // Reading can be called off by a close; installing the loaded text cannot
    // (the document would no longer match the editor), but the window stays
    // painted while it runs. The file goes into the editor's new document as
    // it is read, in pieces, so calling the read off leaves the old text.
    TLongWork work(this, rsOpeningFile.Text().arg(DisplayFileName(QFileInfo(fileName).fileName())), 2, true,
                   QFileInfo(fileName).size());
    TProgressScope progress([&work](qint64 done, qint64 total) { work.Report(done, total); });
    TEditorLoader loader(FEditor);
    FDocument.Open(fileName, loader);
    work.NextStep();
    FEditor->SetLineEndingKind(FDocument.LineEnding());
    loader.Install();
    pnlSearch->MarkFoundLine(0);
    ApplyFileType(fileName);
    AddRecentFile(fileName);
    UpdateStatusBar();
    UpdateTitle();
    CheckDocumentFile();
    DropRecoveryCopy();
}

bool TfrmMain::OpenFileReporting(const QString& fileName) {
    try {
        OpenFile(fileName);
        return true;
    } catch (const EProgressCancelled&) {
        return false; // the window is closing
    } catch (const EFileError& e) {
        ShowMessage(this, mkError, e.Message());
        return false;
    }
}

bool TfrmMain::SaveToFile(const QString& fileName) {
    if (!ConfirmSaveOverChangedFile(fileName)) return false;
    // The editor's buffer goes to the document as a view: no copy of a large
    // document on the way to the disk when it needs no conversion.
    try {
        TLongWork work(this, rsSavingFile.Text().arg(DisplayFileName(QFileInfo(fileName).fileName())), 1,
                       false, FEditor->TextLength());
        TProgressScope progress([&work](qint64 done, qint64 total) { work.Report(done, total); });
        FDocument.Save(fileName, FEditor->TextView());
    } catch (const EFileError& e) {
        ShowMessage(this, mkError, rsSaveFailed.Text() + u'\n' + e.Message());
        return false;
    }
    CheckDocumentFile();
    FEditor->SetModifiedFlag(false);
    DropRecoveryCopy();
    // A name of the same kind keeps the highlighter and the styles: applying
    // them again would restyle and lay out the text anew (seconds for a long
    // line).
    if (FileTypeFor(fileName).Name != FDocument.FileTypeName() || CommentStyleFor(fileName) != FCommentStyle)
        ApplyFileType(fileName);
    AddRecentFile(fileName);
    UpdateStatusBar();
    UpdateTitle();
    // The catalog of the language in use, corrected and saved here, takes
    // effect at once.
    if (!CurrentLanguage.isEmpty()) {
        const QString catalog = QFileInfo(LanguageFileName(CurrentLanguage)).canonicalFilePath();
        if (!catalog.isEmpty() && QFileInfo(fileName).canonicalFilePath() == catalog) ApplyLanguage();
    }
    return true;
}

bool TfrmMain::SaveAs() {
    const QString name = AskSaveFileName(this, FDocument.FileName(), FFileFilter);
    if (name.isEmpty()) return false;
    return SaveToFile(name);
}

bool TfrmMain::AskSaveChanges() {
    if (!FEditor->IsModified()) return true;
    const auto answer = ShowMessage(this, mkQuestion, rsUnsavedChanges.Text() + u'\n' + rsSaveNow.Text(),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return FDocument.FileName().isEmpty() ? SaveAs() : SaveToFile(FDocument.FileName());
    if (answer != QMessageBox::No) return false;
    DiscardRecoveryCopy(); // the user gave the changes up
    return true;
}

void TfrmMain::miNewClick() {
    if (AskSaveChanges()) NewDocument();
}

void TfrmMain::miOpenClick() {
    if (!AskSaveChanges()) return;
    const QString& fileName = FDocument.FileName();
    const QString folder = fileName.isEmpty() ? QString() : QFileInfo(AbsoluteFileName(fileName)).path();
    const QString name = AskOpenFileName(this, folder, FFileFilter);
    if (!name.isEmpty()) OpenFileReporting(name);
}

void TfrmMain::miSaveClick() {
    if (FDocument.FileName().isEmpty())
        SaveAs();
    else
        SaveToFile(FDocument.FileName());
}

void TfrmMain::miSaveAsClick() {
    SaveAs();
}

void TfrmMain::FormDropFiles(const QStringList& fileNames) {
    if (FBusy) return;
    // Every dropped file gets a window: the first this one, by the usual
    // rules, each other one a new Mirvel of its own. Folders and devices
    // are said to be no files, before anything is asked.
    QStringList files;
    QStringList problems;
    for (const QString& name : fileNames) {
        if (!FileExists(name)) continue;
        const QString reason = NotOpenableReason(name);
        if (reason.isEmpty())
            files.append(name);
        else
            problems.append(reason);
    }
    for (qsizetype i = 1; i < files.size(); ++i)
        if (!StartEditorProcess(files[i]))
            problems.append(rsEditorStartFailed.Text().arg(DisplayFileName(files[i])));
    if (!problems.isEmpty()) ShowMessage(this, mkWarning, problems.join(u'\n'));
    if (!files.isEmpty() && AskSaveChanges()) OpenFileReporting(files.first());
}

void TfrmMain::EditorChange() {
    UpdateTitle();
}

void TfrmMain::EditorStatusChange() {
    FPanels[1]->setText(FormatText(
        rsCaretPos, {QString::number(FEditor->CaretLine()), QString::number(FEditor->CaretColumn())}));
}

void TfrmMain::UpdateTitle() {
    const QString& fileName = FDocument.FileName();
    QString name = fileName.isEmpty() ? rsUntitled.Text() : DisplayFileName(QFileInfo(fileName).fileName());
    if (FEditor->IsModified()) name.prepend(u'*');
    setWindowTitle(name + QStringLiteral(" - Mirvel [") + FDocument.FileTypeName() + u']');
}

void TfrmMain::UpdateStatusBar() {
    const QString& fileName = FDocument.FileName();
    const QByteArray& encoding = FDocument.Encoding();
    SetStatusPath(fileName.isEmpty() ? rsNewFile.Text() : DisplayFileName(fileName));
    EditorStatusChange();
    FPanels[2]->setText(EncodingDisplayName(encoding));
    FPanels[3]->setText(QLatin1String(LineEndingNames[FDocument.LineEnding()]));
    for (int i = 0; i < FSaveEncodingItems.size(); ++i)
        FSaveEncodingItems[i]->setChecked(encoding == EncodingIds[i]);
    for (int i = 0; i < FLineEndingItems.size(); ++i)
        FLineEndingItems[i]->setChecked(i == FDocument.LineEnding());
}
