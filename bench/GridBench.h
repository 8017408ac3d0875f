#pragma once

// The data grid part of the grid benchmarks: a query's rows fetched into a
// grid batch by batch while the view follows the end of the rows held, as
// a user scrolling down does, then paging through the rows held. Header
// only, like BenchSupport.h.

#include "bench/BenchSupport.h"
#include "bench/LayerBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "grid/manager/GridManager.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace GridBench {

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

struct Figures
{
    int held = 0;
    int frames = 0;
    double seconds = 0;        // open, fetch while scrolling, paint
    double heldMB = 0;         // what the data set and grid keep
    double peakBeforeMB = 0;   // the process's peak before the query
    double msPerPage = 0;      // paging down through rows held
    int visibleRows = 0;
};

// Opens `q` (its connection and text set) and scrolls a 1280 x 800 grid
// through it, `batch` rows a fetch; the grid lives until the figures are
// taken.
inline Figures ScrollThrough(TZQuery &q, int batch)
{
    Figures f;
    TDataGrid grid;
    grid.resize(1280, 800);
    grid.show();
    TVarManager vars;
    TGridMgr mgr;
    mgr.Wire(&grid);
    mgr.VarManager = &vars;
    QApplication::processEvents();
    const double heapBefore = BenchSupport::heapMB();
    f.peakBeforeMB = BenchSupport::peakRssMB();

    QElapsedTimer timer;
    timer.start();
    q.open();
    int held = q.fetchUpTo(batch);
    mgr.SetDataSet(&q, -1, false);
    grid.AutoSize(astBoth, asrVisible, -1);
    FrameCounter counter(grid.viewport(), f.frames);
    // The view follows the end of the rows held; reaching it asks for the
    // next batch, as fetching while scrolling does. The event loop runs once
    // a batch, as in the program: the grid paints when it is due.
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
    const int fetchFrames = f.frames;
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.heldMB = BenchSupport::heapMB() - heapBefore;
    f.held = held;

    // Paging down through rows held: each frame asks the manager for every
    // visible cell.
    const int pages = 2000;
    grid.SetTopRow(1);
    QElapsedTimer pageTimer;
    pageTimer.start();
    const int step = std::max(1, grid.VisibleRowCount());
    for (int p = 0; p < pages; ++p) {
        grid.SetTopRow(1 + (p * step) % std::max(1, held - step));
        grid.viewport()->repaint();
    }
    f.msPerPage = pageTimer.nsecsElapsed() / 1e6 / pages;
    f.frames = fetchFrames;
    f.visibleRows = step;
    mgr.SetEmptyMode();
    return f;
}

// The figures, beside the command-line client `peer` that read the same
// rows in `peerSeconds` with a peak of `peerPeakMB`.
inline void Print(const Figures &f, int batch, bool streamed, const QString &server, const char *peer,
                  double peerSeconds, int peerRows, double peerPeakMB, double textMB)
{
    const double peak = BenchSupport::peakRssMB();
    std::printf("rows: %d of 8 columns into a 1280 x 800 grid, batches of %d, %d frames, result %s; "
                "server %s, platform %s\n", f.held, batch, f.frames, streamed ? "streamed" : "whole",
                qPrintable(server), qPrintable(QApplication::platformName()));
    std::printf("grid (open, fetch while scrolling, paint):  %.3f s, %.0f rows/s\n", f.seconds,
                f.held / f.seconds);
    std::printf("%-43s %.3f s, %.0f rows/s\n", (std::string(peer) + " to /dev/null:").c_str(), peerSeconds,
                peerRows / peerSeconds);
    std::printf("grid / %s rows/s: %.2f\n", peer, peerSeconds / f.seconds);
    std::printf("peak memory: grid process %.1f MB (%.1f MB before the query), %s %.1f MB\n", peak,
                f.peakBeforeMB, peer, peerPeakMB);
    std::printf("held by the data set and grid: %.1f MB for %.1f MB of text (%.2f x)\n", f.heldMB, textMB,
                f.heldMB / textMB);
    std::printf("peak / (1.5 x held + 30 MB): %.2f\n", peak / (1.5 * f.heldMB + 30));
    std::printf("page down through held rows: %.2f ms a frame (%d visible rows)\n", f.msPerPage, f.visibleRows);
}

// What a grid benchmark needs of its server.
struct Engine
{
    bool (*serverGiven)();
    void (*connect)(TZConnection &);
    void (*ensureTable)(TZConnection &, int rows);   // the shared table of `rows` rows
    double (*textMB)(TZConnection &);                 // its values' size as text
    double (*peerSeconds)(const char *query, int runs);
    QString peer;                                     // the command-line client, as printed
    const char *query;
    // What the query tab sets on a query to stream its result.
    std::vector<std::pair<QString, QString>> streamed;
};

// The program: [rows] [batch] [streamed|whole], by default 1,000,000 rows,
// batches of 1000, streamed.
inline int Main(int argc, char **argv, const Engine &engine)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int batch = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const bool streamed = argc <= 3 || std::strcmp(argv[3], "whole") != 0;
    if (!engine.serverGiven())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    try {
        TZConnection connection;
        engine.connect(connection);
        engine.ensureTable(connection, rows);
        const double textMB = engine.textMB(connection);

        const double peerSeconds = engine.peerSeconds(engine.query, 1);
        if (peerSeconds < 0)
            return 1;
        const double peerPeakMB = BenchSupport::childrenPeakRssMB();

        TZQuery q;
        q.setConnection(&connection);
        q.setSQL(QString::fromLatin1(engine.query));
        if (streamed) {
            for (const auto &[name, value] : engine.streamed)
                q.properties().setValue(name, value);
        }
        const Figures figures = ScrollThrough(q, batch);
        Print(figures, batch, streamed, connection.serverVersion(), qPrintable(engine.peer), peerSeconds, rows,
              peerPeakMB, textMB);
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace GridBench
