#include "tests/db_access/FakeFixture.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZSQLMonitor.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <thread>

namespace {

class Connection : public FakeFixture
{
};

TEST_F(Connection, ConnectPassesParametersAndFiresEvents)
{
    QStringList events;
    conn->events().afterConnect = [&] { events << "after connect"; };
    conn->events().beforeDisconnect = [&] { events << QStringLiteral("before disconnect, connected=%1").arg(conn->connected()); };
    conn->setHostName(QStringLiteral("db.example"));
    conn->setPort(5433);
    conn->properties().setValue(QStringLiteral("internal_buffer_size"), QStringLiteral("1048576"));
    conn->connect();
    EXPECT_TRUE(conn->connected());
    const TZConnectInfo connectInfo = server->lastConnectInfo();
    EXPECT_EQ(connectInfo.hostName, QStringLiteral("db.example"));
    EXPECT_EQ(connectInfo.port, 5433);
    EXPECT_EQ(connectInfo.properties.value(QStringLiteral("INTERNAL_BUFFER_SIZE")), QStringLiteral("1048576"));
    EXPECT_EQ(conn->clientVersion(), QStringLiteral("fake client 1.0"));
    conn->disconnect();
    EXPECT_FALSE(conn->connected());
    EXPECT_EQ(events, QStringList({"after connect", "before disconnect, connected=1"}));
    EXPECT_EQ(conn->serverProvider(), spUnknown);
}

TEST_F(Connection, RefusedLoginRaisesTheServerError)
{
    server->password = QStringLiteral("secret");
    conn->setPassword(QStringLiteral("wrong"));
    try {
        conn->connect();
        FAIL() << "login accepted";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("28P01"));
    }
    EXPECT_FALSE(conn->connected());
    conn->setPassword(QStringLiteral("secret"));
    conn->connect();
    EXPECT_TRUE(conn->connected());
}

TEST_F(Connection, ProtocolsWithoutDriverOnThisPlatform)
{
    for (const QString &protocol : {QStringLiteral("oracle"), QStringLiteral("OleDB"), QStringLiteral("ORACLE")}) {
        TZConnection c;
        c.setProtocol(protocol);
        try {
            c.connect();
            FAIL() << "connected to " << qPrintable(protocol);
        } catch (const EZNotAvailableError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("The protocol \"%1\" is not available on this platform.").arg(protocol));
            // Must not look like a client-library failure to the login code.
            EXPECT_FALSE(e.message().startsWith(QStringLiteral("None of the dynamic libraries"), Qt::CaseInsensitive));
            EXPECT_FALSE(e.message().contains(QStringLiteral(" is not a valid ")));
        }
    }
    TZConnection unknown;
    unknown.setProtocol(QStringLiteral("nosuch"));
    EXPECT_THROW(unknown.connect(), EZDatabaseError);
    EXPECT_TRUE(TZDriverRegistry::protocols().contains(QStringLiteral("oracle")));
}

TEST_F(Connection, CallsNeedingTheServerFailClearlyWhenDisconnected)
{
    EXPECT_THROW(conn->executeDirect(QStringLiteral("select 1")), EZDatabaseError);
    EXPECT_THROW(conn->ping(), EZDatabaseError);
    EXPECT_THROW(conn->metadata().getCatalogs(), EZDatabaseError);
    EXPECT_FALSE(conn->abortOperation());
}

TEST_F(Connection, ExecuteDirectReadsAndDropsRowsAndSumsCounts)
{
    TZFakeResult insert;
    insert.rowsAffected = 3;
    server->setResults(QStringLiteral("multi"), {TZFakeServer::numbers(5), insert, insert});
    conn->connect();
    EXPECT_EQ(conn->executeDirect(QStringLiteral("multi")), 6);
    EXPECT_EQ(conn->executeDirect(QStringLiteral("anything")), 0);
}

TEST_F(Connection, AbortReachesOnlyARunningStatement)
{
    conn->connect();
    EXPECT_FALSE(conn->abortOperation());   // idle: nothing is sent
    EXPECT_FALSE(server->journal().contains(QStringLiteral("cancel")));

    server->setHold(true);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            conn->executeDirect(QStringLiteral("select slow"));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    server->waitUntilHeld();
    // The worker holds the connection lock; abort must not need it.
    EXPECT_FALSE(conn->lock().try_lock());
    EXPECT_TRUE(conn->abortOperation());
    worker.join();
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    }
    server->setHold(false);
    EXPECT_TRUE(conn->connected());
    EXPECT_EQ(conn->executeDirect(QStringLiteral("select 1")), 0);
}

TEST_F(Connection, LostConnectionClosesOnceAndReconnects)
{
    int lost = 0;
    conn->events().connectionLost = [&] { ++lost; };
    conn->connect();
    server->loseConnections();
    EXPECT_THROW(conn->executeDirect(QStringLiteral("select 1")), EZDatabaseConnectionLostError);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(conn->connected());
    EXPECT_THROW(conn->executeDirect(QStringLiteral("select 1")), EZDatabaseError);
    EXPECT_EQ(lost, 1);
    conn->reconnect();
    EXPECT_TRUE(conn->connected());
    EXPECT_EQ(conn->executeDirect(QStringLiteral("select 1")), 0);
}

TEST_F(Connection, TwoThreadsNeverMeetInsideTheClientHandle)
{
    conn->connect();
    auto hammer = [&] {
        for (int i = 0; i < 300; ++i) {
            conn->executeDirect(QStringLiteral("select %1").arg(i));
            if (i % 50 == 0)
                conn->ping();
        }
    };
    std::thread a(hammer), b(hammer);
    a.join();
    b.join();
    EXPECT_EQ(server->overlappingCalls(), 0);
}

TEST_F(Connection, LockIsTheSessionCriticalSection)
{
    conn->connect();
    std::lock_guard held(conn->lock());
    EXPECT_TRUE(conn->lock().heldByCurrentThread());
    // Re-entrant for the holder.
    EXPECT_EQ(conn->executeDirect(QStringLiteral("select 1")), 0);
    bool otherGotIt = true;
    bool otherSawHeld = true;
    std::thread other([&] {
        otherGotIt = conn->runFetch([] {}, false);
        otherSawHeld = conn->lock().heldByCurrentThread();
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
    EXPECT_FALSE(otherSawHeld);
}

TEST_F(Connection, IdentifierQuotesPropertyOverridesTheDriver)
{
    server->databaseInfo.identifierQuoteString = QStringLiteral("`");
    conn->properties().setValue(QStringLiteral("identifier_quotes"), QStringLiteral("\""));
    conn->connect();
    EXPECT_EQ(conn->databaseInfo().identifierQuoteString, QStringLiteral("\""));
    EXPECT_EQ(conn->metadata().getDatabaseInfo().identifierQuoteString, QStringLiteral("\""));
}

TEST_F(Connection, MetadataKeepsTheContractColumns)
{
    auto tables = std::make_shared<TZResultTable>(
        QStringList{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    tables->addRow({QVariant(), QVariant(), QStringLiteral("emp_1"), QStringLiteral("TABLE")});
    tables->addRow({QVariant(), QVariant(), QStringLiteral("v_emp"), QStringLiteral("VIEW"), QStringLiteral("r")});
    server->metadata.insert(int(TZMetaRequest::Tables), tables);
    conn->connect();
    const TZResultTablePtr t = conn->metadata().getTables(QString(), QString(), QString());
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->text(0, QStringLiteral("table_name")), QStringLiteral("emp_1"));
    EXPECT_EQ(t->text(0, QStringLiteral("REMARKS")), QString());
    EXPECT_EQ(conn->tableNames(QString(), QStringLiteral("ZPINGZ")), QStringList({"emp_1", "v_emp"}));
    // A request the server answers with nothing still has its columns.
    const TZResultTablePtr none = conn->metadata().getPrimaryKeys(QString(), QString(), QStringLiteral("x"));
    EXPECT_EQ(none->rowCount(), 0);
    EXPECT_EQ(none->findColumn(QStringLiteral("KEY_SEQ")), 4);
}

TEST_F(Connection, MonitorLogsStatementsButNoPassword)
{
    const QString file = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("DBLog.log"));
    TZSQLMonitor &monitor = TZSQLMonitor::instance();
    monitor.setFileName(file);
    monitor.setAutoSave(true);
    ASSERT_TRUE(monitor.setActive(true));
    conn->setPassword(QStringLiteral("Sup3rSecret"));
    conn->connect();
    conn->executeDirect(QStringLiteral("update t set x = 1"));
    conn->disconnect();
    monitor.setActive(false);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[connect] fake: Connect to"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("update t set x = 1"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("[disconnect]"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Sup3rSecret")));
    // Statements may carry secrets of their own (CREATE USER … PASSWORD '…'): the log is the user's alone.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\["))
                    .match(text).hasMatch());
}

TEST_F(Connection, MonitorHidesAPasswordTypedIntoAConnectionString)
{
    const QString file = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("DBLog.log"));
    TZSQLMonitor &monitor = TZSQLMonitor::instance();
    monitor.setFileName(file);
    monitor.setAutoSave(true);
    ASSERT_TRUE(monitor.setActive(true));
    // A server whose name is a connection string, as an ODBC database field holds one.
    const QString database = QStringLiteral("DSN=Sales;PWD={Top;Se}}cret};UID=ann;password = Plain1");
    const auto stringServer = TZFakeServer::create(database);
    conn->setDatabase(database);
    conn->connect();
    conn->disconnect();
    monitor.setActive(false);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Connect to \"DSN=Sales;PWD=***;UID=ann;password = ***\"")))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Se}}cret"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Plain1"))) << qPrintable(text);
}

} // namespace
