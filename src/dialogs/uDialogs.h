// SPDX-License-Identifier: GPL-3.0-or-later
// Every message box and file dialog of the program goes through here, so that
// GUI tests can answer them without a real modal loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

enum class TMsgKind { mkInformation, mkWarning, mkError, mkQuestion };
using enum TMsgKind;

// A message box with the caption "Mirvel", the kind's icon and the buttons.
// Returns the button pressed; Escape/closing returns the escape button
// (Cancel, No or OK, whichever the box has).
QMessageBox::StandardButton ShowMessage(QWidget* parent, TMsgKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Empty when cancelled. Names travel to and from the dialogs as file: URLs,
// which keep bytes that are not UTF-8 (see DecodeFileName).
QString AskOpenFileName(QWidget* parent, const QString& folder, const QString& filter);
QString AskSaveFileName(QWidget* parent, const QString& fileName, const QString& filter);

// Qt's own dialog shows such bytes as U+FFFD and hands the name back that
// way. A name the user left as shown means the proposed one: chosen is
// mapped back to proposed, or to a file in proposed's folder when only the
// file part was changed. Any other name is returned as it is.
QString RestoreDialogFileName(const QString& chosen, const QString& proposed);

// "All files|*.*|Text files|*.txt" -> "All files (*);;Text files (*.txt)".
// "*.*" becomes "*", so files without an extension are listed too.
QString ToQtFilter(const QString& pipeFilter);

struct TFontDialogState;

// The seam: when installed, these answer instead of real dialogs.
struct TDialogHooks {
    // Answers the font dialog: edit the state and return whether OK was pressed.
    std::function<bool(TFontDialogState& state)> Font;
    std::function<QMessageBox::StandardButton(TMsgKind, const QString&, QMessageBox::StandardButtons)>
        Message;
    std::function<QString(const QString& folder, const QString& filter)> OpenFile;
    std::function<QString(const QString& fileName, const QString& filter)> SaveFile;
};
void SetDialogHooks(std::optional<TDialogHooks> hooks);
const std::optional<TDialogHooks>& DialogHooks();
