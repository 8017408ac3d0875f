#pragma once

#include "export/SpreadExport.h"

// Writes the exported cells into an Office Open XML workbook (.xlsx) file,
// without a spreadsheet application. Cells go out row by row, so memory does
// not grow with the rows.
//
// Layout from the start cell (row R, column C): the query text above the data
// (IncludeSQL isAboveData, then one empty row), the headings (ExportHeaders)
// and the rows, the query text below (one empty row after the data) or on a
// sheet "SQL" after the data sheet. Text columns (neither number nor date)
// get the text format "@" on their sheet column over the headings and rows;
// dates before 1900-01-01 are written as their formatted text, others with
// the date-and-time format when they have a time part, else the date format
// (the program's formats through ToSpreadsheetDateFormat). Column widths
// follow the longest text of sheet rows R .. min(R + N - 1, 1000) (wide
// characters count two) plus one, at most 255.
//
// Target: SaveToFilename; a name ending in ".xls" (any case) is written as
// that name with ".xlsx", an existing one of which is replaced only with
// NoSaveOverwriteWarning or after Yes to "%s exists. Replace it?" (No writes
// nothing); the dialog service then tells the new name. A template cannot be
// opened on this platform: the data goes into a new workbook and the dialog
// service says so (the export routine gives such exports to the office suite
// where it is installed: TOfficeWorkbookExport). The workbook is written under
// a temporary name beside the target (TTargetTempFile) and takes its name only
// when complete: a failure leaves an old file as it was.
//
// Raises EExportError without a target file, for a start cell or sheet name
// that cannot be used, for an export past 1,048,576 rows or 16,384 columns
// (checked before anything is written) and for a cell the workbook cannot
// take (a text longer than 32,767 characters); exceptions of the grid reach
// the caller. UI thread only.
class TNativeExcelExport : public TSpreadExport
{
public:
    TNativeExcelExport();

    void Execute();
};
