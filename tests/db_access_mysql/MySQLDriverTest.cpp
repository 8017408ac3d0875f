/*
 * Runs SQL on a live MariaDB server through the access layer and compares what comes back with
 * exact expected values, error codes and states. Each test uses the fixture's connection `conn`,
 * and some open further connections through `server` to play a second session or a failing login.
 * Values travel out as literals or bound parameters and back through `TZQuery` fields; after an
 * error or abort, a plain select on the same connection shows that it is still in step. The last
 * tests read streamed results through `readAside`, where rows arrive while other statements use
 * the connection.
 */
#include "tests/db_access_mysql/MySQLFixture.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <thread>

namespace {

class MySQLDriver : public MySQLFixture
{
protected:
    // The value `sql` gives with `value` bound to its one marker.
    QVariant echo(const QString &sql, const QVariant &value)
    {
        // The query is local, so the value is returned as a QVariant before the query and its
        // result go. `sql` must hold a marker, since the first parameter is taken without a check.
        TZQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        q.params()[0].setValue(value);
        q.open();
        return q.field(0).value();
    }
};

// Each case writes a literal with plain SQL and reads it back through the layer, so only the
// reading side is tested: the field type chosen for the column and the exact value.
TEST_F(MySQLDriver, EveryColumnKindComesBackWithTheServersPrecision)
{
    struct Case
    {
        const char *type;
        const char *literal;
        TFieldType fieldType;
        QVariant expected;
    };
    const QDate day(2024, 2, 29);
    // Expected values show where a wider type is needed: 255 still fits ftSmallint, but 65535
    // exceeds a signed 16-bit number and comes as ftInteger, and 4294967295 comes as ftLargeint.
    // Decimals are expected as text, as a double could not hold 38 digits. The twelve bits
    // 101010101010 are 0xAAA, which fill two bytes as 0A AA, high byte first.
    const Case cases[] = {
        {"tinyint", "-128", ftSmallint, -128},
        {"tinyint(1)", "1", ftSmallint, 1},   // stays a number
        {"tinyint unsigned", "255", ftSmallint, 255},
        {"smallint unsigned", "65535", ftInteger, 65535},
        {"mediumint", "-8388608", ftInteger, -8388608},
        {"int", "-2147483648", ftInteger, -2147483647 - 1},
        {"int unsigned", "4294967295", ftLargeint, Q_INT64_C(4294967295)},
        {"bigint", "-9223372036854775808", ftLargeint, QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min())},
        {"bigint unsigned", "18446744073709551615", ftLargeint, QVariant::fromValue<quint64>(Q_UINT64_C(18446744073709551615))},
        {"year", "2024", ftSmallint, 2024},
        {"float", "0.5", ftFloat, 0.5},
        {"double", "1e308", ftFloat, 1e308},
        {"decimal(38,10)", "'1234567890123456789012345678.0123456789'", ftFMTBcd,
         QStringLiteral("1234567890123456789012345678.0123456789")},
        {"decimal(10,6)", "-0.000001", ftFMTBcd, QStringLiteral("-0.000001")},
        {"bit(12)", "b'101010101010'", ftVarBytes, QByteArray("\x0a\xaa", 2)},
        {"date", "'2024-02-29'", ftDate, day},
        {"time(6)", "'23:59:59.500000'", ftTime, QTime(23, 59, 59, 500)},
        {"time", "'-838:59:59'", ftTime, QStringLiteral("-838:59:59")},   // beyond a day: kept as text
        {"datetime(6)", "'2024-02-29 12:34:56.125000'", ftDateTime, QDateTime(day, QTime(12, 34, 56, 125), Qt::UTC)},
        {"timestamp(3)", "'2024-02-29 12:34:56.250'", ftDateTime, QDateTime(day, QTime(12, 34, 56, 250), Qt::UTC)},
        {"char(4)", "'ab'", ftWideString, QStringLiteral("ab")},
        {"varchar(10)", "'Grüße 😀'", ftWideString, QStringLiteral("Grüße 😀")},
        {"binary(3)", "x'00ff0a'", ftBytes, QByteArray("\x00\xff\x0a", 3)},
        {"varbinary(8)", "x'0001'", ftVarBytes, QByteArray("\x00\x01", 2)},
        {"tinytext", "'tiny'", ftWideMemo, QStringLiteral("tiny")},
        {"text", "'Grüße 😀'", ftWideMemo, QStringLiteral("Grüße 😀")},
        {"mediumtext", "'medium'", ftWideMemo, QStringLiteral("medium")},
        {"longtext", "'long'", ftWideMemo, QStringLiteral("long")},
        {"json", "'{\"a\": [1, 2]}'", ftWideMemo, QStringLiteral("{\"a\": [1, 2]}")},
        {"tinyblob", "x'00'", ftBlob, QByteArray("\x00", 1)},
        {"blob", "x'00ff0000'", ftBlob, QByteArray("\x00\xff\x00\x00", 4)},
        {"mediumblob", "x'41'", ftBlob, QByteArray("A")},
        {"longblob", "x''", ftBlob, QByteArray("")},
        {"enum('x','y')", "'y'", ftWideString, QStringLiteral("y")},
        {"set('a','b','c')", "'a,c'", ftWideString, QStringLiteral("a,c")},
        {"int", "null", ftInteger, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The column type differs from case to case, so the table is made anew each time instead
        // of being emptied.
        exec(QStringLiteral("drop temporary table if exists t"));
        exec(QStringLiteral("create temporary table t (v %1)").arg(QString::fromLatin1(c.type)));
        // The literals hold umlauts and emoji and so are read as UTF-8; the type names above are
        // plain ASCII, for which Latin-1 is enough.
        exec(QStringLiteral("insert into t values (%1)").arg(QString::fromUtf8(c.literal)));
        auto q = open(QStringLiteral("select v from t"));
        // An ASSERT, because the next line reads field 0.
        ASSERT_EQ(q->fieldCount(), 1);
        expectField(q->field(0), c.fieldType, c.expected);
    }
}

// With NO_BACKSLASH_ESCAPES the server takes a backslash in a literal as an ordinary character;
// otherwise it starts an escape. The same texts must survive both modes, so the way a value is
// written has to follow the session's mode, which changes here in the middle of a connection.
TEST_F(MySQLDriver, ParametersAreWrittenInSafelyInEitherBackslashMode)
{
    exec(QStringLiteral("create table p (id int primary key, s text, b blob)"));
    // The NUL text is built with its length, 3 + 1 + 4 = 8, because reading up to the terminator
    // would stop after "nul". The text that tries to close the literal and drop the table must be
    // stored like the others.
    const QString texts[] = {
        QStringLiteral("it's"),
        QStringLiteral("back\\slash \\' and \\\\"),
        QString::fromUtf8("nul\0byte", 8),
        QStringLiteral("emoji 😀 and ü"),
        QStringLiteral("'); drop table p; --"),
        QStringLiteral("\"double\" and `back`"),
        QStringLiteral(""),
    };
    // The explicit length 7 keeps the leading zero byte. The last two bytes, FE and FF, never
    // occur in valid UTF-8, so a blob treated as text would not come back the same.
    const QByteArray bytes("\x00\x01'\\\"\xfe\xff", 7);
    // The mode is appended to STRICT_TRANS_TABLES by `concat`, hence its leading comma; the empty
    // one leaves strict mode alone.
    for (const char *mode : {"", ",NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        exec(QStringLiteral("set session sql_mode = concat('STRICT_TRANS_TABLES', '%1')").arg(QLatin1String(mode)));
        // The ids start again at 1 in the second mode and would collide with the rows of the
        // first.
        exec(QStringLiteral("delete from p"));
        int id = 0;
        for (const QString &text : texts) {
            TZQuery insert;
            insert.setConnection(conn.get());
            insert.setSQL(QStringLiteral("insert into p values (:id, :s, :b)"));
            insert.params()[0].setValue(++id);
            insert.params()[1].setValue(text);
            insert.params()[2].setValue(bytes);
            EXPECT_EQ(insert.execSQL(), 1);
            // Here the text goes straight into a select, so its round trip depends on no column
            // type or storage.
            EXPECT_EQ(echo(QStringLiteral("select :v"), text), QVariant(text));
        }
        auto q = open(QStringLiteral("select s, b from p order by id"));
        for (const QString &text : texts) {
            EXPECT_EQ(q->field(0).value(), QVariant(text));
            // Compared as hex, so that a mismatch prints readably despite the zero and non-text
            // bytes.
            EXPECT_EQ(q->field(1).value().toByteArray().toHex(), bytes.toHex());
            q->next();
        }
        // One row for each of the seven texts; the select would fail if the text with `drop table
        // p` had run as SQL.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from p")), QVariant(7));
    }
}

TEST_F(MySQLDriver, ParameterValuesOfEveryKindReachTheServerUnchanged)
{
    exec(QStringLiteral("create temporary table v (b bool, i int, l bigint, u bigint unsigned, d double, "
                        "n decimal(30,10), s text, dt date, tm time(3), ts datetime(3))"));
    // The order matches the columns and the markers. The decimal is given as text because its 30
    // digits are more than a double can carry.
    const QVariantList values = {true, 7, Q_INT64_C(-9000000000), QVariant::fromValue<quint64>(Q_UINT64_C(18446744073709551615)),
                                 0.1, QStringLiteral("12345678901234567890.0123456789"), QStringLiteral("x"),
                                 QDate(1999, 12, 31), QTime(13, 14, 15, 16),
                                 QDateTime(QDate(2000, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)};
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into v values (:b, :i, :l, :u, :d, :n, :s, :dt, :tm, :ts)"));
    for (int i = 0; i < values.size(); ++i)
        insert.params()[i].setValue(values.at(i));
    EXPECT_EQ(insert.execSQL(), 1);
    // The same query runs again with its parameters cleared, so this run must write NULLs and keep
    // nothing of the values bound before.
    for (int i = 0; i < values.size(); ++i)
        insert.params()[i].clear();
    EXPECT_EQ(insert.execSQL(), 1);

    // `i is null` is 0 for the row of values and 1 for the row of NULLs, which puts the values
    // first; ordering by `i` alone would put the NULL first.
    auto q = open(QStringLiteral("select * from v order by i is null, i"));
    EXPECT_EQ(q->field(0).value(), QVariant(1));   // bool is tinyint(1)
    // Starts at 1 because the bool was checked above: it comes back as the number 1, not as true.
    for (int i = 1; i < values.size(); ++i)
        EXPECT_EQ(q->field(i).value(), values.at(i)) << i;
    q->next();
    for (int i = 0; i < values.size(); ++i)
        EXPECT_TRUE(q->field(i).isNull()) << i;
}

TEST_F(MySQLDriver, ANumericParameterMustBeANumberAndMarkersInLiteralsStayText)
{
    // Only the two `:n` are markers. The others stand in single quotes, double quotes, backticks,
    // a `#` comment and a `--` comment, and each of these must be skipped up to its own end: the
    // `limit :n` after the comments still counts.
    auto q = query(QStringLiteral("select :n + 1 as n, ':x' as a, \":y\" as b, `c:z` as c from (select 1 as `c:z`) d "
                                  "# :w\n -- :v\n limit :n"));
    // Both places of `:n` share one parameter, so a single value serves the sum and the limit.
    ASSERT_EQ(q->params().count(), 1);
    q->params()[0].setDataType(ftInteger);
    // The value is a text but the parameter is an integer, so it must go out as a bare 2: the
    // server accepts no quoted string after LIMIT. The sum is then 2 + 1 = 3.
    q->params()[0].setValue(QStringLiteral("2"));
    q->open();
    EXPECT_EQ(q->field(0).value(), QVariant(3));
    EXPECT_EQ(q->field(1).value(), QVariant(QStringLiteral(":x")));
    EXPECT_EQ(q->field(2).value(), QVariant(QStringLiteral(":y")));

    // A text that is no number never reaches the text unquoted.
    TZQuery bad;
    bad.setConnection(conn.get());
    bad.setSQL(QStringLiteral("select 1 limit :n"));
    // The text begins with a digit, so a check that stopped at the leading number would let it
    // pass; the whole text has to be a number.
    bad.params()[0].setValue(QStringLiteral("1; drop database x"));
    bad.params()[0].setSqlType(stInteger);
    EXPECT_THROW(bad.open(), EZConversionError);
}

TEST_F(MySQLDriver, ErrorsCarryTheServersTextStateAndCode)
{
    try {
        open(QStringLiteral("select * from no_such_table"));
        FAIL() << "no error";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("no_such_table"))) << e.message().toStdString();
        // 42S02 and 1146 are the server's state and code for a table that does not exist.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02"));
        EXPECT_EQ(e.errorCode(), 1146);
    }
    // The connection stays in step after a failure in the middle of a text.
    EXPECT_THROW(open(QStringLiteral("select 1; select * from no_such_table; select 3")), EZSQLException);
    // Unread results of the failed text would show up here as a wrong value or an error; a 4 means
    // they were cleared away.
    EXPECT_EQ(scalar(QStringLiteral("select 4")), QVariant(4));
}

// That an aborted statement other than SLEEP ends with error 1317 is a case
// of the conformance suite; an interrupted SLEEP is MariaDB's own.
TEST_F(MySQLDriver, AnAbortedSleepEndsAndTheConnectionGoesOn)
{
    EXPECT_FALSE(conn->abortOperation());   // nothing runs
    TZQuery q;
    q.setConnection(conn.get());
    // The sleep of 30 seconds is longer than the 20 seconds allowed below, so a test that merely
    // waited for its end would fail.
    q.setSQL(QStringLiteral("select sleep(30) as s, 'done' as d"));
    // Stays in place if neither branch below sets it, and then fails the check of the outcome.
    QString outcome = QStringLiteral("not run");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(abortWhileRunning(*conn, [&] {
        try {
            q.open();
            outcome = q.field(0).value().toString();
        } catch (const EZSQLException &e) {
            outcome = QString::number(e.errorCode());
        }
    }));
    // The server ends an interrupted SLEEP with 1, other statements with error 1317.
    EXPECT_TRUE(outcome == u"1" || outcome == u"1317") << outcome.toStdString();
    EXPECT_LT(timer.elapsed(), 20000);
    // With the statement over, there is again nothing to abort; a late abort must not hit the
    // select that follows.
    EXPECT_FALSE(conn->abortOperation());
    EXPECT_EQ(scalar(QStringLiteral("select 3")), QVariant(3));
}

TEST_F(MySQLDriver, TransactionsBegunAndEndedByTypedStatementsAreFollowed)
{
    // InnoDB is named because the rollback below needs a transactional engine.
    exec(QStringLiteral("create table tx (x int) engine=InnoDB"));
    EXPECT_FALSE(conn->inTransaction());
    exec(QStringLiteral("start transaction"));
    EXPECT_TRUE(conn->inTransaction());
    exec(QStringLiteral("insert into tx values (1)"));
    exec(QStringLiteral("rollback"));
    EXPECT_FALSE(conn->inTransaction());
    // The count shows that the server really undid the insert, beyond what `inTransaction`
    // reports.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tx")), QVariant(0));

    conn->startTransaction();
    exec(QStringLiteral("insert into tx values (2)"));
    conn->commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tx")), QVariant(1));
}

// A deadlock makes the server roll back the whole transaction of its
// victim; the error says nothing of that, yet the connection's state follows
// the server's, whether the transaction was begun by the layer or typed, and
// a failure that leaves the transaction open keeps it open.
TEST_F(MySQLDriver, AFailureThatEndsTheTransactionEndsItInTheConnectionsState)
{
    exec(QStringLiteral("create table d (n int primary key) engine=InnoDB"));
    exec(QStringLiteral("create table heavy (n int) engine=InnoDB"));
    exec(QStringLiteral("insert into d values (1), (2)"));
    // Longer than the short sleep below, so no wait times out before the deadlock forms, yet a
    // wait without a deadlock still ends in an error instead of hanging.
    exec(QStringLiteral("set session innodb_lock_wait_timeout = 20"));
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed START TRANSACTION" : "startTransaction()");
        if (typed)
            exec(QStringLiteral("start transaction"));
        else
            conn->startTransaction();
        // The value does not change, but the update still locks row 1 until the transaction ends.
        exec(QStringLiteral("update d set n = n where n = 1"));
        // A duplicate key undoes only its own statement, so the transaction and the lock on row 1
        // remain.
        EXPECT_THROW(exec(QStringLiteral("insert into d values (1)")), EZSQLException);
        EXPECT_TRUE(conn->inTransaction());

        // The other session changed more rows: the server picks this one.
        std::unique_ptr<TZConnection> other = server.connection(own);
        other->connect();
        other->executeDirect(QStringLiteral("set session innodb_lock_wait_timeout = 20"));
        other->startTransaction();
        other->executeDirect(QStringLiteral("insert into heavy with recursive c(n) as (select 1 union all select "
                                            "n + 1 from c where n < 100) select n from c"));
        // The other session now holds row 2 while `conn` holds row 1. The victim thread then waits
        // for row 2, and the other session's request for row 1 closes the circle.
        other->executeDirect(QStringLiteral("update d set n = n where n = 2"));
        // The update blocks, so it runs in a thread of its own while this one drives the other
        // session. The expected error is caught inside, as an exception leaving a thread's
        // function would end the program.
        std::thread victim([&] {
            try {
                exec(QStringLiteral("update d set n = n where n = 2"));
                ADD_FAILURE() << "no deadlock";
            } catch (const EZSQLException &e) {
                EXPECT_EQ(e.errorCode(), 1213) << e.message().toStdString();
            }
        });
        // Gives the victim time to be waiting for row 2 before the other session asks for row 1.
        QThread::msleep(300);
        EXPECT_NO_THROW(other->executeDirect(QStringLiteral("update d set n = n where n = 1")));
        // The thread uses `conn`, so it must be finished before the connection's state is read
        // below.
        victim.join();
        // Frees the locks and undoes the rows in `heavy`, so the second pass starts from the same
        // state.
        other->rollback();

        EXPECT_FALSE(conn->inTransaction());
        // Asks the server itself, so that the layer's flag is compared with the real state.
        EXPECT_EQ(scalar(QStringLiteral("select @@in_transaction")), QVariant(0));
    }
}

TEST_F(MySQLDriver, VersionsEncodingCatalogAndPingComeFromTheLibraryAndServer)
{
    EXPECT_TRUE(conn->serverVersion().contains(QLatin1String("MariaDB"))) << conn->serverVersion().toStdString();
    EXPECT_FALSE(conn->clientVersion().isEmpty());
    EXPECT_EQ(conn->clientEncoding().name, QStringLiteral("utf8mb4"));
    EXPECT_GT(conn->clientEncoding().id, 0);
    EXPECT_TRUE(conn->loadedLibraryPath().contains(QLatin1String("libmariadb")));
    EXPECT_EQ(conn->serverProvider(), spMySQL);
    EXPECT_EQ(conn->currentCatalog(), own);
    // The catalog is changed by a typed statement, and `currentCatalog` must follow it.
    exec(QStringLiteral("use %1").arg(server.database));
    EXPECT_EQ(conn->currentCatalog(), server.database);
    EXPECT_NO_THROW(conn->ping());
    const TZDatabaseInfo info = conn->databaseInfo();
    EXPECT_EQ(info.productName, QStringLiteral("MariaDB"));
    EXPECT_EQ(info.identifierQuoteString, QStringLiteral("`"));
    // lower_case_table_names is 0 on Linux: names are kept and compared as given.
    EXPECT_TRUE(info.supportsMixedCaseIdentifiers);
    EXPECT_TRUE(info.storesMixedCaseIdentifiers);
    EXPECT_FALSE(info.storesLowerCaseIdentifiers);
}

TEST_F(MySQLDriver, FailedConnectsSayWhereWithoutThePassword)
{
    auto bad = server.connection();
    bad->setPassword(QStringLiteral("wrong-secret-123"));
    try {
        bad->connect();
        FAIL() << "connected with a wrong password";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().contains(server.host)) << e.message().toStdString();
        // The password is an unusual text, so finding it in the message could only mean it was
        // copied there.
        EXPECT_FALSE(e.message().contains(QLatin1String("wrong-secret-123")));
        EXPECT_EQ(e.errorCode(), 1045);
    }
}

TEST_F(MySQLDriver, ThePluginFolderPropertyTellsTheLibraryWhereItsPluginsAre)
{
    // The ed25519 user's login needs the library's client_ed25519 plugin file.
    const QString edUser = qEnvironmentVariable("OL_TEST_MY_ED_USER");
    ASSERT_FALSE(edUser.isEmpty()) << "the test server has no ed25519 user";
    const QString libraryFolder = QFileInfo(conn->loadedLibraryPath()).absolutePath();
    const QString installed = libraryFolder + QStringLiteral("/libmariadb3/plugin/client_ed25519.so");
    ASSERT_TRUE(QFile::exists(installed)) << installed.toStdString();

    // One folder stays empty and the other receives just the one plugin file, so the two logins
    // differ only in what the property points to.
    QTemporaryDir empty, copied;
    ASSERT_TRUE(QFile::copy(installed, copied.filePath(QStringLiteral("client_ed25519.so"))));
    auto c = server.connection();
    c->setUser(edUser);
    c->setDatabase(QString());
    c->properties().setValue(QStringLiteral("MYSQL_PLUGIN_DIR"), empty.path());
    try {
        c->connect();
        FAIL() << "the plugin was found without its folder";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("client_ed25519"))) << e.message().toStdString();
    }
    // The same connection object is used again, so a failed connect must leave it able to connect
    // with a changed property.
    c->properties().setValue(QStringLiteral("MYSQL_PLUGIN_DIR"), copied.path());
    c->connect();
    EXPECT_EQ(c->executeDirect(QStringLiteral("do 1")), 0);
}

} // namespace

namespace {

// A query read as the query tab's grid reads it: streamed, the rows read
// aside as they come, the first `keep` of them kept (0: all).
std::unique_ptr<TZQuery> readAside(TZConnection &conn, const QString &sql, int keep)
{
    auto q = std::make_unique<TZQuery>();
    q->setConnection(&conn);
    // The properties are set before `open`, which starts the reading.
    q->properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
    q->properties().setValue(QStringLiteral("ReadAside"), QStringLiteral("True"));
    q->properties().setValue(QStringLiteral("ReadAsideRows"), QString::number(keep));
    q->setSQL(sql);
    q->open();
    return q;
}

} // namespace

TEST_F(MySQLDriver, RowsReadAsideKeepTheirLimitWhileOtherStatementsRun)
{
    for (const int keep : {0, 50}) {
        SCOPED_TRACE(keep);
        auto q = readAside(*conn, QStringLiteral("select seq from seq_1_to_5000"), keep);
        // Runs on the connection whose streamed result is still open, which must neither block
        // this select nor lose rows.
        EXPECT_EQ(scalar(QStringLiteral("select 7")), QVariant(7));
        const int expected = keep > 0 ? keep : 5000;
        // -1 asks for all rows; the count is the limit of 50, or 5000 when 0 sets no limit.
        EXPECT_EQ(q->fetchUpTo(-1), expected);
        // Record numbers start at 1 and the sequence does too, so the last record holds its own
        // number.
        q->setRecNo(expected);
        EXPECT_EQ(q->field(0).value().toInt(), expected);
    }
}

TEST_F(MySQLDriver, AStoppedResultReadAsideGivesItsRowsThenTheServersError)
{
    // So many rows that the server is still sending when the abort comes.
    auto q = readAside(*conn, QStringLiteral("select seq from seq_1_to_100000000"), 0);
    EXPECT_EQ(q->fetchUpTo(1000), 1000);
    // An ASSERT, because without the abort the fetch below would go on to read the whole sequence.
    ASSERT_TRUE(q->abortPendingRows());
    int code = 0;
    int before = 0;
    try {
        q->fetchUpTo(-1);
    } catch (const EZSQLException &e) {
        code = e.errorCode();
        // Read at the moment of the error: the rows that arrived before the stop are handed over
        // first and stay in the query.
        before = q->recordCount();
    }
    EXPECT_EQ(code, 1317);   // query execution was interrupted
    EXPECT_GE(before, 1000);
    EXPECT_LT(before, 100000000);
    // The last row kept must be whole and in its place, so its value equals its record number.
    q->setRecNo(before);
    EXPECT_EQ(q->field(0).value().toInt(), before);
    EXPECT_EQ(scalar(QStringLiteral("select 3")), QVariant(3));
}
