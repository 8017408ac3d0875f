/*
 * Lists the export options with their defaults, registers them with a handler and keeps the
 * program's one handler. A new option starts as a pair in the list, from which SetupOptions
 * registers it. The keys are also the names by which TExportOptions asks for its values, so a
 * renamed key must change in both places.
 */
#include "export/ExportOptionHandler.h"

const QList<QPair<QString, QString>> &ExportOptionDefaults()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<QPair<QString, QString>> defaults = {
        {QStringLiteral("IncludeColumnHeaders"), QStringLiteral("1")},
        {QStringLiteral("FieldDelimiter"), QStringLiteral("\t")},
        {QStringLiteral("RecordDelimiter"), QStringLiteral("\r\n")},
        {QStringLiteral("FieldQualifier"), QStringLiteral("\"")},
        {QStringLiteral("AlwaysQualifyFields"), QStringLiteral("0")},
        {QStringLiteral("CSVUseSemiColon"), QStringLiteral("0")},
        {QStringLiteral("HTMLUseGridAlignment"), QStringLiteral("0")},
        {QStringLiteral("HTMLTableBorder"), QStringLiteral("1")},
        {QStringLiteral("HTMLPageTitle"), QString()},
        {QStringLiteral("HTMLVerticalAlignment"), QStringLiteral("0")},
        {QStringLiteral("HTMLStyleSheet"), QString()},
        {QStringLiteral("HTMLTableClassName"), QStringLiteral("DataTable")},
        {QStringLiteral("XMLRowSetName"), QStringLiteral("DATA")},
        {QStringLiteral("SpreadsheetTemplateFileName"), QString()},
        {QStringLiteral("SpreadsheetWorksheetName"), QString()},
        {QStringLiteral("SpreadsheetExportEmptyStringsAsNull"), QStringLiteral("0")},
        {QStringLiteral("SpreadsheetForceCellByCellTransferMethod"), QStringLiteral("0")},
        {QStringLiteral("SpreadsheetStartCell"), QStringLiteral("A1")},
        {QStringLiteral("SpreadsheetIncludeSQL"), QStringLiteral("0")},
        {QStringLiteral("InsertUppercaseKeywords"), QStringLiteral("0")},
        {QStringLiteral("InsertUseDefaultForNull"), QStringLiteral("0")},
    };
    return defaults;
}

void TExportOptionHandler::SetupOptions()
{
    for (const auto &[name, defaultValue] : ExportOptionDefaults())
        AddOption(name, defaultValue);
    // Runs after the loop, when the full set of keys has been registered with its defaults.
    LoadFromStorage();
}

namespace {

std::unique_ptr<TExportOptionHandler> &theHandler()
{
    // A local static is constructed on first use, which avoids depending on the initialisation
    // order of other globals.
    static std::unique_ptr<TExportOptionHandler> handler;
    return handler;
}

} // namespace

TExportOptionHandler *GetExportOptionHandler()
{
    return theHandler().get();
}

std::unique_ptr<TExportOptionHandler> SetExportOptionHandler(std::unique_ptr<TExportOptionHandler> handler)
{
    // After the swap the parameter holds the previous handler. A caller that ignores the result
    // destroys it, and pointers obtained earlier from GetExportOptionHandler then dangle. Passing
    // null leaves the program without a handler.
    std::swap(theHandler(), handler);
    return handler;
}
