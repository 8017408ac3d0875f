#pragma once

#include "db/access/ZDriver.h"
#include "db/access/odbc/ZOdbcCursor.h"
#include "db/access/odbc/ZOdbcHandles.h"

#include <memory>
#include <vector>

// A statement text for ODBC, prepared once (SQLPrepare) and run again with
// new values. A text may give several results (several statements, a
// procedure's result sets): each next one comes with SQLMoreResults.
//
// Values are bound to the "?" placeholders by their kind: booleans as BIT,
// integers as INTEGER (BIGINT beyond 32 bits or where the parameter says
// so), floats as DOUBLE, exact decimals (parameters typed BigDecimal or
// Currency) as NUMERIC text, texts as wide VARCHAR (LONGVARCHAR when long),
// bytes as VARBINARY (LONGVARBINARY when long), dates as DATE, times as
// TIME text with milliseconds, date-times as TIMESTAMP with milliseconds;
// NULL as NULL of the parameter's type. Output parameters (out, in/out,
// result) get a buffer of their type (text up to 8,000 characters) and their
// values come back through outputValues() after the run, and again after the
// last result (where drivers fill them).
//
// The connection's "StatementTimeOut" (seconds) applies to every run unless
// the data set's own property says otherwise.
class TZOdbcStatement : public IZDriverStatement
{
public:
    TZOdbcStatement(std::shared_ptr<TZOdbcDb> db, const TZRewrittenSql &sql, const TZProperties &options);

    TZDriverResult execute(const QList<TZBindValue> &values) override;
    std::optional<TZDriverResult> nextResult() override;
    QVariantList outputValues() const override { return FOutputs; }

private:
    struct Binding
    {
        std::vector<char> data;
        SQLLEN indicator = 0;
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT io = SQL_PARAM_INPUT;
    };
    static Binding bindingOf(const TZBindValue &value);
    void bind(const QList<TZBindValue> &values);
    void readOutputs();
    // `first`: the result of the text's first statement.
    TZDriverResult current(bool first);

    std::shared_ptr<TZOdbcDb> FDb;
    std::shared_ptr<TZOdbcStatementHandle> FHandle;
    std::vector<Binding> FBindings;
    QVariantList FOutputs;
    bool FMoreResults = false;
    bool FDataChange = false;   // the text starts with a data change
};
