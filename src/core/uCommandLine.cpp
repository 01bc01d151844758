// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uCommandLine.h"

#include "core/uAscii.h"
#include "core/uPlatform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>
#include <sys/stat.h>
#include <utility>

namespace {
// A function-local static, so the list exists before its first use from any caller. SetCommandLine
// replaces it as a whole, and the reference CommandLine returns sees that change.
QStringList& Arguments() {
    static QStringList args;
    return args;
}

// Only ASCII letters fold: "--ZETTEL" is the option, a look-alike with other
// case rules is not.
bool SameOption(const QString& arg, const QString& option) {
    return AsciiEqualsIgnoreCase(QStringView(arg), QStringView(option));
}
} // namespace

void SetCommandLine(const QStringList& arguments) {
    Arguments() = arguments;
}
const QStringList& CommandLine() {
    return Arguments();
}

// Starting at 1 keeps argument 0 out. A match anywhere after it counts, even one after "--" or one
// that is another option's value.
bool HasParam(const QString& option) {
    const QStringList& args = Arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (SameOption(args[i], option)) return true;
    return false;
}

// The bound i + 1 < size makes args[i + 1] always valid. The first match wins, and a matching
// option that is the last argument gives an empty string, the same as no match.
QString ParamValue(const QString& option) {
    const QStringList& args = Arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (SameOption(args[i], option)) return args[i + 1];
    return {};
}

// prev carries the argument before, so the word after "--notiz" is passed over even when it names
// a real file. Arguments skipped as options still become prev.
QString FirstFileParam() {
    const QStringList& args = Arguments();
    QString prev;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool skip = arg.startsWith(QLatin1String("--")) || SameOption(prev, QStringLiteral("--notiz"));
        prev = arg;
        if (skip || arg.isEmpty()) continue;
        if (IsRegularFile(arg)) return arg;
    }
    return {};
}

namespace {
// Qt's own options, which QApplication takes out of argv; it also accepts
// them with two dashes. The first group takes a value ("-style fusion" or
// "-style=fusion").
constexpr const char* QtValueOptions[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "geometry",
                                          "qwindowtitle",
                                          "title",
                                          "qwindowicon",
                                          "icon",
                                          "session",
                                          "style",
                                          "stylesheet",
                                          "display",
                                          "name",
                                          "visual"};
constexpr const char* QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Worked cases: "--style=fusion" gives name "style" with an inline value, so takesValue is false.
// "-style" gives takesValue true, and the caller skips the next argument. "-reverse=x" is no Qt
// option, because flags match only without '='.
bool IsQtOption(const QString& arg, bool& takesValue) {
    QStringView name(arg);
    name = name.sliced(name.startsWith(u"--") ? 2 : 1);
    const qsizetype eq = name.indexOf(u'=');
    const bool inlineValue = eq >= 0;
    if (inlineValue) name = name.first(eq);
    for (const char* option : QtValueOptions)
        if (name == QLatin1String(option)) {
            takesValue = !inlineValue;
            return true;
        }
    for (const char* option : QtFlagOptions)
        if (!inlineValue && name == QLatin1String(option)) {
            takesValue = false;
            return true;
        }
    return false;
}

// "file:///path" as a launcher's %U or our own new windows pass it; every
// other argument is a name as it is.
QString FileArgument(const QString& arg) {
    // If the URL does not come back as a file name, the argument is kept exactly as given.
    if (arg.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QString name = FileNameFromUrl(QUrl(arg, QUrl::StrictMode));
        if (!name.isEmpty()) return name;
    }
    return arg;
}
} // namespace

// fail records the error and returns a copy, so "return fail(...)" ends the parse at once. Files
// and Note gathered up to then stay in the result.
TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine result;
    auto fail = [&result](const QString& error) {
        result.Action = TCommandAction::Error;
        result.Error = error;
        return result;
    };
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Everything after "--", a lone "-" and any word without a leading '-' is a file. Empty
        // arguments are dropped.
        if (optionsEnded || arg.size() < 2 || !arg.startsWith(u'-')) {
            if (!arg.isEmpty()) result.Files.append(FileArgument(arg));
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        bool qtTakesValue = false;
        // Qt options are tried first so "-style" is never read as short options. When the value is
        // separate, ++i skips it; if none follows, the loop simply ends.
        if (IsQtOption(arg, qtTakesValue)) {
            if (qtTakesValue) ++i;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            // Short options, also run together ("-hv"): the first decides.
            for (qsizetype k = 1; k < arg.size(); ++k) {
                if (arg[k] == u'h') {
                    result.Action = TCommandAction::Help;
                    return result;
                }
                if (arg[k] == u'v') {
                    result.Action = TCommandAction::Version;
                    return result;
                }
                return fail(rsInvalidOption.Text().arg(arg[k]));
            }
        }
        // Long options; "--note=PATH" is the same as "--note PATH".
        const qsizetype eq = arg.indexOf(u'=');
        // indexOf finds the first '=', so "--note=a=b" gives the note "a=b".
        const QString name = eq < 0 ? arg : arg.first(eq);
        auto is = [&name](const char* option) { return SameOption(name, QLatin1String(option)); };
        if (is("--notiz") || is("--note")) {
            // "--note=" sets an empty note. Without '=' the next argument is taken whatever it is,
            // even "--zettel".
            if (eq >= 0)
                result.Note = arg.sliced(eq + 1);
            else if (i + 1 < arguments.size())
                result.Note = arguments[++i];
            else
                return fail(rsOptionNeedsValue.Text().arg(arg));
            continue;
        }
        // Tested before the flags themselves, so "--zettel=1" is rejected instead of being taken
        // as the flag.
        if (eq >= 0 && (is("--zettel") || is("--notes-host") || is("--help") || is("--version")))
            return fail(rsOptionTakesNoValue.Text().arg(name));
        if (is("--zettel") || is("--notes-host")) {
            result.NotesHost = true;
            continue;
        }
        if (is("--help")) {
            result.Action = TCommandAction::Help;
            return result;
        }
        if (is("--version")) {
            result.Action = TCommandAction::Version;
            return result;
        }
        // Reports the whole argument, value included, e.g. "--foo=1".
        return fail(rsUnrecognizedOption.Text().arg(arg));
    }
    return result;
}

// stat follows symbolic links, so a link to a regular file opens. A missing name or a failed stat
// gives an empty reason, meaning a new document. Anything that is not a regular file, folder or
// FIFO gets the device message.
QString NotOpenableReason(const QString& fileName) {
    struct stat st {};
    if (fileName.isEmpty() || ::stat(EncodeFileName(fileName).constData(), &st) != 0) return {};
    const QString shown = DisplayFileName(fileName);
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return rsArgIsFolder.Text().arg(shown);
    if (S_ISFIFO(st.st_mode)) return rsArgIsFifo.Text().arg(shown);
    return rsArgIsDevice.Text().arg(shown);
}

namespace {
TEditorStarter& EditorStarter() {
    static TEditorStarter starter;
    return starter;
}
} // namespace

// std::exchange hands back the old starter, so a test restores it by passing that value back in.
TEditorStarter SetEditorStarter(TEditorStarter starter) {
    return std::exchange(EditorStarter(), std::move(starter));
}

// A test's starter, if set, replaces the real start. Otherwise the file: URL comes back through
// FileArgument in the new process. The result is that of startDetached: it says whether the
// process started, not how it ends.
bool StartEditorProcess(const QString& fileName) {
    if (EditorStarter()) return EditorStarter()(fileName);
    // As a file: URL the name's bytes survive the trip even when they are not
    // UTF-8; "--" keeps it from ever reading as an option.
    const QString url = UrlFromFileName(fileName).toString(QUrl::FullyEncoded);
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--"), url});
}
