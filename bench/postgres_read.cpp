// Reads one million rows of eight mixed columns from the PostgreSQL test
// server through the access layer into a data set, and prints rows per
// second and memory beside psql's --csv output of the same query to
// /dev/null, in the same run. scripts/bench starts the server
// (scripts/lib/servers.sh) and passes its details in OL_TEST_PG_*.
//
//   bench_postgres_read [rows] [runs]
// Defaults: 1000000 rows, 3 runs of each reader (the best run counts).
// "held" is the heap the data set keeps once every row is in it (libpq's
// copy of the result is freed by then); "text" is the size of the values in
// the server's text form.

#include "bench/BenchSupport.h"
#include "bench/LayerBench.h"
#include "bench/PostgresBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace PostgresBench;

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!ServerGiven())
        return 1;
    try {
        TZConnection connection;
        Connect(connection);
        EnsureReadTable(connection, rows);
        const double textMB = ReadTableTextMB(connection);

        double bestLayer = 1e30, heldMB = 0;
        const double bestPsql = BestPsqlSeconds(ReadQuery, runs);
        if (bestPsql < 0)
            return 1;
        const double psqlPeakMB = BenchSupport::childrenPeakRssMB();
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

        std::printf("rows: %d of 8 columns; PostgreSQL server %s, libpq %s; best of %d runs\n", read,
                    qPrintable(connection.serverVersion()), qPrintable(connection.clientVersion()), runs);
        std::printf("layer (open + fetch all into the data set): %.3f s, %.0f rows/s\n", bestLayer, read / bestLayer);
        std::printf("psql --csv to /dev/null:                    %.3f s, %.0f rows/s\n", bestPsql, rows / bestPsql);
        std::printf("layer / psql rows/s: %.2f\n", bestPsql / bestLayer);
        std::printf("peak memory: layer process %.1f MB, psql %.1f MB\n", BenchSupport::peakRssMB(), psqlPeakMB);
        std::printf("held by the data set: %.1f MB for %.1f MB of text (%.2f x)\n", heldMB, textMB, heldMB / textMB);
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
