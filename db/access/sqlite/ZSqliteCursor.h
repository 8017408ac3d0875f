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
    // `hasRow`: the first step returned a row; `changesBefore`: the
    // connection's total of changed rows before that step.
    TZSqliteCursor(std::shared_ptr<TZSqliteStmt> stmt, bool hasRow, qint64 changesBefore);
    ~TZSqliteCursor() override;

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool fetch(IZRowWriter &row) override;
    qint64 rowsChanged() const override { return FRowsChanged; }

private:
    // How a column's values are read, from its declared type.
    enum class Reading : quint8 { Plain, Boolean, Decimal, Temporal };

    void readRow(IZRowWriter &row) const;
    void noteRowsChanged();
    bool current() const { return FStmt->generation == FGeneration; }

    std::shared_ptr<TZSqliteStmt> FStmt;
    int FGeneration;
    QList<TZColumnDesc> FColumns;
    QList<Reading> FReadings;
    bool FPending;
    bool FDone;
    qint64 FChangesBefore;
    qint64 FRowsChanged = -1;
};
