// The script commands a run carries out in the tab itself.

#include "querytab/run/RunCycle.h"

#include "core/dialogs/Dialogs.h"
#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "querytab/run/RunState.h"
#include "querytab/script/RunTexts.h"
#include "querytab/script/ScriptError.h"
#include "querytab/script/SessionCommands.h"
#include "core/log/LogFile.h"
#include "sql/GenSQLUtils.h"
#include "sql/vars/VarMgr.h"

#include <QDateTime>

namespace {

// Names of result pages, handed on through S.ResultsViewPage.
const QString kShowPage = QStringLiteral("ShowPage");
const QString kTextPage = QStringLiteral("TextPage");

// ACCEPT, EXECUTE and WHENEVER are parsed from the text without comments; the other handlers get
// the statement as it stands.
QString stripped(const QString &Statement) { return StripSqlComments(Statement, false, false, false); }

}  // namespace

// Copies what the dispatch says about the statement into the run state, does the grid steps that
// must come first, then calls the command's handler. A handler reports failure by throwing, and by
// then the flags are already set. For scNone nothing is changed.
void TRunCycle::runScriptCommand(const TScriptDispatch &Dispatch)
{
    if (Dispatch.Command == scNone)
        return;
    // The command may hold the event loop: the statement's message shows first.
    Host.PaintStatus();
    // A command done in the tab is marked before its handler runs, so a
    // failing handler still keeps the statement away from the database.
    S.LocalStatementFlag = Dispatch.Local;
    S.HasDatasetFlag = Dispatch.HasDataset;
    S.StoredProcedureFlag = Dispatch.StoredProcedure;
    // This flag and the refresh flag below are only ever raised here. The three above are assigned
    // anew for each command, so an earlier command's value does not linger in them.
    if (Dispatch.NoFeedback)
        S.LocalNoFeedbackFlag = true;
    if (Dispatch.RefreshSQLBuilder)
        S.RefreshSQLBuilderFlag = true;
    // Both grid steps come before the switch, so they take effect even if the handler then throws.
    if (Dispatch.AutoSizeGridFirst)
        Host.AutoSizeGrid();
    // With "DataGridRetainData" a DISCONNECT keeps this grid's rows too: the
    // main window keeps those of every tab.
    if (Dispatch.ClearSpreadsheetFirst && !(Dispatch.Command == scDisconnect && RetainGridDataOnDisconnect()))
        Host.ClearSpreadsheet();

    // A reference, not a copy: a handler that changed S.CurrStatementText would change its own
    // argument.
    const QString &statement = S.CurrStatementText;
    switch (Dispatch.Command) {
    case scTransactionStart:
        GetConnManager()->TransactionStart();
        break;
    case scCommit:
        GetConnManager()->TransactionCommit();
        break;
    case scRollback:
        GetConnManager()->TransactionRollback();
        break;
    case scAccept:
        processAcceptCommand(stripped(statement));
        break;
    case scBeep:
        Host.Beep();
        break;
    case scConnect:
        processConnectCommand(statement);
        break;
    case scDisconnect:
        Session.DisconnectDatabase();
        break;
    case scDefine:
        Vars.Define(statement);
        break;
    case scUndefine:
        Vars.Undefine(statement);
        break;
    // One handler serves both forms and tells them apart by S.HasDatasetFlag, set above.
    case scExecute:
    case scExecuteWithRows:
        processExecCommand(statement);
        break;
    // These need nothing done in the tab beyond the flags set above.
    case scExecuteBlock:
    case scUse:
        break;
    case scFetch:
        processFetchCommand(statement);
        break;
    case scPause:
        processPromptCommand(statement, true);
        break;
    case scPrompt:
        processPromptCommand(statement, false);
        break;
    // PRINT and VARIABLE share a handler; ParseVariableCommand decides which action is meant.
    case scPrint:
    case scVariable:
        processVariableCommand(statement);
        break;
    case scWhenever:
        processWheneverCommand(stripped(statement));
        break;
    case scSet:
        processSetCommand(statement);
        break;
    case scSpool:
        processSpoolCommand(statement);
        break;
    case scTTitle:
        processTTitleCommand(statement);
        break;
    case scColumn:
        processColumnCommand(statement);
        break;
    case scClear:
        processClearCommand(statement);
        break;
    case scStart:
        processStartCommand(statement);
        break;
    case scExport:
        processExportCommand(statement);
        break;
    case scHost:
        processHostCommand(statement);
        break;
    // Already handled by the early return; named here so that the switch lists this value too.
    case scNone:
        break;
    }
}

void TRunCycle::processAcceptCommand(const QString &Statement)
{
    const TAcceptCommand accept = ParseAcceptCommand(Statement);
    // The default is the dialog's starting text, so confirming it unchanged stores the default.
    QString value = accept.DefaultValue;
    const bool ok = accept.Hide ? Host.Forms().HiddenInputQuery(AcceptPromptCaption(), accept.PromptText, value)
                                : ShowInputQuery(AcceptPromptCaption(), accept.PromptText, value);
    // Canceling ends in an error before the variable is touched, so it keeps whatever value it
    // had.
    if (!ok)
        throw EScriptError(AcceptCanceledText(), seError);
    // Defined directly, not through a DEFINE text: a typed double quote
    // stays part of the value.
    Vars.AddCacheVar(accept.Name, value);
    if (accept.Hide && !value.isEmpty())
        FHiddenValues.append(value);
}

void TRunCycle::processConnectCommand(const QString &Statement)
{
    const TConnectCommand connect = ParseConnectCommand(Statement);
    Session.LoginWith(connect.LoginKey, connect.Password);
}

// Relies on S.HasDatasetFlag, which runScriptCommand sets from the dispatch before calling any
// handler.
void TRunCycle::processExecCommand(const QString &Statement)
{
    ParseExecCommand(stripped(Statement), S.HasDatasetFlag, SProcInfo);
}

// Writes an empty line, a line with the current time and then Lines to the text view, and selects
// that view as the page to show.
void TRunCycle::showBindVarText(const QStringList &Lines)
{
    Host.AddTextViewLine(QString());
    Host.AddTextViewLine(BindVarTimeLine(QDateTime::currentDateTime()));
    for (const QString &line : Lines)
        Host.AddTextViewLine(line);
    S.ResultsViewPage = kTextPage;
}

// Carries out the declare, set, clear and show forms of a bind variable command. The statement is
// marked as local here as well, whatever the dispatch said.
void TRunCycle::processVariableCommand(const QString &Text)
{
    S.LocalStatementFlag = true;
    const TVariableCommand command = ParseVariableCommand(Text);
    switch (command.Action) {
    case vaDeclare:
        // Pointers are compared, so the grid is cleared only if it shows this very variable's
        // result. It must happen before AddBindVar, while the old data set still exists.
        if (const TBindObj *old = Vars.GetBindVarObjectByName(command.Name);
            old && old->FDataSet && old->FDataSet.get() == Host.GridDataSet()) {
            // The grid must not keep showing a result the new declaration replaces.
            Host.SetGridEmptyMode(QString());
            Host.AutoSizeGrid();
            Host.RepaintGrid();
        }
        Vars.AddBindVar(command.Name, command.TypeName, command.Direction);
        break;
    case vaDeclareAndSet:
        Vars.AddBindVar(command.Name, command.TypeName, command.Direction);
        // Without a value the variable is declared and left unset.
        if (!command.Value.isEmpty())
            Vars.SetBindVarValue(command.Name, command.Value, command.Direction);
        break;
    case vaSetValue:
        // An empty value changes nothing, so the variable keeps the one it has.
        if (!command.Value.isEmpty())
            Vars.SetBindVarValue(command.Name, command.Value, command.Direction);
        break;
    case vaClearAll:
        Vars.ClearAllBindVars();
        break;
    case vaShowOne: {
        const TBindObj *bind = Vars.GetBindVarObjectByName(command.Name);
        if (!bind) {
            showBindVarText({BindVarNotDeclaredText(command.Name)});
            break;
        }
        // A variable that holds a result set is shown in the grid instead of as a line of text. It
        // is first written to the text view and the spool file, where those are in use.
        if (bind->FDataSet) {
            TZAbstractRODataset *dataSet = bind->FDataSet.get();
            if (Host.SpoolToTextView()) {
                Host.AddTextViewLine(QString());
                Host.WriteDataSetToTextView(dataSet);
            }
            if (S.LogFile)
                Host.WriteDataSetToSpool(dataSet);
            // The grid gets a plain pointer, while the variable keeps its own hold on the data
            // set.
            Host.BindGridDataSet(dataSet, 0);
            S.ResultsViewPage = kShowPage;
            break;
        }
        const QString line = BindVarLine(bind->FName, bind->FType, bind->FValue);
        showBindVarText({line});
        // The spool file gets an empty line and the value, without the time line that the text
        // view shows.
        if (S.LogFile) {
            S.LogFile->AddLine(QString(), false);
            S.LogFile->AddLine(line, false);
        }
        break;
    }
    case vaShowAll: {
        QStringList lines;
        for (int i = 0; i < Vars.BindVarList.Count(); ++i) {
            const TBindObj *bind = Vars.GetBindVarObjectByIndex(i);
            if (bind)
                lines.append(BindVarListLine(bind->FName, bind->FType, bind->FValue));
        }
        if (lines.isEmpty())
            lines.append(NoBindVarsDeclaredText());
        showBindVarText(lines);
        break;
    }
    }
}

// CONTINUE lets the script go on after errors and EXIT withdraws that. A statement that is neither
// leaves the flag as it was.
void TRunCycle::processWheneverCommand(const QString &Statement)
{
    switch (ParseWheneverCommand(Statement)) {
    case waContinue:
        S.ScriptIgnoreErrorsTempFlag = true;
        break;
    case waExit:
        S.ScriptIgnoreErrorsTempFlag = false;
        break;
    case waNone:
        break;
    }
}

void TRunCycle::processFetchCommand(const QString &Statement)
{
    const TFetchCommand fetch = ParseFetchCommand(Statement);
    // Turned off before any rows are read, so the grid does not fetch more by itself than the
    // command asks for.
    if (fetch.Only)
        Host.SetGridAutoFetching(false);
    switch (fetch.Kind) {
    case fkNextResultSet: {
        // Taken out of the grid first, so the grid does not read it while it moves to the next
        // result.
        std::unique_ptr<TZAbstractRODataset> dataSet = Host.TakeGridDataSet();
        if (!dataSet)
            throw Exception(NextRecordsetNotFoundText());
        // With no further result the data set is freed and an error raised. The grid has already
        // been emptied, so the previous rows are gone too.
        if (!dataSet->nextResultSet()) {
            freeDataSet(std::move(dataSet));
            throw Exception(NextRecordsetNotFoundText());
        }
        // One row more than the limit is requested to learn whether more follow. With a FetchSize
        // of 100 up to 101 rows are read, so a result of exactly 100 is known to be complete. A
        // FetchSize of 0 or less passes -1 instead of a limit.
        dataSet->fetchUpTo(S.FetchSize > 0 ? S.FetchSize + 1 : -1);
        const int rows = dataSet->recordCount();
        const bool all = dataSet->lastRowFetched();
        // Ownership is given up here because BindGridDataSet takes a plain pointer.
        // TakeGridDataSet or StartGridRunning later puts it back into a unique_ptr.
        TZAbstractRODataset *shown = dataSet.release();
        Host.BindGridDataSet(shown, 0);
        Host.SetRowsText(QueryFeedbackText(rows, all));
        break;
    }
    case fkAll:
        Host.FetchNext(-1);
        break;
    case fkCount:
        Host.FetchNext(fetch.Count);
        break;
    case fkNothing:
        break;
    }
}

// PROMPT also sends its text to the status bar and, where in use, to the text view and the spool
// file. PAUSE shows it only in the dialog.
void TRunCycle::processPromptCommand(const QString &Statement, bool Pause)
{
    QString text;
    if (Pause) {
        text = PauseText(Statement);
    } else {
        text = PromptText(Statement);
        Host.ShowSessionInfo(text);
        if (Host.SpoolToTextView())
            Host.AddTextViewLine(text);
        if (S.LogFile)
            S.LogFile->AddLine(text, false);
    }
    // Both commands wait for an answer here. Anything but OK stops the script with seAbort,
    // whereas a canceled ACCEPT raises seError.
    if (ShowMessageDialog(text, mtInformation, mbOK | mbCancel, mbOK) != mrOk)
        throw EScriptError(UserCanceledScriptText(), seAbort);
}
