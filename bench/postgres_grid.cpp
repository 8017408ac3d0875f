// Binds a one-million-row PostgreSQL result to a data grid through the grid
// manager and scrolls through it as a user does: the rows are fetched in
// batches as the view reaches the end of those held, and each batch ends
// with a turn of the event loop, which paints what the grid asks to have
// painted; the run ends with the grid painted at the last rows. Prints rows per second fetched
// into the grid and the process's peak memory beside psql --csv of the same
// query to /dev/null in the same run, then the frame time of paging down
// through rows already held. scripts/bench starts the server.
//
//   bench_postgres_grid [rows] [batch] [streamed|whole]
// Defaults: 1000000 rows, batches of 1000 rows, the result streamed from the
// connection as the query tab reads it ("whole": held by libpq first).

#include "bench/BenchSupport.h"
#include "bench/PostgresBench.h"
#include "db/access/ZExceptions.h"
#include "grid/manager/GridManager.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace PostgresBench;

namespace {

// Counts the paints of a widget.
class FrameCounter : public QObject
{
public:
    FrameCounter(QWidget *Widget, int &Frames) : FFrames(Frames) { Widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++FFrames;
        return false;
    }

private:
    int &FFrames;
};

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int batch = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const bool streamed = argc <= 3 || std::strcmp(argv[3], "whole") != 0;
    if (!ServerGiven())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    try {
        TZConnection connection;
        Connect(connection);
        EnsureReadTable(connection, rows);
        const double textMB = ReadTableTextMB(connection);

        const double psqlSeconds = BestPsqlSeconds(ReadQuery, 1);
        if (psqlSeconds < 0)
            return 1;
        const double psqlPeakMB = ChildrenPeakRssMB();

        TDataGrid grid;
        grid.resize(1280, 800);
        grid.show();
        TVarManager vars;
        TGridMgr mgr;
        mgr.Wire(&grid);
        mgr.VarManager = &vars;
        QApplication::processEvents();
        const double heapBefore = HeapMB();
        const double peakBeforeMB = BenchSupport::peakRssMB();

        TZQuery q;
        q.setConnection(&connection);
        q.setSQL(QString::fromLatin1(ReadQuery));
    if (streamed)
        q.properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
        QElapsedTimer timer;
        timer.start();
        q.open();
        int held = q.fetchUpTo(batch);
        mgr.SetDataSet(&q, -1, false);
        grid.AutoSize(astBoth, asrVisible, -1);
        int frames = 0;
        FrameCounter counter(grid.viewport(), frames);
        // The view follows the end of the rows held; reaching it asks for
        // the next batch, as fetching while scrolling does.
        while (true) {
            mgr.SetRecordCount(held, -1);
            grid.SetTopRow(std::max(1, held - grid.VisibleRowCount() + 1));
            QApplication::processEvents();
            const int before = held;
            held = q.fetchUpTo(held + batch);
            if (held == before)
                break;
        }
        // The last rows on the screen.
        while (grid.GrowthPaintingHeld())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        grid.viewport()->repaint();
        const int fetchFrames = frames;
        const double gridSeconds = timer.nsecsElapsed() / 1e9;
        const double heldMB = HeapMB() - heapBefore;

        // Paging down through rows held: each frame asks the manager for
        // every visible cell.
        const int pages = 2000;
        grid.SetTopRow(1);
        QElapsedTimer pageTimer;
        pageTimer.start();
        const int step = std::max(1, grid.VisibleRowCount());
        for (int p = 0; p < pages; ++p) {
            grid.SetTopRow(1 + (p * step) % std::max(1, held - step));
            grid.viewport()->repaint();
        }
        const double msPerPage = pageTimer.nsecsElapsed() / 1e6 / pages;

        std::printf("rows: %d of 8 columns into a 1280 x 800 grid, batches of %d, %d frames, result %s; "
                    "server %s, platform %s\n", held, batch, fetchFrames, streamed ? "streamed" : "whole",
                    qPrintable(connection.serverVersion()), qPrintable(QApplication::platformName()));
        std::printf("grid (open, fetch while scrolling, paint):  %.3f s, %.0f rows/s\n", gridSeconds,
                    held / gridSeconds);
        std::printf("psql --csv to /dev/null:                    %.3f s, %.0f rows/s\n", psqlSeconds,
                    rows / psqlSeconds);
        std::printf("grid / psql rows/s: %.2f\n", psqlSeconds / gridSeconds);
        std::printf("peak memory: grid process %.1f MB (%.1f MB before the query), psql %.1f MB\n",
                    BenchSupport::peakRssMB(), peakBeforeMB, psqlPeakMB);
        std::printf("held by the data set and grid: %.1f MB for %.1f MB of text (%.2f x)\n", heldMB, textMB,
                    heldMB / textMB);
        std::printf("peak / (1.5 x held + 30 MB): %.2f\n", BenchSupport::peakRssMB() / (1.5 * heldMB + 30));
        std::printf("page down through held rows: %.2f ms a frame (%d visible rows)\n", msPerPage, step);
        mgr.SetEmptyMode();
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
