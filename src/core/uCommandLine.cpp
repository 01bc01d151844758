// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uCommandLine.h"

#include "core/uAscii.h"
#include "core/uPlatform.h"

namespace {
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

bool HasParam(const QString& option) {
    const QStringList& args = Arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (SameOption(args[i], option)) return true;
    return false;
}

QString ParamValue(const QString& option) {
    const QStringList& args = Arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (SameOption(args[i], option)) return args[i + 1];
    return {};
}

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
