// Grouped batches on MariaDB: rows of an INSERT … VALUES go many to a
// statement where that keeps each row's outcome, and each row has the
// outcome a run of one row to a statement gives it, failing rows included.
#include "tests/db_access_mysql/MySQLFixture.h"

#include "db/access/ZRowCache.h"

#include <QDate>

#include <functional>

namespace {

class MySQLBatch : public MySQLFixture
{
protected:
    // The rows 1 … count: n, s = "r<n>", d, and with `padding` a text of
    // 200 characters; `bad` changes row `badRow` (1-based).
    enum Bad { None, DuplicateKey, TextTooLong, NullText, NumberOutOfRange };
    static void fill(TZRowCache &cells, int count, Bad bad, int badRow, bool padding = false)
    {
        cells.reset(padding ? 4 : 3);
        for (int n = 1; n <= count; ++n) {
            IZRowWriter &w = cells.beginRow();
            const bool here = n == badRow;
            w.setInt64(0, here && bad == DuplicateKey ? 1 : here && bad == NumberOutOfRange ? 3000000000LL : n);
            const QByteArray s = here && bad == TextTooLong ? QByteArray("much too long") : "r" + QByteArray::number(n % 1000);
            if (here && bad == NullText)
                w.setNull(1);
            else
                w.setUtf8(1, s.constData(), s.size());
            w.setDate(2, QDate(2024, 1, 1).toJulianDay() + n % 366);
            if (padding) {
                const QByteArray p = QByteArray(200, char('a' + n % 26));
                w.setUtf8(3, p.constData(), p.size());
            }
            cells.commitRow();
        }
    }

    std::unique_ptr<TZQuery> insertInto(const QString &table, bool padding = false)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(padding ? QStringLiteral("insert into %1 (n, s, d, p) values (:n, :s, :d, :p)").arg(table)
                          : QStringLiteral("insert into %1 (n, s, d) values (:n, :s, :d)").arg(table));
        if (padding)
            q->params().paramByName(QStringLiteral("p")).setDataType(ftWideString);
        q->params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
        q->params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
        q->params().paramByName(QStringLiteral("d")).setDataType(ftDate);
        return q;
    }

    QStringList rowsOf(const QString &table)
    {
        QStringList rows;
        auto q = open(QStringLiteral("select n, s, d from %1 order by n").arg(table));
        for (; !q->eof(); q->next())
            rows << q->field(0).asString() + u'|' + q->field(1).asString() + u'|' + q->field(2).asString();
        return rows;
    }

    // INSERT statements the session ran so far.
    qint64 insertsRun()
    {
        return scalar(QStringLiteral("select sum(variable_value) from information_schema.session_status "
                                     "where variable_name in ('COM_INSERT', 'COM_INSERT_SELECT')"))
            .toLongLong();
    }

    // Executions of prepared statements the session ran so far.
    qint64 preparedRun()
    {
        return scalar(QStringLiteral("select variable_value from information_schema.session_status "
                                     "where variable_name = 'COM_STMT_EXECUTE'"))
            .toLongLong();
    }

    static QString errorText(const TZBatchResult &result)
    {
        if (!result.error)
            return QString();
        try {
            std::rethrow_exception(result.error);
        } catch (const EZSQLException &e) {
            return QString::number(e.errorCode()) + u' ' + e.message();
        } catch (const EZDatabaseError &e) {
            return e.message();
        }
    }
};

// Each case runs the same rows twice in one transaction: one row to a
// statement, and grouped. Both give the same rows done, count, error and
// table; the rows go together where the table and the session allow it.
// Rows of some 230 bytes make several statements of a batch, so that a
// failure may come in a later one.
TEST_F(MySQLBatch, GroupedRowsKeepTheOutcomeOfOneRowToAStatement)
{
    struct Case
    {
        const char *name;
        const char *engine;
        const char *sqlMode;
        Bad bad;
        int badRow;
        int done;
        bool grouped;
        bool padding = false;
    };
    const char *const strict = "STRICT_TRANS_TABLES";
    const Case cases[] = {
        {"no failure", "InnoDB", strict, None, 0, 900, true},
        {"duplicate key of an earlier row of the batch", "InnoDB", strict, DuplicateKey, 260, 259, true},
        {"text too long", "InnoDB", strict, TextTooLong, 300, 299, true},
        {"NULL for NOT NULL on the first row", "InnoDB", strict, NullText, 1, 0, true},
        {"number out of range on the last row", "InnoDB", strict, NumberOutOfRange, 900, 899, true},
        {"several statements: no failure", "InnoDB", strict, None, 0, 900, true, true},
        {"several statements: duplicate key in a later one", "InnoDB", strict, DuplicateKey, 700, 699, true, true},
        {"several statements: text too long in the first", "InnoDB", strict, TextTooLong, 30, 29, true, true},
        // A statement of several rows is not undone on MyISAM, and takes a
        // text too long in its later rows with a warning.
        {"MyISAM: text too long", "MyISAM", strict, TextTooLong, 300, 299, false},
        // Without a strict mode a NULL for NOT NULL in a statement of several
        // rows becomes the column's default; alone it fails.
        {"no strict mode: NULL for NOT NULL", "InnoDB", "", NullText, 300, 299, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(c.sqlMode)));
        for (const char *table : {"b_single", "b_grouped"}) {
            exec(QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
            exec(QStringLiteral("create table %1 (n integer primary key, s varchar(5) not null, d date, p text) "
                                "engine=%2")
                     .arg(QLatin1String(table), QLatin1String(c.engine)));
        }
        TZRowCache cells;
        fill(cells, 900, c.bad, c.badRow, c.padding);
        TZBatchResult results[2];
        qint64 statements[2];
        for (int grouped = 0; grouped < 2; ++grouped) {
            auto insert = insertInto(QLatin1String(grouped ? "b_grouped" : "b_single"), c.padding);
            conn->startTransaction();
            const qint64 before = insertsRun();
            results[grouped] = insert->execBatch(cells, 0, grouped == 1);
            statements[grouped] = insertsRun() - before;
            conn->commit();
        }
        EXPECT_EQ(results[0].done, c.done);
        EXPECT_EQ(results[1].done, c.done);
        EXPECT_EQ(results[1].rowsAffected, results[0].rowsAffected);
        EXPECT_EQ(errorText(results[1]), errorText(results[0]));
        EXPECT_EQ(c.bad != None, !errorText(results[0]).isEmpty());
        EXPECT_EQ(rowsOf(QStringLiteral("b_grouped")), rowsOf(QStringLiteral("b_single")));
        EXPECT_EQ(rowsOf(QStringLiteral("b_single")).size(), c.done);
        // Grouped, the rows go some hundreds to a statement; when one fails,
        // its rows run again one to a statement up to the failing one.
        if (!c.grouped)
            EXPECT_EQ(statements[1], statements[0]);
        else if (c.bad == None)
            EXPECT_LT(statements[1] * 10, statements[0]);
        else
            EXPECT_LE(statements[1], statements[0] + 1);
        if (c.padding)
            EXPECT_EQ(scalar(QStringLiteral("select count(distinct p) from b_grouped")).toInt(), qMin(c.done, 26));
    }
}

// A table with a trigger, or a text that is more than one plain row of
// VALUES, runs one row to a statement.
TEST_F(MySQLBatch, OnlyPlainInsertsIntoTablesWithoutTriggersAreGrouped)
{
    exec(QStringLiteral("create table b (n integer primary key, s varchar(5) not null, d date) engine=InnoDB"));
    exec(QStringLiteral("create table b_log (n integer)"));
    exec(QStringLiteral("create table b_trig like b"));
    exec(QStringLiteral("create trigger b_trig_log after insert on b_trig for each row insert into b_log values (new.n)"));
    TZRowCache cells;
    fill(cells, 50, None, 0);
    struct Case
    {
        const char *sql;
        bool grouped;
    };
    const Case cases[] = {
        {"insert into b (n, s, d) values (:n, :s, :d)", true},
        {"INSERT INTO `b` VALUES (:n, :s, :d);", true},
        {"insert into b_trig (n, s, d) values (:n, :s, :d)", false},
        {"insert into b (n, s, d) values (:n, :s, :d) on duplicate key update s = 'x'", false},
        {"insert into b (n, s, d) select :n, :s, :d", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        exec(QStringLiteral("delete from b"));
        exec(QStringLiteral("delete from b_trig"));
        TZQuery q;
        q.setConnection(conn.get());
        q.setSQL(QString::fromLatin1(c.sql));
        q.params().paramByName(QStringLiteral("n")).setDataType(ftInteger);
        q.params().paramByName(QStringLiteral("s")).setDataType(ftWideString);
        q.params().paramByName(QStringLiteral("d")).setDataType(ftDate);
        const qint64 before = insertsRun();
        const TZBatchResult result = q.execBatch(cells, 0, true);
        const qint64 statements = insertsRun() - before;
        EXPECT_EQ(result.done, 50);
        EXPECT_FALSE(result.error) << errorText(result).toStdString();
        EXPECT_EQ(result.rowsAffected, 50);
        if (c.grouped)
            EXPECT_EQ(statements, 1);
        else
            EXPECT_GE(statements, 50);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from b_log")).toInt(), 50);
}

// Values of every kind land grouped as they land one row to a statement
// (where a value is written into the text, both write it alike).
TEST_F(MySQLBatch, ValuesOfEveryKindLandAsTheyDoOneRowToAStatement)
{
    const char *const columns = "k integer primary key, i bigint, u bigint unsigned, f double, b boolean, d date, "
                                "t time(6), ts datetime(6), m decimal(12,3), s text, w text, x blob";
    for (const char *table : {"kinds_single", "kinds_grouped"})
        exec(QStringLiteral("create table %1 (%2) engine=InnoDB").arg(QLatin1String(table), QLatin1String(columns)));
    const TZSQLType types[] = {stInteger, stLong, stULong, stDouble, stBoolean, stDate,
                               stTime, stTimestamp, stBigDecimal, stString, stUnicodeString, stBytes};
    const char *const texts[] = {"it's", "back\\slash", "\"q\"", "ünï ✓", "", "tab\there"};
    const qint64 day = QDate(2024, 2, 29).toJulianDay();
    TZRowCache cells;
    cells.reset(12);
    for (int n = 0; n < 60; ++n) {
        IZRowWriter &w = cells.beginRow();
        w.setInt64(0, n);
        const bool null = n % 11 == 5;
        if (null) {
            for (int c = 1; c < 12; ++c)
                w.setNull(c);
        } else {
            w.setInt64(1, (n % 2 ? -1 : 1) * (qint64(1) << (n % 63)));
            w.setUInt64(2, ~quint64(0) - quint64(n));
            w.setDouble(3, n / 7.0);
            w.setBoolean(4, n % 2);
            w.setDate(5, day + n * 401);
            w.setTime(6, qint64(n) * 1234567891LL % 86400000000LL);
            w.setTimestamp(7, day - n, qint64(n) * 987654321LL % 86400000000LL);
            const QByteArray decimal = QByteArray::number(n * 1234) + '.' + QByteArray::number(n % 10) + "25";
            w.setDecimalText(8, decimal.constData(), decimal.size());
            const QByteArray text = texts[n % 6];
            w.setUtf8(9, text.constData(), text.size());
            const QString wide = QString::fromUtf8(texts[(n + 1) % 6]);
            w.setUtf16(10, reinterpret_cast<const char16_t *>(wide.utf16()), wide.size());
            const char bytes[] = {char(n), '\0', '\'', '\\', char(0xff)};
            w.setBytes(11, bytes, sizeof bytes);
        }
        cells.commitRow();
    }
    for (int grouped = 0; grouped < 2; ++grouped) {
        TZQuery q;
        q.setConnection(conn.get());
        q.setSQL(QStringLiteral("insert into %1 values (:k, :i, :u, :f, :b, :d, :t, :ts, :m, :s, :w, :x)")
                     .arg(QLatin1String(grouped ? "kinds_grouped" : "kinds_single")));
        for (int p = 0; p < 12; ++p) {
            q.params()[p].setDataType(fieldTypeOfSqlType(types[p]));
            q.params()[p].setSqlType(types[p]);
        }
        conn->startTransaction();
        const qint64 before = insertsRun();
        const TZBatchResult result = q.execBatch(cells, 0, grouped == 1);
        EXPECT_EQ(insertsRun() - before <= 2, grouped == 1);
        conn->commit();
        EXPECT_EQ(result.done, 60);
        EXPECT_FALSE(result.error) << errorText(result).toStdString();
    }
    const QString all = QStringLiteral("k, i, u, f, b, d, t, ts, m, s, w, hex(x)");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select %1 from kinds_single union select %1 from kinds_grouped) x")
                         .arg(all))
                  .toInt(),
              60);
}

// Values at the edges of their kinds, one column each: grouped rows give the
// rows done, the count, the error and the stored bytes that one row to a
// statement gives, values that the server could read otherwise sent alone.
// The grouped run needs far fewer statements than rows where every value
// has a form that groups.
TEST_F(MySQLBatch, EdgeValuesKeepTheOutcomeOfOneRowToAStatement)
{
    using Put = std::function<void(IZRowWriter &)>;
    const auto text = [](QByteArray t) { return Put([t](IZRowWriter &w) { w.setUtf8(1, t.constData(), t.size()); }); };
    const auto wide = [](QString t) {
        return Put([t](IZRowWriter &w) { w.setUtf16(1, reinterpret_cast<const char16_t *>(t.utf16()), t.size()); });
    };
    const auto decimal = [](QByteArray t) {
        return Put([t](IZRowWriter &w) { w.setDecimalText(1, t.constData(), t.size()); });
    };
    const auto real = [](double d) { return Put([d](IZRowWriter &w) { w.setDouble(1, d); }); };
    const auto whole = [](qint64 i) { return Put([i](IZRowWriter &w) { w.setInt64(1, i); }); };
    const auto unsignedWhole = [](quint64 u) { return Put([u](IZRowWriter &w) { w.setUInt64(1, u); }); };
    const auto bytes = [](QByteArray b) { return Put([b](IZRowWriter &w) { w.setBytes(1, b.constData(), b.size()); }); };
    const auto stamp = [](QDate d, qint64 us) {
        return Put([d, us](IZRowWriter &w) { w.setTimestamp(1, d.toJulianDay(), us); });
    };
    const Put null = [](IZRowWriter &w) { w.setNull(1); };
    const QByteArray nul("a\0b", 3);
    struct Case
    {
        const char *name;
        const char *column;
        TZSQLType type;
        std::vector<Put> values;   // three times over: the failing value comes at its first place
        int done;
        bool grouped;   // every value has a form that groups: false where a value of another form starts a group
        const char *sqlMode = "STRICT_TRANS_TABLES";
    };
    const Case cases[] = {
        {"doubles with and without exponents, stored as numbers", "double", stDouble,
         {real(1 / 7.0), real(1e-7), real(-0.0), real(1e300), real(0.5), null, real(-2.5e-300)}, 21, false},
        {"doubles stored as texts keep their digits", "varchar(40)", stDouble,
         {real(0.1), real(1e-7), real(123456789.125), real(1e22), null}, 15, false},
        {"decimal texts with and without points", "decimal(20,4)", stBigDecimal,
         {decimal("5"), decimal("5.5"), decimal("-0.00005"), decimal("+12"), decimal(".5"), decimal("7."), null}, 21,
         true},
        {"a decimal rounded on storing", "decimal(6,1)", stBigDecimal, {decimal("0.05"), decimal("0.04999"), decimal("1e2")},
         9, false},
        {"a text with blanks for a number, then not a number", "integer", stInteger,
         {text("1"), text(" 7 "), text("2"), text("abc")}, 3, true},
        {"a number out of range in an integer column", "integer", stInteger,
         {whole(1), decimal("2147483648"), whole(3)}, 1, true},
        {"an unsigned number too large for a signed column", "bigint", stLong,
         {whole(-1), unsignedWhole(~quint64(0))}, 1, true},
        {"more digits than a decimal holds", "decimal(65,0)", stBigDecimal,
         {decimal("1"), decimal(QByteArray(66, '9')), decimal("2")}, 1, true},
        {"texts: empty, four-byte characters, NUL, quotes and backslashes", "text", stString,
         {text(""), text("\xf0\x9f\x98\x80 smile"), text(nul), text("it's \\ \"q\""), wide(QStringLiteral("\u00e9t\u00e9 \U0001F600")), null}, 18, true},
        {"a text too long for four-byte characters", "varchar(3)", stString,
         {text("abc"), wide(QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600"))}, 1, true},
        {"bytes in a blob and bytes for a number", "blob", stBytes, {bytes(nul), bytes(QByteArray("\xff\x00'", 3)), null}, 9,
         true},
        {"bytes for a numeric parameter", "bigint", stLong, {whole(4), bytes("A"), whole(5)}, 1, true},
        {"time stamps with fractions", "datetime(6)", stTimestamp,
         {stamp(QDate(2024, 2, 29), 86399999999LL), stamp(QDate(1, 1, 1), 1), stamp(QDate(9999, 12, 31), 123456789)}, 9,
         true},
        {"a zero date in a strict mode without zero dates", "date", stString,
         {text("2024-01-02"), text("0000-00-00"), text("2024-01-03")}, 1, true, "STRICT_TRANS_TABLES,NO_ZERO_DATE"},
        {"a zero date where zero dates are allowed", "date", stString, {text("2024-01-02"), text("0000-00-00")}, 6, true},
        {"rows larger than a group together", "longtext", stString,
         {text(QByteArray(400000, 'x')), text(QByteArray(700000, 'y')), text("short")}, 9, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(c.sqlMode)));
        TZRowCache cells;
        cells.reset(2);
        const int count = int(c.values.size()) * 3;
        for (int n = 0; n < count; ++n) {
            IZRowWriter &w = cells.beginRow();
            w.setInt64(0, n);
            c.values[size_t(n) % c.values.size()](w);
            cells.commitRow();
        }
        // Both runs go to a table of the same name, which the server's errors name.
        const auto stored = [&] {
            QStringList rows;
            auto q = open(QStringLiteral("select k, hex(concat(v)) from e order by k"));
            for (; !q->eof(); q->next())
                rows << q->field(0).asString() + u'|' + (q->field(1).isNull() ? QStringLiteral("NULL") : q->field(1).asString());
            return rows;
        };
        TZBatchResult results[2];
        qint64 statements[2];
        qint64 prepared = 0;   // executions of prepared statements, grouped
        QStringList rows[2];
        for (int grouped = 0; grouped < 2; ++grouped) {
            exec(QStringLiteral("drop table if exists e"));
            exec(QStringLiteral("create table e (k integer primary key, v %1) engine=InnoDB").arg(QLatin1String(c.column)));
            TZQuery q;
            q.setConnection(conn.get());
            q.setSQL(QStringLiteral("insert into e (k, v) values (:k, :v)"));
            q.params()[0].setDataType(ftInteger);
            q.params()[1].setDataType(fieldTypeOfSqlType(c.type));
            q.params()[1].setSqlType(c.type);
            conn->startTransaction();
            const qint64 before = insertsRun();
            const qint64 executionsBefore = preparedRun();
            results[grouped] = q.execBatch(cells, 0, grouped == 1);
            statements[grouped] = insertsRun() - before;
            if (grouped)
                prepared = preparedRun() - executionsBefore;
            conn->commit();
            rows[grouped] = stored();
        }
        EXPECT_EQ(results[0].done, c.done) << errorText(results[0]).toStdString();
        EXPECT_EQ(results[1].done, c.done);
        EXPECT_EQ(results[1].rowsAffected, results[0].rowsAffected);
        EXPECT_EQ(errorText(results[1]), errorText(results[0]));
        EXPECT_EQ(rows[1], rows[0]);
        EXPECT_EQ(rows[0].size(), c.done);
        // The server takes the groups as arrays of values of a prepared INSERT.
        if (c.done == count && c.grouped) {
            EXPECT_LE(statements[1] * 3, statements[0]);
            EXPECT_GE(prepared, 1);
            EXPECT_LE(prepared, statements[1]);
        } else if (c.done == count) {
            EXPECT_LT(statements[1], statements[0]);
        }
    }
}

// The INSERT prepared for grouped rows stays for the next batches; when its
// query goes while a streamed result is being read, the server is told to
// drop it only once those rows are read, which stay whole.
TEST_F(MySQLBatch, APreparedInsertGoesWithoutDisturbingAStreamedResult)
{
    exec(QStringLiteral("create table b (n integer primary key, s varchar(5) not null, d date) engine=InnoDB"));
    const auto closed = [&] {
        return scalar(QStringLiteral("select variable_value from information_schema.session_status "
                                     "where variable_name = 'COM_STMT_CLOSE'"))
            .toLongLong();
    };
    const qint64 closedBefore = closed();
    TZRowCache cells;
    fill(cells, 50, None, 0);
    auto insert = insertInto(QStringLiteral("b"));
    const qint64 preparedBefore = preparedRun();
    for (int batch = 0; batch < 3; ++batch) {
        exec(QStringLiteral("delete from b"));
        const TZBatchResult result = insert->execBatch(cells, 0, true);
        EXPECT_EQ(result.done, 50);
        EXPECT_FALSE(result.error) << errorText(result).toStdString();
    }
    EXPECT_EQ(preparedRun() - preparedBefore, 3);
    EXPECT_EQ(closed(), closedBefore);

    TZQuery rows;
    rows.setConnection(conn.get());
    rows.properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
    rows.setSQL(QStringLiteral("select seq from seq_1_to_5000"));
    rows.open();
    EXPECT_GE(rows.fetchUpTo(10), 10);
    insert.reset();
    EXPECT_EQ(rows.fetchUpTo(-1), 5000);
    rows.setRecNo(5000);
    EXPECT_EQ(rows.field(0).value().toInt(), 5000);
    EXPECT_EQ(closed(), closedBefore + 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from b")).toInt(), 50);
}

} // namespace
