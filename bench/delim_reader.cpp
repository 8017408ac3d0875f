// Reads a large CSV file record by record through the settings import's
// delimited reader and prints MB/s and the process's peak resident memory,
// which must stay flat whatever the file's size.
//
//   bench_delim_reader [size in MB, default 1024] [file, default under /tmp]
//
// The file is generated once (same content for the same size) and kept for
// later runs; the timed pass reads it after a warm-up pass.

#include "core/DelimFileUtils.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kBufferSize = 32768;

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Records of a settings export: key path, value name and value, some values
// quoted with commas, doubled quotes or a line break inside, some non-ASCII.
void generate(const QString &path, qint64 bytes)
{
    const char *const values[] = {
        "1", "0", "Courier New,10,,", "\"a, b and c\"", "\"say \"\"hi\"\"\"", "\"two\r\nlines\"",
        "Grüße aus Ærøskøbing", "日本語のテキスト", "\"SQL Files (*.sql)|*.sql\",\"All Files (*.*)|*.*\"",
        "C:\\Users\\someone\\Documents\\Olvarin", "",
    };
    std::mt19937 rng(20240601);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray chunk;
    qint64 written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 20)) {
            chunk += "\\Software\\Olvarin\\Skarvel2\\Section" + QByteArray::number(int(rng() % 50));
            chunk += ",Name" + QByteArray::number(int(rng() % 1000)) + ',';
            chunk += values[rng() % std::size(values)];
            chunk += "\r\n";
        }
        out.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
        written += chunk.size();
    }
}

struct Totals
{
    qint64 records = 0;
    qint64 fields = 0;
};

Totals readAll(const QString &path)
{
    Totals t;
    const auto reader = TDelimRecordReader::CreateCSV(path, kBufferSize);
    for (; !reader->Eof(); reader->NextRecord()) {
        ++t.records;
        t.fields += reader->GetRecAsArray().size();
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/olvarin_bench_delim_%1MB.csv").arg(megabytes);
    const qint64 bytes = megabytes * 1024 * 1024;
    if (QFileInfo(path).size() != bytes) {
        std::printf("generating %s ...\n", qPrintable(path));
        generate(path, bytes);
    }
    std::printf("peak RSS before reading: %.1f MB\n", peakRssMB());
    readAll(path);   // warm-up: the file in the page cache
    const auto start = std::chrono::steady_clock::now();
    const Totals t = readAll(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld MB, %lld records, %lld fields: %.2f s, %.0f MB/s, peak RSS %.1f MB\n",
                static_cast<long long>(megabytes), static_cast<long long>(t.records),
                static_cast<long long>(t.fields), seconds, double(megabytes) / seconds, peakRssMB());
    return 0;
}
