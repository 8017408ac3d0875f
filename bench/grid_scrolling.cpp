// Frame time of the grid control scrolling page by page: a page step and a
// full synchronous repaint of the view, on grids of 100,000 and 10,000,000
// rows. With "--shots <folder>" it also saves a picture of a 100,000 x 30
// grid in each drawing style.

#include "grid/VclGrids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A grid whose cells show their own coordinates.
std::unique_ptr<TCustomDrawGridEx> MakeGrid(int rows, int cols, bool withText = true)
{
    auto grid = std::make_unique<TCustomDrawGridEx>();
    grid->resize(1280, 800);
    grid->SetRowCount(rows);
    grid->SetColCount(cols);
    grid->SetProportionalScrolling(true);
    grid->SetOptions(grid->Options() | goColSizing | goRowSizing);
    if (withText)
        grid->OnDrawCell = [](TCustomDrawGridEx *, QPainter &canvas, int col, int row, const TPixelRect &r,
                          TGridDrawState state) {
        QString text;
        if (row == 0 && col == 0)
            text = QStringLiteral("#");
        else if (row == 0)
            text = QStringLiteral("Column %1").arg(col);
        else if (col == 0)
            text = QString::number(row);
        else
            text = QStringLiteral("R%1 C%2").arg(row).arg(col);
        // One unwrapped line on the baseline: the cheapest way Qt draws text.
        const QFontMetrics fm = canvas.fontMetrics();
        const bool right = (state & gdFixed) && col == 0 && row > 0;
        const int x = right ? r.Right - 3 - fm.horizontalAdvance(text) : r.Left + 3;
        const int y = r.Top + (r.Height() - fm.height()) / 2 + fm.ascent();
        canvas.drawText(x, y, text);
    };
    grid->show();
    QApplication::processEvents();
    return grid;
}

struct Frames
{
    double medianMs;
    double meanMs;
    double maxMs;
    int topRow;
};

Frames ScrollPages(int rows, int frames, bool withText)
{
    auto grid = MakeGrid(rows, 30, withText);
    grid->SetColWidths(0, 90);
    QScrollBar *bar = grid->verticalScrollBar();
    // Start in the middle, so that both grids move over the same kind of rows.
    grid->HandleScrollCommand(sbVertical, scThumbPosition, 16384, false);
    grid->viewport()->repaint();
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < frames; ++i) {
        t.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        grid->viewport()->repaint();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    double sum = 0;
    for (double ms : times)
        sum += ms;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return {sorted[sorted.size() / 2], sum / frames, sorted.back(), grid->TopRow()};
}

void SaveShots(const QString &folder)
{
    QDir().mkpath(folder);
    const struct
    {
        TGridDrawingStyle style;
        const char *name;
    } styles[] = {{gdsThemed, "themed"}, {gdsGradient, "gradient"}, {gdsClassic, "classic"}};
    for (const auto &s : styles) {
        auto grid = MakeGrid(100000, 30);
        grid->resize(900, 420);
        grid->SetDrawingStyle(s.style);
        grid->SetColWidths(0, 70);
        grid->HandleScrollCommand(sbVertical, scThumbPosition, 16384, false);
        grid->HandleScrollCommand(sbHorizontal, scLineDown, 0, false);
        grid->GoToCell(4, grid->TopRow() + 2, true);
        grid->SetSelection({4, grid->TopRow() + 2, 6, grid->TopRow() + 5});
        grid->setFocus();
        QApplication::processEvents();
        const QString file = QDir(folder).filePath(QStringLiteral("grid_%1.png").arg(QLatin1String(s.name)));
        grid->grab().save(file);
        const QScrollBar *h = grid->horizontalScrollBar();
        const QScrollBar *v = grid->verticalScrollBar();
        std::printf("saved %s (TopRow %d, LeftCol %d; horizontal bar %d of 0..%d page %d; vertical %d of 0..%d page %d)\n",
                    qPrintable(file), grid->TopRow(), grid->LeftCol(), h->value(), h->maximum(), h->pageStep(),
                    v->value(), v->maximum(), v->pageStep());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList args = QApplication::arguments();
    const int shots = args.indexOf(QStringLiteral("--shots"));
    if (shots > 0 && shots + 1 < args.size()) {
        SaveShots(args.at(shots + 1));
        return 0;
    }
    std::printf("grid control, 30 columns, 1280 x 800 window, platform %s\n", qPrintable(QApplication::platformName()));
    std::printf("one frame = a page-down scroll command and a full synchronous repaint\n");
    std::printf("%12s %10s %8s %12s %12s %12s %12s\n", "rows", "cell text", "frames", "median (ms)", "mean (ms)",
                "max (ms)", "last TopRow");
    ScrollPages(1000, 30, true);   // warms the font and glyph caches
    for (bool withText : {false, true}) {
        for (int rows : {100000, 10000000}) {
            const Frames f = ScrollPages(rows, 300, withText);
            std::printf("%12d %10s %8d %12.3f %12.3f %12.3f %12d\n", rows, withText ? "yes" : "no", 300, f.medianMs,
                        f.meanMs, f.maxMs, f.topRow);
        }
    }
    return 0;
}
