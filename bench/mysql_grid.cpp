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

#include "bench/GridBench.h"
#include "bench/MySQLBench.h"

int main(int argc, char **argv)
{
    using namespace MySQLBench;
    return GridBench::Main(argc, argv,
                           {&ServerGiven, &Connect, &EnsureReadTable, &ReadTableTextMB, &BestClientSeconds,
                            ClientName() + QStringLiteral(" --quick --batch"), ReadQuery,
                            {{QStringLiteral("UseResult"), QStringLiteral("True")},
                             {QStringLiteral("ReadAside"), QStringLiteral("True")}}});
}
