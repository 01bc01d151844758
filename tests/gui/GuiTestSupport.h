// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the window tests: scripted answers for message boxes and
// file dialogs, a private settings location per test, and a private runtime
// folder where this process can be the notes host.
#pragma once

#include "dialogs/uDialogs.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>
#include <QTemporaryDir>

struct TShownMessage {
    TMsgKind Kind;
    QString Text;
    QMessageBox::StandardButtons Buttons;
};

// Answers dialogs from queues while alive. A message box with no queued answer
// gets its escape answer (Cancel, No or OK); a file or font dialog with no
// queued answer is cancelled.
class TScriptedDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs();
    QQueue<QMessageBox::StandardButton> Answers;
    QQueue<QString> OpenNames;
    QQueue<QString> SaveNames;
    QQueue<std::function<bool(TFontDialogState&)>> FontAnswers;
    QList<TShownMessage> Shown;
    int OpenDialogs = 0;
    int SaveDialogs = 0;
    int FontDialogs = 0;
    QString LastOpenFolder;
    QString LastSaveName;
};

// A temporary folder that also holds this test's Mirvel.ini (as the program
// file) and a user config folder.
class TSandbox {
public:
    TSandbox();
    ~TSandbox();
    QString Path(const QString& name) const;
    QString Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;
    QString IniPath() const;

private:
    QTemporaryDir FDir;
    QByteArray FOldDataHome;
};

// A private runtime folder (XDG_RUNTIME_DIR) and the instance name of the
// current notes folder, so that TryBecomeHost and StopHost act on this test
// alone; the old folder comes back, the name is cleared and the host stopped
// at the end. Make it after the TSandbox that sets the notes folder.
class TRuntimeSandbox {
public:
    TRuntimeSandbox();
    ~TRuntimeSandbox();

private:
    QTemporaryDir FDir;
    QByteArray FOldRuntime;
};

// Runs the deletes that closed windows (notes) have posted.
void FlushDeletes();
