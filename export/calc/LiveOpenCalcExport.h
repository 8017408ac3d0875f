#pragma once

#include "export/LiveSpreadExport.h"

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <rtl/ustring.hxx>

#include <QString>

// Exports into a Calc document of the office suite, driven through its UNO
// interface (TCalcOffice): the office listening on OfficePipeName, or one
// started for it.
//
// The document is a new spreadsheet, or one loaded from TemplateFilename;
// it is hidden with CloseAfterSave. The data goes into the sheet named
// WorksheetName (a missing one is inserted first in a template, or is the
// first sheet renamed in a new document), else the first sheet, from the start
// cell (row R, column C): the query text above the data (IncludeSQL
// isAboveData, then one empty row), the headings (ExportHeaders) and the
// rows, one column per call; the query text below, from 0-based sheet row
// R + N + 1, or on a sheet "SQL" inserted as the second sheet. Numbers go in
// as numbers, dates as day numbers from the document's null date (1899-12-30
// unless the template says otherwise) with the office's standard date-time
// format, nulls as empty texts, everything else as text. Every exported
// column gets the optimal width.
//
// Saving (SaveToFilename set; a name beginning "file:" is a URL, others are
// file names): an existing file is refused unless NoSaveOverwriteWarning is
// set; the document is stored into a temporary file beside the target, which
// then takes the target's name, so that a failure never harms an existing
// file. The format follows the extension (.ods, .ots, .fods, .xlsx, .xls,
// .csv; others the document's own). With CloseAfterSave the document is
// closed afterwards, and the office too when this export started it.
// The document stays open in a visible office; it is not tied to the saved
// file.
//
// Raises EExportError with "Open Office Calc/Libre Office Calc not found."
// when no office can be reached, "Template file not found: " and the name
// when the template does not load, "Couldn't save file or file already
// exists and NOOVERWRITEWARNING not used." when saving fails or is refused,
// the invalid start cell message, and the office's own message for any other
// failure; a hidden document is closed on failure, and the office too when
// this export started it. Exceptions of the grid reach the caller. UI thread
// only; the calls block while the office works.
class TLiveOpenCalcExport : public TLiveSpreadExport
{
public:
    TLiveOpenCalcExport();

    // The office's UNO pipe (TCalcOffice::DefaultPipeName unless set).
    QString OfficePipeName;
    // Started when no office answers on the pipe (looked up on the PATH).
    QString OfficeProgram = QStringLiteral("soffice");
    // How long a started office is given to answer.
    int OfficeStartWaitMs = 20000;

    void Execute() override;

    // The URL the office is given for a file name: a name beginning "file:"
    // (any case) as it stands, others as absolute file URLs with every
    // character that needs it percent-encoded.
    static QString FileUrl(const QString &name);

protected:
    // The sheet that receives the data, by the rule above; may insert it.
    virtual css::uno::Reference<css::sheet::XSpreadsheet>
    ChooseSheet(const css::uno::Reference<css::sheet::XSpreadsheetDocument> &document) const;
    // The office's filter for the saved file, by its extension as above;
    // empty for the document's own format.
    virtual rtl::OUString SaveFilter(const QString &target) const;
    // Where the sheet "SQL" of isNextSheet is inserted: 1, the second sheet.
    virtual int QuerySheetPosition(const css::uno::Reference<css::sheet::XSpreadsheet> &dataSheet) const;
    // Whether the cells follow the workbook file's rules instead of the
    // live ones above (false here): text columns (neither number nor date)
    // get the text format "@" over their heading and rows and their values
    // go in as texts; dates before 1900-01-01 go in as their formatted text.
    virtual bool WorkbookCellRules() const;
};
