#pragma once

#include "export/calc/LiveOpenCalcExport.h"

// The workbook-file export ("Excel file") for what the workbook library
// cannot do, a template or an Excel 97-2003 (.xls) target, made by the office
// suite through the live Calc writer: a hidden document, closed after saving
// (and the office ended when this export started it, headless).
//
// The workbook is the template (none when its name, in lower case, contains
// "personal.xls") or a new one. The sheet: without WorksheetName the active
// one; else the sheet of that name (any letter case), or when there is none a
// new sheet before the active one when a template is used, else the active
// sheet; the sheet takes the name as given. The cells are written as the live
// Calc writer writes them, with the workbook file's rules of
// TNativeExcelExport (WorkbookCellRules: text columns in the text format "@",
// dates before 1900-01-01 as their formatted text), and the sheet "SQL" of
// isNextSheet follows the data sheet. The target (SaveToFilename, required) is written
// as an Excel 97-2003 workbook when its name ends in ".xls" (any case), else
// as an Office Open XML workbook, whatever the template's format; an existing
// file is replaced, through a temporary file beside it, and the template is
// left as it was.
//
// Raises EExportError without a target, "Your Excel workbook format can only
// handle ..." when the export passes the last row or column of the target's
// format (65,536 rows and 256 columns for .xls), before the office is asked
// anything, and the live Calc writer's messages.
class TOfficeWorkbookExport : public TLiveOpenCalcExport
{
public:
    // Whether this export needs the office: a template or an .xls target.
    bool NeedsOffice() const;
    // Whether the office suite is installed: OfficeProgram is found.
    bool OfficeInstalled() const;

    void Execute() override;

protected:
    css::uno::Reference<css::sheet::XSpreadsheet>
    ChooseSheet(const css::uno::Reference<css::sheet::XSpreadsheetDocument> &document) const override;
    rtl::OUString SaveFilter(const QString &target) const override;
    int QuerySheetPosition(const css::uno::Reference<css::sheet::XSpreadsheet> &dataSheet) const override;
    bool WorkbookCellRules() const override;
};
