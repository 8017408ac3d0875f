#pragma once

#include "db/ZDBStruct.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One row of the SQL builder's detail list: the caption (a column's
// position or a parameter's number), the sub-items after it, and the
// comment its tip shows (empty for parameters).
struct TSBDetailRow
{
    QString Id;
    QStringList Cells;
    QString Comment;

    // The name as displayed (the first sub-item), which the pastes use.
    QString Name() const { return Cells.value(0); }
};

// What the detail list shows: its column titles ("#" first) and rows.
struct TSBDetailView
{
    QStringList Columns;
    std::vector<TSBDetailRow> Rows;
};

// The columns of a table: "#", "Name", "Type", "Nullable", then "PK" when
// the table has a primary key, one "UX" (unique) or "IX" column per loaded
// index, then "Default" when the table has defaults. Each name goes through
// AQuoteColumn and gets AAliasPrefix (the alias and its dot, or empty) in
// front. An index cell reads "I" and the column's position in the index.
TSBDetailView BuildColumnView(const TDBTableInfo &ATable, const std::function<QString(const QString &)> &AQuoteColumn,
                              const QString &AAliasPrefix);
// The parameters of a procedure: "#", "Name", "DataType", "ParamType".
TSBDetailView BuildParameterView(const TDBSProcInfo &AProc);

// The detail list's order: column 0 by the numeric value of the captions;
// a column k > 0 by sub-item k - 1 ignoring case, a missing or empty text
// after a present one. Stable; descending reverses the comparison.
void SortDetailRows(std::vector<TSBDetailRow> &ARows, int AColumn, bool AAscending);
