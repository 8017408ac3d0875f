#include "tests/db_access/FakeFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

class DataSet : public FakeFixture
{
protected:
    void SetUp() override
    {
        FakeFixture::SetUp();
        server->setResult(QStringLiteral("select 250"), TZFakeServer::numbers(250, 2));
        server->setResult(QStringLiteral("select none"), TZFakeServer::numbers(0));
        conn->connect();
        query.setConnection(conn.get());
    }

    void TearDown() override
    {
        query.setConnection(nullptr);
        FakeFixture::TearDown();
    }

    TZQuery query;
};

TEST_F(DataSet, FetchesOnDemandAndCountsHeldRows)
{
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    EXPECT_TRUE(query.active());
    ASSERT_EQ(query.fieldCount(), 2);
    EXPECT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_TRUE(query.bof());
    EXPECT_FALSE(query.eof());

    int walked = 0;
    while (!query.eof() && walked < 100) {
        ++walked;
        query.next();
    }
    EXPECT_EQ(query.recordCount(), 101);   // the walk moved onto row 101
    EXPECT_FALSE(query.lastRowFetched());

    query.setRecNo(150);
    EXPECT_EQ(query.recordCount(), 150);
    EXPECT_EQ(query.field(0).value().toLongLong(), 150);

    query.setRecNo(10);
    EXPECT_EQ(query.fieldByName(QStringLiteral("c2")).asString(), QStringLiteral("10"));
    EXPECT_EQ(query.recordCount(), 150);

    EXPECT_EQ(query.fetchUpTo(-1), 250);
    EXPECT_TRUE(query.lastRowFetched());
    query.setRecNo(999);
    EXPECT_EQ(query.recNo(), 250);
}

TEST_F(DataSet, NavigationAtBothEnds)
{
    server->setResult(QStringLiteral("select 3"), TZFakeServer::numbers(3));
    query.setSQL(QStringLiteral("select 3"));
    query.open();
    query.prior();
    EXPECT_TRUE(query.bof());
    EXPECT_EQ(query.recNo(), 1);
    query.next();
    query.next();
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_FALSE(query.eof());
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_EQ(query.field(0).value().toInt(), 3);
    query.first();
    EXPECT_TRUE(query.bof());
    EXPECT_EQ(query.recNo(), 1);
    query.last();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recNo(), 3);

    query.setSQL(QStringLiteral("select none"));
    query.open();
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.bof());
    EXPECT_EQ(query.recNo(), 0);
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.field(0).isNull());
    EXPECT_TRUE(query.lastRowFetched());
}

TEST_F(DataSet, MoveToLastHeldFetchesNothing)
{
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    query.fetchUpTo(20);
    query.moveToLastHeld();
    EXPECT_EQ(query.recNo(), 20);
    EXPECT_EQ(query.recordCount(), 20);
}

TEST_F(DataSet, MaxRowsMakesTheLastRow)
{
    query.setMaxRows(10);
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    EXPECT_EQ(query.fetchUpTo(-1), 10);
    EXPECT_TRUE(query.lastRowFetched());
    query.last();
    EXPECT_EQ(query.field(0).value().toInt(), 10);

    // Reading exactly as many rows as allowed reaches the last one too.
    query.open();
    EXPECT_EQ(query.fetchUpTo(10), 10);
    EXPECT_TRUE(query.lastRowFetched());
}

TEST_F(DataSet, FetchStopsWhenAsked)
{
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    EXPECT_EQ(query.fetchUpTo(-1, [](int held) { return held >= 42; }), 42);
    EXPECT_FALSE(query.lastRowFetched());
}

TEST_F(DataSet, StatementWithoutRowsOpensEmpty)
{
    TZFakeResult update;
    update.rowsAffected = 7;
    server->setResult(QStringLiteral("update t"), update);
    query.setSQL(QStringLiteral("update t"));
    query.open();
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.fieldCount(), 0);
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_EQ(query.rowsAffected(), 7);
    EXPECT_TRUE(query.eof());
}

TEST_F(DataSet, ExecSqlDropsRowsOfEveryResult)
{
    server->blockingCursors = true;   // unread rows would break the next statement
    TZFakeResult update;
    update.rowsAffected = 2;
    server->setResults(QStringLiteral("call p"), {TZFakeServer::numbers(5), update, TZFakeServer::numbers(3)});
    query.setSQL(QStringLiteral("call p"));
    EXPECT_EQ(query.execSQL(), 2);
    EXPECT_TRUE(query.producedRows());
    EXPECT_FALSE(query.active());
    EXPECT_EQ(conn->executeDirect(QStringLiteral("select 1")), 0);
}

TEST_F(DataSet, NextResultSetReplacesFieldsAndRows)
{
    TZFakeResult second = TZFakeServer::numbers(2, 3);
    second.columns[0].label = QStringLiteral("X");
    server->setResults(QStringLiteral("multi"), {TZFakeServer::numbers(4), second});
    query.setSQL(QStringLiteral("multi"));
    query.open();
    EXPECT_EQ(query.fieldCount(), 1);
    ASSERT_TRUE(query.nextResultSet());
    EXPECT_EQ(query.fieldCount(), 3);
    EXPECT_EQ(query.field(0).fieldName(), QStringLiteral("X"));
    EXPECT_EQ(query.fetchUpTo(-1), 2);
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_FALSE(query.nextResultSet());
    EXPECT_EQ(query.fieldCount(), 3);
    EXPECT_EQ(query.recordCount(), 2);
}

TEST_F(DataSet, FieldsByNameIgnoreCaseAndFirstDuplicateWins)
{
    TZFakeResult r = TZFakeServer::numbers(1, 3);
    r.columns[0].label = QStringLiteral("current_schema");
    r.columns[1].label = QStringLiteral("DUP");
    r.columns[2].label = QStringLiteral("dup");
    r.rows = {{QStringLiteral("public"), 1, 2}};
    server->setResult(QStringLiteral("schema"), r);
    query.setSQL(QStringLiteral("schema"));
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("CURRENT_SCHEMA")).asString(), QStringLiteral("public"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("dup")).index(), 1);
    EXPECT_THROW(query.fieldByName(QStringLiteral("nosuch")), EZDatabaseError);
    EXPECT_EQ(query.findField(QStringLiteral("nosuch")), nullptr);
    EXPECT_EQ(query.field(1).alignment(), Qt::AlignRight);
}

TEST_F(DataSet, ParametersReachTheDriverInItsStyle)
{
    QList<TZBindValue> seen;
    server->handler = [&](const QString &, const QList<TZBindValue> &values) {
        seen = values;
        return QList<TZFakeResult>{TZFakeServer::numbers(1)};
    };
    query.setSQL(QStringLiteral("select :a, :b, :A, ':no'"));
    ASSERT_EQ(query.params().names(), QStringList({"a", "b"}));
    query.params().paramByName(QStringLiteral("A")).setValue(5);
    query.open();
    EXPECT_TRUE(server->journal().contains(QStringLiteral("execute select ?1, ?2, ?1, ':no'")));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].value.toInt(), 5);
    EXPECT_FALSE(seen[1].value.isValid());   // never assigned: sent as NULL

    server->capabilities.paramStyle = TZParamStyle::Question;
    query.open();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].value.toInt(), 5);

    // Setting the same text again keeps the values of names that stay.
    query.setSQL(QStringLiteral("select :b, :a"));
    EXPECT_EQ(query.params().names(), QStringList({"b", "a"}));
    EXPECT_EQ(query.params().paramByName(QStringLiteral("a")).value().toInt(), 5);

    query.setParamCheck(false);
    EXPECT_EQ(query.params().count(), 0);
}

TEST_F(DataSet, ParameterStatesAndConversions)
{
    query.setSQL(QStringLiteral("select :i, :s, :d"));
    TZParam &i = query.params()[0];
    TZParam &s = query.params()[1];
    TZParam &d = query.params()[2];
    i.setDataType(ftInteger);
    s.setDataType(ftWideString);
    d.setDataType(ftDate);
    EXPECT_FALSE(i.isBound());
    EXPECT_TRUE(i.isNull());
    i.clear();
    EXPECT_TRUE(i.isBound());
    EXPECT_TRUE(i.isNull());
    s.setAsString(QString());
    EXPECT_TRUE(s.isBound());
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.asString(), QString());
    i.setAsString(QStringLiteral(" 42 "));
    EXPECT_EQ(i.value(), QVariant(qlonglong(42)));
    EXPECT_THROW(i.setAsString(QStringLiteral("12a")), EZConversionError);
    EXPECT_EQ(i.value().toInt(), 42);
    i.setAsString(QString());
    EXPECT_TRUE(i.isNull());

    query.formats().editDate.format = QStringLiteral("yyyy-mm-dd");
    d.setAsString(QStringLiteral("2024-02-29"));
    EXPECT_EQ(d.value().toDate(), QDate(2024, 2, 29));
    EXPECT_THROW(d.setAsString(QStringLiteral("2023-02-29")), EZConversionError);
    EXPECT_EQ(d.sqlType(), stDate);
}

TEST_F(DataSet, KeepDataAfterDisconnect)
{
    TZReadOnlyQuery other;
    other.setConnection(conn.get());
    other.setSQL(QStringLiteral("select 250"));
    other.open();
    query.setKeepDataOnDisconnect(true);
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    query.fetchUpTo(30);

    conn->disconnect();
    EXPECT_TRUE(query.lastRowFetched());
    EXPECT_FALSE(query.resultClosed());
    EXPECT_EQ(query.fetchUpTo(-1), 30);
    query.setRecNo(30);
    EXPECT_EQ(query.field(0).value().toInt(), 30);

    EXPECT_TRUE(other.resultClosed());
    EXPECT_TRUE(other.active());

    // Reconnected, the kept rows stay as they are; a reopen reads anew.
    conn->connect();
    EXPECT_EQ(query.recordCount(), 30);
    query.open();
    EXPECT_EQ(query.fetchUpTo(-1), 250);
}

TEST_F(DataSet, LostConnectionDuringFetchKeepsHeldRows)
{
    query.setKeepDataOnDisconnect(true);
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    query.fetchUpTo(5);
    server->loseConnections();
    EXPECT_THROW(query.fetchUpTo(100), EZSQLConnectionLost);
    EXPECT_FALSE(conn->connected());
    EXPECT_TRUE(query.lastRowFetched());
    EXPECT_EQ(query.recordCount(), 5);
}

TEST_F(DataSet, DataSetOutlivesItsConnection)
{
    query.setKeepDataOnDisconnect(true);
    query.setSQL(QStringLiteral("select 250"));
    query.open();
    query.fetchUpTo(3);
    conn.reset();
    EXPECT_EQ(query.connection(), nullptr);
    EXPECT_EQ(query.fetchUpTo(-1), 3);
    EXPECT_THROW(query.open(), EZDatabaseError);
}

TEST_F(DataSet, BlobRoundTripThroughFiles)
{
    TZFakeResult r;
    TZColumnDesc blob;
    blob.label = QStringLiteral("DATA");
    blob.sqlType = stBinaryStream;
    TZColumnDesc memo;
    memo.label = QStringLiteral("NOTE");
    memo.sqlType = stUnicodeStream;
    r.columns = {blob, memo};
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    r.rows = {{bytes, QStringLiteral("Grüße\r\nzwei Zeilen")}, {QVariant(), QVariant()}};
    server->setResult(QStringLiteral("blobs"), r);
    query.setSQL(QStringLiteral("blobs"));
    query.open();
    EXPECT_EQ(query.field(0).dataType(), ftBlob);
    EXPECT_EQ(query.field(1).dataType(), ftWideMemo);
    EXPECT_TRUE(query.field(0).isBlob());

    const QString dir = OLTest::makeTempDir();
    const QString blobFile = QDir(dir).filePath(QStringLiteral("b.bin"));
    const QString memoFile = QDir(dir).filePath(QStringLiteral("m.txt"));
    query.field(0).saveToFile(blobFile);
    query.field(1).saveToFile(memoFile);
    query.next();
    EXPECT_TRUE(query.field(0).isNull());
    query.field(0).loadFromFile(blobFile);
    query.field(1).loadFromFile(memoFile);
    EXPECT_EQ(query.field(0).asBytes(), bytes);
    EXPECT_EQ(query.field(1).asString(), QStringLiteral("Grüße\r\nzwei Zeilen"));
    EXPECT_EQ(query.field(0).asString().left(8), QStringLiteral("00010203"));
    EXPECT_THROW(query.field(0).loadFromFile(QDir(dir).filePath(QStringLiteral("missing"))), EZDatabaseError);
    EXPECT_THROW(query.field(0).saveToFile(QDir(dir).filePath(QStringLiteral("no/such/dir/x"))), EZDatabaseError);
}

} // namespace
