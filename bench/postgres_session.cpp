// What the session's users wait for, on the PostgreSQL test server:
// - Logout while a statement of S seconds runs on the session worker (the
//   logout waits for the worker's queue before it disconnects);
// - PingServer and GetConnectedSchema on the UI thread while such a
//   statement runs (both take the session's critical section);
// - N statements run with the SQL monitor off and on (one file write each).
// scripts/bench starts the server and passes its details in OL_TEST_PG_*.
//
//   bench_postgres_session [seconds] [statements]
// Defaults: 3 seconds, 5000 statements.

#include "core/settings/SQLiteStaticStorage.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "db/access/ZSQLMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

QString profileDatabase()
{
    return QStringLiteral("//%1:%2/%3")
        .arg(qEnvironmentVariable("OL_TEST_PG_HOST"))
        .arg(qEnvironmentVariableIntValue("OL_TEST_PG_PORT"))
        .arg(qEnvironmentVariable("OL_TEST_PG_DATABASE"));
}

// Queues a statement of `seconds` and returns once the worker runs it.
void startSleep(TZConnManager &manager, TZQuery &query, std::atomic<bool> &done, int seconds)
{
    query.setConnection(&manager.ZConn());
    query.setSQL(QStringLiteral("select pg_sleep(%1)").arg(seconds));
    done = false;
    manager.QueueQuery(&query, 0, TDoneMethod([&done](TWorkItem &) { done = true; }), nullptr, 0);
    // The worker takes the critical section for the whole item.
    while (manager.ZConn().lock().try_lock()) {
        manager.ZConn().lock().unlock();
        QThread::msleep(1);
    }
}

void waitDone(std::atomic<bool> &done)
{
    while (!done) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int statements = argc > 2 ? std::atoi(argv[2]) : 5000;
    if (qEnvironmentVariable("OL_TEST_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "OL_TEST_PG_* not set: run through scripts/bench\n");
        return 1;
    }

    QTemporaryDir dir;
    auto storage = std::make_shared<TSQLiteStorage>(dir.path(), QStringLiteral("OlvarinShared"));
    {
        TLoginListManager list(storage);
        list.Load();
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QStringLiteral("bench"));
        item->Protocol = QStringLiteral("PostgreSQL");
        item->Database = profileDatabase();
        item->Username = qEnvironmentVariable("OL_TEST_PG_USER");
        item->SetPassword(qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
        list.AddLoginItem(std::move(item));
    }
    TZConnManager manager;
    manager.SetSharedStorage(storage, QStringLiteral("\\Software\\Olvarin\\Keyfold"));
    manager.Login(QStringLiteral("bench"));
    if (!manager.Connected()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    TZQuery sleeper;
    std::atomic<bool> done{false};
    QElapsedTimer timer;

    startSleep(manager, sleeper, done, seconds);
    timer.start();
    manager.PingServer();   // within a second of the last round trip: no wait
    const qint64 idlePing = timer.elapsed();
    manager.SetTickSource([] { return quint64(1) << 40; });   // the next ping is due
    timer.restart();
    manager.PingServer();
    const qint64 ping = timer.elapsed();
    manager.SetTickSource({});
    waitDone(done);

    startSleep(manager, sleeper, done, seconds);
    timer.restart();
    manager.GetConnectedSchema();
    const qint64 schema = timer.elapsed();
    waitDone(done);

    startSleep(manager, sleeper, done, seconds);
    timer.restart();
    manager.Logout(false);
    const qint64 logout = timer.elapsed();
    waitDone(done);

    std::printf("statement on the worker: %d s\n", seconds);
    std::printf("  PingServer within the interval:  %6lld ms\n", static_cast<long long>(idlePing));
    std::printf("  PingServer when due:             %6lld ms\n", static_cast<long long>(ping));
    std::printf("  GetConnectedSchema:              %6lld ms\n", static_cast<long long>(schema));
    std::printf("  Logout:                          %6lld ms\n", static_cast<long long>(logout));

    manager.Login(QStringLiteral("bench"));
    const auto run = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < statements; ++i)
            manager.ZConn().executeDirect(QStringLiteral("select %1").arg(i));
        return t.elapsed();
    };
    const qint64 plain = run();
    TZSQLMonitor &monitor = TZSQLMonitor::instance();
    monitor.setFileName(dir.filePath(QStringLiteral("DBLog.log")));
    monitor.setAutoSave(true);
    monitor.setActive(true);
    const qint64 logged = run();
    monitor.setActive(false);
    std::printf("%d statements: %lld ms without the SQL monitor, %lld ms with it (%.1f us more each)\n", statements,
                static_cast<long long>(plain), static_cast<long long>(logged),
                double(logged - plain) * 1000.0 / statements);
    manager.Logout(false);
    return 0;
}
