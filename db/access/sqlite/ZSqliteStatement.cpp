#include "db/access/sqlite/ZSqliteStatement.h"

#include "db/access/sqlite/ZSqliteCursor.h"

TZSqliteStatement::TZSqliteStatement(std::shared_ptr<TZSqliteDb> db, const TZRewrittenSql &sql)
    : FDb(std::move(db))
    , FSql(sql)
    , FUtf8(sql.sql.toUtf8())
{
}

void TZSqliteStatement::bindAll(sqlite3_stmt *stmt) const
{
    const TZSqliteApi &api = *FDb->api;
    const int count = api.bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        // Placeholders are "?N": N is the value's place; others take their own index.
        const char *name = api.bind_parameter_name(stmt, i);
        int index = i;
        if (name && name[0] == '?' && name[1])
            index = QByteArray(name + 1).toInt();
        FDb->bind(stmt, i, index >= 1 && index <= FValues.size() ? FValues.at(index - 1).value : QVariant());
    }
}

TZDriverResult TZSqliteStatement::run(const std::shared_ptr<TZSqliteStmt> &stmt, int base)
{
    const TZSqliteApi &api = *FDb->api;
    ++stmt->generation;
    api.reset(stmt->stmt);
    api.clear_bindings(stmt->stmt);
    bindAll(stmt->stmt);
    const sqlite3_int64 changesBefore = api.total_changes64(FDb->db);
    const int rc = FDb->step(stmt->stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        api.reset(stmt->stmt);
        FDb->raise(rc, &FSql, &FUtf8, base);
    }
    TZDriverResult result;
    if (rc == SQLITE_ROW || api.column_count(stmt->stmt) > 0) {
        result.cursor = std::make_unique<TZSqliteCursor>(stmt, rc == SQLITE_ROW);
        return result;
    }
    // changes64() keeps the count of the last data change, so a statement
    // that changed nothing (DDL, an UPDATE of no rows) must not report it.
    result.rowsAffected = api.total_changes64(FDb->db) != changesBefore ? api.changes64(FDb->db) : 0;
    api.reset(stmt->stmt);
    return result;
}

std::optional<TZDriverResult> TZSqliteStatement::runNext()
{
    const TZSqliteApi &api = *FDb->api;
    while (FOffset < FUtf8.size()) {
        const int base = FOffset;
        if (base == 0 && FFirst) {
            FOffset = FFirstEnd;
            return run(FFirst, 0);
        }
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        const int rc = api.prepare_v2(FDb->db, FUtf8.constData() + base, int(FUtf8.size() - base), &raw, &tail);
        if (rc != SQLITE_OK) {
            FOffset = int(FUtf8.size());
            FDb->raise(rc, &FSql, &FUtf8, base);
        }
        FOffset = tail ? int(tail - FUtf8.constData()) : int(FUtf8.size());
        if (!raw)
            continue;   // only blanks or comments
        auto stmt = std::make_shared<TZSqliteStmt>();
        stmt->db = FDb;
        stmt->stmt = raw;
        if (base == 0) {
            FFirst = stmt;
            FFirstEnd = FOffset;
        }
        return run(stmt, base);
    }
    return std::nullopt;
}

TZDriverResult TZSqliteStatement::execute(const QList<TZBindValue> &values)
{
    FValues = values;
    FOffset = 0;
    std::optional<TZDriverResult> first = runNext();
    if (first)
        return std::move(*first);
    TZDriverResult none;
    none.rowsAffected = 0;
    return none;
}

std::optional<TZDriverResult> TZSqliteStatement::nextResult()
{
    return runNext();
}
