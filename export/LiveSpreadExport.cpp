/*
 * Live export to Excel ends at once with EExportError, before a cell is read or a file is touched.
 */
#include "export/LiveSpreadExport.h"

namespace {

QString NotAvailable(const QString &application)
{
    return QStringLiteral("Live export to %1 is not available on this platform. Choose \"Excel File\" to write an "
                          ".xlsx workbook.")
        .arg(application);
}

} // namespace

void TLiveExcelExport::Execute()
{
    throw EExportError(NotAvailable(QStringLiteral("Excel")));
}
