// The encoded byte reader on any data, in each encoding: the same calls give
// the same pieces, counters and end whatever the window buffer's size, every
// call makes progress until the end, and nothing is read outside the buffers
// (delimiter and qualifier bytes live in allocations of their exact size).
#include "fuzz/FuzzTarget.h"

#include "core/io/EncodingMngr.h"
#include "core/io/StreamUtils.h"
#include "platform/Exception.h"

#include <QBuffer>

#include <vector>

namespace {

const TEncoding *encodingOf(int choice)
{
    switch (choice) {
    case 1: return TEncoding::UTF8NoBOM();
    case 2: return TEncoding::UTF8();
    case 3: return TEncoding::Unicode();
    case 4: return TEncoding::BigEndianUnicode();
    case 5: return TEncoding::ANSI();
    default: return nullptr;
    }
}

struct Calls
{
    quint8 pattern;              // bit i: which call comes i-th (cycled)
    QString delim;
    QChar qualifier;
    std::vector<char> delimBytes;
    std::vector<char> qualifierBytes;
};

// What one read gave: the piece, or the error it raised.
QStringList readAll(QByteArray &data, const TEncoding *encoding, bool detectBOM, int bufferSize, const Calls &calls)
{
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    TOLByteReader reader(&device, encoding, detectBOM, bufferSize);
    QStringList pieces;
    const int limit = int(data.size()) + 3;
    for (int i = 0; !reader.Eof(); ++i) {
        FUZZ_CHECK(i < limit, QStringLiteral("no progress with buffer %1").arg(bufferSize));
        const int call = (calls.pattern >> (2 * (i % 4))) & 3;
        try {
            switch (call) {
            case 0: pieces << reader.ReadLine(calls.qualifier); break;
            case 1: pieces << reader.ReadToDelim(calls.delim, calls.qualifier); break;
            default:
                pieces << QString::fromLatin1(reader
                                                  .ReadBytesToDelim(
                                                      QByteArrayView(calls.delimBytes.data(), calls.delimBytes.size()),
                                                      QByteArrayView(calls.qualifierBytes.data(),
                                                                     calls.qualifierBytes.size()))
                                                  .toHex());
                break;
            }
        } catch (const Exception &error) {
            pieces << QStringLiteral("error: ") + error.message();
            break;
        }
    }
    pieces << QStringLiteral("lines %1, bytes %2").arg(reader.LineIndex()).arg(reader.BytesRead());
    return pieces;
}

} // namespace

OL_FUZZ_TARGET(encoded_reader)
{
    TFuzzInput input(data, size);
    const quint8 setup = input.byte();
    const TEncoding *encoding = encodingOf(setup % 6);
    const bool detectBOM = setup & 0x80;
    Calls calls;
    calls.pattern = input.byte();
    const int smallBuffer = 2 + input.pick(16);
    calls.qualifier = QChar(char16_t(input.byte()));
    const QByteArray delimBytes = input.bytesToNul();
    const QByteArray qualifierBytes = input.bytesToNul();
    calls.delim = QString::fromUtf8(delimBytes);
    calls.delimBytes.assign(delimBytes.begin(), delimBytes.end());
    calls.qualifierBytes.assign(qualifierBytes.begin(), qualifierBytes.end());
    QByteArray bytes = input.restBytes();

    const QStringList small = readAll(bytes, encoding, detectBOM, smallBuffer, calls);
    const QStringList large = readAll(bytes, encoding, detectBOM, 1 << 16, calls);
    FUZZ_CHECK(small == large, QStringLiteral("buffer %1 gives ").arg(smallBuffer) + FuzzShow(small)
                                   + QStringLiteral(", a large one ") + FuzzShow(large));
}
