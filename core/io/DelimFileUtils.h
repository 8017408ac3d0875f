#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class TEncoding;
class TOLByteReader;

// Reading delimited text files record by record (the CSV imports of settings
// and connection profiles).

struct TDelimOptions
{
    QString RecDelim = QStringLiteral("\r\n");
    QString FldDelim = QStringLiteral(",");
    QChar FldQualifier = u'"';
    bool QualifyAllFields = false;   // for writers; the reader ignores it

    static TDelimOptions CSV() { return {}; }
};

// Reads a file in UTF-8 (a UTF-8 byte-order mark at the start is skipped;
// invalid bytes become U+FFFD) record by record; a UTF-16LE or UTF-16BE mark
// chooses that encoding instead. A record delimiter inside a qualified field
// does not end the record, so multi-line fields stay whole. A record
// delimiter that is a line end (CR LF, LF or CR; CR LF for CSV) stands for
// every line end: CR LF, LF and a lone CR each end a record. Empty records are
// skipped. Records split into fields by SplitDelimitedFields (quotes dropped).
//
// The import/export program has a reader of its own: it keeps to its own
// namespace, as the two are linked into one program.
//
// Use: construct (the first record is then current), read it, NextRecord(),
// until Eof() (the current record is then empty). Opening errors raise from
// the constructor (EFOpenError); malformed quoting never fails. Memory stays
// flat whatever the file size, except for a record inside an unclosed
// qualifier. One thread at a time.
class TDelimRecordReader
{
public:
    TDelimRecordReader(const QString &fileName, const TDelimOptions &options, int bufferSize);
    ~TDelimRecordReader();
    TDelimRecordReader(const TDelimRecordReader &) = delete;
    TDelimRecordReader &operator=(const TDelimRecordReader &) = delete;

    static std::unique_ptr<TDelimRecordReader> CreateCSV(const QString &fileName, int bufferSize);

    // Back to the start: FieldCount from the first non-empty record, which
    // becomes current again.
    void Reset();
    void NextRecord();

    bool Eof() const { return FEOF; }
    // Non-empty records read since the last reset.
    int RecordIndex() const { return FRecordIndex; }
    // The field count of the file's first non-empty record (0 for an empty file).
    int FieldCount() const { return FFieldCount; }

    // For progress: the file's size and the bytes of the records read since
    // the last reset (line ends and the byte-order mark not counted).
    qint64 FileSize() const;
    qint64 BytesRead() const;
    const TEncoding *CurrentEncoding() const;

    const QString &GetRecAsString() const { return FRecString; }
    const QStringList &GetRecAsArray() const { return FFields; }
    // The field at a 0-based index; empty beyond the last field.
    QString GetField(int index) const;

private:
    bool readRecord(QString &record);

    std::unique_ptr<TOLByteReader> FFileReader;
    TDelimOptions FOptions;
    bool FLineEnds = false;
    bool FEOF = false;
    int FRecordIndex = 0;
    int FFieldCount = 0;
    QString FRecString;
    QStringList FFields;
};
