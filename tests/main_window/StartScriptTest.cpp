/*
 * Checks the functions that turn command line input into a start script: the folder relative names
 * are based on, the start file, its arguments and the plain files left over. File lookups go
 * through a callable passed in, so the cases run on a fixed set of paths instead of the disk.
 */
#include "app/StartScript.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(StartScript, BaseFolderRule)
{
    struct Case { QString dflt; bool fav; QString root; QString expected; };
    // A non-empty dflt wins, then root if fav is set, then the last argument. In the fourth row
    // fav is true but root is empty, so the result is /cwd.
    const Case cases[] = {
        {QStringLiteral("/scripts/"), true, QStringLiteral("/fav/"), QStringLiteral("/scripts/")},
        {QString(), true, QStringLiteral("/fav/"), QStringLiteral("/fav/")},
        {QString(), false, QStringLiteral("/fav/"), QStringLiteral("/cwd")},
        {QString(), true, QString(), QStringLiteral("/cwd")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StartBaseFolder(c.dflt, c.fav, c.root, QStringLiteral("/cwd")), c.expected) << c.expected.toStdString();
}

TEST(StartScript, ResolutionTable)
{
    // /base/gone.sql is not in this set, which is what makes the missing case below come out as
    // missing.
    const QSet<QString> existing{QStringLiteral("/base/rel.sql"), QStringLiteral("/base/my file.sql"),
                                 QStringLiteral("/base/a"), QStringLiteral("/abs/x.sql")};
    const auto exists = [&](const QString &f) { return existing.contains(f); };
    struct Case
    {
        const char *what;
        QString a;
        QStringList files;
        QString start;
        QString missing;
        QStringList args;
        QStringList rest;
    };
    // In the second row the @ and the quotes are taken off "my file.sql" before /base is put in
    // front, and that entry is used up, so just a and b c remain as arguments. Without a start
    // file nothing becomes an argument and the names go to FileList.
    const Case cases[] = {
        {"-a relative", QStringLiteral("rel.sql"), {QStringLiteral("a"), QStringLiteral("b c")},
         QStringLiteral("/base/rel.sql"), {}, {QStringLiteral("a"), QStringLiteral("b c")}, {}},
        {"@ with quotes", {}, {QStringLiteral("@\"my file.sql\""), QStringLiteral("a"), QStringLiteral("\"b c\"")},
         QStringLiteral("/base/my file.sql"), {}, {QStringLiteral("a"), QStringLiteral("b c")}, {}},
        {"@ wins over -a", QStringLiteral("rel.sql"), {QStringLiteral("@/abs/x.sql")}, QStringLiteral("/abs/x.sql"), {},
         {}, {}},
        {"missing start file takes the files along", QStringLiteral("gone.sql"), {QStringLiteral("a")}, {},
         QStringLiteral("/base/gone.sql"), {QStringLiteral("a")}, {}},
        {"plain files are made absolute", {}, {QStringLiteral("a"), QStringLiteral("/abs/x.sql")}, {}, {}, {},
         {QStringLiteral("/base/a"), QStringLiteral("/abs/x.sql")}},
    };
    for (const Case &c : cases) {
        const TStartScriptPlan plan = ResolveStartScript({c.a, c.files, QStringLiteral("/base")}, exists);
        EXPECT_EQ(plan.StartFile, c.start) << c.what;
        EXPECT_EQ(plan.MissingStartFile, c.missing) << c.what;
        EXPECT_EQ(plan.StartArgList, c.args) << c.what;
        EXPECT_EQ(plan.FileList, c.rest) << c.what;
    }
}

TEST(StartScript, ArgsDefineTextAndMessage)
{
    EXPECT_EQ(BuildArgsDefineText({QStringLiteral("a"), QStringLiteral("b c")}), QStringLiteral("\"a\" \"b c\""));
    // Each argument is wrapped in quotes and a quote inside it is doubled, so say "hi" becomes
    // "say ""hi""".
    EXPECT_EQ(BuildArgsDefineText({QStringLiteral("say \"hi\"")}), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(BuildArgsDefineText({}), QString());
    EXPECT_EQ(MissingStartFileMessage(QStringLiteral("/x.sql")),
              QStringLiteral("Commandline Start file: /x.sql\r\nCould not be found."));
}
