#include "core/DelimFileUtils.h"

#include "core/EncodingMngr.h"
#include "core/SplitUtils.h"
#include "core/StreamUtils.h"

namespace DelimFileUtils {

namespace {

// The files are meant to be UTF-8; a UTF-16 mark says plainly that a file was
// saved otherwise, and reading it as UTF-8 would give nothing usable.
const TEncoding *encodingOf(const QString &fileName)
{
    const TEncoding *marked = DetectFileEncoding(fileName);
    if (marked && !marked->isUTF8())
        return marked;
    return TEncoding::UTF8();
}

bool isLineEnd(const QString &delimiter)
{
    return delimiter == u"\r\n" || delimiter == u"\n" || delimiter == u"\r";
}

} // namespace

TDelimRecordReader::TDelimRecordReader(const QString &AFileName, const TDelimOptions &AOptions,
                                       int ABufferSize)
    : FileReader(std::make_unique<TOLByteReader>(AFileName, encodingOf(AFileName), true, ABufferSize))
    , FRecordDelimiter(AOptions.RecDelim)
    , FFieldDelimiter(AOptions.FldDelim)
    , FFieldQualifier(AOptions.FldQualifier)
    , FLineEnds(isLineEnd(AOptions.RecDelim))
{
    Reset();
}

TDelimRecordReader TDelimRecordReader::CreateCSV(const QString &AFileName, int ABufferSize)
{
    return TDelimRecordReader(AFileName, TDelimOptions::CSV(), ABufferSize);
}

TDelimRecordReader::~TDelimRecordReader() = default;
TDelimRecordReader::TDelimRecordReader(TDelimRecordReader &&) noexcept = default;
TDelimRecordReader &TDelimRecordReader::operator=(TDelimRecordReader &&) noexcept = default;

QString TDelimRecordReader::readRecord()
{
    return FLineEnds ? FileReader->ReadLine(FFieldQualifier)
                     : FileReader->ReadToDelim(FRecordDelimiter, FFieldQualifier);
}

void TDelimRecordReader::split(const QString &record, QStringList &fields) const
{
    SplitDelimitedFields(record, FFieldDelimiter, FFieldQualifier, fields, false);
}

void TDelimRecordReader::Reset()
{
    FRecordIndex = 0;
    FFieldCount = 0;
    FEOF = false;
    FileReader->Reset();
    while (!FileReader->Eof()) {
        const QString record = readRecord();
        if (!record.isEmpty()) {
            QStringList fields;
            split(record, fields);
            FFieldCount = int(fields.size());
            break;
        }
    }
    FileReader->Reset();
    NextRecord();
}

void TDelimRecordReader::NextRecord()
{
    FRecString.clear();
    while (!FileReader->Eof()) {
        FRecString = readRecord();
        if (!FRecString.isEmpty())
            break;
    }
    if (FRecString.isEmpty())
        FEOF = true;
    else
        ++FRecordIndex;
    split(FRecString, FFields);
}

QString TDelimRecordReader::GetField(int Index) const
{
    return Index >= 0 && Index < FFields.size() ? FFields[Index] : QString();
}

qint64 TDelimRecordReader::FileSize() const
{
    return FileReader->FileSize();
}

qint64 TDelimRecordReader::BytesRead() const
{
    return FileReader->BytesRead();
}

const TEncoding *TDelimRecordReader::CurrentEncoding() const
{
    return FileReader->CurrentEncoding();
}

} // namespace DelimFileUtils
