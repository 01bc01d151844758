// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the window tests: scripted answers for message boxes and
// file dialogs, and a private settings location per test.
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
};
