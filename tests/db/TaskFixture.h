#pragma once

#include "db/QueryTaskManager.h"
#include "db/access/ZConnection.h"
#include "db/access/ZDriverRegistry.h"
#include "db/access/ZQuery.h"
#include "db/access/fake/ZFakeServer.h"
#include "tests/db_access/FakeFixture.h"
#include "tests/db_access/FakeMetadata.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// A query manager, the queries of a test and the done delegates that came back.
// Subclasses connect the manager's connection in their SetUp.
class ManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override { manager = std::make_unique<TQueryManager>(); }

    void TearDown() override
    {
        queries.clear();
        manager.reset();
        processEvents();
    }

    // A query on the manager's connection, owned by the fixture.
    TZQuery &query(const QString &sql)
    {
        queries.push_back(std::make_unique<TZQuery>());
        TZQuery &q = *queries.back();
        q.setConnection(&manager->ZConn());
        q.setSQL(sql);
        return q;
    }

    // A done delegate that records the finished items in order.
    TDoneMethod recorder()
    {
        return TDoneMethod([this](TWorkItem &item) {
            done.append(item.UniqueID());
            doneOnThread.append(QThread::currentThread());
        });
    }

    static void processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    // Runs the UI thread's event loop until `count` items were delivered.
    void waitForDone(qsizetype count)
    {
        QElapsedTimer timer;
        timer.start();
        while (done.size() < count) {
            processEvents();
            if (done.size() >= count)
                break;
            // A safety net against a hang, not a measure of speed.
            ASSERT_LT(timer.elapsed(), 120000) << "done delegates did not arrive";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Queues through `queue` with a recorder and waits for its done delegate.
    template <typename F>
    TWorkItemPtr run(F queue)
    {
        const qsizetype before = done.size();
        TWorkItemPtr item = queue(recorder());
        waitForDone(before + 1);
        return item;
    }

    std::unique_ptr<TQueryManager> manager;
    std::vector<std::unique_ptr<TZQuery>> queries;
    QList<quint64> done;
    QList<QThread *> doneOnThread;
};

// A query manager whose connection reaches a fake server of the test's own.
class TaskFixture : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        TZFakeServer::registerDriver();
        name = currentTestName();
        server = TZFakeServer::create(name);
        manager->ZConn().setProtocol(QStringLiteral("fake"));
        manager->ZConn().setDatabase(name);
        manager->ZConn().setUser(QStringLiteral("tester"));
        manager->ZConn().connect();
    }

    QString name;
    std::shared_ptr<TZFakeServer> server;
};

// Serves `protocol` with the fake driver for one scope and puts back the
// driver that served it before.
class ScopedFakeProtocol
{
public:
    explicit ScopedFakeProtocol(const QString &protocol) : FProtocol(protocol)
    {
        if (TZDriverRegistry::isKnown(protocol))
            FPrevious = TZDriverRegistry::driver(protocol);
        TZFakeServer::registerDriver();
        TZDriverRegistry::registerDriver(protocol, TZDriverRegistry::driver(QStringLiteral("fake")));
    }
    ~ScopedFakeProtocol()
    {
        if (FPrevious)
            TZDriverRegistry::registerDriver(FProtocol, FPrevious);
        else
            TZDriverRegistry::unregisterDriver(FProtocol);
    }
    ScopedFakeProtocol(const ScopedFakeProtocol &) = delete;
    ScopedFakeProtocol &operator=(const ScopedFakeProtocol &) = delete;

private:
    QString FProtocol;
    std::shared_ptr<IZDriver> FPrevious;
};
