#include "core/app/EbookHelpViewer.h"

#include "platform/Exception.h"
#include "tests/support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct Launch
{
    QString helpFile;
    QStringList arguments;
};

class HelpViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer.SetHelpFile(QStringLiteral("/opt/olvarin/Skarvel2_Help"));
        viewer.SetLauncher([this](const QString &file, const QStringList &args) {
            launches.push_back({file, args});
        });
    }

    TEBookHelpViewer viewer;
    std::vector<Launch> launches;
};

TEST_F(HelpViewerTest, EveryRequestStartsTheHelpProgramWithOnePageArgument)
{
    struct Case { std::function<void(TEBookHelpViewer &)> request; QStringList arguments; };
    const Case cases[] = {
        {[](TEBookHelpViewer &v) { v.ShowTableOfContents(); }, {}},
        {[](TEBookHelpViewer &v) { v.ShowHelp(QStringLiteral("ScriptCommands")); },
         {QStringLiteral("index.html?ScriptCommands.htm")}},
        {[](TEBookHelpViewer &v) { v.DisplayTopic(QStringLiteral("Login")); }, {QStringLiteral("index.html?Login.htm")}},
        {[](TEBookHelpViewer &v) { v.DisplayTopic(QStringLiteral("Login"), QStringLiteral("a")); }, {}},
        {[](TEBookHelpViewer &v) { v.DisplayHelpByContext(120); }, {QStringLiteral("index.html?contextid=120")}},
        {[](TEBookHelpViewer &v) { v.CallEBookHelp(QString(), 15, 120); }, {QStringLiteral("index.html?contextid=120")}},
        {[](TEBookHelpViewer &v) { EXPECT_TRUE(v.CallWinHelp(QString(), 1, 7)); }, {}},
        {[](TEBookHelpViewer &v) { v.DisplaySearch(QStringLiteral("x")); }, {}},
        {[](TEBookHelpViewer &v) { v.DisplayIndex(QStringLiteral("x")); }, {}},
    };
    for (const Case &c : cases) {
        launches.clear();
        c.request(viewer);
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].helpFile, QStringLiteral("/opt/olvarin/Skarvel2_Help"));
        EXPECT_EQ(launches[0].arguments, c.arguments);
    }
}

TEST_F(HelpViewerTest, OtherHelpCommandsDoNothing)
{
    for (int command : {14, 18, 19, 0, 1, 16})
        EXPECT_EQ(viewer.CallEBookHelp(QString(), command, 120), 0);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(viewer.GetHelpStrings(QStringLiteral("topic")), QStringList{QStringLiteral(": topic")});
    EXPECT_EQ(viewer.GetHelpFile(QStringLiteral("other")), QStringLiteral("other"));
}

TEST(LaunchHelpFile, ReportsAMissingHelpProgram)
{
    const QString dir = OLTest::makeTempDir();
    QFile notAProgram(dir + QStringLiteral("/Skarvel2_Help"));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.close();
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    struct Case { QString file; QString message; };
    const Case cases[] = {
        {QString(), QStringLiteral("Help system not available.")},
        {dir + QStringLiteral("/none"), QStringLiteral("Help file not found.")},
        {notAProgram.fileName(), QStringLiteral("Error starting: ") + notAProgram.fileName() + QStringLiteral("\r\n")},
    };
    for (const Case &c : cases) {
        try {
            LaunchHelpFile(c.file, {}, QString(), true);
            ADD_FAILURE() << qPrintable(c.file);
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.what();
        }
    }
    EXPECT_FALSE(LaunchHelpFile(notAProgram.fileName(), {}, QString(), false));
}

TEST(LaunchHelpFile, PassesTheArgumentUnquoted)
{
    const QString dir = OLTest::makeTempDir();
    const QString program = dir + QStringLiteral("/Skarvel2_Help");
    const QString out = dir + QStringLiteral("/args.txt");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TEBookHelpViewer viewer;
    viewer.SetHelpFile(program);
    viewer.ShowHelp(QStringLiteral("Script Commands"));
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("index.html?Script Commands.htm|"));
}

} // namespace
