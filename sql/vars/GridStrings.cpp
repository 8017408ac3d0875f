/*
 * Stores each row as a string list whose width AddRow enforces, so GetCell and SetCell can index
 * any row after one bounds check against the shared column count.
 */
#include "sql/vars/GridStrings.h"

void TGridStrings::AddRow(const QStringList &rowStrings)
{
    if (rowStrings.size() != FColCount)
        throw EGridStringsError(QStringLiteral("Incorrect number of columns in AddRow"));
    FGs.push_back(rowStrings);
}

QString TGridStrings::GetCell(int col, int row) const
{
    if (col < 0 || col >= FColCount || row < 0 || row >= RowCount())
        return QString();
    return FGs[size_t(row)].at(col);
}

void TGridStrings::SetCell(int col, int row, const QString &value)
{
    if (col < 0 || col >= FColCount || row < 0 || row >= RowCount())
        return;
    FGs[size_t(row)][col] = value;
}
