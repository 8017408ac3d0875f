// Exports a synthetic grid of 20 columns (numbers, texts, dates) to an .xlsx
// workbook through the workbook-file writer and prints the time, rows/s and
// the process's peak resident memory after a small and after a large export
// (it must stay flat), beside a bare libxlsxwriter loop writing the same
// cells in constant-memory mode in the same run.
//
//   bench_xlsx_export [rows, default 200000]
//
// Files go to the temporary folder and are removed afterwards.

#include "bench/BenchSupport.h"
#include "export/NativeExcelExport.h"
#include "grid/DataGridInterface.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCols = 20;

TOLInterfaceDataType kindOf(int col)
{
    switch (col % 4) {
    case 1: return idtNumber;
    case 2: return idtString;
    case 3: return idtDate;
    default: return idtString;
    }
}

QVariant rawValue(int col, int row)
{
    switch (kindOf(col)) {
    case idtNumber: return double(row) * 1.25 + col;
    case idtDate: return QDateTime(QDate(2020, 1, 1).addDays(row % 2000), QTime(row % 24, col % 60));
    default: return QStringLiteral("text %1 of column %2").arg(row % 1000).arg(col);
    }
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
    TOLInterfaceDataType GetColDataType(int col) override { return kindOf(col); }
    int GetColMaxLength(int, int) override { return 0; }
    QVariant GetCellData(int col, int row, bool formatted) override
    {
        const QVariant raw = rawValue(col, row);
        return formatted && kindOf(col) != idtString ? QVariant(raw.toString()) : raw;
    }
    QString GetCellText(int col, int row) override { return GetCellData(col, row, true).toString(); }
    QString GetFieldName(int col) override { return GetHeading(col); }
    QVariant GetInsertStmtText(int col, int row, bool &) override { return rawValue(col, row); }

private:
    int FRows;
};

void report(const char *what, int rows, double seconds, const QString &file)
{
    std::printf("%-32s %8d rows x %d: %7.2f s, %8.0f rows/s, %6.1f MB file, peak RSS %.1f MB\n", what, rows, kCols,
                seconds, rows / seconds, QFileInfo(file).size() / 1048576.0, BenchSupport::peakRssMB());
}

double exportSeconds(int rows, const QString &file)
{
    SyntheticGrid grid(rows);
    TNativeExcelExport w;
    w.SetGrid(&grid);
    w.SaveToFilename = file;
    QElapsedTimer timer;
    timer.start();
    w.Execute();
    return timer.nsecsElapsed() / 1e9;
}

// The same cells straight into the library, without the grid interface.
double bareSeconds(int rows, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(file.toUtf8().constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy hh:mm:ss");
    for (int col = 1; col <= kCols; ++col)
        worksheet_write_string(sheet, 0, lxw_col_t(col - 1), QStringLiteral("COL%1").arg(col).toUtf8().constData(),
                               kindOf(col) == idtString ? text : nullptr);
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const QVariant v = rawValue(col, row);
            switch (kindOf(col)) {
            case idtNumber: worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col - 1), v.toDouble(), nullptr); break;
            case idtDate: {
                const QDateTime t = v.toDateTime();
                lxw_datetime dt{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                                double(t.time().second())};
                worksheet_write_datetime(sheet, lxw_row_t(row), lxw_col_t(col - 1), &dt, date);
                break;
            }
            default:
                worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col - 1), v.toString().toUtf8().constData(),
                                       text);
            }
        }
    }
    workbook_close(book);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int smallRows = std::max(1, rows / 10);
    const QString file = QDir::tempPath() + QStringLiteral("/olvarin_bench_export.xlsx");
    const QString bare = QDir::tempPath() + QStringLiteral("/olvarin_bench_export_bare.xlsx");
    std::printf("peak RSS at start: %.1f MB\n", BenchSupport::peakRssMB());
    report("workbook export", smallRows, exportSeconds(smallRows, file), file);
    report("workbook export", rows, exportSeconds(rows, file), file);
    report("bare libxlsxwriter, same cells", rows, bareSeconds(rows, bare), bare);
    QFile::remove(file);
    QFile::remove(bare);
    return 0;
}
