#include "core/DelimFileUtils.h"

#include "core/EncodingMngr.h"
#include "core/StreamUtils.h"

QStringList SplitDelimitedRecord(const QString &record, const QString &fieldDelimiter, QChar qualifier)
{
    QStringList fields;
    const qsizetype n = record.size();
    const qsizetype delimLength = fieldDelimiter.size();
    qsizetype pos = 0;
    while (pos < n) {
        QString field;
        if (record.at(pos) == qualifier) {
            ++pos;
            while (pos < n) {
                if (record.at(pos) == qualifier) {
                    if (pos + 1 < n && record.at(pos + 1) == qualifier) {
                        field += qualifier;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += record.at(pos++);
            }
        } else {
            const qsizetype next = delimLength ? record.indexOf(fieldDelimiter, pos) : -1;
            const qsizetype end = next < 0 ? n : next;
            field = record.mid(pos, end - pos);
            pos = end;
        }
        fields.append(field);
        if (delimLength && QStringView(record).mid(pos).startsWith(fieldDelimiter)) {
            pos += delimLength;
            if (pos == n)
                fields.append(QString());
        }
    }
    return fields;
}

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
            FFieldCount = int(SplitDelimitedRecord(record, FOptions.FldDelim, FOptions.FldQualifier).size());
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
            FFields = SplitDelimitedRecord(record, FOptions.FldDelim, FOptions.FldQualifier);
            return;
        }
    }
    FEOF = true;
}

QString TDelimRecordReader::GetField(int index) const
{
    return index >= 0 && index < FFields.size() ? FFields.at(index) : QString();
}
