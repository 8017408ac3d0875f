#include "core/DelimFileUtils.h"

#include "core/EncodingMngr.h"
#include "core/SplitUtils.h"
#include "core/StreamUtils.h"

TDelimRecordReader::TDelimRecordReader(const QString &fileName, const TDelimOptions &options, int bufferSize)
    : FFileReader(std::make_unique<TOLByteReader>(fileName, TEncoding::UTF8(), true, bufferSize))
    , FOptions(options)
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
    if (FOptions.RecDelim == QLatin1String("\r\n")) {
        // CR LF and LF both end a record: split at LF, drop the CR before it.
        record = FFileReader->ReadToDelim(QStringLiteral("\n"), FOptions.FldQualifier);
        if (record.endsWith(u'\r'))
            record.chop(1);
    } else {
        record = FFileReader->ReadToDelim(FOptions.RecDelim, FOptions.FldQualifier);
    }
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
