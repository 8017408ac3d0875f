// The delimited record reader on any file: small and large window buffers
// give the same records, fields and counters, and a reset reads the same
// records again.
#include "fuzz/FuzzTarget.h"

#include "core/io/DelimFileUtils.h"
#include "platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Both passes go through one reader and add their entries to one list, so the caller can compare
// its halves; a second pass of another length fails that comparison too.
QStringList readAll(const QString &path, const TDelimOptions &options, int bufferSize)
{
    TDelimRecordReader reader(path, options, bufferSize);
    QStringList records;
    for (int pass = 0; pass < 2; ++pass) {
        records << QStringLiteral("fields %1").arg(reader.FieldCount());
        for (int guard = 0; !reader.Eof(); ++guard) {
            // A record is expected to use up at least one byte, with one extra allowed: 3 bytes
            // permit guard 0 to 3, so four records.
            FUZZ_CHECK(guard <= reader.FileSize(), QStringLiteral("no progress with buffer %1").arg(bufferSize));
            records << reader.GetRecAsString() << FuzzShow(reader.GetRecAsArray());
            // The index just past the last field must give an empty text.
            FUZZ_CHECK(reader.GetField(int(reader.GetRecAsArray().size())).isEmpty(), reader.GetRecAsString());
            reader.NextRecord();
        }
        FUZZ_CHECK(reader.GetRecAsString().isEmpty(), QStringLiteral("a record after the end"));
        // The counters go into the list too, so the caller's comparisons cover them.
        records << QStringLiteral("records %1, bytes %2").arg(reader.RecordIndex()).arg(reader.BytesRead());
        reader.Reset();
    }
    return records;
}

} // namespace

OL_FUZZ_TARGET(csv_reader)
{
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.csv"));

    TFuzzInput input(data, size);
    // Bits 0-1 pick the record delimiter, bits 2-3 the field delimiter; 0x10 gives a null
    // qualifier and wins over 0x20. So 0x2D means "\n", "::" and a single quote.
    const quint8 setup = input.byte();
    static const char *const recordDelims[] = {"\r\n", "\n", ";", "|"};
    static const char *const fieldDelims[] = {",", ";", "\t", "::"};
    TDelimOptions options;
    options.RecDelim = QString::fromLatin1(recordDelims[setup & 3]);
    options.FldDelim = QString::fromLatin1(fieldDelims[(setup >> 2) & 3]);
    options.FldQualifier = (setup & 0x10) ? QChar() : (setup & 0x20) ? QChar(u'\'') : QChar(u'"');
    const int smallBuffer = 2 + input.pick(16);
    {
        // Leaving this block closes the file, which flushes its bytes before the readers open it
        // by path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(input.restBytes());
    }
    const QStringList small = readAll(path, options, smallBuffer);
    const QStringList large = readAll(path, options, 1 << 16);
    FUZZ_CHECK(small == large, QStringLiteral("buffer %1 gives ").arg(smallBuffer) + FuzzShow(small)
                                   + QStringLiteral(", a large one ") + FuzzShow(large));
    // The second pass (after the reset) repeats the first.
    FUZZ_CHECK(small.mid(0, small.size() / 2) == small.mid(small.size() / 2), FuzzShow(small));
}
