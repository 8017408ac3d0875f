// Exporting a query tab's result grid through the export writers.

#include "querytab/TabFrm.h"

#include "app/DocMngr.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ScreenUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "export/DelimExport.h"
#include "export/HTMLExport.h"
#include "export/InsertStmtExport.h"
#include "export/LiveSpreadExport.h"
#include "export/NativeExcelExport.h"
#include "export/XMLExport.h"
#include "export/calc/LiveOpenCalcExport.h"
#include "export/calc/OfficeWorkbookExport.h"
#include "export/gui/AdvExportOptionsFrm.h"
#include "grid/DataGrid.h"
#include "grid/DataGridUtils.h"
#include "platform/Exception.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabInfoInterface.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>

#include <cmath>

namespace {

// Exports a tab's result grid to text, markup, INSERT statements or spreadsheets. ExportQuick and
// ExportAdvancedButtonClick gather the options, refresh the variable constants, expand variables
// in the text fields and pass the result to ExportAdvanced, which sets up the writer for the
// chosen format and runs it. GridRangeInfo settles who fetches: without a range ExportAdvanced
// reads the remaining rows itself, with one the caller must have done so. The options only borrow
// that range for the length of a single export.
QString exportOption(const char *Name)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : QString();
}

// Default is returned when there is no option handler as well as when the option is unknown.
bool exportBoolOption(const char *Name, bool Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetBooleanOption(QLatin1String(Name)) : Default;
}

// Text exports must see every BLOB, as hexadecimal text; the grid manager's
// own switches come back whatever happens to the export.
class TBlobSwitches
{
public:
    explicit TBlobSwitches(TGridMgr &Manager)
        : FManager(Manager), FFetchBlobs(Manager.FetchBlobs), FBlobsAsHex(Manager.BlobsAsHex)
    {
        // The old values were saved in the initializer list, before these lines overwrite them.
        // The manager is held by reference and must outlive this object.
        FManager.FetchBlobs = true;
        FManager.BlobsAsHex = true;
    }
    ~TBlobSwitches()
    {
        FManager.FetchBlobs = FFetchBlobs;
        FManager.BlobsAsHex = FBlobsAsHex;
    }
    // A copy would restore the switches a second time, possibly in the middle of another export,
    // so copying is ruled out.
    TBlobSwitches(const TBlobSwitches &) = delete;
    TBlobSwitches &operator=(const TBlobSwitches &) = delete;

private:
    TGridMgr &FManager;
    bool FFetchBlobs;
    bool FBlobsAsHex;
};

// Bytes as a literal the engine reads into a binary column: PostgreSQL
// reads X'..' as a bit string, DuckDB not at all.
std::function<QString(const QByteArray &)> BinaryLiteralOf(TZServerProvider Engine)
{
    switch (Engine) {
    case spPostgreSQL:
        // The bytes 01 AB become decode('01ab', 'hex').
        return [](const QByteArray &bytes) {
            return QStringLiteral("decode('%1', 'hex')").arg(QString::fromLatin1(bytes.toHex()));
        };
    case spDuckDB:
        return [](const QByteArray &bytes) {
            // Each byte gets its own escape, so 01 AB becomes '\x01\xAB'::blob. No bytes at all
            // give ''::blob.
            QString text = QStringLiteral("'");
            for (const char byte : bytes)
                text += QStringLiteral("\\x") + QString::fromLatin1(QByteArray(1, byte).toHex().toUpper());
            return text + QStringLiteral("'::blob");
        };
    // Other engines get an empty function. Calling one throws, so whoever receives it must test it
    // first.
    default:
        return {};
    }
}

// The steps common to every writer. The range is passed as a plain pointer that nobody here owns,
// so it has to stay alive until the writer has finished.
void setupWriter(TBaseExport &Writer, TGridMgr &Manager, const TExportOptions &Options)
{
    // The range first: SetGrid would otherwise build a full range for nothing.
    if (Options.GridRangeInfo)
        Writer.SetRangeInfo(Options.GridRangeInfo);
    Writer.SetGrid(&Manager);
    Writer.ExportHeaders = Options.IncludeColumnHeaders;
}

void setupSpreadWriter(TSpreadExport &Writer, TGridMgr &Manager, const TExportOptions &Options,
                       const char *TemplateOption)
{
    setupWriter(Writer, Manager, Options);
    Writer.StartCell = Options.SpreadStartCell;
    // A template named in the options comes before the saved default. The word NONE, in any letter
    // case, is tested after that choice, so it means no template wherever it came from.
    QString templateName = Options.SpreadTemplateFileName;
    if (templateName.isEmpty())
        templateName = exportOption(TemplateOption);
    if (templateName.compare(QStringLiteral("NONE"), Qt::CaseInsensitive) == 0)
        templateName.clear();
    Writer.TemplateFilename = templateName;
    Writer.SaveToFilename = Options.Filename;
    Writer.WorksheetName = Options.SpreadWorksheetName;
    // The two flags have opposite senses: the option asks for a warning, the writer is told to
    // leave it out.
    Writer.NoSaveOverwriteWarning = !Options.SpreadFileOverwriteWarning;
    Writer.ExportEmptyStringsAsNulls = exportBoolOption("UseNullForExcelBlanks", false);
    Writer.IncludeSQL = Options.SpreadIncludeSQL;
    // Only an ordinary query carries the statement the user wrote.
    const TZAbstractRODataset *dataSet = Manager.GetDataSet();
    Writer.SetSQLText(dataSet && dataSet->kind() == TZDatasetKind::Query ? dataSet->sql() : QString());
}

void replaceVariables(TExportOptions &Options, const TVarManager &Vars)
{
    // The fields are listed by address so that the loop rewrites them in place. Those not listed,
    // such as the field and record delimiters, are used exactly as entered.
    QString *fields[] = {&Options.Filename,          &Options.HTMLPageTitle,         &Options.HTMLStyleSheet,
                         &Options.HTMLTableClassName, &Options.XMLRowSetName,        &Options.SpreadTemplateFileName,
                         &Options.SpreadWorksheetName, &Options.InsertTableName};
    for (QString *field : fields)
        *field = Vars.GetTemplateString(*field);
}

} // namespace

// Throwing unwinds the whole export. Both callers run this before any writer exists, so a
// cancelled fetch leaves nothing half written.
void TTabForm::fetchAllForExport()
{
    // A partly fetched grid shows room for rows still to come: an export of
    // the whole result reads the rest first (with the fetch's progress and
    // Escape), so that it neither writes blank rows nor leaves rows out.
    if (!FetchNext(-1))
        throw Exception(QStringLiteral("The export was cancelled before all rows were fetched; no file was written."));
}

// Expects finished options, with the variables already expanded, since nothing is replaced from
// here on.
void TTabForm::ExportAdvanced(const TExportOptions &ExpOptions)
{
    // With a range set, the caller has already decided which rows are needed and fetched them.
    if (!ExpOptions.GridRangeInfo)
        fetchAllForExport();
    const auto hourglass = TempCursor();
    TGridMgr &manager = *GridManager;
    switch (ExpOptions.CurrentExportFormat) {
    case TExportOptions::efCSV: {
        // Declared before the writer, so it is destroyed after it: the switches hold for the
        // writer's whole life and are restored even if Execute throws.
        TBlobSwitches blobs(manager);
        TCSVExport writer;
        setupWriter(writer, manager, ExpOptions);
        writer.Encoding = ExpOptions.RequestedEncoding;
        writer.AlwaysQualify = ExpOptions.AlwaysQualifyFields;
        writer.SetUseSemicolon(ExpOptions.CSVUseSemiColon);
        writer.Execute(ExpOptions.Filename);
        break;
    }
    case TExportOptions::efDelimited: {
        TBlobSwitches blobs(manager);
        TDelimExport writer;
        setupWriter(writer, manager, ExpOptions);
        writer.Encoding = ExpOptions.RequestedEncoding;
        writer.FieldDelimiter = ExpOptions.FieldDelimiter;
        writer.RecordDelimiter = ExpOptions.RecordDelimiter;
        // Only the first character of the qualifier is used; an empty one becomes a null
        // character.
        writer.FieldQualifier = ExpOptions.FieldQualifier.isEmpty() ? QChar() : ExpOptions.FieldQualifier.at(0);
        writer.AlwaysQualify = ExpOptions.AlwaysQualifyFields;
        writer.Execute(ExpOptions.Filename);
        break;
    }
    case TExportOptions::efHTML: {
        THTMLExport writer;
        setupWriter(writer, manager, ExpOptions);
        writer.Encoding = ExpOptions.RequestedEncoding;
        writer.TableBorder = ExpOptions.HTMLTableBorder;
        writer.UseGridAlignment = ExpOptions.HTMLUseGridAlignment;
        writer.VerticalAlignment = ExpOptions.HTMLVerticalAlignment;
        writer.PageTitle = ExpOptions.HTMLPageTitle;
        writer.StyleSheetName = ExpOptions.HTMLStyleSheet;
        writer.TableClassName = ExpOptions.HTMLTableClassName;
        writer.Execute(ExpOptions.Filename);
        break;
    }
    case TExportOptions::efXML: {
        TXMLExport writer;
        setupWriter(writer, manager, ExpOptions);
        writer.Encoding = ExpOptions.RequestedEncoding;
        writer.Execute(ExpOptions.Filename, ExpOptions.XMLRowSetName);
        break;
    }
    case TExportOptions::efExcel: {
        TLiveExcelExport writer;
        setupSpreadWriter(writer, manager, ExpOptions, "DefaultExcelTemplate");
        writer.CloseAfterSave = ExpOptions.SpreadCloseApplication;
        writer.ForceCellbyCellTransferMethod = ExpOptions.SpreadForceCellByCellTransferMethod;
        writer.DebugMode = ExpOptions.DebugMode;
        writer.Execute();
        // The status text is read after Execute and shown only in debug mode.
        if (writer.DebugMode)
            SetStatusBarMessageText(writer.StatusText, true);
        break;
    }
    case TExportOptions::efCalc: {
        TLiveOpenCalcExport writer;
        setupSpreadWriter(writer, manager, ExpOptions, "DefaultOOCalcTemplate");
        writer.CloseAfterSave = ExpOptions.SpreadCloseApplication;
        writer.Execute();
        break;
    }
    case TExportOptions::efDirectExcel: {
        // A template or an .xls target needs the office suite where there is one.
        TOfficeWorkbookExport viaOffice;
        // The set-up comes before the question, because the template and the target name decide
        // whether the office suite is needed. If it is needed but not installed, the native writer
        // below does the export with the same settings.
        setupSpreadWriter(viaOffice, manager, ExpOptions, "DefaultExcelTemplate");
        if (viaOffice.NeedsOffice() && viaOffice.OfficeInstalled()) {
            viaOffice.Execute();
            break;
        }
        TNativeExcelExport writer;
        setupSpreadWriter(writer, manager, ExpOptions, "DefaultExcelTemplate");
        writer.Execute();
        break;
    }
    case TExportOptions::efInsertStmts: {
        TBlobSwitches blobs(manager);
        TInsertStmtExport writer;
        setupWriter(writer, manager, ExpOptions);
        writer.Encoding = ExpOptions.RequestedEncoding;
        writer.UppercaseKeywords = ExpOptions.InsertUppercaseKeywords;
        writer.UseDefaultForNullFields = ExpOptions.InsertUseDefaultForNull;
        // Names are quoted by the rules of the session the grid's rows came
        // from (kept after it disconnects); values are written as literals
        // of the engine the rows came from, kept with them.
        if (const TZConnManager *cm = GetConnManager()) {
            // The rules are captured by value, so the writer's quoting doesn't depend on the
            // connection manager while it runs. Without a manager the writer keeps its own quoting
            // functions.
            const TIdentifierRules rules = cm->IdentifierRules();
            writer.QuoteColumnName = [rules](const QString &name) { return rules.QuoteIdentifierIfNeeded(name); };
            writer.QuoteTableName = [rules](const QString &name) { return rules.QuoteWrittenName(name); };
        }
        {
            const TZServerProvider engine = manager.SourceProvider();
            // The engine is the one the rows came from, so a later change of connection doesn't
            // alter how values are written.
            writer.BackslashEscapes = engine == spMySQL;
            writer.BinaryLiteral = BinaryLiteralOf(engine);
            // SQLite reads a quoted 'inf' as text; it keeps no NaN.
            if (engine == spSQLite)
                writer.NonFiniteLiteral = [](double number) {
                    // NaN is tested first: it isn't greater than 0 either, so it would otherwise
                    // come out as -9e999. That number is beyond the range of a double, and SQLite
                    // reads it as infinity.
                    return std::isnan(number) ? QStringLiteral("null")
                           : number > 0       ? QStringLiteral("9e999")
                                              : QStringLiteral("-9e999");
                };
        }
        writer.Execute(ExpOptions.Filename, ExpOptions.InsertTableName);
        break;
    }
    }
}

void TTabForm::ExportQuick(TExportOptions::TExportFormat ExportType)
{
    if (!GridManager->HasData()) {
        ShowMessageDialog(QStringLiteral("No data to export."), mtInformation, mbOK, mbOK, this);
        return;
    }
    // The constants must be current before replaceVariables runs below, or the expanded names
    // would describe an earlier state of the tab.
    VarManager->UpdateVarConsts(GetTabCaption(), FileInfo->Filename(),
                                TabInfoInterface ? TabInfoInterface->GetWorkspaceFileName() : QString());
    TExportOptions options;
    options.CurrentExportFormat = ExportType;
    options.LoadExportOptionsFromRegistry();
    // An empty or unknown encoding name falls back by format: ANSI for CSV and UTF-8 for
    // everything else.
    const TEncoding *named = SetEncodingName.isEmpty() ? nullptr : EncodingFromName(SetEncodingName);
    if (named)
        options.RequestedEncoding = named;
    else
        options.RequestedEncoding = ExportType == TExportOptions::efCSV ? TEncoding::ANSI() : TEncoding::UTF8();
    // These formats ask for a file name, and cancelling ends the export quietly. The live
    // spreadsheet formats and INSERT statements go ahead without asking.
    switch (ExportType) {
    case TExportOptions::efCSV:
    case TExportOptions::efDelimited:
    case TExportOptions::efHTML:
    case TExportOptions::efXML:
    case TExportOptions::efDirectExcel:
        if (!options.PromptUserForFilename(this))
            return;
        break;
    default:
        break;
    }
    // Comes after the prompt, so variables in a file name typed there are expanded too. No range
    // is set in this method, which leaves the fetching to ExportAdvanced.
    replaceVariables(options, *VarManager);
    ExportAdvanced(options);
}

// Turns the user's choice into ranges of real rows and columns counted from 1; the caller owns the
// result. The counts are read at the time of the call, so rows still to come must be fetched
// beforehand.
std::unique_ptr<TGridRangeInfo> TTabForm::ExportRangeOf(const TExportOptions &Options) const
{
    auto range = std::make_unique<TGridRangeInfo>();
    const TDataGrid &grid = *ResultsGrid;
    const int rows = grid.GetRealRowCount();
    const int cols = grid.GetRealColCount();
    switch (Options.DataToExport) {
    case 0:
        // Transposed, the column of the captions is among the real columns.
        range->AddRowRange(1, rows);
        range->AddColumnRange(1, cols);
        break;
    case 1:
        switch (grid.GetSelectionType()) {
        // Each selected column becomes a range of its own, so gaps survive: columns 2 and 5 of 100
        // rows give 2 to 2, 5 to 5 and rows 1 to 100.
        case stCols:
            for (int col : grid.GetSelectedCols(false))
                range->AddColumnRange(col, col);
            range->AddRowRange(1, rows);
            break;
        case stRows:
            range->AddColumnRange(1, cols);
            for (int row : grid.GetSelectedRows(false))
                range->AddRowRange(row, row);
            break;
        // A block of cells is one rectangle, with both edges included.
        default: {
            const TGridRect r = grid.GetRealRangeSelection();
            range->AddColumnRange(r.Left, r.Right);
            range->AddRowRange(r.Top, r.Bottom);
            break;
        }
        }
        break;
    // The typed limits are taken as they stand; this method doesn't hold them to the grid's size.
    default:
        range->AddColumnRange(Options.SpecificRangeStartColumn, Options.SpecificRangeEndColumn);
        range->AddRowRange(Options.SpecificRangeStartRow, Options.SpecificRangeEndRow);
        break;
    }
    return range;
}

void TTabForm::ExportAdvancedButtonClick()
{
    TExportOptionsForm dialog(this);
    dialog.SetSpecificRangeMaxRows(ResultsGrid->GetRealRowCount());
    dialog.SetSpecificRangeMaxColumns(ResultsGrid->GetRealColCount());
    dialog.ExportFileEncoding = ExportLastEncoding ? ExportLastEncoding : TEncoding::ANSI();
    // The saved settings are loaded only the first time. After that the tab keeps its own options,
    // so the dialog opens with what was last accepted here.
    if (!ExportOptions) {
        ExportOptions = std::make_unique<TExportOptions>();
        ExportOptions->LoadExportOptionsFromRegistry();
    }
    dialog.LoadOptions(*ExportOptions);
    dialog.EnableExportSelectionOption(ResultsGrid->GetSelectionType() != stNone);
    // A hook, where set, stands in for the modal dialog and must return the same result codes.
    // Anything but Accepted leaves the tab's options untouched.
    const int result = ExportDialogHook ? ExportDialogHook(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;

    TExportOptions &options = *ExportOptions;
    dialog.SaveOptions(options);
    // The constants name this tab and its files as they are now.
    VarManager->UpdateVarConsts(GetTabCaption(), FileInfo->Filename(),
                                TabInfoInterface ? TabInfoInterface->GetWorkspaceFileName() : QString());
    // The file name and encoding are set apart from SaveOptions, and before replaceVariables, so
    // that variables in the name are expanded.
    options.Filename = dialog.ExportFilename;
    options.RequestedEncoding = dialog.ExportFileEncoding;
    // Remembered before the export starts, so the choice is kept even if the export fails.
    ExportLastEncoding = dialog.ExportFileEncoding;
    replaceVariables(options, *VarManager);

    // Every row of the result, or of the selected columns, is the result's
    // rows: the rows still to fetch come first.
    if (options.DataToExport == 0 || (options.DataToExport == 1 && ResultsGrid->GetSelectionType() == stCols))
        fetchAllForExport();
    // Must follow the fetch: if 500 of 2000 rows were loaded, a range built earlier would end at
    // 500. Selected rows or cells are already in the grid and cause no fetch.
    std::unique_ptr<TGridRangeInfo> range = ExportRangeOf(options);
    options.GridRangeInfo = range.get();
    try {
        ExportAdvanced(options);
    } catch (...) {
        // The options live on in the tab while the range ends with this method, so the pointer is
        // cleared on both ways out. A leftover one would point to freed memory at the next export.
        options.GridRangeInfo = nullptr;
        throw;
    }
    options.GridRangeInfo = nullptr;
}
