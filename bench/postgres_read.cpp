// Reads one million rows of eight mixed columns from the PostgreSQL test
// server through the access layer into a data set, and prints rows per
// second and memory beside psql's --csv output of the same query to
// /dev/null, in the same run. scripts/bench starts the server
// (scripts/lib/servers.sh) and passes its details in OL_TEST_PG_*.
//
//   bench_postgres_read [rows] [runs]
// Defaults: 1000000 rows, 3 runs of each reader (the best run counts).
// "held" is the heap the data set keeps once every row is in it (libpq's
// copy of the result is freed by then); "text" is the size of the values in
// the server's text form.

#include "bench/BenchSupport.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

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

void connectTo(TZConnection &c)
{
    c.setProtocol(QStringLiteral("postgresql"));
    c.setHostName(qEnvironmentVariable("OL_TEST_PG_HOST"));
    c.setPort(qEnvironmentVariableIntValue("OL_TEST_PG_PORT"));
    c.setDatabase(qEnvironmentVariable("OL_TEST_PG_DATABASE"));
    c.setUser(qEnvironmentVariable("OL_TEST_PG_USER"));
    c.setPassword(qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
    c.connect();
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
    const bool exists = scalar(c, QStringLiteral("select to_regclass('bench_read') is not null")).toBool();
    if (exists && scalar(c, QStringLiteral("select count(*) from bench_read")).toLongLong() == rows)
        return;
    std::printf("generating %d rows ...\n", rows);
    c.executeDirect(QStringLiteral("drop table if exists bench_read"));
    c.executeDirect(QStringLiteral(
        "create unlogged table bench_read (id int8 primary key, big int8, ratio float8, price numeric(12,2), "
        "code varchar(10), note text, day date, stamp timestamp)"));
    c.executeDirect(QStringLiteral(
        "insert into bench_read select i, i * 1000003, i / 7.0, (i %% 100000) / 100.0, 'C' || (i %% 1000), "
        "'a longer note text for row ' || i, date '2000-01-01' + (i %% 9000)::int4, "
        "timestamp '2020-01-01' + i * interval '1.000123 second' from generate_series(1::int8, %1) i")
                        .arg(rows).replace(QStringLiteral("%%"), QStringLiteral("%")));
    c.executeDirect(QStringLiteral("vacuum analyze bench_read"));
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (qEnvironmentVariable("OL_TEST_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "No PostgreSQL server: run this through scripts/bench, which starts one.\n");
        return 1;
    }
    try {
        TZConnection connection;
        connectTo(connection);
        ensureData(connection, rows);
        const double textMB = scalar(connection, QStringLiteral(
            "select sum(octet_length(id::text) + octet_length(big::text) + octet_length(ratio::text) "
            "+ octet_length(price::text) + octet_length(code) + octet_length(note) + octet_length(day::text) "
            "+ octet_length(stamp::text)) from bench_read")).toDouble() / (1024.0 * 1024.0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
        const QString bin = qEnvironmentVariable("OL_TEST_PG_BIN");
        const QString psql = bin.isEmpty() ? QStringLiteral("psql") : bin + QStringLiteral("/psql");
        const QStringList psqlArgs = {QStringLiteral("-X"), QStringLiteral("--csv"),
                                      QStringLiteral("-h"), qEnvironmentVariable("OL_TEST_PG_HOST"),
                                      QStringLiteral("-p"), qEnvironmentVariable("OL_TEST_PG_PORT"),
                                      QStringLiteral("-U"), qEnvironmentVariable("OL_TEST_PG_USER"),
                                      QStringLiteral("-d"), qEnvironmentVariable("OL_TEST_PG_DATABASE"),
                                      QStringLiteral("-c"), QString::fromLatin1(query)};

        double bestLayer = 1e30, bestPsql = 1e30, heldMB = 0;
        // psql runs first: a child starts as a copy of this process, and its
        // peak memory would otherwise count the data set's rows.
        for (int run = 0; run < runs; ++run) {
            QProcess cli;
            cli.setProcessEnvironment(env);
            cli.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            cli.start(psql, psqlArgs);
            if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
                std::fprintf(stderr, "psql did not run: %s %s\n", qPrintable(cli.errorString()),
                             cli.readAllStandardError().constData());
                return 1;
            }
            bestPsql = std::min(bestPsql, timer.nsecsElapsed() / 1e9);
        }
        const double psqlPeakMB = childrenPeakRssMB();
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

        std::printf("rows: %d of 8 columns; PostgreSQL server %s, libpq %s; best of %d runs\n", read,
                    qPrintable(connection.serverVersion()), qPrintable(connection.clientVersion()), runs);
        std::printf("layer (open + fetch all into the data set): %.3f s, %.0f rows/s\n", bestLayer, read / bestLayer);
        std::printf("psql --csv to /dev/null:                    %.3f s, %.0f rows/s\n", bestPsql, rows / bestPsql);
        std::printf("layer / psql rows/s: %.2f\n", bestPsql / bestLayer);
        std::printf("peak memory: layer process %.1f MB, psql %.1f MB\n", BenchSupport::peakRssMB(), psqlPeakMB);
        std::printf("held by the data set: %.1f MB for %.1f MB of text (%.2f x)\n", heldMB, textMB, heldMB / textMB);
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
