#pragma once

#include <QList>

// The page grid of a printed result grid, widget-free: rows down over
// vertical pages, columns across over horizontal pages. Lengths in inches,
// columns and pages 1-based.

// One grid column on its horizontal page.
struct TPrnColInfo
{
    double Width = 0;            // wanted width (may exceed the page)
    int HorizPageNumber = 0;
    double LeftPosition = 0;     // from the paper's left edge
    double RightPosition = 0;    // never beyond the right margin unless the column is alone
};

// The grid columns of one horizontal page.
struct TPrnPageInfo
{
    int FirstColIndex = 0;
    int LastColIndex = 0;
};

// What the layout needs to know of the page, the fonts and the grid.
struct TGridLayoutInput
{
    double PageWidth = 0;
    double PageHeight = 0;
    double TopMargin = 0;
    double BottomMargin = 0;
    double LeftMargin = 0;
    double RightMargin = 0;
    double FontPoints = 0;       // print font
    double TitleFontPoints = 0;  // title font
    bool HasTitle = false;       // a title is shown and not empty
    int RowCount = 0;
    QList<int> ColWidthPixels;   // screen pixels per grid column
    double ScreenPPI = 96;       // of the grid's screen
};

struct TGridPageLayout
{
    static constexpr double FHorizGap = 0.05;  // inside each cell, on each side
    static constexpr double FVertGap = 0.075;  // added to each line

    double FTitleGap = 0;
    double FTitleHeight = 0;
    double FHeadingHeight = 0;
    double FRecSize = 0;
    double FRecHeight = 0;
    int FNumRecsOnFirstPage = 0;
    int FNumRecsPerPage = 0;
    int FNumRecsOnLastPage = 0;
    int NumVPages = 1;
    int NumHPages = 1;
    int NumPages = 1;
    QList<TPrnColInfo> ColList;
    QList<TPrnPageInfo> PageList;

    // Page p (1-based) is horizontal page ((p-1) mod NumHPages) + 1 of
    // vertical page ((p-1) div NumHPages) + 1.
    int HorizPageOf(int page) const { return (page - 1) % NumHPages + 1; }
    int VertPageOf(int page) const { return (page - 1) / NumHPages + 1; }
    // The first grid row (1-based) and the number of rows on vertical page v.
    int FirstRowOf(int v) const;
    int RowsOn(int v) const;
    // The right edge of horizontal page h's last column.
    double RightEdgeOf(int h) const;
};

// Lays the rows and columns out. A page too small for one row still takes
// one row per page. Cost: O(columns).
TGridPageLayout LayoutGridPages(const TGridLayoutInput &in);

// The vertical pages alone: their count and the rows on the last one.
void LayoutVerticalPages(int rowCount, int firstPageRows, int perPageRows, int &numVPages, int &lastPageRows);

// The columns alone: their places and the horizontal pages.
void LayoutGridColumns(const QList<int> &widthPixels, double screenPPI, double pageWidth, double leftMargin,
                       double rightMargin, QList<TPrnColInfo> &cols, QList<TPrnPageInfo> &pages);
