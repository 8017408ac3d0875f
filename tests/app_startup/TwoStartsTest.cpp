// The program started twice: the stand-in entry (probe/StartupProbe.cpp) runs
// the single-instance check and the start-up in real processes that share
// this test's private runtime folder and settings.
#include "app/InstanceManager.h"
#include "platform/InstanceChannel.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 30000;

class Probe
{
public:
    Probe(const QStringList &args, const QString &workDir = QString(), const QProcessEnvironment &env = {})
    {
        FProcess.setProgram(QStringLiteral(OL_STARTUP_PROBE));
        FProcess.setArguments(args);
        if (!workDir.isEmpty())
            FProcess.setWorkingDirectory(workDir);
        if (!env.isEmpty())
            FProcess.setProcessEnvironment(env);
        FProcess.start();
        FProcess.waitForStarted(kWaitMs);
    }
    ~Probe()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(kWaitMs);
        }
    }

    QString nextLine()
    {
        while (!FProcess.canReadLine()) {
            if (FProcess.state() == QProcess::NotRunning || !FProcess.waitForReadyRead(kWaitMs))
                break;
        }
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }
    void send(const QString &line)
    {
        FProcess.write((line + u'\n').toUtf8());
        FProcess.waitForBytesWritten(kWaitMs);
    }
    int waitForExit()
    {
        if (!FProcess.waitForFinished(kWaitMs) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        return FProcess.exitCode();
    }
    bool running() const { return FProcess.state() == QProcess::Running; }
    QString rest()
    {
        return QString::fromUtf8(FProcess.readAllStandardOutput() + FProcess.readAllStandardError());
    }

private:
    QProcess FProcess;
};

class TwoStarts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FDir = OLTest::makeTempDir();
        QFile f(FDir + QStringLiteral("/query one.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Starts the first instance and waits until its handler is registered.
    std::unique_ptr<Probe> startFirst(const QProcessEnvironment &env = {})
    {
        auto first = std::make_unique<Probe>(QStringList(), QString(), env);
        EXPECT_EQ(first->nextLine(), "first");
        if (env.isEmpty()) {
            EXPECT_EQ(first->nextLine(), "ready");
        }
        return first;
    }

    QString FDir;
};

TEST_F(TwoStarts, SecondStartHandsItsFilesOverAndEnds)
{
    auto first = startFirst();
    Probe second({QStringLiteral("query one.sql"), QStringLiteral("-log")}, FDir);
    EXPECT_EQ(second.nextLine(), "handed-over");
    EXPECT_EQ(second.waitForExit(), 0);

    const QString file = FDir + QStringLiteral("/query one.sql");
    const QString received = first->nextLine();
    EXPECT_TRUE(received.startsWith(QStringLiteral("received "))) << received.toStdString();
    EXPECT_TRUE(received.contains(u'"' + file + u'"')) << received.toStdString();
    EXPECT_EQ(first->nextLine(), "open " + file);
    EXPECT_EQ(first->nextLine(), "raise");
    EXPECT_EQ(first->nextLine(), "answer 1");
}

// The running instance opens nothing, so the new one runs on its own (and has
// no channel: a later start still reaches the first).
TEST_F(TwoStarts, SecondStartWithNothingToOpenKeepsRunning)
{
    auto first = startFirst();
    Probe second({}, FDir);
    EXPECT_EQ(second.nextLine(), "independent");
    EXPECT_EQ(second.nextLine(), "ready");
    EXPECT_TRUE(first->nextLine().startsWith(QStringLiteral("received ")));
    EXPECT_EQ(first->nextLine(), "answer 0");

    Probe third({QStringLiteral("query one.sql")}, FDir);
    EXPECT_EQ(third.nextLine(), "handed-over");
    EXPECT_TRUE(first->nextLine().startsWith(QStringLiteral("received ")));
    second.send(QStringLiteral("quit"));
    EXPECT_EQ(second.waitForExit(), 0) << second.rest().toStdString();
}

TEST_F(TwoStarts, SeparateInstanceSwitchesHandNothingOver)
{
    auto first = startFirst();
    for (const char *option : {"-s", "-S", "-SQLLog"}) {
        Probe separate({QStringLiteral("query one.sql"), QString::fromLatin1(option)}, FDir);
        EXPECT_EQ(separate.nextLine(), "independent") << option;
        EXPECT_EQ(separate.nextLine(), "ready") << option;
        separate.send(QStringLiteral("quit"));
        EXPECT_EQ(separate.waitForExit(), 0) << option;
    }
    // The next line the first instance got is this start's: the separate
    // ones sent nothing, and none of them took the channel over.
    Probe later({QStringLiteral("query one.sql")}, FDir);
    EXPECT_EQ(later.nextLine(), "handed-over");
    EXPECT_TRUE(first->nextLine().startsWith(QStringLiteral("received ")));
    EXPECT_EQ(first->nextLine(), "open " + FDir + QStringLiteral("/query one.sql"));
}

TEST_F(TwoStarts, HandOverBeforeTheHandlerIsRegisteredIsHandledLater)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OL_PROBE_DEFER"), QStringLiteral("1"));
    auto first = startFirst(env);

    Probe second({QStringLiteral("query one.sql")}, FDir);
    EXPECT_EQ(second.nextLine(), "handed-over");
    EXPECT_EQ(second.waitForExit(), 0);

    first->send(QStringLiteral("register"));
    EXPECT_EQ(first->nextLine(), "ready");
    EXPECT_TRUE(first->nextLine().startsWith(QStringLiteral("received ")));
    EXPECT_EQ(first->nextLine(), "open " + FDir + QStringLiteral("/query one.sql"));
}

// A start lock held beyond the wait (another start hangs): the new process
// opens its files itself rather than ending with nothing opened.
TEST_F(TwoStarts, LockHeldTooLongStartsOnItsOwn)
{
    auto first = startFirst();
    OLTest::HelperProcess holder({QStringLiteral("lock"), InstanceManager::InstanceName(), QStringLiteral("0")});
    ASSERT_EQ(holder.nextLine(), "locked");

    Probe second({QStringLiteral("query one.sql")}, FDir);
    EXPECT_EQ(second.nextLine(), "independent");
    EXPECT_EQ(second.nextLine(), "ready");
    second.send(QStringLiteral("quit"));
    EXPECT_EQ(second.waitForExit(), 0);
    holder.send(QStringLiteral("quit"));
    EXPECT_EQ(holder.waitForExit(), 0);
}

TEST_F(TwoStarts, FailedStartupEndsWithItsErrorAndNonZero)
{
    const QString config = OLTest::makeTempDir();
    QFile blocker(config + QStringLiteral("/Olvarin Software"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);

    Probe probe({QStringLiteral("-Portable")}, FDir, env);
    EXPECT_EQ(probe.nextLine(), "first");
    const QString message = probe.nextLine();
    EXPECT_TRUE(message.startsWith(QStringLiteral("message The settings cannot be opened"))) << message.toStdString();
    EXPECT_EQ(probe.waitForExit(), 1);
}

} // namespace
