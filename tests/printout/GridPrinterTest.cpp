#include "printout/GridPrinter.h"

#include "tests/printout/PrintoutSupport.h"

#include <QPainter>
#include <QPicture>

#include <cmath>

namespace {

// Three columns too wide to share a page, over two row blocks: six pages.
struct GridPrinting : PdfPrinting
{
    std::shared_ptr<IOLGridInterface> grid;
    TOlvarinGridPrinter printer;

    explicit GridPrinting(int rows = 50, QString title = QStringLiteral("Quarterly"),
                          QFont font = QFont(QStringLiteral("DejaVu Sans"), 10))
        : grid(makeTextGrid(rows, {400, 400, 400}, font))
    {
        printer.ScreenPPI = 96;
        printer.Title = std::move(title);
        ps.OnBeforeDrawing = [this](TOlvarinPrintingSystem &s, QPainter &canvas, bool) {
            printer.Setup(grid.get(), canvas, s);
        };
        ps.OnDrawPage = [this](TOlvarinPrintingSystem &, QPainter &canvas, int page, bool) {
            printer.DrawPage(canvas, page);
        };
    }
};

// The first row from `y` down to `y + span` whose pixel near x is dark.
int darkRowNear(const QImage &image, int x, int y, int span)
{
    for (int yy = y; yy != y + span; yy += span > 0 ? 1 : -1) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (dark(image, x + dx, yy))
                return yy;
        }
    }
    return -1;
}

} // namespace

TEST(GridPrinter, TitleOnlyOnTheFirstPageAndItsSpaceKept)
{
    GridPrinting f;
    f.ps.Print();
    const TGridPageLayout &l = f.printer.Layout();
    ASSERT_EQ(l.NumHPages, 3);
    ASSERT_EQ(l.NumVPages, 2);
    const auto pages = pdfWords(f.pdf);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_NE(findWord(pages[0], "Quarterly"), nullptr);
    for (int p = 1; p < 6; ++p)
        EXPECT_EQ(findWord(pages[p], "Quarterly"), nullptr) << "page " << p + 1;
    // Every horizontal page of the first row block leaves the title's room.
    const PdfWord *head1 = findWord(pages[0], "Head1");
    const PdfWord *head2 = findWord(pages[1], "Head2");
    const PdfWord *head3 = findWord(pages[2], "Head3");
    const PdfWord *head1Below = findWord(pages[3], "Head1");
    ASSERT_TRUE(head1 && head2 && head3 && head1Below);
    EXPECT_NEAR(head2->yMin, head1->yMin, 0.5);
    EXPECT_NEAR(head3->yMin, head1->yMin, 0.5);
    EXPECT_NEAR(head1->yMin - head1Below->yMin, l.FTitleHeight * 72, 1.5);
    // Rows run on across the row blocks, each column on its own page.
    const int last = l.FNumRecsOnFirstPage;
    EXPECT_NE(findWord(pages[1], QStringLiteral("r%1c2").arg(last)), nullptr);
    EXPECT_NE(findWord(pages[4], QStringLiteral("r%1c2").arg(last + 1)), nullptr);
    EXPECT_EQ(findWord(pages[4], QStringLiteral("r%1c1").arg(last + 1)), nullptr);
    EXPECT_NE(findWord(pages[5], QStringLiteral("r50c3")), nullptr);
}

TEST(GridPrinter, EmptyTitleReservesNothing)
{
    GridPrinting f(10, QString());
    f.ps.Print();
    EXPECT_EQ(f.printer.Layout().FTitleHeight, 0);
    const auto pages = pdfWords(f.pdf);
    ASSERT_EQ(pages.size(), 3);
    const PdfWord *head = findWord(pages[0], "Head1");
    ASSERT_NE(head, nullptr);
    // The heading starts at the top margin, one inch down.
    EXPECT_NEAR(head->yMin, 72, 4);
}

TEST(GridPrinter, RulesOfTheSecondHorizontalPage)
{
    GridPrinting f;
    f.ps.Print();
    const TGridPageLayout &l = f.printer.Layout();
    constexpr int dpi = 150;
    const QImage page = pdfPageImage(f.pdf, 2, dpi);
    ASSERT_FALSE(page.isNull());
    const auto px = [](double inches) { return int(std::lround(inches * dpi)); };

    // The first row's rule runs from the left margin to the page's last column.
    const double top = 1 + l.FTitleHeight + l.FHeadingHeight;
    const int ruleY = darkRowNear(page, px(4), px(top + l.FRecSize + l.FVertGap / 2) - 3, 7);
    ASSERT_GE(ruleY, 0) << "no row rule";
    int left = px(4);
    while (left > 0 && dark(page, left - 1, ruleY))
        --left;
    EXPECT_NEAR(left, px(1), 2);
    int right = px(4);
    while (right < page.width() - 1 && dark(page, right + 1, ruleY))
        ++right;
    EXPECT_NEAR(right, px(l.RightEdgeOf(2)), 2);

    // The column rules end below the last row of the page.
    const double a = 1 + l.FTitleHeight + 10.0 / 72 + l.FVertGap / 2;
    const double bottom = a + l.RowsOn(1) * l.FRecHeight;
    for (double x : {l.ColList.at(1).LeftPosition, l.RightEdgeOf(2)}) {
        EXPECT_GE(darkRowNear(page, px(x), px(bottom) - 2, 1), 0) << "x " << x;
        EXPECT_EQ(darkRowNear(page, px(x), px(bottom) + 3, 40), -1) << "x " << x;
        EXPECT_GE(darkRowNear(page, px(x), px(a) + 3, 1), 0) << "x " << x;
    }
}

TEST(GridPrinter, PrintsWithABlackCopyOfTheGridFont)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);  // 12 points at 96 pixels per inch
    GridPrinting f(5, QStringLiteral("Quarterly"), font);
    QPicture scratch;
    QPainter canvas(&scratch);
    f.printer.Setup(f.grid.get(), canvas, f.ps);
    EXPECT_DOUBLE_EQ(f.printer.PrintFont().pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(f.printer.TitleFont().pointSizeF(), 16);
    EXPECT_TRUE(f.printer.TitleFont().bold());
    EXPECT_DOUBLE_EQ(f.printer.Layout().FRecSize, 12.0 / 72);
    EXPECT_EQ(gridFont(*f.grid), font);
    EXPECT_EQ(f.ps.NumPages, 3);
}
