/*
 * Turns the live Calc export into a producer of workbook files, with the office working hidden.
 * Execute checks the sheet limits, fixes the options a file export needs and then hands over to
 * TLiveOpenCalcExport::Execute, which calls back into the overrides here for the sheet, the
 * filter, the query sheet's position and the cell rules. A caller can ask beforehand whether an
 * export needs the office and whether its program can be found.
 */
#include "export/calc/OfficeWorkbookExport.h"

#include "export/calc/CalcOffice.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>

namespace uno = css::uno;
using css::sheet::XSpreadsheet;
using rtl::OUString;

namespace {

// The whole ending is compared, so "book.XLS" matches and "book.xlsx" does not.
bool IsXlsTarget(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
}

int SheetIndex(const uno::Reference<XSpreadsheet> &sheet)
{
    return uno::Reference<css::sheet::XCellRangeAddressable>(sheet, uno::UNO_QUERY_THROW)->getRangeAddress().Sheet;
}

// The sheet the document shows first: its view's active sheet, else the
// first sheet.
uno::Reference<XSpreadsheet> ActiveSheet(const uno::Reference<css::sheet::XSpreadsheetDocument> &document)
{
    const uno::Reference<css::frame::XModel> model(document, uno::UNO_QUERY);
    // Without a model or a controller the view stays empty, and the first sheet is used instead.
    const uno::Reference<css::sheet::XSpreadsheetView> view(
        model.is() ? model->getCurrentController() : uno::Reference<css::frame::XController>(), uno::UNO_QUERY);
    if (view.is()) {
        const uno::Reference<XSpreadsheet> sheet = view->getActiveSheet();
        if (sheet.is())
            return sheet;
    }
    const uno::Reference<css::container::XIndexAccess> list(document->getSheets(), uno::UNO_QUERY_THROW);
    return uno::Reference<XSpreadsheet>(list->getByIndex(0), uno::UNO_QUERY_THROW);
}

} // namespace

bool TOfficeWorkbookExport::NeedsOffice() const
{
    return !TemplateFilename.isEmpty() || IsXlsTarget(SaveToFilename);
}

bool TOfficeWorkbookExport::OfficeInstalled() const
{
    // Only looks for the program; nothing is started or connected.
    return !TCalcOffice::FindProgram(OfficeProgram).isEmpty();
}

void TOfficeWorkbookExport::Execute()
{
    // These values serve the limit check alone; the inherited Execute parses the start cell again
    // for itself.
    int R = 1;
    int C = 1;
    StartWorkbookFile(R, C);
    // An .xls sheet holds 65536 rows and 256 columns, the newer format 1048576 and 16384. Checking
    // here rejects an export that is too large before any office is started.
    if (IsXlsTarget(SaveToFilename))
        CheckSheetLimits(R, C, 65536, 256);
    else
        CheckSheetLimits(R, C, 1048576, 16384);
    // Matches anywhere in the path and in any case. Clearing the name makes the rest of the run
    // treat the document as new, including the choice of sheet.
    if (TemplateFilename.toLower().contains(QStringLiteral("personal.xls")))
        TemplateFilename.clear();
    // A workbook file is made, not shown; the save dialog or the command
    // chose the target, which is replaced.
    CloseAfterSave = true;
    // Turns off both checks for an existing file in the inherited Execute. These settings stay on
    // the object after the run.
    NoSaveOverwriteWarning = true;
    TLiveOpenCalcExport::Execute();
}

uno::Reference<XSpreadsheet>
TOfficeWorkbookExport::ChooseSheet(const uno::Reference<css::sheet::XSpreadsheetDocument> &document) const
{
    const uno::Reference<XSpreadsheet> active = ActiveSheet(document);
    if (WorksheetName.isEmpty())
        return active;
    const OUString name = ToOUString(WorksheetName);
    const uno::Reference<css::sheet::XSpreadsheets> sheets = document->getSheets();
    uno::Reference<XSpreadsheet> sheet;
    // Calc treats sheet names that differ only in case as the same, so inserting "Data" beside
    // "data" would fail. The sheet found is used, and the renaming below gives it the requested
    // spelling.
    for (const OUString &existing : sheets->getElementNames()) {
        if (FromOUString(existing).compare(WorksheetName, Qt::CaseInsensitive) == 0) {
            sheet.set(sheets->getByName(existing), uno::UNO_QUERY_THROW);
            break;
        }
    }
    if (!sheet.is() && !TemplateFilename.isEmpty()) {
        // Inserting at the active sheet's index puts the new sheet in front of it: with the active
        // sheet at 2, the new one takes 2 and the active one moves to 3.
        sheets->insertNewByName(name, sal_Int16(SheetIndex(active)));
        sheet.set(sheets->getByName(name), uno::UNO_QUERY_THROW);
    }
    if (!sheet.is())
        sheet = active;
    uno::Reference<css::container::XNamed>(sheet, uno::UNO_QUERY_THROW)->setName(name);
    return sheet;
}

OUString TOfficeWorkbookExport::SaveFilter(const QString &target) const
{
    // Anything that is not .xls is written in the newer format, whatever its extension. The result
    // is never empty, so a filter name is passed on every save.
    return OUString::createFromAscii(IsXlsTarget(target) ? "MS Excel 97" : "Calc MS Excel 2007 XML");
}

int TOfficeWorkbookExport::QuerySheetPosition(const uno::Reference<XSpreadsheet> &dataSheet) const
{
    // Directly behind the data sheet, wherever that is: data at index 2 puts the query sheet at 3.
    return SheetIndex(dataSheet) + 1;
}

bool TOfficeWorkbookExport::WorkbookCellRules() const
{
    return true;
}
