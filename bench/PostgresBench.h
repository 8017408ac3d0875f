#pragma once

// Helpers of the benchmarks that read from the PostgreSQL test server
// (scripts/bench starts it and passes its details in OL_TEST_PG_*): the
// connection, the one-million-row table they share, and psql run beside
// them for comparison. Header only, like BenchSupport.h.

#include "bench/BenchSupport.h"
#include "bench/LayerBench.h"
#include "db/access/ZConnection.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

namespace PostgresBench {

// Eight mixed columns of the shared table, in key order.
inline const char *const ReadQuery =
    "select id, big, ratio, price, code, note, day, stamp from bench_read order by id";

inline bool ServerGiven()
{
    if (!qEnvironmentVariable("OL_TEST_PG_HOST").isEmpty())
        return true;
    std::fprintf(stderr, "No PostgreSQL server: run this through scripts/bench, which starts one.\n");
    return false;
}

inline void Connect(TZConnection &c)
{
    c.setProtocol(QStringLiteral("postgresql"));
    c.setHostName(qEnvironmentVariable("OL_TEST_PG_HOST"));
    c.setPort(qEnvironmentVariableIntValue("OL_TEST_PG_PORT"));
    c.setDatabase(qEnvironmentVariable("OL_TEST_PG_DATABASE"));
    c.setUser(qEnvironmentVariable("OL_TEST_PG_USER"));
    c.setPassword(qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
    c.connect();
}

// Makes the table bench_read of `rows` rows unless it is there with that many.
inline void EnsureReadTable(TZConnection &c, int rows)
{
    const bool exists = BenchSupport::scalar(c, QStringLiteral("select to_regclass('bench_read') is not null")).toBool();
    if (exists && BenchSupport::scalar(c, QStringLiteral("select count(*) from bench_read")).toLongLong() == rows)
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

// Size of the table's values in the server's text form, in MB.
inline double ReadTableTextMB(TZConnection &c)
{
    return BenchSupport::scalar(c, QStringLiteral(
        "select sum(octet_length(id::text) + octet_length(big::text) + octet_length(ratio::text) "
        "+ octet_length(price::text) + octet_length(code) + octet_length(note) + octet_length(day::text) "
        "+ octet_length(stamp::text)) from bench_read")).toDouble() / (1024.0 * 1024.0);
}

// Best wall time of `runs` runs of psql --csv with `query` to /dev/null; the
// psql peak memory is BenchSupport::childrenPeakRssMB() afterwards. Run it before the
// process holds rows: a child starts as a copy of this process. Negative
// when psql did not run.
inline double BestPsqlSeconds(const char *query, int runs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
    const QString bin = qEnvironmentVariable("OL_TEST_PG_BIN");
    const QString psql = bin.isEmpty() ? QStringLiteral("psql") : bin + QStringLiteral("/psql");
    const QStringList args = {QStringLiteral("-X"), QStringLiteral("--csv"),
                              QStringLiteral("-h"), qEnvironmentVariable("OL_TEST_PG_HOST"),
                              QStringLiteral("-p"), qEnvironmentVariable("OL_TEST_PG_PORT"),
                              QStringLiteral("-U"), qEnvironmentVariable("OL_TEST_PG_USER"),
                              QStringLiteral("-d"), qEnvironmentVariable("OL_TEST_PG_DATABASE"),
                              QStringLiteral("-c"), QString::fromLatin1(query)};
    return BenchSupport::bestRunSeconds(psql, args, env, runs);
}

} // namespace PostgresBench
