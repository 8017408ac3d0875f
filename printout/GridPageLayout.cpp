/*
 * Works out in inches how a grid spreads over sheets, without drawing anything. LayoutGridPages
 * turns fonts and margins into row capacities, then has LayoutVerticalPages split the rows and
 * LayoutGridColumns the columns; the page count is the product of both. The lookups at the end
 * read that finished result.
 */
#include "printout/GridPageLayout.h"

#include <algorithm>
#include <cmath>

// Expects perPageRows of at least 1. The division rounds up: 100 rows with 40 on the first page
// and 45 on later ones leave 60, hence 3 pages and 60 - 45 = 15 rows on the last. No rows still
// give one page.
void LayoutVerticalPages(int rowCount, int firstPageRows, int perPageRows, int &numVPages, int &lastPageRows)
{
    if (rowCount > firstPageRows) {
        const int rest = rowCount - firstPageRows;
        numVPages = 1 + (rest + perPageRows - 1) / perPageRows;
        lastPageRows = rowCount - firstPageRows - (numVPages - 2) * perPageRows;
    } else {
        numVPages = 1;
        lastPageRows = rowCount;
    }
}

void LayoutGridColumns(const QList<int> &widthPixels, double screenPPI, double pageWidth, double leftMargin,
                       double rightMargin, QList<TPrnColInfo> &cols, QList<TPrnPageInfo> &pages)
{
    cols.clear();
    pages.clear();
    pages.append(TPrnPageInfo{1, 0});
    double x = leftMargin;
    bool pageHasColumn = false;
    const double ppi = screenPPI > 0 ? screenPPI : 96;
    for (int j = 1; j <= widthPixels.size(); ++j) {
        const double w = widthPixels.at(j - 1) / ppi * 1.05 + 2 * TGridPageLayout::FHorizGap;
        double room = pageWidth - rightMargin - x;
        // A break needs a column already placed, or an overwide first column would leave an empty
        // page before it. The flag is not reset, as the column that causes a break goes straight
        // onto the new page.
        if (w > room && pageHasColumn) {
            pages.last().LastColIndex = j - 1;
            pages.append(TPrnPageInfo{j, 0});
            x = leftMargin;
            room = pageWidth - rightMargin - x;
        }
        TPrnColInfo c;
        c.Width = w;
        c.HorizPageNumber = int(pages.size());
        c.LeftPosition = x;
        // A column wider than the page is cut to the room left.
        x += w <= room ? w : room;
        c.RightPosition = x;
        cols.append(c);
        pageHasColumn = true;
    }
    // With no columns the single page runs from 1 to 0, an empty range.
    pages.last().LastColIndex = int(widthPixels.size());
}

TGridPageLayout LayoutGridPages(const TGridLayoutInput &in)
{
    TGridPageLayout l;
    if (in.HasTitle) {
        l.FTitleGap = 0.25;
        l.FTitleHeight = in.TitleFontPoints / 72 + l.FTitleGap;
    }
    const double s = in.FontPoints;
    l.FHeadingHeight = s / 72 + l.FVertGap;
    l.FRecSize = s / 72;
    l.FRecHeight = s / 72 + l.FVertGap;
    const double body = in.PageHeight - in.TopMargin - in.BottomMargin;
    // Odd margins may leave no room for a row: one row a page all the same,
    // so that the page count stays finite.
    const auto rows = [&](double room) {
        const double n = l.FRecHeight > 0 ? std::trunc(room / l.FRecHeight) : 1;
        // Clamped before the cast, since converting a double beyond int's range is undefined.
        return n >= 1 ? int(std::min(n, 1e9)) : 1;
    };
    l.FNumRecsOnFirstPage = rows(body - l.FTitleHeight - l.FHeadingHeight);
    l.FNumRecsPerPage = rows(body - l.FHeadingHeight);
    LayoutVerticalPages(std::max(0, in.RowCount), l.FNumRecsOnFirstPage, l.FNumRecsPerPage, l.NumVPages,
                        l.FNumRecsOnLastPage);
    LayoutGridColumns(in.ColWidthPixels, in.ScreenPPI, in.PageWidth, in.LeftMargin, in.RightMargin, l.ColList,
                      l.PageList);
    l.NumHPages = int(l.PageList.size());
    l.NumPages = l.NumVPages * l.NumHPages;
    return l;
}

int TGridPageLayout::FirstRowOf(int v) const
{
    return v <= 1 ? 1 : (v - 2) * FNumRecsPerPage + FNumRecsOnFirstPage + 1;
}

int TGridPageLayout::RowsOn(int v) const
{
    // Tested first, because a single page is both first and last and must report its actual rows,
    // not its capacity.
    if (v == NumVPages)
        return FNumRecsOnLastPage;
    return v == 1 ? FNumRecsOnFirstPage : FNumRecsPerPage;
}

double TGridPageLayout::RightEdgeOf(int h) const
{
    if (h < 1 || h > PageList.size())
        return 0;
    const int last = PageList.at(h - 1).LastColIndex;
    return last >= 1 && last <= ColList.size() ? ColList.at(last - 1).RightPosition : 0;
}
