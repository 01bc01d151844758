// SPDX-License-Identifier: GPL-3.0-or-later
// The bar above the editor that says another program changed or deleted the
// open file, with the two ways on: reload the file, or keep the text shown.
// It never takes the focus: the user may be typing when it appears.
#pragma once

#include "i18n/uResStr.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

RESSTR(rsFileChangedOnDisk, "ufilechangedbar.rsfilechangedondisk",
       "Another program has changed \"%s\". Reload it, or keep the text shown here?");
RESSTR(rsFileDeletedOnDisk, "ufilechangedbar.rsfiledeletedondisk",
       "Another program has deleted or moved \"%s\". Saving creates it again with the text shown here.");

class TFileChangedBar : public QFrame {
    Q_OBJECT
public:
    explicit TFileChangedBar(QWidget* parent);

    // Shows the bar for the file, or updates it when it is showing already.
    // Reload is offered only while there is a file to reload.
    void ShowChange(const QString& fileName, bool deleted);
    bool IsDeletedNotice() const { return FDeleted; }
    // Composes the message again, after a change of language.
    void UpdateText();

    QLabel* lblFileChanged = nullptr;
    QPushButton* btnReloadFile = nullptr;
    QPushButton* btnKeepText = nullptr;

signals:
    void ReloadClicked();
    void KeepClicked();

private:
    QLabel* FIcon = nullptr;
    QString FFileName;
    bool FDeleted = false;
};
