#pragma once

#include "export/ExportTypes.h"

#include <QString>

class QObject;
class TBaseOptionHandler;
class TEncoding;
class TGridRangeInfo;

// One export request: the format, the target and its encoding, the cells
// and one field for every option of every format. The export routine makes
// the writer of the format and copies the fields into it.
//
// The constructor's defaults are those of the EXPORT script command (a comma,
// no table class, no row set name, grid alignment on); a request loaded from
// the stored defaults (LoadExportOptionsFromRegistry) gets TAB, "DataTable",
// "DATA" and grid alignment off. A plain value; UI thread.
class TExportOptions
{
public:
    enum TExportFormat { efCSV, efDelimited, efHTML, efXML, efExcel, efCalc, efDirectExcel, efInsertStmts };

    TExportOptions();

    QString Filename;
    TGridRangeInfo *GridRangeInfo = nullptr;   // not owned
    const TEncoding *RequestedEncoding;        // a shared instance; UTF-8 with BOM
    bool DebugMode = false;
    TExportFormat CurrentExportFormat = efCSV;
    // 0 all, 1 the current selection, 2 the specific range below.
    int DataToExport = 0;
    bool IncludeColumnHeaders = true;
    QString FieldDelimiter = QStringLiteral(",");
    QString RecordDelimiter = QStringLiteral("\r\n");
    // Empty for none; only its first character is used.
    QString FieldQualifier = QStringLiteral("\"");
    bool AlwaysQualifyFields = false;
    bool CSVUseSemiColon = false;
    bool HTMLUseGridAlignment = true;
    bool HTMLTableBorder = true;
    QString HTMLPageTitle;
    THTMLVAlignOption HTMLVerticalAlignment = hvaoDefault;
    QString HTMLStyleSheet;
    QString HTMLTableClassName;
    QString XMLRowSetName;
    QString SpreadTemplateFileName;
    QString SpreadWorksheetName;
    // Loaded, shown and stored only: the export takes the application option
    // "UseNullForExcelBlanks" instead.
    bool SpreadExportEmptyStringsAsNull = false;
    bool SpreadForceCellByCellTransferMethod = false;
    QString SpreadStartCell = QStringLiteral("A1");
    TIncludeSQLOption SpreadIncludeSQL = isNone;
    bool SpreadCloseApplication = false;       // set by the EXPORT keyword CLOSE
    bool SpreadFileOverwriteWarning = true;    // cleared by NOOVERWRITEWARNING
    QString InsertTableName;                   // never stored
    bool InsertUppercaseKeywords = false;
    bool InsertUseDefaultForNull = false;
    int SpecificRangeStartColumn = 0;
    int SpecificRangeStartRow = 0;
    int SpecificRangeEndRow = 0;
    int SpecificRangeEndColumn = 0;

    // Replaces the stored option fields by the values of the program's export
    // option handler (GetExportOptionHandler; nothing happens without one) or
    // of `handler`. A stored vertical alignment outside 0..3 leaves the field
    // as it was; an included-SQL value outside 0..3 (or not a number) reads as
    // isNone. The table name, the range, the file and the encoding are not
    // touched.
    void LoadExportOptionsFromRegistry();
    void LoadExportOptionsFromRegistry(const TBaseOptionHandler &handler);

    // Asks for the target file of CurrentExportFormat (PromptExportFile): on
    // OK sets Filename and RequestedEncoding and returns true; on cancel
    // returns false and changes nothing.
    bool PromptUserForFilename(QObject *parent = nullptr);
};

// The program's save-file dialog (SaveFileDialogMgr, through the dialog
// service) for an export file of `format`: no proposed name, the format's
// filter and extension, the first filter chosen, and the encoding list with
// `encoding`'s name selected; the encoding choice is offered for every format
// but efDirectExcel, whose `encoding` is kept. On OK sets `fileName` (and
// `encoding`) and returns true; on cancel returns false and changes nothing.
bool PromptExportFile(TExportOptions::TExportFormat format, QString &fileName, const TEncoding *&encoding,
                      QObject *parent = nullptr);

// What the export dialogs show of a format and how its file is asked for.
struct TExportFormatInfo
{
    QString DisplayName;        // "Custom Delimited"
    QString TreeName;           // "Custom"
    QString PageName;           // "Delimited Options"
    QString DefaultExtension;   // without the dot; empty when no file is asked
    // Save-dialog filter as description and pattern pairs joined by "|";
    // empty when no file is asked.
    QString Filter;
};

const TExportFormatInfo &ExportFormatInfo(TExportOptions::TExportFormat format);
