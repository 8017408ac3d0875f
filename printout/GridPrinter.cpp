#include "printout/GridPrinter.h"

#include "grid/DataGridInterface.h"
#include "print/PrintingSystem.h"

#include <QGuiApplication>
#include <QScreen>

// The reads of the grid interface live here; the drawing, which needs the
// inch canvas, in GridPrinterDraw.cpp (their alignment names collide).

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

double primaryScreenPPI()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInchX();
    }
    return 96;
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

TOlvarinGridPrinter::TOlvarinGridPrinter() : ScreenPPI(primaryScreenPPI()) {}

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
    layoutPages();
    BPS->NumPages = FLayout.NumPages;
}

void TOlvarinGridPrinter::layoutPages()
{
    FTitleFont = FPrintFont;
    FTitleFont.setPointSizeF(FFontPoints + 4);
    FTitleFont.setBold(true);
    TopMargin = BPS->TopMarginInches();
    BottomMargin = BPS->BottomMarginInches();
    LeftMargin = BPS->LeftMarginInches();
    RightMargin = BPS->RightMarginInches();
    PageWidth = BPS->PageWidthInches();
    PageHeight = BPS->PageHeightInches();

    TGridLayoutInput in;
    in.PageWidth = PageWidth;
    in.PageHeight = PageHeight;
    in.TopMargin = TopMargin;
    in.BottomMargin = BottomMargin;
    in.LeftMargin = LeftMargin;
    in.RightMargin = RightMargin;
    in.FontPoints = FFontPoints;
    in.TitleFontPoints = FFontPoints + 4;
    in.HasTitle = ShowTitle && !Title.isEmpty();
    in.RowCount = GridMgr->GetRowCount();
    in.ScreenPPI = ScreenPPI;
    const int cols = GridMgr->GetColCount();
    in.ColWidthPixels.reserve(cols);
    for (int j = 1; j <= cols; ++j)
        in.ColWidthPixels.append(GridMgr->GetColWidths(j));
    FLayout = LayoutGridPages(in);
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
