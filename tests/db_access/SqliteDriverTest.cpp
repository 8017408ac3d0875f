#include "tests/db_access/SqliteFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZReadOnlyQuery.h"

#include <QFile>
#include <QThread>

#include <chrono>
#include <thread>

namespace {

class SqliteDriver : public SqliteFixture
{
protected:
    // The error of `sql` run through a query.
    EZSQLException errorOf(const QString &sql, bool paramCheck = true)
    {
        TZQuery q;
        q.setConnection(conn.get());
        q.setParamCheck(paramCheck);
        q.setSQL(sql);
        try {
            q.open();
            while (q.nextResultSet()) {
            }
        } catch (const EZSQLException &e) {
            return e;
        }
        ADD_FAILURE() << "no error for " << sql.toStdString();
        return EZSQLException(QString());
    }

    // Table "big": id 1..250 and v "row <id>".
    void fillBig()
    {
        exec(QStringLiteral("create table big (id integer primary key, v text)"));
        exec(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 250) "
                            "insert into big select x, 'row ' || x from c"));
    }

    // Opens an endless query on a worker thread and aborts it from this one;
    // returns how the open ended ("" when no abort was sent).
    QString abortEndlessQueryOnWorker()
    {
        TZQuery q;
        q.setConnection(conn.get());
        q.setSQL(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                "select count(*) from c"));
        QString state = QStringLiteral("not run");
        std::thread worker([&] {
            try {
                q.open();
                state = QStringLiteral("finished");
            } catch (const EZSQLException &e) {
                state = e.sqlState();
            }
        });
        // Abort does nothing until the statement runs; then it stops it.
        bool sent = false;
        for (int i = 0; i < 2000 && !sent; ++i) {
            sent = conn->abortOperation();
            if (!sent)
                QThread::msleep(5);
        }
        worker.join();
        return sent ? state : QString();
    }
};

TEST_F(SqliteDriver, ErrorsNameTheirPositionInTheCallersText)
{
    exec(QStringLiteral("create table t (a int)"));
    struct Case
    {
        QString sql;
        QString culprit;
    };
    const Case cases[] = {
        {QStringLiteral("select nosuchcol from t"), QStringLiteral("nosuchcol")},
        // Multi-byte characters before the error: UTF-16 index, not bytes.
        {QStringLiteral("select 'Grüße 😀 €', nosuchcol from t"), QStringLiteral("nosuchcol")},
        // A marker rewritten to "?1" before the error.
        {QStringLiteral("select :a_long_parameter_name, nosuchcol from t"), QStringLiteral("nosuchcol")},
        // The second statement of a text.
        {QStringLiteral("select 1;\nselect 'é', nosuchcol from t"), QStringLiteral("nosuchcol")},
    };
    for (const Case &c : cases) {
        const EZSQLException e = errorOf(c.sql);
        const int expected = int(c.sql.indexOf(c.culprit));
        EXPECT_EQ(e.position(), expected) << c.sql.toStdString() << "\n" << e.what();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("no such column: nosuchcol"))) << e.what();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\nPosition: %1").arg(expected))) << e.what();
        EXPECT_EQ(e.sqlState(), QStringLiteral("1"));
    }
    const EZSQLException constraint = [&] {
        exec(QStringLiteral("create table u (k int primary key)"));
        exec(QStringLiteral("insert into u values (1)"));
        try {
            exec(QStringLiteral("insert into u values (1)"));
        } catch (const EZSQLException &e) {
            return e;
        }
        return EZSQLException(QString());
    }();
    EXPECT_EQ(constraint.sqlState(), QStringLiteral("1555"));   // SQLITE_CONSTRAINT_PRIMARYKEY
    EXPECT_EQ(constraint.position(), -1);
}

TEST_F(SqliteDriver, AbortLeavesOtherOpenQueriesAndTheConnectionUsable)
{
    fillBig();
    // A query partly read keeps its statement running inside SQLite.
    auto held = open(QStringLiteral("select id from big order by id"));
    held->fetchUpTo(100);
    ASSERT_EQ(abortEndlessQueryOnWorker(), QStringLiteral("9"));
    // The stop was for that statement alone.
    auto after = open(QStringLiteral("select 5"));
    EXPECT_EQ(after->field(0).value().toInt(), 5);
    EXPECT_EQ(held->fetchUpTo(-1), 250);
    held->last();
    EXPECT_EQ(held->field(0).value().toInt(), 250);
}

TEST_F(SqliteDriver, QueryStaysReadableWhileOtherStatementsRun)
{
    fillBig();
    auto a = open(QStringLiteral("select id, v from big order by id"));
    a->fetchUpTo(100);
    exec(QStringLiteral("create table other (x)"));
    exec(QStringLiteral("insert into other values (1)"));
    auto b = open(QStringLiteral("select count(*) from big"));
    EXPECT_EQ(b->field(0).value().toInt(), 250);
    conn->startTransaction();
    exec(QStringLiteral("update other set x = 2"));
    conn->commit();
    EXPECT_EQ(a->fetchUpTo(-1), 250);
    for (int r = 1; r <= 250; r += 49) {
        a->setRecNo(r);
        EXPECT_EQ(a->field(0).value().toInt(), r);
        EXPECT_EQ(a->field(1).asString(), QStringLiteral("row %1").arg(r));
    }
}

TEST_F(SqliteDriver, TransactionsFollowTheConnectionAndTheUser)
{
    exec(QStringLiteral("create table tx (x)"));
    conn->setAutoCommit(false);
    EXPECT_FALSE(conn->inTransaction());
    exec(QStringLiteral("insert into tx values (1)"));
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    conn->setAutoCommit(true);
    auto count = [&] { return open(QStringLiteral("select count(*) from tx"))->field(0).value().toInt(); };
    EXPECT_EQ(count(), 0);

    exec(QStringLiteral("begin"));
    EXPECT_TRUE(conn->inTransaction());
    exec(QStringLiteral("insert into tx values (2)"));
    exec(QStringLiteral("commit"));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(count(), 1);
}

TEST_F(SqliteDriver, TransactionEndedByAFailedStatementIsARollback)
{
    exec(QStringLiteral("create table u (k int primary key)"));
    QStringList events;
    conn->events().commit = [&] { events << QStringLiteral("commit"); };
    conn->events().rollback = [&] { events << QStringLiteral("rollback"); };
    conn->startTransaction();
    exec(QStringLiteral("insert into u values (1)"));
    EXPECT_THROW(exec(QStringLiteral("insert or rollback into u values (1)")), EZSQLException);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(events, QStringList({"rollback"}));
    EXPECT_EQ(open(QStringLiteral("select count(*) from u"))->field(0).value().toInt(), 0);
}

TEST_F(SqliteDriver, ReadOnlyConnectionsAndMissingFiles)
{
    exec(QStringLiteral("create table r (x)"));
    conn->disconnect();
    conn->setReadOnly(true);
    conn->connect();
    EXPECT_THROW(exec(QStringLiteral("insert into r values (1)")), EZSQLException);
    EXPECT_EQ(open(QStringLiteral("select count(*) from r"))->field(0).value().toInt(), 0);

    TZConnection missing;
    missing.setProtocol(QStringLiteral("SQLite"));
    missing.setReadOnly(true);
    missing.setDatabase(QDir(dir).filePath(QStringLiteral("absent.db")));
    EXPECT_THROW(missing.connect(), EZSQLException);
    EXPECT_FALSE(QFile::exists(missing.database()));
    missing.setReadOnly(false);
    missing.connect();   // a new database, as users make them
    EXPECT_TRUE(QFile::exists(missing.database()));
}

TEST_F(SqliteDriver, BusyTimeoutEndsAWaitForAnotherWriter)
{
    exec(QStringLiteral("create table w (x)"));
    exec(QStringLiteral("begin immediate"));
    exec(QStringLiteral("insert into w values (1)"));
    TZConnection second;
    second.setProtocol(QStringLiteral("sqlite"));
    second.setDatabase(path);
    second.properties().setValue(QStringLiteral("busy_timeout"), QStringLiteral("20"));
    second.connect();
    try {
        second.executeDirect(QStringLiteral("insert into w values (2)"));
        FAIL() << "wrote past another writer's lock";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("5"));   // SQLITE_BUSY
    }
    exec(QStringLiteral("commit"));
    EXPECT_EQ(second.executeDirect(QStringLiteral("insert into w values (2)")), 1);
}

TEST_F(SqliteDriver, LibraryFromTheGivenLocation)
{
    EXPECT_TRUE(conn->loadedLibraryPath().contains(QStringLiteral("libsqlite3"))) << conn->loadedLibraryPath().toStdString();
    EXPECT_FALSE(conn->clientVersion().isEmpty());
    EXPECT_EQ(conn->serverProvider(), spSQLite);
    const TZDatabaseInfo info = conn->databaseInfo();
    EXPECT_TRUE(info.storesMixedCaseIdentifiers);
    EXPECT_FALSE(info.storesUpperCaseIdentifiers);
    EXPECT_EQ(info.identifierQuoteString, QStringLiteral("\""));
    EXPECT_EQ(info.productName, QStringLiteral("SQLite"));

    TZConnection other;
    other.setProtocol(QStringLiteral("sqlite"));
    other.setDatabase(QDir(dir).filePath(QStringLiteral("x.db")));
    other.setLibraryLocation(QDir(dir).filePath(QStringLiteral("libsqlite3-missing.so")));
    try {
        other.connect();
        FAIL() << "connected through a missing library";
    } catch (const EZLibraryLoadError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("None of the dynamic libraries"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("libsqlite3-missing.so")));
    }
    other.setLibraryLocation(conn->loadedLibraryPath());
    other.connect();
    EXPECT_EQ(other.loadedLibraryPath(), conn->loadedLibraryPath());
    other.ping();
}

} // namespace
