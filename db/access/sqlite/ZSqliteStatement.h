#pragma once

#include "db/access/ZDriver.h"
#include "db/access/sqlite/ZSqliteHandles.h"

#include <QByteArray>

#include <memory>

// A statement text for SQLite, which may hold several statements: they run
// one after the other, the first at execute(), each further one at
// nextResult(), so that none of the text is silently skipped. A text of one
// statement keeps it prepared and only binds new values on the next run.
class TZSqliteStatement : public IZDriverStatement
{
public:
    TZSqliteStatement(std::shared_ptr<TZSqliteDb> db, const TZRewrittenSql &sql);

    TZDriverResult execute(const QList<TZBindValue> &values) override;
    std::optional<TZDriverResult> nextResult() override;
    // A text of one statement without result columns binds each row's cells
    // straight to the one prepared statement; any other goes row by row
    // through execute().
    TZBatchResult executeBatchRows(const TZBatchRows &rows) override;

private:
    std::optional<TZDriverResult> runNext();
    TZDriverResult run(const std::shared_ptr<TZSqliteStmt> &stmt, int base);
    void bindAll(sqlite3_stmt *stmt) const;
    // Prepares the first statement when it is not; true when it is the
    // text's only one.
    bool prepareOnly();
    void bindCell(sqlite3_stmt *stmt, int index, const TZCell &cell);

    std::shared_ptr<TZSqliteDb> FDb;
    TZRewrittenSql FSql;
    QByteArray FUtf8;
    int FOffset = 0;
    QList<TZBindValue> FValues;
    std::shared_ptr<TZSqliteStmt> FFirst;   // the first statement, kept for the next run
    int FFirstEnd = 0;
    QByteArray FScratch;                    // a value's text while it is bound
};
