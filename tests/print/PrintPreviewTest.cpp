/*
 * Drives the print preview window and checks its zoom, its page buttons, its page buffer and the
 * picture it shows. The fixture joins a PDF printer to a printing system whose callbacks set the
 * page count and draw a simple page while counting the drawings. The zoom must be in the registry
 * before the form is built, because the constructor reads it. The layout must run before the form
 * shows a page, because it sets the number of pages.
 */
#include "platform/Registry.h"
#include "print/PrintPreviewFrm.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kBase = QStringLiteral("\\Software\\Olvarin\\Skarvel");
const QString kSection = QStringLiteral("PagePrintSettings");
const QString kKey = kBase + "\\" + kSection;

// A printing system of three pages on a Letter PDF printer at 600 pixels per
// inch that counts its page drawings.
struct PreviewFixture
{
    TOlvarinPrinterInfo info;
    // Keeps a pointer to info, so info has to be declared before it: members are built in this
    // order and destroyed in reverse.
    TOlvarinPrintingSystem ps{&info};
    int draws = 0;
    QList<int> drawnPages;

    PreviewFixture()
    {
        QPrinter &printer = info.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(OLTest::makeTempDir() + "/preview.pdf");
        // Comes after the resolution and the page size are set, as the page metrics are taken from
        // the printer here.
        info.Setup();
        ps.RegistryBasePath = kBase;
        ps.RegistrySection = kSection;
        ps.OnBeforeDrawing = [](TOlvarinPrintingSystem &s, QPainter &, bool) { s.NumPages = 3; };
        // Captures this, so the fixture must not be copied or moved once it is built.
        ps.OnDrawPage = [this](TOlvarinPrintingSystem &s, QPainter &canvas, int page, bool isPreview) {
            EXPECT_TRUE(isPreview);
            ++draws;
            drawnPages << page;
            // At 600 pixels per inch the bar is one inch high and half a page wide; the
            // proportions test looks for just this shape.
            canvas.fillRect(QRect(0, 0, s.PrnInfo().PageWidthPixels / 2, 600), Qt::black);
        };
    }

    static void storeZoom(const QString &text)
    {
        Registry registry(Registry::Hive::CurrentUser);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(registry.writeString(kKey, "PreviewScale", text));
    }

    static QString storedZoom()
    {
        Registry registry(Registry::Hive::CurrentUser);
        const auto value = registry.readValue(kKey, "PreviewScale");
        // A missing value comes back as an empty text, so it shows up as a failed comparison in
        // the test.
        return value ? value->Text : QString();
    }
};

// Shows the form as ShowPreviewModal does, without a modal loop.
void showForm(TOlvarinPViewForm &form, TOlvarinPrintingSystem &ps)
{
    ps.CurrPage = 1;
    // Sets NumPages, which the page label needs, so it runs before SetCurrentPage.
    ps.RunBeforeDrawing(true);
    form.SetCurrentPage(1);
    form.resize(900, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Lets pending layout and resize events finish, so that the viewport has its final width when
    // a test measures it.
    QCoreApplication::processEvents();
}

} // namespace

TEST(PrintPreview, StoredZoomOutsideTheListShowsPageWidth)
{
    PreviewFixture f;
    PreviewFixture::storeZoom("300%");
    TOlvarinPViewForm form(nullptr, f.ps);
    // 300% is not in the list, so nothing is selected yet; Page Width is chosen when the form is
    // shown.
    EXPECT_EQ(form.ScaleCombo->currentIndex(), -1);
    showForm(form, f.ps);
    EXPECT_EQ(form.ScaleCombo->currentText(), "Page Width");
    const double pageWidth = f.info.PageWidthPixels * form.PreviewScaleFactorX;
    // Twenty pixels stay free beside the page, and the percentage is cut off rather than rounded
    // so that the page still fits. With a viewport of 880 and a page 816 wide at 100%, 860 / 816 *
    // 100 = 105.39 gives 105, and the panel becomes 857 wide.
    const int expected = int(std::trunc((form.ScrollBox->viewport()->width() - 20) / pageWidth * 100));
    EXPECT_EQ(form.CurrScale, expected);
    EXPECT_EQ(form.ViewPanel->width(), std::lround(pageWidth * expected / 100));
    EXPECT_EQ(form.StatusBar->currentMessage(), QString("%1%").arg(expected));
}

TEST(PrintPreview, StoredZoomIsTakenAndWrittenBackOnClose)
{
    PreviewFixture f;
    PreviewFixture::storeZoom("150%");
    {
        TOlvarinPViewForm form(nullptr, f.ps);
        showForm(form, f.ps);
        EXPECT_EQ(form.ScaleCombo->currentText(), "150%");
        EXPECT_EQ(form.CurrScale, 150);
        EXPECT_EQ(form.ViewPanel->width(), std::lround(f.info.PageWidthPixels * form.PreviewScaleFactorX * 1.5));
        form.ScaleCombo->setCurrentIndex(form.ScaleCombo->findText("75%"));
        EXPECT_EQ(form.CurrScale, 75);
        // Closing writes the zoom, so the registry is read after this block.
        form.CloseButton->click();
    }
    EXPECT_EQ(PreviewFixture::storedZoom(), "75%");

    // Without a registry place the page width is shown and nothing is stored.
    f.ps.RegistryBasePath.clear();
    // The registry still holds 75% from the first form, so Page Width here shows that it was not
    // read.
    TOlvarinPViewForm form(nullptr, f.ps);
    EXPECT_EQ(form.ScaleCombo->currentText(), "Page Width");
}

TEST(PrintPreview, NavigationStaysWithinThePages)
{
    PreviewFixture f;
    PreviewFixture::storeZoom("50%");
    TOlvarinPViewForm form(nullptr, f.ps);
    showForm(form, f.ps);
    EXPECT_EQ(form.PageButton->text(), "Page 1 of 3");
    form.PrevPageButton->click();
    EXPECT_EQ(f.ps.CurrPage, 1);
    struct Step
    {
        QToolButton *button;
        int page;
    };
    // The steps build on each other, starting from page 1. The third Next is pressed on the last
    // page and must stay there.
    for (const Step &s : {Step{form.NextPageButton, 2}, Step{form.NextPageButton, 3}, Step{form.NextPageButton, 3},
                          Step{form.PrevPageButton, 2}, Step{form.FirstPageButton, 1},
                          Step{form.LastPageButton, 3}}) {
        s.button->click();
        EXPECT_EQ(f.ps.CurrPage, s.page);
        EXPECT_EQ(form.PageButton->text(), QString("Page %1 of 3").arg(s.page));
    }

    // New options with fewer pages keep the current page within them.
    f.ps.OnBeforeDrawing = [](TOlvarinPrintingSystem &s, QPainter &, bool) { s.NumPages = 2; };
    f.ps.OnPageOptions = [](QObject *) {};
    // Runs the layout again, which now gives two pages, so the current page 3 is brought down to
    // 2.
    form.PageSetupButton->click();
    EXPECT_EQ(form.PageButton->text(), "Page 2 of 2");
}

TEST(PrintPreview, PageIsDrawnOnlyForAPageZoomOrOptionsChange)
{
    PreviewFixture f;
    // A fixed zoom is needed: Page Width follows the viewport, so the resize below could change
    // the scale and cause a new drawing.
    PreviewFixture::storeZoom("100%");
    TOlvarinPViewForm form(nullptr, f.ps);
    showForm(form, f.ps);
    // repaint() paints at once, unlike update(), so the counters are current in the next line.
    form.ViewPanel->repaint();
    ASSERT_EQ(f.draws, 1);
    ASSERT_GT(form.ViewPanel->PaintCount, 0);

    // Repaints, scrolling and a new window size at the same zoom replay the buffer.
    const int paints = form.ViewPanel->PaintCount;
    form.ViewPanel->repaint();
    form.ScrollBox->verticalScrollBar()->setValue(200);
    form.ScrollBox->horizontalScrollBar()->setValue(50);
    form.resize(700, 500);
    QCoreApplication::processEvents();
    form.ViewPanel->repaint();
    EXPECT_GT(form.ViewPanel->PaintCount, paints);
    EXPECT_EQ(f.draws, 1);

    form.NextPageButton->click();
    form.ViewPanel->repaint();
    EXPECT_EQ(f.draws, 2);
    form.ScaleCombo->setCurrentIndex(form.ScaleCombo->findText("50%"));
    form.ViewPanel->repaint();
    EXPECT_EQ(f.draws, 3);
    f.ps.OnPageOptions = [](QObject *) {};
    form.PageSetupButton->click();
    form.ViewPanel->repaint();
    EXPECT_EQ(f.draws, 4);
    // The last three drawings are all of page 2: a new zoom or new options redraw the current page
    // and do not go back to the first.
    EXPECT_EQ(f.drawnPages, QList<int>({1, 2, 2, 2}));
}

TEST(PrintPreview, PanelShowsThePageInItsProportions)
{
    PreviewFixture f;
    PreviewFixture::storeZoom("50%");
    TOlvarinPViewForm form(nullptr, f.ps);
    showForm(form, f.ps);
    const QImage shot = form.ViewPanel->grab().toImage();
    // The left half of the page's first inch is black, the rest white.
    const int w = shot.width();
    // One inch of paper in panel pixels; a panel 528 high gives 528 / 11 = 48.
    const int inch = int(std::lround(form.ViewPanel->height() / f.info.PageHeightInches));
    // The three points lie inside the black bar, to the right of it and below it. They keep well
    // away from its edges, where scaling may blend black and white.
    EXPECT_EQ(qGray(shot.pixel(w / 4, inch / 2)), 0);
    EXPECT_EQ(qGray(shot.pixel(3 * w / 4, inch / 2)), 255);
    EXPECT_EQ(qGray(shot.pixel(w / 4, 2 * inch)), 255);
    // The panel has whole pixels, so its ratio can differ slightly from that of the paper.
    EXPECT_NEAR(double(form.ViewPanel->width()) / form.ViewPanel->height(),
                f.info.PageWidthInches / f.info.PageHeightInches, 0.01);
}

TEST(PrintPreview, ShowPreviewModalRunsTheLayoutFirst)
{
    PreviewFixture f;
    QStringList trace;
    f.ps.OnBeforeDrawing = [&](TOlvarinPrintingSystem &s, QPainter &, bool isPreview) {
        trace << QString("before %1").arg(isPreview);
        s.NumPages = 4;
    };
    // Set to another page on purpose: the label must still say page 1, so the preview starts from
    // the beginning.
    f.ps.CurrPage = 3;
    // Takes the place of showing the form, so the call below does not wait for a user. The four
    // pages in the label prove that the layout ran before.
    f.ps.ShowPreviewForm = [&](TOlvarinPViewForm &form) {
        trace << form.windowTitle() << form.PageButton->text();
    };
    f.ps.ShowPreviewModal();
    EXPECT_EQ(trace, QStringList({"before 1", "Olvarin Print Preview", "Page 1 of 4"}));
}
