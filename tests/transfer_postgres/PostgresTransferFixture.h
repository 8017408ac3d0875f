#pragma once

#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/transfer/TransferFixture.h"

#include <memory>

// The transfer fixture with a session `session` on the PostgreSQL test
// server; what a test adds it sets up in setUpSession().
class PostgresTransferFixture : public WithServer<TransferFixture, PostgresServer>
{
protected:
    void setUpOnServer() override
    {
        session = server.session();
        ASSERT_TRUE(session);
        setUpSession();
    }

    virtual void setUpSession() {}

    void TearDown() override { session.reset(); }

    std::unique_ptr<TZConnection> session;
};
