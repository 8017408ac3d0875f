#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/firebird/ZFirebirdDriver.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// A connection to a new Firebird database file in a private folder, opened
// by the client library's embedded engine (no server).
class FirebirdFixture : public FileSessionFixture
{
protected:
    void SetUp() override
    {
        placeFile(QStringLiteral("test.fdb"));
        try {
            ZCreateFirebirdDatabase(QString(), path, QStringLiteral("SYSDBA"));
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot create an embedded Firebird database (is libfbclient2 with "
                      "firebird3.0-server-core installed? scripts/setup installs them): "
                   << e.message().toStdString();
        }
        conn = connection();
        conn->connect();
        setUpSession();
    }

    // Another connection to the same file, not yet connected.
    std::unique_ptr<TZConnection> connection() const
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(QStringLiteral("firebird"));
        c->setDatabase(path);
        c->setUser(QStringLiteral("SYSDBA"));
        return c;
    }
};
