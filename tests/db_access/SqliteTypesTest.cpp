#include "tests/db_access/SqliteFixture.h"

#include "db/access/ZExceptions.h"

#include <QDateTime>

#include <limits>

namespace {

class SqliteTypes : public SqliteFixture
{
};

struct TypeCase
{
    const char *declared;
    const char *literal;      // stored value, as SQL
    TZSQLType sqlType;
    TFieldType fieldType;
    QVariant expected;        // held value
    const char *text;         // asString with invariant settings
};

TEST_F(SqliteTypes, DeclaredTypesAndStorageClassesMapToFieldsAndValues)
{
    const QDateTime stamp(QDate(2024, 12, 31), QTime(23, 59, 58, 500), Qt::UTC);
    const TypeCase cases[] = {
        {"INTEGER", "-9007199254740993", stLong, ftLargeint, qlonglong(-9007199254740993LL), "-9007199254740993"},
        {"INT", "7", stLong, ftLargeint, qlonglong(7), "7"},
        {"SMALLINT", "-5", stSmall, ftSmallint, qlonglong(-5), "-5"},
        {"BOOLEAN", "1", stBoolean, ftBoolean, true, "True"},
        {"REAL", "2.5", stDouble, ftFloat, 2.5, "2.5"},
        {"DOUBLE PRECISION", "0.1", stDouble, ftFloat, 0.1, "0.1"},
        {"NUMERIC(10,2)", "1234.5", stBigDecimal, ftFMTBcd, QStringLiteral("1234.5"), "1234.5"},
        {"DECIMAL(18,4)", "'1234.5678'", stBigDecimal, ftFMTBcd,
         QStringLiteral("1234.5678"), "1234.5678"},
        {"NUMERIC", "42", stBigDecimal, ftFMTBcd, QStringLiteral("42"), "42"},
        // A REAL in a decimal column never shows an exponent.
        {"NUMERIC", "1e20", stBigDecimal, ftFMTBcd, QStringLiteral("100000000000000000000"), "100000000000000000000"},
        {"NUMERIC", "1.5e-7", stBigDecimal, ftFMTBcd, QStringLiteral("0.00000015"), "0.00000015"},
        {"VARCHAR(20)", "'Grüße 😀'", stUnicodeString, ftWideString, QStringLiteral("Grüße 😀"), "Grüße 😀"},
        {"TEXT", "'long text'", stUnicodeStream, ftWideMemo, QStringLiteral("long text"), "long text"},
        {"CLOB", "'c'", stUnicodeStream, ftWideMemo, QStringLiteral("c"), "c"},
        {"BLOB", "x'00ff10'", stBinaryStream, ftBlob, QByteArray("\x00\xff\x10", 3), "00FF10"},
        {"DATE", "'2024-02-29'", stDate, ftDate, QDate(2024, 2, 29), "2024-02-29"},
        {"TIME", "'07:05:03'", stTime, ftTime, QTime(7, 5, 3), "07:05:03"},
        {"DATETIME", "'2024-12-31 23:59:58.5'", stTimestamp, ftDateTime, stamp, "2024-12-31 23:59:58"},
        {"TIMESTAMP", "'2024-12-31T23:59:58.500Z'", stTimestamp, ftDateTime, stamp, "2024-12-31 23:59:58"},
        // A value of another storage class is kept and shown as it is.
        {"DATE", "'not a date'", stDate, ftDate, QStringLiteral("not a date"), "not a date"},
        {"INTEGER", "'abc'", stLong, ftLargeint, QStringLiteral("abc"), "abc"},
        {"UUID", "'4f1c'", stGUID, ftGuid, QStringLiteral("4f1c"), "4f1c"},
        {"MYSTERY", "3.25", stBigDecimal, ftFMTBcd, QStringLiteral("3.25"), "3.25"},
        {"INTEGER", "NULL", stLong, ftLargeint, QVariant(), ""},
    };
    int n = 0;
    for (const TypeCase &c : cases) {
        const QString table = QStringLiteral("t%1").arg(++n);
        exec(QStringLiteral("create table %1 (v %2)").arg(table, QString::fromLatin1(c.declared)));
        exec(QStringLiteral("insert into %1 values (%2)").arg(table, QString::fromUtf8(c.literal)));
        auto q = open(QStringLiteral("select v from ") + table);
        for (TZFormatSettings *s : {&q->formats().displayDate, &q->formats().displayTime, &q->formats().displayTimestamp})
            s->locale = TFormatSettings::Invariant();
        q->formats().displayDate.format = QStringLiteral("yyyy-mm-dd");
        q->formats().displayTime.format = QStringLiteral("hh:nn:ss");
        q->formats().displayTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
        const TZField &f = q->field(0);
        EXPECT_EQ(f.sqlType(), c.sqlType) << c.declared << " " << c.literal;
        EXPECT_EQ(f.dataType(), c.fieldType) << c.declared << " " << c.literal;
        EXPECT_EQ(f.value(), c.expected) << c.declared << " " << c.literal << ": "
                                         << qPrintable(f.value().toString());
        EXPECT_EQ(f.asString(), QString::fromUtf8(c.text)) << c.declared << " " << c.literal;
        EXPECT_EQ(f.columnDesc().tableName, table);
        EXPECT_EQ(f.columnDesc().columnName, QStringLiteral("v"));
        EXPECT_EQ(f.columnDesc().catalogName, QStringLiteral("main"));
    }
}

TEST_F(SqliteTypes, ExpressionsTakeTheTypeOfTheirFirstValue)
{
    auto q = open(QStringLiteral("select 1 as i, 1.5 as f, 'x' as s, x'01' as b, null as n, 2 + 2 as four"));
    EXPECT_EQ(q->field(0).dataType(), ftLargeint);
    EXPECT_EQ(q->field(1).dataType(), ftFloat);
    EXPECT_EQ(q->field(2).dataType(), ftWideString);
    EXPECT_EQ(q->field(3).dataType(), ftBlob);
    EXPECT_EQ(q->field(4).dataType(), ftWideString);
    EXPECT_TRUE(q->field(4).isNull());
    EXPECT_EQ(q->fieldByName(QStringLiteral("FOUR")).value(), QVariant(qlonglong(4)));
    EXPECT_TRUE(q->field(0).columnDesc().tableName.isEmpty());
}

TEST_F(SqliteTypes, ParametersOfEveryType)
{
    exec(QStringLiteral("create table p (i integer, f real, d numeric(10,2), s varchar(10), b blob, "
                        "dt date, tm time, ts datetime, flag boolean, e text, n text)"));
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into p values (:i, :f, :d, :s, :b, :dt, :tm, :ts, :flag, :e, :n)"));
    TZParams &p = insert.params();
    p.paramByName(QStringLiteral("i")).setValue(qlonglong(1) << 40);
    p.paramByName(QStringLiteral("f")).setValue(-0.25);
    p.paramByName(QStringLiteral("d")).setDataType(ftFMTBcd);
    p.paramByName(QStringLiteral("d")).setAsString(QStringLiteral("12.34"));
    p.paramByName(QStringLiteral("s")).setValue(QStringLiteral("it's; -- :x"));
    p.paramByName(QStringLiteral("b")).setValue(QByteArray("\0\1\2", 3));
    p.paramByName(QStringLiteral("dt")).setValue(QDate(2001, 2, 3));
    p.paramByName(QStringLiteral("tm")).setValue(QTime(4, 5, 6, 7));
    p.paramByName(QStringLiteral("ts")).setValue(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
    p.paramByName(QStringLiteral("flag")).setValue(true);
    p.paramByName(QStringLiteral("e")).setAsString(QString());
    EXPECT_EQ(insert.execSQL(), 1);

    auto q = open(QStringLiteral("select i, f, d, s, b, dt, tm, ts, flag, e, n, typeof(e), typeof(n) from p"));
    EXPECT_EQ(q->field(0).value(), QVariant(qlonglong(1) << 40));
    EXPECT_EQ(q->field(1).value(), QVariant(-0.25));
    EXPECT_EQ(q->field(2).value(), QVariant(QStringLiteral("12.34")));
    EXPECT_EQ(q->field(3).value(), QVariant(QStringLiteral("it's; -- :x")));
    EXPECT_EQ(q->field(4).value(), QVariant(QByteArray("\0\1\2", 3)));
    EXPECT_EQ(q->field(5).value(), QVariant(QDate(2001, 2, 3)));
    EXPECT_EQ(q->field(6).value(), QVariant(QTime(4, 5, 6, 7)));
    EXPECT_EQ(q->field(7).value(), QVariant(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC)));
    EXPECT_EQ(q->field(8).value(), QVariant(true));
    EXPECT_EQ(q->field(11).value(), QVariant(QStringLiteral("text")));   // empty text stays text
    EXPECT_EQ(q->field(12).value(), QVariant(QStringLiteral("null")));   // never assigned: NULL

    // The same prepared statement with new values, and a repeated marker.
    TZQuery twice;
    twice.setConnection(conn.get());
    twice.setSQL(QStringLiteral("select :x + :x, :x || '!'"));
    for (int v : {2, 5}) {
        twice.params()[0].setValue(v);
        twice.open();
        EXPECT_EQ(twice.field(0).value().toInt(), 2 * v);
        EXPECT_EQ(twice.field(1).asString(), QStringLiteral("%1!").arg(v));
    }
}

// SQLite takes value lengths as int. A value longer than that must fail as too
// big; a length wrapped to a negative number would make SQLite store the bytes
// up to the first NUL instead, and report success.
TEST_F(SqliteTypes, AValueLongerThanSqliteCanTakeFailsInsteadOfBeingCut)
{
    exec(QStringLiteral("create table big (b blob)"));
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into big values (:b)"));
    QByteArray huge(qsizetype(std::numeric_limits<int>::max()) + 2, Qt::Uninitialized);
    huge[0] = 'x';
    huge[1] = '\0';
    insert.params().paramByName(QStringLiteral("b")).setValue(huge);
    EXPECT_THROW(insert.execSQL(), EZSQLException);
    huge = QByteArray();
    auto q = open(QStringLiteral("select count(*) from big"));
    EXPECT_EQ(q->field(0).value(), QVariant(qlonglong(0)));
}

} // namespace
