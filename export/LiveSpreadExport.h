#pragma once

#include "export/SpreadExport.h"

// The writers that export into a running spreadsheet application: live Excel
// here, whose automation does not exist on this platform (its Execute raises
// EExportError naming the workbook-file export instead), and live Calc
// (export/calc/LiveOpenCalcExport.h).
class TLiveSpreadExport : public TSpreadExport
{
public:
    // Save, hide and close the application afterwards.
    bool CloseAfterSave = false;

    virtual void Execute() = 0;
};

class TLiveExcelExport : public TLiveSpreadExport
{
public:
    bool ForceCellbyCellTransferMethod = false;

    void Execute() override;
};
