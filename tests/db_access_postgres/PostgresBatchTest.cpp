// Batched execution on PostgreSQL: inside a transaction the rows go in one
// pipeline, outside one row after row; either way each row keeps the outcome
// it would have had alone.
#include "tests/db_access_postgres/PostgresFixture.h"

#include "db/access/ZRowCache.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

namespace {

class PostgresBatch : public PostgresFixture
{
protected:
    void setUpSession() override
    {
        table = QStringLiteral("batch_") + ownTestName();
        exec(QStringLiteral("drop table if exists %1").arg(table));
        exec(QStringLiteral("create table %1 (n integer primary key, s text, b bytea)").arg(table));
        insert.setConnection(conn.get());
        insert.setSQL(QStringLiteral("insert into %1 (n, s, b) values (:n, :s, :b)").arg(table));
        insert.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
        insert.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
        insert.params().paramByName(QStringLiteral("b")).setDataType(ftBlob);
    }

    void TearDown() override
    {
        insert.close();
        if (conn && conn->connected()) {
            if (conn->inTransaction())
                conn->rollback();
            exec(QStringLiteral("drop table if exists %1").arg(table));
        }
        PostgresFixture::TearDown();
    }

    // Rows n = from .. to; `duplicate` repeats the key 1 instead.
    static QList<QVariantList> rows(int from, int to, int duplicate = 0)
    {
        QList<QVariantList> list;
        for (int n = from; n <= to; ++n)
            list.append({n == duplicate ? 1 : n, QStringLiteral("r%1").arg(n), QByteArray("\x00\x01", 2)});
        return list;
    }

    int count() { return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(); }

    TZQuery insert;
    QString table;
};

TEST_F(PostgresBatch, RowsRunUpToTheFirstFailureInsideATransaction)
{
    conn->startTransaction();
    TZBatchResult result = insert.execBatch(rows(1, 500));
    EXPECT_EQ(result.done, 500);
    EXPECT_EQ(result.rowsAffected, 500);
    EXPECT_FALSE(result.error);

    // The same statement again: row 701 fails, the rows after it do not run.
    result = insert.execBatch(rows(501, 900, 701));
    EXPECT_EQ(result.done, 200);
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
    }
    EXPECT_TRUE(conn->connected());
    conn->rollback();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select 1")).toInt(), 1);   // the connection is in step
}

TEST_F(PostgresBatch, OutsideATransactionEachRowCommitsOnItsOwn)
{
    const TZBatchResult result = insert.execBatch(rows(1, 50, 31));
    EXPECT_EQ(result.done, 30);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(count(), 30);
    EXPECT_EQ(scalar(QStringLiteral("select encode(b, 'hex') from %1 where n = 7").arg(table)).toString(),
              QStringLiteral("0001"));
}

TEST_F(PostgresBatch, LostConnectionComesBackAsTheResultAndClosesTheConnection)
{
    auto killer = server.connection();
    killer->connect();
    const QString pid = scalar(QStringLiteral("select pg_backend_pid()")).toString();
    conn->startTransaction();
    EXPECT_EQ(insert.execBatch(rows(1, 10)).done, 10);
    killer->executeDirect(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    const TZBatchResult result = insert.execBatch(rows(11, 20));
    ASSERT_TRUE(result.error);
    EXPECT_THROW(std::rethrow_exception(result.error), EZSQLConnectionLost);
    EXPECT_FALSE(conn->connected());
}

// Rows held packed: one value of each kind lands as the same value given
// as a QVariant does, whether the rows go one to a statement or grouped.
TEST_F(PostgresBatch, PackedRowsLandAsTheSameValuesAsVariants)
{
    const QString columns = QStringLiteral(
        "k integer, i integer, l bigint, m numeric(14,4), d double precision, t text, b bytea, dt date, "
        "tm time, ts timestamp, f boolean");
    for (const char *name : {"kinds_v", "kinds_p", "kinds_g"}) {
        exec(QStringLiteral("drop table if exists %1").arg(QLatin1String(name)));
        exec(QStringLiteral("create table %1 (%2)").arg(QLatin1String(name), columns));
    }
    const QString values = QStringLiteral("(:k, :i, :l, :m, :d, :t, :b, :dt, :tm, :ts, :f)");
    auto query = [&](const char *name) {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(QStringLiteral("insert into %1 values %2").arg(QLatin1String(name), values));
        return q;
    };
    const QString wide = QStringLiteral("日本語, \"quoted\" and 'single'");
    QList<QVariantList> variantRows;
    TZRowCache cells;
    cells.reset(11);
    // 230 rows: two full groups and a rest; every seventh row all NULL.
    for (int k = 0; k < 230; ++k) {
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, k);
        if (k % 7 == 0) {
            variantRows.append({k, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                QVariant(), QVariant(), QVariant(), QVariant()});
            cells.commitRow();
            continue;
        }
        const QDate date = QDate(2024, 1, 1).addDays(k * 11 - 1200);
        const QTime time = QTime(0, 0).addMSecs(k * 3723001);
        const QString text = k % 2 ? wide : QStringLiteral("plain %1").arg(k);
        const QByteArray bytes("\x00\x01\xff", 3);
        const QByteArray decimal = QByteArray::number(-k * 1000 - 7) + ".25";
        variantRows.append({k, k * 1000, qlonglong(k) << 40, QString::fromLatin1(decimal), k / 8.0, text, bytes, date,
                            time, QDateTime(date, time, Qt::UTC), k % 3 == 0});
        w.setInt64(1, k * 1000);
        w.setInt64(2, qint64(k) << 40);
        w.setDecimalText(3, decimal.constData(), decimal.size());
        w.setDouble(4, k / 8.0);
        w.setUtf16(5, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        w.setBytes(6, bytes.constData(), bytes.size());
        w.setDate(7, date.toJulianDay());
        w.setTime(8, qint64(time.msecsSinceStartOfDay()) * 1000);
        w.setTimestamp(9, date.toJulianDay(), qint64(time.msecsSinceStartOfDay()) * 1000);
        w.setBoolean(10, k % 3 == 0);
        cells.commitRow();
    }
    conn->startTransaction();
    EXPECT_EQ(query("kinds_v")->execBatch(variantRows).done, 230);
    TZBatchResult result = query("kinds_p")->execBatch(cells);
    EXPECT_EQ(result.done, 230);
    EXPECT_EQ(result.rowsAffected, 230);
    EXPECT_FALSE(result.error);
    result = query("kinds_g")->execBatch(cells, 0, true);
    EXPECT_EQ(result.done, 230);
    EXPECT_EQ(result.rowsAffected, 230);
    EXPECT_FALSE(result.error);
    conn->commit();
    for (const char *name : {"kinds_p", "kinds_g"}) {
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ((select * from kinds_v except all select * from %1) "
                                        "union all (select * from %1 except all select * from kinds_v)) x")
                             .arg(QLatin1String(name)))
                      .toInt(),
                  0)
            << name;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(name))).toInt(), 230);
    }
    for (const char *name : {"kinds_v", "kinds_p", "kinds_g"})
        exec(QStringLiteral("drop table %1").arg(QLatin1String(name)));
}

// Grouped rows still give each row its own outcome: a failing row inside a
// group is found by running the batch again row by row, with what the
// transaction held before the batch, so that a row may also clash with an
// earlier row of its own batch.
TEST_F(PostgresBatch, GroupedRowsFailAtTheirOwnRow)
{
    TZRowCache cells;
    cells.reset(3);
    for (int n = 1; n <= 500; ++n) {
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, n == 260 ? 250 : n);   // row 260 repeats the key of row 250
        w.setUtf8(1, "x", 1);
        cells.commitRow();
    }
    conn->startTransaction();
    const TZBatchResult result = insert.execBatch(cells, 0, true);
    EXPECT_EQ(result.done, 259);
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("(n)=(250)"))) << qPrintable(e.message());
    }
    conn->rollback();
    EXPECT_EQ(count(), 0);

    // Without a failure: every row lands, the transaction keeps no savepoint.
    conn->startTransaction();
    const TZBatchResult good = insert.execBatch(cells, 260, true);
    EXPECT_EQ(good.done, 240);
    EXPECT_FALSE(good.error);
    conn->commit();
    EXPECT_EQ(count(), 240);
}

// The grouped INSERT stays prepared on the connection, so that the server
// plans it once: one statement of the session's own, planned generically
// after its first runs; a statement of another text replaces it; one that the
// session let go (DEALLOCATE ALL) is prepared again. The rows land as they
// would have. (A row trigger keeps the table from COPY.)
TEST_F(PostgresBatch, GroupedRowsKeepOnePreparedStatementAcrossBatches)
{
    exec(QStringLiteral("create function %1_row() returns trigger language plpgsql as $$ begin return new; end $$")
             .arg(table));
    exec(QStringLiteral("create trigger %1_row before insert on %1 for each row execute function %1_row()").arg(table));
    auto batch = [&](int from, int to) {
        TZRowCache cells;
        cells.reset(3);
        for (int n = from; n <= to; ++n) {
            IZRowWriter &w = cells.beginRow();
            w.setInt64(0, n);
            w.setUtf8(1, "x", 1);
            cells.commitRow();
        }
        return insert.execBatch(cells, 0, true);
    };
    const QString kept = QStringLiteral("select count(*) || ' ' || coalesce(sum(generic_plans), 0) from "
                                        "pg_prepared_statements where name like 'ol\\_batch\\_group\\_%'");
    conn->startTransaction();
    for (int b = 0; b < 10; ++b) {
        const TZBatchResult r = batch(b * 250 + 1, b * 250 + 250);
        EXPECT_EQ(r.done, 250);
        EXPECT_FALSE(r.error);
    }
    const QStringList once = scalar(kept).toString().split(u' ');
    EXPECT_EQ(once.value(0), QStringLiteral("1"));
    EXPECT_GT(once.value(1).toInt(), 0);

    // The batch that finds its statement gone runs row by row; the next
    // prepares it again.
    exec(QStringLiteral("deallocate all"));
    for (const int from : {2501, 2626}) {
        const TZBatchResult again = batch(from, from + 124);
        EXPECT_EQ(again.done, 125);
        EXPECT_FALSE(again.error);
    }
    EXPECT_EQ(scalar(kept).toString().section(u' ', 0, 0), QStringLiteral("1"));

    TZQuery other;
    other.setConnection(conn.get());
    other.setSQL(QStringLiteral("insert into %1 (n, s) values (:n, :s)").arg(table));
    other.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
    other.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
    TZRowCache two;
    two.reset(2);
    for (int n = 2751; n <= 3000; ++n) {
        IZRowWriter &w = two.beginRow();
        w.setInt64(0, n);
        w.setUtf8(1, "y", 1);
        two.commitRow();
    }
    const TZBatchResult replaced = other.execBatch(two, 0, true);
    EXPECT_EQ(replaced.done, 250);
    EXPECT_FALSE(replaced.error);
    EXPECT_EQ(scalar(kept).toString().section(u' ', 0, 0), QStringLiteral("1"));
    conn->commit();
    EXPECT_EQ(count(), 3000);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where s = 'y'").arg(table)).toInt(), 250);
    exec(QStringLiteral("drop function %1_row() cascade").arg(table));
}

} // namespace

namespace {

// A grouped batch beside the same rows run one to a statement.
class PostgresGroupedBatch : public PostgresFixture
{
protected:
    // The rows run one to a statement go to tables of `schema`, the grouped
    // ones to tables of the same names in `grouped`, so that the servers'
    // messages are alike.
    void setUpSession() override
    {
        makeSchema(QStringLiteral("pgb"));
        grouped = schema + QStringLiteral("_g");
        exec(QStringLiteral("create schema %1").arg(grouped));
    }

    void TearDown() override
    {
        if (conn && conn->connected()) {
            if (conn->inTransaction())
                conn->rollback();
            exec(QStringLiteral("drop schema if exists %1 cascade").arg(grouped));
        }
        PostgresFixture::TearDown();
    }

    QString grouped;

    // Rows 1 … count: n, s = "r<n>", d, and m = n + 1 but for every
    // hundredth row (a key of the next row of its hundred); `bad` changes row
    // `badRow` (1-based).
    enum Bad { None, DuplicateKey, TextTooLong, NullText, NumberOutOfRange, CheckFails };
    static void fill(TZRowCache &cells, int count, Bad bad, int badRow)
    {
        cells.reset(4);
        for (int n = 1; n <= count; ++n) {
            IZRowWriter &w = cells.beginRow();
            const bool here = n == badRow;
            w.setInt64(0, here && bad == DuplicateKey ? 1 : here && bad == NumberOutOfRange ? 3000000000LL : n);
            const QByteArray s = here && bad == TextTooLong ? QByteArray("much too long")
                : here && bad == CheckFails                 ? QByteArray("bad")
                                                            : "r" + QByteArray::number(n % 1000);
            if (here && bad == NullText)
                w.setNull(1);
            else
                w.setUtf8(1, s.constData(), s.size());
            w.setDate(2, QDate(2024, 1, 1).toJulianDay() + n % 366);
            if (n % 100 == 0)
                w.setNull(3);
            else
                w.setInt64(3, n + 1);
            cells.commitRow();
        }
    }

    // An INSERT of the values :n, :s, :d, … named by `columns`, into those
    // columns, or into the table's first columns when `listed` is false.
    std::unique_ptr<TZQuery> insertInto(const QString &table, const QString &columns, bool listed = true)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        QStringList markers;
        for (const QString &column : columns.split(u',', Qt::SkipEmptyParts))
            markers << u':' + column.trimmed();
        q->setSQL(QStringLiteral("insert into %1 %2values (%3)")
                      .arg(table, listed ? u'(' + columns + QStringLiteral(") ") : QString(), markers.join(u',')));
        for (const QString &marker : markers) {
            const QString name = marker.mid(1);
            q->params().paramByName(name).setDataType(name == u's' ? ftWideString
                                                          : name == u'd' ? ftDate
                                                                          : ftInteger);
        }
        return q;
    }

    // Rows of one table missing from the other, either way; -1 when the
    // counts differ.
    int differingRows(const QString &a, const QString &b)
    {
        if (scalar(QStringLiteral("select count(*) from %1").arg(a)).toInt()
            != scalar(QStringLiteral("select count(*) from %1").arg(b)).toInt())
            return -1;
        return scalar(QStringLiteral("select count(*) from ((select * from %1 except all select * from %2) "
                                     "union all (select * from %2 except all select * from %1)) x")
                          .arg(a, b))
            .toInt();
    }

    // Whether the session holds the grouped INSERT prepared for `table`.
    bool groupedInsertPrepared(const QString &table)
    {
        return scalar(QStringLiteral("select count(*) from pg_prepared_statements where name like "
                                     "'ol\\_batch\\_group\\_%' and statement like '%%1 %'")
                          .arg(table))
                   .toInt()
            > 0;
    }

    static QString errorText(const TZBatchResult &result)
    {
        if (!result.error)
            return QString();
        try {
            std::rethrow_exception(result.error);
        } catch (const EZSQLException &e) {
            return e.sqlState() + u' ' + e.message();
        } catch (const EZDatabaseError &e) {
            return e.message();
        }
    }
};

// Each case runs the same 900 rows twice in a transaction of their own: one
// row to a statement, and grouped. Both give the same rows done, count,
// error and table. Grouped, the rows of a plain table go as one COPY per
// batch, and the grouped INSERT is not prepared; tables where COPY would
// land other rows than INSERT does keep the grouped INSERT (or go row by
// row).
TEST_F(PostgresGroupedBatch, GroupedRowsKeepTheOutcomeOfOneRowToAStatement)
{
    enum Path { Copy, Insert, Either };
    struct Case
    {
        const char *name;
        const char *columns;   // of the table beside n, s, d
        const char *after;     // run once the table is made: %1 the table, %2 its bare name
        const char *listed;    // the INSERT's columns
        Bad bad;
        int badRow;
        int done;
        Path path;
    };
    const char *const nsd = "n, s, d";
    const Case cases[] = {
        {"no failure", "", "", nsd, None, 0, 900, Copy},
        {"duplicate key of an earlier row of the batch", "", "", nsd, DuplicateKey, 260, 259, Copy},
        {"text too long", "", "", nsd, TextTooLong, 300, 299, Copy},
        {"NULL for NOT NULL on the first row", "", "", nsd, NullText, 1, 0, Copy},
        {"number out of range on the last row", "", "", nsd, NumberOutOfRange, 900, 899, Copy},
        {"check constraint", ", check (s <> 'bad')", "", nsd, CheckFails, 450, 449, Copy},
        {"defaults, identity and generated values of unlisted columns",
         ", id integer generated by default as identity, k serial, t text default 'x', "
         "g text generated always as (s || '!') stored",
         "", nsd, None, 0, 900, Copy},
        {"no column list", ", m integer", "", "", None, 0, 900, Copy},
        {"a key to another table", ", m integer references %1_keys", "", "n, s, d, m", None, 0, 900, Copy},
        // A row trigger runs per row either way, a statement trigger once
        // per statement: the grouped INSERT keeps it as it was.
        {"a row trigger", "",
         "create function %1_f() returns trigger language plpgsql as $$ begin new.s := upper(new.s); "
         "return new; end $$; create trigger %2_t before insert on %1 for each row execute function %1_f()",
         nsd, DuplicateKey, 500, 499, Insert},
        {"a statement trigger", "",
         "create function %1_f() returns trigger language plpgsql as $$ begin return null; end $$; "
         "create trigger %2_t after insert on %1 for each statement execute function %1_f()",
         nsd, None, 0, 900, Insert},
        // COPY does not see rules.
        {"a rule", "", "create rule %2_r as on insert to %1 where new.n % 7 = 0 do instead nothing", nsd,
         None, 0, 900, Insert},
        {"row-level security", "",
         "alter table %1 enable row level security; alter table %1 force row level security; "
         "create policy %2_p on %1 using (true) with check (true)",
         nsd, None, 0, 900, Insert},
        // INSERT refuses a value for an identity column GENERATED ALWAYS,
        // COPY takes it.
        {"identity column generated always among the columns", ", k integer generated always as identity", "",
         "n, s, d, k", None, 0, 0, Either},
        {"partitioned table", "", "", nsd, DuplicateKey, 260, 259, Insert},
        // A key to a later row of the same statement is found at the end of
        // the statement: only one row to a statement fails where it fails.
        {"a key to a later row of the same table", ", m integer references %1 (n)", "", "n, s, d, m", None, 0, 0,
         Either},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QString single = QStringLiteral("%1.b%2").arg(schema).arg(number);
        const QString groupedTable = QStringLiteral("%1.b%2").arg(grouped).arg(number);
        for (const QString &table : {single, groupedTable}) {
            const bool partitioned = QLatin1String(c.name) == QLatin1String("partitioned table");
            const QString columns = QString::fromLatin1(c.columns).replace(QStringLiteral("%1"), table);
            if (QString::fromLatin1(c.columns).contains(QStringLiteral("_keys"))) {
                exec(QStringLiteral("create table %1_keys (m integer primary key)").arg(table));
                exec(QStringLiteral("insert into %1_keys select generate_series(1, 1000)").arg(table));
            }
            exec(QStringLiteral("create table %1 (n integer primary key, s varchar(5) not null, d date%2)%3")
                     .arg(table, columns, partitioned ? QStringLiteral(" partition by range (n)") : QString()));
            if (partitioned) {
                exec(QStringLiteral("create table %1_low partition of %1 for values from (minvalue) to (500)")
                         .arg(table));
                exec(QStringLiteral("create table %1_high partition of %1 for values from (500) to (maxvalue)")
                         .arg(table));
            }
            if (*c.after)
                exec(QString::fromLatin1(c.after).arg(table, table.section(u'.', 1)));
        }
        TZRowCache cells;
        fill(cells, 900, c.bad, c.badRow);
        TZBatchResult results[2];
        for (int g = 0; g < 2; ++g) {
            const QString table = g ? groupedTable : single;
            auto insert = *c.listed ? insertInto(table, QString::fromLatin1(c.listed))
                                    : insertInto(table, QStringLiteral("n, s, d, m"), false);
            conn->startTransaction();
            results[g] = insert->execBatch(cells, 0, g == 1);
            // A failed row leaves the transaction to be rolled back.
            if (results[g].error)
                conn->rollback();
            else
                conn->commit();
        }
        EXPECT_EQ(results[0].done, c.done);
        EXPECT_EQ(results[1].done, c.done);
        EXPECT_EQ(results[1].rowsAffected, results[0].rowsAffected);
        EXPECT_EQ(errorText(results[1]), errorText(results[0]));
        EXPECT_EQ(c.done < 900, !errorText(results[0]).isEmpty());
        EXPECT_EQ(differingRows(groupedTable, single), 0);
        if (c.path != Either) {
            EXPECT_EQ(groupedInsertPrepared(groupedTable), c.path == Insert);
        }
    }
}

// Texts that COPY's text form writes as escapes, NULL beside the empty
// text, bytes and texts for other column types land as they do one row to
// a statement, in batches of a few rows and of many.
TEST_F(PostgresGroupedBatch, ValuesOfEveryKindLandAsTheyDoOneRowToAStatement)
{
    const char *const texts[] = {"back\\slash", "\\N", "\\.", "tab\there", "new\nline", "carriage\rreturn",
                                 "", "\\", "end\\", "日本語 ä", "  spaces  ", "\"quoted\", 'single'", "\t\n\r\\"};
    const QByteArray bytes("\x00\\\x01\tN\xff", 6);
    TZRowCache cells;
    cells.reset(7);
    const int count = 260;
    for (int n = 0; n < count; ++n) {
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, n);
        const char *text = texts[n % std::size(texts)];
        if (n % 11 == 5)
            w.setNull(1);
        else
            w.setUtf8(1, text, qsizetype(std::strlen(text)));
        const QString wide = QString::fromUtf8(text) + QStringLiteral("∑");
        w.setUtf16(2, reinterpret_cast<const char16_t *>(wide.utf16()), wide.size());
        if (n % 13 == 3)
            w.setNull(3);
        else
            w.setBytes(3, bytes.constData(), n % 7);
        // A text for a bytea column goes through the server's reading of it.
        const QByteArray hex = n % 2 ? QByteArray("\\x41ff") : QByteArray("a\\\\b");
        w.setUtf8(4, hex.constData(), hex.size());
        const QByteArray array = "{\"a\\\\b\",c" + QByteArray::number(n) + "}";
        w.setUtf8(5, array.constData(), array.size());
        w.setDecimalText(6, "-12.5", 5);
        cells.commitRow();
    }
    const QString columns = QStringLiteral("(n integer primary key, t text, w varchar(40), b bytea, h bytea, "
                                           "a text[], x numeric(6,1))");
    const QString single = schema + QStringLiteral(".v"), groupedTable = grouped + QStringLiteral(".v");
    for (const QString &table : {single, groupedTable})
        exec(QStringLiteral("create table %1 %2").arg(table, columns));
    for (int g = 0; g < 2; ++g) {
        TZQuery q;
        q.setConnection(conn.get());
        q.setSQL(QStringLiteral("insert into %1 (n, t, w, b, h, a, x) values (:n, :t, :w, :b, :h, :a, :x)")
                     .arg(g ? groupedTable : single));
        conn->startTransaction();
        // A batch of three rows, then the rest.
        TZRowCache three;
        three.reset(7);
        for (int r = 0; r < 3; ++r) {
            IZRowWriter &w = three.beginRow();
            for (int col = 0; col < 7; ++col)
                cells.cell(r, col).writeTo(w, col);
            three.commitRow();
        }
        TZBatchResult result = q.execBatch(three, 0, g == 1);
        EXPECT_EQ(result.done, 3);
        EXPECT_FALSE(result.error) << errorText(result).toStdString();
        result = q.execBatch(cells, 3, g == 1);
        EXPECT_EQ(result.done, count - 3);
        EXPECT_EQ(result.rowsAffected, count - 3);
        EXPECT_FALSE(result.error) << errorText(result).toStdString();
        conn->commit();
    }
    EXPECT_EQ(differingRows(groupedTable, single), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(groupedTable)).toInt(), count);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where t = '' ").arg(groupedTable)).toInt(),
              scalar(QStringLiteral("select count(*) from %1 where t = '' ").arg(single)).toInt());
    EXPECT_EQ(scalar(QStringLiteral("select encode(b, 'hex') from %1 where n = 4").arg(groupedTable)).toString(),
              QStringLiteral("005c0109"));
    EXPECT_FALSE(groupedInsertPrepared(groupedTable));

    // Bytes for a text column are read by the server as the text's binary
    // form: such a batch keeps the grouped INSERT.
    const QString bytesToText = schema + QStringLiteral(".v_bytes");
    exec(QStringLiteral("create table %1 (n integer, t text)").arg(bytesToText));
    TZRowCache raw;
    raw.reset(2);
    for (int n = 0; n < 200; ++n) {
        IZRowWriter &w = raw.beginRow();
        w.setInt64(0, n);
        w.setBytes(1, "a\\b", 3);
        raw.commitRow();
    }
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("insert into %1 (n, t) values (:n, :t)").arg(bytesToText));
    conn->startTransaction();
    const TZBatchResult result = q.execBatch(raw, 0, true);
    conn->commit();
    EXPECT_EQ(result.done, 200);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where t = 'a\\b'").arg(bytesToText)).toInt(), 200);
    EXPECT_TRUE(groupedInsertPrepared(bytesToText));
}

// A COPY stopped by the server (a cancel) ends the batch with the server's
// error, the rows of the batch undone and the transaction still usable; a
// connection lost during the COPY comes back as such.
TEST_F(PostgresGroupedBatch, AStoppedOrLostCopyEndsTheBatch)
{
    const QString table = schema + QStringLiteral(".slow");
    exec(QStringLiteral("create function %1_check(n integer) returns boolean language plpgsql as "
                        "$$ begin if n = 450 then perform pg_sleep(30); end if; return true; end $$")
             .arg(table));
    exec(QStringLiteral("create table %1 (n integer primary key check (%1_check(n)), s varchar(5), d date, m integer)")
             .arg(table));
    TZRowCache cells;
    fill(cells, 900, None, 0);
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost" : "cancelled");
        auto other = server.connection();
        other->connect();
        const QString pid = scalar(QStringLiteral("select pg_backend_pid()")).toString();
        auto insert = insertInto(table, QStringLiteral("n, s, d, m"));
        conn->startTransaction();
        exec(QStringLiteral("insert into %1 (n) values (0)").arg(table));
        std::thread stopper([&] {
            TZQuery q;
            q.setConnection(other.get());
            q.setSQL(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and wait_event = 'PgSleep'")
                         .arg(pid));
            for (int tries = 0; tries < 1000; ++tries) {
                q.open();
                const bool sleeping = q.field(0).value().toInt() > 0;
                q.close();
                if (sleeping)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const QString stop = lose ? QStringLiteral("pg_terminate_backend") : QStringLiteral("pg_cancel_backend");
            other->executeDirect(QStringLiteral("select %1(%2)").arg(stop, pid));
        });
        const TZBatchResult result = insert->execBatch(cells, 0, true);
        stopper.join();
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.done, 0);
        if (lose) {
            EXPECT_THROW(std::rethrow_exception(result.error), EZSQLConnectionLost);
            EXPECT_FALSE(conn->connected());
        } else {
            EXPECT_EQ(errorText(result).left(5), QStringLiteral("57014"));
            // The row before the batch is still there, the batch's are not.
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
            conn->rollback();
            EXPECT_EQ(scalar(QStringLiteral("select 1")).toInt(), 1);
        }
    }
}

} // namespace
