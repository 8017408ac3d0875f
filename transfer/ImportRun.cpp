#include "transfer/ImportRun.h"

#include "core/format/NumberFormat.h"
#include "core/text/TextUtils.h"
#include "db/ZDBStruct.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZValueConverter.h"
#include "transfer/DelimUtils.h"
#include "transfer/RunErrors.h"
#include "transfer/TranvexOptions.h"
#include "transfer/TransferTable.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace Tranvex {

// The conversion of one bound column's texts: its field type and the edit
// formats with the column's own format applied.
struct TBindConversion
{
    TFieldType FieldType = ftUnknown;
    bool Text = false;
    bool Binary = false;     // the value is the hexadecimal text the export writes
    TZFormats Formats;
    QString AppliedFormat;   // empty when the column's format is not applied
    std::unique_ptr<TZTextParser> Parser;   // the formats compiled, for a column that is not text
};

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

namespace {

constexpr int kReaderBufferSize = 32768;
// Records sent to the server together: large enough to hide the round trip,
// small enough that a batch's answers fit the socket buffers.
constexpr int kBatchRows = 1000;
constexpr qint64 kProgressMs = 250;
const QString kCrLf = QStringLiteral("\r\n");
const QString kRolledBack = QStringLiteral("Changes of this import were rolled back.");

bool IsPostgres(const TZConnection &conn)
{
    return conn.protocol().startsWith(QLatin1String("postgresql"), Qt::CaseInsensitive);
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

// File column j bound to the column: parameter "B" + j.
TBindInfo BindOf(int j, const TDBColumnInfo &column)
{
    TBindInfo bind;
    bind.FileColumnIndex = j;
    bind.BindName = QStringLiteral("B%1").arg(j);
    bind.TableColumnName = column.Name;
    bind.DatatypeName = column.DatatypeName;
    bind.ZSQLType = column.ZSQLType;
    return bind;
}

// The first line of a multi-line text, for messages.
QString Elided(const QString &value)
{
    return value.size() > 30 ? value.left(30) + QStringLiteral("...") : value;
}

// The error of a value that does not convert to its column's type.
[[noreturn]] void RaiseConversionError(const TBindInfo &bind, const TBindConversion &conv, const QString &v,
                                       int record, int line)
{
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

TBindConversion MakeConversion(const TBindInfo &bind, const TZFormats &base)
{
    TBindConversion c;
    c.FieldType = fieldTypeOfSqlType(bind.ZSQLType);
    c.Text = isTextSqlType(bind.ZSQLType) || bind.ZSQLType == stUnknown;
    c.Binary = !c.Text && isBinaryField(c.FieldType);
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
    if (!c.Text && !c.Binary)
        c.Parser = std::make_unique<TZTextParser>(c.FieldType, c.Formats);
}

// The bytes of a value written as hexadecimal digits, two per byte (blanks
// around it aside); false for any other text.
bool HexToBytes(QStringView text, QByteArray &bytes)
{
    const QStringView digits = text.trimmed();
    if (digits.size() % 2 != 0 || !IsHexText(digits, true))
        return false;
    bytes = QByteArray::fromHex(digits.toLatin1());
    return true;
}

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

// --- the run -----------------------------------------------------------------

TTranvex::TImportRun::TImportRun(TTranvex &engine, TZConnection &session, TTranvexOptions &options)
    : FEngine(engine), FSession(session), FOptions(options), FPostgres(IsPostgres(session))
{
    FOverall.start();
}

TTranvex::TImportRun::~TImportRun() = default;

bool TTranvex::TImportRun::Run()
{
    try {
        Begin();
        // The destination is resolved before anything changes; the statements
        // name it and its columns as the server stores them.
        const TTransferTable dest = ResolveTransferTable(FSession, FOptions.FImportTable);
        DeleteExistingData(dest);
        FEngine.SendFeedback(QStringLiteral("Importing Records into table %1 from file %2.")
                                 .arg(FOptions.FImportTable, FOptions.FImportFilename),
                             fbInfo);
        OpenFile();
        MapColumns(dest);
        PrepareStatement(dest);
        FProgress.start();
        if (FEngine.IsCancelled())
            FCancelled = true;
        else
            FeedRecords();
        End();
    } catch (...) {
        Fail(std::current_exception());
    }
    Report();
    return FErrors == 0 && !FSetupFailed;
}

// --- set-up and mapping ------------------------------------------------------

void TTranvex::TImportRun::Begin()
{
    FEngine.RecDelimStr = DecodeDelimiter(FOptions.FRecordDelimiter);
    FEngine.FieldDelimStr = DecodeDelimiter(FOptions.FFieldDelimiter);
    FEngine.FieldQualifierChr = DecodeQualifier(FOptions.FFieldQualifier);

    if (!FSession.connected())
        FSession.connect();
    FFailureAbortsTransaction = FSession.capabilities().failureAbortsTransaction;
    FQuery.setConnection(&FSession);
    FQuery.setParamCheck(true);

    FEngine.SendFeedback(QString(), fbInfo);
    FEngine.SendFeedback((FEngine.FSpecFile.isEmpty()
                              ? QStringLiteral("** Start Import **")
                              : QStringLiteral("** Start Import Spec File: %1 **").arg(FEngine.FSpecFile))
                             + kCrLf,
                         fbInfo);

    // The run's work goes into a transaction that it ends itself: commits
    // at the commit points the transfer's settings give, a rollback on failure.
    FOwnTransaction = FSession.autoCommit();
    if (FOwnTransaction) {
        if (FFailureAbortsTransaction)
            FOptions.FAllowErrors = false;
        StartOwnTransaction();
    }
    FTransactionOpen = true;
}

// SQLite: a transaction that has read cannot wait for another session's
// write lock (the wait could deadlock, so the library fails at once with
// "database is locked"); one that takes the write lock as it begins waits
// for it like any statement, for the busy time-out.
void TTranvex::TImportRun::StartOwnTransaction()
{
    if (FSession.isProtocol(QStringLiteral("sqlite")) && !FSession.inTransaction())
        FSession.executeDirect(QStringLiteral("BEGIN IMMEDIATE"));
    else
        FSession.startTransaction();
}

void TTranvex::TImportRun::DeleteExistingData(const TTransferTable &dest)
{
    if (!FOptions.FImportTableTruncate)
        return;
    const QString sql = QStringLiteral("DELETE FROM ") + dest.SqlName;
    try {
        FChanged = true;
        FDeletionUncommitted = true;
        FSession.executeDirect(sql);
    } catch (const EZSQLConnectionLost &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("SQL Error: ") + sql.trimmed() + QStringLiteral(" failed: ") + e.message());
    }
    FEngine.SendFeedback(QStringLiteral("Deleting data for table %1").arg(FOptions.FImportTable), fbInfo);
}

void TTranvex::TImportRun::OpenFile()
{
    FReader = std::make_unique<TDelimRecordReader>(FOptions, kReaderBufferSize);
    if (const QString empty = FReader->NoRecordsMessage(); !empty.isEmpty())
        throw Exception(empty);
}

void TTranvex::TImportRun::MapColumns(const TTransferTable &dest)
{
    if (FOptions.FColumnNameList.isEmpty()) {
        const int n = qMin(FReader->FieldCount(), dest.Info->ColCount());
        for (int j = 0; j < n; ++j) {
            FBinds.append(BindOf(j, dest.Info->Column(j)));
        }
    } else {
        if (FReader->FieldCount() < FOptions.FColumnNameList.size())
            throw Exception(QStringLiteral("** Error: Number of mapped fields exceeds number of fields in source "
                                           "file.  Please check the field map or the delimiters."));
        for (int j = 0; j < FOptions.FColumnNameList.size(); ++j) {
            const QString &name = FOptions.FColumnNameList.at(j);
            if (name.contains(QLatin1String("-IGNORE-")))
                continue;
            TBindInfo bind = BindOf(j, FindColumn(*dest.Info, name));
            if (j < FOptions.FColumnFormatList.size())
                bind.BindFormatString = FOptions.FColumnFormatList.at(j);
            FBinds.append(bind);
        }
    }
    if (FBinds.isEmpty())
        throw Exception(
            QStringLiteral("No file column is mapped to a column of table %1.").arg(FOptions.FImportTable));
    for (TBindInfo &bind : FBinds)
        bind.ColumnSqlName = dest.Rules.QuoteIdentifierIfNeeded(bind.TableColumnName);
}

void TTranvex::TImportRun::PrepareStatement(const TTransferTable &dest)
{
    FQuery.setSQL(BuildInsertStatement(dest.SqlName, FBinds));
    for (TBindInfo &bind : FBinds) {
        TZParam &param = FQuery.params().paramByName(bind.BindName);
        // A plain string goes as a Unicode string.
        const TZSQLType type = bind.ZSQLType == stString ? stUnicodeString : bind.ZSQLType;
        param.setDataType(fieldTypeOfSqlType(type));
        param.setSqlType(type);
        param.setParamType(ptInput);
        for (int i = 0; i < FQuery.params().count(); ++i) {
            if (&FQuery.params()[i] == &param)
                bind.ParamIndex = i;
        }
        FConversions.push_back(MakeConversion(bind, FQuery.formats()));
        CompileConversion(FConversions.back());
    }
    FParamCount = FQuery.params().count();
    FRows.reset(FParamCount);
    FPending.reserve(kBatchRows);
}

// --- the record feed ---------------------------------------------------------

void TTranvex::TImportRun::FeedRecords()
{
    const qint64 fileSize = FReader->FileSize();
    // The records are read and converted on a thread of their own while
    // those before them are sent; this loop takes what it found in file
    // order and decides as if it had read each record itself.
    if (FReader->Eof())
        return;
    TRecordFeed feed(*FReader, [this](IZRowWriter &row, int record, int line) { BindRecord(row, record, line); },
                     FParamCount);
    for (;;) {
        std::unique_ptr<TFeedChunk> chunk = feed.Next();
        if (!chunk)
            return;
        int rowAt = 0;
        for (const TFeedItem &item : chunk->Items) {
            bool goOn = true;
            switch (item.Kind) {
            case TFeedItem::Fatal:
                std::rethrow_exception(item.Error);
            case TFeedItem::Row:
                goOn = TakeRow(*chunk, rowAt, item);
                break;
            case TFeedItem::BindError:
            case TFeedItem::ReadError:
                goOn = TakeFailure(item);
                break;
            case TFeedItem::Advanced:
                goOn = TakeStep(item, fileSize);
                break;
            }
            if (!goOn)
                return;
        }
    }
}

// A bound record joins the batch; the batch goes once it is full.
bool TTranvex::TImportRun::TakeRow(TFeedChunk &chunk, int &rowAt, const TFeedItem &item)
{
    if (FEngine.IsCancelled()) {
        FCancelled = true;
        return false;
    }
    chunk.Rows.writeRow(rowAt++, FRows.beginRow());
    FRows.commitRow();
    FPending.push_back(TPending{item.Record, item.Line});
    return Unsent() < kBatchRows || SendBatch();
}

// A record that did not convert, or could not be read, is a failing record;
// the records before it go first.
bool TTranvex::TImportRun::TakeFailure(const TFeedItem &item)
{
    return SendBatch() && RecordFailed(item.Record, item.Line, item.Error) && !item.EndsReading;
}

// The reader moved on to the next record (or the end).
bool TTranvex::TImportRun::TakeStep(const TFeedItem &item, qint64 fileSize)
{
    if (!AtCommitPoint(item.RecordIndex) || LimitReached())
        return false;
    ReportProgress(item.BytesRead, fileSize);
    if (FEngine.IsCancelled()) {
        FCancelled = true;
        return false;
    }
    return !item.Eof;
}

// A record's values into a row; raises the record's conversion error. Runs
// on the feed's thread.
void TTranvex::TImportRun::BindRecord(IZRowWriter &row, int record, int line) const
{
    // Values past the first record's fields would be lost, and a delimiter
    // inside a value that split it has moved the others.
    const QStringList &fields = FReader->Fields();
    for (qsizetype k = FReader->FieldCount(); k < fields.size(); ++k) {
        if (!fields.at(k).isEmpty())
            throw Exception(QStringLiteral("Record %1 (line %2) has %3 fields where the file's first record has %4: "
                                           "\"%5\" would be lost. Put a value that holds the delimiter in "
                                           "qualifiers.")
                                .arg(record)
                                .arg(line)
                                .arg(fields.size())
                                .arg(FReader->FieldCount())
                                .arg(Elided(fields.at(k))));
    }
    for (size_t b = 0; b < size_t(FBinds.size()); ++b) {
        const TBindInfo &bind = FBinds.at(qsizetype(b));
        const TBindConversion &conv = FConversions[b];
        const QString v = FReader->GetField(bind.FileColumnIndex);
        if (v == QLatin1String("[null]") || (v.isEmpty() && !conv.Text)) {
            row.setNull(bind.ParamIndex);
        } else if (conv.Text) {
            row.setUtf16(bind.ParamIndex, reinterpret_cast<const char16_t *>(v.utf16()), v.size());
        } else if (conv.Binary) {
            QByteArray bytes;
            if (!HexToBytes(v, bytes))
                RaiseConversionError(bind, conv, v, record, line);
            if (bytes.isEmpty())
                row.setNull(bind.ParamIndex);
            else
                row.setBytes(bind.ParamIndex, bytes.constData(), bytes.size());
        } else {
            try {
                conv.Parser->write(v, row, bind.ParamIndex);
            } catch (const EZConversionError &) {
                RaiseConversionError(bind, conv, v, record, line);
            }
        }
    }
}

// --- the batch sender --------------------------------------------------------

int TTranvex::TImportRun::Unsent() const
{
    return FRows.rowCount() - FFirstUnsent;
}

void TTranvex::TImportRun::DropRows()
{
    FRows.clear();
    FFirstUnsent = 0;
    FPending.clear();
}

// Sends the bound records. Rows after a failing one are sent again when
// errors are allowed, so each record has its own outcome.
bool TTranvex::TImportRun::SendBatch()
{
    while (Unsent() > 0) {
        const TZBatchResult result = FQuery.execBatch(FRows, FFirstUnsent, true);
        // A value the server cut or replaced went in changed.
        for (const TZBatchResult::Warning &w : result.warnings) {
            if (w.row < 0 || w.row >= result.done)
                continue;
            const TPending &at = FPending[size_t(w.row)];
            FEngine.SendFeedback(
                QStringLiteral("  Import Warning at record %1 (line %2): %3").arg(at.Record).arg(at.Line).arg(w.text),
                fbWarning);
        }
        FInserted += result.done;
        FUncommitted += result.done;
        if (result.done > 0) {
            FChanged = true;
            FRecordsRead = FPending[size_t(result.done - 1)].Record;
        }
        if (!result.error)
            break;
        // Records sent as one statement that failed whole: which of them
        // was at fault is not known, and none is rejected for it.
        const int rows = qBound(1, result.errorRows, Unsent() - result.done);
        const TPending failed = FPending[size_t(result.done)];
        const TPending last = FPending[size_t(result.done + rows - 1)];
        FFirstUnsent += result.done + rows;
        FPending.erase(FPending.begin(), FPending.begin() + result.done + rows);
        if (rows > 1) {
            GroupFailed(failed, last, result.error);
            DropRows();
            return false;
        }
        if (!RecordFailed(failed.Record, failed.Line, result.error)) {
            DropRows();
            return false;
        }
    }
    DropRows();
    return true;
}

// A record's failure: reported, counted; where a failure aborts the
// transaction (PostgreSQL, DuckDB) the work since the last commit is rolled
// back, and where it ended the transaction on the server (a deadlock) that
// work is gone: the run stops. False when the run must stop.
bool TTranvex::TImportRun::RecordFailed(int record, int line, const std::exception_ptr &error)
{
    return InsertFailed(QStringLiteral("at record %1 (line %2)").arg(record).arg(line), record, error);
}

// Records sent as one statement failed together: the run stops, naming
// them, and rejects none of them.
void TTranvex::TImportRun::GroupFailed(const TPending &first, const TPending &last, const std::exception_ptr &error)
{
    FOptions.FAllowErrors = false;
    InsertFailed(QStringLiteral("in records %1 to %2 (lines %3 to %4), sent as one statement")
                     .arg(first.Record)
                     .arg(last.Record)
                     .arg(first.Line)
                     .arg(last.Line),
                 last.Record, error);
}

// The failure of the records `where` names, the last of them `lastRecord`;
// see RecordFailed.
bool TTranvex::TImportRun::InsertFailed(const QString &where, int lastRecord, const std::exception_ptr &error)
{
    bool connectionLost = false;
    const QString text = RecordErrorText(error, FPostgres, &connectionLost);
    ++FErrors;
    FRecordsRead = lastRecord;
    FEngine.SendFeedback(QStringLiteral("  Import Error %1: %2").arg(where, text), connectionLost ? fbError : fbInfo);
    if (connectionLost) {
        FLost = true;
        FTransactionOpen = false;
        FUncommitted = 0;
        FChanged = false;
        return false;
    }
    if (TransactionEndedOnServer()) {
        TransactionEnded();
        return false;
    }
    if (FFailureAbortsTransaction && FTransactionOpen) {
        FOptions.FAllowErrors = false;
        RollbackWork();
        // A session in manual mode begins its next transaction itself.
        FTransactionOpen = !FOwnTransaction;
    }
    return FOptions.FAllowErrors;
}

// --- commit points -----------------------------------------------------------

void TTranvex::TImportRun::CommitWork()
{
    try {
        FSession.commit();
    } catch (const EZSQLConnectionLost &) {
        // The server may have applied the commit before the answer was
        // lost: these records are neither committed nor lost for sure.
        FUnknownCommit = TUnknownCommit{FUncommitted, FLastCommitRecord + 1, FRecordsRead, FDeletionUncommitted};
        FLost = true;
        FTransactionOpen = false;
        FUncommitted = 0;
        FChanged = false;
        throw;
    }
    FCommitted += FUncommitted;
    FUncommitted = 0;
    FChanged = false;
    FDeletionUncommitted = false;
    FLastCommitRecord = FRecordsRead;
}

// Rolls back the work since the last commit; says so when that took back
// the deletion of the table's data.
void TTranvex::TImportRun::RollbackWork()
{
    FSession.rollback();
    FUncommitted = 0;
    FChanged = false;
    if (std::exchange(FDeletionUncommitted, false))
        FEngine.SendFeedback(kRolledBack, fbInfo);
}

// Whether the run's transaction is gone though the run did not end it: the
// session follows the server's state after a failed statement. A session in
// manual mode is in a transaction only once work was done in it.
bool TTranvex::TImportRun::TransactionEndedOnServer() const
{
    return FTransactionOpen && !FSession.inTransaction()
        && (FOwnTransaction || FUncommitted > 0 || FDeletionUncommitted);
}

// The server ended the transaction itself, undoing it: the records since
// the last commit (and a deletion of the existing data not yet committed)
// are not in the table, and none after them may go in on their own.
void TTranvex::TImportRun::TransactionEnded()
{
    FOptions.FAllowErrors = false;
    FEngine.SendFeedback(
        QStringLiteral("The server rolled back the transaction: the %1 records imported since the last commit "
                       "are not in the table.")
            .arg(FEngine.formatCount(FUncommitted)),
        fbError);
    FUncommitted = 0;
    FChanged = false;
    if (std::exchange(FDeletionUncommitted, false))
        FEngine.SendFeedback(kRolledBack, fbInfo);
    // A session in manual mode begins its next transaction itself.
    FTransactionOpen = !FOwnTransaction;
}

// Commits after every FRecordsBeforeCommit records; false when the records
// before the commit point stopped the run.
bool TTranvex::TImportRun::AtCommitPoint(int recordIndex)
{
    const int perCommit = FOptions.FRecordsBeforeCommit;
    if (!FTransactionOpen || perCommit <= 0 || recordIndex % perCommit != 0)
        return true;
    if (!SendBatch())
        return false;
    CommitWork();
    if (FOwnTransaction)
        StartOwnTransaction();
    return true;
}

// True when the run must stop at the record limit (or the records before it
// stopped the run).
bool TTranvex::TImportRun::LimitReached()
{
    const int limit = FOptions.FRecordLimit;
    if (limit <= 0 || FInserted + Unsent() < limit)
        return false;
    if (!SendBatch())
        return true;
    if (FInserted < limit)
        return false;
    FEngine.SendFeedback(QStringLiteral("Stopping after %1 records as requested.").arg(limit), fbInfo);
    return true;
}

void TTranvex::TImportRun::ReportProgress(qint64 bytesRead, qint64 fileSize)
{
    if (FProgress.elapsed() < kProgressMs)
        return;
    FProgress.restart();
    if (!FEngine.OnTranvexFeedbackEvent)
        return;
    const quint32 percent =
        fileSize > 0 ? quint32(qBound(qint64(0), bytesRead * 100 / fileSize, qint64(100))) : 0;
    FEngine.SendProgress(QStringLiteral("Progress - Loaded %1 records.").arg(FInserted + Unsent()), percent);
    FLastPercent = percent;
}

// --- the ending --------------------------------------------------------------

// Records bound before a stop count and are committed; but a run that an
// error stops before its first commit point leaves the table as it was: the
// deletion of its data goes back with those records.
void TTranvex::TImportRun::End()
{
    SendBatch();
    const bool stoppedOnError = FErrors > 0 && !FOptions.FAllowErrors;
    if (FTransactionOpen && !FLost) {
        if (stoppedOnError && FDeletionUncommitted)
            RollbackWork();
        else
            CommitWork();
        FTransactionOpen = false;
    }
}

// Nothing the run began survives a failure outside its records.
void TTranvex::TImportRun::Fail(const std::exception_ptr &error)
{
    FSetupFailed = true;
    FEngine.SendFeedback(ExceptionText(error), fbError);
    if (FTransactionOpen && FSession.connected()) {
        try {
            FSession.rollback();
            if (FChanged || FUncommitted > 0)
                FEngine.SendFeedback(kRolledBack, fbInfo);
        } catch (...) {
            FEngine.SendFeedback(ExceptionText(std::current_exception()), fbError);
        }
    }
    FUncommitted = 0;
    FTransactionOpen = false;
}

void TTranvex::TImportRun::Report()
{
    FEngine.FRecordsAffectedCount = FInserted;
    FEngine.FRecordsFailedCount = FErrors;
    FEngine.FRecordsCommittedCount = FCommitted;
    const qint64 ms = FOverall.elapsed();
    // A run that an error ended (or a cancel) did not get through the file:
    // the progress stays where it was.
    const bool stopped = FSetupFailed || FLost || FCancelled || (FErrors > 0 && !FOptions.FAllowErrors);
    FEngine.SendProgress(QString(), stopped ? FLastPercent : 100);
    FEngine.SendFeedback(QStringLiteral("Records Read: ") + FEngine.formatCount(FReader ? FRecordsRead : 0), fbInfo);
    FEngine.SendFeedback(QStringLiteral("Records Commited: ") + FEngine.formatCount(FCommitted), fbInfo);
    if (FUnknownCommit && (FUnknownCommit->Records > 0 || FUnknownCommit->WithDeletion)) {
        FEngine.SendFeedback(
            QStringLiteral("The connection was lost during a commit: the last commit of %1 records "
                           "(records %2 to %3)%4 may or may not have been applied.")
                .arg(FEngine.formatCount(FUnknownCommit->Records), FEngine.formatCount(FUnknownCommit->FirstRecord),
                     FEngine.formatCount(FUnknownCommit->LastRecord),
                     FUnknownCommit->WithDeletion ? QStringLiteral(" with the deletion of the existing data")
                                                  : QString()),
            fbWarning);
    }
    if (FOptions.FAllowErrors)
        FEngine.SendFeedback(QStringLiteral("Records Rejected: ") + FEngine.formatCount(FErrors), fbInfo);
    if (ms > 0)
        FEngine.SendFeedback(FEngine.formatRate(double(ms) / 1000.0, double(FInserted + FErrors)), fbInfo);
    if (FCancelled)
        FEngine.SendFeedback(QStringLiteral("Import canceled by user."), fbInfo);
    else if (stopped)
        FEngine.SendFeedback(QStringLiteral("Import failed."), fbInfo);
    FQuery.close();
}

} // namespace Tranvex
