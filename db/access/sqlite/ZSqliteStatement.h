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

private:
    std::optional<TZDriverResult> runNext();
    TZDriverResult run(const std::shared_ptr<TZSqliteStmt> &stmt, int base);
    void bindAll(sqlite3_stmt *stmt) const;

    std::shared_ptr<TZSqliteDb> FDb;
    TZRewrittenSql FSql;
    QByteArray FUtf8;
    int FOffset = 0;
    QList<TZBindValue> FValues;
    std::shared_ptr<TZSqliteStmt> FFirst;   // the first statement, kept for the next run
    int FFirstEnd = 0;
};
