// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the recovery copy of an unsaved document. It is written a moment
// after typing stops (so that even a crash keeps most of the text), at a quit
// by signal and when the process ends through exit() (the display is gone);
// it is removed when the document is saved, replaced or deliberately
// discarded, and offered at the next start.
#include "main/uMain.h"

#include "core/uPlatform.h"
#include "dialogs/uDialogs.h"
#include "editor/uEditor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

namespace {
// A pause in typing this long writes the copy; typing without such a pause
// still writes at least this often. A large document takes a noticeable
// moment to write, so the pause grows with the time the last copy took:
// keeping copies never costs more than a twentieth of the editing time.
constexpr int RecoveryIdleMs = 2000;
constexpr int RecoveryLatestMs = 30000;
constexpr int RecoveryCostFactor = 20;
constexpr int RecoveryIdleMaxMs = 60000;

// Exact both ways, also for names that are not UTF-8.
QByteArray FileNameBytes(const QString& fileName) {
    return EncodeFileName(fileName);
}
QString FileNameFromBytes(const QByteArray& bytes) {
    return DecodeFileName(bytes);
}
} // namespace

void TfrmMain::EnableRecovery(const QByteArray& folder) {
    FRecovery = std::make_unique<TRecoveryCopy>(folder);
    tmrRecovery = new QTimer(this);
    tmrRecovery->setObjectName(QStringLiteral("tmrRecovery"));
    tmrRecovery->setSingleShot(true);
    tmrRecovery->setInterval(RecoveryIdleMs);
    tmrRecoveryLatest = new QTimer(this);
    tmrRecoveryLatest->setSingleShot(true);
    tmrRecoveryLatest->setInterval(RecoveryLatestMs);
    connect(tmrRecovery, &QTimer::timeout, this, &TfrmMain::WriteRecoveryCopy);
    connect(tmrRecoveryLatest, &QTimer::timeout, this, &TfrmMain::WriteRecoveryCopy);
    connect(FEditor, &QsciScintilla::textChanged, this, &TfrmMain::RecoveryTextChanged);
    // Undoing back to the saved text makes the copy needless.
    connect(FEditor, &QsciScintilla::modificationChanged, this, &TfrmMain::RecoveryTextChanged);
    // The window is still alive while exit() runs, but its display may be
    // gone: the snapshot only reads the editor's buffer and our own fields.
    FRecovery->ArmAtExit([this](TRecoverySnapshot& snapshot) { return RecoverySnapshot(snapshot); });
}

void TfrmMain::RecoveryTextChanged() {
    FRecoveryDiscarded = false; // an edit after "No" is new work worth keeping
    if (!FEditor->IsModified()) {
        DropRecoveryCopy(); // back at the saved text (undo, reinterpretation)
        return;
    }
    tmrRecovery->start();
    if (!tmrRecoveryLatest->isActive()) tmrRecoveryLatest->start();
}

bool TfrmMain::RecoverySnapshot(TRecoverySnapshot& snapshot) {
    // While a file loads, document and editor may disagree for a moment.
    if (FBusy || !FEditor->IsModified() || FRecoveryDiscarded) return false;
    snapshot.FileName = FileNameBytes(FDocument.FileName());
    snapshot.Encoding = FDocument.Encoding();
    snapshot.LineEnding = FDocument.LineEnding();
    snapshot.Text = FEditor->TextView();
    // An emptied new document holds nothing to lose.
    return !(snapshot.FileName.isEmpty() && snapshot.Text.isEmpty());
}

bool TfrmMain::WriteRecoveryCopy() {
    if (!FRecovery) return false;
    tmrRecovery->stop();
    tmrRecoveryLatest->stop();
    TRecoverySnapshot snapshot;
    if (!RecoverySnapshot(snapshot)) {
        FRecovery->Remove();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const bool written = FRecovery->Write(snapshot);
    const int idle =
        int(qBound(qint64(RecoveryIdleMs), RecoveryCostFactor * clock.elapsed(), qint64(RecoveryIdleMaxMs)));
    tmrRecovery->setInterval(idle);
    tmrRecoveryLatest->setInterval(std::max(RecoveryLatestMs, 10 * idle));
    return written;
}

void TfrmMain::DropRecoveryCopy() {
    if (!FRecovery) return;
    tmrRecovery->stop();
    tmrRecoveryLatest->stop();
    FRecovery->Remove();
}

void TfrmMain::DiscardRecoveryCopy() {
    FRecoveryDiscarded = true;
    DropRecoveryCopy();
}

void TfrmMain::OfferRecoveryCopies() {
    if (!FRecovery) return;
    auto offers = ListRecoveryCopies(FRecovery->Folder());
    for (TRecoveryOffer& offer : offers) {
        const auto answer = ShowMessage(this, mkQuestion, RecoveryQuestion(offer),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) {
            offer.Discard();
            continue;
        }
        // Cancel keeps this copy and the rest for the next start; so does Yes:
        // the window holds one document, the others wait their turn.
        if (answer != QMessageBox::Yes || !AskSaveChanges()) return;
        RestoreDocument(offer.Document());
        // The old copy goes only once this process keeps the text itself (or
        // the text turned out to be the file's own).
        if (!FEditor->IsModified() || WriteRecoveryCopy()) offer.Discard();
        return;
    }
}

void TfrmMain::RestoreDocument(const TRecoveryDocument& document) {
    const QString fileName = FileNameFromBytes(document.FileName);
    // The file as it is on disk now becomes the saved state, so that undo
    // leads back to it and the document counts as modified.
    bool opened = false;
    if (!fileName.isEmpty()) {
        try {
            OpenFile(fileName);
            opened = true;
        } catch (const EFileError&) {
            // Gone or unreadable: the name stays, and a save creates it anew.
        }
    }
    if (!opened) {
        NewDocument();
        FDocument.SetFileName(fileName);
        ApplyFileType(fileName);
    }
    FDocument.SetEncoding(document.Encoding);
    FDocument.SetLineEnding(document.LineEnding);
    FEditor->SetLineEndingKind(FDocument.LineEnding());
    // Only the part that differs is replaced: the editor takes seconds to
    // replace a large text whole, and a recovered document mostly differs
    // from its file in a few places.
    const QByteArrayView current = FEditor->TextView();
    const TChangedRange range = ChangedRange(current, document.Text);
    FEditor->ReplaceRange(
        range.Start, current.size() - range.Tail,
        QByteArrayView(document.Text).sliced(range.Start, document.Text.size() - range.Start - range.Tail));
    FEditor->SelectRange(range.Start, range.Start);
    UpdateStatusBar();
    UpdateTitle();
}
