/*
 * Supplies the steps that spreadsheet writers share: checking the request, finding the start cell,
 * testing that the block fits a sheet, and turning grid cells into typed values. The query text is
 * split once into FSQLLines, and its line count later feeds the size check. The row and column
 * that StartWorkbookFile yields are the ones CheckSheetLimits expects. Cells are read from the
 * grid on demand, and nothing here keeps them.
 */
#include "export/SpreadExport.h"

#include "core/format/FormatSettings.h"
#include "core/format/NumberParse.h"
#include "export/ExcelUtils.h"

#include <QRegularExpression>

TSpreadExport::TSpreadExport() = default;

void TSpreadExport::SetSQLText(const QString &text)
{
    // CR LF comes first in the pattern, so it counts as one line end and gives no empty line in
    // between.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QString trimmed = text.trimmed();
    // Splitting an empty text would give one empty line, and the size check would then reserve
    // rows for it.
    FSQLLines = trimmed.isEmpty() ? QStringList() : trimmed.split(lineEnd);
}

void TSpreadExport::ParseStartCell(int &row, int &col) const
{
    if (ParseCellReference(StartCell, row, col) < 0)
        throw EExportError(InvalidCellReferenceMessage(StartCell));
    row = std::max(row, 1);
    col = std::max(col, 1);
}

void TSpreadExport::StartWorkbookFile(int &row, int &col) const
{
    CheckReady();
    ParseStartCell(row, col);
    if (SaveToFilename.isEmpty())
        throw EExportError(QStringLiteral("No file was given to save the workbook to."));
}

void TSpreadExport::CheckSheetLimits(int row, int col, int maxRows, int maxCols) const
{
    // 64-bit sums keep a huge row count from overflowing before it is compared with the limits.
    const qint64 K = qint64(ExportColumns().size());
    const qint64 N = ExportRowCount();
    const qint64 H = ExportHeaders ? 1 : 0;
    const qint64 L = FSQLLines.size();
    const bool above = IncludeSQL == isAboveData && L > 0;
    const bool below = IncludeSQL == isBelowData && L > 0;
    const qint64 dataTop = qint64(row) + (above ? L + 1 : 0);
    // From row 1 with headings, 10 rows and 3 query lines, both placements end at row 15: above,
    // the data starts at row 5; below, row 12 stays empty.
    const qint64 lastRow = below ? dataTop + N + H + L : dataTop + N + H - 1;
    if (qint64(col) + K - 1 > maxCols)
        throw EExportError(QStringLiteral("Your Excel workbook format can only handle %1 columns.").arg(maxCols));
    // L is tested by itself because lastRow leaves it out when the query is neither above nor
    // below.
    if (lastRow > maxRows || L > maxRows)
        throw EExportError(QStringLiteral("Your Excel workbook format can only handle %1 rows.").arg(maxRows));
}

QVariant TSpreadExport::CellValue(int col, int row, TOLInterfaceDataType kind) const
{
    try {
        switch (kind) {
        case idtString: {
            const QVariant value = Grid()->GetCellData(col, row, true);
            QString text = value.isNull() ? QString() : value.toString();
            // A null stays null whatever the option says; the option decides only for empty text
            // that is not null.
            if (text.isEmpty() && (ExportEmptyStringsAsNulls || value.isNull()))
                return QVariant();
            return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        case idtNumber: {
            const QVariant value = Grid()->GetCellData(col, row, false);
            if (value.isNull() || !value.isValid())
                return QVariant();
            if (IsNumberVariant(value))
                return value.toDouble();
            const QString text = value.toString();
            double number = 0;
            // The program's notation first; exact decimals of the database
            // layer come in C notation.
            if (TryStrToFloat(text, number) || TryStrToFloat(text, number, TFormatSettings::Invariant()))
                return number;
            return value;
        }
        case idtDate:
        case idtOther: return Grid()->GetCellData(col, row, false);
        }
    } catch (const std::exception &) {
        // The formatted value below, as the grid shows it.
    }
    // This read is outside the try, so an exception from it reaches the caller.
    return Grid()->GetCellData(col, row, true);
}

bool IsNumberVariant(const QVariant &value)
{
    // The stored type decides, not the content: a text "12" gives false, and CellValue then parses
    // it.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
