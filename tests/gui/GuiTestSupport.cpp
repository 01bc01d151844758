// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"

#include "core/uSettings.h"
#include "notes/uInstance.h"
#include "notes/uNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

TScriptedDialogs::TScriptedDialogs() {
    TDialogHooks hooks;
    // Each box is recorded before it is answered. A queued answer wins; otherwise the first of
    // Cancel, No and Ok that the box offers is returned, in that order, so Yes|No|Cancel gives
    // Cancel and Yes|No gives No.
    hooks.Message = [this](TMsgKind kind, const QString& text, QMessageBox::StandardButtons buttons) {
        Shown.append({kind, text, buttons});
        if (!Answers.isEmpty()) return Answers.dequeue();
        for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (buttons.testFlag(b)) return b;
        // A box that offers none of the three gets no button at all.
        return QMessageBox::NoButton;
    };
    hooks.OpenFile = [this](const QString& folder, const QString&) {
        ++OpenDialogs;
        LastOpenFolder = folder;
        // An empty queue returns an empty name, which the header counts as a cancelled dialog.
        return OpenNames.isEmpty() ? QString() : OpenNames.dequeue();
    };
    hooks.SaveFile = [this](const QString& name, const QString&) {
        ++SaveDialogs;
        LastSaveName = name;
        return SaveNames.isEmpty() ? QString() : SaveNames.dequeue();
    };
    hooks.Font = [this](TFontDialogState& state) {
        ++FontDialogs;
        // Each queued answer is a function that may edit the dialog state; its result is the
        // dialog's result.
        return FontAnswers.isEmpty() ? false : FontAnswers.dequeue()(state);
    };
    SetDialogHooks(hooks);
}

TScriptedDialogs::~TScriptedDialogs() {
    // The hooks capture this, so they are removed before the object goes away.
    SetDialogHooks(std::nullopt);
}

TSandbox::TSandbox() {
    QDir(FDir.path()).mkpath(QStringLiteral("user"));
    NotesFolder = FDir.path() + QStringLiteral("/notes");
    SetSettingsLocationsForTesting(IniPath(), FDir.path() + QStringLiteral("/user/Mirvel.ini"));
    // The desktop's recent-files list of the test, not of the user running it.
    FOldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.path() + QStringLiteral("/data")));
}

TSandbox::~TSandbox() {
    SetSettingsLocationsForTesting(QString(), QString());
    NotesFolder.clear();
    if (FOldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", FOldDataHome);
}

QString TSandbox::Path(const QString& name) const {
    return FDir.path() + u'/' + name;
}

QString TSandbox::Write(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write test file");
    return f.fileName();
}

QByteArray TSandbox::Read(const QString& name) const {
    // Absolute paths are read as they are, others inside the sandbox; a file that cannot be opened
    // gives empty bytes.
    QFile f(name.startsWith(u'/') ? name : Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TSandbox::IniPath() const {
    return FDir.path() + QStringLiteral("/Mirvel.ini");
}

TRuntimeSandbox::TRuntimeSandbox() : FOldRuntime(qgetenv("XDG_RUNTIME_DIR")) {
    const QByteArray path = QFile::encodeName(FDir.path());
    // The XDG runtime folder must be private to its owner.
    if (::chmod(path.constData(), 0700) != 0) qFatal("cannot make the runtime folder private");
    qputenv("XDG_RUNTIME_DIR", path);
    InitInstanceName(NotesFolder);
}

TRuntimeSandbox::~TRuntimeSandbox() {
    // The host is stopped while the private runtime folder is still set.
    StopHost();
    InstanceName.clear();
    if (FOldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", FOldRuntime);
}

void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
