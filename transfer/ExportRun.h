#pragma once

#include "transfer/Tranvex.h"

#include "core/io/DelimQualifyRule.h"
#include "db/access/ZQuery.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <optional>
#include <utility>
#include <vector>

class TEncoding;
class TOLBufferedWriter;

namespace Tranvex {

// One export, from the delimiters to the summary, as named steps:
//   set-up        DecodeDelimiters, Begin, OpenQuery
//   the file      WriteFile opens the new file and writes the preamble, the
//                 header (WriteHeader) and the rows (WriteRows); each line is
//                 built by AddValue and written by WriteLine. In UTF-8 the
//                 values go into the line as bytes (AddBytes, WriteBytes):
//                 no text is widened to UTF-16 and encoded back.
//   the ending    Report (the summary), Fail (an error after the start)
//
// Threads and errors are those of TTranvex::RunExport, which makes one
// object for one run; Run is called once. The object reports through its
// engine and fills the engine's count and error message.
class TTranvex::TExportRun
{
public:
    TExportRun(TTranvex &engine, TZConnection &session, const TTranvexOptions &options);
    ~TExportRun();
    TExportRun(const TExportRun &) = delete;
    TExportRun &operator=(const TExportRun &) = delete;

    // False when the delimiter names do not decode; true once the query
    // opened; raises after reporting any later error.
    bool Run();

private:
    bool DecodeDelimiters();
    void Begin();
    void OpenQuery();
    void WriteFile();
    void WriteHeader(TOLBufferedWriter &writer);
    void WriteRows(TOLBufferedWriter &writer);
    void WriteRowsAsBytes(TOLBufferedWriter &writer);
    void AddValue(const QString &text, bool quote);
    void WriteLine(TOLBufferedWriter &writer, int row);
    void AddBytes(QByteArrayView value, bool wholeRecord);
    void WriteBytes(TOLBufferedWriter &writer);
    bool RowDone();
    void Report();
    void Fail(const std::exception_ptr &error);

    TTranvex &FEngine;
    TZConnection &FSession;
    const TTranvexOptions &FOptions;

    bool FQualified = false;
    QString FQualifier;
    QString FDoubled;
    std::optional<TDelimQualifyRule> FRule;

    TZQuery FQuery;
    QElapsedTimer FTimer;
    bool FOpened = false;
    bool FCancelled = false;
    int FWritten = 0;

    // The result's column types, and which of them hold bytes.
    std::vector<TFieldType> FTypes;
    std::vector<bool> FBinary;

    const TEncoding *FEncoding = nullptr;
    QByteArray FRecordEnd;
    // One line of text at a time, its values joined as they come; where each
    // value lies in it names the column of a character the encoding cannot
    // hold.
    QString FLine;
    std::vector<std::pair<qsizetype, qsizetype>> FSpans;
    // The line as bytes when the encoding is UTF-8, the value being added,
    // and the delimiter and qualifier in UTF-8.
    bool FAsBytes = false;
    QByteArray FBytes;
    QByteArray FValue;
    int FValues = 0;
    QByteArray FFieldDelimBytes;
    char FQualifierByte = 0;
};

} // namespace Tranvex
