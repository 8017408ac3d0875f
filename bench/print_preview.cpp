// The print preview of a result grid: layout time of a 100,000-row grid, the
// time to draw one page into the page buffer, and the time of a repaint,
// scroll and zoom of a 1000-column page, with the page drawings they cause.
//   bench_print_preview [screenshot.png]
// With a file name, the preview of a small grid of 3 x 2 pages is also saved
// as an image of the window (run it on a display, e.g. under xvfb-run).

#include "grid/DataGridInterface.h"
#include "print/PrintPreviewFrm.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"
#include "printout/GridPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class SyntheticGrid : public IOLGridInterface
{
public:
    SyntheticGrid(int rows, int cols, int width) : Rows(rows), Cols(cols), Width(width) {}
    int Rows, Cols, Width;

    bool IsTransposed() override { return false; }
    QFont GetGridFont() override { return QFont(QStringLiteral("DejaVu Sans"), 9); }
    int GetRowCount() override { return Rows; }
    int GetDataRowCount() override { return Rows; }
    int GetColCount() override { return Cols; }
    int GetColWidths(int) override { return Width; }
    TAlignment GetColAlignment(int col) override { return col % 3 == 0 ? taRightJustify : taLeftJustify; }
    QString GetHeading(int col) override { return QStringLiteral("Column %1").arg(col); }
    TAlignment GetHeadingAlignment(int col) override { return GetColAlignment(col); }
    TOLInterfaceDataType GetColDataType(int) override { return idtString; }
    int GetColMaxLength(int, int) override { return 0; }
    QVariant GetCellData(int col, int row, bool) override { return GetCellText(col, row); }
    QString GetCellText(int col, int row) override
    {
        return col % 3 == 0 ? QString::number(row * 7.25 + col, 'f', 2) : QStringLiteral("R%1 C%2").arg(row).arg(col);
    }
    QString GetFieldName(int col) override { return GetHeading(col); }
    QVariant GetInsertStmtText(int col, int row, bool &) override { return GetCellText(col, row); }
};

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Preview
{
    TOlvarinPrinterInfo info;
    TOlvarinPrintingSystem ps{&info};
    SyntheticGrid grid;
    TOlvarinGridPrinter printer;
    int draws = 0;

    Preview(int rows, int cols, int width) : grid(rows, cols, width)
    {
        QPrinter &p = info.Printer();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(600);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setOutputFileName(QStringLiteral("/tmp/olvarin_bench_print_preview.pdf"));
        info.Setup();
        ps.PageOptions.FFooterCenterText = QStringLiteral("Page {page} of {totalpages}");
        ps.PageOptions.FHeaderLeftText = QStringLiteral("{title}");
        ps.PrintTitle = QStringLiteral("Result grid");
        printer.Title = QStringLiteral("Orders by region");
        ps.OnBeforeDrawing = [this](TOlvarinPrintingSystem &s, QPainter &canvas, bool) {
            printer.Setup(&grid, canvas, s);
        };
        ps.OnDrawPage = [this](TOlvarinPrintingSystem &, QPainter &canvas, int page, bool) {
            ++draws;
            printer.DrawPage(canvas, page);
        };
    }

    void open(TOlvarinPViewForm &form, int w, int h)
    {
        ps.CurrPage = 1;
        ps.RunBeforeDrawing(true);
        form.SetCurrentPage(1);
        form.resize(w, h);
        form.show();
        QApplication::processEvents();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    {
        Preview p(100000, 12, 90);
        TOlvarinPViewForm form(nullptr, p.ps);
        p.open(form, 1000, 800);
        const double layout = medianMs(15, [&] { p.ps.RunBeforeDrawing(true); });
        std::printf("100000 rows x 12 columns: %d pages (%d x %d), layout %.3f ms\n", p.ps.NumPages,
                    p.printer.Layout().NumVPages, p.printer.Layout().NumHPages, layout);
        const int middle = p.ps.NumPages / 2;
        const double draw = medianMs(15, [&] {
            form.SetCurrentPage(middle);
            form.ViewPanel->repaint();
        });
        std::printf("draw one page (%d rows) into the buffer and show it: %.2f ms\n",
                    p.printer.Layout().FNumRecsPerPage, draw);
        const double replay = medianMs(15, [&] { form.ViewPanel->repaint(); });
        std::printf("repaint from the buffer: %.2f ms\n", replay);
    }
    {
        Preview p(5000, 1000, 30);
        TOlvarinPViewForm form(nullptr, p.ps);
        form.ScaleCombo->setCurrentIndex(form.ScaleCombo->findText(QStringLiteral("100%")));
        p.open(form, 1000, 800);
        form.ViewPanel->repaint();
        const int before = p.draws;
        QScrollBar *bar = form.ScrollBox->verticalScrollBar();
        int step = 0;
        const double scroll = medianMs(21, [&] {
            bar->setValue((++step % 2) ? bar->maximum() / 2 : 0);
            form.ViewPanel->repaint();
        });
        std::printf("1000 columns: %d pages; scroll and repaint %.2f ms, page drawings %d\n", p.ps.NumPages, scroll,
                    p.draws - before);
        const int beforeZoom = p.draws;
        const double zoom = medianMs(10, [&] {
            form.ScaleCombo->setCurrentIndex((form.ScaleCombo->currentIndex() + 1) % 5);
            form.ViewPanel->repaint();
        });
        std::printf("zoom change and repaint %.2f ms, page drawings %d for 10 changes\n", zoom,
                    p.draws - beforeZoom);
    }
    if (argc > 1) {
        // Three columns too wide to share a page and rows for two pages.
        Preview p(60, 3, 420);
        p.ps.PageOptions.FFooterCenterText = QStringLiteral("Page {page} of {totalpages}");
        TOlvarinPViewForm form(nullptr, p.ps);
        form.ScaleCombo->setCurrentIndex(form.ScaleCombo->findText(QStringLiteral("Full Page")));
        p.open(form, 900, 760);
        form.NextPageButton->click();
        QApplication::processEvents();
        const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
        std::printf("preview of %d pages (%d x %d), page %d shown, saved to %s: %s\n", p.ps.NumPages,
                    p.printer.Layout().NumHPages, p.printer.Layout().NumVPages, p.ps.CurrPage, argv[1],
                    saved ? "yes" : "no");
        return saved ? 0 : 1;
    }
    return 0;
}
