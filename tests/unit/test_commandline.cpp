// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's three readers and the notes host's instance name.
#include "app/uInstance.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        for (const char* name : {"a.txt", "b.txt", "--zettel"}) {
            QFile f(FDir.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QDir(FDir.path()).mkdir(QStringLiteral("folder"));
    }
    QString P(const char* name) const { return FDir.filePath(QLatin1String(name)); }
    void Args(QStringList args) {
        args.prepend(QStringLiteral("mirvel"));
        SetCommandLine(args);
    }
    QTemporaryDir FDir;
};
} // namespace

TEST_F(CommandLine, FirstFileParamSkipsOptionsValuesFoldersAndMissingNames) {
    struct TCase {
        QStringList Args;
        QString Expected;
    };
    const TCase cases[] = {
        {{}, {}},
        {{P("missing.txt"), P("b.txt")}, P("b.txt")},
        {{P("folder")}, {}},
        {{QString()}, {}},
        {{QStringLiteral("--notiz"), P("a.txt"), P("b.txt")}, P("b.txt")},
        {{QStringLiteral("--NOTIZ"), P("a.txt")}, {}},
        {{QStringLiteral("--notiz")}, {}},
        {{QStringLiteral("--unknown"), P("a.txt"), P("b.txt")}, P("a.txt")},
        {{P("a.txt"), QStringLiteral("--zettel")}, P("a.txt")},
        // A file literally named "--zettel" is an option, never a file.
        {{QStringLiteral("--zettel")}, {}},
    };
    for (const TCase& c : cases) {
        Args(c.Args);
        EXPECT_EQ(FirstFileParam(), c.Expected) << c.Args.join(u' ').toStdString();
    }
}

TEST_F(CommandLine, OptionsCompareIgnoringAsciiCaseOnly) {
    Args({QStringLiteral("--notiz"), QStringLiteral("--zettel")});
    EXPECT_TRUE(HasParam(QStringLiteral("--zettel")));
    EXPECT_EQ(ParamValue(QStringLiteral("--notiz")), QStringLiteral("--zettel"));
    Args({QStringLiteral("--ZeTTeL")});
    EXPECT_TRUE(HasParam(QStringLiteral("--zettel")));
    Args({QStringLiteral("-zettel")});
    EXPECT_FALSE(HasParam(QStringLiteral("--zettel")));
    Args({QStringLiteral("x"), QStringLiteral("--notiz")});
    EXPECT_EQ(ParamValue(QStringLiteral("--notiz")), QString());
    // Argument 0 is the program, never an option.
    SetCommandLine({QStringLiteral("--zettel")});
    EXPECT_FALSE(HasParam(QStringLiteral("--zettel")));
}

TEST(InstanceName, HashOfTheNotesFolder) {
    // FNV-1a of "/home/u/notes/".
    EXPECT_EQ(MakeInstanceName(QStringLiteral("/home/u/notes")), QStringLiteral("MirvelZettel_F3194714"));
    EXPECT_EQ(MakeInstanceName(QStringLiteral("/home/u/notes")), MakeInstanceName(QStringLiteral("/HOME/U/Notes/")));
    EXPECT_NE(MakeInstanceName(QStringLiteral("/home/u/notes")), MakeInstanceName(QStringLiteral("/home/u/note")));
    // Only ASCII letters fold.
    EXPECT_NE(MakeInstanceName(QStringLiteral("/ä")), MakeInstanceName(QStringLiteral("/Ä")));
    EXPECT_EQ(MakeInstanceName(QString()), QString());
    EXPECT_TRUE(MakeInstanceName(QStringLiteral("/x")).contains(QRegularExpression(QStringLiteral("^MirvelZettel_[0-9A-F]{8}$"))));
}
