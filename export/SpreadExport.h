#pragma once

#include "export/BaseExport.h"
#include "export/ExportTypes.h"
#include "grid/DataGridInterface.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Whether a cell value holds a number of one of the numeric types (a
// spreadsheet takes it as a number, not as text).
bool IsNumberVariant(const QVariant &value);

// Base of the writers that put the exported cells into a spreadsheet
// instead of a text file: where the data starts, which sheet and template,
// where the query text goes and how cell values are taken by column kind.
class TSpreadExport : public TBaseExport
{
public:
    TSpreadExport();

    // The query text, trimmed, kept as its lines.
    QString SQLText() const { return FSQLLines.join(QStringLiteral("\r\n")); }
    void SetSQLText(const QString &text);
    const QStringList &SQLLines() const { return FSQLLines; }

    QString TemplateFilename;
    QString WorksheetName;
    // The top-left cell of the export ("A1", "$C$5").
    QString StartCell = QStringLiteral("A1");
    // An empty text cell becomes an empty (null) cell.
    bool ExportEmptyStringsAsNulls = false;
    QString SaveToFilename;
    // Replace an existing file without asking.
    bool NoSaveOverwriteWarning = false;
    TIncludeSQLOption IncludeSQL = isNone;

protected:
    // The 1-based row and column of StartCell, each at least 1. Raises
    // EExportError with InvalidCellReferenceMessage for a bad reference.
    void ParseStartCell(int &row, int &col) const;

    // The first steps of a writer of workbook files: CheckReady, the start
    // cell (ParseStartCell) and a target: EExportError "No file was given to
    // save the workbook to." without SaveToFilename.
    void StartWorkbookFile(int &row, int &col) const;

    // Raises EExportError "Your Excel workbook format can only handle <n>
    // columns." (or "rows.") when the export from the 1-based start cell
    // (row, col), with the query text above or below the data, would pass
    // the last column or row of a sheet holding maxRows by maxCols cells.
    void CheckSheetLimits(int row, int col, int maxRows, int maxCols) const;

    // The value of a cell as a spreadsheet takes it, by the column's kind:
    // text: the formatted text with every CR LF made LF (an empty one null
    //   with ExportEmptyStringsAsNulls);
    // number: the unformatted value as a double (a number, or a text in the
    //   program's notation or in C notation); a text that is no number stays
    //   as it is;
    // date and other: the unformatted value.
    // A cell whose reading or conversion raises gives its formatted value.
    QVariant CellValue(int col, int row, TOLInterfaceDataType kind) const;

private:
    QStringList FSQLLines;
};
