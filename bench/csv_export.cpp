// Exports a synthetic grid of eight mixed text columns to CSV through the
// export writer and prints rows/s, MB/s and the process's peak resident
// memory after a small and after a large export (it must stay flat), beside
// the sqlite3 command-line tool writing the same rows with ".mode csv" to a
// file in the same run. A pass that only pulls the cells through the grid
// interface shows how much of the time is the grid's.
//
//   bench_csv_export [rows, default 1000000]
//
// Files go to the temporary folder and are removed afterwards.

#include "bench/BenchSupport.h"
#include "core/io/EncodingMngr.h"
#include "export/DelimExport.h"
#include "grid/DataGridInterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kCols = 8;

// The formatted texts a result grid would hand out: an id, a name, an
// amount, a time stamp, a city (some with a comma or non-ASCII letters), a
// note (some with quotes), a flag and a column with nulls.
QVariant makeCell(int col, int row)
{
    static const char *const cities[] = {"Oslo", "Z\u00fcrich", "S\u00e3o Paulo", "New York, NY", "Lyon"};
    switch (col) {
    case 1: return QString::number(row);
    case 2: return QStringLiteral("Customer %1").arg(row * 37 % 50000);
    case 3: return QStringLiteral("%1.%2").arg(row * 7919 % 100000).arg(row % 100, 2, 10, QLatin1Char('0'));
    case 4:
        return QStringLiteral("2024-%1-%2 %3:%4:%5")
            .arg(row % 12 + 1, 2, 10, QLatin1Char('0'))
            .arg(row % 28 + 1, 2, 10, QLatin1Char('0'))
            .arg(row % 24, 2, 10, QLatin1Char('0'))
            .arg(row % 60, 2, 10, QLatin1Char('0'))
            .arg(row % 59, 2, 10, QLatin1Char('0'));
    case 5: return QString::fromUtf8(cities[row % 5]);
    case 6: return row % 7 == 0 ? QStringLiteral("said \"hello\" twice") : QStringLiteral("a regular note text");
    case 7: return row % 2 ? QStringLiteral("Y") : QStringLiteral("N");
    default: return row % 5 == 0 ? QVariant() : QVariant(QStringLiteral("C-%1").arg(row % 997));
    }
}

// A grid hands out cells it holds ready (its cell cache): every column but
// the id repeats a pool of 1009 made texts, so the export's own cost shows.
QVariant cellValue(int col, int row)
{
    constexpr int pool = 1009;
    static const std::vector<QVariant> cells = [] {
        std::vector<QVariant> all;
        for (int r = 0; r < pool; ++r)
            for (int c = 1; c <= kCols; ++c)
                all.push_back(makeCell(c, r));
        return all;
    }();
    if (col == 1)
        return QString::number(row);
    return cells[size_t(row % pool) * kCols + size_t(col - 1)];
}

class SyntheticGrid : public IOLGridInterface
{
public:
    explicit SyntheticGrid(int rows) : FRows(rows) {}

    bool IsTransposed() override { return false; }
    QFont GetGridFont() override { return QFont(); }
    int GetRowCount() override { return FRows; }
    int GetDataRowCount() override { return FRows; }
    int GetColCount() override { return kCols; }
    int GetColWidths(int) override { return 80; }
    TAlignment GetColAlignment(int) override { return taLeftJustify; }
    QString GetHeading(int col) override { return QStringLiteral("COL%1").arg(col); }
    TAlignment GetHeadingAlignment(int) override { return taLeftJustify; }
    TOLInterfaceDataType GetColDataType(int) override { return idtString; }
    int GetColMaxLength(int, int) override { return 0; }
    QVariant GetCellData(int col, int row, bool) override { return cellValue(col, row); }
    QString GetCellText(int col, int row) override { return cellValue(col, row).toString(); }
    QString GetFieldName(int col) override { return GetHeading(col); }
    QVariant GetInsertStmtText(int col, int row, bool &) override { return cellValue(col, row); }

private:
    int FRows;
};

double exportSeconds(int rows, const QString &file, qint64 *bytes)
{
    SyntheticGrid grid(rows);
    TCSVExport w;
    w.Encoding = TEncoding::UTF8NoBOM();
    w.SetGrid(&grid);
    QElapsedTimer timer;
    timer.start();
    w.Execute(file);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *bytes = QFileInfo(file).size();
    return seconds;
}

double pullSeconds(int rows)
{
    SyntheticGrid grid(rows);
    qint64 chars = 0;
    QElapsedTimer timer;
    timer.start();
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= kCols; ++col)
            chars += grid.GetCellData(col, row, true).toString().size();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (chars == 0)
        std::printf("(nothing pulled)\n");
    return seconds;
}

bool check(int rc, sqlite3 *db)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return true;
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    return false;
}

// The same rows in an SQLite table of text columns.
bool createDatabase(const QString &path, int rows)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (!check(sqlite3_open(path.toUtf8().constData(), &db), db))
        return false;
    bool ok = check(sqlite3_exec(db,
                                 "create table t (COL1 text, COL2 text, COL3 text, COL4 text, COL5 text, "
                                 "COL6 text, COL7 text, COL8 text); begin",
                                 nullptr, nullptr, nullptr),
                    db);
    sqlite3_stmt *insert = nullptr;
    ok = ok && check(sqlite3_prepare_v2(db, "insert into t values (?,?,?,?,?,?,?,?)", -1, &insert, nullptr), db);
    for (int row = 1; ok && row <= rows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const QVariant v = cellValue(col, row);
            if (v.isNull()) {
                sqlite3_bind_null(insert, col);
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(insert, col, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = check(sqlite3_step(insert), db) && check(sqlite3_reset(insert), db);
    }
    sqlite3_finalize(insert);
    ok = ok && check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return ok;
}

void report(const char *what, int rows, double seconds, qint64 bytes)
{
    std::printf("%-34s %9d rows: %7.3f s, %9.0f rows/s, %6.1f MB/s, peak RSS %.1f MB\n", what, rows, seconds,
                rows / seconds, bytes / 1048576.0 / seconds, BenchSupport::peakRssMB());
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int smallRows = std::max(1, rows / 10);
    const QString dir = QDir::tempPath();
    const QString csv = dir + QStringLiteral("/olvarin_bench_export.csv");
    const QString db = dir + QStringLiteral("/olvarin_bench_export.db");
    const QString cliCsv = dir + QStringLiteral("/olvarin_bench_export_cli.csv");

    std::printf("peak RSS at start: %.1f MB\n", BenchSupport::peakRssMB());
    qint64 bytes = 0;
    exportSeconds(smallRows, csv, &bytes);   // warm-up
    double seconds = exportSeconds(smallRows, csv, &bytes);
    report("CSV export", smallRows, seconds, bytes);
    seconds = exportSeconds(rows, csv, &bytes);
    report("CSV export", rows, seconds, bytes);
    const qint64 exportBytes = bytes;
    report("grid pull alone (no writing)", rows, pullSeconds(rows), bytes);

    if (!createDatabase(db, rows)) {
        std::printf("the SQLite comparison could not be prepared\n");
        return 1;
    }
    QProcess cli;
    cli.setStandardOutputFile(cliCsv);
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral("sqlite3"),
              {QStringLiteral("-csv"), QStringLiteral("-header"), db, QStringLiteral("select * from t")});
    const bool ran = cli.waitForFinished(-1) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    seconds = timer.nsecsElapsed() / 1e9;
    if (ran)
        report("sqlite3 -csv of the same rows", rows, seconds, QFileInfo(cliCsv).size());
    else
        std::printf("sqlite3 command-line tool did not run: %s\n", qPrintable(cli.errorString()));
    std::printf("file sizes: export %lld bytes, sqlite3 %lld bytes\n", static_cast<long long>(exportBytes),
                static_cast<long long>(QFileInfo(cliCsv).size()));

    QFile::remove(csv);
    QFile::remove(db);
    QFile::remove(cliCsv);
    return 0;
}
