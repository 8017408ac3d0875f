#pragma once

// The MariaDB test server of the benchmarks (scripts/bench starts it and
// passes its details in OL_TEST_MY_*): the connection, the one-million-row
// table the read benchmarks share, and the command-line client run beside
// them for comparison. Header only, like BenchSupport.h.

#include "bench/BenchSupport.h"
#include "bench/LayerBench.h"
#include "db/access/ZConnection.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

namespace MySQLBench {

// Eight mixed columns of the shared table, in key order.
inline const char *const ReadQuery =
    "select id, big, ratio, price, code, note, day, stamp from bench_read order by id";

inline bool ServerGiven()
{
    if (!qEnvironmentVariable("OL_TEST_MY_HOST").isEmpty())
        return true;
    std::fprintf(stderr, "No MariaDB server: run this through scripts/bench, which starts one.\n");
    return false;
}

inline void Connect(TZConnection &c)
{
    c.setProtocol(QStringLiteral("mysql"));
    c.setHostName(qEnvironmentVariable("OL_TEST_MY_HOST"));
    c.setPort(qEnvironmentVariableIntValue("OL_TEST_MY_PORT"));
    c.setDatabase(qEnvironmentVariable("OL_TEST_MY_DATABASE"));
    c.setUser(qEnvironmentVariable("OL_TEST_MY_USER"));
    c.setPassword(qEnvironmentVariable("OL_TEST_MY_PASSWORD"));
    c.connect();
}

// Makes the table bench_read of `rows` rows unless it is there with that many.
inline void EnsureReadTable(TZConnection &c, int rows)
{
    const bool exists = BenchSupport::scalar(c, QStringLiteral("select count(*) from information_schema.tables "
                                                 "where table_schema = database() and table_name = 'bench_read'"))
                            .toInt() == 1;
    if (exists && BenchSupport::scalar(c, QStringLiteral("select count(*) from bench_read")).toLongLong() == rows)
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

// Size of the table's values in the server's text form, in MB.
inline double ReadTableTextMB(TZConnection &c)
{
    return BenchSupport::scalar(c, QStringLiteral(
        "select sum(length(id) + length(big) + length(ratio) + length(price) + length(code) + length(note) "
        "+ length(day) + length(stamp)) from bench_read")).toDouble() / (1024.0 * 1024.0);
}

// The command-line client's name ("mariadb", else "mysql").
inline QString ClientName()
{
    return QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty() ? QStringLiteral("mysql")
                                                                               : QStringLiteral("mariadb");
}

// Best wall time of `runs` runs of the command-line client's "--quick
// --batch" output of `query` to /dev/null; its peak memory is
// BenchSupport::childrenPeakRssMB() afterwards. Run it before the process
// holds rows: a child starts as a copy of this process. Negative when the
// client did not run.
inline double BestClientSeconds(const char *query, int runs)
{
    // The password reaches the client through its environment, never its command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("OL_TEST_MY_PASSWORD"));
    const QString client = ClientName();
    const QStringList args = {QStringLiteral("--no-defaults"), QStringLiteral("--quick"), QStringLiteral("--batch"),
                              QStringLiteral("-h"), qEnvironmentVariable("OL_TEST_MY_HOST"),
                              QStringLiteral("-P"), qEnvironmentVariable("OL_TEST_MY_PORT"),
                              QStringLiteral("-u"), qEnvironmentVariable("OL_TEST_MY_USER"),
                              QStringLiteral("-D"), qEnvironmentVariable("OL_TEST_MY_DATABASE"),
                              QStringLiteral("-e"), QString::fromLatin1(query)};
    return BenchSupport::bestRunSeconds(client, args, env, runs);
}

} // namespace MySQLBench
