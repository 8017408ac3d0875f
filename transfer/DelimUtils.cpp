/*
 * Reads delimited text for import: picks the file's encoding, then hands out one record at a time
 * as a list of fields. Bytes are cut into records first and decoded afterwards, so delimiters and
 * qualifier are kept as encoded bytes too. The constructor ends in Reset(), which reads the file's
 * start twice, once to learn the column count and once to load the first record; NextRecord() then
 * moves on. Line and record numbers are carried along for the error messages, and an error marked
 * as ending the reading is distinct from one that concerns a single record.
 */
#include "transfer/DelimUtils.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/text/SplitUtils.h"
#include "core/io/StreamUtils.h"
#include "transfer/TranvexOptions.h"

#include <QFile>

namespace Tranvex {

namespace {

const QString kDumpHeader = QStringLiteral("ORACLEDUMP\t|");

// For these three the reader is told to stop at line ends by a flag, and no delimiter bytes are
// set.
bool isLineEnd(const QString &delimiter)
{
    return delimiter == u"\r\n" || delimiter == u"\n" || delimiter == u"\r";
}

// The bytes at the end of `chunk` that begin a UTF-8 sequence running past it.
qsizetype unfinishedUtf8Tail(const QByteArray &chunk)
{
    const qsizetype n = chunk.size();
    // Three steps back are enough, since the longest sequence has four bytes and an unfinished one
    // lacks at least one of them.
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(chunk[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        if (b < 0xC0)
            return 0;
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // A chunk ending in E2 82 gives 2: the lead byte is found at k = 2 but announces three
        // bytes. One ending in C3 A9 is complete and gives 0.
        return length > k ? k : 0;
    }
    // Three continuation bytes without a lead in reach: nothing is held back, and the classifier
    // judges them as they are.
    return 0;
}

QString encodingText(const TEncoding *encoding)
{
    return encoding->isUTF8() ? QStringLiteral("UTF-8") : EncodingToName(encoding);
}

} // namespace

// The flag is true for an unclosed field, an overlong record and an undecodable dump header, and
// false for faults confined to one record.
ERecordReadError::ERecordReadError(const QString &message, int line, bool endsReading)
    : Exception(message), FLine(line), FEndsReading(endsReading)
{
}

const TEncoding *DetectImportEncoding(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    const auto readChunk = [&](qint64 size) {
        QByteArray bytes = file.read(size);
        if (file.error() != QFileDevice::NoError)
            throw EReadError(fileName, file.errorString());
        return bytes;
    };
    // Four bytes cover the longest byte order mark; a mark settles the matter before any text is
    // looked at.
    if (const TEncoding *marked = DetectBOM(readChunk(4)))
        return marked;
    // The bytes read for the mark are text when there is none, so they have to be classified as
    // well.
    if (!file.seek(0))
        throw EReadError(fileName, file.errorString());
    // The whole file decides: text that is UTF-8 only in its first part would
    // otherwise be read as UTF-8 and fail later, or, worse, the other way round
    // be read as ANSI without any error.
    constexpr qint64 kChunk = 1 << 20;
    bool multiByte = false;
    QByteArray carry;
    for (;;) {
        // Puts the start of a split character back in front of its remaining bytes; without it, a
        // valid file could look broken at a chunk border.
        QByteArray chunk = carry + readChunk(kChunk);
        const bool last = file.atEnd();
        carry.clear();
        // In the last chunk nothing is held back, so a sequence cut off by the end of the file
        // still reaches the classifier.
        if (!last) {
            const qsizetype tail = unfinishedUtf8Tail(chunk);
            carry = chunk.right(tail);
            chunk.chop(tail);
        }
        const int kind = ClassifyUTF8Buffer(chunk);
        // One chunk of this kind decides for the whole file, whatever the earlier chunks held.
        if (kind == 2)
            return TEncoding::ANSI();
        multiByte = multiByte || kind == 1;
        if (last)
            break;
    }
    // A file in which no chunk was of kind 1 ends up as ANSI.
    return multiByte ? TEncoding::UTF8NoBOM() : TEncoding::ANSI();
}

TDelimRecordReader::TDelimRecordReader(const TTranvexOptions &AOptions, int ABufferSize)
    : FFileName(AOptions.FImportFilename)
    , FRecordDelimiter(DecodeDelimiter(AOptions.FRecordDelimiter))
    , FFieldDelimiter(DecodeDelimiter(AOptions.FFieldDelimiter))
    , FFieldQualifier(DecodeQualifier(AOptions.FFieldQualifier))
    , FAlternateCodepage(AOptions.FAlternateCodepage)
    , FIgnoreFirstLine(AOptions.FImportFileIgnoreFirstLine)
{
    // The order of choice is a code page number other than 0, then the encoding named in the
    // options, then detection from the file's content.
    const TEncoding *encoding = nullptr;
    if (FAlternateCodepage != 0) {
        encoding = TEncoding::CodePage(FAlternateCodepage);
    } else {
        encoding = EncodingFromName(AOptions.FImportFilenameEncoding);
        if (!encoding)
            encoding = DetectImportEncoding(FFileName);
    }
    FFileReader = std::make_unique<TOLByteReader>(FFileName, encoding, true, ABufferSize);
    // Has to be set before Reset() below reads the first record, so that a wrong delimiter cannot
    // pull a huge file into memory.
    FFileReader->SetMaxPieceBytes(kMaxRecordBytes);
    // The delimiters below are searched for in raw bytes, so they must be encoded with the
    // encoding the reader really uses.
    FEncoding = FFileReader->CurrentEncoding();
    FLineEnds = isLineEnd(FRecordDelimiter);
    if (!FLineEnds)
        FRecordDelimBytes = FEncoding->encode(FRecordDelimiter);
    FFieldDelimBytes = FEncoding->encode(FFieldDelimiter);
    // Without a qualifier the bytes stay empty, and readRecord() skips the search for line ends
    // inside fields.
    if (!FFieldQualifier.isNull())
        FQualifierBytes = FEncoding->encode(QStringView(&FFieldQualifier, 1));
    // Reads the first record already, so the constructor can throw ERecordReadError.
    Reset();
}

TDelimRecordReader::~TDelimRecordReader() = default;

// CR LF counts once, at the CR: "a\r\nb\nc\r" adds 3. The pending CR is kept between calls, so a
// CR ending the record and an LF beginning the delimiter still make one line.
void TDelimRecordReader::countLines(QStringView text)
{
    int lines = 0;
    bool pendingCR = FPendingCR;
    for (QChar c : text) {
        if (c == u'\r') {
            ++lines;
            pendingCR = true;
        } else {
            if (c == u'\n' && !pendingCR)
                ++lines;
            pendingCR = false;
        }
    }
    FPendingCR = pendingCR;
    FLine += lines;
}

// One piece as bytes, with the line where it begins; false at the end of the
// file. Counts the piece's lines and raises the errors that end the reading.
bool TDelimRecordReader::readPiece(QByteArray &bytes, int &startLine, bool lineEnd, bool qualified)
{
    if (FFileReader->Eof())
        return false;
    // Taken before the callers advance FLine, so a message names the line where the record begins,
    // even when it spans several.
    startLine = FLine;
    const bool lineEnds = lineEnd || FLineEnds;
    const QByteArrayView qualifier = qualified ? QByteArrayView(FQualifierBytes) : QByteArrayView();
    try {
        // With lineEnd set, the record delimiter is left out and the piece ends at a line end
        // whatever the options say.
        bytes = FFileReader->ReadBytesToRecordEnd(lineEnd ? QByteArrayView() : QByteArrayView(FRecordDelimBytes),
                                                  lineEnds, FFieldDelimBytes, qualifier);
    } catch (const EPieceTooLong &e) {
        // Set before throwing: a later NextRecord() then returns at once with no fields instead of
        // reading on from the middle of a record.
        FEOF = true;
        FFields.clear();
        // A missing closing qualifier can swallow text until the limit is hit, so this case gets
        // the message that points to the real cause.
        if (e.InsideQualifier())
            throw ERecordReadError(QStringLiteral("Line %1: a field opened with %2 is not closed.")
                                       .arg(startLine).arg(FFieldQualifier), startLine, true);
        throw ERecordReadError(QStringLiteral("Line %1: the record is longer than %2 MiB. Check the record delimiter.")
                                   .arg(startLine).arg(kMaxRecordBytes / (1024 * 1024)), startLine, true);
    }
    // The file ended inside an open field, so what was read is not a complete record.
    if (FFileReader->LastPieceUnclosed()) {
        FEOF = true;
        FFields.clear();
        throw ERecordReadError(QStringLiteral("Line %1: a field opened with %2 is not closed.")
                                   .arg(startLine).arg(FFieldQualifier), startLine, true);
    }
    return true;
}

// The next piece decoded (empty ones included); false at the end of the file.
bool TDelimRecordReader::readRecord(QString &record, int &startLine)
{
    QByteArray bytes;
    if (!readPiece(bytes, startLine, false, true))
        return false;
    const bool ok = FEncoding->tryDecode(bytes, record);
    // The line count has to advance for a bad record too, or every later message would name the
    // wrong line.
    if (!ok)
        record = FEncoding->decode(bytes);   // for the line count only
    if (FLineEnds) {
        // The piece ended at one line end; only a qualified field holds others.
        FPendingCR = false;
        if (!FQualifierBytes.isEmpty() && bytes.contains(FQualifierBytes))
            countLines(record);
        // The line end that closed the piece is already accounted for, so a leftover CR must not
        // hide an LF at the start of the next record.
        FPendingCR = false;
        ++FLine;
    } else {
        // With another delimiter, line ends may stand anywhere in the record and in the delimiter
        // itself, so both are counted, in file order.
        countLines(record);
        countLines(FRecordDelimiter);
    }
    if (!ok) {
        record.clear();
        throw ERecordReadError(QStringLiteral("Line %1: the text is not valid %2. Choose the file's encoding.")
                                   .arg(startLine).arg(encodingText(FEncoding)), startLine, false);
    }
    // A NUL is no text: in a byte encoding it is the sign of a file written
    // in UTF-16 without its mark.
    if (record.contains(QChar(u'\0'))) {
        record.clear();
        throw ERecordReadError(
            QStringLiteral("Line %1: the text holds a NUL character. Choose the file's encoding.").arg(startLine),
            startLine, false);
    }
    return true;
}

void TDelimRecordReader::skipHeader()
{
    FHeaderRead = false;
    int line = 0;
    // Peeking consumes nothing, so a file without this mark still starts at its first character.
    // The mark makes the line a header even when the first line is not set to be ignored.
    if (FFileReader->Peek(int(kDumpHeader.size())) == kDumpHeader) {
        // The dump tool ends its header line with a line end whatever the
        // records end with.
        QByteArray bytes;
        // Qualifiers are switched off here, so a quote in the header line cannot open a field that
        // runs into the records.
        if (!readPiece(bytes, line, true, false))
            return;
        FHeaderRead = true;
        const bool ok = FEncoding->tryDecode(bytes, FHeader);
        FPendingCR = false;
        ++FLine;
        if (!ok) {
            FHeader.clear();
            throw ERecordReadError(QStringLiteral("Line %1: the text is not valid %2. Choose the file's encoding.")
                                       .arg(line).arg(encodingText(FEncoding)), line, true);
        }
    } else if (FIgnoreFirstLine) {
        // Read like a record, so it ends at the record delimiter and may span lines; an empty file
        // leaves FHeaderRead false.
        FHeaderRead = readRecord(FHeader, line);
    }
}

// Raises the record's error when text follows a closing qualifier: as a
// field of its own it would move every later value into the next column.
void TDelimRecordReader::split(const QString &record, QStringList &fields, int line) const
{
    // Stays -1 when nothing follows a closing qualifier; otherwise it holds the field number shown
    // in the message.
    qsizetype afterQuote = -1;
    SplitDelimitedFields(record, FFieldDelimiter, FFieldQualifier, fields, false, afterQuote);
    if (afterQuote >= 0) {
        fields.clear();
        throw ERecordReadError(QStringLiteral("Line %1: text follows the closing %2 of field %3. Put the whole "
                                              "value in %2 or check the qualifier.")
                                   .arg(line)
                                   .arg(FFieldQualifier)
                                   .arg(afterQuote),
                               line, false);
    }
}

// Leaves the reader on the first record, with FFieldCount fixed by the first record that is not
// empty; an error in that record is thrown from the first pass, before anything is loaded.
void TDelimRecordReader::Reset()
{
    const auto rewind = [this] {
        FFileReader->Reset();
        FLine = 1;
        FPendingCR = false;
        FEOF = false;
    };
    FHeader.clear();
    FRecordIndex = 0;
    FRecordLine = 0;
    FFieldCount = 0;
    FFields.clear();
    rewind();
    skipHeader();
    QString record;
    int line = 0;
    // Empty records say nothing about the columns and are passed over; if there are no others,
    // FFieldCount stays 0.
    while (readRecord(record, line)) {
        if (!record.isEmpty()) {
            QStringList fields;
            split(record, fields, line);
            FFieldCount = int(fields.size());
            break;
        }
    }
    // Goes back so that the record just measured is delivered too; the header must be skipped
    // again, as rewinding returns to the first byte.
    rewind();
    FHeader.clear();
    skipHeader();
    NextRecord();
}

void TDelimRecordReader::NextRecord()
{
    // Cleared first, so neither the end of the file nor an error leaves the previous record's
    // fields in place.
    FFields.clear();
    if (FEOF)
        return;
    QString record;
    int line = 0;
    for (;;) {
        bool got = false;
        try {
            got = readRecord(record, line);
        } catch (const ERecordReadError &e) {
            // A record that fails is still a record: it is counted, so that
            // the next one keeps its number.
            ++FRecordIndex;
            FRecordLine = e.Line();
            throw;
        }
        if (!got) {
            FEOF = true;
            return;
        }
        // Empty records are skipped without a number, though their lines have been counted.
        if (!record.isEmpty())
            break;
    }
    // Advanced before split(), so a record that fails there keeps its number and the next call
    // goes on with the following one.
    ++FRecordIndex;
    FRecordLine = line;
    split(record, FFields, line);
}

QString TDelimRecordReader::NoRecordsMessage() const
{
    // Gives an empty text unless the end was reached without a single record, counting failed ones
    // as records.
    if (!FEOF || FRecordIndex > 0)
        return QString();
    // Asked before FIgnoreFirstLine, because a dump header may have been read with that option
    // off.
    if (FHeaderRead)
        return QStringLiteral("The file %1 has a header line but no records.").arg(FFileName);
    if (FIgnoreFirstLine)
        return QStringLiteral("The file %1 is empty: it has no header line and no records.").arg(FFileName);
    return QStringLiteral("The file %1 has no records.").arg(FFileName);
}

void TDelimRecordReader::fieldIndexError(int needed) const
{
    throw EFieldIndexError(QStringLiteral("Record %1 (line %2) has %3 fields; field %4 is needed.")
                               .arg(FRecordIndex).arg(FRecordLine).arg(FFields.size()).arg(needed));
}

QStringList TDelimRecordReader::GetFieldsAsArray() const
{
    // With three columns, a record of two fields raises "field 3 is needed", while one of five is
    // cut to its first three.
    if (FFields.size() < FFieldCount)
        fieldIndexError(FFieldCount);
    return FFields.mid(0, FFieldCount);
}

QString TDelimRecordReader::GetField(int Index) const
{
    // Checked against the fields this record really has, not FFieldCount. The index starts at 0
    // but the message counts from 1, hence the + 1.
    if (Index < 0 || Index >= FFields.size())
        fieldIndexError(Index + 1);
    return FFields.at(Index);
}

qint64 TDelimRecordReader::FileSize() const
{
    return FFileReader->FileSize();
}

qint64 TDelimRecordReader::BytesRead() const
{
    return FFileReader->BytesRead();
}

const TEncoding *TDelimRecordReader::CurrentEncoding() const
{
    return FFileReader->CurrentEncoding();
}

} // namespace Tranvex
