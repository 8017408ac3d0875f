// Reads one million rows of eight mixed columns from an SQLite file through
// the access layer and prints rows per second beside the time the sqlite3
// command-line tool takes for ".mode csv" output of the same query to
// /dev/null.
//
//   bench_sqlite_read [rows] [database file]
// Default: 1000000 rows in a file under /tmp that is removed afterwards; a
// file named on the command line is kept, and reused when it exists.

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

const char *const query = "select id, big, ratio, price, code, note, day, stamp from bench order by id";

void createData(const QString &path, int rows)
{
    QFile::remove(path);
    TZConnection c;
    c.setProtocol(QStringLiteral("sqlite"));
    c.setDatabase(path);
    c.connect();
    c.executeDirect(QStringLiteral(
        "create table bench (id integer primary key, big bigint, ratio real, price numeric(12,2), "
        "code varchar(10), note text, day date, stamp datetime)"));
    c.executeDirect(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "insert into bench select i, i * 1000003, i / 7.0, (i %% 100000) / 100.0, 'C' || (i %% 1000), "
        "'a longer note text for row ' || i, date('2000-01-01', '+' || (i %% 9000) || ' days'), "
        "datetime('2020-01-01', '+' || i || ' seconds') from n").arg(rows).replace(QStringLiteral("%%"), QStringLiteral("%")));
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const bool keep = argc > 2;
    const QString path = keep ? QString::fromLocal8Bit(argv[2])
                              : QDir::temp().filePath(QStringLiteral("olvarin_bench_sqlite.db"));
    if (!keep || !QFile::exists(path))
        createData(path, rows);

    TZConnection connection;
    connection.setProtocol(QStringLiteral("sqlite"));
    connection.setDatabase(path);
    connection.connect();

    // Warm the page cache so that both readers find the file in memory.
    connection.executeDirect(QString::fromLatin1(query));

    TZQuery q;
    q.setConnection(&connection);
    q.setSQL(QString::fromLatin1(query));
    QElapsedTimer timer;
    timer.start();
    q.open();
    const int read = q.fetchUpTo(-1);
    const double layerSeconds = timer.nsecsElapsed() / 1e9;

    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    timer.restart();
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), path, QString::fromLatin1(query)});
    const bool ran = cli.waitForFinished(-1) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    const double cliSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("rows: %d of 8 columns, SQLite %s\n", read, qPrintable(connection.clientVersion()));
    std::printf("layer (open + fetch all into the row cache): %.3f s, %.0f rows/s\n", layerSeconds,
                read / layerSeconds);
    if (ran)
        std::printf("sqlite3 -csv to /dev/null: %.3f s, %.0f rows/s\n", cliSeconds, read / cliSeconds);
    else
        std::printf("sqlite3 command-line tool did not run: %s\n", qPrintable(cli.errorString()));
    if (!keep)
        QFile::remove(path);
    return 0;
}
