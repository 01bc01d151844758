// SPDX-License-Identifier: GPL-3.0-or-later
// TfrmMain: the Encoding menu (reinterpret, save encoding, line ending).
#include "main/uMain.h"

#include "dialogs/uDialogs.h"
#include "editor/uEditor.h"
#include "i18n/uCaptions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void TfrmMain::BuildEncodingMenus() {
    // The menu and its menu action carry the same object name.
    auto subMenu = [this](const char* name, const char* caption) {
        QMenu* m = miEncoding->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        SetCaption(m, caption);
        return m;
    };
    miReinterpret = subMenu("miReinterpret", "&Reinterpret as");
    miSaveEncoding = subMenu("miSaveEncoding", "&Save as");
    miEncSep1 = miEncoding->addSeparator();
    miEncSep1->setObjectName(QStringLiteral("miEncSep1"));
    miLineEnding = subMenu("miLineEnding", "Line &ending");

    // Clicking a radio item changes nothing by itself: UpdateStatusBar puts
    // the marks where the document's state says.
    auto* saveGroup = new QActionGroup(this);
    // ExclusiveOptional keeps at most one mark yet allows none, as when UpdateStatusBar finds the
    // document's encoding matching no EncodingIds entry.
    saveGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // One loop fills both lists, so index i in FReinterpretItems, FSaveEncodingItems and
    // EncodingIds names the same encoding. Reinterpret items are plain commands, not checkable.
    for (int i = 0; i < EncodingCount; ++i) {
        QAction* r = miReinterpret->addAction(QString());
        r->setData(i);
        connect(r, &QAction::triggered, this, [this, i] { ReinterpretClick(i); });
        FReinterpretItems.append(r);
        QAction* s = miSaveEncoding->addAction(QString());
        s->setData(i);
        s->setCheckable(true);
        saveGroup->addAction(s);
        connect(s, &QAction::triggered, this, [this, i] { SaveEncodingClick(i); });
        FSaveEncodingItems.append(s);
    }
    auto* eolGroup = new QActionGroup(this);
    eolGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int k = lekCRLF; k <= lekCR; ++k) {
        QAction* a = miLineEnding->addAction(QLatin1String(LineEndingNames[k]));
        a->setData(k);
        a->setCheckable(true);
        eolGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, k] { LineEndingClick(k); });
        FLineEndingItems.append(a);
    }
    // The labels come from a separate pass, which can run again on its own without rebuilding the
    // items.
    RelabelEncodingMenus();
}

void TfrmMain::RelabelEncodingMenus() {
    for (int i = 0; i < EncodingCount; ++i) {
        const QString name = EncodingDisplayName(EncodingIds[i]);
        FReinterpretItems[i]->setText(name);
        FSaveEncodingItems[i]->setText(name);
    }
}

void TfrmMain::ReinterpretClick(int index) {
    if (!FDocument.HasLoadedBytes()) {
        ShowMessage(this, mkInformation, rsNoFileToReinterpret);
        UpdateStatusBar();
        return;
    }
    // Reinterpreting a modified text throws the edits away, so anything but Yes leaves everything
    // as it is.
    if (FEditor->IsModified() && ShowMessage(this, mkWarning, rsReinterpretDiscards,
                                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    // The editor's text is the file's bytes (or holds them) until it is
    // edited; after that they are read again, if the file is still the same.
    QByteArray text;
    try {
        text = FDocument.Reinterpret(
            EncodingIds[index],
            FEditor->IsModified() ? std::nullopt : std::optional<QByteArrayView>(FEditor->TextView()));
    } catch (const EFileError& e) {
        // When reading fails, the editor keeps its current text.
        ShowMessage(this, mkError, e.Message());
        return;
    }
    FEditor->SetTextBytes(text);
    UpdateStatusBar();
    UpdateTitle();
}

void TfrmMain::SaveEncodingClick(int index) {
    // Only the encoding used for saving changes; the editor's text is not touched.
    FDocument.SetEncoding(EncodingIds[index]);
    UpdateStatusBar();
}

void TfrmMain::LineEndingClick(int kind) {
    FDocument.SetLineEnding(static_cast<TLineEndingKind>(kind));
    // The editor keeps its own copy of the kind, which DocumentLineBreak reads for pasted and
    // placeholder text.
    FEditor->SetLineEndingKind(kind);
    UpdateStatusBar();
}
