#include "db/access/duckdb/ZDuckDBConnection.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowWriters.h"
#include "db/access/duckdb/ZDuckDBMetadata.h"
#include "db/access/duckdb/ZDuckDBTypes.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include <sys/stat.h>

using namespace duckdb_c;

namespace {

constexpr qint64 unixEpochJulianDay = 2440588;

// Raises the library's error `text` (`fallback` when it gave none). `type`
// is the error type the library gave beside the text, if any; `sql` and
// `utf8`, the statement text as the caller wrote it and as the library got
// it, place the fault in the caller's text.
[[noreturn]] void raiseError(const char *text, const QString &fallback, const QString &type = QString(),
                             const TZRewrittenSql *sql = nullptr, const QByteArray *utf8 = nullptr)
{
    TZDuckDBTypes::ErrorText error = TZDuckDBTypes::readError(text && *text ? QString::fromUtf8(text) : fallback);
    int position = -1;
    if (sql && utf8 && error.byteOffset >= 0) {
        const int rewritten = int(
            QString::fromUtf8(utf8->constData(), qMin<qsizetype>(error.byteOffset, utf8->size())).size());
        position = sql->positionMap.toOriginal(rewritten);
        error.message += QStringLiteral("\nPosition: %1").arg(position + 1);
    }
    throw EZSQLException(error.message, type.isEmpty() ? error.type : type, 0, position);
}

// A prepared statement, kept alive while a result made from it is read.
struct PreparedHolder
{
    std::shared_ptr<TZDuckDBDb> db;
    duckdb_prepared_statement stmt = nullptr;
    ~PreparedHolder() { if (stmt) db->api->duckdb_destroy_prepare(&stmt); }
};

// The rows of one result, read chunk by chunk.
class TZDuckDBCursor : public IZDriverCursor
{
public:
    TZDuckDBCursor(std::shared_ptr<TZDuckDBDb> db, std::shared_ptr<PreparedHolder> prepared,
                   const duckdb_result &result, bool streamed)
        : FDb(std::move(db)), FPrepared(std::move(prepared)), FResult(result), FStreamed(streamed)
    {
        // The library counts no changed rows for a data change that returns
        // rows; it returns each row it changed once.
        switch (FDb->api->duckdb_prepared_statement_type(FPrepared->stmt)) {
        case DUCKDB_STATEMENT_TYPE_INSERT: case DUCKDB_STATEMENT_TYPE_UPDATE: case DUCKDB_STATEMENT_TYPE_DELETE:
            FChanges = true;
            break;
        default:
            break;
        }
        const TZDuckDBApi &api = *FDb->api;
        const idx_t n = api.duckdb_column_count(&FResult);
        for (idx_t i = 0; i < n; ++i) {
            TZColumnDesc desc;
            desc.label = QString::fromUtf8(api.duckdb_column_name(&FResult, i));
            duckdb_logical_type type = api.duckdb_column_logical_type(&FResult, i);
            TZDuckDBTypes::describe(api, type, desc);
            FTypes.append(type);
            FColumns.append(desc);
        }
    }

    ~TZDuckDBCursor() override
    {
        const TZDuckDBApi &api = *FDb->api;
        if (FChunk)
            api.duckdb_destroy_data_chunk(&FChunk);
        for (duckdb_logical_type &t : FTypes)
            api.duckdb_destroy_logical_type(&t);
        api.duckdb_destroy_result(&FResult);
    }

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool blocksConnection() const override { return FStreamed && !FEnded; }
    qint64 rowsChanged() const override { return FChanges && FEnded ? FRowsRead : -1; }

    bool fetch(IZRowWriter &row) override
    {
        const TZDuckDBApi &api = *FDb->api;
        while (!FEnded && FRow >= FChunkSize) {
            if (FChunk)
                api.duckdb_destroy_data_chunk(&FChunk);
            FChunk = api.duckdb_fetch_chunk(FResult);
            FRow = 0;
            FChunkSize = FChunk ? api.duckdb_data_chunk_get_size(FChunk) : 0;
            if (!FChunk) {
                FEnded = true;
                // A streamed result ends early with an error when it was interrupted.
                const char *error = api.duckdb_result_error(&FResult);
                if (error && *error)
                    raiseError(error, QString(), TZDuckDBTypes::errorTypeName(api.duckdb_result_error_type(&FResult)));
            }
        }
        if (FEnded)
            return false;
        for (int c = 0; c < FColumns.size(); ++c)
            TZDuckDBTypes::write(api, api.duckdb_data_chunk_get_vector(FChunk, c), FTypes.at(c), FRow, row, c);
        ++FRow;
        ++FRowsRead;
        return true;
    }

private:
    std::shared_ptr<TZDuckDBDb> FDb;
    std::shared_ptr<PreparedHolder> FPrepared;
    duckdb_result FResult;
    bool FStreamed;
    QList<TZColumnDesc> FColumns;
    QList<duckdb_logical_type> FTypes;
    duckdb_data_chunk FChunk = nullptr;
    idx_t FChunkSize = 0;
    idx_t FRow = 0;
    qint64 FRowsRead = 0;
    bool FEnded = false;
    bool FChanges = false;   // the rows of a data change
};

// A text of one or more statements; each runs when its result is asked for.
class TZDuckDBStatement : public IZDriverStatement
{
public:
    TZDuckDBStatement(std::shared_ptr<TZDuckDBDb> db, const TZRewrittenSql &sql, bool streamed)
        : FDb(std::move(db)), FSql(sql), FUtf8(sql.sql.toUtf8()), FStreamed(streamed)
    {
    }

    ~TZDuckDBStatement() override { release(); }

    TZDriverResult execute(const QList<TZBindValue> &values) override
    {
        release();
        FValues = values;
        const TZDuckDBApi &api = *FDb->api;
        FCount = api.duckdb_extract_statements(FDb->conn, FUtf8.constData(), &FExtracted);
        if (FCount == 0) {
            const char *error = FExtracted ? api.duckdb_extract_statements_error(FExtracted) : nullptr;
            if (error && *error) {
                const QByteArray text = error;
                release();
                raiseError(text.constData(), QString(), QString(), &FSql, &FUtf8);
            }
        }
        FNext = 0;
        if (auto first = runNext())
            return std::move(*first);
        TZDriverResult none;
        none.rowsAffected = 0;
        return none;
    }

    std::optional<TZDriverResult> nextResult() override { return runNext(); }

private:
    void release()
    {
        if (FExtracted)
            FDb->api->duckdb_destroy_extracted(&FExtracted);
        FExtracted = nullptr;
        FCount = 0;
        FNext = 0;
    }

    void bind(duckdb_prepared_statement stmt) const
    {
        const TZDuckDBApi &api = *FDb->api;
        const idx_t n = api.duckdb_nparams(stmt);
        for (idx_t i = 1; i <= n; ++i) {
            const QVariant v = i <= idx_t(FValues.size()) ? FValues.at(int(i - 1)).value : QVariant();
            duckdb_state rc = DuckDBSuccess;
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType: rc = api.duckdb_bind_null(stmt, i); break;
            case QMetaType::Bool: rc = api.duckdb_bind_boolean(stmt, i, v.toBool()); break;
            case QMetaType::Int: case QMetaType::Long: case QMetaType::LongLong: case QMetaType::Short:
            case QMetaType::SChar: case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar:
                rc = api.duckdb_bind_int64(stmt, i, v.toLongLong()); break;
            case QMetaType::ULong: case QMetaType::ULongLong:
                rc = api.duckdb_bind_uint64(stmt, i, v.toULongLong()); break;
            case QMetaType::Double: case QMetaType::Float:
                rc = api.duckdb_bind_double(stmt, i, v.toDouble()); break;
            case QMetaType::QDate:
                rc = api.duckdb_bind_date(stmt, i, {int32_t(v.toDate().toJulianDay() - unixEpochJulianDay)}); break;
            case QMetaType::QTime:
                rc = api.duckdb_bind_time(stmt, i, {v.toTime().msecsSinceStartOfDay() * qint64(1000)}); break;
            case QMetaType::QDateTime: {
                // Naive values: the date and clock time as they read.
                const QDateTime dt = v.toDateTime();
                const qint64 days = dt.date().toJulianDay() - unixEpochJulianDay;
                rc = api.duckdb_bind_timestamp(stmt, i, {days * 86400000000LL + dt.time().msecsSinceStartOfDay() * qint64(1000)});
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = api.duckdb_bind_blob(stmt, i, b.constData(), idx_t(b.size()));
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = api.duckdb_bind_varchar_length(stmt, i, t.constData(), idx_t(t.size()));
                break;
            }
            }
            if (rc != DuckDBSuccess) {
                raiseError(api.duckdb_prepare_error(stmt),
                           QStringLiteral("Cannot bind the value of parameter $%1.").arg(i));
            }
        }
    }

    std::optional<TZDriverResult> runNext()
    {
        if (FNext >= FCount)
            return std::nullopt;
        const TZDuckDBApi &api = *FDb->api;
        auto prepared = std::make_shared<PreparedHolder>();
        prepared->db = FDb;
        const idx_t index = FNext++;
        if (api.duckdb_prepare_extracted_statement(FDb->conn, FExtracted, index, &prepared->stmt) != DuckDBSuccess) {
            const char *error = prepared->stmt ? api.duckdb_prepare_error(prepared->stmt) : nullptr;
            FNext = FCount;
            raiseError(error, QStringLiteral("Cannot prepare the statement."), QString(), &FSql, &FUtf8);
        }
        bind(prepared->stmt);
        duckdb_result result{};
        const duckdb_state rc = FStreamed ? api.duckdb_execute_prepared_streaming(prepared->stmt, &result)
                                          : api.duckdb_execute_prepared(prepared->stmt, &result);
        if (rc != DuckDBSuccess) {
            FNext = FCount;
            FDb->raise(result, &FSql, &FUtf8);
        }
        TZDriverResult out;
        switch (api.duckdb_result_return_type(result)) {
        case DUCKDB_RESULT_TYPE_QUERY_RESULT:
            out.cursor = std::make_unique<TZDuckDBCursor>(FDb, prepared, result, FStreamed);
            return out;
        case DUCKDB_RESULT_TYPE_CHANGED_ROWS: {
            // The count is the one value of the result (also when streamed).
            TZDuckDBCursor counts(FDb, prepared, result, false);
            TZVariantRowWriter row;
            row.start(counts.columnCount());
            out.rowsAffected = counts.columnCount() > 0 && counts.fetch(row) ? row.row().value(0).toLongLong() : 0;
            return out;
        }
        default:
            api.duckdb_destroy_result(&result);
            out.rowsAffected = 0;
            return out;
        }
    }

    std::shared_ptr<TZDuckDBDb> FDb;
    TZRewrittenSql FSql;
    QByteArray FUtf8;
    bool FStreamed;
    QList<TZBindValue> FValues;
    duckdb_extracted_statements FExtracted = nullptr;
    idx_t FCount = 0;
    idx_t FNext = 0;
};

} // namespace

// One opened database; closed when its last session goes.
struct TZDuckDBInstance
{
    std::shared_ptr<const TZDuckDBApi> api;
    duckdb_database db = nullptr;
    bool readOnly = false;
    QString key;   // in the registry of open files; empty in memory
};

namespace {

// The files the process has open, by identity. Opening and closing a file
// take the lock, and a session that finds a file whose last session is just
// closing it waits until it is closed: the library must never see two
// instances on one file.
struct OpenFiles
{
    std::mutex lock;
    std::condition_variable closed;
    std::map<QString, std::weak_ptr<TZDuckDBInstance>> files;
};

OpenFiles &openFiles()
{
    // Never destroyed: sessions may close after static objects have gone.
    static OpenFiles *files = new OpenFiles;
    return *files;
}

// The identity of a database file: its device and inode when it exists (a
// relative name, a symbolic link and a second hard link give the same),
// else its absolute name in its folder with links resolved.
QString fileKey(const QString &database)
{
    const QFileInfo info(database);
    struct stat st{};
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0)
        return QStringLiteral("inode:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    const QString folder = info.absoluteDir().canonicalPath();
    return QStringLiteral("name:") + (folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName());
}

void closeInstance(TZDuckDBInstance *instance)
{
    if (instance->key.isEmpty()) {
        if (instance->db)
            instance->api->duckdb_close(&instance->db);
    } else {
        OpenFiles &open = openFiles();
        {
            std::lock_guard guard(open.lock);
            if (instance->db)
                instance->api->duckdb_close(&instance->db);
            const auto it = open.files.find(instance->key);
            if (it != open.files.end() && it->second.expired())
                open.files.erase(it);
        }
        open.closed.notify_all();
    }
    delete instance;
}

// Opens `path` (null: a database in memory) as a new instance. Raises
// EZSQLException with the library's reason.
std::shared_ptr<TZDuckDBInstance> openInstance(const std::shared_ptr<const TZDuckDBApi> &api, const char *path,
                                               bool readOnly)
{
    const TZDuckDBApi &a = *api;
    duckdb_config config = nullptr;
    if (a.duckdb_create_config(&config) != DuckDBSuccess)
        throw EZSQLException(QStringLiteral("Cannot create the DuckDB configuration."));
    if (readOnly)
        a.duckdb_set_config(config, "access_mode", "READ_ONLY");
    // Errors as JSON carry the position of the fault (see readError); a
    // library that does not know the setting writes plain texts.
    a.duckdb_set_config(config, "errors_as_json", "true");
    char *error = nullptr;
    duckdb_database db = nullptr;
    const duckdb_state rc = a.duckdb_open_ext(path, &db, config, &error);
    a.duckdb_destroy_config(&config);
    if (rc != DuckDBSuccess) {
        const TZDuckDBTypes::ErrorText opened = TZDuckDBTypes::readError(QString::fromUtf8(error ? error : "unknown error"));
        if (error)
            a.duckdb_free(error);
        throw EZSQLException(opened.message, opened.type);
    }
    auto instance = std::shared_ptr<TZDuckDBInstance>(new TZDuckDBInstance, closeInstance);
    instance->api = api;
    instance->db = db;
    instance->readOnly = readOnly;
    return instance;
}

// The process's instance on the file `database` (named to the library as
// `path`), opened when there is none. Raises EZSQLException with the reason
// it cannot be opened.
std::shared_ptr<TZDuckDBInstance> sharedInstance(const std::shared_ptr<const TZDuckDBApi> &api,
                                                 const QByteArray &path, bool readOnly, const QString &database)
{
    OpenFiles &open = openFiles();
    // Released outside the lock: the last reference closes the file, which
    // takes the lock.
    std::shared_ptr<TZDuckDBInstance> found;
    QString refusal;
    {
        std::unique_lock guard(open.lock);
        const QString key = fileKey(database);
        for (auto it = open.files.find(key); it != open.files.end(); it = open.files.find(key)) {
            found = it->second.lock();
            if (found)
                break;
            open.closed.wait(guard);
        }
        if (!found) {
            auto made = openInstance(api, path.constData(), readOnly);
            // The file exists now: known by its identity from here on.
            made->key = fileKey(database);
            open.files[made->key] = made;
            return made;
        }
        if (found->readOnly != readOnly) {
            refusal = found->readOnly
                          ? QStringLiteral("the file is already open in this program read-only, and DuckDB opens a "
                                           "file in one program either read-only or for writing; close the "
                                           "program's other sessions on it, or log on read-only.")
                          : QStringLiteral("the file is already open in this program for writing, and DuckDB opens a "
                                           "file in one program either read-only or for writing; close the "
                                           "program's other sessions on it, or log on without read-only.");
        } else if (found->api->library->loadedPath() != api->library->loadedPath()) {
            refusal = QStringLiteral("the file is already open in this program through the DuckDB library \"%1\"; "
                                     "log on with that library.")
                          .arg(found->api->library->loadedPath());
        } else {
            return found;
        }
    }
    found.reset();
    throw EZSQLException(refusal);
}

} // namespace

TZDuckDBDb::~TZDuckDBDb()
{
    if (conn)
        api->duckdb_disconnect(&conn);
    // The database closes when its last session lets go of it.
    instance.reset();
}

void TZDuckDBDb::raise(duckdb_result &result, const TZRewrittenSql *sql, const QByteArray *utf8) const
{
    const char *error = api->duckdb_result_error(&result);
    const QByteArray text = error ? QByteArray(error) : QByteArray();
    const QString state = TZDuckDBTypes::errorTypeName(api->duckdb_result_error_type(&result));
    api->duckdb_destroy_result(&result);
    raiseError(text.constData(), QStringLiteral("The statement failed."), state, sql, utf8);
}

TZDuckDBConnection::TZDuckDBConnection(std::shared_ptr<const TZDuckDBApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZDuckDBDb>())
{
    FDb->api = std::move(api);
    const bool memory = connectInfo.database.isEmpty() || connectInfo.database == u":memory:";
    try {
        FDb->instance = memory ? openInstance(FDb->api, nullptr, false)
                               : sharedInstance(FDb->api, fileNameOf(connectInfo.database), connectInfo.readOnly,
                                                connectInfo.database);
    } catch (const EZSQLException &e) {
        throw EZSQLException(cannotOpenMessage(connectInfo.database, e.message()), e.sqlState());
    }
    if (FDb->api->duckdb_connect(FDb->instance->db, &FDb->conn) != DuckDBSuccess) {
        FDb->conn = nullptr;
        throw EZSQLException(QStringLiteral("Cannot connect to database \"%1\".").arg(connectInfo.database));
    }
}

TZDriverCapabilities TZDuckDBConnection::capabilities() const
{
    TZDriverCapabilities caps;
    caps.paramStyle = TZParamStyle::Dollar;
    caps.multipleActiveCursors = true;   // whole results; streamed cursors say they block
    caps.nextResultSets = true;
    caps.serverTransactionStatus = false;
    caps.insertReturning = true;
    caps.savepoints = false;   // DuckDB has no savepoints
    caps.failureAbortsTransaction = true;
    return caps;
}

std::unique_ptr<IZDriverStatement> TZDuckDBConnection::prepare(const TZRewrittenSql &sql, const TZProperties &options)
{
    const bool streamed = options.boolValue(QStringLiteral("UseResult")) || options.boolValue(QStringLiteral("Streaming"));
    return std::make_unique<TZDuckDBStatement>(FDb, sql, streamed);
}

void TZDuckDBConnection::begin(TZTransactIsolationLevel, bool)
{
    // DuckDB has one isolation level (snapshot); read-only is a property of the opened file.
    execute(QStringLiteral("BEGIN TRANSACTION"));
}

void TZDuckDBConnection::commit()
{
    try {
        execute(QStringLiteral("SELECT 1"));
    } catch (const EZSQLException &) {
        // "Current transaction is aborted (please ROLLBACK)": its work is lost.
        try {
            rollback();
        } catch (const EZSQLException &) {
        }
        FRolledBackOnCommit = true;
        throw EZSQLException(QStringLiteral("The transaction was rolled back, not committed: a statement in it had "
                                            "failed."),
                             QStringLiteral("25P02"));
    }
    TZEmbeddedConnection::commit();
}

std::optional<bool> TZDuckDBConnection::serverInTransaction()
{
    if (std::exchange(FRolledBackOnCommit, false))
        return false;
    return std::nullopt;
}

bool TZDuckDBConnection::cancel()
{
    // The library's interrupt is meant to be called from another thread; the
    // shared holder keeps the connection alive while this runs.
    FDb->api->duckdb_interrupt(FDb->conn);
    return true;
}

TZDatabaseInfo TZDuckDBConnection::databaseInfo()
{
    // Every keyword but the unreserved ones (as PostgreSQL's, whose grammar
    // DuckDB's follows).
    QStringList words;
    try {
        for (const QVariantList &row : rows(QStringLiteral(
                 "SELECT upper(keyword_name) FROM duckdb_keywords() WHERE keyword_category <> 'unreserved'")))
            words.append(row.value(0).toString());
    } catch (const EZSQLException &) {
        words.clear();
    }
    return embeddedDatabaseInfo(QStringLiteral("DuckDB"), words);
}

QString TZDuckDBConnection::clientVersion()
{
    return QString::fromLatin1(FDb->api->duckdb_library_version());
}

QString TZDuckDBConnection::currentCatalog()
{
    const QList<QVariantList> r = rows(QStringLiteral("SELECT current_database()"));
    return r.isEmpty() ? QString() : r.first().value(0).toString();
}

QString TZDuckDBConnection::loadedLibraryPath() const
{
    return FDb->api->library->loadedPath();
}

TZResultTablePtr TZDuckDBConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZDuckDBMetadata(*this).request(request, args);
}
