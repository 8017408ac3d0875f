#include "core/io/DelimFileUtils.h"

#include "core/io/EncodingMngr.h"
#include "core/text/SplitUtils.h"
#include "core/io/StreamUtils.h"

namespace {

// The files are meant to be UTF-8; a UTF-16 mark says plainly that a file was
// saved otherwise, and reading it as UTF-8 would give nothing usable.
const TEncoding *encodingOf(const QString &fileName)
{
    const TEncoding *marked = DetectFileEncoding(fileName);
    return marked && !marked->isUTF8() ? marked : TEncoding::UTF8();
}

bool isLineEnd(const QString &delimiter)
{
    return delimiter == u"\r\n" || delimiter == u"\n" || delimiter == u"\r";
}

} // namespace

TDelimRecordReader::TDelimRecordReader(const QString &fileName, const TDelimOptions &options, int bufferSize)
    : FFileReader(std::make_unique<TOLByteReader>(fileName, encodingOf(fileName), true, bufferSize))
    , FOptions(options)
    , FLineEnds(isLineEnd(options.RecDelim))
{
    Reset();
}

TDelimRecordReader::~TDelimRecordReader() = default;

std::unique_ptr<TDelimRecordReader> TDelimRecordReader::CreateCSV(const QString &fileName, int bufferSize)
{
    return std::make_unique<TDelimRecordReader>(fileName, TDelimOptions::CSV(), bufferSize);
}

bool TDelimRecordReader::readRecord(QString &record)
{
    if (FFileReader->Eof())
        return false;
    record = FLineEnds ? FFileReader->ReadLine(FOptions.FldQualifier)
                       : FFileReader->ReadToDelim(FOptions.RecDelim, FOptions.FldQualifier);
    return true;
}

void TDelimRecordReader::Reset()
{
    FRecordIndex = 0;
    FFieldCount = 0;
    FEOF = false;
    FFileReader->Reset();
    QString record;
    while (readRecord(record)) {
        if (!record.isEmpty()) {
            QStringList fields;
            SplitDelimitedFields(record, FOptions.FldDelim, FOptions.FldQualifier, fields, false);
            FFieldCount = int(fields.size());
            break;
        }
    }
    FFileReader->Reset();
    NextRecord();
}

void TDelimRecordReader::NextRecord()
{
    FRecString.clear();
    FFields.clear();
    QString record;
    while (readRecord(record)) {
        if (!record.isEmpty()) {
            ++FRecordIndex;
            FRecString = record;
            SplitDelimitedFields(record, FOptions.FldDelim, FOptions.FldQualifier, FFields, false);
            return;
        }
    }
    FEOF = true;
}

QString TDelimRecordReader::GetField(int index) const
{
    return index >= 0 && index < FFields.size() ? FFields.at(index) : QString();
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
