/*
 * Runs SQL against a live PostgreSQL server through the connection and query classes and checks
 * what comes back: typed values, error texts and positions, transaction state, buffered and
 * streamed rows, and connection failures. The tests work on the inherited `conn` or on further
 * connections obtained from `server`, and reach the database through the inherited helpers or a
 * `TZQuery` of their own. Many end with a small `scalar` query after a failure, which shows that
 * the session still answers in step. Tests that need a table create it themselves, mostly as a
 * temp table, so the set-up statements must run before the checks.
 */
#include "tests/db_access_postgres/PostgresFixture.h"

#include "db/access/ZReadOnlyQuery.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTime>

namespace {

// Adds a message parser to the fixture; the connection, the server settings and the helpers such
// as `exec`, `open`, `scalar` and `errorOf` are inherited.
class PostgresDriver : public PostgresFixture
{
protected:
    // The "Position: N" line's number of a message, -1 when it has none.
    static int positionLine(const QString &message)
    {
        const int at = message.lastIndexOf(QStringLiteral("\nPosition: "));
        // The searched text is 11 characters long, newline included, so `at + 11` is the first
        // digit. The rest of the message is converted whole: if other text followed the number,
        // `toInt` would give 0, so the position has to be the last line.
        return at < 0 ? -1 : message.mid(at + 11).toInt();
    }
};

TEST_F(PostgresDriver, EveryColumnKindComesBackWithTheServersPrecision)
{
    const QDate day(2024, 2, 29);
    // Numeric and money values are expected as text because a double cannot hold their digits. The
    // smallest int4 is parenthesised since `::` binds tighter than the minus sign, and its C++
    // side is `-2147483647 - 1` because 2147483648 does not fit an int. An oid needs the large
    // type, as 4294967295 exceeds a signed 32-bit value. The bytea value is given its length, 3,
    // because it starts with a zero byte. char(4) comes back padded to four characters.
    expectKinds(QStringLiteral("select %1 as v"), {
        {"true", ftBoolean, true},
        {"32767::int2", ftSmallint, 32767},
        {"(-2147483648)::int4", ftInteger, -2147483647 - 1},
        {"9223372036854775807::int8", ftLargeint, Q_INT64_C(9223372036854775807)},
        {"4294967295::oid", ftLargeint, Q_INT64_C(4294967295)},
        {"0.1::float4", ftFloat, 0.1},   // as the server writes it, not widened
        {"1e308::float8", ftFloat, 1e308},
        {"'1234567890123456789012345678.0123456789'::numeric(38,10)", ftFMTBcd,
         QStringLiteral("1234567890123456789012345678.0123456789")},
        {"'-0.000001'::numeric", ftFMTBcd, QStringLiteral("-0.000001")},
        {"'-92233720368547758.08'::money", ftCurrency, QStringLiteral("-92233720368547758.08")},
        {"'2024-02-29'::date", ftDate, day},
        {"'0044-03-15 BC'::date", ftDate, QDate(-44, 3, 15)},
        {"'23:59:59.5'::time", ftTime, QTime(23, 59, 59, 500)},
        {"'12:34:56.789+05:30'::timetz", ftWideString, QStringLiteral("12:34:56.789+05:30")},
        {"'2024-02-29 12:34:56.125'::timestamp", ftDateTime, QDateTime(day, QTime(12, 34, 56, 125), Qt::UTC)},
        {"'2024-02-29 12:34:56.125+00'::timestamptz at time zone 'UTC'", ftDateTime,
         QDateTime(day, QTime(12, 34, 56, 125), Qt::UTC)},
        {"'1 year 2 mons 3 days 04:05:06.7'::interval", ftWideString, QStringLiteral("1 year 2 mons 3 days 04:05:06.7")},
        {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", ftGuid, QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
        {"'\\x00ff0a'::bytea", ftBlob, QByteArray("\x00\xff\x0a", 3)},
        {"'{\"a\": [1, 2]}'::json", ftWideMemo, QStringLiteral("{\"a\": [1, 2]}")},
        {"'{\"a\": [1, 2]}'::jsonb", ftWideMemo, QStringLiteral("{\"a\": [1, 2]}")},
        {"array[1, null, 3]", ftWideString, QStringLiteral("{1,NULL,3}")},
        {"array['x y', 'ä']::text[]", ftWideString, QStringLiteral("{\"x y\",ä}")},
        {"'Grüße 😀'::text", ftWideMemo, QStringLiteral("Grüße 😀")},
        {"'ab'::varchar(5)", ftWideString, QStringLiteral("ab")},
        {"'ab'::char(4)", ftWideString, QStringLiteral("ab  ")},
        {"'c1'::refcursor", ftDataSet, QStringLiteral("c1")},
        {"B'1010'", ftWideString, QStringLiteral("1010")},
        {"null::int4", ftInteger, QVariant()},
    });
}

TEST_F(PostgresDriver, ParametersRoundTripThroughTheirPlaceholders)
{
    TZQuery q;
    q.setConnection(conn.get());
    // A repeated marker, casts, a marker-like text in a dollar-quoted body
    // and in a string: only :a and :b are parameters.
    q.setSQL(QStringLiteral("select :a::int + 1 as a1, :b as b, :a as a2, $$ :x $$ as body, ':y' as lit, "
                            "'1'::int::text as cast"));
    // `:a` occurs twice in the text but counts as one parameter, so a single assignment below has
    // to fill both places: 41 yields 42 in `a1` and 41 in `a2`.
    ASSERT_EQ(q.params().count(), 2);
    q.params().paramByName(QStringLiteral("a")).setValue(41);
    q.params().paramByName(QStringLiteral("b")).setValue(QStringLiteral("Grüße"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("a1")).value(), QVariant(42));
    EXPECT_EQ(q.fieldByName(QStringLiteral("b")).value(), QVariant(QStringLiteral("Grüße")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("a2")).value(), QVariant(41));
    // The dollar-quoted body keeps its inner spaces as well as the marker-like text.
    EXPECT_EQ(q.fieldByName(QStringLiteral("body")).value(), QVariant(QStringLiteral(" :x ")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("lit")).value(), QVariant(QStringLiteral(":y")));
}

TEST_F(PostgresDriver, ParameterValuesOfEveryKindReachTheServerUnchanged)
{
    exec(QStringLiteral("create temp table p (b bool, i int4, l int8, d float8, n numeric(30,10), s text, "
                        "y bytea, dt date, tm time, ts timestamp)"));
    // The length is explicit because the first byte is zero; without it the array would end up
    // empty. The quote and the backslash are there to upset any escaping on the way.
    const QByteArray bytes("\x00\x01\xfe\xff'\\", 6);
    // The order has to match both the placeholders and the table's columns, since the same index
    // is used for `params()[i]` and later for `field(i)`. -9000000000 lies outside the 32-bit
    // range, and the numeric travels as text to keep all its digits.
    const QVariantList values = {true, 7, Q_INT64_C(-9000000000), 0.1, QStringLiteral("12345678901234567890.0123456789"),
                                 QStringLiteral("it's \"quoted\" \\ 😀"), bytes, QDate(1999, 12, 31),
                                 QTime(13, 14, 15, 16), QDateTime(QDate(2000, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)};
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into p values (:b, :i, :l, :d, :n, :s, :y, :dt, :tm, :ts)"));
    for (int i = 0; i < values.size(); ++i)
        insert.params()[i].setValue(values.at(i));
    EXPECT_EQ(insert.execSQL(), 1);
    // NULL and empty text stay apart.
    insert.params()[5].setValue(QString(QLatin1String("")));
    // Index 5, the text column `s`, is left out, so the second row is NULL everywhere except
    // there.
    for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9})
        insert.params()[i].clear();
    EXPECT_EQ(insert.execSQL(), 1);

    // The second row has a NULL `i`; "nulls last" therefore puts the row with the real values
    // first, which the loop and the `next()` below rely on.
    auto q = open(QStringLiteral("select * from p order by i nulls last"));
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(q->field(i).value(), values.at(i)) << i;
    q->next();
    EXPECT_TRUE(q->field(0).isNull());
    EXPECT_TRUE(q->field(6).isNull());
    EXPECT_FALSE(q->field(5).isNull());
    EXPECT_EQ(q->field(5).value(), QVariant(QString(QLatin1String(""))));
}

TEST_F(PostgresDriver, ErrorsCarryTheServersTextStateAndPositionInTheCallersText)
{
    struct Case
    {
        QString sql;
        QString culprit;   // where the caret belongs in `sql`
    };
    // The texts make the server's count and the caller's index differ. In the second case each
    // emoji is one character to the server but two QString units, so the server's 1-based position
    // 22 must come out as index 23. Parameter markers may also change length on the way to the
    // server, which shifts what follows them. In the last case `frm` is taken as a column alias,
    // so the error falls on `t`, index 25, counted from the start of the whole text and not of its
    // second statement.
    const Case cases[] = {
        {QStringLiteral("select nosuchcol"), QStringLiteral("nosuchcol")},
        {QStringLiteral("select 'äöü€', '😀😀', nosuchcol"), QStringLiteral("nosuchcol")},
        {QStringLiteral("select :first_parameter_name, nosuchcol"), QStringLiteral("nosuchcol")},
        {QStringLiteral("select '😀', :a, :bb, :a, nosuchcol from (select 1) x"), QStringLiteral("nosuchcol")},
        {QStringLiteral("select 1;\nselect 'ä' frm t"), QStringLiteral("t")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        // This query has no connection; it just parses the text to learn how many parameters it
        // has, so that `errorOf` can be given one value for each.
        TZQuery probe;
        probe.setSQL(c.sql);
        const EZSQLException e = errorOf(c.sql, QVariantList(probe.params().count(), QVariant(1)));
        // The last occurrence is the one wanted: "t" also appears in "select".
        const int expected = int(c.sql.lastIndexOf(c.culprit));
        EXPECT_EQ(e.position(), expected);
        // `position()` counts from 0 while the line in the message counts from 1: for "select
        // nosuchcol" they are 7 and 8.
        EXPECT_EQ(positionLine(e.message()), expected + 1);
        EXPECT_FALSE(e.sqlState().isEmpty());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ERROR:  "))) << e.message().toStdString();
    }
    const EZSQLException e = errorOf(QStringLiteral("select nosuchcol"));
    EXPECT_EQ(e.sqlState(), QStringLiteral("42703"));
    EXPECT_EQ(e.message().section(QLatin1Char('\n'), 0, 0), QStringLiteral("ERROR:  column \"nosuchcol\" does not exist"));
}

TEST_F(PostgresDriver, DetailAndHintFollowTheFirstLine)
{
    exec(QStringLiteral("create temp table u (k int primary key)"));
    exec(QStringLiteral("insert into u values (1)"));
    try {
        exec(QStringLiteral("insert into u values (1)"));
        FAIL() << "no error";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
        const QStringList lines = e.message().split(QLatin1Char('\n'));
        // Fatal on purpose, since `lines.at(1)` is read below.
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("ERROR:  duplicate key value")));
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("DETAIL:  Key (k)=(1)")));
    }
}

TEST_F(PostgresDriver, AStatementAfterAFailureInATransactionReports25P02AndCommitDoesNotClaimSuccess)
{
    int rollbacks = 0, commits = 0;
    conn->events().rollback = [&] { ++rollbacks; };
    conn->events().commit = [&] { ++commits; };
    conn->startTransaction();
    // The division by zero puts the server's transaction into its failed state; from here on even
    // a valid statement is refused.
    EXPECT_THROW(exec(QStringLiteral("select 1/0")), EZSQLException);
    try {
        exec(QStringLiteral("select 1"));
        FAIL() << "no error";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("25P02"));
        EXPECT_EQ(e.message().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("ERROR:  current transaction is aborted, commands ignored until end of transaction block"));
    }
    // The failures do not end the transaction on the client side either; that takes an explicit
    // commit or rollback.
    EXPECT_TRUE(conn->inTransaction());
    // The server turns COMMIT of such a transaction into a rollback.
    try {
        // The server reports no error for this COMMIT, it just answers that it rolled back. The
        // driver has to notice that answer and raise the error itself, or the caller would believe
        // the work was saved.
        conn->commit();
        FAIL() << "commit of a failed transaction reported success";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("25P02"));
    }
    // Although `commit()` threw, the transaction is over, and it is counted as one rollback and no
    // commit.
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(rollbacks, 1);
    EXPECT_EQ(scalar(QStringLiteral("select 5")), QVariant(5));
}

TEST_F(PostgresDriver, TransactionsBegunAndEndedByTypedStatementsAreFollowed)
{
    int starts = 0, commits = 0, rollbacks = 0;
    conn->events().startTransaction = [&] { ++starts; };
    conn->events().commit = [&] { ++commits; };
    conn->events().rollback = [&] { ++rollbacks; };
    // The handlers are already set here, yet two starts are expected at the end, so an
    // auto-committed statement must not fire the start event. The table is created before "begin",
    // which keeps the later rollback from removing it. The object's address in the name keeps it
    // apart from tables of other fixture objects in this process.
    exec(QStringLiteral("create table typed_tx_%1 (a int)").arg(qintptr(this)));
    const QString table = QStringLiteral("typed_tx_%1").arg(qintptr(this));

    exec(QStringLiteral("begin"));
    EXPECT_TRUE(conn->inTransaction());
    exec(QStringLiteral("insert into %1 values (1)").arg(table));
    exec(QStringLiteral("commit"));
    EXPECT_FALSE(conn->inTransaction());

    exec(QStringLiteral("start transaction isolation level serializable"));
    EXPECT_TRUE(conn->inTransaction());
    exec(QStringLiteral("insert into %1 values (2)").arg(table));
    exec(QStringLiteral("rollback"));
    EXPECT_FALSE(conn->inTransaction());

    EXPECT_EQ(starts, 2);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(rollbacks, 1);
    // The row with 1 was committed and the row with 2 rolled back. `count(*)` is a bigint, hence
    // the 64-bit expected value.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(table)), QVariant(Q_INT64_C(1)));
    // This is an ordinary table, not a temp one, so it would outlive the session without the drop.
    exec(QStringLiteral("drop table %1").arg(table));
}

TEST_F(PostgresDriver, ManualModeBeginsWithTheIsolationLevelAtTheFirstStatement)
{
    // The mode and the isolation level are set while disconnected, so that the new session starts
    // out with them.
    conn->disconnect();
    conn->setAutoCommit(false);
    conn->setTransactIsolationLevel(tiSerializable);
    conn->connect();
    EXPECT_FALSE(conn->inTransaction());
    // The "show" is itself the first statement: it opens the transaction and, running inside it,
    // reports that transaction's level.
    EXPECT_EQ(scalar(QStringLiteral("show transaction_isolation")), QVariant(QStringLiteral("serializable")));
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(PostgresDriver, BufferedResultsLeaveTheConnectionFreeWhileTheyAreRead)
{
    auto q = open(QStringLiteral("select n, 'row ' || n as t from generate_series(1, 100000) n"));
    EXPECT_EQ(q->fetchUpTo(100), 100);
    EXPECT_FALSE(q->lastRowFetched());
    // Another statement between fetches.
    EXPECT_EQ(scalar(QStringLiteral("select 7")), QVariant(7));
    // Record numbers start at 1, so record 50000 carries n = 50000. The jump goes far past the 100
    // rows fetched so far and has to bring in those between.
    q->setRecNo(50000);
    EXPECT_EQ(q->field(1).value(), QVariant(QStringLiteral("row 50000")));
    // -1 means no limit: all remaining rows are fetched.
    q->fetchUpTo(-1);
    EXPECT_TRUE(q->lastRowFetched());
    EXPECT_EQ(q->recordCount(), 100000);
}

TEST_F(PostgresDriver, AnErrorPartWayThroughAStreamedResultKeepsTheRowsBeforeIt)
{
    TZQuery streamed;
    streamed.setConnection(conn.get());
    // Asks for rows to be streamed as the server produces them, which is why an error can arrive
    // after some rows have been handed out.
    streamed.properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
    // Gives 5 for n = 1 and 10 for n = 2, then divides by zero at n = 3; hence the two rows
    // expected below.
    streamed.setSQL(QStringLiteral("select 10 / (3 - n) as v from generate_series(1, 5) n"));
    streamed.open();
    EXPECT_THROW(streamed.fetchUpTo(-1), EZSQLException);
    EXPECT_EQ(streamed.recordCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select 9")), QVariant(9));
}

TEST_F(PostgresDriver, AStoppedStreamedResultEndsAtTheServerWithoutFurtherReads)
{
    // The backend's id is taken before streaming starts, because `conn` is busy afterwards. A
    // second connection then looks that id up.
    const int pid = scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    const std::unique_ptr<TZConnection> watcher = server.connect();
    // Opens a new query on each call, so every poll sees the current activity and not an earlier
    // snapshot.
    auto aside = [&watcher, pid](const char *column) {
        TZQuery q;
        q.setConnection(watcher.get());
        q.setSQL(QStringLiteral("select %1 from pg_stat_activity where pid = %2").arg(QLatin1String(column)).arg(pid));
        q.open();
        return q.field(0).value().toString();
    };
    // Stopped right after the first row and after many: once the client
    // stops reading, the rows the server sends meanwhile fill the sockets,
    // and a server caught writing then stays on the statement (its cancel
    // error unsent) until someone reads on. The stop happens at a different
    // moment of the server's each time, so several rounds.
    for (const int held : {1, 1000, 100000, 400000, 700000, 700000, 700000, 700000}) {
        SCOPED_TRACE(held);
        TZQuery streamed;
        streamed.setConnection(conn.get());
        streamed.properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
        // The series is long enough that the server is still sending when the stop comes, even
        // after 700000 rows.
        streamed.setSQL(QStringLiteral("select generate_series(1, 100000000) as x"));
        streamed.open();
        EXPECT_EQ(streamed.fetchUpTo(held), held);
        ASSERT_TRUE(streamed.abortPendingRows());
        // Nothing reads from the session any more: the server leaves the
        // statement all the same.
        QString state;
        // Polls up to 50 times at 100 ms, about five seconds, and leaves the loop as soon as the
        // statement is no longer active.
        for (int i = 0; i < 50 && (state = aside("state")) == u"active"; ++i)
            QThread::msleep(100);
        EXPECT_NE(state, QStringLiteral("active")) << aside("wait_event").toStdString();

        // The rows held stay, then the server's cancel error.
        QString sqlState;
        try {
            // Rows that were already under way may still be delivered before the error, so the
            // count may exceed `held` but must stay below the full series.
            streamed.fetchUpTo(-1);
        } catch (const EZSQLException &e) {
            sqlState = e.sqlState();
        }
        EXPECT_EQ(sqlState, QStringLiteral("57014"));
        EXPECT_GE(streamed.recordCount(), held);
        EXPECT_LT(streamed.recordCount(), 100000000);
        // The series starts at 1, so the last row's value equals its record number exactly when no
        // row was lost or repeated around the stop.
        streamed.setRecNo(streamed.recordCount());
        EXPECT_EQ(streamed.field(0).value().toInt(), streamed.recordCount());
        EXPECT_EQ(scalar(QStringLiteral("select 3")), QVariant(3));
    }
}

TEST_F(PostgresDriver, CopyToTheClientIsReadAndFromTheClientRefusedWithoutLosingStep)
{
    exec(QStringLiteral("create temp table c (x int)"));
    // The copied data has to be read to its end even though nobody wants it; the protocol accepts
    // no new command before that.
    exec(QStringLiteral("copy (select 1) to stdout"));
    // The server waits for data after this statement. The driver must end the copy itself while
    // raising the error, otherwise the next query would find the session still in copy mode.
    EXPECT_THROW(exec(QStringLiteral("copy c from stdin")), EZSQLException);
    EXPECT_EQ(scalar(QStringLiteral("select 4")), QVariant(4));
}

TEST_F(PostgresDriver, NoticesAreCollectedAndReachTheMonitor)
{
    exec(QStringLiteral("do $$ begin raise notice 'first %', 1; raise warning 'second'; end $$"));
    const QStringList notices = conn->takeNotices();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.at(0).startsWith(QStringLiteral("NOTICE:  first 1"))) << notices.at(0).toStdString();
    EXPECT_TRUE(notices.at(1).startsWith(QStringLiteral("WARNING:  second")));
    // Taking the notices empties the list, so a second call returns none.
    EXPECT_TRUE(conn->takeNotices().isEmpty());
}

TEST_F(PostgresDriver, VersionsEncodingAndPingComeFromTheLibraryAndServer)
{
    EXPECT_EQ(conn->serverProvider(), spPostgreSQL);
    EXPECT_EQ(conn->serverVersion(), scalar(QStringLiteral("show server_version")).toString());
    EXPECT_TRUE(conn->clientVersion().contains(QLatin1Char('.')));
    EXPECT_EQ(conn->clientEncoding().name, QStringLiteral("UTF8"));
    // 65001 is the Windows code page number of UTF-8.
    EXPECT_EQ(conn->clientEncoding().codePage, 65001);
    EXPECT_EQ(conn->currentCatalog(), server.database);
    EXPECT_TRUE(conn->loadedLibraryPath().contains(QStringLiteral("libpq")));
    EXPECT_TRUE(conn->databaseInfo().storesLowerCaseIdentifiers);
    EXPECT_NO_THROW(conn->ping());
}

TEST_F(PostgresDriver, AFieldIsFoundByTheUpperCasedNameOfAnUnquotedAlias)
{
    // The server folds the unquoted alias to `current_schema`, so the lookup with the upper-cased
    // name succeeds just if field names are compared without regard to case.
    auto q = open(QStringLiteral("select current_schema() as CURRENT_SCHEMA"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("CURRENT_SCHEMA")).value(), QVariant(QStringLiteral("public")));
}

// A wrong password, a refused connection, an unknown database and a server
// that does not answer: one message naming host and port, never the password.
TEST_F(PostgresDriver, FailedConnectsSayWhyAndWhereWithoutThePassword)
{
    QTcpServer silent;   // accepts, then never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is read before closing. Once the listener is gone, a connection to that port is
    // refused at once.
    const int closedPort = closed.serverPort();
    closed.close();

    struct Case
    {
        const char *name;
        int port;
        QString database;
        QString password;
        QString reason;
    };
    const QString secret = QStringLiteral("Secret-%1").arg(server.password.left(6));
    // The unknown database needs the real password, because the server authenticates before it
    // looks for the database; with a wrong one the reason would be the password. The other cases
    // use the made-up one.
    const Case cases[] = {
        {"wrong password", server.port, server.database, secret, QStringLiteral("password authentication failed")},
        {"refused", closedPort, server.database, secret, QStringLiteral("Connection refused")},
        {"unknown database", server.port, QStringLiteral("no_such_db"), server.password,
         QStringLiteral("database \"no_such_db\" does not exist")},
        {"no answer", int(silent.serverPort()), server.database, secret, QStringLiteral("timeout expired")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = server.connection();
        bad->setPort(c.port);
        bad->setDatabase(c.database);
        bad->setPassword(c.password);
        // Two seconds bound the case where the peer accepts and stays silent; without a limit the
        // connect could wait indefinitely. The ten-second check below leaves room for slow
        // machines.
        bad->properties().setValue(QStringLiteral("connect_timeout"), QStringLiteral("2"));
        QElapsedTimer timer;
        timer.start();
        try {
            bad->connect();
            ADD_FAILURE() << "connected";
        } catch (const EZSQLException &e) {
            const QString m = e.message();
            EXPECT_TRUE(m.startsWith(QStringLiteral("Cannot connect to the PostgreSQL server at 127.0.0.1:%1: ").arg(c.port)))
                << m.toStdString();
            EXPECT_TRUE(m.contains(c.reason)) << m.toStdString();
            EXPECT_FALSE(m.contains(c.password)) << m.toStdString();
            // The same state is expected for all four cases, whether the server refused the login
            // or no server answered.
            EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
        }
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_FALSE(bad->connected());
    }
}

TEST_F(PostgresDriver, TheClientLibraryComesFromTheStoredPathOrTheDefaultNames)
{
    auto c = server.connection();
    c->setLibraryLocation(QStringLiteral("/nonexistent/libpq.so.5"));
    try {
        c->connect();
        FAIL() << "connected";
    } catch (const EZLibraryLoadError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("None of the dynamic libraries")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/libpq.so.5")));
    }
    // The same object is used again after the failed load, so the failure must not stick: a new
    // path has to lead to a new attempt.
    c->setLibraryLocation(conn->loadedLibraryPath());
    c->connect();
    EXPECT_EQ(c->loadedLibraryPath(), conn->loadedLibraryPath());
}

TEST_F(PostgresDriver, LibpqKeywordsAmongThePropertiesReachTheConnection)
{
    auto c = server.connection();
    // This is not a libpq keyword. libpq rejects a connection request that contains an unknown
    // option, so such properties have to be held back from it.
    c->properties().setValue(QStringLiteral("internal_buffer_size"), QStringLiteral("1048576"));
    // libpq spells this keyword in lower case and compares exactly, so the mixed-case name must be
    // converted. The value contains a space and has to arrive whole.
    c->properties().setValue(QStringLiteral("Application_Name"), QStringLiteral("layer test"));
    c->connect();
    TZQuery q;
    q.setConnection(c.get());
    q.setSQL(QStringLiteral("show application_name"));
    q.open();
    EXPECT_EQ(q.field(0).value(), QVariant(QStringLiteral("layer test")));
}

TEST_F(PostgresDriver, ADatabaseNameIsNeverReadAsAConnectionString)
{
    auto c = server.connection();
    // libpq can expand a database name containing "=" into connection settings. Were that to
    // happen here, the host in the text would replace the configured one; the expected "does not
    // exist" shows that the real server received the whole text as a plain name.
    c->setDatabase(QStringLiteral("dbname=%1 host=192.0.2.1").arg(server.database));
    try {
        c->connect();
        FAIL() << "connected";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("does not exist"))) << e.message().toStdString();
    }
}

} // namespace
