// The script commands for run settings, files and export that a run carries
// out in the tab: SET, SPOOL, TTITLE, COLUMN, CLEAR, START, EXPORT and HOST.

#include "querytab/run/RunCycle.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileUtils.h"
#include "core/log/LogFile.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/SplitUtils.h"
#include "db/ZConnMngr.h"
#include "export/ExportOptions.h"
#include "querytab/run/RunState.h"
#include "querytab/script/FileCommands.h"
#include "querytab/script/ScriptError.h"
#include "querytab/script/SettingsCommands.h"
#include "sql/GenSQLUtils.h"
#include "sql/ScriptParser.h"
#include "sql/vars/VarMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

namespace {

// A START block may start another, but not without end: a script that starts
// itself would otherwise grow the editor until memory runs out.
constexpr int kMaxStartDepth = 100;

// With no option handler, or an option it does not know, the answer is an empty string, so callers
// can pass the result on without a check of their own. boolOption answers false in the same cases.
QString textOption(const char *Name)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : QString();
}

bool boolOption(const char *Name)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) && h->GetBooleanOption(QLatin1String(Name));
}

void information(const QString &Text) { ShowMessageDialog(Text, mtInformation, mbOK, mbOK); }

// ccClear and ccNewValue have no counterpart among the column settings; processColumnCommand
// handles both before it comes here. The last return only gives the function a value on that path.
TColSettingType columnSetting(TColumnClauseKind Kind)
{
    switch (Kind) {
    case ccHeading: return csHeading;
    case ccFormat: return csFormat;
    case ccJustify: return csJustify;
    case ccAlias: return csAlias;
    case ccNullText: return csNullText;
    case ccOnOff: return csOnOff;
    case ccBlobEdit: return csBlobEdit;
    case ccLookup: return csLookup;
    case ccClear:
    case ccNewValue: break;
    }
    return csHeading;
}

// Tab-separated output has no format of its own: it maps to efDelimited, and processExportCommand
// supplies the delimiters that make it so.
TExportOptions::TExportFormat exportFormat(TExportCommandFormat Format)
{
    switch (Format) {
    case ecExcel: return TExportOptions::efExcel;
    case ecCalc: return TExportOptions::efCalc;
    case ecExcelFile: return TExportOptions::efDirectExcel;
    case ecCSV: return TExportOptions::efCSV;
    case ecTab: return TExportOptions::efDelimited;
    case ecXML: return TExportOptions::efXML;
    case ecHTML: return TExportOptions::efHTML;
    }
    return TExportOptions::efCSV;
}

QString spoolHeaderName()
{
    const QString name = GetAppDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

}  // namespace

// ---------------------------------------------------------------- SET

void TRunCycle::processSetCommand(const QString &Statement)
{
    const TSetCommand set = ParseSetCommand(Statement);
    switch (set.Option) {
    case soDatabase:
        // This option stores no value; it only takes the local mark off the statement.
        S.LocalStatementFlag = false;
        break;
    case soScanForVars: S.ScriptScanForVarsFlag = set.On; break;
    case soBindPrompting: S.ScriptPromptForBindVars = set.On; break;
    case soArraySize: S.QueryArraySize = set.Number; break;
    case soEcho: S.EchoFlag = set.On; break;
    case soBinding: S.BindingFlag = set.On; break;
    case soHeading: S.HeadingFlag = set.On; break;
    case soFeedback: S.FeedbackFlag = set.On; break;
    case soEmbedded: S.EmbeddedFlag = set.On; break;
    case soRecordLimit: S.QuerySelectLimit = set.Number; break;
    // The flag has the opposite sense of the command: errors set to off gives true here, errors
    // set to on gives false.
    case soErrors: S.ScriptIgnoreErrorsTempFlag = !set.On; break;
    case soServerOutput: S.ServerOutputFlag = set.On; break;
    case soNoSeparators: S.NoSeparators = set.On; break;
    case soTransposed: Host.SetGridTransposed(set.On); break;
    case soEncoding: S.SetEncodingName = set.EncodingName; break;
    }
}

// ---------------------------------------------------------------- SPOOL

void TRunCycle::processSpoolCommand(const QString &Statement)
{
    // Read before the open spool is touched, so an error raised while reading the command would
    // leave that spool as it was.
    const TSpoolCommand spool = ParseSpoolCommand(Statement, textOption("DefaultSpoolDir"), QDir::currentPath());
    // Whatever follows, the spool open until now ends here. A command that fails further down
    // therefore leaves no spool at all, not the previous one.
    S.LogFile.reset();
    S.CurrentSpoolFilename.clear();
    if (spool.Close)
        return;
    if (spool.Mode == smCreate && QFileInfo::exists(spool.FileName))
        throw EScriptError(QStringLiteral("CREATE specified for spool file but file exists."), seError);

    // No encoding set, or a name for which none is found, both end in UTF-8.
    const TEncoding *encoding = S.SetEncodingName.isEmpty() ? nullptr : EncodingFromName(S.SetEncodingName);
    if (!encoding)
        encoding = EncodingFromName(QStringLiteral("UTF-8"));
    // The file stays local until it has proved to open. If the test fails, the throw destroys it
    // and the run state keeps its empty spool.
    auto file = std::make_unique<TLogFile>(spool.FileName, spool.Mode == smAppend, true, encoding, true, 0);
    if (!file->TestOpen())
        throw EScriptError(QStringLiteral("Could not create spool file:\n") + file->ErrorMessage(), seError);
    // The header depends on the feedback setting at this moment and is also written when
    // appending, so an appended file can hold several headers.
    if (S.FeedbackFlag) {
        file->AddLine(spoolHeaderName() + QStringLiteral(" Spool File"), true);
        file->AddLine(QString(), false);
    }
    S.LogFile = std::move(file);
    S.CurrentSpoolFilename = spool.FileName;
}

// ---------------------------------------------------------------- TTITLE, COLUMN, CLEAR

void TRunCycle::processTTitleCommand(const QString &Statement)
{
    const TTTitleCommand title = ParseTTitleCommand(Statement);
    S.SpoolTitle = title.Title;
    S.SpoolTitleAlignment = title.Alignment;
}

void TRunCycle::processColumnCommand(const QString &Statement)
{
    const TColumnCommand column = ParseColumnCommand(Statement);
    // Clauses take effect in the order they were written: a clear followed by a heading leaves the
    // heading, the reverse leaves neither.
    for (const TColumnClause &clause : column.Clauses) {
        switch (clause.Kind) {
        case ccClear:
            Vars.ClearColumnSettings(column.Name);
            break;
        // This names a script variable for the column and is kept apart from the display settings,
        // hence the separate call.
        case ccNewValue:
            Vars.AddScriptColVar(column.Name, clause.Value);
            break;
        default:
            // The words each clause takes were counted when the command was
            // read; the count the settings give back is the same.
            Vars.AddColumnSetting(column.Name, columnSetting(clause.Kind), clause.Value);
            break;
        }
    }
}

void TRunCycle::processClearCommand(const QString &Statement)
{
    const TClearCommand clear = ParseClearCommand(Statement);
    // The flags are independent, so each is tested and one command may clear several things.
    if (clear.Columns)
        Vars.ClearAllColumnSettings();
    if (clear.Screen)
        Host.ClearSpreadsheet();
    if (clear.Log)
        Host.ClearLogView();
    if (clear.DbOutput) {
        if (TZConnManager *cm = GetConnManager())
            cm->DBOutputClear();
    }
}

// ---------------------------------------------------------------- START, @

int TRunCycle::startDepth(int StatementIndex) const
{
    // Blocks nest, so a statement can lie in several; the deepest one counts. With blocks 1 to 9
    // at depth 1 and 4 to 6 at depth 2, statement 5 gives 2, statement 8 gives 1 and statement 0,
    // outside both, gives 0.
    int depth = 0;
    for (const TStartBlock &b : FStartBlocks) {
        if (StatementIndex >= b.First && StatementIndex <= b.Last)
            depth = qMax(depth, b.Depth);
    }
    return depth;
}

void TRunCycle::noteStartInsertion(int StatementIndex, int Added, int Depth)
{
    // A started file that adds no statements moves nothing and needs no block.
    if (Added <= 0)
        return;
    // Existing blocks must be adjusted before the new one is appended, or it would be shifted too.
    // Example: statement 2 lies in block 1 to 3 and adds two statements; that block becomes 1 to 5
    // and the new one is 3 to 4.
    for (TStartBlock &b : FStartBlocks) {
        if (b.First > StatementIndex) {
            b.First += Added;
            b.Last += Added;
        } else if (b.Last >= StatementIndex) {
            // Equality counts: a block whose last statement is the START itself grows as well, so
            // the outer block still encloses the inner one.
            b.Last += Added;
        }
    }
    FStartBlocks.append({StatementIndex + 1, StatementIndex + Added, Depth});
}

void TRunCycle::processStartCommand(const QString &Statement)
{
    // The steps below insert into the editor and parse its whole text anew, so statement numbers
    // taken from a selection would no longer fit.
    if (S.ScriptRunType == rtSelection)
        throw Exception(StartInSelectionText());
    // Done before any check, so a START that fails does not leave the arguments of an earlier one
    // defined.
    Vars.ArgsUndefine();

    const TStartCommand start = ParseStartCommand(Statement);
    if (start.NameError || start.FileName.isEmpty()) {
        information(StartNameErrorText());
        return;
    }
    const QString fileName =
        ResolveStartFileName(start.FileName, textOption("DefaultScriptDir"), boolOption("FavAsDefault"),
                             textOption("FavoritesRoot"), QDir::currentPath());
    if (!QFileInfo(fileName).isFile()) {
        // Unlike a faulty name, which only shows a message, a missing file also sets the exit
        // flag. A folder of that name counts as missing.
        S.ExitFlag = true;
        information(StartScriptNotFoundText(fileName));
        return;
    }

    // currStatementNum counts from 1, while the parser and the blocks count from 0. A START
    // outside every block gets depth 1; depth 100 is still accepted, 101 is refused before the
    // editor is changed.
    const int index = S.currStatementNum - 1;
    const int depth = startDepth(index) + 1;
    if (depth > kMaxStartDepth)
        throw EScriptError(QStringLiteral("Script \"%1\" is started more than %2 levels deep.")
                               .arg(fileName)
                               .arg(kMaxStartDepth),
                           seError);

    const TEncoding *encoding = nullptr;
    QStringList lines = SplitLines(LoadStringFromFile(fileName, encoding));
    // As lines of a list: a final line end closes the last line, it does not
    // begin another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The parser's start is taken down by one to the host's 0-based position: 1 becomes 0, and 0
    // stays 0 instead of going negative.
    const int position = qMax(0, int(Parser.GetStatementStartIndex(index)) - 1);
    // Must be taken before the parser is cleared, since the difference gives the size of the new
    // block: 10 before and 14 after, started at index 2, gives block 3 to 6.
    const int before = Parser.StatementCount();
    Host.InsertEditorLines(position, lines);
    if (!isSingle())
        S.needsOriginalFlag = true;
    Vars.ArgsDefine(start.Arguments);
    // Parsing the editor's text, not the loaded lines, keeps the parser's positions in step with
    // the document and its line breaks. currStatementNum is left alone, as the insertion comes
    // after the START.
    Parser.Clear();
    Parser.SetScriptText(Host.EditorText());
    S.numStatements = Parser.StatementCount();
    noteStartInsertion(index, S.numStatements - before, depth);
}

// ---------------------------------------------------------------- EXPORT

void TRunCycle::processExportCommand(const QString &Statement)
{
    if (!Host.GridDataSet())
        throw EScriptError(QStringLiteral("No current data to export."), seError);
    const TExportCommand command = ParseExportCommand(Statement, S.SetEncodingName);

    TExportOptions options;
    options.CurrentExportFormat = exportFormat(command.Format);
    options.Filename = command.Filename;
    options.RequestedEncoding = command.RequestedEncoding;
    options.SpreadTemplateFileName = command.SpreadTemplateFileName;
    options.SpreadWorksheetName = command.SpreadWorksheetName;
    options.SpreadStartCell = command.SpreadStartCell;
    options.XMLRowSetName = command.XMLRowSetName;
    options.HTMLPageTitle = command.HTMLPageTitle;
    options.HTMLStyleSheet = command.HTMLStyleSheet;
    options.SpreadCloseApplication = command.SpreadCloseApplication;
    options.SpreadFileOverwriteWarning = command.SpreadFileOverwriteWarning;
    options.IncludeColumnHeaders = command.IncludeColumnHeaders;
    options.AlwaysQualifyFields = command.AlwaysQualifyFields;
    options.CSVUseSemiColon = command.CSVUseSemiColon;
    options.HTMLTableBorder = command.HTMLTableBorder;
    options.HTMLUseGridAlignment = command.HTMLUseGridAlignment;
    // Converted by number, so the values of both types must keep the same order.
    options.SpreadIncludeSQL = TIncludeSQLOption(command.SpreadIncludeSQL);
    options.DebugMode = command.DebugMode;
    // Only this format sets the three delimiters here; the others leave what TExportOptions starts
    // with.
    if (command.Format == ecTab) {
        options.FieldDelimiter = QStringLiteral("\t");
        options.FieldQualifier = QStringLiteral("\"");
        options.RecordDelimiter = QStringLiteral("\r\n");
    }
    Host.ExportAdvanced(options);
}

// ---------------------------------------------------------------- HOST, $

void TRunCycle::processHostCommand(const QString &Statement)
{
    const THostCommand host = ParseHostCommand(Statement);
    // Changed in the program itself, because a directory change in a child shell would end with
    // that shell. Later SPOOL, START and HOST commands use the new current folder.
    if (host.ChangeDirectory) {
        // setCurrent reports only success or failure. Clearing errno first keeps an older error
        // from being shown as the reason, and it is copied at once because later calls may
        // overwrite it.
        errno = 0;
        if (!QDir::setCurrent(host.Text)) {
            const int error = errno;
            const QString reason = error != 0 ? qt_error_string(error) : QStringLiteral("The folder cannot be entered.");
            information(ChangeDirectoryErrorText(host.Text, reason));
        }
        return;
    }

    QProcess process;
    process.setWorkingDirectory(QDir::currentPath());
    if (host.Text.isEmpty()) {
        // The interpreter itself is only of use in a window of its own.
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        // A missing terminal is only reported; no script error is raised.
        if (terminal.isEmpty()) {
            information(HostErrorText(QString(), QStringLiteral("No terminal emulator is available.")));
            return;
        }
        process.setProgram(terminal);
    } else {
        QString shell = qEnvironmentVariable("SHELL");
        if (shell.isEmpty())
            shell = QStringLiteral("/bin/sh");
        process.setProgram(shell);
        // The whole command is one argument to the shell, which then handles quotes, pipes and
        // wildcards itself.
        process.setArguments({QStringLiteral("-c"), host.Text});
    }
    // Detached: the command's output is nobody's, and the run does not wait.
    if (!process.startDetached())
        information(HostErrorText(host.Text, process.errorString()));
}
