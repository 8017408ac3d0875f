#pragma once

// Helpers shared by the benchmark programs (header only: each benchmark is
// one program of one source file).

#include <QByteArray>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace BenchSupport {

// The process's peak resident memory so far.
inline double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;   // kilobytes on Linux
}

// The peak resident memory of the children that ended so far (a client
// program run beside the benchmark).
inline double childrenPeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Best wall time of `runs` runs of `program` with `args` in `env`, its
// output to /dev/null. Negative when it did not run (the reason on stderr).
inline double bestRunSeconds(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             int runs)
{
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        cli.start(program, args);
        if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
            std::fprintf(stderr, "%s did not run: %s %s\n", qPrintable(program), qPrintable(cli.errorString()),
                         cli.readAllStandardError().constData());
            return -1;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// A benchmark's generated input: "[size in MB] [file]" from the command line,
// the file by default "/tmp/olvarin_bench_<name>_<size>MB.<ext>".
struct InputFile
{
    qint64 megabytes;
    qint64 bytes;
    QString path;
};

inline InputFile inputFileFromArgs(int argc, char **argv, qint64 defaultMegabytes, const char *name, const char *ext)
{
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : defaultMegabytes;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/olvarin_bench_%1_%2MB.%3")
                                        .arg(QLatin1String(name)).arg(megabytes).arg(QLatin1String(ext));
    return {megabytes, megabytes * 1024 * 1024, path};
}

// Makes the input file of its exact size from the lines `appendLine` adds to
// a chunk (with a generator of fixed seed), unless a file of that size is
// there already: the same size means the same content. Ends the program when
// the file cannot be written.
inline void ensureGeneratedFile(const InputFile &input,
                                const std::function<void(QByteArray &, std::mt19937 &)> &appendLine)
{
    const QString &path = input.path;
    const qint64 bytes = input.bytes;
    if (QFileInfo(path).size() == bytes)
        return;
    std::mt19937 rng(20240601);
    std::printf("generating %s ...\n", qPrintable(path));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray chunk;
    qint64 written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 20))
            appendLine(chunk, rng);
        const qint64 take = std::min<qint64>(chunk.size(), bytes - written);
        if (out.write(chunk.constData(), take) != take) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        written += take;
    }
}

} // namespace BenchSupport
