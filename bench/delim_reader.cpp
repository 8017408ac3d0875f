// Reads a large CSV file record by record through the settings import's
// delimited reader and prints MB/s and the process's peak resident memory,
// which must stay flat whatever the file's size.
//
//   bench_delim_reader [size in MB, default 1024] [file, default under /tmp]
//
// The file is generated once (same content for the same size) and kept for
// later runs; the timed pass reads it after a warm-up pass.

#include "bench/BenchSupport.h"
#include "core/io/DelimFileUtils.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kBufferSize = 32768;

// Records of a settings export: key path, value name and value, some values
// quoted with commas, doubled quotes or a line break inside, some non-ASCII.
void appendRecord(QByteArray &chunk, std::mt19937 &rng)
{
    static const char *const values[] = {
        "1", "0", "Courier New,10,,", "\"a, b and c\"", "\"say \"\"hi\"\"\"", "\"two\r\nlines\"",
        "Grüße aus Ærøskøbing", "日本語のテキスト", "\"SQL Files (*.sql)|*.sql\",\"All Files (*.*)|*.*\"",
        "C:\\Users\\someone\\Documents\\Olvarin", "",
    };
    chunk += "\\Software\\Olvarin\\Skarvel2\\Section" + QByteArray::number(int(rng() % 50));
    chunk += ",Name" + QByteArray::number(int(rng() % 1000)) + ',';
    chunk += values[rng() % std::size(values)];
    chunk += "\r\n";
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
    const BenchSupport::InputFile input = BenchSupport::inputFileFromArgs(argc, argv, 1024, "delim", "csv");
    BenchSupport::ensureGeneratedFile(input, appendRecord);
    const QString &path = input.path;
    const qint64 megabytes = input.megabytes;
    std::printf("peak RSS before reading: %.1f MB\n", BenchSupport::peakRssMB());
    readAll(path);   // warm-up: the file in the page cache
    const auto start = std::chrono::steady_clock::now();
    const Totals t = readAll(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld MB, %lld records, %lld fields: %.2f s, %.0f MB/s, peak RSS %.1f MB\n",
                static_cast<long long>(megabytes), static_cast<long long>(t.records),
                static_cast<long long>(t.fields), seconds, double(megabytes) / seconds, BenchSupport::peakRssMB());
    return 0;
}
