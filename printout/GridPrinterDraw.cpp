/*
 * Feeds the printing system's page measures into the grid layout and draws single pages from the
 * result. layoutPages has to run before DrawPage, which picks the sheet's columns and rows from
 * FLayout and leaves records, headings and title to separate steps. Those steps share the inch
 * canvas and repeat the layout's height sums, so a change to one side must be made on the other.
 */
#include "printout/GridPrinter.h"

#include "print/InchCanvas.h"
#include "print/PrintingSystem.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

double primaryScreenPPI()
{
    // Screens exist only under a GUI application; with a plain QCoreApplication, or none, the
    // fallback applies.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInchX();
    }
    return 96;
}

} // namespace

TOlvarinGridPrinter::TOlvarinGridPrinter() : ScreenPPI(primaryScreenPPI()) {}

// Defined here, where TInchCanvas is a complete type, as unique_ptr needs that to delete it.
TOlvarinGridPrinter::~TOlvarinGridPrinter() = default;

void TOlvarinGridPrinter::layoutPages(TGridLayoutInput in)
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

    in.PageWidth = PageWidth;
    in.PageHeight = PageHeight;
    in.TopMargin = TopMargin;
    in.BottomMargin = BottomMargin;
    in.LeftMargin = LeftMargin;
    in.RightMargin = RightMargin;
    in.FontPoints = FFontPoints;
    // Must equal the size given to FTitleFont, as the title's height is reserved from it.
    in.TitleFontPoints = FFontPoints + 4;
    in.HasTitle = ShowTitle && !Title.isEmpty();
    in.ScreenPPI = ScreenPPI;
    FLayout = LayoutGridPages(in);
    BPS->NumPages = FLayout.NumPages;
}


void TOlvarinGridPrinter::DrawPage(QPainter &ACanvas, int PageNumber)
{
    if (!BPS || !GridMgr)
        return;
    if (!Canvas)
        Canvas = std::make_unique<TInchCanvas>(&ACanvas);
    // The wrapper outlives the call, so it is pointed at the current painter and resolution on
    // each page.
    Canvas->FCanvas = &ACanvas;
    Canvas->PPIX = BPS->PrnInfo().PPIX;
    Canvas->PPIY = BPS->PrnInfo().PPIY;
    // Sheets go across before down: with 2 horizontal pages, page 5 is h = 1, v = 3.
    const int h = FLayout.HorizPageOf(PageNumber);
    const int v = FLayout.VertPageOf(PageNumber);
    ACanvas.save();
    // Rules a two-hundredth of an inch wide: a printer pixel is too fine to see.
    ACanvas.setPen(QPen(Qt::black, std::max(1, Canvas->PPIY / 200)));
    ACanvas.setBackgroundMode(Qt::TransparentMode);
    drawRecords(h, v);
    drawHeadings(h, v);
    if (PageNumber == 1)
        drawTitle();
    ACanvas.restore();
    // Set after the restore, which brings back the painter's earlier font.
    Canvas->SetFont(FPrintFont);
}

void TOlvarinGridPrinter::drawCellText(const QString &text, double left, double top, double right, double bottom,
                                       int align)
{
    QString shown = text;
    if (ShowEllipsis) {
        // Font metrics count in pixels, so the width is converted first. A column cut narrower
        // than its two gaps gives a negative width, which becomes 0. The metrics are those of the
        // painter's current font, so callers select theirs beforehand.
        const int width = Canvas->ItoPX(right) - Canvas->ItoPX(left);
        shown = Canvas->FCanvas->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, width));
    }
    Canvas->DrawText(shown, MakeFloatRect(left, top, right, bottom),
                     align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs);
}

void TOlvarinGridPrinter::drawRecords(int h, int v)
{
    const TGridPageLayout &l = FLayout;
    Canvas->SetFont(FPrintFont);
    // Title space is kept on all sheets of the first vertical page, though only page 1 shows the
    // title, so that rows line up across sheets laid side by side.
    double top = TopMargin + (v == 1 ? l.FTitleHeight : 0) + l.FHeadingHeight;
    const TPrnPageInfo &page = l.PageList.at(h - 1);
    const double right = l.RightEdgeOf(h);
    const int first = l.FirstRowOf(v);
    const int count = l.RowsOn(v);
    for (int row = first; row < first + count; ++row) {
        const double y = top;
        const double g = y + l.FRecSize;
        for (int col = page.FirstColIndex; col <= page.LastColIndex; ++col) {
            const TPrnColInfo &c = l.ColList.at(col - 1);
            // The box reaches a fifth of the text height into the gap below: at 10 points, 0.028
            // inch, short of the rule 0.0375 inch down.
            drawCellText(cellText(col, row), c.LeftPosition + l.FHorizGap, y, c.RightPosition - l.FHorizGap,
                         g + 0.2 * l.FRecSize, colAlignment(col));
        }
        if (FRowLines) {
            const double lineY = y + l.FRecSize + l.FVertGap / 2;
            Canvas->MoveTo(LeftMargin, lineY);
            Canvas->LineTo(right, lineY);
        }
        // Advances by FRecSize + FVertGap, which is the FRecHeight the row capacity was computed
        // with; a larger step would run past the bottom margin.
        top = g + l.FVertGap;
    }
}

void TOlvarinGridPrinter::drawHeadings(int h, int v)
{
    const TGridPageLayout &l = FLayout;
    QFont bold = FPrintFont;
    bold.setBold(true);
    Canvas->SetFont(bold);
    const double y0 = TopMargin + (v == 1 ? l.FTitleHeight : 0);
    // The rule sits half a gap above the first record, whose top is y0 + FHeadingHeight.
    const double a = y0 + FFontPoints / 72 + l.FVertGap / 2;
    const TPrnPageInfo &page = l.PageList.at(h - 1);
    for (int col = page.FirstColIndex; col <= page.LastColIndex; ++col) {
        const TPrnColInfo &c = l.ColList.at(col - 1);
        drawCellText(heading(col), c.LeftPosition + l.FHorizGap, y0, c.RightPosition - l.FHorizGap,
                     a + 0.2 * (a - y0), headingAlignment(col));
    }
    const double f = l.RightEdgeOf(h);
    if (FHeadingLine) {
        Canvas->MoveTo(LeftMargin, a);
        Canvas->LineTo(f, a);
    }
    // Ends exactly on the rule below the last row, because heading and rows have the same height
    // and both rules lie half a gap under their text. With no rows the column lines have no
    // length.
    const double bottom = a + l.RowsOn(v) * l.FRecHeight;
    if (FColLines) {
        for (int col = page.FirstColIndex; col <= page.LastColIndex; ++col) {
            const double x = l.ColList.at(col - 1).LeftPosition;
            Canvas->MoveTo(x, a);
            Canvas->LineTo(x, bottom);
        }
    }
    // Without columns f is 0, and the line would fall on the paper's edge.
    if (FLastColLine && page.LastColIndex >= page.FirstColIndex) {
        Canvas->MoveTo(f, a);
        Canvas->LineTo(f, bottom);
    }
}

void TOlvarinGridPrinter::drawTitle()
{
    const TGridPageLayout &l = FLayout;
    // The height is 0 when the layout was made without a title, so no text is drawn over the
    // headings.
    if (l.FTitleHeight <= 0)
        return;
    Canvas->SetFont(FTitleFont);
    // Centred between the page margins, not over the grid's columns; the title gap stays free
    // below the text.
    drawCellText(Title, LeftMargin, TopMargin, PageWidth - RightMargin, TopMargin + l.FTitleHeight,
                 Qt::AlignHCenter);
    Canvas->SetFont(FPrintFont);
}
