#pragma once

#include "db/access/ZConnection.h"
#include "db/access/fake/ZFakeServer.h"
#include "tests/db_access/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

// "Suite.Test" of the running test: a name no other test uses.
inline QString currentTestName()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
}

// A fake server with a name of its own and a connection to it.
class FakeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZFakeServer::registerDriver();
        name = currentTestName();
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
