// What the run tests read of a tab's grid; apart from them because the
// grid's and the editor's headers cannot meet in one source file.

#include "tests/querytab_gui/RunGridProbe.h"

#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"
#include "export/DelimExport.h"
#include "export/ExportOptions.h"

#include <memory>

TZAbstractRODataset *gridDataSet(TTabForm &Tab) { return Tab.GridManager->GetDataSet(); }
int gridDataRowCount(TTabForm &Tab) { return Tab.ResultsGrid->DataRowCount(); }
int gridRealRowCount(TTabForm &Tab) { return Tab.ResultsGrid->RealDataRowCount(); }
bool gridAutoFetching(TTabForm &Tab) { return Tab.GridManager->AutoFetching; }
void gridSetEmpty(TTabForm &Tab) { Tab.GridManager->SetEmptyMode(); }

QString gridHeading(TTabForm &Tab, int DisplayCol) { return Tab.GridManager->GetHeading(DisplayCol); }
bool gridTransposed(TTabForm &Tab) { return Tab.GridManager->Transposed(); }

void exportDelimitedFromGrid(TTabForm &Tab, const TExportOptions &Options)
{
    std::unique_ptr<TDelimExport> writer;
    if (Options.CurrentExportFormat == TExportOptions::efCSV) {
        auto csv = std::make_unique<TCSVExport>();
        csv->SetUseSemicolon(Options.CSVUseSemiColon);
        writer = std::move(csv);
    } else {
        writer = std::make_unique<TDelimExport>();
        writer->FieldDelimiter = Options.FieldDelimiter;
        writer->RecordDelimiter = Options.RecordDelimiter;
        writer->FieldQualifier = Options.FieldQualifier.isEmpty() ? QChar() : Options.FieldQualifier.at(0);
    }
    writer->Encoding = Options.RequestedEncoding;
    writer->AlwaysQualify = Options.AlwaysQualifyFields;
    writer->ExportHeaders = Options.IncludeColumnHeaders;
    writer->SetGrid(Tab.GridManager.get());
    writer->Execute(Options.Filename);
}
