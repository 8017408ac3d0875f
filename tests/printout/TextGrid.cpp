/*
 * Supplies an in-memory grid whose cell texts are computed from their row and column numbers, so a
 * caller can predict each cell without storing data. makeTextGrid sets the row count, column
 * widths and font and hands the grid out as the plain interface; gridFont reads the font back
 * through that interface.
 */
#include "grid/DataGridInterface.h"

#include <QList>
#include <QString>

#include <memory>

namespace {

class TextGrid : public IOLGridInterface
{
public:
    int Rows = 0;
    QList<int> Widths;
    QFont Font{QStringLiteral("DejaVu Sans"), 10};
    int CellReads = 0;

    bool IsTransposed() override { return false; }
    QFont GetGridFont() override { return Font; }
    int GetRowCount() override { return Rows; }
    int GetDataRowCount() override { return Rows; }
    int GetColCount() override { return int(Widths.size()); }
    // Columns count from 1 and the list from 0, so column 1 reads Widths[0]; a column outside 1 to
    // GetColCount() is out of range for the list.
    int GetColWidths(int col) override { return Widths.at(col - 1); }
    TAlignment GetColAlignment(int) override { return taLeftJustify; }
    QString GetHeading(int col) override { return QStringLiteral("Head%1").arg(col); }
    TAlignment GetHeadingAlignment(int) override { return taLeftJustify; }
    TOLInterfaceDataType GetColDataType(int) override { return idtString; }
    int GetColMaxLength(int, int) override { return 0; }
    QVariant GetCellData(int col, int row, bool) override { return GetCellText(col, row); }
    QString GetCellText(int col, int row) override
    {
        // GetCellData and GetInsertStmtText also come through here, so each of them adds one to
        // the count as well.
        ++CellReads;
        return QStringLiteral("r%1c%2").arg(row).arg(col);
    }
    QString GetFieldName(int col) override { return GetHeading(col); }
    QVariant GetInsertStmtText(int col, int row, bool &) override { return GetCellText(col, row); }
};


} // namespace

std::shared_ptr<IOLGridInterface> makeTextGrid(int rows, const QList<int> &widths, const QFont &font)
{
    auto grid = std::make_unique<TextGrid>();
    grid->Rows = rows;
    grid->Widths = widths;
    grid->Font = font;
    return grid;
}

QFont gridFont(IOLGridInterface &grid)
{
    return grid.GetGridFont();
}
