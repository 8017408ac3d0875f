// Binds a one-million-row MariaDB result to a data grid through the grid
// manager and scrolls through it as a user does: the rows are fetched in
// batches as the view reaches the end of those held, and each batch ends
// with the grid painted at its last rows. Prints rows per second fetched
// into the grid and the process's peak memory beside the command-line
// client's "--quick --batch" output of the same query to /dev/null in the
// same run, then the frame time of paging down through rows already held.
// scripts/bench starts the server.
//
//   bench_mysql_grid [rows] [batch] [streamed|whole]
// Defaults: 1000000 rows, batches of 1000 rows, the result streamed from the
// connection and read aside as the query tab reads it ("whole": held by the
// client library first).

#include "bench/BenchSupport.h"
#include "bench/GridBench.h"
#include "bench/MySQLBench.h"
#include "db/access/ZExceptions.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace MySQLBench;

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

        const double clientSeconds = BestClientSeconds(ReadQuery, 1);
        if (clientSeconds < 0)
            return 1;
        const double clientPeakMB = BenchSupport::childrenPeakRssMB();

        TZQuery q;
        q.setConnection(&connection);
        q.setSQL(QString::fromLatin1(ReadQuery));
        if (streamed) {
            q.properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
            q.properties().setValue(QStringLiteral("ReadAside"), QStringLiteral("True"));
        }
        const GridBench::Figures figures = GridBench::ScrollThrough(q, batch);
        GridBench::Print(figures, batch, streamed, connection.serverVersion(),
                         qPrintable(ClientName() + QStringLiteral(" --quick --batch")), clientSeconds, rows,
                         clientPeakMB, textMB);
    } catch (const EZDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
