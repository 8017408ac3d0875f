#pragma once

#include "printout/GridPageLayout.h"

#include <QFont>
#include <QString>

#include <memory>

class IOLGridInterface;
class QPainter;
class TInchCanvas;
class TOlvarinPrintingSystem;

// Prints a result grid over pages: rows down, columns across, a title on the
// first page, bold headings and ruling lines. Reads the grid only through its
// data interface and draws in inches.
//
// One printer serves one print or preview run: Setup lays the pages out (and
// is called again whenever the printing system lays the document out anew);
// DrawPage draws any page, in any order. The grid interface and the printing
// system are not owned and must outlive the printer's use. The grid prints
// with a black copy of its font; the grid on screen keeps its own.
//
// Cost: Setup is O(columns); DrawPage reads O(rows on the page x columns on
// the page) cells. Exceptions of the grid interface reach the caller.
// UI thread only.
class TOlvarinGridPrinter
{
public:
    TOlvarinGridPrinter();
    ~TOlvarinGridPrinter();
    TOlvarinGridPrinter(const TOlvarinGridPrinter &) = delete;
    TOlvarinGridPrinter &operator=(const TOlvarinGridPrinter &) = delete;

    QString Title;
    bool ShowTitle = true;
    bool ShowEllipsis = false;
    bool FHeadingLine = true;   // rule below the headings
    bool FRowLines = true;      // rule below each row
    bool FColLines = true;      // rule left of each column
    bool FLastColLine = true;   // rule right of the last column
    // Logical pixels per inch of the grid widget's screen, for the column
    // widths (the primary screen's until the caller sets the widget's own).
    double ScreenPPI;

    // Keeps the grid and the printing system, lays the pages out and sets
    // the printing system's NumPages. `Canvas` is the layout's scratch canvas.
    void Setup(IOLGridInterface *AGrid, QPainter &Canvas, TOlvarinPrintingSystem &APrintingSystem);
    // Draws page `PageNumber` (1-based) in physical-page pixels of the printer.
    void DrawPage(QPainter &Canvas, int PageNumber);

    const TGridPageLayout &Layout() const { return FLayout; }
    int NumPages() const { return FLayout.NumPages; }
    QFont PrintFont() const { return FPrintFont; }
    QFont TitleFont() const { return FTitleFont; }

    double TopMargin = 0;
    double BottomMargin = 0;
    double LeftMargin = 0;
    double RightMargin = 0;
    double PageWidth = 0;
    double PageHeight = 0;

private:
    // Completes `in` with the page and the fonts and lays the pages out.
    void layoutPages(TGridLayoutInput in);
    void drawRecords(int h, int v);
    void drawHeadings(int h, int v);
    void drawTitle();
    // Reads of the grid, kept apart from the drawing code.
    QString cellText(int col, int row);
    QString heading(int col);
    int colAlignment(int col);      // Qt alignment flags
    int headingAlignment(int col);  // Qt alignment flags
    void drawCellText(const QString &text, double left, double top, double right, double bottom, int align);

    IOLGridInterface *GridMgr = nullptr;
    TOlvarinPrintingSystem *BPS = nullptr;
    std::unique_ptr<TInchCanvas> Canvas;
    QFont FPrintFont;
    QFont FTitleFont;
    double FFontPoints = 0;
    TGridPageLayout FLayout;
};

// The point size of `font`, also for a font set in pixels (converted at `ppi`).
double FontPoints(const QFont &font, double ppi);
