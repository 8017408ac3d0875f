#include "core/app/CmdLineUtils.h"

#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kExe = QStringLiteral("/opt/olvarin/Skarvel2_64bit");

TOLCLManager parsed(const QString &line)
{
    return TOLCLManager(line, kExe);
}

// Name=value of every switch, in name order, for one comparison.
QStringList switches(const TOLCLManager &cl)
{
    QStringList result;
    const QStringList names = cl.GetParamNames();
    const QStringList values = cl.GetParamValues();
    for (qsizetype i = 0; i < names.size(); ++i)
        result.append(names[i] + u'=' + values[i]);
    return result;
}

TEST(CommandLine, SwitchesValuesFilesAndOneCharacterTokens)
{
    const TOLCLManager cl = parsed(QStringLiteral(
        R"(prog -Portable:C:\dir -p:"my pass:word" /x plain.sql "my file.sql" q)"));
    EXPECT_EQ(switches(cl), (QStringList{QStringLiteral("P=my pass:word"), QStringLiteral(R"(PORTABLE=C:\dir)"),
                                         QStringLiteral("X=")}));
    EXPECT_EQ(cl.CLFileList, (QStringList{QStringLiteral("plain.sql"), QStringLiteral("my file.sql")}));
    EXPECT_FALSE(cl.CLError);
    EXPECT_EQ(cl.MyExeName, QStringLiteral("Skarvel2_64bit"));
    EXPECT_EQ(cl.MyExePath, QStringLiteral("/opt/olvarin/"));
}

TEST(CommandLine, TokenRules)
{
    struct Case { QString line; QStringList switches; QStringList files; bool error; };
    const Case cases[] = {
        // a later switch replaces an earlier one; a value keeps everything after the first ":"
        {R"(p -u:a -U:b -t:C:\x:y)", {"T=C:\\x:y", "U=b"}, {}, false},
        // a name followed directly by a quoted value takes that value
        {R"(p -p"x y" -e"")", {"E=", "P=x y"}, {}, false},
        // tabs and control characters split; pairs of quotes before a token are skipped
        {"p\t-m\x01\"\"a.sql   \"\"", {"M="}, {"a.sql"}, false},
        // absolute paths stay files; "/" makes a switch of known names only
        {R"(p /home/u/a.sql /U:profile /nosuch:1 /LOG /)", {"LOG=", "U=profile"}, {"/home/u/a.sql", "/nosuch:1"}, false},
        // an odd number of quotes: the last run reaches the end of the line
        {R"(p "a b" "unclosed c -x)", {}, {"a b", "\"unclosed c -x"}, true},
        {R"(p -u:"a"b" c)", {"U=a"}, {}, true},
        {R"(p a""b.sql)", {}, {"a\"\"b.sql"}, false},
        {"", {}, {}, false},
    };
    for (const Case &c : cases) {
        const TOLCLManager cl = parsed(c.line);
        EXPECT_EQ(switches(cl), c.switches) << c.line.toStdString();
        EXPECT_EQ(cl.CLFileList, c.files) << c.line.toStdString();
        EXPECT_EQ(cl.CLError, c.error) << c.line.toStdString();
    }
}

TEST(CommandLine, LookupsTakeEitherPrefixAndAnyCase)
{
    const TOLCLManager one = parsed(QStringLiteral("p -x:1"));
    for (const char *name : {"-x", "/x", "x", "X", "--x", "-/X"}) {
        EXPECT_TRUE(one.CLParamExists(QLatin1String(name))) << name;
        EXPECT_EQ(one.CLParamValue(QLatin1String(name)), QStringLiteral("1")) << name;
    }
    EXPECT_FALSE(one.CLParamExists(QStringLiteral("xx")));
    EXPECT_EQ(one.CLParamValue(QStringLiteral("y")), QString());

    const TOLCLManager two = parsed(QStringLiteral("p --x"));
    EXPECT_EQ(two.GetParamNames(), QStringList{QStringLiteral("-X")});
    for (const char *name : {"-x", "/x", "x", "--x"})
        EXPECT_FALSE(two.CLParamExists(QLatin1String(name))) << name;

    // Upper case per code unit, the same in every locale.
    const TOLCLManager turkish = parsed(QStringLiteral("p -limit -straße"));
    EXPECT_TRUE(turkish.CLParamExists(QStringLiteral("LIMIT")));
    EXPECT_EQ(turkish.GetParamNames(), (QStringList{QStringLiteral("LIMIT"), QStringLiteral("STRAßE")}));
}

TEST(CommandLine, AddAndDeleteNormaliseTheName)
{
    TOLCLManager cl = parsed(QStringLiteral("p -ro"));
    cl.AddCLParam(QStringLiteral("--Limit"), QStringLiteral("v"));
    EXPECT_EQ(cl.CLParamValue(QStringLiteral("limit")), QStringLiteral("v"));
    cl.DeleteCLParam(QStringLiteral("/RO"));
    EXPECT_EQ(switches(cl), QStringList{QStringLiteral("LIMIT=v")});
}

// The program gets its arguments as a list; the text built from them parses
// back to the same switches and files.
TEST(CommandLine, ArgumentsSurviveTheirCommandLineText)
{
    const QStringList arguments = {
        QStringLiteral("/usr/bin/Skarvel2_64bit"),
        QStringLiteral("/home/u/my file.sql"),
        QStringLiteral("-p:pa ss\"w:rd"),
        QStringLiteral("-u:first"),
        QStringLiteral("a\"b.sql"),
        QStringLiteral("-Portable:/home/u/Olvarin Dir"),
        QStringLiteral("-x"),
        QStringLiteral("tab\there.sql"),
        QString(),
        QStringLiteral("/u:second"),
        QStringLiteral("-e:"),
        QStringLiteral("q"),
    };
    const QStringList expectedSwitches = {
        QStringLiteral("E="), QStringLiteral("P=pa ss\"w:rd"), QStringLiteral("PORTABLE=/home/u/Olvarin Dir"),
        QStringLiteral("U=second"), QStringLiteral("X="),
    };
    const QStringList expectedFiles = {
        QStringLiteral("/home/u/my file.sql"), QStringLiteral("a\"b.sql"), QStringLiteral("tab\there.sql")
    };
    const TOLCLManager direct = TOLCLManager::FromArguments(arguments, kExe);
    const TOLCLManager again = parsed(direct.CommandLineString());
    for (const TOLCLManager *cl : {&direct, &again}) {
        EXPECT_EQ(switches(*cl), expectedSwitches);
        EXPECT_EQ(cl->CLFileList, expectedFiles);
        EXPECT_FALSE(cl->CLError);
    }
    EXPECT_EQ(direct.CommandLineString(), again.CommandLineString());
}

// A switch whose double quote comes before any ":" takes the quote for the
// ":"; its text form keeps the following arguments apart and holds an even
// number of quotes.
TEST(CommandLine, SwitchesWithAQuoteBeforeTheColonSurviveTheirText)
{
    struct Case
    {
        QString argument;
        QString expectedSwitch;
    };
    const Case cases[] = {
        {QStringLiteral("-p\"secret"), QStringLiteral("P=\"secret")},
        {QStringLiteral("-p\"x y\""), QStringLiteral("P=x y")},
        {QStringLiteral("-p\"a:b"), QStringLiteral("P=\"a:b")},
        {QStringLiteral("-p\"\""), QStringLiteral("P=")},
        {QStringLiteral("/u\"it's\"more"), QStringLiteral("U=it's")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const QStringList arguments = {QStringLiteral("/usr/bin/Skarvel2_64bit"), c.argument,
                                       QStringLiteral("file.sql"), QStringLiteral("-x")};
        const TOLCLManager direct = TOLCLManager::FromArguments(arguments, kExe);
        const TOLCLManager again = parsed(direct.CommandLineString());
        for (const TOLCLManager *cl : {&direct, &again}) {
            EXPECT_EQ(switches(*cl), (QStringList{c.expectedSwitch, QStringLiteral("X=")}));
            EXPECT_EQ(cl->CLFileList, QStringList{QStringLiteral("file.sql")});
            EXPECT_FALSE(cl->CLError) << direct.CommandLineString().toStdString();
        }
    }
}

TEST(CommandLine, TheProgramsManagerParsesTheProcessArguments)
{
    auto saved = ReplaceCLManager(nullptr);
    const TOLCLManager &cl = CLManager();
    EXPECT_EQ(cl.MyExePath, QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(cl.MyExeName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_FALSE(cl.CLError);

    ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("p -Registry")));
    EXPECT_TRUE(CLManager().CLParamExists(QStringLiteral("registry")));
    ReplaceCLManager(std::move(saved));
}

} // namespace
