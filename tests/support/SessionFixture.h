#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZStoredProc.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QThread>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>

// A field's kind and value: NULL where `expected` holds nothing, doubles to
// the last bit, bytes shown in hex.
inline void expectField(const TZField &field, TFieldType fieldType, const QVariant &expected)
{
    EXPECT_EQ(field.dataType(), fieldType);
    const QVariant got = field.value();
    if (!expected.isValid())
        EXPECT_TRUE(field.isNull());
    else if (expected.typeId() == QMetaType::Double)
        EXPECT_DOUBLE_EQ(got.toDouble(), expected.toDouble());
    else if (expected.typeId() == QMetaType::QByteArray)
        EXPECT_EQ(got.toByteArray().toHex(), expected.toByteArray().toHex());
    else
        EXPECT_EQ(got, expected);
}

// Runs `statement` (which catches its own errors) on a thread of its own and
// stops it with `session`'s abortOperation() once it runs: an abort does
// nothing until the statement has reached the engine. True when the stop was
// sent; `statement` has ended by then.
inline bool abortWhileRunning(TZConnection &session, const std::function<void()> &statement)
{
    std::thread worker(statement);
    bool sent = false;
    for (int i = 0; i < 2000 && !sent; ++i) {
        QThread::msleep(5);
        sent = i > 20 && session.abortOperation();
    }
    worker.join();
    return sent;
}

// An expression of a select, the kind of field it gives and its value.
struct KindCase
{
    const char *expression;
    TFieldType fieldType;
    QVariant expected;
};

// A test with one session `conn` on an engine, and what its statements need.
// The engine's fixture makes the session in its SetUp.
class SessionFixture : public ::testing::Test
{
protected:
    // What a test needs in the session, run by the engine's SetUp once the
    // session is there.
    virtual void setUpSession() {}

    void TearDown() override { conn.reset(); }

    qint64 exec(const QString &sql) { return conn->executeDirect(sql); }

    // A query on the session with the text `sql`, not yet run.
    std::unique_ptr<TZQuery> query(const QString &sql)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(sql);
        return q;
    }

    // A call of the stored procedure `name` on the session, not yet prepared.
    std::unique_ptr<TZStoredProc> storedProc(const QString &name)
    {
        auto p = std::make_unique<TZStoredProc>();
        p->setConnection(conn.get());
        p->setStoredProcName(name);
        return p;
    }

    // A query on the session, opened on `sql`.
    std::unique_ptr<TZQuery> open(const QString &sql)
    {
        auto q = query(sql);
        q->open();
        return q;
    }

    // The first value of `sql`.
    QVariant scalar(const QString &sql) { return open(sql)->field(0).value(); }

    // Each case's expression read alone as `select` (%1 the expression) gives.
    void expectKinds(const QString &select, std::initializer_list<KindCase> cases)
    {
        for (const KindCase &c : cases) {
            SCOPED_TRACE(c.expression);
            auto q = open(select.arg(QString::fromUtf8(c.expression)));
            ASSERT_EQ(q->fieldCount(), 1);
            expectField(q->field(0), c.fieldType, c.expected);
        }
    }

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

// A session on a database file of the test's own: `path`, in a private
// folder `dir`.
class FileSessionFixture : public SessionFixture
{
protected:
    // Names the file `name` in a new private folder.
    void placeFile(const QString &name)
    {
        dir = OLTest::makeTempDir();
        path = QDir(dir).filePath(name);
    }

    QString dir;
    QString path;
};
