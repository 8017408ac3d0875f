// The data grid over a synthetic owner that answers each cell with a short
// text: frame time of page-down scrolling on 1,000,000 records, and the
// whole-result operations on 100,000 records of 20 columns (cache, sizing
// from every row, the detached copy, copying everything as text).

#include "grid/DataGrid.h"
#include "grid/OLSimpleDS.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Columns = 20;

std::unique_ptr<TDataGrid> MakeGrid(int records)
{
    auto grid = std::make_unique<TDataGrid>();
    grid->resize(1280, 800);
    grid->OnGetCellData = [](TDataGrid *, int col, int row, bool, QVariant &value) {
        value = QStringLiteral("R%1 C%2").arg(row).arg(col);
    };
    grid->SetupGrid(Columns, records, gmBrowse, true, false);
    for (int c = 1; c <= Columns; ++c)
        grid->SetColCaption(c, citData, QStringLiteral("Column %1").arg(c));
    grid->show();
    QApplication::processEvents();
    return grid;
}

double TimeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    std::printf("data grid, %d columns, 1280 x 800 window, platform %s\n", Columns,
                qPrintable(QApplication::platformName()));

    {
        auto grid = MakeGrid(1000000);
        grid->AutoSize(astBoth, asrVisible, -1);
        QScrollBar *bar = grid->verticalScrollBar();
        grid->HandleScrollCommand(sbVertical, scThumbPosition, 16384, false);
        grid->viewport()->repaint();
        std::vector<double> frames;
        for (int i = 0; i < 300; ++i) {
            frames.push_back(TimeMs([&] {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                grid->viewport()->repaint();
            }));
        }
        std::sort(frames.begin(), frames.end());
        double sum = 0;
        for (double f : frames)
            sum += f;
        std::printf("page down + repaint, 1,000,000 records: median %.3f ms, mean %.3f ms, max %.3f ms\n",
                    frames[frames.size() / 2], sum / frames.size(), frames.back());
    }

    const int records = 100000;
    {
        auto grid = MakeGrid(records);
        std::printf("AutoSize(astBoth, asrAll) over %d records: %.1f ms\n", records,
                    TimeMs([&] { grid->AutoSize(astBoth, asrAll, -1); }));
        std::unique_ptr<TOLSimpleDataSet> copy;
        std::printf("GetSimpleDS(0) of %d records: %.1f ms\n", records, TimeMs([&] { copy = grid->GetSimpleDS(0); }));
        QString text;
        grid->SelectAllCells();
        const double copyMs = TimeMs([&] { text = grid->CopyToString(coData); });
        std::printf("CopyToString(coData) of %d records: %.1f ms (%lld characters)\n", records, copyMs,
                    static_cast<long long>(text.size()));
        std::printf("CacheData(%d): %.1f ms\n", records, TimeMs([&] { grid->CacheData(records); }));
        grid->ClearSelections(true, true, true);
        std::printf("AutoSize(astBoth, asrAll) from the cache: %.1f ms\n",
                    TimeMs([&] { grid->AutoSize(astBoth, asrAll, -1); }));
    }
    return 0;
}
