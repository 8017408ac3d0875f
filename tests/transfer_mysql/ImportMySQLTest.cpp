// The import engine on the MariaDB test server: "Delete existing data" undone
// with the records of a run that an error stops before its first commit, an
// answer to COMMIT that never comes, and failing records of batches sent
// many rows to a statement.
#include "tests/db_access_mysql/MySQLFixture.h"
#include "tests/transfer/TransferFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <thread>

using namespace Tranvex;

namespace {

// The engine's runs on a session of a database of the test's own (made at
// the start, dropped at the end); a second session looks at what was committed.
class ImportMySQL : public WithServer<TransferFixture, MySQLServer>
{
protected:
    void setUpOnServer() override
    {
        own = server.database + QStringLiteral("_t") + QString::number(QCoreApplication::applicationPid());
        other = server.connection();
        try {
            other->connect();
            exec(QStringLiteral("drop database if exists %1").arg(own));
            exec(QStringLiteral("create database %1 character set utf8mb4").arg(own));
            exec(QStringLiteral("use %1").arg(own));
            session = server.connection(own);
            session->connect();
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot reach the MariaDB test server: " << e.message().toStdString();
        }
        useIsoFormats(*session);
        options.FImportTable = QStringLiteral("t");
    }

    void TearDown() override
    {
        session.reset();
        if (other && other->connected())
            exec(QStringLiteral("drop database if exists %1").arg(own));
        other.reset();
    }

    void exec(const QString &sql) { other->executeDirect(sql); }

    // A third session of the test's database, in a transaction of its own.
    std::unique_ptr<TZConnection> blocker()
    {
        std::unique_ptr<TZConnection> b = server.connection(own);
        b->connect();
        b->executeDirect(QStringLiteral("set session innodb_lock_wait_timeout = 20"));
        b->startTransaction();
        return b;
    }

    // Runs the import on a thread of its own; `whileBlocked` runs once the
    // import's session has waited on a lock for a while.
    bool runImportBlocked(const std::function<void()> &whileBlocked)
    {
        const QString id = rowsOf(*session, QStringLiteral("select connection_id()")).value(0);
        bool ok = true;
        std::thread run([&] { ok = runImport(*session); });
        QElapsedTimer waited;
        waited.start();
        bool blocked = false;
        while (!blocked && waited.elapsed() < 20000) {
            QThread::msleep(50);
            blocked = committedRows(QStringLiteral("select count(*) from information_schema.processlist where id = %1 "
                                                   "and command <> 'Sleep' and time_ms > 500")
                                        .arg(id))
                          .value(0)
                      == QStringLiteral("1");
        }
        EXPECT_TRUE(blocked) << "the import never waited for the lock";
        if (blocked)
            whileBlocked();
        run.join();
        return ok;
    }
    QStringList committedRows(const QString &sql) { return rowsOf(*other, sql); }
    int committedCount() { return committedRows(QStringLiteral("select count(*) from t")).value(0).toInt(); }

    QString own;
    std::unique_ptr<TZConnection> session;
    std::unique_ptr<TZConnection> other;
};

TEST_F(ImportMySQL, DeleteExistingDataIsUndoneWhenAnErrorStopsTheRunBeforeTheFirstCommit)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        int perCommit;
        QStringList rows;   // afterwards
        bool rolledBack;
    };
    const QStringList old = {QStringLiteral("1|old"), QStringLiteral("2|old")};
    const Case cases[] = {
        {"NOT NULL on the first record", ",a\n3,b\n", 0, old, true},
        {"duplicate key inside the first batch", "3,a\n4,b\n3,c\n", 0, old, true},
        {"duplicate key after the first commit point", "3,a\n4,b\n5,c\n3,d\n", 3,
         {QStringLiteral("3|a"), QStringLiteral("4|b"), QStringLiteral("5|c")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (n integer primary key, s text) engine=InnoDB"));
        exec(QStringLiteral("insert into t values (1, 'old'), (2, 'old')"));
        writeInput(c.file);
        options.FImportTableTruncate = true;
        options.FRecordsBeforeCommit = c.perCommit;
        feedback.clear();
        EXPECT_FALSE(runImport(*session));
        EXPECT_EQ(committedRows(QStringLiteral("select n, s from t order by n")), c.rows);
        EXPECT_EQ(infosStarting(QStringLiteral("Changes")),
                  c.rolledBack ? QStringList{QStringLiteral("Changes of this import were rolled back.")} : QStringList());
        EXPECT_EQ(infos().last(), QStringLiteral("Import failed."));
        EXPECT_FALSE(session->inTransaction());
    }
}

// The server applied the commit but its answer never came: those records
// are reported as of unknown outcome, not as not committed.
TEST_F(ImportMySQL, LostAnswerToACommitLeavesItsRecordsOfUnknownOutcome)
{
    for (const LostCommitCase &c : lostCommitCases()) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (n integer) engine=InnoDB"));
        exec(QStringLiteral("insert into t values (-1), (-2)"));
        session = server.connection(own);
        runWithLostCommit(c, *session, server.host, server.port);
        EXPECT_EQ(committedCount(), c.rowsAfter);
    }
}

// Records go to the server many to a statement; a failing one is still
// reported with its own number and line, and the others land.
TEST_F(ImportMySQL, AFailingRecordOfAGroupedBatchIsReportedWithItsNumber)
{
    struct Case
    {
        const char *name;
        int failing;         // record number
        const char *value;   // its text in place of "r<n>"
        bool duplicateKey;   // its key repeats that of record 10
    };
    const Case cases[] = {
        {"text too long, first batch", 7, "much too long", false},
        {"duplicate key of an earlier batch", 1500, nullptr, true},
        {"NULL for NOT NULL, the last record", 2999, "[null]", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (n integer primary key, s varchar(5) not null) engine=InnoDB"));
        QByteArray file;
        for (int r = 1; r <= 2999; ++r) {
            const int key = r == c.failing && c.duplicateKey ? 10 : r;
            const QByteArray text = r == c.failing && c.value ? QByteArray(c.value) : "r" + QByteArray::number(r % 1000);
            file += QByteArray::number(key) + ',' + text + "\n";
        }
        writeInput(file);
        options.FRecordsBeforeCommit = 1000;
        options.FAllowErrors = true;
        feedback.clear();
        // A run with a failing record reports failure, but goes on.
        EXPECT_FALSE(runImport(*session));
        EXPECT_EQ(errors(), QStringList());
        const QStringList failures = infosStarting(QStringLiteral("  Import Error"));
        ASSERT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
        EXPECT_TRUE(failures.first().startsWith(
            QStringLiteral("  Import Error at record %1 (line %1): ").arg(c.failing)))
            << failures.first().toStdString();
        EXPECT_EQ(committedCount(), 2998);
        EXPECT_EQ(committedRows(QStringLiteral("select count(*) from t where n = %1").arg(c.failing)).value(0),
                  QStringLiteral("0"));
    }
}

// A second session holds key 15,000 and then asks for key 12,000, which the
// import holds: the server picks the import as the deadlock's victim (the
// other session changed more rows) and rolls back its whole transaction.
// The run stops and counts those records as rolled back, whether the
// records went many to a statement or one, and says when the deletion of
// the existing data went back with them.
TEST_F(ImportMySQL, DeadlockThatRollsBackTheTransactionStopsTheRunAndCountsTheRecordsAsRolledBack)
{
    struct Case
    {
        const char *name;
        const char *sqlMode;   // without a strict mode the records go one to a statement
        int perCommit;
        bool deleteExisting;
        int rowsAfter;
        int committed;
        const char *committedText;
        bool manualMode = false;   // the session is not in auto-commit mode
    };
    const Case cases[] = {
        {"many records to a statement", "STRICT_TRANS_TABLES", 10000, false, 2 + 9999, 9999, "9,999"},
        {"one record to a statement", "", 10000, false, 2 + 9999, 9999, "9,999"},
        {"many records to a statement, the deletion undone", "STRICT_TRANS_TABLES", 0, true, 2, 0, "0"},
        {"one record to a statement, the deletion undone", "", 0, true, 2, 0, "0"},
        {"a session in manual mode", "STRICT_TRANS_TABLES", 10000, false, 2 + 9999, 9999, "9,999", true},
    };
    QByteArray file;
    for (int r = 1; r <= 20000; ++r)
        file += QByteArray::number(r) + ",r\n";
    writeInput(file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("drop table if exists heavy"));
        exec(QStringLiteral("create table t (n integer primary key, s text) engine=InnoDB"));
        exec(QStringLiteral("create table heavy (n integer) engine=InnoDB"));
        exec(QStringLiteral("insert into t values (-1, 'old'), (-2, 'old')"));
        session->executeDirect(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(c.sqlMode)));
        session->executeDirect(QStringLiteral("set session innodb_lock_wait_timeout = 20"));
        session->executeDirect(QStringLiteral("set session transaction isolation level read committed"));
        session->setAutoCommit(!c.manualMode);
        std::unique_ptr<TZConnection> b = blocker();
        b->executeDirect(QStringLiteral("set session max_recursive_iterations = 100000"));
        b->executeDirect(QStringLiteral("insert into heavy with recursive c(n) as (select 1 union all select n + 1 "
                                        "from c where n < 30000) select n from c"));
        // Once the existing data is deleted (which would wait for the key).
        onFeedback = [&](const TFeedback &fb) {
            if (fb.FeedbackString.startsWith(QStringLiteral("Importing Records")))
                b->executeDirect(QStringLiteral("insert into t values (15000, 'b')"));
        };
        options.FRecordsBeforeCommit = c.perCommit;
        options.FImportTableTruncate = c.deleteExisting;
        options.FAllowErrors = true;
        feedback.clear();

        EXPECT_FALSE(runImportBlocked([&] {
            EXPECT_NO_THROW(rowsOf(*b, QStringLiteral("select n from t where n = 12000 for update")));
        }));
        onFeedback = nullptr;
        b->rollback();
        b.reset();

        EXPECT_EQ(committedCount(), c.rowsAfter);
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(infosStarting(QStringLiteral("Records Commited")),
                  QStringList{QStringLiteral("Records Commited: ") + QLatin1String(c.committedText)});
        const QString all = (infos() + errors()).join(u'\n');
        EXPECT_TRUE(all.contains(QStringLiteral("Deadlock"))) << all.toStdString();
        EXPECT_EQ(errors().size(), 1) << all.toStdString();
        EXPECT_TRUE(errors().value(0).startsWith(QStringLiteral("The server rolled back the transaction"))) << all.toStdString();
        EXPECT_EQ(infosStarting(QStringLiteral("Changes")),
                  c.deleteExisting ? QStringList{QStringLiteral("Changes of this import were rolled back.")}
                                   : QStringList());
        EXPECT_EQ(infos().last(), QStringLiteral("Import failed."));
        EXPECT_FALSE(session->inTransaction());
        session->setAutoCommit(true);
    }
}

// A session in manual mode has no transaction before its first statement or
// after a commit: a record that fails there is rejected like any other, not
// taken for a transaction the server ended.
TEST_F(ImportMySQL, InManualModeARecordThatFailsBeforeAnyWorkIsRejectedAndTheRunGoesOn)
{
    exec(QStringLiteral("drop table if exists t"));
    exec(QStringLiteral("create table t (n integer primary key, s text) engine=InnoDB"));
    session->setAutoCommit(false);
    writeInput("x,a\n2,b\n3,c\n3,d\n5,e\n");
    options.FAllowErrors = true;
    options.FRecordsBeforeCommit = 2;

    EXPECT_FALSE(runImport(*session));

    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(infosStarting(QStringLiteral("  Import Error")).size(), 2);
    EXPECT_EQ(infosStarting(QStringLiteral("Records Rejected")), QStringList{QStringLiteral("Records Rejected: 2")});
    EXPECT_EQ(committedRows(QStringLiteral("select group_concat(n order by n) from t")),
              QStringList{QStringLiteral("2,3,5")});
}

// A second session holds the key of record 5 of a group of records sent as
// one statement, past the import's lock wait time-out: record 5 alone is
// rejected, as if the records had gone one to a statement. A server that
// rolls back the transaction on a time-out (innodb_rollback_on_timeout)
// instead stops the run naming the group, and rejects none of its records.
TEST_F(ImportMySQL, LockWaitTimeOutInAGroupRejectsOnlyTheRecordThatWaited)
{
    exec(QStringLiteral("drop table if exists t"));
    exec(QStringLiteral("create table t (n integer primary key, s text) engine=InnoDB"));
    const bool rollsBack = committedRows(QStringLiteral("select @@innodb_rollback_on_timeout")).value(0) == u"1";
    session->executeDirect(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
    std::unique_ptr<TZConnection> b = blocker();
    b->executeDirect(QStringLiteral("insert into t values (5, 'b')"));
    QByteArray file;
    for (int r = 1; r <= 10; ++r)
        file += QByteArray::number(r) + ",r\n";
    writeInput(file);
    options.FAllowErrors = true;

    EXPECT_FALSE(runImport(*session));
    b->rollback();

    const QStringList failures = infosStarting(QStringLiteral("  Import Error"));
    ASSERT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
    if (rollsBack) {
        EXPECT_TRUE(failures.first().startsWith(
            QStringLiteral("  Import Error in records 1 to 10 (lines 1 to 10), sent as one statement: Lock wait")))
            << failures.first().toStdString();
        EXPECT_EQ(committedCount(), 0);
        return;
    }
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("  Import Error at record 5 (line 5): Lock wait timeout")))
        << failures.first().toStdString();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(infosStarting(QStringLiteral("Records Rejected")), QStringList{QStringLiteral("Records Rejected: 1")});
    EXPECT_EQ(committedRows(QStringLiteral("select group_concat(n order by n) from t")),
              QStringList{QStringLiteral("1,2,3,4,6,7,8,9,10")});
}

// A record whose statement is larger than the server takes is named with
// the server's limit; the connection stays, and the record after it is
// imported, not rejected.
TEST_F(ImportMySQL, RecordLargerThanTheServersPacketLimitIsNamedWithTheLimit)
{
    exec(QStringLiteral("drop table if exists t"));
    exec(QStringLiteral("create table t (n integer, s longtext) engine=InnoDB"));
    const QString limit = committedRows(QStringLiteral("select @@max_allowed_packet")).value(0);
    writeInput("1,a\n2," + QByteArray(limit.toInt() + 1000, 'x') + "\n3,c\n");
    options.FAllowErrors = true;

    EXPECT_FALSE(runImport(*session));

    const QStringList failures = infosStarting(QStringLiteral("  Import Error"));
    ASSERT_EQ(failures.size(), 1) << (infos() + errors()).join(u'\n').toStdString();
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("  Import Error at record 2 (line 2): ")))
        << failures.first().toStdString();
    EXPECT_TRUE(failures.first().contains(QStringLiteral("max_allowed_packet of %1 bytes").arg(limit)))
        << failures.first().toStdString();
    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(session->connected());
    EXPECT_EQ(committedRows(QStringLiteral("select group_concat(n order by n) from t")), QStringList{QStringLiteral("1,3")});
}

// Without a strict mode the server cuts a text too long for its column,
// replaces a character its column's character set lacks and clamps a number
// out of its column's range, with a warning: each is reported with its
// record, and the run succeeds.
TEST_F(ImportMySQL, ValuesTheServerChangesAreReportedAsWarningsOfTheirRecords)
{
    exec(QStringLiteral("drop table if exists t"));
    exec(QStringLiteral("create table t (n tinyint, s varchar(3), c varchar(5) character set latin1) engine=InnoDB"));
    session->executeDirect(QStringLiteral("set session sql_mode = ''"));
    writeInput("\xEF\xBB\xBF" "1,abc,a\n2,abcdef,b\n3,ab,\xE4\xB8\xAD\n300,d,e\n");

    EXPECT_TRUE(runImport(*session)) << (infos() + errors()).join(u'\n').toStdString();

    const QStringList warnings = texts(fbWarning);
    const struct
    {
        int record;
        const char *code;
    } expected[] = {{2, "1265"}, {3, "1366"}, {4, "1264"}};
    ASSERT_EQ(warnings.size(), 3) << warnings.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(warnings.at(i).startsWith(
            QStringLiteral("  Import Warning at record %1 (line %1): ").arg(expected[i].record)))
            << warnings.at(i).toStdString();
        EXPECT_TRUE(warnings.at(i).contains(QLatin1String(expected[i].code))) << warnings.at(i).toStdString();
    }
    EXPECT_EQ(committedRows(QStringLiteral("select n, s, c from t order by n")),
              (QStringList{QStringLiteral("1|abc|a"), QStringLiteral("2|abc|b"), QStringLiteral("3|ab|?"),
                           QStringLiteral("127|d|e")}));
}

} // namespace
