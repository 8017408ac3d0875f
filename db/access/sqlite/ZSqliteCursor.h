#pragma once

#include "db/access/ZDriver.h"
#include "db/access/sqlite/ZSqliteHandles.h"

#include <QList>
#include <QtGlobal>

#include <memory>

// The rows of one stepped SQLite statement. The statement has been stepped
// once when the cursor is made, so the first row (if any) is waiting; each
// fetch steps once more. Rows stay readable while other statements run on
// the same connection (SQLite allows several open statements).
class TZSqliteCursor : public IZDriverCursor
{
public:
    // `hasRow`: the first step returned a row.
    TZSqliteCursor(std::shared_ptr<TZSqliteStmt> stmt, bool hasRow);
    ~TZSqliteCursor() override;

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool fetch(IZRowWriter &row) override;

private:
    // How a column's values are read, from its declared type.
    enum class Reading : quint8 { Plain, Boolean, Decimal, Temporal };

    void readRow(IZRowWriter &row) const;
    bool current() const { return FStmt->generation == FGeneration; }

    std::shared_ptr<TZSqliteStmt> FStmt;
    int FGeneration;
    QList<TZColumnDesc> FColumns;
    QList<Reading> FReadings;
    bool FPending;
    bool FDone;
};
