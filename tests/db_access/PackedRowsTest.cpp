#include "tests/db_access/FakeFixture.h"
#include "tests/db_access/SqliteFixture.h"

#include "db/access/ZLocalSort.h"
#include "db/access/ZQuery.h"

#include <QDateTime>

#include <algorithm>

namespace {

class PackedRows : public FakeFixture
{
};

// Sorting and filtering read the packed rows; the order must be the one the
// values themselves give, with long, wide and non-ASCII texts and NULLs.
TEST_F(PackedRows, SortAndFilterOnHeldRows)
{
    TZFakeResult r;
    TZColumnDesc id, text, amount, stamp;
    id.label = QStringLiteral("ID");
    id.sqlType = stLong;
    text.label = QStringLiteral("TEXT");
    text.sqlType = stUnicodeString;
    amount.label = QStringLiteral("AMOUNT");
    amount.sqlType = stBigDecimal;
    stamp.label = QStringLiteral("STAMP");
    stamp.sqlType = stTimestamp;
    r.columns = {id, text, amount, stamp};
    const QStringList texts = {QStringLiteral("beta"), QStringLiteral("Alpha"), QString(3000, u'z'),
                               QStringLiteral("漢字"), QStringLiteral("Ärger"), QStringLiteral("alpha"),
                               QString(40, u'm') + QStringLiteral("!"), QString()};
    const int rows = 2100;
    for (int i = 0; i < rows; ++i) {
        const QVariant t = i % 9 == 8 ? QVariant() : QVariant(texts[i % texts.size()]);
        const QVariant a = i % 5 == 4 ? QVariant() : QVariant(QStringLiteral("%1.%2").arg(1000 - i % 300).arg(i % 7));
        r.rows.append({qlonglong(i), t, a,
                       QDateTime(QDate(2024, 1, 1).addDays(i % 13), QTime(i % 24, 0), Qt::UTC)});
    }
    server->setResult(QStringLiteral("rows"), r);
    conn->connect();
    TZQuery query;
    query.setConnection(conn.get());
    query.setSQL(QStringLiteral("rows"));
    query.open();
    query.fetchUpTo(-1);

    const TFieldType types[] = {ftLargeint, ftWideString, ftFMTBcd, ftDateTime};
    for (int column : {1, 2, 3}) {
        for (const bool descending : {false, true}) {
            query.setIndexFieldNames(QStringLiteral("\"%1\" %2;\"ID\"")
                                         .arg(query.field(column).fieldName(),
                                              descending ? QStringLiteral("DESC") : QStringLiteral("ASC")));
            QList<int> order(rows);
            for (int i = 0; i < rows; ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = TZLocalSort::compareValues(r.rows[a][column], r.rows[b][column], types[column]);
                return descending ? c > 0 : c < 0;
            });
            QList<int> got;
            for (query.first(); !query.eof(); query.next())
                got.append(int(query.field(0).value().toLongLong()));
            ASSERT_EQ(got, order) << "column " << column << (descending ? " DESC" : " ASC");
        }
    }
    query.setIndexFieldNames(QString());

    query.setFilter(QStringLiteral("TEXT = '漢字'"));
    query.setFiltered(true);
    int expected = 0;
    for (int i = 0; i < rows; ++i)
        expected += r.rows[i][1] == QVariant(QStringLiteral("漢字")) ? 1 : 0;
    EXPECT_EQ(query.recordCount(), expected);
    query.setFilter(QStringLiteral("TEXT = '%1'").arg(QString(3000, u'z')));
    EXPECT_GT(query.recordCount(), 0);
    for (query.first(); !query.eof(); query.next())
        EXPECT_EQ(query.field(1).value().toString().size(), 3000);
    query.setFilter(QStringLiteral("TEXT is null"));
    EXPECT_EQ(query.recordCount(), rows / 9);
    // An edited row is found by its new value.
    query.setFiltered(false);
    query.setRecNo(10);
    query.field(1).setValue(QStringLiteral("edited"));
    query.setFilter(QStringLiteral("TEXT = 'edited'"));
    query.setFiltered(true);
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.field(0).value().toLongLong(), 9);
}

class PackedSqliteRows : public SqliteFixture
{
};

// Every column kind, with NULLs, long and wide texts and binary values, read
// from a real file into the data set and back out of it.
TEST_F(PackedSqliteRows, EveryColumnKindRoundTrips)
{
    exec(QStringLiteral("create table t (id integer primary key, b boolean, i integer, r real, d numeric(12,2), "
                        "s varchar(20), m text, x blob, dd date, tt time, ts datetime)"));
    exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 2999) "
        "insert into t select i, "
        "case when i % 11 = 0 then null else i % 2 end, "
        "case when i % 12 = 0 then null else i * 1000003 - 1500000000 end, "
        "case when i % 13 = 0 then null else i / 8.0 end, "
        "case when i % 14 = 0 then null else (i * 7) / 100.0 end, "
        "case when i % 15 = 0 then null when i % 2 = 0 then 'row ' || i else '漢字テキスト' || i end, "
        "case when i % 16 = 0 then null else replace(hex(zeroblob(10 + (i * 37) % 4000)), '00', 'm') || i end, "
        "case when i % 17 = 0 then null else cast(zeroblob(i % 3000) || x'00ff' as blob) end, "
        "case when i % 18 = 0 then null else date('2000-01-01', '+' || i || ' days') end, "
        "case when i % 19 = 0 then null else time('00:00:00', '+' || i || ' seconds') || '.000001' end, "
        "case when i % 20 = 0 then null else datetime('2020-01-01', '+' || i || ' minutes') || '.' || "
        "substr('000000' || (i * 7919 % 1000000), -6) end from n"));
    auto q = open(QStringLiteral("select * from t order by id"));
    q->fetchUpTo(-1);
    ASSERT_EQ(q->recordCount(), 3000);
    for (int row = 1; row <= 3000; row += 7) {
        q->setRecNo(row);
        const int i = row - 1;
        SCOPED_TRACE(i);
        auto orNull = [](bool null, const QVariant &v) { return null ? QVariant() : v; };
        EXPECT_EQ(q->field(0).value(), QVariant(qlonglong(i)));
        EXPECT_EQ(q->field(1).value(), orNull(i % 11 == 0, i % 2 == 1));
        EXPECT_EQ(q->field(2).value(), orNull(i % 12 == 0, qlonglong(i) * 1000003 - 1500000000));
        EXPECT_EQ(q->field(3).value(), orNull(i % 13 == 0, i / 8.0));
        EXPECT_EQ(q->field(4).isNull(), i % 14 == 0);
        if (i % 14 != 0) {
            EXPECT_DOUBLE_EQ(q->field(4).value().toString().toDouble(), i * 7 / 100.0);
        }
        EXPECT_EQ(q->field(5).value(),
                  orNull(i % 15 == 0, i % 2 == 0 ? QStringLiteral("row %1").arg(i)
                                                 : QStringLiteral("漢字テキスト%1").arg(i)));
        EXPECT_EQ(q->field(6).value(), orNull(i % 16 == 0, QString(10 + (i * 37) % 4000, u'm') + QString::number(i)));
        EXPECT_EQ(q->field(7).isNull(), i % 17 == 0);
        if (i % 17 != 0) {
            EXPECT_EQ(q->field(7).asBytes(), QByteArray(i % 3000, '\0') + QByteArray("\x00\xff", 2));
        }
        EXPECT_EQ(q->field(8).value(), orNull(i % 18 == 0, QDate(2000, 1, 1).addDays(i)));
        EXPECT_EQ(q->field(9).isNull(), i % 19 == 0);
        if (i % 19 != 0) {
            EXPECT_EQ(q->field(9).value(), QVariant(QTime(0, 0).addSecs(i)));
            EXPECT_EQ(q->field(9).cell().microsecondsOfDay(), qint64(i) * 1'000'000 + 1);
            EXPECT_EQ(timeOfDayText(q->field(9).cell().microsecondsOfDay()),
                      QTime(0, 0).addSecs(i).toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(".000001"));
        }
        EXPECT_EQ(q->field(10).isNull(), i % 20 == 0);
        if (i % 20 != 0) {
            // The QVariant keeps milliseconds; the cell keeps the microseconds.
            const qint64 us = i * 7919 % 1000000;
            const QDateTime minute = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60LL * i);
            EXPECT_EQ(q->field(10).value(), QVariant(minute.addMSecs(us / 1000)));
            const TZTimestamp full = q->field(10).cell().timestamp();
            EXPECT_EQ(full, (TZTimestamp{minute.date().toJulianDay(),
                                         qint64(minute.time().msecsSinceStartOfDay()) * 1000 + us}));
            QString fraction = QStringLiteral("%1").arg(us, 6, 10, QLatin1Char('0'));
            while (fraction.endsWith(u'0'))
                fraction.chop(1);
            EXPECT_EQ(full.toText(), minute.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                         + (fraction.isEmpty() ? QString() : u'.' + fraction));
        }
    }
}

} // namespace
