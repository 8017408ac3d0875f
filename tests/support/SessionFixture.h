#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

// A test with one session `conn` on an engine, and what its statements need.
// The engine's fixture makes the session in its SetUp.
class SessionFixture : public ::testing::Test
{
protected:
    void TearDown() override { conn.reset(); }

    qint64 exec(const QString &sql) { return conn->executeDirect(sql); }

    // A query on the session, opened on `sql`.
    std::unique_ptr<TZQuery> open(const QString &sql)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(sql);
        q->open();
        return q;
    }

    // The first value of `sql`.
    QVariant scalar(const QString &sql) { return open(sql)->field(0).value(); }

    // The error of `sql` opened as a query with its parameters set to `values`.
    EZSQLException errorOf(const QString &sql, const QVariantList &values = {})
    {
        TZQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params()[i].setValue(values.at(i));
        try {
            q.open();
        } catch (const EZSQLException &e) {
            return e;
        }
        ADD_FAILURE() << "no error for " << sql.toStdString();
        return EZSQLException(QString());
    }

    std::unique_ptr<TZConnection> conn;
};
