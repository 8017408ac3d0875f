// The connection manager on the PostgreSQL test server: a whole session by
// profile key, logouts under each transaction action, a connection the
// server kills, and stopping a running statement.
#include "tests/db/ConnMngrFixture.h"
#include "tests/db_access_postgres/PostgresFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace {

// The manager's session makes the changes and a second one, other, counts rows. The second sees
// committed rows only, so its count tells a commit from a rollback or a transaction still open.
class ConnMngrPostgres : public WithServer<ConnMngrFixture, PostgresServer>
{
protected:
    void setUpOnServer() override
    {
        // Only the profile is made here. Tests log in themselves, because each chooses its own
        // commit mode and script.
        key = addProfile(QStringLiteral("Pg"), QStringLiteral("PostgreSQL"), server.address(), server.user,
                         server.password);
        other = server.connection();
        other->connect();
        // Each test has its own table, so that runs in parallel do not meet.
        table = QStringLiteral("cm_") + ownTestName();
        // Removes a table left by a run that did not reach its tear-down.
        other->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
        other->executeDirect(QStringLiteral("create table %1 (a int)").arg(table));
    }

    void TearDown() override
    {
        // The manager logs out first: a transaction still open on the table would hold a lock that
        // the drop below has to wait for.
        if (manager)
            manager->Logout(false);
        // Set-up may have ended before this connection was made or opened.
        if (other && other->connected())
            other->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
        other.reset();
        WithServer::TearDown();
    }

    void login(bool autoCommit, const QString &autoScript = QString())
    {
        // The profile has to be changed before Login, which is given nothing but its key.
        editProfile(key, [&](TLoginItem &item) {
            item.AutoCommit = autoCommit;
            item.AutoScript = autoScript;
        });
        manager->Login(key);
        processEvents();
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(manager->Connected());
    }

    // Rows of the test's table as another session sees them.
    int committedRows()
    {
        TZQuery q;
        q.setConnection(other.get());
        q.setSQL(QStringLiteral("select count(*) from %1").arg(table));
        q.open();
        return q.field(0).value().toInt();
    }

    // Leaves the commit to the caller: after login(false) the row stays in the open transaction.
    void insertRow() { manager->ZConn().executeDirect(QStringLiteral("insert into %1 values (1)").arg(table)); }

    QString key;
    QString table;
    std::unique_ptr<TZConnection> other;
};

} // namespace

TEST_F(ConnMngrPostgres, WholeSessionByProfileKey)
{
    // A clock of the test's own, captured by reference, so that adding to now makes time pass for
    // the manager without waiting.
    quint64 now = 1000000;
    manager->SetTickSource([&] { return now; });
    other->executeDirect(QStringLiteral("create schema if not exists cm_search"));
    // The script has an empty statement between two semicolons and a query that returns a row;
    // neither may stop the login.
    login(false, QStringLiteral("set search_path to cm_search, public; ; select 1 as one"));

    // Session information: the auto-script's search path was committed.
    EXPECT_EQ(manager->Schema(), QStringLiteral("cm_search"));
    EXPECT_EQ(manager->Catalog(), QString());
    EXPECT_TRUE(manager->IsDBType(spPostgreSQL));
    EXPECT_TRUE(manager->DBStoresLower());
    EXPECT_EQ(manager->DBQuoteDelim(), QStringLiteral("\""));
    EXPECT_TRUE(manager->GetDatabaseDiagnostics().contains(QStringLiteral("  Session Type: POSTGRESQL\r\n")));
    EXPECT_TRUE(manager->ZConn().inTransaction());

    now += 5000;
    EXPECT_NO_THROW(manager->PingServer());
    // The clock was moved on by 5000 before the ping, so zero means that the ping set the time of
    // last contact anew.
    EXPECT_EQ(manager->PingElapsedMS(), 0u);

    insertRow();
    manager->TransactionRollback();
    EXPECT_EQ(committedRows(), 0);
    // With auto-commit off a new transaction is open right after the rollback, and likewise after
    // the commit below.
    EXPECT_TRUE(manager->ZConn().inTransaction());
    insertRow();
    manager->TransactionCommit();
    EXPECT_EQ(committedRows(), 1);
    EXPECT_TRUE(manager->ZConn().inTransaction());

    // The auto-script's setting lives in the session only.
    manager->ZConn().executeDirect(QStringLiteral("set search_path to public"));
    // The manager keeps the schema it read, so a change made by plain SQL shows only after this
    // call.
    manager->RefreshCurrentSchema();
    EXPECT_EQ(manager->Schema(), QStringLiteral("public"));
    other->executeDirect(QStringLiteral("drop schema cm_search"));
}

TEST_F(ConnMngrPostgres, LogoutUnderEachTransactionAction)
{
    struct Case
    {
        QString option;
        TModalResult answer;   // mrNone: no question expected
        bool loggedOut;
        int committed;         // rows another session sees afterwards
    };
    // The cases share one table and their order counts, as committed rows add up: Commit makes 1,
    // Rollback leaves 1, Ask with yes makes 2, and the rest leave 2. An unknown option refuses the
    // logout and keeps the session.
    const Case cases[] = {
        {QStringLiteral("Commit"), mrNone, true, 1},
        {QStringLiteral("Rollback"), mrNone, true, 1},
        {QStringLiteral("Ask"), mrYes, true, 2},
        {QStringLiteral("Ask"), mrNo, true, 2},
        {QStringLiteral("Ask"), mrCancel, false, 2},
        {QStringLiteral("Nonsense"), mrNone, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString() + " " + std::to_string(int(c.answer)));
        options->SetOption(QStringLiteral("DisconnectTransactionAction"), c.option);
        // After a refused logout the session is still there and is used again.
        if (!manager->Connected())
            login(false);
        insertRow();
        if (c.answer != mrNone)
            dialogs.AnswerMessage(c.answer, QStringLiteral("There is an existing transaction."));
        EXPECT_EQ(manager->Logout(true), c.loggedOut);
        EXPECT_EQ(manager->Connected(), !c.loggedOut);
        EXPECT_EQ(committedRows(), c.committed);
        // The row of a refused logout is still uncommitted. Without this rollback a later case
        // that commits would count it too.
        if (manager->Connected())
            manager->ZConn().rollback();
    }
}

TEST_F(ConnMngrPostgres, SurvivesAConnectionTheServerKills)
{
    login(false);
    insertRow();
    TZQuery pid;
    pid.setConnection(&manager->ZConn());
    // Asked on the manager's own connection, as the function names the server process of the
    // session that calls it.
    pid.setSQL(QStringLiteral("select pg_backend_pid()"));
    pid.open();
    const QVariant backend = pid.field(0).value();
    pid.close();

    TZQuery kill;
    kill.setConnection(other.get());
    // The second argument makes the server wait up to 5000 ms for the process to end. A result of
    // true means that it is gone, so the statement below cannot slip through on a dying
    // connection.
    kill.setSQL(QStringLiteral("select pg_terminate_backend(:pid, 5000)"));
    kill.params().paramByName(QStringLiteral("pid")).setValue(backend);
    kill.open();
    ASSERT_EQ(kill.field(0).value(), QVariant(true));

    const int before = manager->LoginCounter();
    dialogs.AnswerMessage(mrOk, QStringLiteral("The open transaction was lost"));
    try {
        manager->PingServer();   // within a second of the login: no round trip
        manager->ZConn().executeDirect(QStringLiteral("select 1"));
        ADD_FAILURE() << "the killed connection went unnoticed";
    } catch (const std::exception &e) {
        // True means that the manager took the error as a lost connection and dealt with it; the
        // counter below shows exactly one new login.
        EXPECT_TRUE(manager->HandleException(e));
    }
    processEvents();
    EXPECT_TRUE(manager->Connected());
    EXPECT_EQ(manager->LoginCounter(), before + 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection Lost")));
    // The row inserted before the kill was never committed and went with its transaction. The
    // insert and commit that follow show that the new session works.
    EXPECT_EQ(committedRows(), 0);
    insertRow();
    manager->TransactionCommit();
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(ConnMngrPostgres, AbortCancelsTheStatementOnTheWorker)
{
    login(true);
    TZQuery q;
    q.setConnection(&manager->ZConn());
    q.setSQL(QStringLiteral("select pg_sleep(30)"));
    std::atomic<bool> done{false};
    QString error;
    // The callback stores the message before it sets done, and the test reads the message only
    // after seeing done, so the atomic flag keeps the two in order.
    manager->QueueQuery(&q, 0, TDoneMethod([&](TWorkItem &item) {
                            error = item.TaskResult().ErrorMessage;
                            done = true;
                        }),
                        nullptr, 0);
    QElapsedTimer timer;
    timer.start();
    // Wait until the server runs it, then stop it.
    for (;;) {
        // Asked from the other session, as the manager's is busy. The comparison is with the whole
        // statement text, so the probe, which merely contains that text, does not find itself.
        TZQuery probe;
        probe.setConnection(other.get());
        probe.setSQL(QStringLiteral("select count(*) from pg_stat_activity where query = 'select pg_sleep(30)' "
                                    "and state = 'active'"));
        probe.open();
        if (probe.field(0).value().toInt() > 0)
            break;
        ASSERT_LT(timer.elapsed(), 20000) << "the statement never started";
        QThread::msleep(20);
    }
    EXPECT_TRUE(manager->AbortOperation());
    while (!done) {
        processEvents();
        // The timer has run since the statement was queued. Both limits, 20 and 25 seconds, lie
        // below the 30 seconds of the sleep, so a statement that simply ran to its end cannot pass
        // for a cancelled one.
        ASSERT_LT(timer.elapsed(), 25000) << "the statement was not cancelled";
    }
    EXPECT_TRUE(error.contains(QStringLiteral("cancel"), Qt::CaseInsensitive)) << error.toStdString();
}
