// The import engine on the PostgreSQL test server: the rollback a failing
// record forces, server messages cut to their first line, a connection the
// server kills mid-import, an answer to COMMIT that never comes, names that
// need quotes, and a failed start.
#include "tests/transfer_postgres/PostgresTransferFixture.h"

#include "core/format/NumberFormat.h"

using namespace Tranvex;

namespace {

// Two connections share the work: the import runs on `session`, while `other` creates the tables
// and reads the results. Since `other` is a separate session, it sees only what the import has
// committed, so a row it counts has outlived any rollback.
class ImportPostgres : public PostgresTransferFixture
{
protected:
    void setUpSession() override
    {
        other = server.session();
        ASSERT_TRUE(other);
        useIsoFormats(*session);
        // Each test has its own tables, so that runs in parallel do not meet.
        table = QStringLiteral("imp_") + ownTestName();
        // The default target of a test; one that needs another spelling of the name overwrites it
        // before runImport().
        options.FImportTable = table;
        // Clears what an earlier run that was cut short may have left, as the tests create their
        // tables without "if not exists".
        dropTables();
    }

    // Also runs when setUpSession() stopped at its ASSERT, hence the check for a null `other`. The
    // tables are dropped while `session` is still open, so a test must leave no transaction open
    // on them: the drop would wait for its lock.
    void TearDown() override
    {
        if (other && other->connected())
            dropTables();
        other.reset();
        PostgresTransferFixture::TearDown();
    }

    // Covers both names a test may create. The quoted one keeps its capital M on the server, so it
    // needs a drop of its own with the same quotes.
    void dropTables()
    {
        other->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
        other->executeDirect(QStringLiteral("drop table if exists \"%1_Mixed\"").arg(table));
    }

    // One string for each row, its columns joined by '|', as the expected values below are
    // written.
    QStringList committedRows(const QString &sql) { return rowsOf(*other, sql); }
    // With no row at all, value(0) is an empty string and the count reads as 0.
    int committedCount() { return committedRows(QStringLiteral("select count(*) from %1").arg(table)).value(0).toInt(); }

    std::unique_ptr<TZConnection> other;
    QString table;
};

TEST_F(ImportPostgres, FailingRecordRollsBackToTheLastCommitAndStops)
{
    struct Case
    {
        const char *name;
        int rows;
        int failing;        // this record repeats the key of record 1
        // 0 means no commit before the end. Otherwise the commit comes just before the record
        // whose number is a multiple of this value.
        int perCommit;
        // With 3 per commit and record 6 failing, commits come after records 2 and 5, so 5 rows
        // stay. With 1000 and record 1700 failing, the only commit comes after record 999.
        int committedRows;
    };
    const Case cases[] = {
        {"small batches", 7, 6, 3, 5},
        {"inside a batch, no commits", 2500, 1700, 0, 0},
        {"inside a batch after commits", 2500, 1700, 1000, 999},
        {"in a full batch after a commit", 12000, 6500, 5000, 4999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table name, so each starts from a newly created table.
        other->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
        other->executeDirect(QStringLiteral("create table %1 (n integer primary key, s text)").arg(table));
        QByteArray file;
        for (int i = 1; i <= c.rows; ++i)
            file += QByteArray::number(i == c.failing ? 1 : i) + ",r" + QByteArray::number(i) + "\n";
        writeInput(file);
        // Set again for each case, because the run before has left it false.
        options.FAllowErrors = true;   // auto-commit on PostgreSQL turns it off
        options.FRecordsBeforeCommit = c.perCommit;
        // Messages add up over runs; without this the second case would find two error lines.
        feedback.clear();

        EXPECT_FALSE(runImport(*session));
        EXPECT_FALSE(options.FAllowErrors);
        EXPECT_EQ(committedCount(), c.committedRows);
        const QStringList seen = infosStarting(QStringLiteral("  Import Error"));
        // An ASSERT, since seen.at(0) below needs an entry.
        ASSERT_EQ(seen.size(), 1);
        // Only the server message's first line: no DETAIL line.
        EXPECT_TRUE(seen.at(0).startsWith(QStringLiteral("  Import Error at record %1 (line %1): ERROR:  duplicate key")
                                              .arg(c.failing)))
            << seen.at(0).toStdString();
        EXPECT_FALSE(seen.at(0).contains(u'\n'));
        EXPECT_EQ(infosStarting(QStringLiteral("Records Commited")),
                  QStringList{QStringLiteral("Records Commited: ") + FloatToStrF(c.committedRows, ffNumber, 18, 0)});
        // The failing record counts as read and those after it do not, even when they were already
        // in the same batch: 1,700 of 2,500 in the second case.
        EXPECT_EQ(infosStarting(QStringLiteral("Records Read")),
                  QStringList{QStringLiteral("Records Read: ") + FloatToStrF(c.failing, ffNumber, 18, 0)});
        EXPECT_TRUE(infosStarting(QStringLiteral("Records Rejected")).isEmpty());
        // The run must hand the session back as it got it: no transaction left open and
        // auto-commit on again.
        EXPECT_FALSE(session->inTransaction());
        EXPECT_TRUE(session->autoCommit());
    }
}

TEST_F(ImportPostgres, ImportsEveryTypeInBatches)
{
    other->executeDirect(QStringLiteral("create table %1 (i integer, b bigint, m numeric(12,2), t text, d date, "
                                        "ts timestamp, f boolean)")
                             .arg(table));
    QByteArray file;
    // Values of b start at 10000000000, beyond 32 bits. The text field holds a comma and doubled
    // quotes, so it arrives as a, "b" only if the reader undoes the quoting.
    for (int i = 1; i <= 2345; ++i)
        file += QByteArray::number(i) + "," + QByteArray::number(qint64(i) * 10000000000LL) + "," + QByteArray::number(i)
            + ".25,\"a, \"\"b\"\"\",2024-02-29,2024-02-29 12:34:56," + (i % 2 ? "True" : "False") + "\n";
    // Seven empty fields: null in the typed columns, but an empty string in the text column.
    file += ",,,,,,\n";
    writeInput(file);
    options.FRecordsBeforeCommit = 1000;
    EXPECT_TRUE(runImport(*session)) << errors().join(u'\n').toStdString();
    // The sums follow from the loop: 2345 * 2346 / 2 = 2750685 for i, and 2345 * 0.25 = 586.25
    // more for m. Odd numbers give True, 1173 of them. The empty record raises only the row count
    // to 2346, as the aggregates skip nulls and '' sorts before the other text.
    EXPECT_EQ(committedRows(QStringLiteral("select count(*), sum(i), max(b), sum(m), max(t), max(d), max(ts), "
                                           "count(*) filter (where f) from %1")
                                .arg(table)),
              QStringList{QStringLiteral("2346|2750685|23450000000000|2751271.25|a, \"b\"|2024-02-29|"
                                         "2024-02-29T12:34:56.000Z|1173")});
    EXPECT_EQ(committedRows(QStringLiteral("select count(*) from %1 where i is null and t = ''").arg(table)),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(committed, 2346);
}

TEST_F(ImportPostgres, LostConnectionEndsTheRunWithOneErrorAndKeepsEarlierCommits)
{
    other->executeDirect(QStringLiteral("create table %1 (n integer)").arg(table));
    QByteArray file;
    // Enough records for a progress report to come while the import is still under way; the kill
    // hangs on that report.
    for (int i = 1; i <= 400000; ++i)
        file += QByteArray::number(i) + "\n";
    writeInput(file);
    options.FRecordsBeforeCommit = 10000;
    // Asked on `session` itself and before the run, because the function returns the process that
    // serves the asking connection.
    const QString pid = rowsOf(*session, QStringLiteral("select pg_backend_pid()")).value(0);
    bool killed = false;
    // The kill goes through `other`, as `session` is busy with the import. The flag limits it to
    // the first progress report.
    onFeedback = [&](const TFeedback &fb) {
        if (fb.FeedbackType == fbProgress && !killed) {
            killed = true;
            other->executeDirect(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        }
    };
    EXPECT_FALSE(runImport(*session));
    // Without a kill the checks below would say nothing about a lost connection.
    ASSERT_TRUE(killed) << "the import ended before its first progress report";
    const QStringList errorLines = errors();
    // The lost connection must not be reported again for each remaining record or for the rollback
    // that can no longer run.
    ASSERT_EQ(errorLines.size(), 1) << errorLines.join(u'\n').toStdString();
    EXPECT_TRUE(errorLines.at(0).startsWith(QLatin1String("  Import Error at record "))) << errorLines.at(0).toStdString();
    EXPECT_FALSE(session->connected());
    // Commits come after records 9999, 19999, ...: only whole ones stay.
    const int rows = committedCount();
    // Where the kill lands varies from run to run, so the check takes any whole number of commits:
    // 0, 9999, 19999 and so on.
    EXPECT_TRUE(rows == 0 || (rows + 1) % 10000 == 0) << rows;
    // The reported figure must agree with what the table really holds.
    EXPECT_EQ(infosStarting(QStringLiteral("Records Commited")),
              QStringList{QStringLiteral("Records Commited: ") + FloatToStrF(rows, ffNumber, 18, 0)});
}

TEST_F(ImportPostgres, NamesAreResolvedAndQuotedByTheServersRules)
{
    // Three kinds of column name: one with a space and capitals, one that is a reserved word, and
    // one the server folds to lower case.
    other->executeDirect(QStringLiteral("create table \"%1_Mixed\" (\"Col A\" text, \"order\" integer, plain text)")
                             .arg(table));
    writeInput("x,1,p\n");
    options.FImportTable = QStringLiteral("public.\"%1_Mixed\"").arg(table);
    // The names are given without quotes. "Col A" has to match exactly, while PLAIN has to find
    // the column `plain`.
    options.FColumnNameList = {QStringLiteral("Col A"), QStringLiteral("order"), QStringLiteral("PLAIN")};
    EXPECT_TRUE(runImport(*session)) << errors().join(u'\n').toStdString();
    EXPECT_EQ(committedRows(QStringLiteral("select * from \"%1_Mixed\"").arg(table)), QStringList{QStringLiteral("x|1|p")});

    // An unquoted name is folded as the server folds it.
    other->executeDirect(QStringLiteral("create table %1 (n integer)").arg(table));
    writeInput("5\n");
    options.FImportTable = table.toUpper();
    // The names above belong to the other table and would not be found in this one.
    options.FColumnNameList.clear();
    feedback.clear();
    EXPECT_TRUE(runImport(*session)) << errors().join(u'\n').toStdString();
    EXPECT_EQ(committedCount(), 1);
}

TEST_F(ImportPostgres, ColumnsNamedByReservedWordsAreQuoted)
{
    // `limit` and `end` are reserved in PostgreSQL, so an insert that named them bare would be a
    // syntax error. The test lists no columns itself; the names come from the table.
    other->executeDirect(
        QStringLiteral("create table %1 (\"limit\" integer, \"end\" integer, \"key\" integer, \"interval\" text)")
            .arg(table));
    writeInput("1,2,3,x\n");
    EXPECT_TRUE(runImport(*session)) << errors().join(u'\n').toStdString();
    EXPECT_EQ(committedRows(QStringLiteral("select * from %1").arg(table)), QStringList{QStringLiteral("1|2|3|x")});
}

// The server's text cannot hold a NUL: the record is refused with a clear
// error (the reader's, before the server sees it), never stored cut at the
// NUL.
TEST_F(ImportPostgres, ATextHoldingANulIsRefusedNotCut)
{
    other->executeDirect(QStringLiteral("create table %1 (n integer, t text)").arg(table));
    // The length is given because the constructor would otherwise stop at the NUL, after 7 of the
    // 14 bytes.
    writeInput(QByteArray("1,a\n2,a\0b\n3,c\n", 14));
    runImport(*session);
    EXPECT_EQ(infosStarting(QStringLiteral("  Import Error")),
              QStringList{QStringLiteral("  Import Error at record 2 (line 2): Line 2: the text holds a NUL "
                                         "character. Choose the file's encoding.")});
    // `and` binds tighter than `or`: this finds record 2 under its own number, or a cut 'a' stored
    // under any number but 1, whose text really is 'a'.
    EXPECT_EQ(committedRows(QStringLiteral("select count(*) from %1 where n = 2 or t = 'a' and n <> 1").arg(table)),
              QStringList{QStringLiteral("0")});
}

TEST_F(ImportPostgres, FailedStartRollsBackTheDeletion)
{
    other->executeDirect(QStringLiteral("create table %1 (n integer)").arg(table));
    other->executeDirect(QStringLiteral("insert into %1 values (1), (2)").arg(table));
    options.FImportTableTruncate = true;
    // The table has no column m, so the import fails before its first record, with the deletion
    // already asked for.
    options.FColumnNameList = {QStringLiteral("n"), QStringLiteral("m")};
    writeInput("1\n");
    EXPECT_FALSE(runImport(*session));
    EXPECT_EQ(errors().size(), 1);
    // Both old rows are back, seen from the other session.
    EXPECT_EQ(committedCount(), 2);
    EXPECT_EQ(infosStarting(QStringLiteral("Changes")),
              QStringList{QStringLiteral("Changes of this import were rolled back.")});
    EXPECT_FALSE(session->inTransaction());
}

// (The table is named after the test: a name of at most 63 characters.)
TEST_F(ImportPostgres, DeletionIsUndoneByAnErrorBeforeTheFirstCommit)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        int perCommit;
        int rows;       // afterwards
        bool rolledBack;
    };
    // An empty n becomes null, which the primary key refuses. In the last case the commit before
    // record 3 makes the deletion final together with keys 3 and 4; record 4 then repeats key 3,
    // and only record 3 is undone.
    const Case cases[] = {
        {"NOT NULL on the first record", ",a\n3,b\n", 0, 2, true},
        {"duplicate key inside the first batch", "3,a\n4,b\n3,c\n", 0, 2, true},
        {"duplicate key after the first commit point", "3,a\n4,b\n5,c\n3,d\n", 3, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        other->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
        other->executeDirect(QStringLiteral("create table %1 (n integer primary key, s text)").arg(table));
        other->executeDirect(QStringLiteral("insert into %1 values (1, 'old'), (2, 'old')").arg(table));
        writeInput(c.file);
        options.FImportTableTruncate = true;
        options.FRecordsBeforeCommit = c.perCommit;
        feedback.clear();
        EXPECT_FALSE(runImport(*session));
        EXPECT_EQ(committedCount(), c.rows);
        // Two rows are expected in every case, so the count alone cannot tell the old rows from
        // newly imported ones; the keys can.
        if (c.rolledBack) {
            EXPECT_EQ(committedRows(QStringLiteral("select n from %1 order by n").arg(table)),
                      (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        }
        // The message is due only when nothing was committed; after a commit it would be untrue.
        EXPECT_EQ(infosStarting(QStringLiteral("Changes")),
                  c.rolledBack ? QStringList{QStringLiteral("Changes of this import were rolled back.")} : QStringList());
        EXPECT_EQ(infos().last(), QStringLiteral("Import failed."));
        EXPECT_FALSE(session->inTransaction());
    }
}

// The server applied the commit but its answer never came: those records
// are reported as of unknown outcome, not as not committed.
TEST_F(ImportPostgres, LostAnswerToACommitLeavesItsRecordsOfUnknownOutcome)
{
    for (const LostCommitCase &c : lostCommitCases()) {
        SCOPED_TRACE(c.name);
        other->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
        other->executeDirect(QStringLiteral("create table %1 (n integer)").arg(table));
        // Negative numbers mark the rows that were there before the import.
        other->executeDirect(QStringLiteral("insert into %1 values (-1), (-2)").arg(table));
        // Each case gets a connection of its own, since the one before has lost an answer.
        session = server.connection();
        runWithLostCommit(c, *session, server.host, server.port);
        // Counted through `other`, which the lost answer does not touch, so it shows what the
        // server really applied.
        EXPECT_EQ(committedCount(), c.rowsAfter);
    }
}

} // namespace
