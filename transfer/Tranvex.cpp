#include "transfer/Tranvex.h"

#include "core/format/NumberFormat.h"
#include "core/io/DelimQualifyRule.h"
#include "core/io/EncodingMngr.h"
#include "core/io/StreamUtils.h"
#include "core/log/LogFile.h"
#include "db/IdentifierRules.h"
#include "db/ZDBStruct.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZValueConverter.h"
#include "sql/SQLUtils.h"
#include "transfer/DelimUtils.h"
#include "transfer/TranvexOptions.h"
#include "transfer/TransferTable.h"

#include <QElapsedTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Tranvex {

namespace {

constexpr int kReaderBufferSize = 32768;
constexpr int kExportBufferSize = 32768;
// Records sent to the server together: large enough to hide the round trip,
// small enough that a batch's answers fit the socket buffers.
constexpr int kBatchRows = 1000;
constexpr qint64 kProgressMs = 250;
const QString kCrLf = QStringLiteral("\r\n");

bool IsPostgres(const TZConnection &conn)
{
    return conn.protocol().startsWith(QLatin1String("postgresql"), Qt::CaseInsensitive);
}

// The text of a failure as a record's error line shows it: trimmed, and of a
// PostgreSQL server message only the first line (the server adds detail,
// hint and context lines).
QString RecordErrorText(const std::exception_ptr &error, bool postgres, bool *lost)
{
    *lost = false;
    try {
        std::rethrow_exception(error);
    } catch (const EZSQLConnectionLost &e) {
        *lost = true;
        const QString text = e.message().trimmed();
        return postgres ? text.section(QLatin1Char('\n'), 0, 0).trimmed() : text;
    } catch (const EZSQLException &e) {
        const QString text = e.message().trimmed();
        return postgres ? text.section(QLatin1Char('\n'), 0, 0).trimmed() : text;
    } catch (const Exception &e) {
        return e.message().trimmed();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).trimmed();
    }
}

QString ExceptionText(const std::exception_ptr &error)
{
    bool lost = false;
    return RecordErrorText(error, false, &lost);
}

// A mapped name only finds a column: exactly, else the one column that
// matches it ignoring case.
TDBColumnInfo &FindColumn(const TDBTableInfo &info, const QString &name)
{
    TDBColumnInfo *column = nullptr;
    if (info.TryGetColumn(name, column))
        return *column;
    TDBColumnInfo *found = nullptr;
    for (int i = 0; i < info.ColCount(); ++i) {
        TDBColumnInfo &c = info.Column(i);
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                return info.ColumnFromName(name);   // ambiguous: the exact look-up's error
            found = &c;
        }
    }
    return found ? *found : info.ColumnFromName(name);
}

const QString kRolledBack = QStringLiteral("Changes of this import were rolled back.");

// The records of a commit whose answer never came.
struct TUnknownCommit
{
    int Records;
    int FirstRecord;
    int LastRecord;
    bool WithDeletion;
};

// The first line of a multi-line text, for messages.
QString Elided(const QString &value)
{
    return value.size() > 30 ? value.left(30) + QStringLiteral("...") : value;
}

} // namespace

// --- the engine object -------------------------------------------------------

TTranvex::TTranvex(const TFormatSettings &settings)
    : FSettings(settings)
{
}

TTranvex::~TTranvex() = default;

bool TTranvex::IsCancelled() const
{
    return CancelToken && CancelToken->load();
}

void TTranvex::SendFeedback(const QString &text, TFeedbackType type)
{
    if (FLogFile)
        FLogFile->AddLine(text, true);
    if (OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(type, text, 0, nullptr));
}

void TTranvex::SendProgress(const QString &text, quint32 tag)
{
    if (OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(fbProgress, text, tag, nullptr));
}

void TTranvex::openLog(const TTranvexOptions &options)
{
    FLogFile = std::make_unique<TLogFile>(options.FLogFilename, options.FLogAppend, true, TEncoding::ANSI(), true, 0,
                                          FSettings);
}

void TTranvex::closeLog()
{
    FLogFile.reset();
}

QString TTranvex::formatCount(qint64 count) const
{
    return FloatToStrF(double(count), ffNumber, 18, 0, FSettings);
}

QString TTranvex::formatRate(double seconds, double records) const
{
    return QStringLiteral("Seconds: %1  Records per sec: %2")
        .arg(FloatToStrF(seconds, ffFixed, 18, 1, FSettings),
             FloatToStrF(seconds > 0 ? records / seconds : 0.0, ffNumber, 18, 2, FSettings));
}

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
    return std::any_of(AList.begin(), AList.end(),
                       [&](const QString &text) { return !text.isEmpty() && AValue.contains(text); });
}

// --- import ------------------------------------------------------------------

namespace {

// The conversion of one bound column's texts: its field type and the edit
// formats with the column's own format applied.
struct TBindConversion
{
    TFieldType FieldType = ftUnknown;
    bool Text = false;
    TZFormats Formats;
    QString AppliedFormat;   // empty when the column's format is not applied
    std::unique_ptr<TZTextParser> Parser;   // the formats compiled, for a column that is not text
};

TBindConversion MakeConversion(const TBindInfo &bind, const TZFormats &base)
{
    TBindConversion c;
    c.FieldType = fieldTypeOfSqlType(bind.ZSQLType);
    c.Text = isTextSqlType(bind.ZSQLType) || bind.ZSQLType == stUnknown;
    c.Formats = base;
    const QString format = bind.BindFormatString.trimmed();
    if (format.isEmpty())
        return c;
    switch (bind.ZSQLType) {
    case stDate:
        c.Formats.editDate.format = bind.BindFormatString;
        c.AppliedFormat = bind.BindFormatString;
        break;
    case stTime:
        c.Formats.editTime.format = bind.BindFormatString;
        c.AppliedFormat = bind.BindFormatString;
        break;
    case stTimestamp: {
        // Only a format with a date and a time part, split at its first blank
        // (the date part keeps the blank).
        const qsizetype blank = bind.BindFormatString.indexOf(QLatin1Char(' '));
        if (!format.contains(QLatin1Char(' ')) || blank < 0)
            break;
        c.Formats.editTimestamp.datePartFormat = bind.BindFormatString.left(blank + 1);
        c.Formats.editTimestamp.timePartFormat = bind.BindFormatString.mid(blank + 1);
        c.Formats.editTimestamp.format = bind.BindFormatString;
        c.AppliedFormat = bind.BindFormatString;
        break;
    }
    default:
        break;
    }
    return c;
}

void CompileConversion(TBindConversion &c)
{
    if (!c.Text)
        c.Parser = std::make_unique<TZTextParser>(c.FieldType, c.Formats);
}

// What the reader found, in file order: a record's row or its conversion
// error, a record it could not read, the step to the next record.
struct TFeedItem
{
    enum TKind { Row, BindError, ReadError, Advanced, Fatal };
    TKind Kind = Row;
    int Record = 0;             // Row, BindError, ReadError: the record's ordinal
    int Line = 0;               // and the line where it begins
    std::exception_ptr Error;   // BindError, ReadError, Fatal
    bool EndsReading = false;   // ReadError
    int RecordIndex = 0;        // Advanced: the reader's RecordIndex after the step
    bool Eof = false;           // Advanced: no record after it
    qint64 BytesRead = 0;       // Advanced

    static TFeedItem Of(TKind kind, int record = 0, int line = 0, std::exception_ptr error = nullptr)
    {
        TFeedItem item;
        item.Kind = kind;
        item.Record = record;
        item.Line = line;
        item.Error = std::move(error);
        return item;
    }
};

struct TFeedChunk
{
    std::vector<TFeedItem> Items;
    TZRowCache Rows;            // one row per Row item, in order
};

// Reads the records and converts their values on a thread of its own, a few
// chunks ahead of the thread that sends them. From construction to
// destruction the reader and the bind function belong to that thread.
// Destruction stops it and waits for it. Next() is for one thread.
class TRecordFeed
{
public:
    using TBind = std::function<void(IZRowWriter &row, int record, int line)>;

    TRecordFeed(TDelimRecordReader &reader, TBind bind, int columns)
        : FReader(reader), FBind(std::move(bind)), FColumns(columns), FThread([this] { Run(); })
    {
    }

    ~TRecordFeed()
    {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
    }

    TRecordFeed(const TRecordFeed &) = delete;
    TRecordFeed &operator=(const TRecordFeed &) = delete;

    // The next chunk, once it is ready; nullptr after the last.
    std::unique_ptr<TFeedChunk> Next()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return !FReady.empty() || FDone; });
        if (FReady.empty())
            return nullptr;
        std::unique_ptr<TFeedChunk> chunk = std::move(FReady.front());
        FReady.pop_front();
        FChanged.notify_all();
        return chunk;
    }

private:
    static constexpr int kChunkRecords = 256;
    static constexpr size_t kChunksAhead = 8;

    bool Stopping()
    {
        std::lock_guard lock(FMutex);
        return FStop;
    }

    void Run()
    {
        bool ended = false;
        while (!ended && !Stopping()) {
            auto chunk = std::make_unique<TFeedChunk>();
            chunk->Rows.reset(FColumns);
            chunk->Items.reserve(size_t(kChunkRecords) * 2);
            try {
                for (int k = 0; k < kChunkRecords && !ended; ++k) {
                    const int record = FReader.RecordIndex();
                    const int line = FReader.RecordLine();
                    IZRowWriter &row = chunk->Rows.beginRow();
                    try {
                        FBind(row, record, line);
                        chunk->Rows.commitRow();
                        chunk->Items.push_back(TFeedItem::Of(TFeedItem::Row, record, line));
                    } catch (const Exception &) {
                        chunk->Rows.discardRow();
                        chunk->Items.push_back(TFeedItem::Of(TFeedItem::BindError, record, line, std::current_exception()));
                    }
                    for (;;) {
                        try {
                            FReader.NextRecord();
                            break;
                        } catch (const ERecordReadError &e) {
                            TFeedItem failed = TFeedItem::Of(TFeedItem::ReadError, FReader.RecordIndex(), e.Line(),
                                                             std::current_exception());
                            failed.EndsReading = e.EndsReading();
                            chunk->Items.push_back(failed);
                            if (e.EndsReading()) {
                                ended = true;
                                break;
                            }
                        }
                    }
                    if (ended)
                        break;
                    TFeedItem step = TFeedItem::Of(TFeedItem::Advanced);
                    step.RecordIndex = FReader.RecordIndex();
                    step.Eof = FReader.Eof();
                    step.BytesRead = FReader.BytesRead();
                    chunk->Items.push_back(step);
                    ended = step.Eof;
                }
            } catch (...) {
                chunk->Rows.discardRow();
                chunk->Items.push_back(TFeedItem::Of(TFeedItem::Fatal, 0, 0, std::current_exception()));
                ended = true;
            }
            std::unique_lock lock(FMutex);
            FReady.push_back(std::move(chunk));
            FChanged.notify_all();
            FChanged.wait(lock, [this] { return FReady.size() < kChunksAhead || FStop; });
        }
        std::lock_guard lock(FMutex);
        FDone = true;
        FChanged.notify_all();
    }

    TDelimRecordReader &FReader;
    TBind FBind;
    int FColumns;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::unique_ptr<TFeedChunk>> FReady;
    bool FStop = false;
    bool FDone = false;
    std::thread FThread;   // last: it starts once the rest is in place
};

} // namespace

bool TTranvex::RunImport(TZConnection &ASession, TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FRecordsCommittedCount = 0;
    openLog(AOptions);
    QElapsedTimer overall;
    overall.start();

    int inserted = 0;
    int errors = 0;
    int committed = 0;
    int uncommitted = 0;      // inserted since the last commit
    int recordsRead = 0;      // ordinal of the last record the run finished with
    bool setupFailed = false;
    bool cancelled = false;
    bool transactionOpen = false;  // the run's work is in a transaction not yet ended
    bool ownTransaction = false;   // the run began it on an auto-commit session
    bool changed = false;          // the run changed data that is not committed
    bool deletionUncommitted = false;  // "Delete existing data" ran and is not committed
    bool lost = false;
    int lastCommitRecord = 0;      // the last record of the last commit
    quint32 lastPercent = 0;       // the progress last reported
    // A commit whose connection died: what it held may or may not be in the table.
    std::optional<TUnknownCommit> unknownCommit;

    std::unique_ptr<TDelimRecordReader> reader;
    TZQuery query;
    const bool postgres = IsPostgres(ASession);

    auto commitWork = [&] {
        try {
            ASession.commit();
        } catch (const EZSQLConnectionLost &) {
            // The server may have applied the commit before the answer was
            // lost: these records are neither committed nor lost for sure.
            unknownCommit = TUnknownCommit{uncommitted, lastCommitRecord + 1, recordsRead, deletionUncommitted};
            lost = true;
            transactionOpen = false;
            uncommitted = 0;
            changed = false;
            throw;
        }
        committed += uncommitted;
        uncommitted = 0;
        changed = false;
        deletionUncommitted = false;
        lastCommitRecord = recordsRead;
    };
    // Rolls back the work since the last commit; says so when that took
    // back the deletion of the table's data.
    auto rollbackWork = [&] {
        ASession.rollback();
        uncommitted = 0;
        changed = false;
        if (std::exchange(deletionUncommitted, false))
            SendFeedback(kRolledBack, fbInfo);
    };

    try {
        RecDelimStr = DecodeDelimiter(AOptions.FRecordDelimiter);
        FieldDelimStr = DecodeDelimiter(AOptions.FFieldDelimiter);
        FieldQualifierChr = DecodeQualifier(AOptions.FFieldQualifier);

        if (!ASession.connected())
            ASession.connect();
        query.setConnection(&ASession);
        query.setParamCheck(true);

        SendFeedback(QString(), fbInfo);
        SendFeedback((FSpecFile.isEmpty() ? QStringLiteral("** Start Import **")
                                          : QStringLiteral("** Start Import Spec File: %1 **").arg(FSpecFile))
                         + kCrLf,
                     fbInfo);

        // The run's work goes into a transaction that it ends itself: commits
        // at the commit points the transfer's settings give, a rollback on failure.
        ownTransaction = ASession.autoCommit();
        if (ownTransaction) {
            // A failed statement aborts a PostgreSQL transaction: nothing after
            // it could be imported.
            if (postgres)
                AOptions.FAllowErrors = false;
            ASession.startTransaction();
        }
        transactionOpen = true;

        // The destination is resolved before anything changes; the statements
        // name it and its columns as the server stores them.
        const TTransferTable dest = ResolveTransferTable(ASession, AOptions.FImportTable);

        if (AOptions.FImportTableTruncate) {
            const QString sql = QStringLiteral("DELETE FROM ") + dest.SqlName;
            try {
                changed = true;
                deletionUncommitted = true;
                ASession.executeDirect(sql);
            } catch (const EZSQLConnectionLost &) {
                throw;
            } catch (const Exception &e) {
                throw Exception(QStringLiteral("SQL Error: ") + sql.trimmed() + QStringLiteral(" failed: ")
                                + e.message());
            }
            SendFeedback(QStringLiteral("Deleting data for table %1").arg(AOptions.FImportTable), fbInfo);
        }

        SendFeedback(QStringLiteral("Importing Records into table %1 from file %2.")
                         .arg(AOptions.FImportTable, AOptions.FImportFilename),
                     fbInfo);

        reader = std::make_unique<TDelimRecordReader>(AOptions, kReaderBufferSize);
        if (const QString empty = reader->NoRecordsMessage(); !empty.isEmpty())
            throw Exception(empty);

        QList<TBindInfo> binds;
        if (AOptions.FColumnNameList.isEmpty()) {
            const int n = qMin(reader->FieldCount(), dest.Info->ColCount());
            for (int j = 0; j < n; ++j) {
                const TDBColumnInfo &column = dest.Info->Column(j);
                TBindInfo bind;
                bind.FileColumnIndex = j;
                bind.BindName = QStringLiteral("B%1").arg(j);
                bind.TableColumnName = column.Name;
                bind.DatatypeName = column.DatatypeName;
                bind.ZSQLType = column.ZSQLType;
                binds.append(bind);
            }
        } else {
            if (reader->FieldCount() < AOptions.FColumnNameList.size())
                throw Exception(QStringLiteral("** Error: Number of mapped fields exceeds number of fields in source "
                                               "file.  Please check the field map or the delimiters."));
            for (int j = 0; j < AOptions.FColumnNameList.size(); ++j) {
                const QString &name = AOptions.FColumnNameList.at(j);
                if (name.contains(QLatin1String("-IGNORE-")))
                    continue;
                const TDBColumnInfo &column = FindColumn(*dest.Info, name);
                TBindInfo bind;
                bind.FileColumnIndex = j;
                bind.BindName = QStringLiteral("B%1").arg(j);
                bind.TableColumnName = column.Name;
                bind.DatatypeName = column.DatatypeName;
                bind.ZSQLType = column.ZSQLType;
                if (j < AOptions.FColumnFormatList.size())
                    bind.BindFormatString = AOptions.FColumnFormatList.at(j);
                binds.append(bind);
            }
        }
        if (binds.isEmpty())
            throw Exception(QStringLiteral("No file column is mapped to a column of table %1.")
                                .arg(AOptions.FImportTable));
        for (TBindInfo &bind : binds)
            bind.ColumnSqlName = dest.Rules.QuoteIdentifierIfNeeded(bind.TableColumnName);

        query.setSQL(BuildInsertStatement(dest.SqlName, binds));
        std::vector<TBindConversion> conversions;
        for (TBindInfo &bind : binds) {
            TZParam &param = query.params().paramByName(bind.BindName);
            // A plain string goes as a Unicode string.
            const TZSQLType type = bind.ZSQLType == stString ? stUnicodeString : bind.ZSQLType;
            param.setDataType(fieldTypeOfSqlType(type));
            param.setSqlType(type);
            param.setParamType(ptInput);
            for (int i = 0; i < query.params().count(); ++i) {
                if (&query.params()[i] == &param)
                    bind.ParamIndex = i;
            }
            conversions.push_back(MakeConversion(bind, query.formats()));
            CompileConversion(conversions.back());
        }
        const int paramCount = query.params().count();
        const int perCommit = AOptions.FRecordsBeforeCommit;
        const int limit = AOptions.FRecordLimit;

        // Records bound but not yet sent, with their ordinals and lines.
        struct TPending
        {
            int Record;
            int Line;
        };
        // Rows before firstUnsent were sent; pending[i] is row firstUnsent + i.
        TZRowCache rows;
        rows.reset(paramCount);
        int firstUnsent = 0;
        std::vector<TPending> pending;
        pending.reserve(kBatchRows);
        const auto unsent = [&] { return rows.rowCount() - firstUnsent; };
        const auto dropRows = [&] {
            rows.clear();
            firstUnsent = 0;
            pending.clear();
        };

        // A record's failure: reported, counted; on PostgreSQL the work since
        // the last commit is rolled back. False when the loop must stop.
        auto recordFailed = [&](int record, int line, const std::exception_ptr &error) {
            bool connectionLost = false;
            const QString text = RecordErrorText(error, postgres, &connectionLost);
            ++errors;
            recordsRead = record;
            const QString message =
                QStringLiteral("  Import Error at record %1 (line %2): %3").arg(record).arg(line).arg(text);
            if (connectionLost) {
                lost = true;
                transactionOpen = false;
                uncommitted = 0;
                changed = false;
                SendFeedback(message, fbError);
                return false;
            }
            SendFeedback(message, fbInfo);
            if (postgres && transactionOpen) {
                AOptions.FAllowErrors = false;
                rollbackWork();
                // A session in manual mode begins its next transaction itself.
                transactionOpen = !ownTransaction;
            }
            return AOptions.FAllowErrors;
        };

        // Sends the bound records. Rows after a failing one are sent again
        // when errors are allowed, so each record has its own outcome.
        auto flush = [&] {
            while (unsent() > 0) {
                const TZBatchResult result = query.execBatch(rows, firstUnsent, true);
                inserted += result.done;
                uncommitted += result.done;
                if (result.done > 0) {
                    changed = true;
                    recordsRead = pending[size_t(result.done - 1)].Record;
                }
                if (!result.error)
                    break;
                const TPending failed = pending[size_t(result.done)];
                firstUnsent += result.done + 1;
                pending.erase(pending.begin(), pending.begin() + result.done + 1);
                if (!recordFailed(failed.Record, failed.Line, result.error)) {
                    dropRows();
                    return false;
                }
            }
            dropRows();
            return true;
        };

        // A record's values into a row; raises the record's conversion error.
        auto bindRecord = [&](IZRowWriter &row, int record, int line) {
            for (size_t b = 0; b < size_t(binds.size()); ++b) {
                const TBindInfo &bind = binds.at(qsizetype(b));
                const TBindConversion &conv = conversions[b];
                const QString v = reader->GetField(bind.FileColumnIndex);
                if (v == QLatin1String("[null]") || (v.isEmpty() && !conv.Text)) {
                    row.setNull(bind.ParamIndex);
                } else if (conv.Text) {
                    row.setUtf16(bind.ParamIndex, reinterpret_cast<const char16_t *>(v.utf16()), v.size());
                } else {
                    try {
                        conv.Parser->write(v, row, bind.ParamIndex);
                    } catch (const EZConversionError &) {
                        QString what;
                        switch (bind.ZSQLType) {
                        case stDate:
                            what = QStringLiteral("Could not convert date. Make sure to use a compatible format.");
                            break;
                        case stTime:
                            what = QStringLiteral("Could not convert time. Make sure to use a compatible format.");
                            break;
                        case stTimestamp:
                            what = QStringLiteral("Could not convert datetime. Make sure to use a compatible format.");
                            break;
                        default:
                            break;
                        }
                        const QString where =
                            QStringLiteral("RecNum: %1  Line: %2  Column: %3").arg(record).arg(line).arg(bind.TableColumnName);
                        if (!what.isEmpty()) {
                            QString text = what + kCrLf + where + QStringLiteral("  Value: ") + v;
                            if (!conv.AppliedFormat.isEmpty())
                                text += QStringLiteral("  Format: ") + conv.AppliedFormat;
                            throw Exception(text);
                        }
                        throw Exception(QStringLiteral("Could not convert data. Make sure it is compatible with the column type.")
                                        + kCrLf + where + QStringLiteral("  Value: \"") + Elided(v) + QLatin1Char('"'));
                    }
                }
            }
        };

        QElapsedTimer progress;
        progress.start();
        if (!IsCancelled()) {
            const qint64 fileSize = reader->FileSize();
            // The records are read and converted on a thread of their own
            // while those before them are sent; this loop takes what it found
            // in file order and decides as if it had read each record itself.
            std::optional<TRecordFeed> feed;
            if (!reader->Eof())
                feed.emplace(*reader, bindRecord, paramCount);
            bool running = feed.has_value();
            while (running) {
                std::unique_ptr<TFeedChunk> chunk = feed->Next();
                if (!chunk)
                    break;
                int rowAt = 0;
                for (const TFeedItem &item : chunk->Items) {
                    if (item.Kind == TFeedItem::Fatal)
                        std::rethrow_exception(item.Error);
                    if (item.Kind == TFeedItem::Row) {
                        if (IsCancelled()) {
                            cancelled = true;
                            running = false;
                            break;
                        }
                        chunk->Rows.writeRow(rowAt++, rows.beginRow());
                        rows.commitRow();
                        pending.push_back(TPending{item.Record, item.Line});
                        if (unsent() >= kBatchRows && !flush()) {
                            running = false;
                            break;
                        }
                        continue;
                    }
                    if (item.Kind == TFeedItem::BindError) {
                        if (!flush() || !recordFailed(item.Record, item.Line, item.Error)) {
                            running = false;
                            break;
                        }
                        continue;
                    }
                    if (item.Kind == TFeedItem::ReadError) {
                        // A record that cannot be read is a failing record.
                        if (!flush() || !recordFailed(item.Record, item.Line, item.Error) || item.EndsReading) {
                            running = false;
                            break;
                        }
                        continue;
                    }
                    // The reader moved on to the next record (or the end).
                    if (transactionOpen && perCommit > 0 && item.RecordIndex % perCommit == 0) {
                        if (!flush()) {
                            running = false;
                            break;
                        }
                        commitWork();
                        if (ownTransaction)
                            ASession.startTransaction();
                    }
                    if (limit > 0 && inserted + unsent() >= limit) {
                        if (!flush()) {
                            running = false;
                            break;
                        }
                        if (inserted >= limit) {
                            SendFeedback(QStringLiteral("Stopping after %1 records as requested.").arg(limit), fbInfo);
                            running = false;
                            break;
                        }
                    }
                    if (progress.elapsed() >= kProgressMs) {
                        progress.restart();
                        if (OnTranvexFeedbackEvent) {
                            const quint32 percent = fileSize > 0
                                ? quint32(qBound(qint64(0), item.BytesRead * 100 / fileSize, qint64(100)))
                                : 0;
                            SendProgress(QStringLiteral("Progress - Loaded %1 records.").arg(inserted + unsent()),
                                         percent);
                            lastPercent = percent;
                        }
                    }
                    if (IsCancelled()) {
                        cancelled = true;
                        running = false;
                        break;
                    }
                    if (item.Eof) {
                        running = false;
                        break;
                    }
                }
            }
        } else {
            cancelled = true;
        }
        // Records bound before a stop count and are committed; but a run
        // that an error stops before its first commit point leaves the table
        // as it was: the deletion of its data goes back with those records.
        flush();
        const bool stoppedOnError = errors > 0 && !AOptions.FAllowErrors;
        if (transactionOpen && !lost) {
            if (stoppedOnError && deletionUncommitted)
                rollbackWork();
            else
                commitWork();
            transactionOpen = false;
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        setupFailed = true;
        SendFeedback(ExceptionText(error), fbError);
        // Nothing the run began survives a failure outside its records.
        if (transactionOpen && ASession.connected()) {
            try {
                ASession.rollback();
                if (changed || uncommitted > 0)
                    SendFeedback(kRolledBack, fbInfo);
            } catch (...) {
                SendFeedback(ExceptionText(std::current_exception()), fbError);
            }
        }
        uncommitted = 0;
        transactionOpen = false;
    }

    FRecordsAffectedCount = inserted;
    FRecordsFailedCount = errors;
    FRecordsCommittedCount = committed;
    const qint64 ms = overall.elapsed();
    // A run that an error ended (or a cancel) did not get through the file:
    // the progress stays where it was.
    const bool stopped = setupFailed || lost || cancelled || (errors > 0 && !AOptions.FAllowErrors);
    SendProgress(QString(), stopped ? lastPercent : 100);
    SendFeedback(QStringLiteral("Records Read: ") + formatCount(reader ? recordsRead : 0), fbInfo);
    SendFeedback(QStringLiteral("Records Commited: ") + formatCount(committed), fbInfo);
    if (unknownCommit && (unknownCommit->Records > 0 || unknownCommit->WithDeletion)) {
        SendFeedback(QStringLiteral("The connection was lost during a commit: the last commit of %1 records "
                                    "(records %2 to %3)%4 may or may not have been applied.")
                         .arg(formatCount(unknownCommit->Records), formatCount(unknownCommit->FirstRecord),
                              formatCount(unknownCommit->LastRecord),
                              unknownCommit->WithDeletion ? QStringLiteral(" with the deletion of the existing data")
                                                          : QString()),
                     fbWarning);
    }
    if (AOptions.FAllowErrors)
        SendFeedback(QStringLiteral("Records Rejected: ") + formatCount(errors), fbInfo);
    if (ms > 0)
        SendFeedback(formatRate(double(ms) / 1000.0, double(inserted + errors)), fbInfo);
    if (cancelled)
        SendFeedback(QStringLiteral("Import canceled by user."), fbInfo);
    else if (stopped)
        SendFeedback(QStringLiteral("Import failed."), fbInfo);
    query.close();
    closeLog();
    return errors == 0 && !setupFailed;
}

// --- export ------------------------------------------------------------------

namespace {

QString EncodingText(const TEncoding *encoding)
{
    if (encoding->kind() == TEncoding::Kind::ANSI)
        return QStringLiteral("ANSI (Windows-1252)");
    return EncodingToName(encoding);
}

// Worded as the export writers word it; row 0 is the header row.
[[noreturn]] void RaiseUnencodable(int row, int column, QStringView ch, const TEncoding *encoding)
{
    const char32_t code = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    const QString where = row > 0 ? QStringLiteral("Row %1, column %2").arg(row).arg(column)
                                  : QStringLiteral("Column name %1").arg(column);
    throw EEncodingError(QStringLiteral("%1: the character \"%2\" (U+%3) cannot be written in %4. Choose a Unicode "
                                        "encoding.")
                             .arg(where, ch.toString(),
                                  QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'),
                                  EncodingText(encoding)));
}

QString HexText(QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text(bytes.size() * 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QLatin1Char(digits[b >> 4]);
        *out++ = QLatin1Char(digits[b & 0xF]);
    }
    return text;
}

} // namespace

bool TTranvex::RunExport(TZConnection &ASession, const TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FErrorMessage.clear();
    openLog(AOptions);
    try {
        RecDelimStr = DecodeDelimiter(AOptions.FRecordDelimiter);
        FieldDelimStr = DecodeDelimiter(AOptions.FFieldDelimiter);
        FieldQualifierChr = DecodeQualifier(AOptions.FFieldQualifier);
    } catch (const Exception &e) {
        SendFeedback(QStringLiteral("Delimiter or qualifier conversion error: ") + e.message(), fbInfo);
        SendFeedback(QStringLiteral("Job Aborted."), fbInfo);
        closeLog();
        return false;
    }
    const bool qualified = !FieldQualifierChr.isNull();
    const QString qualifier = qualified ? QString(FieldQualifierChr) : QString();
    const QString doubled = qualifier + qualifier;
    const TDelimQualifyRule rule(FieldDelimStr, FieldQualifierChr, RecDelimStr);

    SendFeedback(QString(), fbInfo);
    SendFeedback((FSpecFile.isEmpty() ? QStringLiteral("** Start Export **")
                                      : QStringLiteral("** Start Export Spec File: %1 **").arg(FSpecFile))
                     + kCrLf,
                 fbInfo);
    SendFeedback(QStringLiteral("Exporting Records into file %1.").arg(AOptions.FExportFilename), fbInfo);

    bool result = false;
    bool cancelled = false;
    int written = 0;
    TZQuery query;
    query.name = QStringLiteral("zOlvarinDQz");
    QElapsedTimer timer;
    try {
        if (!ASession.connected())
            ASession.connect();
        query.setConnection(&ASession);
        // Nothing gives the export query values: a colon in it is its own.
        query.setParamCheck(false);
        // Rows come from the server one at a time, not as one whole result.
        query.properties().setValue(QStringLiteral("Streaming"), QStringLiteral("True"));
        QString sql = AOptions.FExportSQL.trimmed();
        if (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        query.setSQL(sql);
        timer.start();
        try {
            query.open();
        } catch (const Exception &e) {
            FErrorMessage = e.message();
            throw;
        }
        result = true;

        if (IsCancelled()) {
            cancelled = true;
        } else {
            const TEncoding *encoding = EncodingFromName(AOptions.FExportFileEncoding);
            if (!encoding)
                encoding = TEncoding::ANSI();
            if (encoding->kind() == TEncoding::Kind::ANSI && AOptions.FAlternateCodepage > 0)
                encoding = TEncoding::CodePage(AOptions.FAlternateCodepage);
            const QByteArray recordEnd = encoding->encode(RecDelimStr);

            // A new file that replaces the target only once it is complete.
            TOLBufferedWriter writer(AOptions.FExportFilename, false, kExportBufferSize);
            writer.Write(encoding->preamble());

            const int columns = query.fieldCount();
            std::vector<TFieldType> types;
            std::vector<bool> binary;
            for (int c = 0; c < columns; ++c) {
                types.push_back(query.field(c).dataType());
                binary.push_back(isBinaryField(types.back()));
            }
            // One line of text at a time, its values joined as they come;
            // where each value lies in it names the column of a character
            // the encoding cannot hold.
            QString line;
            std::vector<std::pair<qsizetype, qsizetype>> spans;
            spans.reserve(size_t(columns));
            auto addValue = [&](const QString &text, bool quote) {
                if (!spans.empty())
                    line += FieldDelimStr;
                const qsizetype start = line.size();
                if (quote) {
                    line += qualifier;
                    if (text.contains(FieldQualifierChr))
                        line += QString(text).replace(FieldQualifierChr, doubled);
                    else
                        line += text;
                    line += qualifier;
                } else {
                    line += text;
                }
                spans.emplace_back(start, line.size());
            };
            auto writeLine = [&](int row) {
                QByteArray bytes;
                try {
                    bytes = encoding->encode(line);
                } catch (const EEncodingError &) {
                    const QStringView ch = FirstUnencodable(line, *encoding);
                    const qsizetype at = ch.data() - line.constData();
                    int column = 1;
                    for (size_t c = 0; c < spans.size(); ++c) {
                        if (at >= spans[c].first && at < spans[c].second) {
                            column = int(c) + 1;
                            break;
                        }
                    }
                    RaiseUnencodable(row, column, ch, encoding);
                }
                writer.Write(bytes);
                writer.Write(recordEnd);
                line.resize(0);
                spans.clear();
            };

            if (AOptions.FExportFileHeader.compare(QLatin1String("ColumnNames"), Qt::CaseInsensitive) == 0
                || AOptions.FExportFileHeader.compare(QLatin1String("FieldNames"), Qt::CaseInsensitive) == 0) {
                for (int c = 0; c < columns; ++c) {
                    const QString name = query.field(c).fieldName();
                    addValue(name, qualified && (AOptions.FQualifyAllFields || rule.NeedsQualifier(name, columns == 1)));
                }
                writeLine(0);
            }

            const TZCellTextFormatter texts(query.formats());
            query.readForward([&](const TZRowCache &rows, int row) {
                for (int c = 0; c < columns; ++c) {
                    const TZCell cell = rows.cell(row, c);
                    QString text;
                    if (cell.isNull())
                        ;
                    else if (binary[size_t(c)] || cell.kind() == TZCellKind::Bytes)
                        text = HexText(cell.byteView());
                    else
                        text = texts.toText(cell, types[size_t(c)]);
                    addValue(text, qualified && (AOptions.FQualifyAllFields || rule.NeedsQualifier(text, columns == 1)));
                }
                writeLine(written + 1);
                ++written;
                if (IsCancelled()) {
                    cancelled = true;
                    return false;
                }
                return true;
            });
            // A cancelled export leaves the target as it was: the new file
            // goes with the writer.
            if (!cancelled)
                writer.Close();
        }

        FRecordsAffectedCount = written;
        const qint64 ms = timer.elapsed();
        if (cancelled)
            SendFeedback(QStringLiteral("User cancelled the export"), fbInfo);
        SendFeedback(QStringLiteral("Wrote: ") + formatCount(written) + QStringLiteral(" Records"), fbInfo);
        if (cancelled)
            SendFeedback(QStringLiteral("Export stopped: %1 was not written.").arg(AOptions.FExportFilename), fbInfo);
        else
            SendFeedback(QStringLiteral("Export complete."), fbInfo);
        if (ms > 0)
            SendFeedback(formatRate(double(ms) / 1000.0, double(written)), fbInfo);
    } catch (...) {
        SendFeedback(QStringLiteral("Export error: ") + ExceptionText(std::current_exception()), fbInfo);
        SendFeedback(QStringLiteral("Export aborted after error."), fbInfo);
        query.close();
        closeLog();
        throw;
    }
    query.close();
    closeLog();
    return result;
}

// --- command -----------------------------------------------------------------

QString CommandStatementText(const QString &AStatement)
{
    QString text = AStatement.trimmed();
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
        QElapsedTimer timer;
        timer.start();
        const qint64 affected = query.execSQL();
        const qint64 ms = timer.elapsed();
        FRecordsAffectedCount = int(qMax<qint64>(affected, 0));
        SendFeedback(QStringLiteral("Command ran with no errors.  Affected %1 records.").arg(FRecordsAffectedCount),
                     fbInfo);
        if (ms > 0)
            SendFeedback(QStringLiteral("Seconds: ") + FloatToStrF(double(ms) / 1000.0, ffFixed, 18, 1, FSettings),
                         fbInfo);
        ok = true;
    } catch (...) {
        FErrorMessage = ExceptionText(std::current_exception());
        SendFeedback(QStringLiteral("SQL error: ") + FErrorMessage, fbInfo);
        SendFeedback(QStringLiteral("Command failed"), fbInfo);
    }
    query.close();
    closeLog();
    return ok;
}

} // namespace Tranvex
