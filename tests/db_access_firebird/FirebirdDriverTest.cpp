/*
 * Runs SQL through the Firebird driver against a real database file and checks what comes back:
 * values, parameters, error details, transactions, routines, server facts and login limits. The
 * fixture gives a test its own new file and an open connection, which its statements share.
 * Statements without parameters go through exec and open, while those with parameters use a
 * TZQuery bound to the same connection. Where isolation or visibility matters, a second connection
 * to the same file acts as the other session. The last test needs no database: it fills a
 * descriptor by hand and checks how the driver rewrites it.
 */
#include "tests/db_access_firebird/FirebirdFixture.h"

#include "db/access/firebird/ZFirebirdHandles.h"
#include "db/access/firebird/ZFirebirdStatement.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <limits>

namespace {

using FirebirdDriver = FirebirdFixture;

// The first row holds limits and awkward values, the second only NULLs. Both are read through one
// cursor, so a value left over from the first row would show up as a non-NULL field in the second.
TEST_F(FirebirdDriver, EveryColumnKindComesBackExactly)
{
    exec(QStringLiteral(
        "CREATE TABLE t (s SMALLINT, i INTEGER, b BIGINT, n NUMERIC(18,4), d9 DECIMAL(9,2), n4 NUMERIC(4,1), "
        "f FLOAT, dp DOUBLE PRECISION, dt DATE, tm TIME, ts TIMESTAMP, c CHAR(5), vc VARCHAR(20), "
        "o CHAR(4) CHARACTER SET OCTETS, vo VARCHAR(10) CHARACTER SET OCTETS, nn VARCHAR(10) CHARACTER SET NONE, "
        "bt BLOB SUB_TYPE TEXT, bb BLOB, bo BOOLEAN)"));
    // The fractions are finer than a millisecond on purpose. 23:59:59.9999 must come back as
    // 23:59:59.999, because rounding up would run past midnight, and 00:00:00.0001 must come back
    // as midnight exactly.
    exec(QStringLiteral(
        "INSERT INTO t VALUES (-32768, 2147483647, -9223372036854775808, 12345678901234.5678, -1234567.89, -999.9, "
        "0.1, 0.1, '2024-02-29', '23:59:59.9999', '1900-01-01 00:00:00.0001', 'ab', 'Grüße, 東京', "
        "x'00FF7F80', x'0102', 'café', 'Text blob äöü', x'DEADBEEF', TRUE)"));
    exec(QStringLiteral("INSERT INTO t (s) VALUES (NULL)"));

    // NULLS LAST fixes the order the checks rely on: the row with s = -32768 comes first, the row
    // of NULLs second.
    auto q = open(QStringLiteral("SELECT * FROM t ORDER BY s NULLS LAST"));
    struct Case
    {
        const char *name;
        TFieldType fieldType;
        QVariant expected;
    };
    // Exact numerics are expected as text, since the 18 digits of 12345678901234.5678 do not fit a
    // double exactly. The FLOAT must equal the double 0.1, although plain widening of the stored
    // value would give about 0.10000000149. CHAR(5) keeps its padding, so 'ab' reads as five
    // characters.
    const Case cases[] = {
        {"S", ftSmallint, -32768},
        {"I", ftInteger, 2147483647},
        {"B", ftLargeint, QVariant::fromValue(std::numeric_limits<qint64>::min())},
        {"N", ftFMTBcd, QStringLiteral("12345678901234.5678")},
        {"D9", ftFMTBcd, QStringLiteral("-1234567.89")},
        {"N4", ftFMTBcd, QStringLiteral("-999.9")},
        {"F", ftFloat, 0.1},
        {"DP", ftFloat, 0.1},
        {"DT", ftDate, QDate(2024, 2, 29)},
        {"TM", ftTime, QTime(23, 59, 59, 999)},
        {"TS", ftDateTime, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)},
        {"C", ftWideString, QStringLiteral("ab   ")},
        {"VC", ftWideString, QStringLiteral("Grüße, 東京")},
        {"O", ftBytes, QByteArray::fromHex("00FF7F80")},
        {"VO", ftVarBytes, QByteArray::fromHex("0102")},
        // NONE keeps the bytes it was given (here UTF-8); they read back one
        // character per byte, so writing them back loses nothing.
        {"NN", ftWideString, QStringLiteral("caf\u00c3\u00a9")},
        {"BT", ftWideMemo, QStringLiteral("Text blob äöü")},
        {"BB", ftBlob, QByteArray::fromHex("DEADBEEF")},
        {"BO", ftBoolean, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup uses upper-case names because the table was created with unquoted ones, which
        // Firebird stores in upper case.
        TZField &f = q->fieldByName(QString::fromLatin1(c.name));
        EXPECT_EQ(f.dataType(), c.fieldType);
        EXPECT_EQ(f.value(), c.expected);
    }
    q->next();
    ASSERT_FALSE(q->eof());
    // The second INSERT named only s, so the other columns are NULL because they have no default.
    for (int i = 0; i < q->fieldCount(); ++i)
        EXPECT_TRUE(q->field(i).isNull()) << i;
}

namespace {

// SQL cannot write an array: the client library's slice call does, on an
// attachment of its own.
void putIntegerArray(const QString &path, const char *table, const char *column, const char *where,
                     QList<qint32> values)
{
    // Attaches separately, stores the values as an array slice, then updates the row with the
    // slice's id and commits. Both steps run in one transaction, because the id is only of use
    // there until a row holds it. Table and column must be given as the system tables spell them,
    // in upper case for unquoted names.
    TZFirebirdDb db;
    db.api = TZFirebirdApi::load(QString());
    decltype(&::isc_array_lookup_bounds) lookupBounds = nullptr;
    decltype(&::isc_array_put_slice) putSlice = nullptr;
    db.api->library->resolve(lookupBounds, "isc_array_lookup_bounds");
    db.api->library->resolve(putSlice, "isc_array_put_slice");
    // An ASSERT leaves only this function, so the caller has to test HasFatalFailure itself before
    // going on.
    ASSERT_TRUE(lookupBounds && putSlice);
    const QByteArray file = path.toUtf8();
    // After the version byte an entry is a tag, a length byte and that many characters, here 6 for
    // SYSDBA. There is no terminating zero, so the size passed on is 1 + 1 + 1 + 6 = 9 bytes.
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
    ISC_STATUS_ARRAY status;
    // A name length of 0 tells the client library that the path ends with a zero byte, which
    // QByteArray supplies.
    db.api->attachDatabase(status, 0, file.constData(), &db.db, short(sizeof dpb), dpb);
    db.check(status);
    const std::shared_ptr<TZFirebirdTx> tx = db.begin(tiReadCommitted, false, false);
    ISC_ARRAY_DESC desc;
    lookupBounds(status, &db.db, &tx->handle, table, column, &desc);
    db.check(status);
    // The id goes in as zero for a new array, and the call writes the id of the stored slice into
    // it.
    ISC_QUAD id{};
    // The slice length is counted in bytes, not elements: three values give 3 * 4 = 12.
    ISC_LONG bytes = ISC_LONG(values.size() * sizeof(qint32));
    putSlice(status, &db.db, &tx->handle, &id, &desc, values.data(), &bytes);
    db.check(status);
    // The slice's id goes into the row as an ARRAY parameter.
    std::vector<long long> memory((XSQLDA_LENGTH(1) + sizeof(long long) - 1) / sizeof(long long), 0);
    // The buffer is made of long long to be aligned for the structure, with its size rounded up to
    // whole units. It starts zeroed, so descriptor members not set below are zero or null.
    XSQLDA *in = reinterpret_cast<XSQLDA *>(memory.data());
    in->version = SQLDA_VERSION1;
    in->sqln = in->sqld = 1;
    // The low bit of sqltype marks a nullable value. It is clear here, so the descriptor needs no
    // null indicator.
    in->sqlvar[0].sqltype = SQL_ARRAY;
    in->sqlvar[0].sqllen = sizeof id;
    in->sqlvar[0].sqldata = reinterpret_cast<char *>(&id);
    const QByteArray sql = QByteArray("UPDATE ") + table + " SET " + column + " = ? WHERE " + where;
    db.api->executeImmediate(status, &db.db, &tx->handle, 0, sql.constData(), SQL_DIALECT_V6, in);
    db.check(status);
    // Without the commit the fixture's connection would not see the array, since it reads in
    // transactions of its own.
    db.commit(*tx);
}

} // namespace

// An array column shows the placeholder text "(ARRAY)" rather than its elements, so a row that
// holds one can be told from a row where the column is NULL.
TEST_F(FirebirdDriver, ColumnKindsWithoutADecoderShowWhatTheyHoldNeverNull)
{
    exec(QStringLiteral("CREATE TABLE arr (id INTEGER, a INTEGER[3])"));
    exec(QStringLiteral("INSERT INTO arr (id) VALUES (1)"));
    exec(QStringLiteral("INSERT INTO arr (id) VALUES (2)"));
    putIntegerArray(path, "ARR", "A", "id = 1", {7, 8, 9});
    // Stops here if the helper gave up early, as row 1 would then hold no array.
    if (HasFatalFailure())
        return;
    auto q = open(QStringLiteral("SELECT id, a FROM arr ORDER BY id"));
    EXPECT_EQ(q->field(1).value(), QVariant(QStringLiteral("(ARRAY)")));
    q->next();
    EXPECT_TRUE(q->field(1).isNull()) << "a NULL array stays NULL";

    // A name that fills the descriptor's 31 bytes comes back whole (longer
    // ones need a server from 4 on).
    const QString longName = QStringLiteral("A_COLUMN_LABEL_OF_31_CHARACTERS");
    // Guards the literal itself: with another length the check below would no longer test the
    // 31-byte limit.
    ASSERT_EQ(longName.size(), 31);
    auto named = open(QStringLiteral("SELECT id AS %1 FROM arr").arg(longName));
    EXPECT_EQ(named->field(0).fieldName(), longName);
}

// One prepared set of parameters is run twice, first with values and then with everything but the
// id cleared, so the second run also shows that no earlier value stays bound.
TEST_F(FirebirdDriver, ParametersReachEveryTypeAndBlobsOfMegabytesGoBothWays)
{
    exec(QStringLiteral("CREATE TABLE p (id INTEGER, n NUMERIC(18,4), dp DOUBLE PRECISION, dt DATE, ts TIMESTAMP, "
                        "vc VARCHAR(20), vo VARCHAR(10) CHARACTER SET OCTETS, bt BLOB SUB_TYPE TEXT, bb BLOB, bo BOOLEAN)"));
    // The pattern repeats every 251 bytes, which divides neither 65535 nor 65536. If chunks of
    // such a size were swapped or repeated, the bytes would no longer line up: 65535 leaves a
    // remainder of 24.
    QByteArray big(5 * 1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    // In UTF-8 each ä takes two bytes, so the text is 600003 bytes long. A chunk with an odd
    // number of bytes ends in the middle of a character, so decoding chunk by chunk would damage
    // the text.
    const QString text = QString(300000, QChar(u'ä')) + QStringLiteral("end");

    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("INSERT INTO p VALUES (:id, :n, :dp, :dt, :ts, :vc, :vo, :bt, :bb, :bo)"));
    insert.params().paramByName(QStringLiteral("id")).setValue(7);
    // Passed as text because a double cannot carry all 18 digits.
    insert.params().paramByName(QStringLiteral("n")).setValue(QStringLiteral("-12345678901234.5678"));
    insert.params().paramByName(QStringLiteral("dp")).setValue(0.1);
    insert.params().paramByName(QStringLiteral("dt")).setValue(QDate(2024, 2, 29));
    insert.params().paramByName(QStringLiteral("ts")).setValue(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::UTC));
    // The quote and the semicolon must arrive as data; spliced into the SQL text they would end
    // the literal or the statement.
    insert.params().paramByName(QStringLiteral("vc")).setValue(QStringLiteral("O'Brien; ïñ"));
    insert.params().paramByName(QStringLiteral("vo")).setValue(QByteArray::fromHex("00FF"));
    insert.params().paramByName(QStringLiteral("bt")).setValue(text);
    insert.params().paramByName(QStringLiteral("bb")).setValue(big);
    insert.params().paramByName(QStringLiteral("bo")).setValue(false);
    EXPECT_EQ(insert.execSQL(), 1);
    insert.params().paramByName(QStringLiteral("id")).setValue(8);
    // The id is left out of the list, so the second row has id 8 and sorts after the first.
    for (const char *name : {"n", "dp", "dt", "ts", "vc", "vo", "bt", "bb", "bo"})
        insert.params().paramByName(QString::fromLatin1(name)).clear();
    EXPECT_EQ(insert.execSQL(), 1);

    auto q = open(QStringLiteral("SELECT * FROM p ORDER BY id"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("N")).value(), QStringLiteral("-12345678901234.5678"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("DP")).value(), 0.1);
    EXPECT_EQ(q->fieldByName(QStringLiteral("DT")).value(), QDate(2024, 2, 29));
    EXPECT_EQ(q->fieldByName(QStringLiteral("TS")).value(),
              QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::UTC));
    EXPECT_EQ(q->fieldByName(QStringLiteral("VC")).value(), QStringLiteral("O'Brien; ïñ"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("VO")).value(), QByteArray::fromHex("00FF"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("BT")).value().toString(), text);
    // Compared inside EXPECT_TRUE, so a mismatch reports only false instead of printing two
    // buffers of 5 MB.
    EXPECT_TRUE(q->fieldByName(QStringLiteral("BB")).value().toByteArray() == big);
    EXPECT_EQ(q->fieldByName(QStringLiteral("BO")).value(), false);
    q->next();
    ASSERT_FALSE(q->eof());
    EXPECT_TRUE(q->fieldByName(QStringLiteral("BB")).isNull());
    EXPECT_TRUE(q->fieldByName(QStringLiteral("VC")).isNull());
    EXPECT_TRUE(q->fieldByName(QStringLiteral("BO")).isNull());
}

// Error positions are offsets from 0 into the text the caller wrote, while line and column in the
// message count from 1.
TEST_F(FirebirdDriver, ErrorsCarryTheStatusLinesSqlStateAndPositionsOfTheCallersText)
{
    const EZSQLException syntax = errorOf(QStringLiteral("select\n  1 fromm rdb$database"));
    // "fromm" is taken for a column alias; the table name is the fault.
    EXPECT_TRUE(syntax.message().contains(QStringLiteral("Token unknown - line 2, column 11"))) << syntax.message().toStdString();
    EXPECT_TRUE(syntax.message().contains(QLatin1Char('\n')));
    EXPECT_EQ(syntax.sqlState(), QStringLiteral("42000"));
    // "select" and the line break take 7 characters, and column 11 of the second line lies 10
    // further on: 7 + 10 = 17.
    EXPECT_EQ(syntax.position(), 17);

    // A parameter marker before the fault: the server counts in the
    // rewritten text ("?"), the message in the caller's.
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("select :longname, nosuchcol from rdb$database"));
    q.params()[0].setValue(1);
    try {
        q.open();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException &e) {
        // The marker :longname is 9 characters long and its replacement 1, so the server's column
        // 11 has to become 11 + 8 = 19. The offset counted from 0 is then 18.
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 1, column 19"))) << e.message().toStdString();
        EXPECT_EQ(e.position(), 18);
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S22"));
    }

    exec(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY)"));
    exec(QStringLiteral("INSERT INTO u VALUES (1)"));
    try {
        // The second insert of the same key has to throw; getting past it is itself reported as a
        // failure.
        exec(QStringLiteral("INSERT INTO u VALUES (1)"));
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23000"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.message().toStdString();
    }
    // The connection goes on after errors.
    EXPECT_EQ(open(QStringLiteral("SELECT COUNT(*) FROM u"))->field(0).value(), 1);
}

// A partly read cursor has to survive the commit of another statement on the same connection, and
// its BLOBs must stay readable afterwards.
TEST_F(FirebirdDriver, AutoCommitKeepsAnOpenCursorReadingWhileOtherStatementsCommit)
{
    exec(QStringLiteral("CREATE TABLE a (id INTEGER, note BLOB SUB_TYPE TEXT)"));
    exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 250) DO BEGIN "
                        "INSERT INTO a VALUES (:i, 'note ' || :i); i = i + 1; END END"));
    auto q = open(QStringLiteral("SELECT id, note FROM a ORDER BY id"));
    // Reading 10 of 250 rows leaves the cursor open on the server. The check on lastRowFetched
    // makes sure of that, as otherwise the rest of the test would prove nothing.
    q->fetchUpTo(10);
    EXPECT_FALSE(q->lastRowFetched());

    exec(QStringLiteral("INSERT INTO a VALUES (1000, 'late')"));
    // The insert is committed: another connection sees it at once.
    auto other = connection();
    other->connect();
    TZQuery count;
    count.setConnection(other.get());
    count.setSQL(QStringLiteral("SELECT COUNT(*) FROM a"));
    count.open();
    // 250 rows from the block plus the late one. The count comes from another connection, so it
    // includes the late row only if that was committed.
    EXPECT_EQ(count.field(0).value(), 251);
    count.close();

    // The first cursor reads on, BLOBs included.
    q->fetchUpTo(-1);
    EXPECT_TRUE(q->lastRowFetched());
    // Whether the late row shows up in the running cursor is left open, so the count is only a
    // lower bound. Its id 1000 sorts last, so it cannot shift the rows before it.
    EXPECT_GE(q->recordCount(), 250);
    // Record numbers start at 1 and ids at 0, so record 250 is the row with id 249.
    q->setRecNo(250);
    EXPECT_EQ(q->field(1).value(), QStringLiteral("note 249"));
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(FirebirdDriver, ManualTransactionsCommitAfterReadingPartlyFetchedCursorsAndRollBack)
{
    exec(QStringLiteral("CREATE TABLE m (id INTEGER, b BLOB)"));
    // The table is created while auto-commit is still on and is thereby committed. Firebird does
    // not let data statements use a table before its creation is committed, and the later rollback
    // must not remove it.
    conn->setAutoCommit(false);
    exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 300) DO BEGIN "
                        "INSERT INTO m VALUES (:i, x'CAFE'); i = i + 1; END END"));
    EXPECT_TRUE(conn->inTransaction());
    auto q = open(QStringLiteral("SELECT id, b FROM m ORDER BY id"));
    // Leaves most of the 300 rows unread, so the commit below meets a cursor that is still open.
    q->fetchUpTo(5);
    EXPECT_FALSE(q->lastRowFetched());
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    // The cursor was read to its end before the commit closed it; the rows
    // join the data set on its next fetch.
    q->fetchUpTo(-1);
    EXPECT_TRUE(q->lastRowFetched());
    EXPECT_EQ(q->recordCount(), 300);
    q->setRecNo(300);
    EXPECT_EQ(q->field(0).value(), 299);
    EXPECT_EQ(q->field(1).value(), QByteArray::fromHex("CAFE"));

    exec(QStringLiteral("DELETE FROM m"));
    // No explicit start is needed: in manual mode the DELETE itself leaves a transaction open
    // after the commit above.
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_EQ(open(QStringLiteral("SELECT COUNT(*) FROM m"))->field(0).value(), 300);

    // Typed transaction statements act on the connection's transaction.
    exec(QStringLiteral("DELETE FROM m WHERE id < 100"));
    // Ids 0 to 99 are deleted, which leaves 200 of the 300 rows. COMMIT sent as SQL text must also
    // update the connection's own state, which the next check reads.
    exec(QStringLiteral("COMMIT"));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(open(QStringLiteral("SELECT COUNT(*) FROM m"))->field(0).value(), 200);
}

TEST_F(FirebirdDriver, ASnapshotDoesNotSeeWhatAnotherSessionCommitsMeanwhile)
{
    exec(QStringLiteral("CREATE TABLE r (id INTEGER)"));
    exec(QStringLiteral("INSERT INTO r VALUES (1)"));

    // A snapshot does not see what another connection commits meanwhile.
    conn->setAutoCommit(false);
    // The level is set before the first statement, so the transaction that the count below reads
    // in is a snapshot.
    conn->setTransactIsolationLevel(tiRepeatableRead);
    EXPECT_EQ(open(QStringLiteral("SELECT COUNT(*) FROM r"))->field(0).value(), 1);
    auto other = connection();
    other->connect();
    // Runs after the first count on purpose. By then the snapshot exists; a row committed earlier
    // would be part of it.
    other->executeDirect(QStringLiteral("INSERT INTO r VALUES (2)"));
    EXPECT_EQ(open(QStringLiteral("SELECT COUNT(*) FROM r"))->field(0).value(), 1);
    // Ending the transaction gives up the snapshot, so the next count reads in a new one and finds
    // both rows.
    conn->commit();
    EXPECT_EQ(open(QStringLiteral("SELECT COUNT(*) FROM r"))->field(0).value(), 2);
    conn->rollback();
}

// Firebird's own statements of routines; calls through the stored-procedure
// data set and selects of selectable procedures are cases of the
// conformance suite.
TEST_F(FirebirdDriver, ExecuteProcedureAndExecuteBlockStatementsAndAFunctionsScale)
{
    // The body has no SUSPEND, so the procedure is run with EXECUTE PROCEDURE and hands back its
    // output parameters once: 6 and 7 give the sum 13 and the product 42.
    exec(QStringLiteral("CREATE PROCEDURE add_mul (a INTEGER, b INTEGER) RETURNS (s INTEGER, p INTEGER) AS "
                        "BEGIN s = a + b; p = a * b; END"));
    exec(QStringLiteral("CREATE FUNCTION twice (x NUMERIC(10,2)) RETURNS NUMERIC(12,2) AS BEGIN RETURN x * 2; END"));

    // Executable: its outputs come as one row.
    TZQuery exec1;
    exec1.setConnection(conn.get());
    exec1.setSQL(QStringLiteral("EXECUTE PROCEDURE add_mul(:a, :b)"));
    exec1.params()[0].setValue(6);
    exec1.params()[1].setValue(7);
    exec1.open();
    ASSERT_EQ(exec1.fieldCount(), 2);
    EXPECT_EQ(exec1.fieldByName(QStringLiteral("S")).value(), 13);
    EXPECT_EQ(exec1.fieldByName(QStringLiteral("P")).value(), 42);

    // A function's result keeps the zeros of its scale.
    EXPECT_EQ(open(QStringLiteral("SELECT twice(1.25) FROM rdb$database"))->field(0).value(), QStringLiteral("2.50"));

    // EXECUTE BLOCK with RETURNS opens as rows; without, as no fields.
    auto block = open(QStringLiteral("EXECUTE BLOCK RETURNS (x INTEGER) AS BEGIN x = 1; SUSPEND; x = 2; SUSPEND; END"));
    // Each SUSPEND hands over one row, so the block yields x = 1 and x = 2.
    block->fetchUpTo(-1);
    EXPECT_EQ(block->recordCount(), 2);
    auto none = open(QStringLiteral("EXECUTE BLOCK AS BEGIN END"));
    // A statement without a result set still leaves the query active, so having no fields is the
    // sign that there is nothing to read.
    EXPECT_TRUE(none->active());
    EXPECT_EQ(none->fieldCount(), 0);
}

TEST_F(FirebirdDriver, PingVersionsAndIdentifierRules)
{
    conn->ping();
    const TZDatabaseInfo info = conn->databaseInfo();
    EXPECT_TRUE(info.storesUpperCaseIdentifiers);
    EXPECT_FALSE(info.storesMixedCaseIdentifiers);
    EXPECT_EQ(info.identifierQuoteString, QStringLiteral("\""));
    EXPECT_EQ(info.productName, QStringLiteral("Firebird"));
    // Accepts the major versions 3, 4 and 5, so the test does not depend on which of these engines
    // is installed.
    EXPECT_TRUE(conn->serverVersion().startsWith(QLatin1Char('3')) || conn->serverVersion().startsWith(QLatin1Char('4'))
                || conn->serverVersion().startsWith(QLatin1Char('5')))
        << conn->serverVersion().toStdString();
    EXPECT_FALSE(conn->clientVersion().isEmpty());
    EXPECT_EQ(conn->serverProvider(), spFirebird);
    EXPECT_TRUE(conn->loadedLibraryPath().contains(QStringLiteral("libfbclient")));
    EXPECT_EQ(conn->clientEncoding().codePage, 65001);
}

TEST_F(FirebirdDriver, AMissingFileFailsWithTheEnginesMessage)
{
    auto c = connection();
    // Replaces the path that connection() had set. Connecting does not create a file, so the
    // attach has to fail.
    c->setDatabase(QDir(dir).filePath(QStringLiteral("missing.fdb")));
    try {
        c->connect();
        ADD_FAILURE() << "connected";
    } catch (const EZSQLException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.fdb"))) << e.message().toStdString();
        EXPECT_FALSE(c->connected());
    }
}

TEST_F(FirebirdDriver, ALoginValueLongerThanAParameterBlockHoldsIsRefusedNotCut)
{
    // The block holds up to 255 bytes a value; a longer one cut there would
    // log on as another user or with another password.
    const QString longText = QStringLiteral("SYSDBA") + QString(250, QChar(0x00E9));   // 506 bytes
    // 6 + 249 = 255 bytes is the longest value that still fits, so this checks that the limit
    // itself is accepted.
    const QString fits = QStringLiteral("SYSDBA") + QString(249, u'x');                   // 255 bytes
    struct Case
    {
        const char *what;
        QString user, password, role;
        bool refused;
    };
    // The first three rows put the long value into one login field each, and the text in the first
    // member must match the wording of the error message. The last row has to connect, which works
    // with a password nobody set because the embedded engine does not check passwords.
    const Case cases[] = {
        {"user name", longText, QString(), QString(), true},
        {"password", QStringLiteral("SYSDBA"), longText, QString(), true},
        {"role", QStringLiteral("SYSDBA"), QString(), longText, true},
        {"password", QStringLiteral("SYSDBA"), fits, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto other = connection();
        other->setUser(c.user);
        other->setPassword(c.password);
        if (!c.role.isEmpty())
            other->properties().setValue(QStringLiteral("role"), c.role);
        // Both outcomes are checked against the case: a connection fails a case marked refused,
        // and an exception fails the one that should connect.
        try {
            other->connect();
            EXPECT_FALSE(c.refused) << "connected";
        } catch (const EZSQLException &e) {
            EXPECT_TRUE(c.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("%1 is longer than 255 bytes").arg(QLatin1String(c.what))))
                << e.message().toStdString();
            // The message names the kind of value but must not repeat the value, which may be a
            // password.
            EXPECT_FALSE(e.message().contains(longText));
            EXPECT_FALSE(other->connected());
        }
    }
}

} // namespace

// Servers from 4 on send DECFLOAT and the time-zone types; the client is asked
// for them as text (this machine's engine has none, so the conversion itself
// is the client library's).
TEST(FirebirdTypes, KindsWithoutADecoderAreAskedForAsText)
{
    struct Case
    {
        short type;
        const char *typeName;
        int fieldType;   // RDB$FIELD_TYPE
    };
    // The plain and the Ex codes of a time-zone type share one name and one field type, so both
    // must lead to the same result.
    const Case cases[] = {{TZFirebirdTypes::sqlDec16, "DECFLOAT(16)", 24},
                          {TZFirebirdTypes::sqlDec34, "DECFLOAT(34)", 25},
                          {TZFirebirdTypes::sqlTimeTz, "TIME WITH TIME ZONE", 28},
                          {TZFirebirdTypes::sqlTimestampTz, "TIMESTAMP WITH TIME ZONE", 29},
                          {TZFirebirdTypes::sqlTimeTzEx, "TIME WITH TIME ZONE", 28},
                          {TZFirebirdTypes::sqlTimestampTzEx, "TIMESTAMP WITH TIME ZONE", 29}};
    for (const Case &c : cases) {
        // The descriptor is filled as if a server had described one column. The count and the type
        // must be set before allocate, which rewrites the entry according to them.
        TZFirebirdSqlda da(1);
        da.get()->sqld = 1;
        // The low bit marks the column as nullable. It is no part of the type, so the check below
        // masks it out.
        da.var(0).sqltype = short(c.type | 1);
        da.var(0).sqllen = 16;
        da.allocate();
        // After allocate the column asks for text: the type becomes VARYING, and the length
        // changes from the 16 set above to the room a value's text needs. The original type is
        // kept aside and read back through describedType.
        EXPECT_EQ(da.var(0).sqltype & ~1, SQL_VARYING) << c.typeName;
        EXPECT_EQ(da.var(0).sqllen, TZFirebirdTypes::textOfValueLength) << c.typeName;
        EXPECT_EQ(da.describedType(0), c.type) << c.typeName;
        // The column is described as a string, yet its type name still comes from the original
        // type, so callers see DECFLOAT(16) and not VARCHAR.
        const QList<TZColumnDesc> columns = TZFirebirdCursor::describe(da);
        EXPECT_EQ(columns.at(0).typeName, QString::fromLatin1(c.typeName));
        EXPECT_EQ(columns.at(0).sqlType, stString) << c.typeName;
        // The name derived from the system tables' field type must agree with the one derived from
        // the descriptor.
        EXPECT_EQ(TZFirebirdTypes::typeNameOfField(c.fieldType, 0, 0), QString::fromLatin1(c.typeName));
    }
}
