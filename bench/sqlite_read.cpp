// Reads a table of eight mixed columns (integers, a real, an exact decimal,
// a short and a long text, a date and a time stamp, some of them NULL) from
// an SQLite file into a data set, and prints beside it what the sqlite3
// command-line tool takes for ".mode csv" output of the same query to
// /dev/null: rows per second of both and their ratio, and the heap the held
// rows take (mallinfo2, plus the huge-page chunks the row cache maps itself)
// against the size of the same rows as CSV text.
//
//   bench_sqlite_read [rows] [database file] [runs]
// Default: 1000000 rows in a file under /tmp that is removed afterwards; a
// file named on the command line is kept, and reused when it exists. Each
// reader runs `runs` times (default 3); the fastest run counts.

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>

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
    // Notes run from 27 to about 230 characters; every 7th BIG and every
    // 11th DAY is NULL; a third of the time stamps carry microseconds.
    c.executeDirect(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "insert into bench select i, case when i % 7 = 0 then null else i * 1000003 end, i / 7.0, "
        "(i % 100000) / 100.0, 'C' || (i % 1000), "
        "'a longer note text for row ' || i || substr(' and some more words to make the texts of this "
        "column longer than the others, as notes and descriptions in real tables tend to be, with a "
        "few more words at the end of the longest ones so that they pass two hundred characters', "
        "1, (i * 37) % 200), "
        "case when i % 11 = 0 then null else date('2000-01-01', '+' || (i % 9000) || ' days') end, "
        "datetime('2020-01-01', '+' || i || ' seconds') || case when i % 3 = 0 then '.' || "
        "substr('000000' || (i * 7919 % 1000000), -6) else '' end from n").arg(rows));
}

// The heap in use, and what the row caches mapped apart from it.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + TZRowCache::mappedBytes();
}

// Runs the sqlite3 tool on the query with its output going to `output`;
// returns the seconds it took, or -1 when it did not run.
double runCli(const QString &path, const QString &output)
{
    QProcess cli;
    cli.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), path, QString::fromLatin1(query)});
    const bool ran = cli.waitForFinished(-1) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ran)
        std::printf("sqlite3 command-line tool did not run: %s\n", qPrintable(cli.errorString()));
    return ran ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const bool keep = argc > 2;
    const int runs = argc > 3 ? qMax(1, std::atoi(argv[3])) : 3;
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

    // The CSV text of the rows, as the tool writes it.
    const QString csvPath = QDir::temp().filePath(QStringLiteral("olvarin_bench_sqlite.csv"));
    const bool cliRuns = runCli(path, csvPath) >= 0;
    const qint64 csvBytes = QFileInfo(csvPath).size();
    QFile::remove(csvPath);

    // The driver alone: every value read with its call, then dropped.
    double driverSeconds = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        connection.executeDirect(QString::fromLatin1(query));
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (run == 0 || seconds < driverSeconds)
            driverSeconds = seconds;
    }

    double layerSeconds = 0, cliSeconds = 0;
    int read = 0;
    size_t held = 0;
    for (int run = 0; run < runs; ++run) {
        {
            TZQuery q;
            q.setConnection(&connection);
            q.setSQL(QString::fromLatin1(query));
            const size_t before = heapInUse();
            QElapsedTimer timer;
            timer.start();
            q.open();
            read = q.fetchUpTo(-1);
            const double seconds = timer.nsecsElapsed() / 1e9;
            held = heapInUse() - before;
            if (run == 0 || seconds < layerSeconds)
                layerSeconds = seconds;
        }
        if (cliRuns) {
            const double seconds = runCli(path, QProcess::nullDevice());
            if (run == 0 || (seconds >= 0 && seconds < cliSeconds))
                cliSeconds = seconds;
        }
    }

    std::printf("rows: %d of 8 columns, SQLite %s, best of %d runs\n", read, qPrintable(connection.clientVersion()),
                runs);
    std::printf("layer (open + fetch all into the data set): %.3f s, %.0f rows/s\n", layerSeconds,
                read / layerSeconds);
    std::printf("driver alone (values read and dropped): %.3f s, %.0f rows/s\n", driverSeconds,
                read / driverSeconds);
    if (cliRuns && cliSeconds > 0) {
        std::printf("sqlite3 -csv to /dev/null: %.3f s, %.0f rows/s\n", cliSeconds, read / cliSeconds);
        std::printf("rows/s, layer / sqlite3: %.2f\n", cliSeconds / layerSeconds);
    }
    std::printf("held by the rows: %.1f MiB, %.1f bytes per cell\n", held / 1048576.0, double(held) / (read * 8.0));
    if (csvBytes > 0) {
        std::printf("CSV text of the rows: %.1f MiB\n", csvBytes / 1048576.0);
        std::printf("held / text: %.2f\n", double(held) / double(csvBytes));
    }
    if (!keep)
        QFile::remove(path);
    return 0;
}
