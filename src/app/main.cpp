// SPDX-License-Identifier: GPL-3.0-or-later
// Mirvel's entry point: decides what this process is before any window exists.
#include "core/uCommandLine.h"
#include "core/uPlatform.h"
#include "core/uRecovery.h"
#include "core/uSettings.h"
#include "dialogs/uVersion.h"
#include "i18n/uLanguages.h"
#include "i18n/uSetLanguage.h"
#include "main/uMain.h"
#include "notes/uInstance.h"
#include "notes/uNotes.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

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
} // namespace

int main(int argc, char** argv) {
    SetCommandLine(ArgumentsOf(argc, argv));
    // GNU convention: --help and --version answer without opening a window.
    // Only these two whole arguments count; every other "--" argument is left
    // to the rules of the command line (ignored unless it is ours).
    for (int i = 1; i < argc; ++i) {
        const QString arg = CommandLine()[i];
        if (arg == QLatin1String("--help")) {
            UseLanguageForConsole(ReadLanguageSetting());
            std::fputs(rsHelpText.Text().toUtf8().constData(), stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("mirvel %s\n", qPrintable(VersionText()));
            return 0;
        }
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
    QApplication::setDesktopFileName(QStringLiteral("mirvel"));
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
    const bool zettel = HasParam(QStringLiteral("--zettel"));
    if (zettel || FirstFileParam().isEmpty()) TryBecomeHost();
    if (zettel && !IsHost()) {
        // Without a private runtime folder there is no host to be or to reach.
        if (HostLockPath().isEmpty()) {
            std::fprintf(stderr, "mirvel: %s\n", qPrintable(rsNoteRuntimeFailed.Text()));
            return 1;
        }
        // The caller learns whether the host took the note.
        const QString note = ParamValue(QStringLiteral("--notiz"));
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
    TfrmMain frmMain(role, FirstFileParam(), ParamValue(QStringLiteral("--notiz")));
    // An unsaved document survives a kill, a logout and a lost display as a
    // recovery copy; a window the user sees offers the copies of processes
    // that are gone once it is up.
    frmMain.EnableRecovery(RecoveryFolder());
    QuitOnTermSignals([&frmMain] { frmMain.QuitAll(); });
    if (role != TMainRole::HiddenHost) {
        frmMain.show();
        QTimer::singleShot(0, &frmMain, &TfrmMain::OfferRecoveryCopies);
    } else if (!frmMain.TrayAvailable())
        frmMain.ShowStandIn();
    const int rc = app.exec();
    StopHost();
    return rc;
}
