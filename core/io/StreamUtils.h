#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

#include "platform/Exception.h"

class QIODevice;
class QFileDevice;
class TEncoding;

// Raised by a read of TOLByteReader whose piece grew past the reader's limit
// (SetMaxPieceBytes); InsideQualifier tells whether the piece was then inside
// an open qualifier run.
class EPieceTooLong : public Exception
{
public:
    EPieceTooLong(qint64 maxBytes, bool insideQualifier);
    bool InsideQualifier() const noexcept { return FInsideQualifier; }

private:
    bool FInsideQualifier;
};

// Splits an encoded file into text pieces at a delimiter, outside runs of a
// qualifier (quote) character.
//
// The reader keeps one window buffer of the given size: each byte is looked at
// once, consumed bytes are dropped by moving the unread rest to the front when
// more data is needed, and the window grows only for a piece longer than it. A
// piece inside an unclosed qualifier runs to the end of the file, so memory can
// reach the file's size for such a file.
//
// Line ends: ReadLine ends a line at CR LF, LF or a lone CR (CR LF is one line
// end). The end of the data is found the same way whatever the buffer size: a
// final delimiter never yields an extra empty piece, and EOF is true as soon as
// the last piece has been returned.
//
// Byte-order mark: with an encoding given, its mark at the start is the
// preamble (for either UTF-8 encoding the UTF-8 mark); with none, a UTF-8,
// UTF-16LE or UTF-16BE mark chooses the encoding, and without one the reader
// takes "ANSI". The preamble is skipped only when ADetectBOM is true.
//
// Bytes that are not valid in the encoding decode to U+FFFD; reading never
// fails on them. Device errors raise EFOpenError / EReadError. After EOF every
// read returns an empty piece.
//
// One thread at a time. The device must be random-access for Reset and Peek.
class TOLByteReader
{
public:
    // Reads `Stream` from its start; the caller owns it and keeps it open
    // while the reader lives. A null Encoding means detect (see above).
    TOLByteReader(QIODevice *Stream, const TEncoding *Encoding, bool ADetectBOM,
                  int ABufferSizeInBytes);
    // Opens the file itself (read-only) and closes it when destroyed.
    TOLByteReader(const QString &AFilename, const TEncoding *Encoding, bool ADetectBOM,
                  int ABufferSizeInBytes);
    ~TOLByteReader();

    TOLByteReader(const TOLByteReader &) = delete;
    TOLByteReader &operator=(const TOLByteReader &) = delete;

    // Back to the first byte after the skipped preamble; LineIndex and
    // BytesRead start again from 0.
    void Reset();

    // The next piece up to DelimBytes (not inside a Qualifier run), as bytes
    // without the delimiter; qualifier bytes stay in the piece. An empty
    // delimiter gives the rest of the data. Both must be whole code units of
    // the reader's encoding (an even number of bytes in UTF-16); other
    // lengths raise EEncodingError and read nothing.
    QByteArray ReadBytesToDelim(QByteArrayView DelimBytes, QByteArrayView Qualifier);

    // As ReadBytesToDelim with the delimiter text and the qualifier character
    // (QChar() for none) in the reader's encoding, decoded. Raises
    // EEncodingError when they cannot be written in the encoding.
    QString ReadToDelim(const QString &DelimChars, QChar Qualifier);

    // The next line without its line end (CR LF, LF or CR). With a Qualifier
    // character, a line end inside a run of it does not end the line, and the
    // qualifiers stay in the line.
    QString ReadLine(QChar Qualifier = QChar());

    // As ReadLine, the line as bytes without decoding; qualifier bytes stay.
    QByteArray ReadBytesToLineEnd(QByteArrayView Qualifier);

    // Record reads of delimited files: as ReadBytesToDelim (or, with
    // LineEnds, as ReadBytesToLineEnd), except that a qualifier opens a run
    // only where a field begins: at the start of the piece or right after
    // FieldDelim (an empty FieldDelim: only at the start). Inside a run a
    // doubled qualifier stays in the run. So a quote inside a field ("5" disk")
    // is text and does not join the lines after it into the record.
    QByteArray ReadBytesToRecordEnd(QByteArrayView RecordDelim, bool LineEnds,
                                    QByteArrayView FieldDelim, QByteArrayView Qualifier);

    // Whether the piece of the last read ended at the end of the data inside
    // an open qualifier run.
    bool LastPieceUnclosed() const noexcept { return FLastPieceUnclosed; }

    // The longest piece a read may return (0, the default: no limit). A read
    // whose piece grows past it (by up to one buffer) raises EPieceTooLong and
    // leaves the reader at its end until the next Reset.
    void SetMaxPieceBytes(qint64 MaxBytes) noexcept { FMaxPieceBytes = MaxBytes; }

    // The first CharCount characters of the data (after the preamble), whatever
    // the read position, which does not move.
    QString Peek(int CharCount);

    bool Eof() const noexcept;
    // Calls of ReadLine and ReadToDelim since the last reset.
    int LineIndex() const noexcept { return FLineIndex; }
    // Bytes of the pieces returned since the last reset (no delimiters, no preamble).
    qint64 BytesRead() const noexcept { return FBytesRead; }
    // The device's size when the reader was created.
    qint64 FileSize() const noexcept { return FFileSize; }
    int PreambleLength() const noexcept { return FPreambleLength; }
    const TEncoding *CurrentEncoding() const noexcept { return FEncoding; }

private:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    void init(const TEncoding *encoding, bool detectBOM, int bufferSize);
    QByteArray readAt(qint64 offset, qint64 count);
    bool more(qsizetype &pieceStart, qsizetype &pos);
    bool hasAt(qsizetype &pieceStart, qsizetype &pos, QByteArrayView seq);
    qsizetype findTrigger(qsizetype pos, const char16_t *units, int count) const;
    Span scan(QByteArrayView delim, QByteArrayView qualifier, bool lineEnds,
              const QByteArrayView *fieldDelim = nullptr);
    void finishPiece(Span piece);
    QByteArray encodedChar(QChar ch) const;   // empty for QChar()
    [[noreturn]] void raiseReadError() const;
    [[noreturn]] void raisePieceTooLong(bool insideQualifier);

    std::unique_ptr<QFileDevice> FOwnedStream;
    QIODevice *FStream = nullptr;
    QString FName;                  // for error messages
    const TEncoding *FEncoding = nullptr;
    int FBufferGranularity = 1;
    int FLineIndex = 0;
    bool FStreamIsEmpty = false;
    int FPreambleLength = 0;
    QByteArray FBuffer;             // the unread window; size() = bytes held
    qsizetype FBufferSize = 0;      // initial window size and growth step (even)
    qsizetype FWindow = 0;          // current window size
    qsizetype FBufferIndex = 0;
    qint64 FFileSize = 0;
    qint64 FBytesRead = 0;
    qint64 FMaxPieceBytes = 0;
    bool FLastPieceUnclosed = false;
    QByteArray FLineCR;             // CR and LF in the reader's encoding
    QByteArray FLineLF;
};

// A buffered byte writer for export and text files.
//
// Without Append (or when the file does not exist yet) the output goes to a new
// file that replaces the named one only at Close(): an export that fails half
// way never destroys the file that was there. With Append and an existing file
// the bytes are added at its end in place.
//
// Small writes are gathered into writes of nearly the buffer size; a write at
// least as large as the buffer goes straight through after what is held.
//
// Close() flushes and completes the file and raises EWriteError when that fails
// (a full disk): callers must call it, so that a failed write is never taken
// for success. The destructor of a writer that was not closed writes what it
// can when appending and drops the new file otherwise, raising nothing.
//
// With OwnerOnly a new file is readable and writable by its owner alone from
// its first byte on (an appended file keeps its permissions).
//
// Raises EFCreateError / EFOpenError from the constructor and EWriteError from
// Write, Flush and Close, naming the system's reason. One thread at a time.
class TOLBufferedWriter
{
public:
    TOLBufferedWriter(const QString &Filename, bool Append, int BufferSizeInBytes, bool OwnerOnly = false);
    ~TOLBufferedWriter();

    TOLBufferedWriter(const TOLBufferedWriter &) = delete;
    TOLBufferedWriter &operator=(const TOLBufferedWriter &) = delete;

    void Write(QByteArrayView InputBuffer);
    void Flush();
    void Close();

    // Bytes held in the buffer, not yet written to the file.
    int BytesHeld() const noexcept { return FBufPos; }

private:
    void writeThrough(QByteArrayView bytes);

    QString FFilename;
    std::unique_ptr<QFileDevice> FileStream;
    QByteArray FByteBuffer;
    int FBufPos = 0;
    int FBufferSize = 0;
    bool FClosed = false;
    bool FFailed = false;           // a write failed: nothing more is written
};
