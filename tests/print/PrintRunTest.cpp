/*
 * Prints small documents to PDF files and reads them back with pdftotext, which has to be
 * installed, to check page sizes, texts and their positions. The fixture's callbacks also write a
 * trace, so the order of layout, dialog and page drawings can be compared. A test first sets the
 * answer of the print dialog and then calls Print, which asks for the layout, the dialog and the
 * pages in turn. Cancelled and failing runs are checked by what they leave in the folder.
 */
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One word of a PDF page as pdftotext places it, in points from the top-left.
struct Word
{
    QString text;
    // The y values grow downwards, so yMin is the upper edge. pdfPages fills the struct by
    // position, so the order of the members matters.
    double xMin, yMin, xMax, yMax;
};

struct Page
{
    // Also in points, 72 to the inch: Letter is 8.5 * 72 = 612 wide and 792 high.
    double width, height;
    QList<Word> words;
};

// The pages of a PDF file with their words and boxes (pdftotext -bbox).
QList<Page> pdfPages(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    // ASSERT needs a function that returns void, so a failure is only recorded here. The page list
    // then comes out empty or short, and the callers' size checks stop the test.
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Page> pages;
    static const QRegularExpression pageRx(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const QRegularExpression wordRx(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // After the split a chunk holds at most one page with its words. What follows the last page
    // has no page header and is skipped.
    for (const QString &chunk : html.split("</page>")) {
        const auto pm = pageRx.match(chunk);
        if (!pm.hasMatch())
            continue;
        Page page{pm.captured(1).toDouble(), pm.captured(2).toDouble(), {}};
        for (auto it = wordRx.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            // The word's text is the fifth group of the expression but the first member of Word.
            page.words << Word{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                               m.captured(3).toDouble(), m.captured(4).toDouble()};
        }
        pages << page;
    }
    return pages;
}

// The words of a page on lines, top to bottom, as text.
QString pageText(const Page &page)
{
    QStringList words;
    for (const Word &w : page.words)
        words << w.text;
    // pdftotext gives words one by one; joined with single blanks, a phrase such as "Page 2 of 5"
    // can be searched for as a whole.
    return words.join(' ');
}

// Returns the first match, or null if there is none. The pointer leads into the page's own list,
// so the page must outlive it.
const Word *findWord(const Page &page, const QString &text)
{
    for (const Word &w : page.words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// A printing system over its own PDF printer at 600 pixels per inch.
struct PdfFixture
{
    TOlvarinPrinterInfo info;
    TOlvarinPrintingSystem ps{&info};
    QString folder = OLTest::makeTempDir();
    // Built from folder, which therefore has to be declared before it.
    QString pdf = folder + "/out.pdf";
    QStringList trace;

    explicit PdfFixture(QPageSize::PageSizeId size = QPageSize::A4)
    {
        QPrinter &printer = info.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(size));
        printer.setOutputFileName(pdf);
        ps.PageOptions.FFooterCenterText = "Page {page} of {totalpages}";
        ps.PageOptions.FHeaderLeftText = "{title}";
        ps.PrintTitle = "Fake document";
        ps.OnBeforeDrawing = [this](TOlvarinPrintingSystem &s, QPainter &, bool isPreview) {
            trace << QString("before %1").arg(isPreview);
            s.NumPages = 5;
        };
        ps.OnDrawPage = [this](TOlvarinPrintingSystem &s, QPainter &canvas, int page, bool) {
            trace << QString("page %1").arg(page);
            const int ppi = s.PrnInfo().PPIY;
            // One inch from the left and two from the top, at 600 pixels per inch the point (600,
            // 1200). drawText takes the y value as the baseline of the text.
            canvas.drawText(QPoint(ppi, 2 * ppi), QString("Body%1").arg(page));
        };
    }

    void answer(TPrintDialogAnswer a)
    {
        // The answer is kept by value, so callers can pass a temporary. Its values are, in order:
        // whether to print, whether a page range applies, the first and last page, and whether to
        // print the selection.
        ps.PrintDialog = [this, a](QPrinter &, const TPrintDialogRequest &r) {
            trace << QString("dialog %1..%2").arg(r.MinPage).arg(r.MaxPage);
            return a;
        };
    }
};

} // namespace

TEST(PrintRun, MetricsAgreeWithThePaper)
{
    struct Case
    {
        QPageSize::PageSizeId size;
        double widthInches, heightInches;
    };
    for (const Case &c : {Case{QPageSize::A4, 210 / 25.4, 297 / 25.4}, Case{QPageSize::Letter, 8.5, 11}}) {
        PdfFixture f(c.size);
        f.info.Setup();
        EXPECT_EQ(f.info.PPIX, 600);
        EXPECT_EQ(f.info.PPIY, 600);
        // The paper of the printed file, which holds whole points.
        f.answer({true, true, 1, 1, false});
        f.ps.Print();
        const QList<Page> pages = pdfPages(f.pdf);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_NEAR(f.info.PageWidthInches * 72, pages[0].width, 0.1);
        EXPECT_NEAR(f.info.PageHeightInches * 72, pages[0].height, 0.1);
        // The file's whole points make the paper differ a little from its nominal size: A4 is 210
        // / 25.4 * 72 = 595.28 points wide. One point, 1/72 inch, is allowed for that.
        EXPECT_NEAR(f.info.PageWidthInches, c.widthInches, 1.0 / 72);
        EXPECT_NEAR(f.info.PageHeightInches, c.heightInches, 1.0 / 72);
        EXPECT_DOUBLE_EQ(f.info.PageWidthInches, f.info.PageWidthPixels / 600.0);
        // A PDF has no unprintable border, so the gutters are zero and the printable area equals
        // the page.
        EXPECT_EQ(f.info.LeftGutterPixels + f.info.RightGutterPixels + f.info.TopGutterPixels
                      + f.info.BottomGutterPixels, 0);
        EXPECT_EQ(f.info.PrinterHorzRes, f.info.PageWidthPixels);
        EXPECT_EQ(f.info.PrinterVertRes, f.info.PageHeightPixels);
        // Right and Bottom are positions measured from the left and top edges, not widths of
        // gutters; without gutters they equal the page size.
        EXPECT_DOUBLE_EQ(f.info.GuttersInches.Right, f.info.PageWidthInches);
        EXPECT_DOUBLE_EQ(f.info.GuttersInches.Bottom, f.info.PageHeightInches);
    }
}

TEST(PrintRun, ChosenPagesWithTheirFooters)
{
    for (QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter}) {
        PdfFixture f(size);
        f.answer({true, true, 2, 3, false});
        f.ps.Print();
        // The layout runs before the dialog because the dialog needs the page count for its range,
        // and again after it, before the chosen pages are drawn.
        EXPECT_EQ(f.trace, QStringList({"before 0", "dialog 1..5", "before 0", "page 2", "page 3"}));
        const QList<Page> pages = pdfPages(f.pdf);
        ASSERT_EQ(pages.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Page &page = pages[i];
            const QString text = pageText(page);
            // The first page of the file is page 2 of the document, hence i + 2. The total stays 5
            // although two pages are printed.
            EXPECT_TRUE(text.contains(QString("Page %1 of 5").arg(i + 2))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString("Body%1").arg(i + 2))) << text.toStdString();
            EXPECT_TRUE(text.contains("Fake document")) << text.toStdString();
            // Without gutters the footer's text line is the third line from
            // the paper's bottom edge, centred; the body is where it was
            // drawn, one inch from the left and two from the top (in points).
            const Word *footer = findWord(page, "of");
            ASSERT_NE(footer, nullptr);
            EXPECT_GT(footer->yMin, page.height - 0.5 * 72);
            EXPECT_LT(footer->yMax, page.height - 0.1 * 72);
            // The word "of" is only near the middle of the centred text, so 0.3 * 72 = 21.6 points
            // of difference are allowed.
            EXPECT_NEAR((footer->xMin + footer->xMax) / 2, page.width / 2, 0.3 * 72);
            const Word *body = findWord(page, QString("Body%1").arg(i + 2));
            ASSERT_NE(body, nullptr);
            EXPECT_NEAR(body->xMin, 72, 2);
            // Two inches are 144 points, but that is the baseline, while yMax is the bottom of the
            // word's box; the tolerance covers the part below the baseline.
            EXPECT_NEAR(body->yMax, 144, 4);
            // 8 points of header and footer font: about 8 points high.
            EXPECT_NEAR(footer->yMax - footer->yMin, 8 * 1.15, 2.5);
        }
    }
}

TEST(PrintRun, AllPagesWithoutAPageRange)
{
    PdfFixture f;
    // Without a page range the two zeros are not used as page numbers, and all five pages are
    // printed.
    f.answer({true, false, 0, 0, false});
    f.ps.Print();
    EXPECT_EQ(pdfPages(f.pdf).size(), 5);
}

TEST(PrintRun, NothingPrintsWithoutDrawPageOrAfterACancel)
{
    PdfFixture f;
    f.answer({false, true, 1, 5, false});
    f.ps.Print();
    // A cancel ends the run right after the dialog: no second layout, no page and no file, even
    // though the answer names pages 1 to 5.
    EXPECT_EQ(f.trace, QStringList({"before 0", "dialog 1..5"}));
    EXPECT_FALSE(QFile::exists(f.pdf));

    f.trace.clear();
    f.ps.OnDrawPage = nullptr;
    f.ps.Print();
    // With no page callback the run ends before the layout and the dialog, so nothing is traced.
    EXPECT_TRUE(f.trace.isEmpty());
    EXPECT_FALSE(QFile::exists(f.pdf));
}

TEST(PrintRun, AFailingPageLeavesTheEarlierFile)
{
    PdfFixture f;
    {
        QFile old(f.pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The file is closed at the end of this block, so the text is on disk before Print starts.
        old.write("earlier file");
    }
    f.answer({true, false, 0, 0, false});
    f.ps.OnDrawPage = [](TOlvarinPrintingSystem &, QPainter &, int page, bool) {
        // Pages 1 and 2 are drawn before the failure, so output has already begun when the
        // exception leaves Print.
        if (page == 3)
            throw std::runtime_error("page 3 failed");
    };
    EXPECT_THROW(f.ps.Print(), std::runtime_error);
    QFile old(f.pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "earlier file");
    // The pages drawn before the failure must not leave a partial file beside the earlier one.
    EXPECT_EQ(QDir(f.folder).entryList(QDir::Files), QStringList({"out.pdf"}));
    // The printer still prints to the file afterwards.
    EXPECT_EQ(f.info.Printer().outputFileName(), f.pdf);
}

TEST(PrintRun, SelectionChoiceAndPageOptions)
{
    PdfFixture f;
    f.ps.PrtDlgAllowSelection = true;
    TPrintDialogRequest asked;
    f.ps.PrintDialog = [&](QPrinter &, const TPrintDialogRequest &r) {
        // Copied, because the request is a reference meant for the duration of the call and is
        // checked after Print.
        asked = r;
        return TPrintDialogAnswer{true, false, 0, 0, true};
    };
    f.ps.Print();
    EXPECT_TRUE(asked.AllowSelection);
    EXPECT_TRUE(f.ps.PrtDlgPrintSelection);

    int shown = 0;
    f.ps.OnPageOptions = [&](QObject *) { ++shown; };
    EXPECT_TRUE(f.ps.ShowPageOptionsModal(nullptr));
    EXPECT_EQ(shown, 1);
    f.ps.OnPageOptions = nullptr;
    // Without a callback the call still returns true, so a caller cannot tell from the result
    // whether anything was shown.
    EXPECT_TRUE(f.ps.ShowPageOptionsModal(nullptr));
}

TEST(PrintRun, MarginsInPixelsOfThePrinter)
{
    PdfFixture f(QPageSize::Letter);
    f.info.Setup();
    f.ps.PageOptions.FLeftMargin = "0.5";
    f.ps.PageOptions.FRightMargin = "25.4mm";
    f.ps.PageOptions.FTopMargin = "x";
    f.ps.PageOptions.FBottomMargin = "0.25";
    // At 600 pixels per inch: 0.5 without a unit counts as inches and gives 300, 25.4mm is one
    // inch and gives 600, the unreadable "x" falls back to one inch, and 0.25 gives 150.
    EXPECT_EQ(f.ps.LeftMarginPixels(), 300);
    EXPECT_EQ(f.ps.RightMarginPixels(), 600);
    EXPECT_EQ(f.ps.TopMarginPixels(), 600);
    EXPECT_EQ(f.ps.BottomMarginPixels(), 150);
    // Letter is 8.5 * 600 = 5100 pixels wide; less 300 + 600 for the side margins, 4200 remain,
    // which are the 7 inches checked below. The height loses 600 + 150 of its 6600.
    EXPECT_EQ(f.ps.InMarginsPageWidthPixels(), 5100 - 900);
    EXPECT_EQ(f.ps.InMarginsPageHeightPixels(), 6600 - 750);
    EXPECT_DOUBLE_EQ(f.ps.InMarginsPageWidthInches(), 7.0);
    EXPECT_DOUBLE_EQ(f.ps.PageHeightInches(), 11.0);
}
