/*
 * Builds the rows and titles of the detail list for a table or a procedure, and sorts such rows.
 * The first title, "#", belongs to a row's Id and the others to its Cells, so Cells has one entry
 * fewer than Columns. Sorting works on the finished texts and not on the database structures.
 */
#include "querytab/sqlbuilder/SBDetailRows.h"

#include <algorithm>

TSBDetailView BuildColumnView(const TDBTableInfo &ATable, const std::function<QString(const QString &)> &AQuoteColumn,
                              const QString &AAliasPrefix)
{
    TSBDetailView view;
    view.Columns = {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Nullable")};
    if (ATable.HasPrimaryKey)
        view.Columns.append(QStringLiteral("PK"));
    for (int i = 0; i < ATable.IndexCount(); ++i)
        view.Columns.append(ATable.Index(i).UniqueFlag ? QStringLiteral("UX") : QStringLiteral("IX"));
    if (ATable.HasColumnDefaults)
        view.Columns.append(QStringLiteral("Default"));

    view.Rows.reserve(size_t(ATable.ColCount()));
    for (int c = 0; c < ATable.ColCount(); ++c) {
        TDBColumnInfo &column = ATable.Column(c);
        TSBDetailRow row;
        row.Id = QString::number(column.ColumnID);
        row.Comment = column.Comment;
        row.Cells = {AAliasPrefix + (AQuoteColumn ? AQuoteColumn(column.Name) : column.Name),
                     column.GetDatatypeAsString(), column.GetNullableAsString()};
        // The optional cells must be added under the same conditions and in the same order as the
        // titles above, or values would stand under the wrong title.
        if (ATable.HasPrimaryKey)
            row.Cells.append(column.GetPKOrdAsString());
        for (int i = 0; i < ATable.IndexCount(); ++i) {
            const TDBIndexInfo &index = ATable.Index(i);
            QString cell;
            // Columns are matched by address, so the index must point at the very objects
            // ATable.Column returns. For an index on (b, a), column a gets "I2" and b gets "I1"; a
            // column outside the index gets an empty cell, which keeps the row aligned.
            for (int k = 0; k < index.Columns.Count(); ++k)
                if (index.Columns.At(k) == &column)
                    cell = QStringLiteral("I%1").arg(k + 1);
            row.Cells.append(cell);
        }
        if (ATable.HasColumnDefaults)
            row.Cells.append(column.DefaultVal);
        view.Rows.push_back(std::move(row));
    }
    return view;
}

TSBDetailView BuildParameterView(const TDBSProcInfo &AProc)
{
    TSBDetailView view;
    view.Columns = {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("DataType"),
                    QStringLiteral("ParamType")};
    view.Rows.reserve(size_t(AProc.ParamCount()));
    for (int p = 0; p < AProc.ParamCount(); ++p) {
        const TDBSProcParamInfo &param = AProc.Param(p);
        TSBDetailRow row;
        row.Id = QString::number(param.ParamID);
        row.Cells = {param.ParamName, param.GetDataTypeAsString(), ProcedureColumnTypeName(param.ParamType)};
        view.Rows.push_back(std::move(row));
    }
    return view;
}

void SortDetailRows(std::vector<TSBDetailRow> &ARows, int AColumn, bool AAscending)
{
    auto compare = [AColumn](const TSBDetailRow &A, const TSBDetailRow &B) {
        // Comparing as numbers puts 2 before 10, which a text comparison would reverse.
        if (AColumn <= 0) {
            const double a = A.Id.toDouble(), b = B.Id.toDouble();
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        const QString a = A.Cells.value(AColumn - 1), b = B.Cells.value(AColumn - 1);
        // Two empty texts count as equal. The empty-last rule is part of the comparison, so a
        // descending sort puts empty texts first.
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
        return a.compare(b, Qt::CaseInsensitive);
    };
    std::stable_sort(ARows.begin(), ARows.end(), [&](const TSBDetailRow &A, const TSBDetailRow &B) {
        const int c = compare(A, B);
        // Descending tests c > 0 and not the negation of c < 0: equal rows must compare false both
        // ways, as std::stable_sort requires.
        return AAscending ? c < 0 : c > 0;
    });
}
