#pragma once

#include "core/format/FormatSettings.h"
#include "db/WorkerFeedback.h"
#include "db/access/ZTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

class TLogFile;
class TZConnection;
class TZQuery;

namespace Tranvex {

class TDelimRecordReader;
class TTranvexOptions;
class TTranvex;

// Receives each feedback of a run and owns it from then on. Called on the
// thread that runs the engine.
using TTranvexFeedbackEvent = std::function<void(TTranvex *Sender, std::unique_ptr<TFeedback> Feedback)>;

// One imported file column: which field of a record, the parameter it goes
// to ("B" + the file column index) and the destination column it fills.
struct TBindInfo
{
    int FileColumnIndex = 0;
    QString BindName;
    QString TableColumnName;      // as the table information names it
    QString ColumnSqlName;        // quoted by the connection's rules where needed
    QString DatatypeName;
    QString BindFormatString;     // date, time or timestamp format; empty for none
    TZSQLType ZSQLType = stUnknown;
    int ParamIndex = -1;          // position among the statement's parameters
};

// The transfer engine: one object runs one import, export or SQL command on a
// session connection and reports each step as a TFeedback through
// OnTranvexFeedbackEvent and, when the specification names a log file, as a
// time-stamped line there.
//
// Threads: a run uses the connection itself (not a query manager's queue) on
// the calling thread; nothing else may use the connection meanwhile. An
// import reads and converts its file on a thread of its own, a few hundred
// records ahead of those being sent; the run starts and ends that thread.
// CancelToken may be set from any thread; the import tests it after binding
// each record and after each pass of its loop, the export after opening its
// query and after each row. The format settings are a copy taken where the
// object is made (the process-wide ones belong to the UI thread).
//
// Transactions: an import on an auto-commit session runs in a transaction of
// its own (on SQLite one that takes the write lock as it begins, so that it
// waits for another session's lock for the busy time-out) and commits every
// FRecordsBeforeCommit records (the first commit after
// FRecordsBeforeCommit - 1) and at the end. No run leaves a transaction
// open: a failure outside the record loop rolls back what the run began
// (a "Delete existing data" deletion among it) and says so; a failing record
// on PostgreSQL rolls back to the last commit (a failed statement aborts the
// server's transaction). The deletion and the records up to the first commit
// point are one unit: a run that a record error stops before that point
// rolls them back together and says so, so the table is as it was. A
// connection lost during a commit leaves that commit's records of unknown
// outcome: they are not counted as committed, and the log names them as
// possibly applied. Records go to the server in batches of the one
// prepared statement (on PostgreSQL a hundred rows to a statement, so a
// statement-level trigger fires once per hundred rows); what lands, the
// commit points, the counts and the messages are those of a run that sends
// one record at a time.
//
// Errors: runs raise nothing except RunExport after its query opened (the
// export error is reported and raised again, as the worker expects).
class TTranvex
{
public:
    explicit TTranvex(const TFormatSettings &settings = FormatSettings());
    ~TTranvex();
    TTranvex(const TTranvex &) = delete;
    TTranvex &operator=(const TTranvex &) = delete;

    // Imports the file into the table. True when the run set up and no
    // record failed. With auto-commit on a PostgreSQL session it turns
    // AOptions.FAllowErrors off. The last progress feedback carries 100 when
    // the run got through the file, else the progress it had reached; a run
    // that an error ended says "Import failed." last.
    bool RunImport(TZConnection &ASession, TTranvexOptions &AOptions);
    // Writes the rows of the export query to the export file, through a
    // temporary file that replaces the target only when every row is
    // written: after an error or a cancel the target is as it was. False when
    // the delimiter names do not decode (nothing is opened); true once the
    // query opened, also when cancelled; raises after reporting any later
    // error. Rows are read forward, one fetch batch held at a time. With a
    // qualifier, a value or column name is qualified when the options ask
    // for all to be, or when the reader needs it (TDelimQualifyRule).
    bool RunExport(TZConnection &ASession, const TTranvexOptions &AOptions);
    // Runs the command; true when it ran. A failure is reported, not raised.
    bool RunSQL(TZConnection &ASession, const TTranvexOptions &AOptions);

    // "INSERT INTO <table> (<columns>) VALUES (:B0,...)" with the column names
    // as given (already quoted where needed).
    static QString BuildInsertStatement(const QString &ATableSqlName, const QList<TBindInfo> &ABindList);

    TTranvexFeedbackEvent OnTranvexFeedbackEvent;
    QString FSpecFile;
    const std::atomic_bool *CancelToken = nullptr;

    // Decoded delimiters of the current run.
    QString RecDelimStr;
    QString FieldDelimStr;
    QChar FieldQualifierChr;

    int FRecordsAffectedCount = 0;
    int FRecordsFailedCount = 0;
    // Rows the last import really committed.
    int FRecordsCommittedCount = 0;
    QString FErrorMessage;
    // Why the log file of the last run could not be written, from the line
    // where that began (the run then said so in a warning); empty when it
    // was written whole or none was asked for.
    QString FLogError;

private:
    class TExportRun;
    class TImportRun;

    bool IsCancelled() const;
    void SendFeedback(const QString &text, TFeedbackType type);
    void SendProgress(const QString &text, quint32 tag);
    void openLog(const TTranvexOptions &options);
    void closeLog();
    QString formatCount(qint64 count) const;
    QString formatRate(double seconds, double records) const;

    TFormatSettings FSettings;
    std::unique_ptr<TLogFile> FLogFile;
};

// The text a command run executes: trimmed; a PL/SQL block (its first word,
// after comments, DECLARE or BEGIN followed by more) gets a final ";" when it
// lacks one; any other statement loses one final ";". Raises the literal and
// comment errors of NormalizeSQL.
QString CommandStatementText(const QString &AStatement);

// True when any non-empty string of AList occurs in AValue.
bool ContainsAnySpecial(const QString &AValue, const QStringList &AList);

} // namespace Tranvex
