// Reads one million rows of eight mixed columns from the MariaDB test server
// through the access layer into a data set, and prints rows per second and
// memory beside the command-line client's "--quick --batch" output of the
// same query to /dev/null, in the same run. scripts/bench starts the server
// (scripts/lib/servers.sh) and passes its details in OL_TEST_MY_*.
//
//   bench_mysql_read [rows] [runs]
// Defaults: 1000000 rows, 3 runs of each reader (the best run counts).
// "held" is the heap the data set keeps once every row is in it (the client
// library's copy of the result is freed by then); "text" is the size of the
// values in the server's text form.

#include "bench/BenchSupport.h"
#include "bench/LayerBench.h"
#include "bench/MySQLBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace MySQLBench;

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!ServerGiven())
        return 1;
    try {
        TZConnection connection;
        MySQLBench::Connect(connection);
        EnsureReadTable(connection, rows);
        const double textMB = ReadTableTextMB(connection);
        const QString client = ClientName();
        double bestLayer = 1e30, heldMB = 0;
        const double bestClient = BestClientSeconds(ReadQuery, runs);
        if (bestClient < 0)
            return 1;
        const double clientPeakMB = BenchSupport::childrenPeakRssMB();
        int read = 0;
        for (int run = 0; run < runs; ++run) {
            const double heapBefore = BenchSupport::heapMB();
            TZQuery q;
            q.setConnection(&connection);
            q.setSQL(QString::fromLatin1(ReadQuery));
            QElapsedTimer timer;
            timer.start();
            q.open();
            read = q.fetchUpTo(-1);
            bestLayer = std::min(bestLayer, timer.nsecsElapsed() / 1e9);
            heldMB = BenchSupport::heapMB() - heapBefore;
        }
        // The same rows streamed from the server as they are read (the
        // library's "use result" mode, what read-only queries ask for): no
        // whole copy of the result in the client library first; then also
        // read aside by a thread of their own, as the query tab's grid reads.
        const auto bestOf = [&](const QStringList &properties) {
            double best = 1e30;
            for (int run = 0; run < runs; ++run) {
                TZQuery q;
                q.setConnection(&connection);
                for (const QString &name : properties)
                    q.properties().setValue(name, QStringLiteral("True"));
                q.setSQL(QString::fromLatin1(ReadQuery));
                QElapsedTimer timer;
                timer.start();
                q.open();
                q.fetchUpTo(-1);
                best = std::min(best, timer.nsecsElapsed() / 1e9);
            }
            return best;
        };
        const double bestStreamed = bestOf({QStringLiteral("UseResult")});
        const double bestAside = bestOf({QStringLiteral("UseResult"), QStringLiteral("ReadAside")});

        std::printf("rows: %d of 8 columns; server %s, client library %s; best of %d runs\n", read,
                    qPrintable(connection.serverVersion()), qPrintable(connection.clientVersion()), runs);
        std::printf("layer (open + fetch all into the data set): %.3f s, %.0f rows/s\n", bestLayer, read / bestLayer);
        std::printf("%s --quick --batch to /dev/null:        %.3f s, %.0f rows/s\n", qPrintable(client), bestClient,
                    rows / bestClient);
        std::printf("layer streamed (\"UseResult\"):               %.3f s, %.0f rows/s\n", bestStreamed,
                    read / bestStreamed);
        std::printf("layer streamed and read aside (\"ReadAside\"): %.3f s, %.0f rows/s\n", bestAside,
                    read / bestAside);
        std::printf("layer / client rows/s: %.2f whole result, %.2f streamed, %.2f read aside\n",
                    bestClient / bestLayer, bestClient / bestStreamed, bestClient / bestAside);
        std::printf("peak memory: layer process %.1f MB, client %.1f MB\n", BenchSupport::peakRssMB(), clientPeakMB);
        std::printf("held by the data set: %.1f MB for %.1f MB of text (%.2f x)\n", heldMB, textMB, heldMB / textMB);
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
