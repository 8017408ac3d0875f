#pragma once

#include "core/format/DateTimeFormat.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class TEncoding;

// A text file that grows by appended text in one encoding: the spool file of
// scripts and the log of an import or export run.
//
// The file is opened lazily, on TestOpen or the first Add. When it exists and
// starts with a byte-order mark, that mark's encoding is used instead of the
// requested one if `append` or `matchEncodingOfExistingFile` is set. Without
// `append` the first open replaces the file (writing the encoding's preamble);
// every later open of the same object appends, so that a file that is not
// kept open still collects every line. With `append`, a missing file is
// created with the preamble. Missing folders are created.
//
// While an object has its file open, no other writer may open it (another
// object, the other program): its open fails, and with `append` false it
// replaces nothing.
//
// Nothing here raises for file problems: operations return false and keep
// the reason in ErrorMessage(). A text the disk takes only in part (a full
// disk) is taken back, so that the file ends with whole texts. Text the
// encoding cannot hold (only "ANSI" can fail) is refused the same way rather
// than written changed.
// One object belongs to one thread.
class TIncrementalTextFile
{
public:
    // Touches no file. A null encoding means "ANSI". `maxFileSize` (bytes, 0
    // for none) makes TLogFile::AddLine move a full file aside.
    TIncrementalTextFile(const QString &fileName, bool append, bool keepOpen, const TEncoding *encoding,
                         bool matchEncodingOfExistingFile, int maxFileSize = 0);
    virtual ~TIncrementalTextFile();

    const QString &LogFilename() const { return FFilename; }
    bool Append() const { return FAppend; }
    bool KeepOpen() const { return FKeepOpen; }
    int MaxFileSize() const { return FMaxFileSize; }
    const TEncoding *Encoding() const { return FEncoding; }
    bool MatchEncodingOfExistingFile() const { return FMatchEncodingOfExistingFile; }
    const QString &ErrorMessage() const { return FErrorMessage; }

    // Opens the file (closing it again unless KeepOpen). False when it cannot.
    bool TestOpen();
    // Appends the text, encoded, without a line break. False for an empty file
    // name or a failure.
    virtual bool Add(const QString &message);
    // Add of the text followed by CR LF.
    virtual bool AddLine(const QString &message);

protected:
    void close();

private:
    bool open();
    bool appendWhole(const QByteArray &bytes, QString &reason);

    QString FFilename;
    bool FAppend;
    bool FKeepOpen;
    std::unique_ptr<QFile> FFileStream;
    int FMaxFileSize;
    const TEncoding *FEncoding;
    bool FMatchEncodingOfExistingFile;
    QString FErrorMessage;
    bool FOpenedBefore = false;
};

// An incremental text file whose lines may carry the local date and time.
class TLogFile : public TIncrementalTextFile
{
public:
    // As TIncrementalTextFile; time stamps use the short date and long time
    // formats of `settings` (the process-wide ones may be read on the UI
    // thread only: a worker passes its copy).
    TLogFile(const QString &fileName, bool append, bool keepOpen, const TEncoding *encoding,
             bool matchEncodingOfExistingFile, int maxFileSize = 0,
             const TFormatSettings &settings = FormatSettings());
    using TIncrementalTextFile::AddLine;

    // The line, preceded by the date and time (the user's short date and long
    // time formats) and a blank when `showTime`, then CR LF. False for an
    // empty file name (no file is touched) or a failure.
    bool AddLine(const QString &message, bool showTime);

    // The clock of the time stamps (the system clock when empty); for tests.
    void setClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

private:
    void moveAsideWhenFull();

    TDateTimeFormat FStampFormat;
    std::function<QDateTime()> FClock;
};
