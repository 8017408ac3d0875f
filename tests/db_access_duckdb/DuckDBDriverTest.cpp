#include "tests/db_access_duckdb/DuckDBFixture.h"

#include "db/access/duckdb/ZDuckDBApi.h"
#include "db/access/duckdb/ZDuckDBTypes.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

#include <string>

namespace {

using DuckDBDriver = DuckDBFixture;

TEST_F(DuckDBDriver, EveryColumnKindComesBackExactly)
{
    const QDate day(2024, 2, 29);
    expectKinds(QStringLiteral("SELECT %1 AS v"), {
        {"true", ftBoolean, true},
        {"(-128)::TINYINT", ftSmallint, -128},
        {"255::UTINYINT", ftSmallint, 255},
        {"(-32768)::SMALLINT", ftSmallint, -32768},
        {"65535::USMALLINT", ftInteger, 65535},
        {"(-2147483648)::INTEGER", ftInteger, -2147483647 - 1},
        {"4294967295::UINTEGER", ftLargeint, Q_INT64_C(4294967295)},
        {"9223372036854775807::BIGINT", ftLargeint, Q_INT64_C(9223372036854775807)},
        {"18446744073709551615::UBIGINT", ftLargeint, Q_UINT64_C(18446744073709551615)},
        {"(-170141183460469231731687303715884105727)::HUGEINT", ftFMTBcd,
         QStringLiteral("-170141183460469231731687303715884105727")},
        {"340282366920938463463374607431768211455::UHUGEINT", ftFMTBcd,
         QStringLiteral("340282366920938463463374607431768211455")},
        {"(-123456789012345.678)::DECIMAL(18,3)", ftFMTBcd, QStringLiteral("-123456789012345.678")},
        {"0.005::DECIMAL(4,3)", ftFMTBcd, QStringLiteral("0.005")},
        {"'1234567890123456789012345678.0123456789'::DECIMAL(38,10)", ftFMTBcd,
         QStringLiteral("1234567890123456789012345678.0123456789")},
        {"'-0.0000000001'::DECIMAL(38,10)", ftFMTBcd, QStringLiteral("-0.0000000001")},
        {"0.1::FLOAT", ftFloat, double(0.1f)},
        {"1e308::DOUBLE", ftFloat, 1e308},
        {"DATE '2024-02-29'", ftDate, day},
        {"DATE '1900-01-01'", ftDate, QDate(1900, 1, 1)},
        {"TIME '23:59:59.5'", ftTime, QTime(23, 59, 59, 500)},
        {"TIMESTAMP '2024-02-29 12:34:56.125'", ftDateTime, QDateTime(day, QTime(12, 34, 56, 125), Qt::UTC)},
        {"TIMESTAMP '1969-12-31 23:59:59.999'", ftDateTime,
         QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
        {"'2024-02-29 12:34:56'::TIMESTAMP_S", ftDateTime, QDateTime(day, QTime(12, 34, 56), Qt::UTC)},
        {"'2024-02-29 12:34:56.789'::TIMESTAMP_MS", ftDateTime, QDateTime(day, QTime(12, 34, 56, 789), Qt::UTC)},
        {"'2024-02-29 12:34:56.789123456'::TIMESTAMP_NS", ftDateTime, QDateTime(day, QTime(12, 34, 56, 789), Qt::UTC)},
        {"TIMESTAMPTZ '2024-02-29 12:34:56+00'", ftDateTime, QDateTime(day, QTime(12, 34, 56), Qt::UTC)},
        {"INTERVAL '1 year 2 months 3 days 04:05:06.7'", ftWideString,
         QStringLiteral("1 year 2 months 3 days 04:05:06.7")},
        {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::UUID", ftGuid, QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
        {"'00000000-0000-0000-0000-000000000001'::UUID", ftGuid, QStringLiteral("00000000-0000-0000-0000-000000000001")},
        {"'\\x00\\xFF\\x0A'::BLOB", ftBlob, QByteArray("\x00\xff\x0a", 3)},
        {"'Grüße 😀 a text longer than twelve bytes'", ftWideString,
         QStringLiteral("Grüße 😀 a text longer than twelve bytes")},
        {"'short'", ftWideString, QStringLiteral("short")},
        {"[1, NULL, 3]", ftWideString, QStringLiteral("[1, NULL, 3]")},
        {"['a', 'it''s']", ftWideString, QStringLiteral("['a', 'it''s']")},
        {"[[1, 2], [], NULL]", ftWideString, QStringLiteral("[[1, 2], [], NULL]")},
        {"{'x': 1, 'y': 'two'}", ftWideString, QStringLiteral("{'x': 1, 'y': 'two'}")},
        {"MAP {'k': 1.5, 'm': NULL}", ftWideString, QStringLiteral("{'k'=1.5, 'm'=NULL}")},
        {"[1, 2, 3]::INTEGER[3]", ftWideString, QStringLiteral("[1, 2, 3]")},
        {"union_value(num := 2)::UNION(num INTEGER, str VARCHAR)", ftWideString, QStringLiteral("2")},
        {"'sad'::ENUM('happy', 'sad')", ftWideString, QStringLiteral("sad")},
        {"'10101'::BIT", ftWideString, QStringLiteral("10101")},
        {"TIMETZ '12:34:56+05:30'", ftWideString, QStringLiteral("12:34:56+05:30")},
        {"NULL::INTEGER", ftInteger, QVariant()},
    });
}

TEST_F(DuckDBDriver, NullsAndValuesStayInTheirRowsAcrossChunks)
{
    // Chunks hold 2048 rows; every third row is NULL.
    auto q = open(QStringLiteral("SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'v' || i END AS s, "
                                 "CASE WHEN i % 3 = 0 THEN NULL ELSE i::DECIMAL(38,2) END AS d "
                                 "FROM range(5000) t(i) ORDER BY i"));
    q->fetchUpTo(-1);
    ASSERT_EQ(q->recordCount(), 5000);
    for (int row : {1, 2048, 2049, 2050, 4096, 4097, 5000}) {
        SCOPED_TRACE(row);
        q->setRecNo(row);
        const qint64 i = row - 1;
        EXPECT_EQ(q->field(0).value(), QVariant(i));
        if (i % 3 == 0) {
            EXPECT_TRUE(q->field(1).isNull());
            EXPECT_TRUE(q->field(2).isNull());
        } else {
            EXPECT_EQ(q->field(1).value(), QVariant(QStringLiteral("v%1").arg(i)));
            EXPECT_EQ(q->field(2).value(), QVariant(QStringLiteral("%1.00").arg(i)));
        }
    }
}

TEST_F(DuckDBDriver, ParametersOfEveryKindRoundTrip)
{
    auto q = query(QStringLiteral("SELECT :a + 1 AS a1, :b AS b, :a AS a2, ':y' AS lit, :c AS c, :d AS d, :t AS t, "
                                  ":n AS n, :blob AS blob, :f AS f, :flag AS flag"));
    ASSERT_EQ(q->params().count(), 9);
    const QDateTime stamp(QDate(2024, 2, 29), QTime(12, 34, 56, 125), Qt::UTC);
    q->params().paramByName(QStringLiteral("a")).setValue(41);
    q->params().paramByName(QStringLiteral("b")).setValue(QStringLiteral("Grüße"));
    q->params().paramByName(QStringLiteral("c")).setValue(QDate(2024, 2, 29));
    q->params().paramByName(QStringLiteral("d")).setValue(stamp);
    q->params().paramByName(QStringLiteral("t")).setValue(QTime(1, 2, 3));
    q->params().paramByName(QStringLiteral("n")).setValue(QVariant());
    q->params().paramByName(QStringLiteral("blob")).setValue(QByteArray("\x00\x01", 2));
    q->params().paramByName(QStringLiteral("f")).setValue(2.5);
    q->params().paramByName(QStringLiteral("flag")).setValue(true);
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("a1")).value().toLongLong(), 42);
    EXPECT_EQ(q->fieldByName(QStringLiteral("b")).value(), QVariant(QStringLiteral("Grüße")));
    EXPECT_EQ(q->fieldByName(QStringLiteral("a2")).value().toLongLong(), 41);
    EXPECT_EQ(q->fieldByName(QStringLiteral("lit")).value(), QVariant(QStringLiteral(":y")));
    EXPECT_EQ(q->fieldByName(QStringLiteral("c")).value(), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(q->fieldByName(QStringLiteral("d")).value(), QVariant(stamp));
    EXPECT_EQ(q->fieldByName(QStringLiteral("t")).value(), QVariant(QTime(1, 2, 3)));
    EXPECT_TRUE(q->fieldByName(QStringLiteral("n")).isNull());
    EXPECT_EQ(q->fieldByName(QStringLiteral("blob")).value(), QVariant(QByteArray("\x00\x01", 2)));
    EXPECT_DOUBLE_EQ(q->fieldByName(QStringLiteral("f")).value().toDouble(), 2.5);
    EXPECT_EQ(q->fieldByName(QStringLiteral("flag")).value(), QVariant(true));
}

TEST_F(DuckDBDriver, ErrorsCarryTheLibrarysTextAndTypeName)
{
    struct Case
    {
        const char *sql;
        const char *state;
        const char *text;
    };
    const Case cases[] = {
        {"SELEC 1", "PARSER", "syntax error"},
        {"SELECT * FROM missing_table", "CATALOG", "missing_table"},
        {"SELECT 'x'::INTEGER", "CONVERSION", "x"},
        {"SELECT 1; SELECT * FROM nowhere", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        if (!c.state)
            continue;
        SCOPED_TRACE(c.sql);
        const EZSQLException e = errorOf(QString::fromLatin1(c.sql));
        EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.state));
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.text))) << e.message().toStdString();
    }
    // The connection goes on after errors.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 7")).toLongLong(), 7);
}

TEST(DuckDBErrorText, EitherFormOfTheLibrarysTextIsRead)
{
    struct Case
    {
        const char *text;
        const char *message;
        const char *type;
        int byteOffset;
    };
    const Case cases[] = {
        {R"({"exception_type":"Binder","exception_message":"Referenced column \"a\" not found!",)"
         R"("error_subtype":"COLUMN_NOT_FOUND","position":"22","name":"a"})",
         "Binder Error: Referenced column \"a\" not found!", "BINDER", 22},
        // Syntax errors come behind the type's name; several words make one type.
        {R"(Parser Error: {"exception_type":"Parser","exception_message":"syntax error at or near \"selec\"",)"
         R"("position":"0"})",
         "Parser Error: syntax error at or near \"selec\"", "PARSER", 0},
        {R"({"exception_type":"Out of Range","exception_message":"Overflow"})", "Out of Range Error: Overflow",
         "OUT_OF_RANGE", -1},
        // Plain texts (the setting turned off in the session) stand as they are.
        {"Catalog Error: Table with name x does not exist!\n\nLINE 1: select * from x\n                      ^",
         "Catalog Error: Table with name x does not exist!\n\nLINE 1: select * from x\n                      ^",
         "CATALOG", -1},
        {"Constraint Error: {not json}", "Constraint Error: {not json}", "CONSTRAINT", -1},
        {"something failed", "something failed", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TZDuckDBTypes::ErrorText e = TZDuckDBTypes::readError(QString::fromUtf8(c.text));
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        EXPECT_EQ(e.type, QString::fromLatin1(c.type));
        EXPECT_EQ(e.byteOffset, c.byteOffset);
    }
}

TEST_F(DuckDBDriver, AnErrorIsPlacedInTheCallersTextAcrossStatementsAndMarkers)
{
    exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    struct Case
    {
        QString sql;
        const char *state;
    };
    const Case cases[] = {
        // A later statement of the text, after a line of text beyond the Basic Plane.
        {QStringLiteral("SELECT 1;\nSELECT 'é😀',\n  no_such_column FROM t"), "BINDER"},
        // A named marker the library sees as "$1".
        {QStringLiteral("SELECT :a_long_marker_name, no_such_column FROM t"), "BINDER"},
        {QStringLiteral("SELECT 1; SELEC no_such_column"), "PARSER"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EZSQLException e{QString()};
        try {
            // A later statement runs when its result is asked for.
            for (auto q = open(c.sql); q->nextResultSet();) {}
            ADD_FAILURE() << "no error";
        } catch (const EZSQLException &raised) {
            e = raised;
        }
        EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.state));
        const int expected = c.sql.indexOf(c.state == QLatin1String("PARSER") ? u"SELEC " : u"no_such_column",
                                           c.state == QLatin1String("PARSER") ? 5 : 0);
        EXPECT_EQ(e.position(), expected) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\nPosition: %1").arg(expected + 1))) << e.what();
    }
}

TEST_F(DuckDBDriver, StatementsOfOtherKindsOpenAsQueries)
{
    exec(QStringLiteral("CREATE TABLE s (a INTEGER, b VARCHAR); INSERT INTO s VALUES (1, 'x'), (2, 'y')"));
    for (const char *sql : {"PRAGMA table_info('s')", "SUMMARIZE s", "FROM s", "DESCRIBE s", "SHOW TABLES"}) {
        SCOPED_TRACE(sql);
        auto q = open(QString::fromLatin1(sql));
        EXPECT_GT(q->fieldCount(), 0);
        q->fetchUpTo(-1);
        EXPECT_GE(q->recordCount(), 1);
    }
    auto q = open(QStringLiteral("select current_schema() as CURRENT_SCHEMA"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("current_schema")).value(), QVariant(QStringLiteral("main")));
}

// Read-only sessions and transactions are cases of the conformance suite.
TEST_F(DuckDBDriver, AnInMemoryDatabaseNeedsNoFile)
{
    auto memory = connection(QString());
    memory->connect();
    memory->executeDirect(QStringLiteral("CREATE TABLE only_here (x INTEGER)"));
    EXPECT_EQ(memory->serverProvider(), spDuckDB);
    EXPECT_TRUE(memory->clientVersion().startsWith(u'v')) << memory->clientVersion().toStdString();
    EXPECT_EQ(memory->loadedLibraryPath(), libraryPath());
    memory->ping();
}

TEST(DuckDBLibrary, AnUnknownMajorVersionIsRefusedWithAClearError)
{
    EXPECT_NO_THROW(TZDuckDBApi::checkVersion("v1.5.6", QStringLiteral("libduckdb.so")));
    for (const char *version : {"v2.0.0", "v0.10.1", "", "garbage"}) {
        SCOPED_TRACE(version);
        try {
            TZDuckDBApi::checkVersion(version, QStringLiteral("/x/libduckdb.so"));
            ADD_FAILURE() << "accepted";
        } catch (const EZLibraryLoadError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("None of the dynamic libraries")));
            EXPECT_TRUE(e.message().contains(QStringLiteral("/x/libduckdb.so")));
            EXPECT_TRUE(e.message().contains(QStringLiteral("major version 1"))) << e.message().toStdString();
        }
    }
}

TEST(DuckDBLibrary, DecimalTextIsExactAtTheLimits)
{
    const __int128 max = (__int128(0x7FFFFFFFFFFFFFFF) << 64) | ~quint64(0);
    EXPECT_EQ(TZDuckDBTypes::decimalText(max, 0), QByteArray("170141183460469231731687303715884105727"));
    EXPECT_EQ(TZDuckDBTypes::decimalText(-max - 1, 0), QByteArray("-170141183460469231731687303715884105728"));
    EXPECT_EQ(TZDuckDBTypes::decimalText(-5, 3), QByteArray("-0.005"));
    EXPECT_EQ(TZDuckDBTypes::decimalText(0, 2), QByteArray("0.00"));
    EXPECT_EQ(TZDuckDBTypes::decimalText(12345, 2), QByteArray("123.45"));
}

} // namespace

TEST_F(DuckDBDriver, ACommitOfATransactionThatAFailedStatementSpoiledDoesNotClaimSuccess)
{
    // A broken key spoils DuckDB's transaction, a misspelt name does not:
    // the first commit loses its row and says so, the second keeps it.
    exec(QStringLiteral("create table spoiled (k int primary key)"));
    int rollbacks = 0, commits = 0;
    conn->events().rollback = [&] { ++rollbacks; };
    conn->events().commit = [&] { ++commits; };
    conn->startTransaction();
    exec(QStringLiteral("insert into spoiled values (1)"));
    EXPECT_THROW(exec(QStringLiteral("insert into spoiled values (1)")), EZSQLException);
    try {
        conn->commit();
        FAIL() << "commit of a spoiled transaction reported success";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("rolled back, not committed"))) << e.message().toStdString();
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(rollbacks, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spoiled")), QVariant(qint64(0)));

    conn->startTransaction();
    exec(QStringLiteral("insert into spoiled values (2)"));
    EXPECT_THROW(exec(QStringLiteral("select * from nowhere")), EZSQLException);
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spoiled")), QVariant(qint64(1)));
}

namespace {

// The one value of `sql` on `session`.
QVariant scalarOn(TZConnection &session, const QString &sql)
{
    TZQuery q;
    q.setConnection(&session);
    q.setSQL(sql);
    q.open();
    return q.field(0).value();
}

} // namespace

// Sessions of the process on one file, under any of its names (as given, a
// relative name, a symbolic link), work on one database: each sees what the
// others committed, and all of it is in the file once they have closed.
TEST_F(DuckDBDriver, SessionsOnOneFileShareOneDatabase)
{
    exec(QStringLiteral("create table shared (n integer)"));
    const QString link = dir.filePath(QStringLiteral("link.duckdb"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto relative = connection(QStringLiteral("test.duckdb"));
    relative->connect();
    QDir::setCurrent(before);
    auto linked = connection(link);
    linked->connect();
    auto same = connection(file);
    same->connect();

    int n = 0;
    for (TZConnection *session : {conn.get(), relative.get(), linked.get(), same.get()}) {
        session->executeDirect(QStringLiteral("insert into shared values (%1)").arg(++n));
        for (TZConnection *reader : {conn.get(), relative.get(), linked.get(), same.get()})
            EXPECT_EQ(scalarOn(*reader, QStringLiteral("select count(*) from shared")), QVariant(qint64(n)));
    }
    // A transaction's rows are its own until it commits.
    same->startTransaction();
    same->executeDirect(QStringLiteral("insert into shared values (10)"));
    EXPECT_EQ(scalarOn(*linked, QStringLiteral("select count(*) from shared")), QVariant(qint64(4)));
    same->commit();
    EXPECT_EQ(scalarOn(*linked, QStringLiteral("select count(*) from shared")), QVariant(qint64(5)));

    for (auto *session : {&conn, &relative, &linked, &same})
        session->reset();
    // Released with the last session: the file opens read-only again and
    // holds every row.
    auto reader = connection(file);
    reader->setReadOnly(true);
    reader->connect();
    EXPECT_EQ(scalarOn(*reader, QStringLiteral("select sum(n)::bigint from shared")), QVariant(qint64(20)));
}

// The library opens a file in one process either for writing or read-only:
// a session of the other kind is refused while the file is open, with a
// message that says why, and opens once the others have closed. Read-only
// sessions share the file as writing ones do.
TEST_F(DuckDBDriver, ReadOnlyAndWritingSessionsOfOneFileDoNotMeet)
{
    exec(QStringLiteral("create table kept (n integer)"));
    exec(QStringLiteral("insert into kept values (1)"));
    const auto refused = [&](bool readOnly) {
        auto other = connection(file);
        other->setReadOnly(readOnly);
        try {
            other->connect();
            return std::string("opened");
        } catch (const EZSQLException &e) {
            return e.message().toStdString();
        }
    };
    const std::string whileWriting = refused(true);
    EXPECT_NE(whileWriting.find("already open in this program for writing"), std::string::npos) << whileWriting;
    EXPECT_NE(whileWriting.find(file.toStdString()), std::string::npos) << whileWriting;
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from kept")), QVariant(qint64(1)));

    conn.reset();
    auto reader = connection(file);
    reader->setReadOnly(true);
    reader->connect();
    auto secondReader = connection(file);
    secondReader->setReadOnly(true);
    secondReader->connect();
    const std::string whileReading = refused(false);
    EXPECT_NE(whileReading.find("already open in this program read-only"), std::string::npos) << whileReading;
    EXPECT_THROW(secondReader->executeDirect(QStringLiteral("insert into kept values (2)")), EZSQLException);
    EXPECT_EQ(scalarOn(*reader, QStringLiteral("select count(*) from kept")), QVariant(qint64(1)));

    reader.reset();
    secondReader.reset();
    EXPECT_EQ(refused(false), "opened");
}
