// Reads a large delimited import file record by record through the import's
// reader and prints MB/s, records/s and the process's peak resident memory
// (which must stay flat whatever the file's size), beside `wc -l` over the
// same file in the same run.
//
//   bench_transfer_reader [size in MB, default 1024] [file, default under /tmp]
//
// The file is generated once (same content for the same size) and kept for
// later runs. Passes: wc -l (twice: the first fills the page cache), the
// encoding detection alone, the reader with "Autodetect" (detection
// included), the reader with "UTF-8" named.

#include "bench/BenchSupport.h"
#include "transfer/DelimUtils.h"
#include "transfer/TranvexOptions.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kBufferSize = 32768;   // the import engine's buffer

// Import records: number, name (some non-ASCII), date, amount, and a text
// that is sometimes qualified with a comma, doubled quotes or a line break.
void appendRecord(QByteArray &chunk, std::mt19937 &rng)
{
    static const char *const names[] = {"Smith", "Jones", "Müller", "Øster", "Lefèvre", "Nakamura",
                                        "O'Brien", "García", "Kowalski", "Ng"};
    static const char *const texts[] = {
        "plain text", "\"with, comma\"", "\"say \"\"hi\"\"\"", "\"two\r\nlines\"", "", "日本語のテキスト",
        "5\" disk", "a somewhat longer free text field that takes more room in the record",
    };
    static int id = 0;
    chunk += QByteArray::number(++id) + ',';
    chunk += names[rng() % std::size(names)];
    chunk += ",2024-" + QByteArray::number(1 + rng() % 12) + '-' + QByteArray::number(1 + rng() % 28) + ',';
    chunk += QByteArray::number(int(rng() % 100000)) + '.' + QByteArray::number(int(rng() % 100)) + ',';
    chunk += texts[rng() % std::size(texts)];
    chunk += "\r\n";
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runWc(const QString &path)
{
    const auto start = std::chrono::steady_clock::now();
    const QByteArray command = "wc -l '" + path.toLocal8Bit() + "' > /dev/null";
    if (std::system(command.constData()) != 0)
        std::fprintf(stderr, "wc -l failed\n");
    return secondsSince(start);
}

struct Totals
{
    qint64 records = 0;
    qint64 fields = 0;
    double seconds = 0;
};

Totals readAll(const QString &path, const QString &encodingName)
{
    Tranvex::TTranvexOptions options;
    options.FImportFilename = path;
    options.FImportFilenameEncoding = encodingName;
    Totals t;
    const auto start = std::chrono::steady_clock::now();
    Tranvex::TDelimRecordReader reader(options, kBufferSize);
    for (; !reader.Eof(); reader.NextRecord()) {
        ++t.records;
        t.fields += reader.Fields().size();
    }
    t.seconds = secondsSince(start);
    return t;
}

void print(const char *what, const Totals &t, qint64 megabytes)
{
    std::printf("%-28s %8.2f s %7.0f MB/s %10.0f records/s (%lld records, %lld fields)\n", what, t.seconds,
                double(megabytes) / t.seconds, double(t.records) / t.seconds,
                static_cast<long long>(t.records), static_cast<long long>(t.fields));
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::InputFile input = BenchSupport::inputFileFromArgs(argc, argv, 1024, "transfer", "csv");
    BenchSupport::ensureGeneratedFile(input, appendRecord);
    const QString &path = input.path;
    const qint64 megabytes = input.megabytes;
    std::printf("%lld MB file %s\n", static_cast<long long>(megabytes), qPrintable(path));
    std::printf("peak RSS before reading: %.1f MB\n", BenchSupport::peakRssMB());

    runWc(path);
    const double wc = runWc(path);
    std::printf("%-28s %8.2f s %7.0f MB/s\n", "wc -l", wc, double(megabytes) / wc);

    auto start = std::chrono::steady_clock::now();
    Tranvex::DetectImportEncoding(path);
    const double detect = secondsSince(start);
    std::printf("%-28s %8.2f s %7.0f MB/s\n", "encoding detection alone", detect, double(megabytes) / detect);

    print("reader, Autodetect", readAll(path, QStringLiteral("Autodetect")), megabytes);
    print("reader, UTF-8 named", readAll(path, QStringLiteral("UTF-8")), megabytes);
    std::printf("peak RSS: %.1f MB\n", BenchSupport::peakRssMB());
    return 0;
}
