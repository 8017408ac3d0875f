#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class TEncoding;
class TOLByteReader;

// The delimited-file reader of the settings import and the connection-profile
// import. The import/export program has a reader of its own; the namespace
// keeps the two apart.
namespace DelimFileUtils {

struct TDelimOptions
{
    QString RecDelim = QStringLiteral("\r\n");
    QString FldDelim = QStringLiteral(",");   // one or more characters
    QChar FldQualifier = u'"';
    bool QualifyAllFields = false;            // for writers; the reader ignores it

    // CR LF, ",", the double quote.
    static TDelimOptions CSV() { return {}; }
};

// Reads a delimited text file one record at a time and splits each record
// into fields.
//
// Encoding: UTF-8, its byte-order mark skipped; a UTF-16LE or UTF-16BE mark
// chooses that encoding instead. Bytes that are not valid in the encoding
// become U+FFFD.
//
// Records end at the record delimiter outside qualified runs, so a quoted
// field may hold record delimiters. A record delimiter that is a line end
// ("\r\n", "\n" or "\r") stands for every line end: CR LF, LF and a lone CR
// each end a record. Empty records are skipped everywhere and not counted.
// Fields follow SplitDelimitedFields: a field that begins with the qualifier
// is the quoted run (a doubled qualifier giving one, an unclosed one taking
// the rest of the record), characters between a closing qualifier and the next
// delimiter form a field of their own, and a record that ends with a delimiter
// has a last, empty field.
//
// Use: while (!reader.Eof()) { use the current record; reader.NextRecord(); }.
// Eof turns true when NextRecord finds no more records; the current record is
// then empty.
//
// Memory: one record at a time (plus the byte reader's buffer), whatever the
// file's size; a qualifier that is never closed makes the rest of the file one
// record. File errors raise EFOpenError / EReadError. One thread at a time.
class TDelimRecordReader
{
public:
    // Opens the file and makes the first record current (Reset).
    TDelimRecordReader(const QString &AFileName, const TDelimOptions &AOptions, int ABufferSize);
    static TDelimRecordReader CreateCSV(const QString &AFileName, int ABufferSize);
    ~TDelimRecordReader();

    TDelimRecordReader(TDelimRecordReader &&) noexcept;
    TDelimRecordReader &operator=(TDelimRecordReader &&) noexcept;

    // Back to the start: FieldCount is taken from the first non-empty record,
    // which becomes the current record again.
    void Reset();
    void NextRecord();

    const QString &GetRecAsString() const { return FRecString; }
    const QStringList &GetRecAsArray() const { return FFields; }
    // The field at a 0-based index; empty beyond the record's fields.
    QString GetField(int Index) const;

    bool Eof() const { return FEOF; }
    // Non-empty records read since the last Reset, the current one included.
    int RecordIndex() const { return FRecordIndex; }
    // The number of fields of the file's first non-empty record (0 for none).
    int FieldCount() const { return FFieldCount; }
    qint64 FileSize() const;
    qint64 BytesRead() const;
    const TEncoding *CurrentEncoding() const;

private:
    QString readRecord();
    void split(const QString &record, QStringList &fields) const;

    std::unique_ptr<TOLByteReader> FileReader;
    QString FRecordDelimiter;
    QString FFieldDelimiter;
    QChar FFieldQualifier;
    bool FLineEnds = false;
    bool FEOF = false;
    int FRecordIndex = 0;
    int FFieldCount = 0;
    QStringList FFields;
    QString FRecString;
};

} // namespace DelimFileUtils
