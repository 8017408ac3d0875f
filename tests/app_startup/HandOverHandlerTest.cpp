/*
 * Checks what happens to a command line that a later start hands to the running program. The text
 * enters through InstanceManager::ReceiveHandOver, which calls the registered proc; the proc runs
 * the handler, and the handler drives a fake window that records its calls in order. The tests
 * compare that list and the returned answer. The registered proc and the app manager are global,
 * so the fixture puts them back after use.
 */
#include "app/App.h"
#include "app/HandOverHandler.h"
#include "core/app/AppManager.h"
#include "app/InstanceManager.h"
#include "platform/Exception.h"

#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class FakeWindow : public IHandOverTarget
{
public:
    void OpenFileInTab(const QString &fileName) override { record("tab", fileName); }
    void LoadWorkspace(const QString &fileName) override { record("workspace", fileName); }
    void RunFileAsScript(const QString &fileName) override { record("script", fileName); }
    void RestoreAndRaise() override { Calls << QStringLiteral("raise"); }

    QStringList Calls;
    QString Failing;   // a file whose opening raises

private:
    void record(const char *what, const QString &fileName)
    {
        // Throws before recording, so a file that fails leaves no entry in Calls. The comparison
        // takes the full path, while an entry holds only the file name and so does not depend on
        // the temporary folder.
        if (fileName == Failing)
            throw Exception(QStringLiteral("Cannot read ") + fileName);
        Calls << QString::fromLatin1(what) + u' ' + QFileInfo(fileName).fileName();
    }
};

class HandOverHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FDir = OLTest::makeTempDir();
        for (const char *name : {"a.sql", "b.SQL", "Work.kwf", "run.sql"}) {
            QFile f(FDir + u'/' + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        FPreviousApp = SetAppManager(std::make_unique<TOlvarinAppManager>(SkarvelAppParams()));
        // Reads FShift at call time, so a test can change it after SetUp has run.
        FHandler.ShiftDown = [this] { return FShift; };
    }
    void TearDown() override
    {
        // Must come before the swap below: the section is erased through the test's own manager,
        // so that a stored SkipInstanceHandler does not reach later tests.
        GetAppManager()->EraseSection(QStringLiteral("LocalSettings"));
        SetAppManager(std::move(FPreviousApp));
    }

    QString path(const QString &name) const { return FDir + u'/' + name; }

    // Hands `tail` over as a later start would, and gives the answer.
    bool handOver(const QString &tail)
    {
        InstanceManager::SetHandOverProc([this] { FHandler.OnTriggerProc(); });
        const bool answer = InstanceManager::ReceiveHandOver(QStringLiteral("/opt/Skarvel2_64bit ") + tail);
        // The proc captures the fixture, so it is taken away again before the fixture can go.
        InstanceManager::SetHandOverProc({});
        return answer;
    }

    QString FDir;
    FakeWindow FWindow;
    // Works on FWindow, which therefore has to be declared, and so built, before it.
    THandOverHandler FHandler{FWindow};
    bool FShift = false;
    std::unique_ptr<TOlvarinAppManager> FPreviousApp;
};

TEST_F(HandOverHandlerTest, OpensFilesAsTabsOrWorkspacesAndRaises)
{
    OLTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(handOver(QStringLiteral("-log \"%1\" %2 %3")
                             .arg(path("a.sql"), path("Work.kwf"), path("b.SQL"))));
    // The -log switch causes no call, the upper-case .SQL opens as a tab too, and the window is
    // raised once, after the last file.
    EXPECT_EQ(FWindow.Calls, QStringList({"tab a.sql", "workspace Work.kwf", "tab b.SQL", "raise"}));
}

TEST_F(HandOverHandlerTest, MissingFilesAreReportedAndOpenNothing)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't load file: ") + path("gone.sql"));
    // With nothing opened the answer is no, and the window is not raised either.
    EXPECT_FALSE(handOver(path("gone.sql")));
    EXPECT_TRUE(FWindow.Calls.isEmpty());
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().at(0).Text, QStringLiteral("Couldn't load file: ") + path("gone.sql"));
}

// One missing file and one that fails to open do not stop the others.
TEST_F(HandOverHandlerTest, FailuresAreShownAndTheRestStillOpens)
{
    OLTest::ScriptedDialogs dialogs;
    FWindow.Failing = path("b.SQL");
    dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't load file: "));
    dialogs.AnswerMessage(mrOk, QStringLiteral("Cannot read ") + path("b.SQL"));
    // gone.sql does not exist, while b.SQL exists but makes the window throw, hence the two
    // different messages. One opened file is enough for a yes.
    EXPECT_TRUE(handOver(QStringLiteral("%1 %2 %3").arg(path("gone.sql"), path("b.SQL"), path("a.sql"))));
    EXPECT_EQ(FWindow.Calls, QStringList({"tab a.sql", "raise"}));
}

TEST_F(HandOverHandlerTest, RunsTheScriptOfDashA)
{
    OLTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(handOver(QStringLiteral("-a:%1").arg(path("run.sql"))));
    EXPECT_EQ(FWindow.Calls, QStringList({"script run.sql", "raise"}));

    FWindow.Calls.clear();
    dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't load file: ") + path("none.sql"));
    EXPECT_FALSE(handOver(QStringLiteral("-a:%1").arg(path("none.sql"))));
    EXPECT_TRUE(FWindow.Calls.isEmpty());
}

TEST_F(HandOverHandlerTest, NothingToOpenAnswersNo)
{
    OLTest::ScriptedDialogs dialogs;
    EXPECT_FALSE(handOver(QStringLiteral("-log")));
    EXPECT_TRUE(FWindow.Calls.isEmpty());
}

TEST_F(HandOverHandlerTest, SkipSettingOrShiftOpensNothing)
{
    OLTest::ScriptedDialogs dialogs;
    GetAppManager()->WriteString(QStringLiteral("LocalSettings"), QStringLiteral("SkipInstanceHandler"), "1");
    EXPECT_FALSE(handOver(path("a.sql")));
    // Back to 0, so that Shift alone can cause the second no.
    GetAppManager()->WriteString(QStringLiteral("LocalSettings"), QStringLiteral("SkipInstanceHandler"), "0");
    FShift = true;
    EXPECT_FALSE(handOver(path("a.sql")));
    EXPECT_TRUE(FWindow.Calls.isEmpty());
}

TEST_F(HandOverHandlerTest, RegistrationHandlesWhatCameBefore)
{
    OLTest::ScriptedDialogs dialogs;
    // No proc is registered yet, so the line is kept and answered with yes at once.
    EXPECT_TRUE(InstanceManager::ReceiveHandOver(QStringLiteral("prog ") + path("a.sql")));
    {
        THandOverHandler handler(FWindow);
        handler.ShiftDown = [] { return false; };
        handler.Register();
        // The kept line is handled from the event loop, so events must run before the calls are
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(FWindow.Calls, QStringList({"tab a.sql", "raise"}));
    }
    // Leaving the block destroyed the handler, and its registration went with it.
    EXPECT_FALSE(InstanceManager::HandOverProcRegistered());
}

} // namespace
