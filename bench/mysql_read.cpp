// Reads one million rows of eight mixed columns from the MariaDB test server
// through the access layer into a data set, and prints rows per second and
// memory beside the command-line client's "--quick --batch" output of the
// same query to /dev/null, in the same run. scripts/bench starts the server
// (scripts/lib/servers.sh) and passes its details in OL_TEST_MY_*.
//
//   bench_mysql_read [rows] [runs]
// Defaults: 1000000 rows, 3 runs of each reader (the best run counts).
// "held" is the heap the data set keeps once every row is in it (the client
// library's copy of the result is freed by then); "text" is the size of the
// values in the server's text form.

#include "bench/BenchSupport.h"
#include "bench/MySQLBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const query = "select id, big, ratio, price, code, note, day, stamp from bench_read order by id";

double heapMB()
{
    // The row cache maps its large chunks itself, apart from the heap.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd + TZRowCache::mappedBytes()) / (1024.0 * 1024.0);
}

double childrenPeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

QVariant scalar(TZConnection &c, const QString &sql)
{
    TZQuery q;
    q.setConnection(&c);
    q.setSQL(sql);
    q.open();
    return q.field(0).value();
}

void ensureData(TZConnection &c, int rows)
{
    const bool exists = scalar(c, QStringLiteral("select count(*) from information_schema.tables "
                                                 "where table_schema = database() and table_name = 'bench_read'"))
                            .toInt() == 1;
    if (exists && scalar(c, QStringLiteral("select count(*) from bench_read")).toLongLong() == rows)
        return;
    std::printf("generating %d rows ...\n", rows);
    c.executeDirect(QStringLiteral("drop table if exists bench_read"));
    c.executeDirect(QStringLiteral(
        "create table bench_read (id bigint primary key, big bigint, ratio double, price decimal(12,2), "
        "code varchar(10), note text, day date, stamp datetime(6))"));
    c.executeDirect(QStringLiteral(
        "insert into bench_read select seq, seq * 1000003, seq / 7.0e0, (seq %% 100000) / 100.0, "
        "concat('C', seq %% 1000), concat('a longer note text for row ', seq), "
        "date '2000-01-01' + interval (seq %% 9000) day, "
        "timestamp '2020-01-01 00:00:00' + interval (seq * 1000123) microsecond from seq_1_to_%1")
                        .arg(rows).replace(QStringLiteral("%%"), QStringLiteral("%")));
    c.executeDirect(QStringLiteral("analyze table bench_read"));
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (qEnvironmentVariable("OL_TEST_MY_HOST").isEmpty()) {
        std::fprintf(stderr, "No MariaDB server: run this through scripts/bench, which starts one.\n");
        return 1;
    }
    try {
        TZConnection connection;
        MySQLBench::Connect(connection);
        ensureData(connection, rows);
        const double textMB = scalar(connection, QStringLiteral(
            "select sum(length(id) + length(big) + length(ratio) + length(price) + length(code) + length(note) "
            "+ length(day) + length(stamp)) from bench_read")).toDouble() / (1024.0 * 1024.0);

        // The password reaches the client through its environment, never its command line.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("OL_TEST_MY_PASSWORD"));
        const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty()
            ? QStringLiteral("mysql") : QStringLiteral("mariadb");
        const QStringList clientArgs = {QStringLiteral("--no-defaults"), QStringLiteral("--quick"),
                                        QStringLiteral("--batch"),
                                        QStringLiteral("-h"), qEnvironmentVariable("OL_TEST_MY_HOST"),
                                        QStringLiteral("-P"), qEnvironmentVariable("OL_TEST_MY_PORT"),
                                        QStringLiteral("-u"), qEnvironmentVariable("OL_TEST_MY_USER"),
                                        QStringLiteral("-D"), qEnvironmentVariable("OL_TEST_MY_DATABASE"),
                                        QStringLiteral("-e"), QString::fromLatin1(query)};

        double bestLayer = 1e30, bestClient = 1e30, heldMB = 0;
        // The client runs first: a child starts as a copy of this process,
        // and its peak memory would otherwise count the data set's rows.
        for (int run = 0; run < runs; ++run) {
            QProcess cli;
            cli.setProcessEnvironment(env);
            cli.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            cli.start(client, clientArgs);
            if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
                std::fprintf(stderr, "%s did not run: %s %s\n", qPrintable(client), qPrintable(cli.errorString()),
                             cli.readAllStandardError().constData());
                return 1;
            }
            bestClient = std::min(bestClient, timer.nsecsElapsed() / 1e9);
        }
        const double clientPeakMB = childrenPeakRssMB();
        int read = 0;
        for (int run = 0; run < runs; ++run) {
            const double heapBefore = heapMB();
            TZQuery q;
            q.setConnection(&connection);
            q.setSQL(QString::fromLatin1(query));
            QElapsedTimer timer;
            timer.start();
            q.open();
            read = q.fetchUpTo(-1);
            bestLayer = std::min(bestLayer, timer.nsecsElapsed() / 1e9);
            heldMB = heapMB() - heapBefore;
        }
        // The same rows streamed from the server as they are read (the
        // library's "use result" mode, what read-only queries ask for): no
        // whole copy of the result in the client library first.
        double bestStreamed = 1e30;
        for (int run = 0; run < runs; ++run) {
            TZQuery q;
            q.setConnection(&connection);
            q.properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
            q.setSQL(QString::fromLatin1(query));
            QElapsedTimer timer;
            timer.start();
            q.open();
            q.fetchUpTo(-1);
            bestStreamed = std::min(bestStreamed, timer.nsecsElapsed() / 1e9);
        }

        std::printf("rows: %d of 8 columns; server %s, client library %s; best of %d runs\n", read,
                    qPrintable(connection.serverVersion()), qPrintable(connection.clientVersion()), runs);
        std::printf("layer (open + fetch all into the data set): %.3f s, %.0f rows/s\n", bestLayer, read / bestLayer);
        std::printf("%s --quick --batch to /dev/null:        %.3f s, %.0f rows/s\n", qPrintable(client), bestClient,
                    rows / bestClient);
        std::printf("layer streamed (\"UseResult\"):               %.3f s, %.0f rows/s\n", bestStreamed,
                    read / bestStreamed);
        std::printf("layer / client rows/s: %.2f whole result, %.2f streamed\n", bestClient / bestLayer,
                    bestClient / bestStreamed);
        std::printf("peak memory: layer process %.1f MB, client %.1f MB\n", BenchSupport::peakRssMB(), clientPeakMB);
        std::printf("held by the data set: %.1f MB for %.1f MB of text (%.2f x)\n", heldMB, textMB, heldMB / textMB);
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
