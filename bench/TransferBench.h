#pragma once

// Helpers of the benchmarks of the transfer engine's import and export
// against a server (postgres_transfer, mysql_transfer): the generated CSV,
// the engine's import run, and each measured run as a child process of its
// own, so that every peak is that run's alone. Header only, like
// BenchSupport.h.

#include "db/access/ZConnection.h"
#include "transfer/Tranvex.h"
#include "transfer/TranvexOptions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace TransferBench {

// `rows` rows of eight columns (int, bigint, numeric, text, text with commas
// and quotes, date, timestamp, boolean; some NULLs as empty fields), CRLF.
inline void Generate(const QString &path, int rows)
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

inline double SelfPeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// CPU time (user and system) this process used so far, in ms.
inline qint64 SelfCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

inline double ChildrenPeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Dates and timestamps of the generated file read as they are written.
inline void IsoFormats(TZConnection &c)
{
    TZFormats &f = c.formats();
    f.editDate.format = QStringLiteral("yyyy-mm-dd");
    f.editTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    f.editTimestamp.datePartFormat = QStringLiteral("yyyy-mm-dd ");
    f.editTimestamp.timePartFormat = QStringLiteral("hh:nn:ss");
}

inline Tranvex::TTranvexOptions ImportOptions(const QString &csv, const QString &destination, int limit)
{
    Tranvex::TTranvexOptions o;
    o.FImportFilename = csv;
    o.FImportFilenameEncoding = QStringLiteral("UTF-8");
    o.FImportTable = destination;
    o.FRecordsBeforeCommit = 5000;
    o.FRecordLimit = limit;
    return o;
}

// --- child runs: each prints "<rows> <ms> <peak MB> [<cpu ms>]" ---------------

// The engine's import of the file (at most `limit` records, 0: all).
inline int ChildImport(TZConnection &conn, const QString &csv, const QString &table, int limit)
{
    IsoFormats(conn);
    Tranvex::TTranvexOptions o = ImportOptions(csv, table, limit);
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
    std::printf("%d %lld %.1f %lld\n", engine.FRecordsCommittedCount, qint64(ms), SelfPeakMB(), SelfCpuMs());
    return 0;
}

// Runs a program (its output to `outputFile`, or nowhere) and prints its
// time and its own peak (this child waits for it alone, so the children's
// peak is that program's). `env` is added to the program's environment.
inline int ChildTool(const QStringList &command, const QString &outputFile,
                     const QList<QPair<QString, QString>> &env = {})
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : env)
        environment.insert(name, value);
    p.setProcessEnvironment(environment);
    p.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s did not run: %s\n", qPrintable(command.first()), qPrintable(p.errorString()));
        return 1;
    }
    std::printf("0 %lld %.1f\n", qint64(timer.elapsed()), ChildrenPeakMB());
    return 0;
}

struct Figures
{
    int rows = 0;
    double seconds = 0;
    double peakMB = 0;
    double cpuSeconds = -1;   // the run's own CPU time, when it told it
};

// Runs this program again with "--child" and `args`; ends the benchmark
// when the run fails.
inline Figures RunChild(const QStringList &args)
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
    if (parts.size() > 3)
        f.cpuSeconds = parts.value(3).toDouble() / 1000.0;
    return f;
}

// One line of figures: time, rows per second of `rows`, peak.
inline void Line(const char *what, const Figures &f, int rows)
{
    std::printf("%-44s %8.2f s %12.0f rows/s   peak %7.1f MiB\n", what, f.seconds, f.seconds > 0 ? rows / f.seconds : 0.0,
                f.peakMB);
}

// The start of a transfer benchmark's main(): a child run ("--child" first)
// runs `child` and gives its exit code; otherwise, when `hostVariable` names
// the server, the CSV of the rows asked for (default 1,000,000) is made in
// `tmp` and announced, and -1 is returned.
inline int Start(const QStringList &args, int (*child)(const QStringList &), const char *hostVariable,
                 const char *name, const QTemporaryDir &tmp, QString &csv, int &rows)
{
    // Each figure shows as soon as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (args.value(0) == QLatin1String("--child"))
        return child(args.mid(1));
    rows = args.isEmpty() ? 1000000 : args.first().toInt();
    if (qEnvironmentVariable(hostVariable).isEmpty()) {
        std::fprintf(stderr, "no server: run through scripts/bench %s\n", name);
        return 1;
    }
    csv = tmp.filePath(QStringLiteral("input.csv"));
    Generate(csv, rows);
    std::printf("input: %d rows x 8 columns, %.1f MB of CSV\n\n", rows, QFileInfo(csv).size() / (1024.0 * 1024.0));
    return -1;
}

} // namespace TransferBench
