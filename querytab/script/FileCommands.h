#pragma once

#include <QString>

class TEncoding;

// The script commands that reach files and the system, read into plain
// values: START or "@" (a nested script file), EXPORT (the current result to a
// file) and HOST or "$" (a shell command, or CD). The tab carries them out.
// Pure functions; any thread.

// ---- START file [arguments], @file [arguments]

struct TStartCommand
{
    QString FileName;        // as written: its letter case is kept
    QString Arguments;       // define the substitution variables 1, 2, …
    bool NameError = false;  // the name could not be read ("Error getting script filename.")
};

// A name in double quotes runs to the closing quote (none: NameError); else
// it ends at a blank, a line break, "(", ")" or ";", and a quote right after
// it is a NameError (the name would be cut short).
TStartCommand ParseStartCommand(const QString &Statement);

// The script file a START names: ".sql" added without an extension; a
// relative name is taken in DefaultScriptDir when set, else in FavoritesRoot
// when FavAsDefault, else in CurrentDir.
QString ResolveStartFileName(const QString &FileName, const QString &DefaultScriptDir, bool FavAsDefault,
                             const QString &FavoritesRoot, const QString &CurrentDir);

// Messages of START: "Script \"name\" not found.", "Error getting script
// filename.", "Can't run START or @ commands inside a selection.".
QString StartScriptNotFoundText(const QString &FileName);
QString StartNameErrorText();
QString StartInSelectionText();

// ---- EXPORT format [arguments] [option words]

enum TExportCommandFormat {
    ecExcel,         // live Excel
    ecCalc,          // live Calc (OOCALC, OCALC)
    ecExcelFile,     // a workbook file
    ecCSV,
    ecTab,           // delimited: tab, the qualifier '"', CR LF
    ecXML,
    ecHTML,
};

// What the EXPORT command asks for; the fields carry the names of the export
// request's fields they go to. Values not given keep these defaults.
struct TExportCommand
{
    TExportCommandFormat Format = ecCSV;
    QString Filename;
    const TEncoding *RequestedEncoding = nullptr;
    QString SpreadTemplateFileName;
    QString SpreadWorksheetName;
    QString SpreadStartCell = QStringLiteral("A1");
    QString XMLRowSetName;
    QString HTMLPageTitle;
    QString HTMLStyleSheet;
    bool SpreadCloseApplication = false;        // CLOSE
    bool SpreadFileOverwriteWarning = true;     // NOOVERWRITEWARNING clears it
    bool IncludeColumnHeaders = true;           // NOTITLES, NOHEADERS clear it
    bool AlwaysQualifyFields = false;           // ALWAYSQUALIFY
    bool CSVUseSemiColon = false;               // USESEMICOLON
    bool HTMLTableBorder = true;                // NOBORDER clears it
    bool HTMLUseGridAlignment = true;           // USEGRIDALIGNMENT sets it
    int SpreadIncludeSQL = 0;                   // TIncludeSQLOption: SQLABOVEDATA 1, SQLBELOWDATA 2, SQLNEXTSHEET 3
    bool DebugMode = false;                     // TIMING
};

// The encoding is the one SET ENCODING named (SetEncodingName, when not
// empty), else UTF-8 without a byte-order mark, but ANSI for CSV. The words
// are read with SplitFileCommandWords: an unquoted file name holding "/", "."
// or "-" is one word; a name with blanks is written in quotes. Raises
// EScriptError "Incomplete Export command:" without a format or, for CSV, TAB,
// XML and HTML, without a file name; "Badly formed Export command:" for a word
// that cannot be taken whole or more arguments than the format takes; and
// "Export type \"FOO is not found.  Please check the EXPORT command syntax in
// the help file." for a format it does not know.
TExportCommand ParseExportCommand(const QString &Statement, const QString &SetEncodingName);

// ---- HOST command, $command, HOST CD folder

struct THostCommand
{
    bool ChangeDirectory = false;  // CD: Text is the folder
    QString Text;                  // the command (empty: the interpreter itself), unquoted
};

THostCommand ParseHostCommand(const QString &Statement);

// "Error running HOST command: " with the command's first 20 characters, a
// line break and the error; "Error setting current directory: " likewise.
QString HostErrorText(const QString &Command, const QString &Error);
QString ChangeDirectoryErrorText(const QString &Folder, const QString &Error);
