#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TestServers.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// The driver manager's configuration of a test: a driver and a data source
// for Debian's PostgreSQL ODBC driver (against the test server that
// scripts/with-servers starts, when its variables are set) and for the
// SQLite ODBC driver (on a database file of the test), in a folder of the
// test's own, so nothing of the machine's configuration is read or changed.
class OdbcFixture : public FileSessionFixture
{
protected:
    void SetUp() override
    {
        placeFile(QStringLiteral("test.sqlite"));
        sqliteFile = path;
        pg = PostgresServer::fromEnvironment();
        write(QStringLiteral("odbcinst.ini"),
              QStringLiteral("[OlPg]\nDescription=PostgreSQL Unicode\nDriver=psqlodbcw.so\n\n"
                             "[OlSqlite]\nDescription=SQLite 3\nDriver=libsqlite3odbc.so\n"));
        QString sources = QStringLiteral("[OlTestSqlite]\nDriver=OlSqlite\nDatabase=%1\n\n").arg(sqliteFile);
        if (!pg.host.isEmpty()) {
            // Booleans as booleans (the driver's default shows them as text).
            sources += QStringLiteral("[OlTestPg]\nDriver=OlPg\nServername=%1\nPort=%2\nDatabase=%3\nBoolsAsChar=0\n")
                           .arg(pg.host)
                           .arg(pg.port)
                           .arg(pg.database);
        }
        write(QStringLiteral("odbc.ini"), sources);
        qputenv("ODBCSYSINI", dir.toUtf8());
        qputenv("ODBCINI", QDir(dir).filePath(QStringLiteral("odbc.ini")).toUtf8());
    }

    void write(const QString &name, const QString &text)
    {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // An ODBC connection on `database` (a data source name or a connection
    // string), not yet connected.
    static std::unique_ptr<TZConnection> connection(const QString &database, const QString &user = QString(),
                                                    const QString &password = QString())
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(QStringLiteral("odbc_w"));
        c->setDatabase(database);
        c->setUser(user);
        c->setPassword(password);
        return c;
    }

    // Connects `c`, failing the test with the driver's message.
    static void connect(TZConnection &c)
    {
        try {
            c.connect();
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot connect through ODBC: " << e.message().toStdString();
        }
    }

    QString sqliteFile;
    PostgresServer pg;
};

// Connected to the PostgreSQL test server through the "OlTestPg" data
// source; each test works in a schema of its own (tests run side by side).
class OdbcPostgres : public OdbcFixture
{
protected:
    void SetUp() override
    {
        OdbcFixture::SetUp();
        ASSERT_TRUE(pg.running());
        conn = connection(QStringLiteral("OlTestPg"), pg.user, pg.password);
        connect(*conn);
        if (HasFatalFailure())
            return;
        static int count = 0;
        schema = QStringLiteral("odbc_%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
        exec(QStringLiteral("create schema %1").arg(schema));
        setUpSession();
    }

    void TearDown() override
    {
        if (conn && conn->connected() && !schema.isEmpty())
            exec(QStringLiteral("drop schema %1 cascade").arg(schema));
        OdbcFixture::TearDown();
    }

    QString schema;
};

// Connected to a database file of the test through the "OlTestSqlite" data
// source.
class OdbcSqlite : public OdbcFixture
{
protected:
    void SetUp() override
    {
        OdbcFixture::SetUp();
        conn = connection(QStringLiteral("OlTestSqlite"));
        connect(*conn);
        if (!HasFatalFailure())
            setUpSession();
    }
};
