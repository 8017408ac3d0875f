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

#include "bench/GridBench.h"
#include "bench/PostgresBench.h"

int main(int argc, char **argv)
{
    using namespace PostgresBench;
    return GridBench::Main(argc, argv,
                           {&ServerGiven, &Connect, &EnsureReadTable, &ReadTableTextMB, &BestPsqlSeconds,
                            QStringLiteral("psql --csv"), ReadQuery,
                            {{QStringLiteral("UseResult"), QStringLiteral("True")}}});
}
