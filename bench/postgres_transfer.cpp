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

void isoFormats(TZConnection &c)
{
    TZFormats &f = c.formats();
    f.editDate.format = QStringLiteral("yyyy-mm-dd");
    f.editTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    f.editTimestamp.datePartFormat = QStringLiteral("yyyy-mm-dd ");
    f.editTimestamp.timePartFormat = QStringLiteral("hh:nn:ss");
}

void generate(const QString &path, int rows)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::mt19937 rng(20240601);
    static const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
    QByteArray chunk;
    for (int r = 1; r <= rows; ++r) {
        const unsigned x = rng();
        chunk += QByteArray::number(r) + ',' + QByteArray::number(qint64(x) * 4096 + r) + ',';
        if (r % 17)
            chunk += QByteArray::number(x % 1000000) + '.' + QByteArray::number(10 + x % 90);
        chunk += ',';
        chunk += QByteArray(words[x % 8]) + ' ' + words[(x >> 3) % 8] + ' ' + QByteArray::number(x % 100000) + ',';
        chunk += "\"" + QByteArray(words[(x >> 6) % 8]) + ", " + words[(x >> 9) % 8] + " \"\"" + words[(x >> 12) % 8]
            + "\"\" no. " + QByteArray::number(x % 99991) + "\",";
        if (r % 23)
            chunk += QByteArray::number(2000 + x % 25) + '-' + QByteArray::number(1 + x % 12).rightJustified(2, '0')
                + '-' + QByteArray::number(1 + x % 28).rightJustified(2, '0');
        chunk += ',';
        chunk += QByteArray::number(2010 + x % 15) + '-' + QByteArray::number(1 + (x >> 4) % 12).rightJustified(2, '0')
            + '-' + QByteArray::number(1 + (x >> 8) % 28).rightJustified(2, '0') + ' '
            + QByteArray::number((x >> 3) % 24).rightJustified(2, '0') + ':'
            + QByteArray::number((x >> 5) % 60).rightJustified(2, '0') + ':'
            + QByteArray::number((x >> 7) % 60).rightJustified(2, '0') + ',';
        chunk += (x & 1) ? "True" : "False";
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
}

double selfPeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double childrenPeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

Tranvex::TTranvexOptions importOptions(const QString &csv, const QString &destination, int limit)
{
    Tranvex::TTranvexOptions o;
    o.FImportFilename = csv;
    o.FImportFilenameEncoding = QStringLiteral("UTF-8");
    o.FImportTable = destination;
    o.FRecordsBeforeCommit = 5000;
    o.FRecordLimit = limit;
    return o;
}

// --- child runs: each prints "<rows> <ms> <peak MB>" --------------------------

int childImport(TZConnection &conn, const QString &csv, int limit)
{
    isoFormats(conn);
    Tranvex::TTranvexOptions o = importOptions(csv, QString::fromLatin1(table), limit);
    Tranvex::TTranvex engine;
    QString failure;
    engine.OnTranvexFeedbackEvent = [&](Tranvex::TTranvex *, std::unique_ptr<TFeedback> fb) {
        if (fb->FeedbackType == fbError || fb->FeedbackString.startsWith(QLatin1String("  Import Error")))
            failure = fb->FeedbackString;
    };
    QElapsedTimer timer;
    timer.start();
    const bool ok = engine.RunImport(conn, o);
    const qint64 ms = timer.elapsed();
    if (!ok) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(failure));
        return 1;
    }
    std::printf("%d %lld %.1f\n", engine.FRecordsCommittedCount, qint64(ms), selfPeakMB());
    return 0;
}

int childInsertLoop(TZConnection &conn, const QString &csv, int limit)
{
    // One statement, one round trip per row, in one transaction: the reader
    // gives the texts, the server converts them.
    Tranvex::TTranvexOptions o = importOptions(csv, QString::fromLatin1(table), limit);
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
    std::printf("%d %lld %.1f\n", rows, qint64(timer.elapsed()), selfPeakMB());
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
    std::printf("%d %lld %.1f\n", engine.FRecordsAffectedCount, qint64(timer.elapsed()), selfPeakMB());
    return 0;
}

// Runs a program and prints its time and its own peak (this child waits for
// it alone, so the children's peak is that program's).
int childTool(const QStringList &command, const QString &outputFile)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("OL_TEST_PG_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s did not run: %s\n", qPrintable(command.first()), qPrintable(p.errorString()));
        return 1;
    }
    std::printf("0 %lld %.1f\n", qint64(timer.elapsed()), childrenPeakMB());
    return 0;
}

int child(const QStringList &args)
{
    try {
        const QString mode = args.value(0);
        if (mode == QLatin1String("tool"))
            return childTool(args.mid(2), args.value(1));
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
            return childImport(conn, args.value(1), args.value(2).toInt());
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

struct Figures
{
    int rows = 0;
    double seconds = 0;
    double peakMB = 0;
};

Figures runChild(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "run %s failed\n", qPrintable(args.join(u' ')));
        std::exit(1);
    }
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    Figures f;
    f.rows = parts.value(0).toInt();
    f.seconds = parts.value(1).toDouble() / 1000.0;
    f.peakMB = parts.value(2).toDouble();
    return f;
}

void exec(TZConnection &c, const QString &sql)
{
    c.executeDirect(sql);
}

} // namespace

int main(int argc, char **argv)
{
    // Each figure shows as soon as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child"))
        return child(args.mid(1));

    const int rows = args.isEmpty() ? 1000000 : args.first().toInt();
    if (qEnvironmentVariable("OL_TEST_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL server: run through scripts/bench postgres_transfer\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString csv = tmp.filePath(QStringLiteral("input.csv"));
    generate(csv, rows);
    const double megabytes = QFileInfo(csv).size() / (1024.0 * 1024.0);
    std::printf("input: %d rows x 8 columns, %.1f MB of CSV\n\n", rows, megabytes);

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
    auto line = [](const char *what, const Figures &f, int n) {
        std::printf("%-44s %8.2f s %12.0f rows/s   peak %7.1f MiB\n", what, f.seconds,
                    f.seconds > 0 ? n / f.seconds : 0.0, f.peakMB);
    };

    // PostgreSQL import.
    fresh();
    const Figures engine = runChild({QStringLiteral("import-pg"), csv, QStringLiteral("0")});
    line("engine import into PostgreSQL", engine, engine.rows);
    fresh();
    const Figures half = runChild({QStringLiteral("import-pg"), csv, QString::number(rows / 2)});
    line("engine import, first half of the file", half, half.rows);
    fresh();
    const Figures psqlCopy = runChild(QStringList{QStringLiteral("tool"), QString()} + psqlBase
                                      + QStringList{QStringLiteral("-c"),
                                                    QStringLiteral("\\copy %1 from '%2' with (format csv)")
                                                        .arg(QLatin1String(table), csv)});
    line("psql \\copy", psqlCopy, rows);
    fresh();
    const int loopRows = qMin(rows, 100000);
    const Figures loop = runChild({QStringLiteral("insert-loop"), csv, QString::number(loopRows)});
    line("prepared INSERT, a round trip per row (part)", loop, loop.rows);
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
        runChild({QStringLiteral("import-sqlite"), csv, QStringLiteral("0"), sqliteFile});
    line("engine import into SQLite", liteEngine, liteEngine.rows);
    freshSqlite();
    const Figures liteCli = runChild({QStringLiteral("tool"), QString(), QStringLiteral("sqlite3"), sqliteFile,
                                      QStringLiteral(".mode csv"),
                                      QStringLiteral(".import %1 %2").arg(csv, QLatin1String(table))});
    line("sqlite3 .import", liteCli, rows);
    std::printf("engine / sqlite3 rows/s: %.2f   (target >= 0.5)\n\n",
                (liteEngine.rows / liteEngine.seconds) / (rows / liteCli.seconds));

    // Export from PostgreSQL (the table as the engine imported it).
    fresh();
    runChild({QStringLiteral("import-pg"), csv, QStringLiteral("0")});
    // A settled table: no background vacuum of the fresh rows competes with
    // the runs measured.
    exec(pg, QStringLiteral("vacuum analyze %1").arg(QLatin1String(table)));
    // Both read the same rows; each runs three times, in turn, and the fastest
    // run of each counts (single runs on a shared machine vary by a third).
    Figures out, psqlCsv;
    for (int round = 0; round < 3; ++round) {
        const Figures e = runChild({QStringLiteral("export-pg"), tmp.filePath(QStringLiteral("out.csv"))});
        if (round == 0 || e.seconds < out.seconds)
            out = e;
        const Figures p = runChild(QStringList{QStringLiteral("tool"), QString()} + psqlBase
                                   + QStringList{QStringLiteral("--csv"), QStringLiteral("-c"),
                                                 QStringLiteral("select * from %1").arg(QLatin1String(table))});
        if (round == 0 || p.seconds < psqlCsv.seconds)
            psqlCsv = p;
    }
    line("engine export to CSV (fastest of 3)", out, out.rows);
    line("psql --csv to /dev/null (fastest of 3)", psqlCsv, rows);
    std::printf("engine / psql rows/s: %.2f (target >= 1)   memory engine / psql: %.2f (target <= 0.1)\n",
                (out.rows / out.seconds) / (rows / psqlCsv.seconds), out.peakMB / psqlCsv.peakMB);
    exec(pg, QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
    return 0;
}
