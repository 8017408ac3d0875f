// The import engine on the MariaDB test server: "Delete existing data" undone
// with the records of a run that an error stops before its first commit, an
// answer to COMMIT that never comes, and failing records of batches sent
// many rows to a statement.
#include "tests/db_access_mysql/MySQLFixture.h"
#include "tests/transfer/TransferFixture.h"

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

} // namespace
