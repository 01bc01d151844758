// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the document's lifecycle (new, open, save, save as, the
// unsaved-changes question), title and status bar.
#include "main/uMain.h"

#include "core/uPlatform.h"
#include "dialogs/uDialogs.h"
#include "editor/uEditor.h"

#include <QFileInfo>
#include <QLabel>
#include <cstring>

namespace {
// Decoding UTF-8 is the identity; sharing the loaded bytes instead of copying
// them keeps a large file's peak memory down.
QByteArray DecodeShared(const QByteArray& bytes, const QByteArray& encoding) {
    return IsIdentityEncoding(encoding) ? bytes : DecodeText(bytes, encoding);
}

// Copies into the buffer target already owns when it is large enough: a fresh
// 100 MB allocation costs more in page faults than the copy itself.
void AssignReusing(QByteArray& target, QByteArrayView source) {
    if (target.isDetached() && target.capacity() >= source.size()) {
        target.resize(source.size());
        if (!source.isEmpty()) std::memcpy(target.data(), source.data(), size_t(source.size()));
    } else {
        target = source.toByteArray();
    }
}
} // namespace

void TfrmMain::NewDocument() {
    FFileName.clear();
    FFileBytes.clear();
    FEncoding = "utf8";
    FLineEnding = lekCRLF;
    SynEdit1->SetLineEndingKind(FLineEnding);
    SynEdit1->SetTextBytes(QByteArray());
    MarkFoundLine(0);
    ApplyFileType(QString());
    UpdateStatusBar();
    UpdateTitle();
    WatchDocumentFile(TFileIdentity());
    DropRecoveryCopy(); // the old document was saved or given up before
}

void TfrmMain::OpenFile(const QString& fileName) {
    // Taken before reading: a change while we read shows as a change.
    const TFileIdentity diskBefore = FileIdentity(fileName);
    QByteArray bytes = ReadFileBytes(fileName);
    FFileBytes = bytes;
    FFileName = fileName;
    FEncoding = DetectEncoding(bytes);
    QByteArray text = DecodeShared(bytes, FEncoding);
    FLineEnding = DetectLineEnding(text);
    SynEdit1->SetLineEndingKind(FLineEnding);
    SynEdit1->SetTextBytes(TextForEditor(text, FLineEnding));
    MarkFoundLine(0);
    ApplyFileType(fileName);
    AddRecentFile(fileName);
    UpdateStatusBar();
    UpdateTitle();
    WatchDocumentFile(diskBefore);
    DropRecoveryCopy();
}

bool TfrmMain::OpenFileReporting(const QString& fileName) {
    try {
        OpenFile(fileName);
        return true;
    } catch (const EFileError& e) {
        ShowMessage(this, mkError, e.Message());
        return false;
    }
}

bool TfrmMain::SaveToFile(const QString& fileName) {
    if (!ConfirmSaveOverChangedFile(fileName)) return false;
    // The editor's buffer is written as it is when line endings and encoding
    // already match: no copy of a large document on the way to the disk.
    QByteArrayView bytes = SynEdit1->TextView();
    QByteArray converted;
    QByteArray encoded;
    try {
        if (!UsesOnlyLineEnding(bytes, FLineEnding)) bytes = converted = ConvertLineEndings(bytes, FLineEnding);
        if (!IsIdentityEncoding(FEncoding)) bytes = encoded = EncodeText(bytes, FEncoding);
        WriteFileBytes(fileName, bytes);
    } catch (const EFileError& e) {
        ShowMessage(this, mkError, rsSaveFailed.Text() + u'\n' + e.Message());
        return false;
    }
    AssignReusing(FFileBytes, bytes);
    FFileName = fileName;
    WatchDocumentFile(FileIdentity(fileName));
    SynEdit1->SetModifiedFlag(false);
    DropRecoveryCopy();
    ApplyFileType(fileName);
    AddRecentFile(fileName);
    UpdateStatusBar();
    UpdateTitle();
    // A corrected translation catalog saved from the editor takes effect here
    // once catalogs exist.
    return true;
}

bool TfrmMain::SaveAs() {
    const QString name = AskSaveFileName(this, FFileName, FFileFilter);
    if (name.isEmpty()) return false;
    return SaveToFile(name);
}

bool TfrmMain::AskSaveChanges() {
    if (!SynEdit1->IsModified()) return true;
    const auto answer = ShowMessage(this, mkQuestion, rsUnsavedChanges.Text() + u'\n' + rsSaveNow.Text(),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) return FFileName.isEmpty() ? SaveAs() : SaveToFile(FFileName);
    if (answer != QMessageBox::No) return false;
    DiscardRecoveryCopy(); // the user gave the changes up
    return true;
}

void TfrmMain::miNewClick() {
    if (AskSaveChanges()) NewDocument();
}

void TfrmMain::miOpenClick() {
    if (!AskSaveChanges()) return;
    const QString folder = FFileName.isEmpty() ? QString() : QFileInfo(AbsoluteFileName(FFileName)).path();
    const QString name = AskOpenFileName(this, folder, FFileFilter);
    if (!name.isEmpty()) OpenFileReporting(name);
}

void TfrmMain::miSaveClick() {
    if (FFileName.isEmpty())
        SaveAs();
    else
        SaveToFile(FFileName);
}

void TfrmMain::miSaveAsClick() { SaveAs(); }

void TfrmMain::FormDropFiles(const QStringList& fileNames) {
    if (fileNames.isEmpty()) return;
    const QString& name = fileNames.first();
    if (!FileExists(name)) return;
    if (IsNonRegularFile(name)) {
        // Say why a folder or device does not open, before asking anything.
        OpenFileReporting(name);
        return;
    }
    if (AskSaveChanges()) OpenFileReporting(name);
}

void TfrmMain::SynEdit1Change() { UpdateTitle(); }

void TfrmMain::SynEdit1StatusChange() {
    FPanels[1]->setText(FormatText(rsCaretPos, {QString::number(SynEdit1->CaretLine()),
                                                QString::number(SynEdit1->CaretColumn())}));
}


void TfrmMain::UpdateTitle() {
    QString name = FFileName.isEmpty() ? rsUntitled.Text() : DisplayFileName(QFileInfo(FFileName).fileName());
    if (SynEdit1->IsModified()) name.prepend(u'*');
    setWindowTitle(name + QStringLiteral(" - Mirvel [") + FFileTypeName + u']');
}

void TfrmMain::UpdateStatusBar() {
    FPanels[0]->setText(FFileName.isEmpty() ? rsNewFile.Text() : DisplayFileName(FFileName));
    SynEdit1StatusChange();
    FPanels[2]->setText(EncodingDisplayName(FEncoding));
    FPanels[3]->setText(QLatin1String(LineEndingNames[FLineEnding]));
    for (int i = 0; i < FSaveEncodingItems.size(); ++i)
        FSaveEncodingItems[i]->setChecked(FEncoding == EncodingIds[i]);
    for (int i = 0; i < FLineEndingItems.size(); ++i) FLineEndingItems[i]->setChecked(i == FLineEnding);
}
