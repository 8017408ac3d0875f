/*
 * Runs one transfer operation at a time on an engine object: an import, an export or a single SQL
 * command. Each entry point resets its counts, opens the log, does the work and closes the log;
 * import and export hand the work to a run object that gets the engine, while RunSQL executes its
 * statement itself. Messages pass through SendFeedback, which writes to the open log and then
 * raises the feedback event. FLogError is shared state that stops log writing until openLog clears
 * it.
 */
#include "transfer/Tranvex.h"

#include "core/format/NumberFormat.h"
#include "core/io/EncodingMngr.h"
#include "core/log/LogFile.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "sql/SQLUtils.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"
#include "transfer/RunErrors.h"
#include "transfer/TranvexOptions.h"

#include <QElapsedTimer>

#include <algorithm>

namespace Tranvex {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// --- the engine object -------------------------------------------------------

TTranvex::TTranvex(const TFormatSettings &settings)
    : FSettings(settings)
{
}

TTranvex::~TTranvex() = default;

bool TTranvex::IsCancelled() const
{
    // Without a token the answer is false, so a caller that sets none gets a run that is not
    // cancelled.
    return CancelToken && CancelToken->load();
}

void TTranvex::SendFeedback(const QString &text, TFeedbackType type)
{
    // Once a line could not be written the log ends there: a later line
    // (space freed meanwhile) would hide the gap.
    bool logFailed = false;
    // A non-empty FLogError skips AddLine, so logFailed becomes true in the call where the write
    // failed and the warning below is not repeated for later lines.
    if (FLogFile && !FLogFile->LogFilename().isEmpty() && FLogError.isEmpty()
        && !FLogFile->AddLine(text, true)) {
        FLogError = FLogFile->ErrorMessage();
        logFailed = true;
    }
    if (OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(type, text, 0, nullptr));
    // Raised directly instead of through SendFeedback, because the log can no longer take the
    // line. It follows the message that could not be logged, which the listener has already
    // received.
    if (logFailed && OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(
                                         fbWarning,
                                         QStringLiteral("The log could not be written from this point on: ")
                                             + FLogError,
                                         0, nullptr));
}

void TTranvex::SendProgress(const QString &text, quint32 tag)
{
    // Progress goes to the listener alone and leaves no line in the log.
    if (OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(fbProgress, text, tag, nullptr));
}

void TTranvex::openLog(const TTranvexOptions &options)
{
    FLogError.clear();
    FLogFile = std::make_unique<TLogFile>(options.FLogFilename, options.FLogAppend, true, TEncoding::ANSI(), true, 0,
                                          FSettings);
}

void TTranvex::closeLog()
{
    FLogFile.reset();
}

QString TTranvex::formatCount(qint64 count) const
{
    // The conversion to double is exact for counts up to 2^53.
    return FloatToStrF(double(count), ffNumber, 18, 0, FSettings);
}

// 500 records in 2 seconds give a rate of 250; a time of zero gives a rate of 0 instead of a
// division by zero.
QString TTranvex::formatRate(double seconds, double records) const
{
    return QStringLiteral("Seconds: %1  Records per sec: %2")
        .arg(FloatToStrF(seconds, ffFixed, 18, 1, FSettings),
             FloatToStrF(seconds > 0 ? records / seconds : 0.0, ffNumber, 18, 2, FSettings));
}

// Columns and parameters are collected in one pass, so both lists keep the same order: table t
// with column a bound as p1 and b as p2 gives INSERT INTO t (a,b) VALUES (:p1,:p2). Table and
// column names go in as they are, so they must already be quoted where needed.
QString TTranvex::BuildInsertStatement(const QString &ATableSqlName, const QList<TBindInfo> &ABindList)
{
    QStringList columns, binds;
    for (const TBindInfo &bind : ABindList) {
        columns.append(bind.ColumnSqlName);
        binds.append(QLatin1Char(':') + bind.BindName);
    }
    return QStringLiteral("INSERT INTO ") + ATableSqlName + QStringLiteral(" (") + columns.join(QLatin1Char(','))
        + QStringLiteral(") VALUES (") + binds.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool ContainsAnySpecial(const QString &AValue, const QStringList &AList)
{
    // Empty entries are skipped because every string contains the empty string, and one blank
    // entry would make each value match.
    return std::any_of(AList.begin(), AList.end(),
                       [&](const QString &text) { return !text.isEmpty() && AValue.contains(text); });
}

// --- import ------------------------------------------------------------------

bool TTranvex::RunImport(TZConnection &ASession, TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FRecordsCommittedCount = 0;
    openLog(AOptions);
    // Created after openLog, so that what the run reports through the engine finds the log open.
    TImportRun run(*this, ASession, AOptions);
    const bool ok = run.Run();
    closeLog();
    return ok;
}

// --- export ------------------------------------------------------------------

bool TTranvex::RunExport(TZConnection &ASession, const TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FErrorMessage.clear();
    openLog(AOptions);
    TExportRun run(*this, ASession, AOptions);
    bool ok = false;
    try {
        ok = run.Run();
    } catch (...) {
        // The log is closed on this path too, and the caller still receives the original
        // exception.
        closeLog();
        throw;
    }
    closeLog();
    return ok;
}

// --- command -----------------------------------------------------------------

QString CommandStatementText(const QString &AStatement)
{
    QString text = AStatement.trimmed();
    // The normalised upper-case copy serves the keyword test alone; the statement returned keeps
    // its own case and layout. "begin x; end" gains a semicolon, while "select 1;" loses its own.
    const QString plain = NormalizeSQL(text, false, false, false, false, false).toUpper();
    // A block needs its final semicolon; a plain statement must not have one.
    // "BEGIN" alone (a transaction start) is no block.
    if (plain.startsWith(QLatin1String("DECLARE ")) || plain.startsWith(QLatin1String("BEGIN "))) {
        if (!text.endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
    } else if (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
    }
    return text;
}

// Unlike RunExport, this reports a failure through the return value: the handler stores the text
// in FErrorMessage, sends it as feedback and lets the method return false. A session connected
// here stays connected afterwards.
bool TTranvex::RunSQL(TZConnection &ASession, const TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FErrorMessage.clear();
    openLog(AOptions);
    SendFeedback(QString(), fbInfo);
    SendFeedback((FSpecFile.isEmpty() ? QStringLiteral("** Start SQL Command **")
                                      : QStringLiteral("** Start SQL Command Spec File: %1 **").arg(FSpecFile))
                     + kCrLf,
                 fbInfo);
    bool ok = false;
    TZQuery query;
    try {
        if (!ASession.connected())
            ASession.connect();
        query.setConnection(&ASession);
        query.setParamCheck(true);
        query.setSQL(CommandStatementText(AOptions.FCommandStatement));
        // Started after connecting and setting the SQL, so the time covers the execSQL call and
        // not the preparation before it.
        QElapsedTimer timer;
        timer.start();
        const qint64 affected = query.execSQL();
        const qint64 ms = timer.elapsed();
        // A negative result counts as no records: -1 is reported as 0.
        FRecordsAffectedCount = int(qMax<qint64>(affected, 0));
        SendFeedback(QStringLiteral("Command ran with no errors.  Affected %1 records.").arg(FRecordsAffectedCount),
                     fbInfo);
        // A command that took less than a millisecond gets no time line.
        if (ms > 0)
            SendFeedback(QStringLiteral("Seconds: ") + FloatToStrF(double(ms) / 1000.0, ffFixed, 18, 1, FSettings),
                         fbInfo);
        ok = true;
    } catch (...) {
        FErrorMessage = ExceptionText(std::current_exception());
        SendFeedback(QStringLiteral("SQL error: ") + FErrorMessage, fbInfo);
        SendFeedback(QStringLiteral("Command failed"), fbInfo);
    }
    // The query is declared outside the try block so that it is closed after success and failure
    // alike.
    query.close();
    closeLog();
    return ok;
}

} // namespace Tranvex
