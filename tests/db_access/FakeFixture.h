#pragma once

#include "db/access/ZConnection.h"
#include "db/access/fake/ZFakeServer.h"
#include "tests/db_access/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

// A fake server with a name of its own and a connection to it.
class FakeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZFakeServer::registerDriver();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        name = QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
        server = TZFakeServer::create(name);
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("fake"));
        conn->setDatabase(name);
        conn->setUser(QStringLiteral("tester"));
    }

    void TearDown() override { conn.reset(); }

    QString name;
    std::shared_ptr<TZFakeServer> server;
    std::unique_ptr<TZConnection> conn;
};
