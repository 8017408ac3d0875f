#pragma once

#include "platform/Exception.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class TEncoding;
class TOLByteReader;

namespace Tranvex {

class TTranvexOptions;

// A record the reader cannot hand out. Line is the file line (1-based) where
// the record begins. When EndsReading is set the reader is at its end (an
// unclosed qualifier, a record too long); otherwise it has moved past the
// record and the next NextRecord reads on.
class ERecordReadError : public Exception
{
public:
    ERecordReadError(const QString &message, int line, bool endsReading);
    int Line() const noexcept { return FLine; }
    bool EndsReading() const noexcept { return FEndsReading; }

private:
    int FLine;
    bool FEndsReading;
};

// A field that the import asks of a record that does not have it.
class EFieldIndexError : public Exception
{
public:
    using Exception::Exception;
};

// The encoding of an import file whose encoding name names none: the one its
// byte-order mark gives; without a mark UTF-8 when the whole file is
// well-formed UTF-8 with at least one multi-byte character, else ANSI. Reads
// the whole file when it has no mark. Raises EFOpenError / EReadError.
const TEncoding *DetectImportEncoding(const QString &fileName);

// Reads the import file of a transfer specification record by record.
//
// Built from the specification's delimiters, qualifier, encoding name or
// alternate code page, and "ignore first line". A record ends at the record
// delimiter outside a qualified field (a field that begins with the
// qualifier; a doubled qualifier inside is one qualifier); a record delimiter
// that is a line end (CR LF, LF or CR) stands for every line end. Empty
// records (blank lines) are skipped. The first line is the header when the
// file begins with the dump header ("ORACLEDUMP", a tab and "|"; that line
// ends at its line end whatever the record delimiter) or, else, when the
// specification says to ignore it. FieldCount is the number of fields of the
// first record after the header.
//
// Use: construct (the first record is then current, RecordIndex 1), use the
// record, NextRecord(), until Eof() (set by the call that finds no further
// record; RecordIndex stays at the last one).
//
// Errors (ERecordReadError, "Line %d: ..." with the line where the record
// begins): bytes not valid in the encoding fail that record and reading may
// go on; a record that reaches the end of the file inside an open qualifier,
// or grows past kMaxRecordBytes, ends the reading. Construction raises
// EFOpenError, "Unknown delimiter value.", "Code page %d is not available.",
// EEncodingError for delimiters the encoding cannot hold, and the record
// errors of the first record.
//
// Memory: one record at a time and the byte reader's buffer, whatever the
// file's size. One thread at a time.
class TDelimRecordReader
{
public:
    static constexpr int kMaxRecordBytes = 16 * 1024 * 1024;

    TDelimRecordReader(const TTranvexOptions &AOptions, int ABufferSize);
    ~TDelimRecordReader();
    TDelimRecordReader(const TDelimRecordReader &) = delete;
    TDelimRecordReader &operator=(const TDelimRecordReader &) = delete;

    // Back to the start of the file: the header, FieldCount, and the first
    // record current again.
    void Reset();
    // The next non-empty record, or Eof().
    void NextRecord();

    // FieldCount texts, field 0 first. Raises EFieldIndexError when the
    // current record has fewer.
    QStringList GetFieldsAsArray() const;
    // The text of field Index (0-based) of the current record. Raises
    // EFieldIndexError "Record %d (line %d) has %d fields; field %d is
    // needed." (the field counted from 1) beyond its fields.
    QString GetField(int Index) const;
    // Every field of the current record.
    const QStringList &Fields() const noexcept { return FFields; }

    qint64 FileSize() const;
    // Bytes of the records read since the last reset (delimiters and the
    // byte-order mark not counted), for progress.
    qint64 BytesRead() const;
    const TEncoding *CurrentEncoding() const;
    bool Eof() const noexcept { return FEOF; }
    // Non-empty records handed out since the last reset: the 1-based ordinal
    // of the current record.
    int RecordIndex() const noexcept { return FRecordIndex; }
    // The file line (1-based; header and blank lines counted) where the
    // current record begins.
    int RecordLine() const noexcept { return FRecordLine; }
    const QString &Header() const noexcept { return FHeader; }
    // Why there is nothing to import, for the user, when the file holds no
    // record (empty, blank lines only, or a header line alone); empty when
    // it holds one.
    QString NoRecordsMessage() const;
    int FieldCount() const noexcept { return FFieldCount; }

    QString RecordDelimiter() const { return FRecordDelimiter; }
    QString FieldDelimiter() const { return FFieldDelimiter; }
    QChar FieldQualifier() const noexcept { return FFieldQualifier; }

private:
    bool readPiece(QByteArray &bytes, int &startLine, bool lineEnd, bool qualified);
    bool readRecord(QString &record, int &startLine);
    void skipHeader();
    void countLines(QStringView text);
    void split(const QString &record, QStringList &fields, int line) const;
    [[noreturn]] void fieldIndexError(int needed) const;

    std::unique_ptr<TOLByteReader> FFileReader;
    const TEncoding *FEncoding = nullptr;
    QString FFileName;
    QString FRecordDelimiter;
    QString FFieldDelimiter;
    QChar FFieldQualifier;
    bool FLineEnds = false;         // the record delimiter is a line end: any line end
    QByteArray FRecordDelimBytes;   // empty with FLineEnds
    QByteArray FFieldDelimBytes;
    QByteArray FQualifierBytes;
    int FAlternateCodepage = 0;
    bool FIgnoreFirstLine = false;
    bool FHeaderRead = false;       // the file had a header line to skip

    bool FEOF = false;
    int FRecordIndex = 0;
    int FRecordLine = 0;
    int FFieldCount = 0;
    QString FHeader;
    QStringList FFields;
    int FLine = 1;              // the line where the next piece begins
    bool FPendingCR = false;    // the text counted so far ended with CR
};

} // namespace Tranvex
