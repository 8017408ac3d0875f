// Cost of the grid model's cell and scroll arithmetic on a small and a huge
// grid: both should take the same time per operation, whatever the row count.

#include "grid/GridCore.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {

struct Figures
{
    double setRowCountUs;
    double scrollNs;
    double gotoNs;
    double mouseNs;
    double rangeNs;
};

Figures Measure(int rows)
{
    TGridCore grid;
    grid.SetProportionalScrolling(true);
    grid.SetColCount(30);
    grid.SetBoundsSize(1600, 1000);

    QElapsedTimer t;
    t.start();
    grid.SetRowCount(rows);
    const double setRowCountUs = t.nsecsElapsed() / 1000.0;

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> thumb(0, TGridCore::ThumbScale);
    std::uniform_int_distribution<int> row(1, rows - 1);
    std::uniform_int_distribution<int> col(1, 29);
    std::uniform_int_distribution<int> px(0, 1599);
    std::uniform_int_distribution<int> py(0, 999);
    const int n = 200000;
    volatile int sink = 0;

    t.restart();
    for (int i = 0; i < n; ++i) {
        grid.HandleScrollCommand(sbVertical, scThumbPosition, thumb(random), false);
        grid.HandleScrollCommand(sbVertical, scPageDown, 0, false);
        sink = sink + grid.TopRow();
    }
    const double scrollNs = double(t.nsecsElapsed()) / (2.0 * n);

    t.restart();
    for (int i = 0; i < n; ++i) {
        grid.GoToCell(col(random), row(random), true);
        sink = sink + grid.CellRect(grid.Col(), grid.Row()).Top;
    }
    const double gotoNs = double(t.nsecsElapsed()) / n;

    t.restart();
    for (int i = 0; i < n; ++i) {
        const TGridCoord c = grid.MouseCoord(px(random), py(random));
        sink = sink + c.Y;
    }
    const double mouseNs = double(t.nsecsElapsed()) / n;

    t.restart();
    for (int i = 0; i < n / 10; ++i) {
        grid.SetBoundsSize(1600 - (i & 1), 1000 - (i & 1));
        sink = sink + grid.GetScrollInfo(sbVertical).Pos;
    }
    const double rangeNs = double(t.nsecsElapsed()) / (n / 10);
    (void)sink;
    return {setRowCountUs, scrollNs, gotoNs, mouseNs, rangeNs};
}

} // namespace

int main()
{
    std::printf("grid model arithmetic, 30 columns, client 1600 x 1000, proportional scroll bars\n");
    std::printf("%12s %16s %16s %18s %16s %18s\n", "rows", "RowCount := (us)", "scroll cmd (ns)",
                "go to cell (ns)", "MouseCoord (ns)", "scroll range (ns)");
    for (int rows : {1000, 100000000}) {
        const Figures f = Measure(rows);
        std::printf("%12d %16.1f %16.0f %18.0f %16.0f %18.0f\n", rows, f.setRowCountUs, f.scrollNs, f.gotoNs,
                    f.mouseNs, f.rangeNs);
    }
    return 0;
}
