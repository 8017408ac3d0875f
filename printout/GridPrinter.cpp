#include "printout/GridPrinter.h"

#include "grid/DataGridInterface.h"

// The reads of the grid interface live here; the page side, which needs the
// printing system and the inch canvas, in GridPrinterDraw.cpp (names of the
// grid's and the printing's headers collide).

namespace {

int qtAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

double FontPoints(const QFont &font, double ppi)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0 && ppi > 0)
        return font.pixelSize() * 72.0 / ppi;
    return 0;
}

void TOlvarinGridPrinter::Setup(IOLGridInterface *AGrid, QPainter &Canvas, TOlvarinPrintingSystem &APrintingSystem)
{
    GridMgr = AGrid;
    BPS = &APrintingSystem;
    Q_UNUSED(Canvas);
    // A copy: the grid keeps showing in its own colours.
    FPrintFont = GridMgr->GetGridFont();
    FFontPoints = FontPoints(FPrintFont, ScreenPPI);
    if (FFontPoints <= 0)
        FFontPoints = 10;
    // The print font is sized in points, whatever the grid's font was set in.
    FPrintFont.setPointSizeF(FFontPoints);
    TGridLayoutInput in;
    in.RowCount = GridMgr->GetRowCount();
    const int cols = GridMgr->GetColCount();
    in.ColWidthPixels.reserve(cols);
    for (int j = 1; j <= cols; ++j)
        in.ColWidthPixels.append(GridMgr->GetColWidths(j));
    layoutPages(in);
}

QString TOlvarinGridPrinter::cellText(int col, int row)
{
    return GridMgr->GetCellText(col, row);
}

QString TOlvarinGridPrinter::heading(int col)
{
    return GridMgr->GetHeading(col);
}

int TOlvarinGridPrinter::colAlignment(int col)
{
    return qtAlignment(GridMgr->GetColAlignment(col));
}

int TOlvarinGridPrinter::headingAlignment(int col)
{
    return qtAlignment(GridMgr->GetHeadingAlignment(col));
}
