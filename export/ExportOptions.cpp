/*
 * Fills a set of export options from the stored defaults, asks the user for a target file and
 * describes each export format. Loading copies values one by one from an option handler into the
 * fields, checking the numbers that become enum values. The file prompt takes its filter and
 * extension from the format table, works through the program's shared save dialog, and writes its
 * results back once the user has confirmed.
 */
#include "export/ExportOptions.h"

#include "core/dialogs/FileDialogManager.h"
#include "core/io/EncodingMngr.h"
#include "core/text/SplitUtils.h"
#include "export/ExportOptionHandler.h"

#include <array>

TExportOptions::TExportOptions()
    : RequestedEncoding(TEncoding::UTF8())
{
}

void TExportOptions::LoadExportOptionsFromRegistry()
{
    // Without a program handler nothing is loaded and the fields keep the values they have.
    if (const TExportOptionHandler *handler = GetExportOptionHandler())
        LoadExportOptionsFromRegistry(*handler);
}

void TExportOptions::LoadExportOptionsFromRegistry(const TBaseOptionHandler &handler)
{
    // Each key must match one in ExportOptionDefaults. The spreadsheet keys begin with
    // "Spreadsheet" where the fields say "Spread", so a search for the field name does not find
    // them.
    IncludeColumnHeaders = handler.GetBooleanOption(QStringLiteral("IncludeColumnHeaders"));
    FieldDelimiter = handler.GetOption(QStringLiteral("FieldDelimiter"));
    RecordDelimiter = handler.GetOption(QStringLiteral("RecordDelimiter"));
    FieldQualifier = handler.GetOption(QStringLiteral("FieldQualifier"));
    AlwaysQualifyFields = handler.GetBooleanOption(QStringLiteral("AlwaysQualifyFields"));
    CSVUseSemiColon = handler.GetBooleanOption(QStringLiteral("CSVUseSemiColon"));
    HTMLUseGridAlignment = handler.GetBooleanOption(QStringLiteral("HTMLUseGridAlignment"));
    HTMLTableBorder = handler.GetBooleanOption(QStringLiteral("HTMLTableBorder"));
    HTMLPageTitle = handler.GetOption(QStringLiteral("HTMLPageTitle"));
    const int vAlign = handler.GetIntegerOption(QStringLiteral("HTMLVerticalAlignment"), -1);
    // A number outside the enum's range is not cast; the alignment then stays as it was before the
    // call.
    if (vAlign >= hvaoDefault && vAlign <= hvaoBottom)
        HTMLVerticalAlignment = THTMLVAlignOption(vAlign);
    HTMLStyleSheet = handler.GetOption(QStringLiteral("HTMLStyleSheet"));
    HTMLTableClassName = handler.GetOption(QStringLiteral("HTMLTableClassName"));
    XMLRowSetName = handler.GetOption(QStringLiteral("XMLRowSetName"));
    SpreadTemplateFileName = handler.GetOption(QStringLiteral("SpreadsheetTemplateFileName"));
    SpreadWorksheetName = handler.GetOption(QStringLiteral("SpreadsheetWorksheetName"));
    SpreadExportEmptyStringsAsNull = handler.GetBooleanOption(QStringLiteral("SpreadsheetExportEmptyStringsAsNull"));
    SpreadForceCellByCellTransferMethod =
        handler.GetBooleanOption(QStringLiteral("SpreadsheetForceCellByCellTransferMethod"));
    SpreadStartCell = handler.GetOption(QStringLiteral("SpreadsheetStartCell"));
    const int includeSQL = handler.GetIntegerOption(QStringLiteral("SpreadsheetIncludeSQL"), -1);
    // Unlike the alignment above, an out-of-range number here resets the field to isNone, so an
    // earlier setting does not survive it.
    SpreadIncludeSQL = includeSQL >= isNone && includeSQL <= isNextSheet ? TIncludeSQLOption(includeSQL) : isNone;
    InsertUppercaseKeywords = handler.GetBooleanOption(QStringLiteral("InsertUppercaseKeywords"));
    InsertUseDefaultForNull = handler.GetBooleanOption(QStringLiteral("InsertUseDefaultForNull"));
}

bool TExportOptions::PromptUserForFilename(QObject *parent)
{
    // Filename and RequestedEncoding go in by reference, so the current encoding is preselected
    // and both members stay unchanged when the user cancels.
    return PromptExportFile(CurrentExportFormat, Filename, RequestedEncoding, parent);
}

bool PromptExportFile(TExportOptions::TExportFormat format, QString &fileName, const TEncoding *&encoding,
                      QObject *parent)
{
    const TExportFormatInfo &info = ExportFormatInfo(format);
    // The dialog object is shared, so whatever an earlier user left in it has to be overwritten
    // before Execute: name, filter, extension, type and encoding.
    TSaveFileDialogManager &dialog = SaveFileDialogMgr();
    dialog.FileName.clear();
    dialog.FileTypeList = info.Filter;
    dialog.DefaultExtension = info.DefaultExtension;
    dialog.FileTypeIndex = 1;
    // The names go into the list before an index into it is chosen.
    SplitCommaText(StandardEncodingNames(), dialog.EncodingList);
    dialog.EncodingIndex = 0;
    dialog.SetEncodingIndexFromName(EncodingToName(encoding));
    // The direct Excel format writes a workbook rather than plain text, so no encoding is offered
    // for it and the caller's encoding is left alone.
    const bool chooseEncoding = format != TExportOptions::efDirectExcel;
    dialog.UseEncoding = chooseEncoding;
    const bool ok = dialog.Execute(parent);
    // The shared dialog goes on asking with an encoding choice elsewhere.
    dialog.UseEncoding = true;
    // The return comes after UseEncoding has been restored, so a cancelled prompt does not leave
    // the shared dialog without its encoding choice.
    if (!ok)
        return false;
    fileName = dialog.FileName;
    // If the chosen name matches no known encoding, the caller keeps the one it passed in; the
    // file name is still accepted.
    if (chooseEncoding)
        if (const TEncoding *chosen = EncodingFromName(dialog.EncodingName()))
            encoding = chosen;
    return true;
}

const TExportFormatInfo &ExportFormatInfo(TExportOptions::TExportFormat format)
{
    // The enum value is the position in this table, so the rows must follow the order of
    // TExportFormat, and a new format needs both a row in its place and a larger array size. Excel
    // and Calc have an empty extension and filter. A filter is made of description and pattern
    // pairs separated by "|"; the Excel file row holds two pairs, one for xlsx and one for xls.
    static const std::array<TExportFormatInfo, 8> table = {{
        {QStringLiteral("CSV"), QStringLiteral("CSV"), QStringLiteral("CSV Options"), QStringLiteral("csv"),
         QStringLiteral("Comma Delimited (CSV) (*.csv)|*.csv")},
        {QStringLiteral("Custom Delimited"), QStringLiteral("Custom"), QStringLiteral("Delimited Options"),
         QStringLiteral("txt"), QStringLiteral("Tab Delimited (*.txt)|*.txt")},
        {QStringLiteral("HTML"), QStringLiteral("HTML"), QStringLiteral("HTML Options"), QStringLiteral("html"),
         QStringLiteral("HTML (*.html)|*.html")},
        {QStringLiteral("XML"), QStringLiteral("XML"), QStringLiteral("XML Options"), QStringLiteral("xml"),
         QStringLiteral("XML (*.xml)|*.xml")},
        {QStringLiteral("Excel"), QStringLiteral("Excel"), QStringLiteral("Excel Options"), QString(), QString()},
        {QStringLiteral("Calc (OpenOffice/LibreOffice)"), QStringLiteral("Calc"), QStringLiteral("Excel Options"),
         QString(), QString()},
        {QStringLiteral("Excel File (Excel not needed)"), QStringLiteral("Excel File"), QStringLiteral("Excel Options"),
         QStringLiteral("xlsx"),
         QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx|Excel 97-2003 Workbook (*.xls)|*.xls")},
        {QStringLiteral("Insert Statements"), QStringLiteral("Insert Script"),
         QStringLiteral("Insert Statements Options"), QStringLiteral("sql"),
         QStringLiteral("Insert Statements (*.sql) | *.sql")},
    }};
    // There is no range check, so the format must be one of the eight listed. The reference points
    // into the static table and stays valid until the program ends.
    return table[size_t(format)];
}
