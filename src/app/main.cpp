// SPDX-License-Identifier: GPL-3.0-or-later
// Mirvel's entry point: decides what this process is before any window exists.
#include "core/uCommandLine.h"
#include "core/uPlatform.h"
#include "core/uRecovery.h"
#include "core/uSettings.h"
#include "dialogs/uDialogs.h"
#include "dialogs/uVersion.h"
#include "i18n/uLanguages.h"
#include "i18n/uSetLanguage.h"
#include "main/uMain.h"
#include "notes/uInstance.h"
#include "notes/uNotes.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Arguments are bytes; a file name among them must come back byte for byte
// when it is opened and saved (Qt's local 8-bit conversion would not).
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(DecodeFileName(argv[i]));
    return args;
}

// Notes keep their places only where the program may place windows; on a
// Wayland session run through XWayland unless the user chose a platform.
void PreferX11OnWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") &&
        qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}
// Prints text; a full disk or a closed pipe is an error the caller must
// hear of, not a silent success.
int PrintToStdout(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
                    std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (ok) return 0;
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "mirvel: write error: %s\n", std::strerror(error));
    return 1;
}

// Folders, FIFOs and devices named on the command line are not opened; the
// user hears why, on the terminal and in the window.
QStringList OpenableFiles(const QStringList& files, QStringList& problems) {
    QStringList openable;
    for (const QString& file : files) {
        const QString reason = NotOpenableReason(file);
        if (reason.isEmpty()) {
            openable.append(file);
        } else {
            problems.append(reason);
            std::fprintf(stderr, "mirvel: %s\n", reason.toUtf8().constData());
        }
    }
    return openable;
}
} // namespace

int main(int argc, char** argv) {
    SetCommandLine(ArgumentsOf(argc, argv));
    // GNU conventions: --help and --version answer without opening a window,
    // a wrong option is an error with status 2.
    const TCommandLine commandLine = ParseCommandLine(CommandLine());
    switch (commandLine.Action) {
    case TCommandAction::Help:
        UseLanguageForConsole(ReadLanguageSetting());
        return PrintToStdout(rsHelpText.Text());
    case TCommandAction::Version:
        return PrintToStdout(VersionOutputText());
    case TCommandAction::Error: {
        // Read again for the words in the user's language.
        UseLanguageForConsole(ReadLanguageSetting());
        const QString error = ParseCommandLine(CommandLine()).Error;
        std::fprintf(stderr, "mirvel: %s\n%s\n", qPrintable(error), qPrintable(rsTryHelp.Text()));
        return 2;
    }
    case TCommandAction::Run:
        break;
    }

    ReexecWithHugePageMalloc(argv);

    // Step 1: the window that was in front is not a notion this platform
    // offers to applications; the first show leaves activation to the window
    // manager instead (see TfrmMain::showEvent).
    PreferX11OnWayland();

    // Step 2: the application object.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirvel"));
    QApplication::setApplicationVersion(QStringLiteral(MIRVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.mirvel.Mirvel"));
    QApplication::setWindowIcon(ProgramIcon());
    // Our own argument list stays authoritative (QApplication may take its own
    // options out of argv).

    // Steps 3-4: the built-in catalogs on disk, then the language setting,
    // before any window exists.
    InstallCatalogs();
    SetLanguage(ReadLanguageSetting());

    // Steps 5-6: the notes folder and the host's instance name.
    QString notesProblem;
    NotesFolder = ChooseNotesFolder(&notesProblem);
    if (!notesProblem.isEmpty()) std::fprintf(stderr, "mirvel: %s\n", qPrintable(notesProblem));
    InitInstanceName(NotesFolder);

    // Steps 7-9: a start with a file to open never hosts the notes; a
    // "--zettel" start that finds another host hands its note over and ends.
    QStringList problems;
    const QStringList files = OpenableFiles(commandLine.Files, problems);
    const bool zettel = commandLine.NotesHost;
    if (zettel || files.isEmpty()) TryBecomeHost();
    if (zettel && !IsHost()) {
        // Without a private runtime folder there is no host to be or to reach.
        if (HostLockPath().isEmpty()) {
            std::fprintf(stderr, "mirvel: %s\n", qPrintable(rsNoteRuntimeFailed.Text()));
            return 1;
        }
        // The caller learns whether the host took the note.
        const QString& note = commandLine.Note;
        if (!note.isEmpty() && !SendToHost(note)) {
            std::fprintf(stderr, "mirvel: %s\n", qPrintable(rsNoteHostFailed.Text()));
            return 1;
        }
        return 0;
    }

    // Step 10: the main window, then the message loop. A "--zettel" host
    // starts hidden in the tray; where there is no tray it starts minimised,
    // so that it can always be reached.
    const TMainRole role = !IsHost() ? TMainRole::Editor : zettel ? TMainRole::HiddenHost : TMainRole::Host;
    // Every file has a window of its own: the first here, each other one in
    // a new process.
    for (qsizetype i = 1; i < files.size(); ++i)
        if (!StartEditorProcess(files[i]))
            problems.append(rsEditorStartFailed.Text().arg(DisplayFileName(files[i])));
    TfrmMain frmMain(role, files.value(0), commandLine.Note);
    // An unsaved document survives a kill, a logout and a lost display as a
    // recovery copy; a window the user sees offers the copies of processes
    // that are gone once it is up.
    frmMain.EnableRecovery(RecoveryFolder());
    QuitOnTermSignals([&frmMain] { frmMain.QuitAll(); });
    if (role != TMainRole::HiddenHost) {
        frmMain.show();
        QTimer::singleShot(0, &frmMain, &TfrmMain::OfferRecoveryCopies);
        if (!problems.isEmpty())
            QTimer::singleShot(0, &frmMain, [&frmMain, problems] {
                ShowMessage(&frmMain, mkWarning, problems.join(u'\n'));
            });
    } else if (!frmMain.TrayAvailable())
        frmMain.ShowStandIn();
    const int rc = app.exec();
    StopHost();
    return rc;
}
