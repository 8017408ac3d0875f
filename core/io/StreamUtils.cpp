#include "core/io/StreamUtils.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "platform/SoftAssert.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

// The first code unit of a sequence as raw memory, so that it compares with a
// unit loaded from the buffer the same way whatever the byte order.
char16_t firstUnit(QByteArrayView seq, int unitBytes)
{
    if (unitBytes == 1)
        return static_cast<unsigned char>(seq[0]);
    char16_t unit;
    std::memcpy(&unit, seq.data(), 2);
    return unit;
}

} // namespace

EPieceTooLong::EPieceTooLong(qint64 maxBytes, bool insideQualifier)
    : Exception(QStringLiteral("A piece of text is longer than %1 bytes.").arg(maxBytes))
    , FInsideQualifier(insideQualifier)
{
}

TOLByteReader::TOLByteReader(QIODevice *Stream, const TEncoding *Encoding, bool ADetectBOM,
                             int ABufferSizeInBytes)
    : FStream(Stream)
{
    if (auto *file = qobject_cast<QFileDevice *>(Stream))
        FName = file->fileName();
    init(Encoding, ADetectBOM, ABufferSizeInBytes);
}

TOLByteReader::TOLByteReader(const QString &AFilename, const TEncoding *Encoding, bool ADetectBOM,
                             int ABufferSizeInBytes)
    : FOwnedStream(std::make_unique<QFile>(AFilename)), FName(AFilename)
{
    if (!FOwnedStream->open(QIODevice::ReadOnly))
        throw EFOpenError(AFilename, FOwnedStream->errorString());
    FStream = FOwnedStream.get();
    init(Encoding, ADetectBOM, ABufferSizeInBytes);
}

TOLByteReader::~TOLByteReader() = default;

void TOLByteReader::init(const TEncoding *encoding, bool detectBOM, int bufferSize)
{
    // An even window keeps the two bytes of a UTF-16 unit together.
    FBufferSize = std::max(2, bufferSize + (bufferSize % 2));
    FFileSize = FStream->size();

    if (!encoding) {
        encoding = DetectBOM(readAt(0, 20), &FPreambleLength);
        if (!encoding)
            encoding = TEncoding::ANSI();
    } else {
        // A UTF-8 mark is skipped for the UTF-8 that writes none as well: the
        // user who picks "UTF-8" for a file with a mark wants its text, not a
        // U+FEFF glued to the first field.
        const QByteArray mark = encoding->isUTF8() ? TEncoding::UTF8()->preamble()
                                                   : encoding->preamble();
        if (!mark.isEmpty() && readAt(0, mark.size()) == mark)
            FPreambleLength = int(mark.size());
    }
    if (!detectBOM)
        FPreambleLength = 0;

    FEncoding = encoding;
    FBufferGranularity = encoding->unitBytes();
    FLineCR = encoding->encode(u"\r");
    FLineLF = encoding->encode(u"\n");
    FBuffer.reserve(FBufferSize);
    Reset();
}

QByteArray TOLByteReader::readAt(qint64 offset, qint64 count)
{
    if (!FStream->seek(offset))
        raiseReadError();
    QByteArray bytes(count, Qt::Uninitialized);
    const qint64 got = FStream->read(bytes.data(), count);
    if (got < 0)
        raiseReadError();
    bytes.truncate(got);
    return bytes;
}

void TOLByteReader::Reset()
{
    if (!FStream->seek(FPreambleLength))
        raiseReadError();
    FBuffer.resize(0);
    FBufferIndex = 0;
    FWindow = FBufferSize;
    FStreamIsEmpty = false;
    FLineIndex = 0;
    FBytesRead = 0;
    qsizetype start = 0, pos = 0;
    more(start, pos);
}

void TOLByteReader::raiseReadError() const
{
    throw EReadError(FName, FStream->errorString());
}

void TOLByteReader::raisePieceTooLong(bool insideQualifier)
{
    FBuffer.resize(0);
    FBufferIndex = 0;
    FStreamIsEmpty = true;
    throw EPieceTooLong(FMaxPieceBytes, insideQualifier);
}

bool TOLByteReader::Eof() const noexcept
{
    return FStreamIsEmpty && FBufferIndex >= FBuffer.size();
}

// Gets more bytes behind the window's end. The bytes before the current piece
// are dropped first; only a piece that fills the whole window makes it grow.
bool TOLByteReader::more(qsizetype &pieceStart, qsizetype &pos)
{
    if (FStreamIsEmpty)
        return false;
    if (pieceStart > 0) {
        const qsizetype keep = FBuffer.size() - pieceStart;
        std::memmove(FBuffer.data(), FBuffer.constData() + pieceStart, size_t(keep));
        FBuffer.resize(keep);
        pos -= pieceStart;
        pieceStart = 0;
    }
    if (FBuffer.size() >= FWindow)
        FWindow += FBufferSize;
    const qsizetype held = FBuffer.size();
    const qsizetype want = FWindow - held;
    FBuffer.resize(FWindow);
    const qint64 got = FStream->read(FBuffer.data() + held, want);
    if (got < 0) {
        FBuffer.resize(held);
        raiseReadError();
    }
    FBuffer.resize(held + got);
    // A short read of a file is its end; a pipe may deliver less and go on.
    if (got == 0 || (got < want && !FStream->isSequential()))
        FStreamIsEmpty = true;
    return got > 0;
}

bool TOLByteReader::hasAt(qsizetype &pieceStart, qsizetype &pos, QByteArrayView seq)
{
    const qsizetype avail = FBuffer.size() - pos;
    if (avail >= seq.size()) {
        // Most sequences are one or two bytes long: no call for those.
        const char *at = FBuffer.constData() + pos;
        if (at[0] != seq[0])
            return false;
        return seq.size() == 1
            || std::memcmp(at + 1, seq.data() + 1, size_t(seq.size() - 1)) == 0;
    }
    // Only a sequence whose start matches is worth reading more for.
    if (std::memcmp(FBuffer.constData() + pos, seq.data(), size_t(avail)) != 0)
        return false;
    while (FBuffer.size() - pos < seq.size()) {
        if (!more(pieceStart, pos))
            return false;
    }
    return std::memcmp(FBuffer.constData() + pos, seq.data(), size_t(seq.size())) == 0;
}

// The first unit position at or after pos that holds one of the trigger units;
// a position without a whole unit left when there is none.
qsizetype TOLByteReader::findTrigger(qsizetype pos, const char16_t *units, int count) const
{
    const char *b = FBuffer.constData();
    const qsizetype size = FBuffer.size();
    if (FBufferGranularity == 1) {
        if (count == 1) {
            const void *hit = std::memchr(b + pos, units[0], size_t(size - pos));
            return hit ? static_cast<const char *>(hit) - b : size;
        }
        // Several triggers: memchr each over a short stretch at a time, so that
        // a trigger that is rare (CR in a file of LF lines) does not cost a scan
        // of the whole window for every piece.
        for (qsizetype stretch = 256; pos < size; stretch *= 2) {
            const char *from = b + pos;
            const char *best = b + std::min(size, pos + stretch);
            for (int i = 0; i < count; ++i) {
                if (const void *hit = std::memchr(from, units[i], size_t(best - from)))
                    best = static_cast<const char *>(hit);
            }
            if (best < b + std::min(size, pos + stretch))
                return best - b;
            pos = best - b;
        }
        return size;
    }
    // Four UTF-16 units at a time: a block is looked at unit by unit only when
    // one of its units may equal a trigger (the classic zero-lane test).
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kHighs = 0x8000800080008000ULL;
    quint64 patterns[3] = {};
    for (int i = 0; i < count; ++i)
        patterns[i] = kOnes * units[i];
    for (; pos + 8 <= size; pos += 8) {
        quint64 block;
        std::memcpy(&block, b + pos, 8);
        quint64 hit = 0;
        for (int i = 0; i < count; ++i) {
            const quint64 x = block ^ patterns[i];
            hit |= (x - kOnes) & ~x & kHighs;
        }
        if (hit)
            break;
    }
    for (; pos + 2 <= size; pos += 2) {
        char16_t unit;
        std::memcpy(&unit, b + pos, 2);
        for (int i = 0; i < count; ++i) {
            if (unit == units[i])
                return pos;
        }
    }
    return pos;
}

TOLByteReader::Span TOLByteReader::scan(QByteArrayView delim, QByteArrayView qualifier,
                                        bool lineEnds, const QByteArrayView *fieldDelim)
{
    const int g = FBufferGranularity;
    char16_t outside[3];
    int outsideCount = 0;
    char16_t inside[1];
    int insideCount = 0;
    if (!qualifier.isEmpty()) {
        inside[insideCount++] = outside[outsideCount++] = firstUnit(qualifier, g);
    }
    if (lineEnds) {
        outside[outsideCount++] = firstUnit(FLineCR, g);
        outside[outsideCount++] = firstUnit(FLineLF, g);
    } else if (!delim.isEmpty()) {
        outside[outsideCount++] = firstUnit(delim, g);
    }

    qsizetype pieceStart = FBufferIndex;
    qsizetype pos = FBufferIndex;
    qsizetype length = -1;
    bool quoted = false;
    while (length < 0) {
        if (pos + g > FBuffer.size()) {
            if (FMaxPieceBytes > 0 && pos - pieceStart > FMaxPieceBytes)
                raisePieceTooLong(quoted);
            if (!more(pieceStart, pos)) {
                pos = FBuffer.size();
                length = pos - pieceStart;
            }
            continue;
        }
        pos = quoted ? findTrigger(pos, inside, insideCount)
                     : findTrigger(pos, outside, outsideCount);
        if (pos + g > FBuffer.size())
            continue;
        if (!qualifier.isEmpty() && hasAt(pieceStart, pos, qualifier)) {
            if (!fieldDelim) {
                quoted = !quoted;
                pos += qualifier.size();
                continue;
            }
            const qsizetype at = pos;
            pos += qualifier.size();
            if (quoted) {
                // A doubled qualifier is one qualifier of the run's text.
                if (hasAt(pieceStart, pos, qualifier))
                    pos += qualifier.size();
                else
                    quoted = false;
                continue;
            }
            const qsizetype fd = fieldDelim->size();
            quoted = at == pieceStart
                || (fd > 0 && at - pieceStart >= fd
                    && std::memcmp(FBuffer.constData() + at - fd, fieldDelim->data(), size_t(fd)) == 0);
            continue;
        }
        if (!quoted) {
            if (lineEnds) {
                if (hasAt(pieceStart, pos, FLineCR)) {
                    length = pos - pieceStart;
                    pos += FLineCR.size();
                    if (hasAt(pieceStart, pos, FLineLF))
                        pos += FLineLF.size();
                    break;
                }
                if (hasAt(pieceStart, pos, FLineLF)) {
                    length = pos - pieceStart;
                    pos += FLineLF.size();
                    break;
                }
            } else if (!delim.isEmpty() && hasAt(pieceStart, pos, delim)) {
                length = pos - pieceStart;
                pos += delim.size();
                break;
            }
        }
        pos += g;
    }
    FBufferIndex = pos;
    FLastPieceUnclosed = quoted;
    return {pieceStart, length};
}

// Called once the piece has been copied out: counts it and settles EOF. When
// the piece took the window's last byte the next bytes are fetched now, so
// that EOF does not depend on where a buffer fill happened to end.
void TOLByteReader::finishPiece(Span piece)
{
    FBytesRead += piece.length;
    if (FBufferIndex < FBuffer.size())
        return;
    FBuffer.resize(0);
    FBufferIndex = 0;
    qsizetype start = 0, pos = 0;
    more(start, pos);
}

QByteArray TOLByteReader::ReadBytesToDelim(QByteArrayView DelimBytes, QByteArrayView Qualifier)
{
    // The search compares whole code units: a part of one can never match
    // where a unit starts, and its first unit would be read past its end.
    const int unit = FBufferGranularity;
    if (DelimBytes.size() % unit != 0 || Qualifier.size() % unit != 0)
        throw EEncodingError(QStringLiteral("The delimiter or qualifier (%1 and %2 bytes) is not made of whole "
                                            "%3-byte code units of the file's encoding.")
                                 .arg(DelimBytes.size())
                                 .arg(Qualifier.size())
                                 .arg(unit));
    const Span piece = scan(DelimBytes, Qualifier, false);
    QByteArray bytes(FBuffer.constData() + piece.start, piece.length);
    finishPiece(piece);
    return bytes;
}

QByteArray TOLByteReader::encodedChar(QChar ch) const
{
    return ch.isNull() ? QByteArray() : FEncoding->encode(QStringView(&ch, 1));
}

QString TOLByteReader::ReadToDelim(const QString &DelimChars, QChar Qualifier)
{
    ++FLineIndex;
    const QByteArray delim = FEncoding->encode(DelimChars);
    const Span piece = scan(delim, encodedChar(Qualifier), false);
    QString text = FEncoding->decode(QByteArrayView(FBuffer.constData() + piece.start, piece.length));
    finishPiece(piece);
    return text;
}

QByteArray TOLByteReader::ReadBytesToLineEnd(QByteArrayView Qualifier)
{
    const Span piece = scan({}, Qualifier, true);
    QByteArray bytes(FBuffer.constData() + piece.start, piece.length);
    finishPiece(piece);
    return bytes;
}

QByteArray TOLByteReader::ReadBytesToRecordEnd(QByteArrayView RecordDelim, bool LineEnds,
                                               QByteArrayView FieldDelim, QByteArrayView Qualifier)
{
    const Span piece = scan(RecordDelim, Qualifier, LineEnds, &FieldDelim);
    QByteArray bytes(FBuffer.constData() + piece.start, piece.length);
    finishPiece(piece);
    return bytes;
}

QString TOLByteReader::ReadLine(QChar Qualifier)
{
    ++FLineIndex;
    const Span piece = scan({}, encodedChar(Qualifier), true);
    QString text = FEncoding->decode(QByteArrayView(FBuffer.constData() + piece.start, piece.length));
    finishPiece(piece);
    return text;
}

QString TOLByteReader::Peek(int CharCount)
{
    if (CharCount <= 0)
        return QString();
    const qint64 here = FStream->pos();
    const QByteArray head = readAt(FPreambleLength, qint64(CharCount) * FEncoding->maxBytesPerChar());
    if (!FStream->seek(here))
        raiseReadError();
    return FEncoding->decode(head).left(CharCount);
}

TOLBufferedWriter::TOLBufferedWriter(const QString &Filename, bool Append, int BufferSizeInBytes, bool OwnerOnly)
    : FFilename(Filename), FBufferSize(std::max(1, BufferSizeInBytes))
{
    if (Append && QFileInfo::exists(Filename)) {
        FileStream = std::make_unique<QFile>(Filename);
        if (!FileStream->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw EFOpenError(Filename, FileStream->errorString());
    } else {
        FileStream = std::make_unique<QSaveFile>(Filename);
        if (!FileStream->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw EFCreateError(Filename, FileStream->errorString());
        // The file being written becomes the file: its permissions are set
        // before any byte is in it.
        if (OwnerOnly && !FileStream->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EFCreateError(Filename, FileStream->errorString());
    }
    FByteBuffer.resize(FBufferSize);
}

TOLBufferedWriter::~TOLBufferedWriter()
{
    // A new file that was not closed is dropped by QSaveFile and the old one
    // stays. An appended file gets what is held, if that still works.
    if (FClosed || FFailed || qobject_cast<QSaveFile *>(FileStream.get()))
        return;
    try {
        Flush();
    } catch (const Exception &) {
        // Nothing more can be done here; Close() is the place to hear of it.
    }
}

void TOLBufferedWriter::writeThrough(QByteArrayView bytes)
{
    // A write that takes only part of the bytes (the disk filling up) sets no
    // error: the rest is written again, and the write that fails says why.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = FileStream->write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            FFailed = true;
            throw EWriteError(FFilename, FileStream->error() != QFileDevice::NoError
                                             ? FileStream->errorString()
                                             : QStringLiteral("The file system took no more bytes."));
        }
        done += written;
    }
}

void TOLBufferedWriter::Write(QByteArrayView InputBuffer)
{
    OL_ASSERT(!FClosed, return);
    const qsizetype n = InputBuffer.size();
    // An empty view may have no data at all, which memcpy must not be given.
    if (n == 0)
        return;
    if (n < FBufferSize) {
        if (FBufPos + n >= FBufferSize)
            Flush();
        std::memcpy(FByteBuffer.data() + FBufPos, InputBuffer.data(), size_t(n));
        FBufPos += int(n);
    } else {
        Flush();
        writeThrough(InputBuffer);
    }
}

void TOLBufferedWriter::Flush()
{
    const int held = FBufPos;
    FBufPos = 0;
    writeThrough(QByteArrayView(FByteBuffer.constData(), held));
}

void TOLBufferedWriter::Close()
{
    if (FClosed)
        return;
    FClosed = true;
    Flush();
    if (auto *save = qobject_cast<QSaveFile *>(FileStream.get())) {
        if (!save->commit())
            throw EWriteError(FFilename, save->errorString());
    } else {
        FileStream->close();
        if (FileStream->error() != QFileDevice::NoError)
            throw EWriteError(FFilename, FileStream->errorString());
    }
}
