// The transfer engine's import and export against the PostgreSQL test server
// and a SQLite file, beside the database's own bulk tools, in one run.
//
//   bench_postgres_transfer [rows]          (default 1000000)
//
// Generates a CSV of `rows` rows and eight columns (int, bigint, numeric,
// text, text with commas and quotes, date, timestamp, boolean; some NULLs)
// into a temporary folder, then prints rows per second and peak memory of:
// the engine's import into PostgreSQL beside psql \copy and a prepared
// INSERT loop with one round trip per row; the engine's import into SQLite
// beside sqlite3 .import; the engine's peak memory for the whole file and for
// half of it; the engine's export to CSV beside psql --csv (the fastest of
// three runs each). Each measured run is a child process of its own, so that
// every peak is that run's alone.
// scripts/bench starts the server and passes its details in OL_TEST_PG_*.

#include "bench/BenchSupport.h"
#include "bench/TransferBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "transfer/DelimUtils.h"
#include "transfer/Tranvex.h"
#include "transfer/TranvexOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace TransferBench;

const char *const table = "bench_transfer";
const char *const columns = "i integer, b bigint, m numeric(12,2), t text, q text, d date, ts timestamp, f boolean";

void connectPg(TZConnection &c)
{
    c.setProtocol(QStringLiteral("postgresql"));
    c.setHostName(qEnvironmentVariable("OL_TEST_PG_HOST"));
    c.setPort(qEnvironmentVariableIntValue("OL_TEST_PG_PORT"));
    c.setDatabase(qEnvironmentVariable("OL_TEST_PG_DATABASE"));
    c.setUser(qEnvironmentVariable("OL_TEST_PG_USER"));
    c.setPassword(qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
    c.connect();
}

int childInsertLoop(TZConnection &conn, const QString &csv, int limit)
{
    // One statement, one round trip per row, in one transaction: the reader
    // gives the texts, the server converts them.
    Tranvex::TTranvexOptions o = ImportOptions(csv, QString::fromLatin1(table), limit);
    Tranvex::TDelimRecordReader reader(o, 32768);
    TZQuery q;
    q.setConnection(&conn);
    q.setSQL(QStringLiteral("insert into %1 values (:a, :b, :c, :d, :e, :f, :g, :h)").arg(QLatin1String(table)));
    QElapsedTimer timer;
    timer.start();
    conn.startTransaction();
    int rows = 0;
    for (; !reader.Eof() && rows < limit; reader.NextRecord()) {
        QVariantList values;
        for (const QString &field : reader.GetFieldsAsArray())
            values << (field.isEmpty() ? QVariant() : QVariant(field));
        const TZBatchResult r = q.execBatch({values});
        if (r.error)
            std::rethrow_exception(r.error);
        ++rows;
    }
    conn.commit();
    std::printf("%d %lld %.1f\n", rows, qint64(timer.elapsed()), SelfPeakMB());
    return 0;
}

int childExport(TZConnection &conn, const QString &out)
{
    Tranvex::TTranvexOptions o;
    o.FExportSQL = QStringLiteral("select * from %1").arg(QLatin1String(table));
    o.FExportFilename = out;
    o.FExportFileEncoding = QStringLiteral("UTF-8");
    Tranvex::TTranvex engine;
    QElapsedTimer timer;
    timer.start();
    engine.RunExport(conn, o);
    std::printf("%d %lld %.1f\n", engine.FRecordsAffectedCount, qint64(timer.elapsed()), SelfPeakMB());
    return 0;
}

int child(const QStringList &args)
{
    try {
        const QString mode = args.value(0);
        if (mode == QLatin1String("tool"))
            return ChildTool(args.mid(2), args.value(1),
                             {{QStringLiteral("PGPASSWORD"), qEnvironmentVariable("OL_TEST_PG_PASSWORD")}});
        TZConnection conn;
        if (mode == QLatin1String("import-sqlite")) {
            conn.setProtocol(QStringLiteral("sqlite"));
            conn.setDatabase(args.value(3));
            conn.connect();
            conn.executeDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        } else {
            connectPg(conn);
        }
        if (mode == QLatin1String("import-pg") || mode == QLatin1String("import-sqlite"))
            return ChildImport(conn, args.value(1), QString::fromLatin1(table), args.value(2).toInt());
        if (mode == QLatin1String("insert-loop"))
            return childInsertLoop(conn, args.value(1), args.value(2).toInt());
        if (mode == QLatin1String("export-pg"))
            return childExport(conn, args.value(1));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 2;
}

void exec(TZConnection &c, const QString &sql)
{
    c.executeDirect(sql);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    QString csv;
    int rows = 0;
    if (const int code = Start(app.arguments().mid(1), child, "OL_TEST_PG_HOST", "postgres_transfer", tmp, csv, rows);
        code >= 0)
        return code;

    TZConnection pg;
    connectPg(pg);
    const QString create = QStringLiteral("create table %1 (%2)").arg(QLatin1String(table), QLatin1String(columns));
    auto fresh = [&] {
        exec(pg, QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
        exec(pg, create);
    };
    const QString bin = qEnvironmentVariable("OL_TEST_PG_BIN");
    const QString psql = bin.isEmpty() ? QStringLiteral("psql") : bin + QStringLiteral("/psql");
    const QStringList psqlBase = {psql, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                                  qEnvironmentVariable("OL_TEST_PG_HOST"), QStringLiteral("-p"),
                                  qEnvironmentVariable("OL_TEST_PG_PORT"), QStringLiteral("-U"),
                                  qEnvironmentVariable("OL_TEST_PG_USER"), QStringLiteral("-d"),
                                  qEnvironmentVariable("OL_TEST_PG_DATABASE")};

    // PostgreSQL import.
    fresh();
    const Figures engine = RunChild({QStringLiteral("import-pg"), csv, QStringLiteral("0")});
    Line("engine import into PostgreSQL", engine, engine.rows);
    fresh();
    const Figures half = RunChild({QStringLiteral("import-pg"), csv, QString::number(rows / 2)});
    Line("engine import, first half of the file", half, half.rows);
    fresh();
    const Figures psqlCopy = RunChild(QStringList{QStringLiteral("tool"), QString()} + psqlBase
                                      + QStringList{QStringLiteral("-c"),
                                                    QStringLiteral("\\copy %1 from '%2' with (format csv)")
                                                        .arg(QLatin1String(table), csv)});
    Line("psql \\copy", psqlCopy, rows);
    fresh();
    const int loopRows = qMin(rows, 100000);
    const Figures loop = RunChild({QStringLiteral("insert-loop"), csv, QString::number(loopRows)});
    Line("prepared INSERT, a round trip per row (part)", loop, loop.rows);
    std::printf("engine / \\copy rows/s: %.2f   engine / INSERT loop: %.1f   (target >= 100,000 rows/s)\n\n",
                (engine.rows / engine.seconds) / (rows / psqlCopy.seconds),
                (engine.rows / engine.seconds) / (loop.rows / loop.seconds));

    // SQLite import.
    const QString sqliteFile = tmp.filePath(QStringLiteral("bench.db"));
    auto freshSqlite = [&] {
        QFile::remove(sqliteFile);
        TZConnection lite;
        lite.setProtocol(QStringLiteral("sqlite"));
        lite.setDatabase(sqliteFile);
        lite.connect();
        exec(lite, create);
    };
    freshSqlite();
    const Figures liteEngine =
        RunChild({QStringLiteral("import-sqlite"), csv, QStringLiteral("0"), sqliteFile});
    Line("engine import into SQLite", liteEngine, liteEngine.rows);
    freshSqlite();
    const Figures liteCli = RunChild({QStringLiteral("tool"), QString(), QStringLiteral("sqlite3"), sqliteFile,
                                      QStringLiteral(".mode csv"),
                                      QStringLiteral(".import %1 %2").arg(csv, QLatin1String(table))});
    Line("sqlite3 .import", liteCli, rows);
    std::printf("engine / sqlite3 rows/s: %.2f   (target >= 0.5)\n\n",
                (liteEngine.rows / liteEngine.seconds) / (rows / liteCli.seconds));

    // Export from PostgreSQL (the table as the engine imported it).
    fresh();
    RunChild({QStringLiteral("import-pg"), csv, QStringLiteral("0")});
    // A settled table: no background vacuum of the fresh rows competes with
    // the runs measured.
    exec(pg, QStringLiteral("vacuum analyze %1").arg(QLatin1String(table)));
    // Both read the same rows; each runs three times, in turn, and the fastest
    // run of each counts (single runs on a shared machine vary by a third).
    Figures out, psqlCsv;
    for (int round = 0; round < 3; ++round) {
        const Figures e = RunChild({QStringLiteral("export-pg"), tmp.filePath(QStringLiteral("out.csv"))});
        if (round == 0 || e.seconds < out.seconds)
            out = e;
        const Figures p = RunChild(QStringList{QStringLiteral("tool"), QString()} + psqlBase
                                   + QStringList{QStringLiteral("--csv"), QStringLiteral("-c"),
                                                 QStringLiteral("select * from %1").arg(QLatin1String(table))});
        if (round == 0 || p.seconds < psqlCsv.seconds)
            psqlCsv = p;
    }
    Line("engine export to CSV (fastest of 3)", out, out.rows);
    Line("psql --csv to /dev/null (fastest of 3)", psqlCsv, rows);
    std::printf("engine / psql rows/s: %.2f (target >= 1)   memory engine / psql: %.2f (target <= 0.1)\n",
                (out.rows / out.seconds) / (rows / psqlCsv.seconds), out.peakMB / psqlCsv.peakMB);
    exec(pg, QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
    return 0;
}
