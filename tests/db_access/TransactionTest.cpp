#include "tests/db_access/FakeFixture.h"

#include "db/access/ZExceptions.h"

namespace {

class Transactions : public FakeFixture
{
protected:
    void SetUp() override
    {
        FakeFixture::SetUp();
        auto note = [this](const char *what) { return [this, what] { events << QString::fromLatin1(what); }; };
        conn->events().startTransaction = note("start");
        conn->events().commit = note("commit");
        conn->events().rollback = note("rollback");
    }

    QStringList serverCalls() const
    {
        QStringList calls;
        for (const QString &entry : server->journal()) {
            if (!entry.startsWith(QStringLiteral("connect")))
                calls << entry;
        }
        return calls;
    }

    QStringList events;
};

TEST_F(Transactions, AutoCommitRunsWithoutTransactionUntilOneIsStarted)
{
    conn->connect();
    conn->executeDirect(QStringLiteral("insert 1"));
    EXPECT_FALSE(conn->inTransaction());
    conn->commit();   // nothing open: nothing sent
    conn->startTransaction();
    EXPECT_TRUE(conn->inTransaction());
    conn->executeDirect(QStringLiteral("insert 2"));
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_TRUE(conn->autoCommit());
    EXPECT_EQ(serverCalls(), QStringList({"execute insert 1", "begin None", "execute insert 2", "rollback"}));
    EXPECT_EQ(events, QStringList({"start", "rollback"}));
}

TEST_F(Transactions, ManualModeBeginsLazilyWithItsIsolationLevel)
{
    conn->setAutoCommit(false);
    conn->setTransactIsolationLevel(tiSerializable);
    conn->setReadOnly(true);
    conn->connect();
    EXPECT_FALSE(conn->inTransaction());
    conn->startTransaction();   // the manager's "start the next one"
    EXPECT_TRUE(conn->inTransaction());
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    conn->executeDirect(QStringLiteral("select 1"));
    EXPECT_TRUE(conn->inTransaction());
    conn->executeDirect(QStringLiteral("select 2"));
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(serverCalls(), QStringList({"begin Serializable read only", "commit",
                                          "begin Serializable read only", "execute select 1",
                                          "execute select 2", "commit"}));
    EXPECT_EQ(events, QStringList({"start", "commit", "start", "commit"}));
}

TEST_F(Transactions, UserTypedStatementsAreFollowed)
{
    server->reportsTransactionStatus = true;
    conn->connect();
    conn->executeDirect(QStringLiteral("BEGIN"));
    EXPECT_TRUE(conn->inTransaction());
    conn->executeDirect(QStringLiteral("update t"));
    conn->executeDirect(QStringLiteral("commit"));
    EXPECT_FALSE(conn->inTransaction());
    conn->executeDirect(QStringLiteral("begin"));
    conn->executeDirect(QStringLiteral("rollback"));
    EXPECT_EQ(events, QStringList({"start", "commit", "start", "rollback"}));
}

TEST_F(Transactions, SwitchingAutoCommitOnCommitsTheOpenTransaction)
{
    conn->setAutoCommit(false);
    conn->connect();
    conn->executeDirect(QStringLiteral("update t"));
    conn->setAutoCommit(true);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(serverCalls().last(), QStringLiteral("commit"));
}

TEST_F(Transactions, ReconnectTellsThatWorkWasLost)
{
    conn->setAutoCommit(false);
    conn->connect();
    conn->executeDirect(QStringLiteral("update t"));
    EXPECT_TRUE(conn->reconnect());
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_FALSE(conn->reconnect());
}

TEST_F(Transactions, LossDuringCommitIsReportedNotSwallowed)
{
    int lost = 0;
    conn->events().connectionLost = [&] { ++lost; };
    EXPECT_THROW(conn->startTransaction(), EZDatabaseError);   // not connected yet
    conn->connect();
    conn->startTransaction();
    server->loseConnections();
    EXPECT_THROW(conn->commit(), EZSQLConnectionLost);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_FALSE(events.contains(QStringLiteral("commit")));
}

} // namespace
