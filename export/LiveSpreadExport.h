#pragma once

#include "export/SpreadExport.h"

// The writers that export into a running spreadsheet application. The
// automation they need does not exist on this platform: Execute raises
// EExportError naming the workbook-file export instead.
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

class TLiveOpenCalcExport : public TLiveSpreadExport
{
public:
    void Execute() override;
};
