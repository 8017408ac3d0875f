/*
 * Checks the arithmetic that splits a grid into printed pages, with no painter or grid involved.
 * Each test fills a TGridLayoutInput, mostly through letterPage, and reads the TGridPageLayout
 * that LayoutGridPages returns. Rows are divided into vertical pages and columns into horizontal
 * ones, and the two together give the page count and the printing order. Page, row and column
 * numbers start at 1, while ColList and PageList are indexed from 0.
 */
#include "printout/GridPageLayout.h"

#include <gtest/gtest.h>

namespace {

// A Letter page with one-inch margins and a 10-point font: 0.21 in a row.
TGridLayoutInput letterPage(int rows, QList<int> widths = {96})
{
    TGridLayoutInput in;
    in.PageWidth = 8.5;
    in.PageHeight = 11;
    // One inch on every side leaves a printable area of 6.5 by 9 inches, which the expected values
    // below rely on.
    in.TopMargin = in.BottomMargin = in.LeftMargin = in.RightMargin = 1;
    in.FontPoints = 10;
    in.TitleFontPoints = 14;
    in.RowCount = rows;
    in.ColWidthPixels = std::move(widths);
    in.ScreenPPI = 96;
    return in;
}

} // namespace

TEST(GridPageLayout, VerticalPagesByRowCount)
{
    struct Case
    {
        int rows, pages, lastRows;
    };
    // 10 rows fit the first page, 20 every later one.
    for (const Case &c : {Case{10, 1, 10}, Case{30, 2, 20}, Case{50, 3, 20}, Case{0, 1, 0}, Case{31, 3, 1},
                          Case{9, 1, 9}}) {
        int pages = 0, last = 0;
        // A last page that is exactly full reports its full count, not 0: 30 rows are 10 + 20, so
        // two pages with 20 on the last. One row more, 31, opens a third page with a single row.
        // No rows still make one page.
        LayoutVerticalPages(c.rows, 10, 20, pages, last);
        EXPECT_EQ(pages, c.pages) << c.rows << " rows";
        EXPECT_EQ(last, c.lastRows) << c.rows << " rows";
    }
}

TEST(GridPageLayout, RowsPerPageFromThePage)
{
    TGridLayoutInput in = letterPage(100);
    TGridPageLayout l = LayoutGridPages(in);
    EXPECT_DOUBLE_EQ(l.FRecSize, 10.0 / 72);
    EXPECT_DOUBLE_EQ(l.FRecHeight, 10.0 / 72 + 0.075);
    EXPECT_DOUBLE_EQ(l.FHeadingHeight, 10.0 / 72 + 0.075);
    // The heading is taken off before dividing: (9 - 0.2139) / 0.2139 is about 41.08, so 41 rows
    // fit. The 100 rows then split into 41, 41 and 18, starting at rows 1, 42 and 83.
    EXPECT_EQ(l.FNumRecsPerPage, int((9 - l.FHeadingHeight) / l.FRecHeight));
    EXPECT_EQ(l.FNumRecsOnFirstPage, l.FNumRecsPerPage);
    // Rows continue across the pages without a gap or an overlap.
    int next = 1;
    for (int v = 1; v <= l.NumVPages; ++v) {
        EXPECT_EQ(l.FirstRowOf(v), next);
        next += l.RowsOn(v);
    }
    EXPECT_EQ(next, 101);

    // A title block takes room on the first page only.
    in.HasTitle = true;
    l = LayoutGridPages(in);
    EXPECT_DOUBLE_EQ(l.FTitleGap, 0.25);
    EXPECT_DOUBLE_EQ(l.FTitleHeight, 14.0 / 72 + 0.25);
    // The exact quotient here is 39 (3003/360 over 77/360), so floating-point rounding decides
    // whether the cast gives 39 or 38. Computing it from the layout's own fields avoids fixing
    // either number.
    EXPECT_EQ(l.FNumRecsOnFirstPage, int((9 - l.FTitleHeight - l.FHeadingHeight) / l.FRecHeight));
    EXPECT_LT(l.FNumRecsOnFirstPage, l.FNumRecsPerPage);
}

TEST(GridPageLayout, PageTooSmallForARowStillTakesOne)
{
    // The margins leave 0.2 inches, nothing and a negative height, all less than one row. The
    // counts are held at 1, so three rows need three pages.
    for (double margin : {5.4, 5.5, 20.0}) {
        TGridLayoutInput in = letterPage(3);
        in.TopMargin = in.BottomMargin = margin;
        const TGridPageLayout l = LayoutGridPages(in);
        EXPECT_EQ(l.FNumRecsOnFirstPage, 1) << margin;
        EXPECT_EQ(l.FNumRecsPerPage, 1) << margin;
        EXPECT_EQ(l.NumVPages, 3) << margin;
        EXPECT_EQ(l.FNumRecsOnLastPage, 1) << margin;
    }
}

TEST(GridPageLayout, OverWideColumnsGetAPageEachInRowBlockOrder)
{
    // 1000 pixels at 96 per inch is over ten inches: wider than 6.5 inches.
    TGridLayoutInput in = letterPage(0, {1000, 1000, 1000});
    TGridPageLayout l = LayoutGridPages(in);
    ASSERT_EQ(l.NumHPages, 3);
    for (int h = 1; h <= 3; ++h) {
        const TPrnColInfo &c = l.ColList.at(h - 1);
        EXPECT_EQ(c.HorizPageNumber, h);
        // The width adds five percent and a tenth of an inch to the screen size: 1000 / 96 * 1.05
        // + 0.1 is about 11.04 inches. Width keeps this full value; only RightPosition is cut, to
        // 8.5 - 1 = 7.5.
        EXPECT_DOUBLE_EQ(c.Width, 1000 / 96.0 * 1.05 + 0.1);
        EXPECT_DOUBLE_EQ(c.LeftPosition, 1);
        EXPECT_DOUBLE_EQ(c.RightPosition, 7.5);  // cut to the page
        EXPECT_EQ(l.PageList.at(h - 1).FirstColIndex, h);
        EXPECT_EQ(l.PageList.at(h - 1).LastColIndex, h);
    }

    // Two row blocks: six pages, every horizontal page of a block first.
    in.RowCount = l.FNumRecsOnFirstPage + 1;
    l = LayoutGridPages(in);
    ASSERT_EQ(l.NumVPages, 2);
    EXPECT_EQ(l.NumPages, 6);
    // Each pair is the horizontal page, then the vertical one. Page 4 is the first of the second
    // row block, hence {1, 2}.
    const int expected[6][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
    for (int p = 1; p <= 6; ++p) {
        EXPECT_EQ(l.HorizPageOf(p), expected[p - 1][0]) << p;
        EXPECT_EQ(l.VertPageOf(p), expected[p - 1][1]) << p;
    }
}

TEST(GridPageLayout, ColumnsFillAPageBeforeTheNextBegins)
{
    // Each 192-pixel column is 2.2 inches: two fit in 6.5 inches, three do not.
    const TGridPageLayout l = LayoutGridPages(letterPage(1, {192, 192, 192, 192, 192}));
    // The widths add up to 4.4 inches for two columns and 6.6 for three, so the five columns split
    // 2, 2 and 1.
    ASSERT_EQ(l.NumHPages, 3);
    EXPECT_EQ(l.PageList.at(0).FirstColIndex, 1);
    EXPECT_EQ(l.PageList.at(0).LastColIndex, 2);
    EXPECT_EQ(l.PageList.at(1).FirstColIndex, 3);
    EXPECT_EQ(l.PageList.at(1).LastColIndex, 4);
    EXPECT_EQ(l.PageList.at(2).FirstColIndex, 5);
    EXPECT_EQ(l.PageList.at(2).LastColIndex, 5);
    EXPECT_DOUBLE_EQ(l.ColList.at(1).LeftPosition, 1 + 2.2);
    // The third column opens a new page, so its position starts again at the left margin instead
    // of running on from 5.4.
    EXPECT_DOUBLE_EQ(l.ColList.at(2).LeftPosition, 1);
    EXPECT_DOUBLE_EQ(l.RightEdgeOf(2), 1 + 4.4);
}

TEST(GridPageLayout, NoColumnsIsOneEmptyPage)
{
    const TGridPageLayout l = LayoutGridPages(letterPage(0, {}));
    EXPECT_EQ(l.NumPages, 1);
    // A last column of 0 marks the page as having no columns, since real ones count from 1.
    EXPECT_EQ(l.PageList.at(0).LastColIndex, 0);
    EXPECT_EQ(l.RowsOn(1), 0);
}
