// The ODBC driver through unixODBC and Debian's PostgreSQL ODBC driver,
// against the PostgreSQL test server.
#include "tests/db_access_odbc/OdbcFixture.h"

#include "db/access/ZTemporal.h"

#include <QDate>

TEST_F(OdbcPostgres, ConnectTellsProductIdentifiersAndServerKind)
{
    const TZDatabaseInfo info = conn->databaseInfo();
    EXPECT_EQ(info.productName, QStringLiteral("PostgreSQL"));
    EXPECT_FALSE(info.productVersion.isEmpty());
    // PostgreSQL folds unquoted names to lower case, so lower case is reported and mixed case is
    // not.
    EXPECT_TRUE(info.storesLowerCaseIdentifiers);
    EXPECT_FALSE(info.storesMixedCaseIdentifiers);
    EXPECT_EQ(info.identifierQuoteString, QStringLiteral("\""));
    EXPECT_EQ(conn->serverProvider(), spPostgreSQL);
    // The library loaded directly is the driver manager; the PostgreSQL driver is named in
    // odbcinst.ini and loaded by the manager.
    EXPECT_TRUE(conn->loadedLibraryPath().contains(QStringLiteral("libodbc")));
    EXPECT_FALSE(conn->clientVersion().isEmpty());
    EXPECT_EQ(conn->currentCatalog(), pg.database);
}

TEST_F(OdbcPostgres, ConnectionStringWithoutDataSourceAndRefusedLogins)
{
    // Names the driver section of odbcinst.ini and spells out server, port and database, so no
    // entry of odbc.ini is needed. User and password are handed over separately.
    const QString string = QStringLiteral("Driver=OlPg;Servername=%1;Port=%2;Database=%3")
                               .arg(pg.host)
                               .arg(pg.port)
                               .arg(pg.database);
    auto direct = connection(string, pg.user, pg.password);
    connect(*direct);
    // Declared after the connection it uses, so it is destroyed first.
    auto q = std::make_unique<TZQuery>();
    q->setConnection(direct.get());
    q->setSQL(QStringLiteral("select current_user"));
    q->open();
    EXPECT_EQ(q->field(0).asString(), pg.user);

    // A wrong password: the driver's records, one "SQLSTATE: message" line each.
    auto refused = connection(string, pg.user, pg.password + QStringLiteral("x;UID=postgres"));
    try {
        // Has to throw; if it returns, the FAIL below ends the test.
        refused->connect();
        FAIL() << "connected with a wrong password";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot connect to the ODBC data source:\n")))
            << e.message().toStdString();
        // The message must still name pg.user. The password contains ";UID=postgres", and if that
        // were read as a further key of the connection string, the login would be tried under
        // another name.
        EXPECT_TRUE(e.message().contains(QStringLiteral("password authentication failed for user \"%1\"").arg(pg.user)))
            << e.message().toStdString();
        // An SQLSTATE has five characters, whichever one the driver gives.
        EXPECT_EQ(e.sqlState().size(), 5);
    }
    EXPECT_FALSE(refused->connected());
}

// Several values are picked to expose a detour through a narrower type. 9007199254740993 is 2^53 +
// 1, the first whole number a double cannot hold, and the numeric has 30 digits, far more than a
// double keeps. The brackets around -2147483648 are needed because "::" binds tighter than the
// minus, and 2147483648 alone does not fit int4.
TEST_F(OdbcPostgres, ValuesOfEachTypeKeepTheirKindAndPrecision)
{
    const QString longText(100000, u'ä');
    // Each entry holds an SQL expression, the field type and the value expected. The night of
    // 2024-03-31 skips 02:30 in Central European local time, so the timestamp is compared in UTC,
    // where it exists. The byte array is given its length because it starts with a zero byte. A
    // null still has the type of its column.
    expectKinds(QStringLiteral("select %1 as v"), {
        {"true", ftBoolean, true},
        {"12::int2", ftSmallint, 12},
        {"(-2147483648)::int4", ftInteger, -2147483647 - 1},
        {"9007199254740993::int8", ftLargeint, qlonglong(9007199254740993LL)},
        {"1.5::float8", ftFloat, 1.5},
        {"12345678901234567890.1234567890::numeric(30,10)", ftFMTBcd,
         QStringLiteral("12345678901234567890.1234567890")},
        {"'2024-02-29'::date", ftDate, QDate(2024, 2, 29)},
        {"'0001-01-01'::date", ftDate, QDate(1, 1, 1)},
        {"'23:59:58.5'::time", ftTime, QTime(23, 59, 58, 500)},
        {"'2024-03-31 02:30:00.123'::timestamp", ftDateTime,
         QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0, 123), Qt::UTC)},
        {"'Grüße'::varchar(20)", ftWideString, QStringLiteral("Grüße")},
        {"'\\x00ff10'::bytea", ftBlob, QByteArray("\x00\xff\x10", 3)},
        {"null::int4", ftInteger, QVariant()},
    });
    // A long text comes whole, read in pieces.
    auto q = open(QStringLiteral("select repeat('ä', 100000) as v"));
    // repeat() returns text without a length limit and so becomes a memo, while the varchar(20)
    // above is a plain string field. In UTF-8 the 100000 characters take 200000 bytes.
    EXPECT_EQ(q->field(0).dataType(), ftWideMemo);
    EXPECT_EQ(q->field(0).asString(), longText);
}

TEST_F(OdbcPostgres, ErrorsCarryEveryDiagnosticLineAndTheFirstState)
{
    try {
        open(QStringLiteral("select * from %1.missing").arg(schema));
        FAIL() << "no error";
    } catch (const EZSQLException &e) {
        // 42P01 is PostgreSQL's state for an undefined table. It is expected both as the
        // exception's state and at the start of the message.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("42P01: "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("does not exist"))) << e.message().toStdString();
    }
    // The connection goes on.
    EXPECT_EQ(open(QStringLiteral("select 7"))->field(0).value(), 7);
}

TEST_F(OdbcPostgres, StatementTimeOutEndsALongStatement)
{
    // A second connection carries the time limit, set before it connects, so the fixture's own
    // conn works without one.
    auto timed = connection(QStringLiteral("OlTestPg"), pg.user, pg.password);
    timed->properties().setValue(QStringLiteral("StatementTimeOut"), QStringLiteral("1"));
    connect(*timed);
    TZQuery q;
    q.setConnection(timed.get());
    q.setSQL(QStringLiteral("select pg_sleep(20)"));
    // The sleep would last 20 seconds and then succeed, so an exception here means the limit ended
    // the statement.
    EXPECT_THROW(q.open(), EZSQLException);
    // The same query object and connection are used again, which shows that the ended statement
    // leaves both usable.
    q.setSQL(QStringLiteral("select 1"));
    q.open();
    EXPECT_EQ(q.field(0).value(), 1);
}

TEST_F(OdbcPostgres, CatalogAnswersCarryTheLayersColumnsAndCodes)
{
    // Everything is made in the test's own schema, and TearDown removes it with "drop schema ...
    // cascade".
    exec(QStringLiteral("create table %1.emp_1 (id int primary key, amount numeric(12,3) not null, note text)")
             .arg(schema));
    exec(QStringLiteral("create table %1.empx1 (other int)").arg(schema));
    exec(QStringLiteral("create view %1.emp_v as select id from %1.emp_1").arg(schema));
    // One argument of each direction. The select returns the values of y and z, the two that go
    // out.
    exec(QStringLiteral("create function %1.scale(in x numeric, inout y int, out z text) "
                        "language sql as $$ select y * 2, x::text $$")
             .arg(schema));
    IZDatabaseMetadata &meta = conn->metadata();

    // The type filter must keep the view emp_v out. The names are sorted below, so the order of
    // the answer does not matter.
    const TZResultTablePtr tables = meta.getTables(QString(), schema, QString(), {QStringLiteral("TABLE")});
    QStringList names;
    for (int r = 0; r < tables->rowCount(); ++r) {
        EXPECT_EQ(tables->text(r, QStringLiteral("TABLE_TYPE")), QStringLiteral("TABLE"));
        names.append(tables->text(r, QStringLiteral("TABLE_NAME")));
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("emp_1"), QStringLiteral("empx1")}));
    // The underscore may act as a wildcard here, but no other name in the schema fits the pattern,
    // so row 0 is the view.
    EXPECT_EQ(meta.getTables(QString(), schema, QStringLiteral("emp_v"))->text(0, QStringLiteral("TABLE_TYPE")),
              QStringLiteral("VIEW"));

    const TZResultTablePtr columns = meta.getColumns(QString(), schema, QStringLiteral("emp_1"));
    // Three is the column count of emp_1 alone. If the underscore worked as a wildcard, the column
    // of empx1 would come as a fourth row.
    ASSERT_EQ(columns->rowCount(), 3);
    EXPECT_EQ(columns->intValue(0, QStringLiteral("DATA_TYPE")), int(stInteger));
    EXPECT_EQ(columns->text(1, QStringLiteral("COLUMN_NAME")), QStringLiteral("amount"));
    EXPECT_EQ(columns->intValue(1, QStringLiteral("DATA_TYPE")), int(stBigDecimal));
    // From numeric(12,3): 12 digits in all, 3 of them after the point.
    EXPECT_EQ(columns->intValue(1, QStringLiteral("COLUMN_SIZE")), 12);
    EXPECT_EQ(columns->intValue(1, QStringLiteral("DECIMAL_DIGITS")), 3);
    EXPECT_EQ(columns->text(1, QStringLiteral("IS_NULLABLE")), QStringLiteral("NO"));
    EXPECT_EQ(columns->text(2, QStringLiteral("IS_NULLABLE")), QStringLiteral("YES"));

    const TZResultTablePtr keys = meta.getPrimaryKeys(QString(), schema, QStringLiteral("emp_1"));
    ASSERT_EQ(keys->rowCount(), 1);
    EXPECT_EQ(keys->text(0, QStringLiteral("COLUMN_NAME")), QStringLiteral("id"));

    const TZResultTablePtr procedures = meta.getProcedures(QString(), schema, QStringLiteral("scale"));
    ASSERT_EQ(procedures->rowCount(), 1);
    // Checked by position, counting from 0, so the order of the answer's columns is part of what
    // is tested and not just their names.
    EXPECT_EQ(procedures->columnName(3), QStringLiteral("REMARKS"));
    EXPECT_EQ(procedures->columnName(4), QStringLiteral("PROCEDURE_TYPE"));

    // Procedure columns: the ODBC size columns renamed, the directions in the layer's codes.
    const TZResultTablePtr args = meta.getProcedureColumns(QString(), schema, QStringLiteral("scale"));
    // Only the declared arguments, in their order; unlike the MariaDB function, this one adds no
    // row for a return value.
    ASSERT_EQ(args->rowCount(), 3);
    EXPECT_EQ(args->text(0, QStringLiteral("COLUMN_NAME")), QStringLiteral("x"));
    EXPECT_EQ(args->intValue(0, QStringLiteral("COLUMN_TYPE")), int(pctIn));
    EXPECT_EQ(args->intValue(0, QStringLiteral("DATA_TYPE")), int(stBigDecimal));
    EXPECT_EQ(args->intValue(1, QStringLiteral("COLUMN_TYPE")), int(pctInOut));
    EXPECT_EQ(args->intValue(1, QStringLiteral("DATA_TYPE")), int(stInteger));
    // y is an int: up to 10 digits in base 10, held in 4 bytes.
    EXPECT_EQ(args->intValue(1, QStringLiteral("PRECISION")), 10);
    EXPECT_EQ(args->intValue(1, QStringLiteral("LENGTH")), 4);
    EXPECT_EQ(args->intValue(1, QStringLiteral("RADIX")), 10);
    EXPECT_EQ(args->intValue(2, QStringLiteral("COLUMN_TYPE")), int(pctOut));
    EXPECT_EQ(args->intValue(2, QStringLiteral("DATA_TYPE")), int(stUnicodeStream));
}

TEST_F(OdbcPostgres, AReadOnlyConnectionIsReadOnlyAtTheServer)
{
    // The reader below is another connection and sees only committed data, so these statements
    // must be committed by the time it looks.
    exec(QStringLiteral("create table %1.kept (a int)").arg(schema));
    exec(QStringLiteral("insert into %1.kept values (1)").arg(schema));
    auto reader = connection(QStringLiteral("OlTestPg"), pg.user, pg.password);
    // Set before connecting, so the connection is read-only from its start.
    reader->setReadOnly(true);
    connect(*reader);
    // The access mode alone does not reach the server: a write in a CTE would pass.
    const QString hidden = QStringLiteral("with d as (delete from %1.kept returning a) select a from d").arg(schema);
    // The statement begins with "with" and ends in a select, yet its delete would run, so its
    // first word does not show that it writes.
    EXPECT_THROW(reader->executeDirect(hidden), EZSQLException);
    auto q = std::make_unique<TZQuery>();
    q->setConnection(reader.get());
    // A count of 1 proves that the row was not deleted, and that the reader can still run queries
    // after the refused statement.
    q->setSQL(QStringLiteral("select count(*) from %1.kept").arg(schema));
    q->open();
    EXPECT_EQ(q->field(0).value().toInt(), 1);
}
