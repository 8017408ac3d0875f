#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TestServers.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A connected session with the MariaDB test server, working in a database of
// its own (test cases run side by side on one server): "ol_test_p" and the
// process id, made at the start and dropped at the end.
class MySQLFixture : public SessionFixture
{
protected:
    void SetUp() override
    {
        server = MySQLServer::fromEnvironment();
        ASSERT_TRUE(server.running());
        own = server.database + QStringLiteral("_p") + QString::number(QCoreApplication::applicationPid());
        conn = server.connection();
        try {
            conn->connect();
            exec(QStringLiteral("drop database if exists %1").arg(own));
            exec(QStringLiteral("create database %1 character set utf8mb4").arg(own));
            exec(QStringLiteral("use %1").arg(own));
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot reach the MariaDB test server: " << e.message().toStdString();
        }
        setUpSession();
    }

    void TearDown() override
    {
        if (conn && conn->connected()) {
            try {
                exec(QStringLiteral("drop database if exists %1").arg(own));
            } catch (const EZDatabaseError &) {
            }
        }
        SessionFixture::TearDown();
    }

    MySQLServer server;
    QString own;
};
