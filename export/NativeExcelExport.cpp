/*
 * Writes the grid to an .xlsx workbook through libxlsxwriter, under a temporary name that is moved
 * to the target only after the workbook closed without error. Execute settles the target name and
 * checks the sheet limits first, then fills the sheet strictly from top to bottom: query text
 * above, headings, data, query text below. Column widths are gathered along the way and set once
 * the rows are done. SheetWriter holds the current cell and turns library error codes into
 * exceptions, while WorkbookScope frees the workbook when one of them leaves Execute early.
 */
#include "export/NativeExcelExport.h"

#include "core/dialogs/Dialogs.h"
#include "core/io/FileErrors.h"
#include "core/format/FormatSettings.h"
#include "export/ExcelUtils.h"
#include "export/TargetTempFile.h"

#include <QDateTime>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>


namespace {

// The row and column limits of an .xlsx worksheet; the last column is XFD.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetCols = 16384;
// Rows below this sheet row do not influence the column widths, which bounds the cost of measuring
// a long export.
constexpr int AutoFitLastRow = 1000;
constexpr int MaxColumnWidth = 255;

// Display width of a text: East Asian wide characters count two.
int TextWidth(const QString &text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A surrogate pair is measured as one character and its second half skipped; a lone
        // surrogate counts one. "日本ab" measures 6.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF)
            || (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF)
            || (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60)
            || (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F)
            || (code >= 0x20000 && code <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// The workbook being written; freed (without writing it) unless closed.
class WorkbookScope
{
public:
    explicit WorkbookScope(lxw_workbook *workbook) : FWorkbook(workbook) {}
    ~WorkbookScope()
    {
        if (FWorkbook)
            lxw_workbook_free(FWorkbook);
    }
    WorkbookScope(const WorkbookScope &) = delete;
    WorkbookScope &operator=(const WorkbookScope &) = delete;
    lxw_workbook *get() const { return FWorkbook; }
    lxw_error close()
    {
        // The member is cleared before the call because workbook_close frees the workbook even
        // when it fails; the destructor would otherwise free it a second time.
        lxw_workbook *workbook = FWorkbook;
        FWorkbook = nullptr;
        return workbook_close(workbook);
    }

private:
    lxw_workbook *FWorkbook;
};

// A cursor over one worksheet: at() sets the 0-based cell, and the write methods and the error
// text of check() use that position. Call at() before each write, or the previous cell is written
// again. The message adds 1 to both numbers, so row 0, column 0 is reported as row 1, column 1.
class SheetWriter
{
public:
    SheetWriter(lxw_worksheet *sheet, int rowIndex, int colIndex) : FSheet(sheet), FRow(rowIndex), FCol(colIndex) {}

    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw EExportError(QStringLiteral("Sheet row %1, column %2: the cell cannot be written: %3.")
                                   .arg(QString::number(FRow + 1), QString::number(FCol + 1),
                                        QString::fromUtf8(lxw_strerror(error))));
    }
    void at(int rowIndex, int colIndex)
    {
        FRow = rowIndex;
        FCol = colIndex;
    }
    // The library makes an empty text a blank cell when a format is given and writes nothing
    // without one. A text over its length limit comes back as an error and ends the export through
    // check().
    void text(const QString &value, lxw_format *format)
    {
        check(worksheet_write_string(FSheet, lxw_row_t(FRow), lxw_col_t(FCol), value.toUtf8().constData(), format));
    }
    void blank(lxw_format *format)
    {
        check(worksheet_write_blank(FSheet, lxw_row_t(FRow), lxw_col_t(FCol), format));
    }
    void number(double value, lxw_format *format)
    {
        check(worksheet_write_number(FSheet, lxw_row_t(FRow), lxw_col_t(FCol), value, format));
    }
    void dateTime(const QDateTime &value, lxw_format *format)
    {
        // The milliseconds travel as a fraction of the seconds: 5 s and 250 ms become 5.25.
        lxw_datetime dt{value.date().year(), value.date().month(), value.date().day(), value.time().hour(),
                        value.time().minute(), value.time().second() + value.time().msec() / 1000.0};
        check(worksheet_write_datetime(FSheet, lxw_row_t(FRow), lxw_col_t(FCol), &dt, format));
    }

private:
    lxw_worksheet *FSheet;
    int FRow;
    int FCol;
};

// Judges the type the value really has, not the kind of its column, since a number column can also
// deliver text. Booleans do not count as numbers.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

TNativeExcelExport::TNativeExcelExport() = default;

void TNativeExcelExport::Execute()
{
    int R = 1;
    int C = 1;
    StartWorkbookFile(R, C);

    QString target = SaveToFilename;
    // The last four characters are swapped whatever their case, so "report.XLS" becomes
    // "report.xlsx". That is a different file from the one requested, hence the separate question
    // when it exists; answering no ends the export with nothing written.
    const bool xls = target.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
    if (xls) {
        target = target.left(target.size() - 4) + QStringLiteral(".xlsx");
        if (QFileInfo::exists(target) && !NoSaveOverwriteWarning
            && !ShowQuestion(QStringLiteral("%1 exists. Replace it?").arg(target), mbNo))
            return;
    }

    // Done before the temporary file and the workbook are created, so an export that is refused
    // here has nothing to undo.
    CheckSheetLimits(R, C, MaxSheetRows, MaxSheetCols);
    const std::vector<int> cols = ExportColumns();
    const int K = int(cols.size());
    const int N = ExportRowCount();
    const int H = ExportHeaders ? 1 : 0;
    const int L = int(SQLLines().size());
    const bool above = IncludeSQL == isAboveData && L > 0;
    const bool below = IncludeSQL == isBelowData && L > 0;
    const bool nextSheet = IncludeSQL == isNextSheet && L > 0;
    // The 1-based sheet row where the headings, or the data without headings, begin. Query text
    // above takes its L lines and one empty row: R = 3 and L = 4 give row 8.
    const qint64 dataTop = qint64(R) + (above ? L + 1 : 0);

    const TFormatSettings &settings = FormatSettings();
    const QByteArray dateTimeFormat =
        ToSpreadsheetDateFormat(settings.ShortDateFormat + u' ' + settings.LongTimeFormat).toUtf8();
    const QByteArray dateFormat = ToSpreadsheetDateFormat(settings.ShortDateFormat).toUtf8();
    const QDate firstDate(1900, 1, 1);

    // Declared before the workbook so that it is destroyed after it: on an exception the library
    // lets go of the workbook first.
    TTargetTempFile temp(target);
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory and flushes it when a later
    // row is begun. Cells must therefore be written in ascending row order; going back to an
    // earlier row would lose the cell.
    options.constant_memory = LXW_TRUE;
    const QByteArray tempName = QFile::encodeName(temp.name());
    WorkbookScope workbook(workbook_new_opt(tempName.constData(), &options));
    if (!workbook.get())
        throw EFCreateError(target, QStringLiteral("the workbook could not be started"));

    // An empty name is passed as null, and the library then numbers the sheet itself (Sheet1).
    // Other names are validated first, so one that is too long, holds a forbidden character or is
    // already used in the workbook raises EExportError with the library's reason.
    const auto addSheet = [&](const QString &name) {
        const QByteArray utf8 = name.toUtf8();
        if (!name.isEmpty()) {
            const lxw_error error = workbook_validate_sheet_name(workbook.get(), utf8.constData());
            if (error != LXW_NO_ERROR)
                throw EExportError(QStringLiteral("The worksheet name \"%1\" cannot be used: %2.")
                                       .arg(name, QString::fromUtf8(lxw_strerror(error))));
        }
        lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), name.isEmpty() ? nullptr : utf8.constData());
        if (!sheet)
            throw EExportError(QStringLiteral("The worksheet \"%1\" cannot be added.").arg(name));
        return sheet;
    };
    lxw_worksheet *sheet = addSheet(WorksheetName);
    lxw_format *textFormat = workbook_add_format(workbook.get());
    // "@" is the text format: a cell holding 00123 remains text when it is edited later instead of
    // turning into the number 123.
    format_set_num_format(textFormat, "@");
    lxw_format *dateTimeCellFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateTimeCellFormat, dateTimeFormat.constData());
    lxw_format *dateCellFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateCellFormat, dateFormat.constData());

    std::vector<TOLInterfaceDataType> kinds;
    std::vector<int> widths(size_t(K), 0);
    for (const int col : cols)
        kinds.push_back(Grid()->GetColDataType(col));
    const auto isText = [&](int k) { return kinds[size_t(k)] != idtNumber && kinds[size_t(k)] != idtDate; };
    // With R = 1 and 5000 rows this is sheet row 1000; with R = 1 and 20 rows it is 20. If R lies
    // beyond row 1000 nothing is measured and the columns keep the default width.
    const int widthLastRow = std::min(R + N - 1, AutoFitLastRow);   // 1-based sheet rows R .. this
    const auto measure = [&](int sheetRow, int k, const QString &text) {
        if (sheetRow >= R && sheetRow <= widthLastRow)
            widths[size_t(k)] = std::max(widths[size_t(k)], TextWidth(text));
    };

    // Sheet rows and columns below are 0-based, as the library counts.
    SheetWriter out(sheet, R - 1, C - 1);
    int row = R - 1;
    if (above) {
        for (const QString &line : SQLLines()) {
            out.at(row++, C - 1);
            out.text(line, nullptr);
        }
        // Leaves one empty row, which matches the extra 1 in dataTop.
        ++row;
    }
    if (H) {
        for (int k = 0; k < K; ++k) {
            const QString heading = Grid()->GetHeading(cols[size_t(k)]);
            out.at(row, C - 1 + k);
            measure(row + 1, k, heading);
            out.text(heading, isText(k) ? textFormat : nullptr);
        }
        ++row;
    }
    ForEachExportRow([&](int gridRow) {
        for (int k = 0; k < K; ++k) {
            const int col = cols[size_t(k)];
            const TOLInterfaceDataType kind = kinds[size_t(k)];
            const QVariant value = CellValue(col, gridRow, kind);
            out.at(row, C - 1 + k);
            // The test repeats the one in measure so that the display text is not fetched for rows
            // that would be ignored anyway.
            if (row + 1 >= R && row + 1 <= widthLastRow)
                measure(row + 1, k, CellText(col, gridRow));
            if (isText(k)) {
                // A null in a text column still gets a cell, because the text format has to be
                // stored with it. In number and date columns a null writes nothing and the cell
                // stays empty.
                if (value.isNull())
                    out.blank(textFormat);
                else
                    out.text(value.toString(), textFormat);
                continue;
            }
            if (value.isNull() || !value.isValid())
                continue;
            if (kind == idtDate && (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)) {
                // A plain date gets the start of its day as time. A stamp at exactly 00:00 is
                // shown with the date format alone, even if the value came as date and time.
                const QDateTime stamp = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                            : value.toDateTime();
                // The workbook's day count starts at 1900-01-01, so 1899-12-31 is written as the
                // text the grid shows.
                if (stamp.date() < firstDate)
                    out.text(CellText(col, gridRow), nullptr);
                else
                    out.dateTime(stamp, stamp.time() == QTime(0, 0) ? dateCellFormat : dateTimeCellFormat);
            } else if (isNumber(value) && std::isfinite(value.toDouble())) {
                out.number(value.toDouble(), nullptr);
            } else if (isNumber(value)) {
                // A workbook has no infinite or NaN number.
                out.text(CellText(col, gridRow), nullptr);
            } else {
                // Reached by values of a number or date column that are of another type, for
                // instance a number delivered as a string; they stay text, without the text
                // format.
                out.text(value.toString(), nullptr);
            }
        }
        ++row;
    });
    if (below) {
        // Skips the headings, the N rows and one empty row. With R = 1, headings and 10 rows this
        // gives 0 + 10 + 1 + 1 = 12, which is sheet row 13, below the empty row 12.
        row = int(dataTop) - 1 + N + H + 1;
        for (const QString &line : SQLLines()) {
            out.at(row++, C - 1);
            out.text(line, nullptr);
        }
    }
    for (int k = 0; k < K; ++k) {
        // One character is added as margin and the result capped at 255, so a measured 12 sets 13
        // and 300 sets 255. A column where nothing was measured keeps the default width. This can
        // follow the rows because the library stores widths apart from the cells until the
        // workbook is closed.
        if (widths[size_t(k)] > 0)
            out.check(worksheet_set_column(sheet, lxw_col_t(C - 1 + k), lxw_col_t(C - 1 + k),
                                           std::min(widths[size_t(k)] + 1, MaxColumnWidth), nullptr));
    }
    if (nextSheet) {
        // The query lines fill column A from the first row, with the width taken from all of them,
        // as no row limit applies here. Activating the data sheet afterwards makes it the one
        // shown on opening.
        lxw_worksheet *sqlSheet = addSheet(QStringLiteral("SQL"));
        SheetWriter sqlOut(sqlSheet, 0, 0);
        int width = 0;
        int line = 0;
        for (const QString &text : SQLLines()) {
            sqlOut.at(line++, 0);
            sqlOut.text(text, nullptr);
            width = std::max(width, TextWidth(text));
        }
        sqlOut.check(worksheet_set_column(sqlSheet, 0, 0, std::min(width + 1, MaxColumnWidth), nullptr));
        worksheet_activate(sheet);
    }

    // The .xlsx package is assembled only here, so failures such as a full disk surface at this
    // point. The error is raised before the rename, which leaves an existing target as it was.
    const lxw_error closed = workbook.close();
    if (closed != LXW_NO_ERROR)
        throw EWriteError(target, QString::fromUtf8(lxw_strerror(closed)));
    temp.renameToTarget();

    // Both notices wait until the workbook is in place under its final name, so they are not shown
    // for an export that failed.
    if (!TemplateFilename.isEmpty())
        ShowMessageDialog(
            QStringLiteral("The template %1 was not used: templates cannot be opened on this platform.").arg(TemplateFilename),
            mtInformation, mbOK, mbOK);
    if (xls)
        ShowMessageDialog(QStringLiteral("Excel 97-2003 (.xls) workbooks cannot be written on this platform; the "
                                         "workbook was saved as %1.")
                              .arg(target),
                          mtInformation, mbOK, mbOK);
}
