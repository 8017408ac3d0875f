#include "platform/SqliteDb.h"

#include "platform/Utf8Text.h"

#include <QFile>

#include <sqlite3.h>

SqliteError::SqliteError(const QString &message, int code)
    : Exception(message)
    , FCode(code)
{
}

bool SqliteError::damagedFile() const noexcept
{
    const int primary = FCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqliteDb::~SqliteDb()
{
    close();
}

bool SqliteDb::isReadOnly() const noexcept
{
    return FDb && sqlite3_db_readonly(FDb, "main") == 1;
}

void SqliteDb::open(const QString &file, Access access, int busyTimeoutMs)
{
    close();
    const int flags = access == Access::ReadOnly
                          ? SQLITE_OPEN_READONLY
                          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw SqliteError(QStringLiteral("Cannot open \"%1\": %2").arg(file, message), rc);
    }
    FDb = db;
    FFileName = file;
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, busyTimeoutMs);
}

void SqliteDb::close() noexcept
{
    for (auto &entry : FStatements)
        sqlite3_finalize(entry.second);
    FStatements.clear();
    if (FDb) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
}

int SqliteDb::changes() const noexcept
{
    return FDb ? sqlite3_changes(FDb) : 0;
}

void SqliteDb::exec(const char *sql)
{
    if (!FDb)
        throw SqliteError(QStringLiteral("The database is not open."), SQLITE_MISUSE);
    const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc, sql);
}

sqlite3_stmt *SqliteDb::cachedStatement(const char *sql)
{
    if (!FDb)
        throw SqliteError(QStringLiteral("The database is not open."), SQLITE_MISUSE);
    auto it = FStatements.find(sql);
    if (it != FStatements.end())
        return it->second;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        raise(rc, sql);
    FStatements.emplace(sql, stmt);
    return stmt;
}

void SqliteDb::raise(int code, const char *what) const
{
    const QString message = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb))
                                : QString::fromUtf8(sqlite3_errstr(code));
    throw SqliteError(QStringLiteral("SQLite error in \"%1\" (%2): %3")
                          .arg(FFileName, QString::fromUtf8(what), message),
                      code);
}

SqliteQuery::SqliteQuery(SqliteDb &db, const char *sql)
    : FDb(db)
    , FStmt(db.cachedStatement(sql))
{
}

SqliteQuery::~SqliteQuery()
{
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
}

SqliteQuery &SqliteQuery::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const int rc = sqlite3_bind_text(FStmt, index, utf8.constData(), int(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        FDb.raise(rc, sqlite3_sql(FStmt));
    return *this;
}

SqliteQuery &SqliteQuery::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(FStmt, index, value);
    if (rc != SQLITE_OK)
        FDb.raise(rc, sqlite3_sql(FStmt));
    return *this;
}

SqliteQuery &SqliteQuery::bindNull(int index)
{
    const int rc = sqlite3_bind_null(FStmt, index);
    if (rc != SQLITE_OK)
        FDb.raise(rc, sqlite3_sql(FStmt));
    return *this;
}

bool SqliteQuery::next()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    FDb.raise(rc, sqlite3_sql(FStmt));
}

void SqliteQuery::run()
{
    while (next()) {
    }
}

QString SqliteQuery::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, column));
    const int size = sqlite3_column_bytes(FStmt, column);
    return Utf8ValueText(QByteArrayView(data, size));
}

qint64 SqliteQuery::integer(int column) const
{
    return sqlite3_column_int64(FStmt, column);
}

bool SqliteQuery::isNull(int column) const
{
    return sqlite3_column_type(FStmt, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDb &db, Kind kind)
    : FDb(db)
{
    FDb.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!FOpen)
        return;
    try {
        FDb.exec("ROLLBACK");
    } catch (...) {
        // A failed statement may already have rolled the transaction back.
    }
}

void SqliteTransaction::commit()
{
    FDb.exec("COMMIT");
    FOpen = false;
}
