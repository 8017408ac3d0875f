// Reads a large UTF-8 text file with a mix of multi-byte characters line by
// line through TOLByteReader and prints MB/s beside the raw read speed of the
// same file, then the same file decoded as "ANSI" and as UTF-16LE, with the
// process's peak resident memory after each step.
//
//   bench_text_reader [size in MB, default 200] [file, default under /tmp]
//
// The file is generated once (same content for the same size) and kept for
// later runs; every step reads it from the page cache after a warm-up pass.

#include "bench/BenchSupport.h"
#include "core/io/EncodingMngr.h"
#include "core/io/StreamUtils.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

constexpr int kBufferSize = 32768;

// Lines of 20 to 140 characters drawn from ASCII words and words in scripts of
// two, three and four UTF-8 bytes per character; mostly LF line ends, some CR LF.
void appendLine(QByteArray &chunk, std::mt19937 &rng)
{
    static const char16_t *const words[] = {
        u"select", u"from", u"where", u"1234.50", u"O'Brien", u"\"quoted, text\"",
        u"café", u"Grüße", u"naïve", u"Ærøskøbing",          // two bytes
        u"Ελληνικά", u"Кириллица", u"עברית",                   // two bytes
        u"日本語", u"中文字符", u"한국어", u"€100",              // three bytes
        u"😀", u"𝔘𝔫𝔦𝔠𝔬𝔡𝔢", u"🎉🎈",                                 // four bytes
    };
    const int wordCount = int(std::size(words));
    QString line;
    const int target = 20 + int(rng() % 121);
    while (line.size() < target) {
        line += QStringView(words[rng() % wordCount]);
        line += u' ';
    }
    chunk += line.toUtf8();
    chunk += (rng() % 8 == 0) ? "\r\n" : "\n";
}

struct Result
{
    double seconds;
    qint64 pieces;
    qint64 chars;
};

Result timed(const std::function<void(qint64 &, qint64 &)> &work)
{
    const auto start = std::chrono::steady_clock::now();
    Result r{0, 0, 0};
    work(r.pieces, r.chars);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

void report(const char *what, const Result &r, double megabytes, double rawMBs)
{
    const double mbs = megabytes / r.seconds;
    std::printf("%-44s %8.0f MB/s  %5.2f x raw  %10lld pieces  %11lld chars  peak RSS %6.1f MB\n",
                what, mbs, rawMBs > 0 ? mbs / rawMBs : 1.0, static_cast<long long>(r.pieces),
                static_cast<long long>(r.chars), BenchSupport::peakRssMB());
}

// 32 KB reads of the file; with an encoding each chunk is decoded too. The
// file's bytes taken as another encoding are decoded this way: for UTF-16LE
// the reader would find no line end in UTF-8 bytes and make the file one piece.
void readChunks(const QString &path, const TEncoding *encoding, qint64 &pieces, qint64 &chars)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        std::exit(1);
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    qint64 got;
    while ((got = f.read(buffer.data(), buffer.size())) > 0) {
        chars += encoding ? encoding->decode(QByteArrayView(buffer.constData(), got)).size() : got;
        ++pieces;
    }
}

void rawRead(const QString &path, qint64 &pieces, qint64 &chars)
{
    readChunks(path, nullptr, pieces, chars);
}

void readLines(const QString &path, const TEncoding *encoding, qint64 &pieces, qint64 &chars)
{
    TOLByteReader reader(path, encoding, true, kBufferSize);
    while (!reader.Eof()) {
        chars += reader.ReadLine().size();
        ++pieces;
    }
}

void readByteLines(const QString &path, qint64 &pieces, qint64 &chars)
{
    TOLByteReader reader(path, TEncoding::UTF8NoBOM(), true, kBufferSize);
    while (!reader.Eof()) {
        chars += reader.ReadBytesToDelim("\n", {}).size();
        ++pieces;
    }
}

// The same text stored as UTF-16LE with its mark, to read it line by line.
void convertToUtf16(const QString &from, const QString &to)
{
    TOLByteReader reader(from, TEncoding::UTF8NoBOM(), true, kBufferSize);
    TOLBufferedWriter writer(to, false, kBufferSize);
    writer.Write(TEncoding::Unicode()->preamble());
    while (!reader.Eof())
        writer.Write(TEncoding::Unicode()->encode(reader.ReadLine() + u'\n'));
    writer.Close();
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::InputFile input = BenchSupport::inputFileFromArgs(argc, argv, 200, "text", "txt");
    BenchSupport::ensureGeneratedFile(input, appendLine);
    const QString &path = input.path;
    const qint64 size = input.bytes;
    const double mb = double(size) / (1024 * 1024);
    std::printf("file %s, %.0f MB, UTF-8, buffer %d bytes\n", qPrintable(path), mb, kBufferSize);

    qint64 a = 0, b = 0;
    rawRead(path, a, b);   // warm the page cache

    const Result raw = timed([&](qint64 &p, qint64 &c) { rawRead(path, p, c); });
    const double rawMBs = mb / raw.seconds;
    report("raw read (32 KB reads)", raw, mb, rawMBs);
    report("reader ReadLine, UTF-8", timed([&](qint64 &p, qint64 &c) {
               readLines(path, TEncoding::UTF8NoBOM(), p, c);
           }), mb, rawMBs);
    report("reader ReadBytesToDelim LF, no decoding", timed([&](qint64 &p, qint64 &c) {
               readByteLines(path, p, c);
           }), mb, rawMBs);
    report("reader ReadLine, as ANSI", timed([&](qint64 &p, qint64 &c) {
               readLines(path, TEncoding::ANSI(), p, c);
           }), mb, rawMBs);
    report("decode 32 KB chunks as UTF-8 (decoder alone)", timed([&](qint64 &p, qint64 &c) {
               readChunks(path, TEncoding::UTF8NoBOM(), p, c);
           }), mb, rawMBs);
    report("decode 32 KB chunks as ANSI", timed([&](qint64 &p, qint64 &c) {
               readChunks(path, TEncoding::ANSI(), p, c);
           }), mb, rawMBs);
    report("decode 32 KB chunks as UTF-16LE", timed([&](qint64 &p, qint64 &c) {
               readChunks(path, TEncoding::Unicode(), p, c);
           }), mb, rawMBs);

    const QString wide = path + QStringLiteral(".utf16le");
    if (!QFileInfo::exists(wide))
        convertToUtf16(path, wide);
    const double wideMB = double(QFileInfo(wide).size()) / (1024 * 1024);
    rawRead(wide, a, b);
    const Result wideRaw = timed([&](qint64 &p, qint64 &c) { rawRead(wide, p, c); });
    std::printf("same text as UTF-16LE: %.0f MB\n", wideMB);
    report("raw read (32 KB reads)", wideRaw, wideMB, wideMB / wideRaw.seconds);
    report("reader ReadLine, UTF-16LE (mark detected)", timed([&](qint64 &p, qint64 &c) {
               readLines(wide, nullptr, p, c);
           }), wideMB, wideMB / wideRaw.seconds);
    return 0;
}
