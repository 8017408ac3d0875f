/*
 * Runs the SQL script of a query tab one statement at a time, driven by two events the object
 * posts to itself. RunQuery posts the start event, StartRunScript parses the text and sets up the
 * shared run state S, and StartRunStatement handles a statement locally or queues it on the
 * connection manager. Both outcomes go through postFinish, whose event calls FinishRunStatement;
 * that reports the result and moves on to the next statement or to FinishRunScript, depending on
 * S.ExitFlag. S.BusyFlag stays set from a successful start until the run is closed. FInFlight
 * holds the query being executed and is shared with the done delegate, so the query can outlive
 * this object.
 */
#include "querytab/run/RunCycle.h"

#include "core/dialogs/Dialogs.h"
#include "core/log/LogFile.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "core/app/CmdLineUtils.h"
#include "core/text/ConvertUtils.h"
#include "db/QueryWorker.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "querytab/run/RunState.h"
#include "querytab/script/RunTexts.h"
#include "querytab/script/ScriptError.h"
#include "sql/GenSQLUtils.h"
#include "sql/ScriptParser.h"
#include "sql/vars/VarMgr.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>

#include <chrono>

namespace {

// The tab's two posted messages: start a run, finish the current statement.
const QEvent::Type kPostRunScript = QEvent::Type(QEvent::User + 0x80C9);
const QEvent::Type kGotoNext = QEvent::Type(QEvent::User + 0x80CD);

const QString kShowPage = QStringLiteral("ShowPage");
const QString kTextPage = QStringLiteral("TextPage");

// Falls back to Default both when there is no option handler and when the handler does not know
// the option, so callers need no null check.
bool boolOption(const char *Name, bool Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetBooleanOption(QLatin1String(Name)) : Default;
}

int intOption(const char *Name, int Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetIntegerOption(QLatin1String(Name), Default) : Default;
}

void information(const QString &Text) { ShowMessageDialog(Text, mtInformation, mbOK, mbOK); }

// Turns a missing connection manager into an exception, for code that cannot go on without one.
// Places that can do without it call GetConnManager and test the pointer instead.
TZConnManager &session()
{
    TZConnManager *cm = GetConnManager();
    if (!cm)
        throw Exception(QStringLiteral("An unusual error has occured: there is no database session."));
    return *cm;
}

// The 1-based line and column of a 1-based character index.
void rowAndColumn(const QString &Text, qsizetype Index, int &Row, int &Column)
{
    // A CR directly before an LF is not counted, so a CRLF pair makes one line break. For "ab\ncd"
    // and index 4 the loop passes the LF at offset 2, giving row 2 and lineStart 3, hence column 4
    // - 3 = 1. Index is 1-based and lineStart 0-based, which is why the difference needs no extra
    // 1.
    Row = 1;
    qsizetype lineStart = 0;
    const qsizetype end = qMin(Index - 1, Text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = Text.at(i);
        if (c == u'\n' || (c == u'\r' && (i + 1 >= Text.size() || Text.at(i + 1) != u'\n'))) {
            ++Row;
            lineStart = i + 1;
        }
    }
    Column = int(Index - lineStart);
}

}  // namespace

// The cancel event and the in-flight slot are held through shared pointers because queued work and
// its done delegate keep their own references to them.
TRunCycle::TRunCycle(TTabRunState &State, IRunCycleHost &AHost, IRunCycleSession &ASession, TVarManager &AVars,
                     TScriptParser &AParser, TSProcInfo &ASProcInfo, QObject *Parent)
    : QObject(Parent), S(State), Host(AHost), Session(ASession), Vars(AVars), Parser(AParser),
      SProcInfo(ASProcInfo), FCancelEvent(std::make_shared<TManualResetEvent>()),
      FInFlight(std::make_shared<std::unique_ptr<TZAbstractRODataset>>())
{
    // Milliseconds cut to 32 bits, so the value wraps about every 49.7 days. Only differences
    // between two ticks mean anything. The source can be replaced, and now() gives 0 when it is
    // empty.
    TickSource = [] { return quint32(QDateTime::currentMSecsSinceEpoch()); };
}

TRunCycle::~TRunCycle()
{
    // A statement still on the worker keeps its query: the done delegate
    // frees it once the worker is through with it. Stop it first.
    if (*FInFlight) {
        FCancelEvent->SetEvent();
        // Under the Firebird protocol only the cancel event is set and no abort is sent, the same
        // rule as in SQLBreak.
        if (TZConnManager *cm = GetConnManager(); cm && !cm->IsProtocol(QStringLiteral("FIREBIRD")))
            cm->AbortOperation();
    }
}

quint32 TRunCycle::now() const { return TickSource ? TickSource() : 0; }

bool TRunCycle::isSingle() const { return S.ScriptRunType == rtSingleStatement; }

// ---------------------------------------------------------------- start

void TRunCycle::RunQuery()
{
    // Another tab's run blocks this one with a message, while a second request on a tab that is
    // already running is dropped silently.
    if (Session.IsAnyTabBusy()) {
        information(QStringLiteral("A tab is currently running a script, please wait for it to finish."));
        return;
    }
    if (S.BusyFlag)
        return;
    // Pending grid edits are ended before the start event is posted, because StartRunScript
    // refuses to run while a grid row is still being edited.
    if (Host.GridInEditMode())
        Host.FinishGridEditing();
    QCoreApplication::postEvent(this, new QEvent(kPostRunScript));
}

// Requests a stop and returns without waiting. The run itself ends later, when the current
// statement's finish event finds the cancel event set. An idle tab counts as already stopped and
// gives true; otherwise the result is that of the abort call, where one is made.
bool TRunCycle::SQLBreak()
{
    if (!S.BusyFlag)
        return true;
    FCancelEvent->SetEvent();
    TZConnManager *cm = GetConnManager();
    if (!cm || cm->IsProtocol(QStringLiteral("FIREBIRD")))
        return true;
    return cm->AbortOperation();
}

bool TRunCycle::event(QEvent *Event)
{
    if (Event->type() == kPostRunScript) {
        // Exceptions are caught here because they must not travel through Qt's event dispatch.
        try {
            StartRunScript();
        } catch (...) {
            const QString message = CurrentExceptionMessage();
            try {
                information(message);
            } catch (...) {
                // No one to tell (no dialog service): the run simply does not start.
            }
        }
        return true;
    }
    if (Event->type() == kGotoNext) {
        // The flag pairs one event with one stored result. An event that arrives without a pending
        // result is swallowed, so no statement is finished twice.
        if (!FFinishPending)
            return true;
        FFinishPending = false;
        // The result is moved to a local before it is processed, since FinishRunStatement may
        // start the next statement, and that can store a new result in FTaskResult. The member
        // keeps just the plain summary fields; the datasets travel with the local.
        TTaskResult result = std::move(FTaskResult);
        FTaskResult = TTaskResult();
        FTaskResult.Action = result.Action;
        FTaskResult.Name = result.Name;
        FTaskResult.FeedbackType = result.FeedbackType;
        FTaskResult.ErrorMessage = result.ErrorMessage;
        FTaskResult.RunTime = result.RunTime;
        FTaskResult.FetchTime = result.FetchTime;
        FinishRunStatement(result);
        return true;
    }
    return QObject::event(Event);
}

void TRunCycle::StartRunScript()
{
    S.RefreshSQLBuilderFlag = false;
    if (Host.GridRowEditing()) {
        information(QStringLiteral("Please finish editing the current record before running a script."));
        return;
    }
    TZConnManager &cm = session();
    if (!cm.Connected()) {
        // Only a script that logs on may run without a session.
        TScriptParser probe;
        // An exception from this trial parse is not reported; the decision below rests on whatever
        // statements the probe holds.
        try {
            probe.SetScriptText(S.ScriptRunType == rtSelection ? Host.EditorSelectedText() : Host.EditorText());
        } catch (...) {
        }
        bool connects = false;
        // The first word of each statement is examined until one matches, so a CONNECT anywhere in
        // the script lets the run start.
        for (int i = 0; i < probe.StatementCount() && !connects; ++i) {
            const QString word = SplitStatementWordsArray(probe.GetStatementText(i), 1, false).value(0);
            connects = IsAbbreviationOf(word, u"CONNECT", 4);
        }
        if (!connects) {
            information(QStringLiteral("Please login before running a script."));
            return;
        }
    }

    // The event stays set until it is reset. One left over from a stopped run would make
    // FinishRunStatement treat the first statement as cancelled and end the run there.
    FCancelEvent->ResetEvent();
    S.ExitFlag = false;
    S.actuallyRun = 0;
    S.numStatements = 1;
    S.needsOriginalFlag = false;
    S.ScriptIgnoreErrorsTempFlag = false;
    S.ResultsViewPage = kShowPage;
    FHiddenValues.clear();
    FStartBlocks.clear();

    // BusyFlag is not set yet at this point, so a plain return is enough and nothing has to be
    // undone.
    if (Host.EditorText().isEmpty()) {
        Host.SetStatusMessage(QStringLiteral("No script found"), true);
        return;
    }

    try {
        Vars.UpdateVarConsts(Host.TabCaption(), Host.DocumentFileName(), Session.WorkspaceFileName());
        Host.ClearStatusPanes();
        // Read before PrepareEditorText gets to work on the editor, so that FinishRunScript can
        // put back the state the user left.
        S.EditorWasModified = Host.EditorModified();
        Host.PrepareEditorText(S.ScriptRunType != rtSelection);
        S.originalCursorPos = Host.EditorCaret();
        S.originalScript = Host.EditorText();
        S.currStatementNum = 1;

        Host.SetStatusMessage(QStringLiteral("Parsing Script..."), false);
        Host.SetOverrideCursor(true);
        const QString runText = S.ScriptRunType == rtSelection ? Host.EditorSelectedText() : S.originalScript;
        // The inner try exists to give back the wait cursor and clear the status text. The
        // exception then goes on to the outer handler, which reports it and resets the run state.
        try {
            // With the option off, the parser's mode is left untouched. With it on, the mode is
            // set on each run, and is true only for an SQL Server session whose text looks like a
            // GO script.
            if (boolOption("AutoGoMode", false))
                Parser.SetAutoGoMode(cm.IsProtocol(QStringLiteral("SQLServer")) && Parser.IsAGoScript(runText));
            // Literals and comments are read as the engine reads them, by
            // the parser and by the substitution scan alike.
            const TSqlScanOptions rules = SqlScanRulesOf(cm.Connected() ? cm.GetDBType() : spUnknown);
            // The syntax rules have to be in place before SetScriptText, because that call does
            // the parsing. Without a connection they come from spUnknown.
            Parser.SetMySqlSyntax(rules & scMySqlSyntax);
            Parser.SetPostgreSqlSyntax(rules & scPostgreSqlSyntax);
            Vars.SqlRules = rules;
            Parser.SetScriptText(runText);
        } catch (...) {
            Host.SetOverrideCursor(false);
            Host.SetStatusMessage(QString(), false);
            throw;
        }
        if (Parser.ParseMilliseconds() > 1000)
            Host.AddLogLine(QStringLiteral("Parse time: %1 ms.").arg(Parser.ParseMilliseconds()));
        Host.SetStatusMessage(QString(), false);
        Host.SetOverrideCursor(false);

        if (S.ScriptRunType == rtScriptFromCursor || S.ScriptRunType == rtSingleStatement) {
            const int index = Parser.GetStatementIndex(Host.EditorCaret());
            if (index < 0) {
                // With the caret on no statement the parser is emptied, so the zero-count branch
                // below closes the run in the normal way.
                Parser.Clear();
            } else {
                // Three numberings meet here: index counts from 0, currStatementNum from 1, and
                // the parser's start position from 1 while the caret counts from 0. Index 2
                // starting at position 41 gives statement 3 and caret 40.
                S.currStatementNum = index + 1;
                Host.SetEditorCaret(int(Parser.GetStatementStartIndex(index)) - 1);
            }
        }
        if (S.ScriptRunType == rtScript && boolOption("ClearSpreadOnScript", false))
            freeDataSet(Host.StartGridRunning(false));

        S.CurrStatementText.clear();
        // From here on the tab counts as running. Each way out has to pass through FinishRunScript
        // or ResetRunState, or the Stop button and the running marks would stay on.
        S.BusyFlag = true;
        Host.SetEditorRunning(true);
        Session.SetStopEnabled(true);
        Host.ShowRunning(true);

        S.numStatements = Parser.StatementCount();
        // A text of nothing but blanks or comments can get this far, since the earlier test
        // catches only an empty editor.
        if (S.numStatements == 0) {
            FinishRunScript();
            return;
        }
        S.TotalScriptTime = 0;
        S.ScriptStartTickCount = now();
        if (S.ScriptRunType == rtScript && S.numStatements > 1)
            Host.SetEditorCaret(0);
        S.ResultsViewPage = kShowPage;
    } catch (...) {
        information(CurrentExceptionMessage());
        ResetRunState();
        return;
    }
    StartRunStatement();
}

// ---------------------------------------------------------------- one statement

void TRunCycle::StartRunStatement()
{
    // The exits below lead to a single kGotoNext event, posted by finishLocal or, for queued work,
    // by onWorkDone. That event is what moves the run forward.
    S.LocalIgnoreErrorFlag = false;
    Host.SetStatementMessage(RunningStatementText(isSingle(), S.currStatementNum, S.numStatements));
    S.LocalStatementFlag = false;
    S.LocalNoFeedbackFlag = false;
    S.StoredProcedureFlag = false;
    const int index = S.currStatementNum - 1;
    S.CurrStatementText = Parser.GetStatementText(index);
    FPreamble = Parser.GetStatementPreamble(index);
    // Under the MySQL client's rules "/*+" opens an optimizer hint, not a
    // comment, so the hint stays in the statement text: it counts there too.
    for (const QString hint : {QStringLiteral("/*+*/"), QStringLiteral("/*-*/")}) {
        // A marker at the head of the statement text is copied into the preamble, so later checks
        // need to look in FPreamble alone.
        if (S.CurrStatementText.trimmed().startsWith(hint))
            FPreamble += hint;
    }
    TZConnManager *cm = GetConnManager();

    // SQL Server takes a statement ended by ";" only with it.
    if (cm && cm->IsProtocol(QStringLiteral("SQLSERVER")) && Parser.GetStatementDelim(index) == u";") {
        // The trailing blanks are cut from a copy, just to see whether a semicolon is already
        // there. "END \n" becomes "END \n;", while "END;\n" stays as it is.
        QString trimmed = S.CurrStatementText;
        while (!trimmed.isEmpty() && trimmed.back().unicode() <= 32)
            trimmed.chop(1);
        if (!trimmed.endsWith(u';'))
            S.CurrStatementText += u';';
    }

    if (S.ScriptScanForVarsFlag) {
        try {
            Vars.MakeVarsFromScript(S.CurrStatementText);
            if (Vars.VarList.Count() > 0 && !Host.Forms().ShowSubstitutionDialog()) {
                // Cancelling the dialog still finishes the statement as complete, and
                // FinishRunStatement then adds one to actuallyRun. Taking one off first balances
                // that: 3 becomes 2 and then 3 again.
                --S.actuallyRun;
                S.ExitFlag = true;
            }
            if (!S.ExitFlag) {
                if (Vars.NeedsVars) {
                    Vars.BeforeText = S.CurrStatementText;
                    Vars.MakeAfterText();
                    S.CurrStatementText = Vars.AfterText;
                }
                // The escape is removed only after substitution, so the bare ampersand it leaves
                // is not taken for the start of a variable. This happens whether or not the
                // statement had variables.
                S.CurrStatementText.replace(QStringLiteral("\\&"), QStringLiteral("&"));
            }
        } catch (...) {
            S.ExitFlag = true;
        }
    }
    // A statement that is blank at this point ends the whole run, not just its own turn.
    if (S.CurrStatementText.trimmed().isEmpty())
        S.ExitFlag = true;
    S.bStatementTime = now();
    if (S.ExitFlag) {
        finishLocal(QStringLiteral("Exit"), fbComplete);
        return;
    }

    S.LocalStatementFlag = false;
    S.LocalNoFeedbackFlag = false;
    S.StoredProcedureFlag = false;
    S.HasDatasetFlag = false;
    // Two layers of handling: the inner one takes EScriptError by its severity, the outer one
    // turns other exceptions into an error result that goes through the usual error dialog and
    // continue choice.
    try {
        TScriptDispatch dispatch;
        try {
            prepareStatement();
            dispatch = FDispatch;
        } catch (const EScriptError &e) {
            switch (e.errorType()) {
            case seWarning:
                // A warning is logged and the flow carries on; whether the statement still goes to
                // the server depends on LocalStatementFlag as it stands.
                Host.AddLogLine(ScriptErrorLine(e.message(), S.CurrStatementText));
                break;
            case seAbort:
                // Abort and error both mark the statement as local and set the cancel event, which
                // makes FinishRunStatement end the run. They differ in that an abort says nothing.
                S.LocalStatementFlag = true;
                FCancelEvent->SetEvent();
                break;
            case seError: {
                S.LocalStatementFlag = true;
                FCancelEvent->SetEvent();
                const QString line = ScriptErrorLine(e.message(), S.CurrStatementText);
                Host.AddLogLine(line);
                information(line);
                break;
            }
            }
            dispatch = FDispatch;
        }
        if (S.LocalStatementFlag) {
            // Reported as complete even after a script error: that message has been shown above,
            // and an error result would bring up a second dialog.
            finishLocal(QStringLiteral("Local"), fbComplete);
            return;
        }
        if (IsLogging()) {
            QString logged = StripSqlComments(S.CurrStatementText, false, false, false, Parser.ScanRules());
            // Values typed into a hidden ACCEPT prompt stay out of the log.
            for (const QString &hidden : std::as_const(FHiddenValues))
                logged.replace(hidden, QStringLiteral("***"));
            Log(logged);
        }
        Host.SetGridAutoFetching(true);
        queueStatement(dispatch);
    } catch (...) {
        finishLocal(QStringLiteral("Local"), fbError, CurrentExceptionMessage());
    }
}

void TRunCycle::prepareStatement()
{
    FDispatch = TScriptDispatch();
    TZConnManager &cm = session();
    const TZServerProvider server = cm.Connected() ? cm.GetDBType() : spUnknown;
    // Kept in a member because queueStatement tests it later for CREATE.
    FCommandWord1 = ScriptCommandWords(S.CurrStatementText, 1, SqlScanRulesOf(server)).value(0);
    // Either marker bypasses the script command lookup, so a statement whose first word is also a
    // script command still goes to the server.
    if (FPreamble.contains(QStringLiteral("/*+*/")) || FPreamble.contains(QStringLiteral("/*-*/"))) {
        S.LocalStatementFlag = false;
    } else {
        FDispatch = ResolveScriptCommand(S.CurrStatementText, server);
        runScriptCommand(FDispatch);
    }

    // Statements already handled locally are not checked. The guard applies when either the option
    // or the connection says read-only.
    if (!S.LocalStatementFlag && (boolOption("ReadOnly", false) || (cm.Connected() && cm.ReadOnly()))) {
        // A textual guard for the user's own protection, not a security
        // boundary: the connection's own read-only setting is that.
        const QString text = StripSqlComments(S.CurrStatementText, false, true, false, SqlScanRulesOf(server)).toUpper();
        // A statement that returns no rows is taken for one that changes something and is refused.
        // The seError thrown here also ends the whole script, through the cancel event set in
        // StartRunStatement.
        if (!StatementReturnsRows(text, cm.GetOurProtocol())) {
            S.LocalStatementFlag = true;
            throw EScriptError(QStringLiteral("Can't run command because user is in read-only mode."), seError);
        }
        if (text.contains(QStringLiteral(" FOR UPDATE"))) {
            S.LocalStatementFlag = true;
            throw EScriptError(QStringLiteral("Can't run select with \"for update\" because user is in read-only mode."),
                               seError);
        }
    }
}

// Hands the statement to the worker and returns at once; the outcome arrives through the done
// delegate. Stored procedures go down their own path, other statements run on a new query object.
void TRunCycle::queueStatement(const TScriptDispatch &Dispatch)
{
    (void)Dispatch;
    TZConnManager &cm = session();
    // For a run started from the command line the fetch size is 0 instead of the tab's own
    // setting.
    const int fetch = S.ScriptCLAutoRunFlag ? 0 : S.FetchSize;
    const QPointer<TRunCycle> guard(this);
    auto slot = FInFlight;
    // The delegate must not capture this directly, since the tab can be destroyed while the
    // statement runs. The QPointer becomes null in that case, and the shared slot still reaches
    // the query so it can be released.
    TDoneMethod done([guard, slot](TWorkItem &Item) {
        if (guard) {
            guard->onWorkDone(Item);
            return;
        }
        // The tab closed while its statement ran: nothing shows the result.
        if (TZConnManager *cm = GetConnManager()) {
            if (Item.HasTaskResult() && Item.TaskResult().OwnedDataSet)
                cm->QueueFreeDataSet(std::move(Item.TaskResult().OwnedDataSet));
            if (*slot)
                cm->QueueFreeDataSet(std::move(*slot));
        }
    });

    if (S.StoredProcedureFlag) {
        // Fills ParamVarValues so that value i belongs to entry i. An entry starting with a colon
        // is replaced by that bind variable's value, or by a null string if there is none; others
        // are taken literally. With ID holding 7, ":ID" and "5" give "7" and "5".
        for (int i = 0; i < SProcInfo.ParamVarList.size(); ++i) {
            const QString entry = SProcInfo.ParamVarList.at(i);
            QString value = entry;
            if (entry.startsWith(u':')) {
                const TBindObj *bind = Vars.GetBindVarObjectByName(entry.mid(1));
                value = bind ? bind->FValue : QString();
            }
            if (i < SProcInfo.ParamVarValues.size())
                SProcInfo.ParamVarValues[i] = value;
            else
                SProcInfo.ParamVarValues.append(value);
        }
        freeDataSet(Host.StartGridRunning(true));
        // The clock is restarted after the grid has let go of its old result, so the time shown
        // covers the statement and not its preparation.
        S.bStatementTime = now();
        cm.QueueSProc(&SProcInfo, std::move(done), FCancelEvent, fetch);
        return;
    }

    std::unique_ptr<TZAbstractRODataset> query = cm.GetQuery();
    const bool editMode = S.ScriptOptions.testFlag(soEditMode);
    freeDataSet(Host.StartGridRunning(true));
    S.bStatementTime = now();
    // Set ahead of the SQL text, so that the parameter list read just below reflects it.
    query->setParamCheck(S.BindingFlag);
    query->setSQL(S.CurrStatementText);
    // The exception reaches the outer handler of StartRunStatement and is shown like a server
    // error, without the statement having been sent.
    if (FCommandWord1 == u"CREATE" && query->params().count() > 0)
        throw Exception(QStringLiteral("Create statement with bind vars is not allowed."));
    Host.Forms().PrepareQueryParams(query.get());
    // If ExitFlag is set during parameter preparation, the unused query is given back and the
    // statement finishes as cancelled. FinishRunStatement counts a cancelled result too, hence the
    // decrement beforehand.
    if (S.ExitFlag) {
        cm.QueueFreeDataSet(std::move(query));
        --S.actuallyRun;
        finishLocal(QStringLiteral("Local"), fbCanceled);
        return;
    }
    const bool returnsRows =
        !FPreamble.contains(QStringLiteral("/*-*/"))
        && (S.HasDatasetFlag || FPreamble.contains(QStringLiteral("/*+*/"))
            || StatementReturnsRows(S.CurrStatementText, cm.GetOurProtocol()));
    // The tab resolves "use the option" itself: the queue takes a plain limit.
    const int limit = S.QuerySelectLimit < -1 ? intOption("QuerySelectLimit", -1) : S.QuerySelectLimit;
    // A result is read from the connection as it comes, not held whole by
    // the client library beside the rows held here. PostgreSQL's waits on
    // the server for the grid's fetches (a later statement reads the rest
    // aside first); MariaDB's is read aside, up to the limit, as it comes,
    // since its server drops a client that pauses. Edit mode keeps the
    // whole result: it needs the columns' tables.
    if (returnsRows && !editMode) {
        const bool mysql = cm.ZConn().isProtocol(QStringLiteral("mysql"));
        if (mysql || cm.ZConn().isProtocol(QStringLiteral("postgresql")))
            query->properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
        if (mysql) {
            query->properties().setValue(QStringLiteral("ReadAside"), QStringLiteral("True"));
            // A negative limit is passed on as 0.
            query->properties().setValue(QStringLiteral("ReadAsideRows"), QString::number(qMax(0, limit)));
        }
    }
    // The raw pointer is taken before the move, which leaves the local empty. The slot has to own
    // the query before it is queued, because both the destructor and the done delegate look for it
    // there.
    TZAbstractRODataset *q = query.get();
    *FInFlight = std::move(query);
    if (returnsRows) {
        cm.QueueQuery(q, limit, std::move(done), FCancelEvent, editMode ? 0 : fetch);
    } else {
        cm.QueueCommand(q, std::move(done), FCancelEvent);
    }
}

void TRunCycle::onWorkDone(TWorkItem &Item)
{
    // Work that ends without a result is turned into an error, so the finish event is still
    // posted. Without it the run would never advance and the tab would stay busy.
    if (!Item.HasTaskResult()) {
        TTaskResult failed;
        failed.Action = Item.TaskData().Action;
        failed.FeedbackType = fbError;
        failed.ErrorMessage = QStringLiteral("The statement ended without a result.");
        postFinish(std::move(failed));
        return;
    }
    ++FWorkerStats.Items;
    // Read before the move below hands the result away.
    FWorkerStats.RunMs += Item.TaskResult().RunTime + Item.TaskResult().FetchTime;
    postFinish(std::move(Item.TaskResult()));
}

void TRunCycle::finishLocal(const QString &Name, TFeedbackType Feedback, const QString &ErrorMessage)
{
    // A taLocal result carries no dataset. FinishRunStatement keeps such statements out of the
    // text view, the spool file and the variable updates.
    TTaskResult result;
    result.Action = taLocal;
    result.Name = Name;
    result.FeedbackType = Feedback;
    result.ErrorMessage = ErrorMessage;
    postFinish(std::move(result));
}

void TRunCycle::postFinish(TTaskResult Result)
{
    // Every statement, local ones too, ends in its own event: a long script
    // of local commands never deepens the stack.
    FTaskResult = std::move(Result);
    // There is room for one pending result, which suffices because the next statement starts only
    // after this one has been finished.
    FFinishPending = true;
    QCoreApplication::postEvent(this, new QEvent(kGotoNext));
}

void TRunCycle::freeDataSet(std::unique_ptr<TZAbstractRODataset> DataSet)
{
    // Null is accepted, so callers can pass on whatever the grid gives back without testing it. If
    // there is no connection manager, the dataset is destroyed as the parameter goes out of scope.
    if (!DataSet)
        return;
    if (TZConnManager *cm = GetConnManager())
        cm->QueueFreeDataSet(std::move(DataSet));
}

// ---------------------------------------------------------------- completion

void TRunCycle::FinishRunStatement(TTaskResult &Result)
{
    // The query of a finished statement is the tab's again.
    std::unique_ptr<TZAbstractRODataset> query = std::move(*FInFlight);
    // The dataset can come from three places, tried in this order: the pointer in the result, the
    // dataset the result owns, and the tab's own query. The two owners stay in locals until the
    // end, so each is either handed to the grid or released.
    std::unique_ptr<TZAbstractRODataset> owned = std::move(Result.OwnedDataSet);
    TZAbstractRODataset *dataSet = Result.DataSet;
    if (!dataSet)
        dataSet = owned ? owned.get() : query.get();
    bool bound = false;
    const int index = S.currStatementNum - 1;

    try {
        const bool error = Result.FeedbackType == fbError;
        // A stop request counts even when the statement itself came back as successful.
        const bool cancelled = FCancelEvent->IsSet() || Result.FeedbackType == fbCanceled;
        QString feedback;
        QString timing = RunTimingText(Result.RunTime);
        switch (Result.Action) {
        case taLocal:
            feedback = LocalFeedbackText();
            break;
        case taQuery:
            if (dataSet)
                feedback = QueryFeedbackText(dataSet->recordCount(), dataSet->lastRowFetched());
            timing = QueryTimingText(Result.RunTime, Result.FetchTime);
            break;
        case taCommand:
            // Without a dataset to ask, the count carried in the result is used.
            feedback = CommandFeedbackText(dataSet ? dataSet->rowsAffected() : Result.RecordsWalked);
            break;
        case taSProc:
            if (!error)
                feedback = SProcFeedbackText(SProcInfo.ReturnsDataSet, dataSet ? dataSet->recordCount() : 0);
            break;
        default:
            break;
        }

        if (!error) {
            // Output parameters are copied back into the variables first; the grid is bound only
            // if the procedure returned an open dataset.
            if (Result.Action == taSProc && !cancelled && dataSet) {
                Vars.ProcessParamsPostRun(dataSet->params(), &SProcInfo);
                if (SProcInfo.ReturnsDataSet && dataSet->active()) {
                    S.ResultsViewPage = kShowPage;
                    Host.BindGridDataSet(dataSet, 0);
                    bound = true;
                }
            } else if ((Result.Action == taQuery || Result.Action == taCommand) && dataSet) {
                Vars.ProcessParamsPostRun(dataSet->params(), nullptr);
                // A command leaves no rows to read the column variables from.
                if (dataSet->active() && dataSet->fieldCount() > 0)
                    Vars.FillPrompVarsFromColumns(dataSet);
                if (Result.Action == taQuery && dataSet->active()) {
                    S.ResultsViewPage = kShowPage;
                    // A completely read result passes 0. Otherwise the figure is 100 above the
                    // rows read so far: 200 rows with more to come give 300.
                    Host.BindGridDataSet(dataSet,
                                         dataSet->lastRowFetched() ? 0 : dataSet->recordCount() + 100);
                    bound = true;
                }
            }
            if (Result.Action != taLocal) {
                if (TZConnManager *cm = GetConnManager()) {
                    // A failure here is ignored, because the outer handler would otherwise end the
                    // run over a statement that succeeded.
                    try {
                        cm->DBOutputFormUpdate();
                    } catch (...) {
                    }
                }
            }
        }
        S.eStatementTime = now();
        // Counts everything that did not fail, local and cancelled statements included; the cancel
        // paths take one off beforehand to make up for it.
        if (!error)
            ++S.actuallyRun;
        const bool local = Result.Action == taLocal;
        // A statement stopped at the database leaves no rows: the result
        // area says why.
        if (!Host.GridDataSet())
            Host.SetGridEmptyMode(cancelled && !local ? RunCancelledText() : QString());

        // The text view and the spool file below follow the same order: the echoed statement, then
        // the error text or the rows, then the feedback line.
        if (!local && Host.SpoolToTextView()) {
            Host.AddTextViewLine(QString());
            if (S.EchoFlag) {
                Host.AddTextViewLine(QStringLiteral("SQL> ") + S.CurrStatementText);
                Host.AddTextViewLine(QString());
            }
            if (error) {
                Host.AddTextViewLine(Result.ErrorMessage);
                Host.AddTextViewLine(QString());
            } else {
                if (bound)
                    Host.WriteDataSetToTextView(dataSet);
                if (S.FeedbackFlag) {
                    Host.AddTextViewLine(feedback);
                    Host.AddTextViewLine(QString());
                }
            }
        }
        if (!local && S.LogFile) {
            if (S.EchoFlag) {
                S.LogFile->AddLine(QStringLiteral("SQL> ") + S.CurrStatementText, false);
                S.LogFile->AddLine(QString(), false);
            }
            if (error) {
                S.LogFile->AddLine(Result.ErrorMessage, false);
                S.LogFile->AddLine(QString(), false);
            } else {
                if (bound)
                    Host.WriteDataSetToSpool(dataSet);
                if (S.FeedbackFlag) {
                    S.LogFile->AddLine(feedback, false);
                    S.LogFile->AddLine(QString(), false);
                }
            }
        }
        if (error)
            Host.AddLogLine(Result.ErrorMessage);
        Host.AddLogLine(StatementLogLine(isSingle(), S.currStatementNum, S.numStatements, feedback, timing));
        Host.RepaintGrid();

        if (error) {
            S.RefreshSQLBuilderFlag = false;
            // For a selection the parser holds only the selected text, so its positions would not
            // match those in the editor.
            if (S.ScriptRunType != rtSelection)
                showErrorPosition(Result.ErrorMessage);
            // Clearing the options keeps FinishRunScript from entering edit mode after a failed
            // statement.
            S.ScriptOptions = {};
            // The Temp flag comes from the "ignore all" choice in the error dialog and lasts for
            // one run, as StartRunScript clears it. With either flag set, the dialog is skipped
            // and the script goes on.
            if (S.ScriptIgnoreErrorsFlag || S.ScriptIgnoreErrorsTempFlag)
                S.LocalIgnoreErrorFlag = true;
            if (!S.LocalIgnoreErrorFlag && !cancelled) {
                const bool last = S.currStatementNum >= S.numStatements;
                // In a five-statement script, an error in statement 2 offers to continue; one in
                // statement 5 does not, and the run ends whatever the user answers.
                const bool continueAllowed = !(S.ExitFlag || last || isSingle());
                if (!Host.IsActiveTab()) {
                    try {
                        Host.ActivateTab();
                    } catch (...) {
                    }
                }
                const TRunErrorChoice choice = Host.Forms().ShowSQLError(Result.ErrorMessage, continueAllowed);
                if (continueAllowed && choice.IgnoreAllErrors)
                    S.ScriptIgnoreErrorsTempFlag = true;
                if (last || !choice.Continue || !continueAllowed)
                    S.ExitFlag = true;
            }
        }

        // The end time was taken before the error dialog, so time spent reading it does not count
        // as statement time.
        const quint32 elapsed = TickCountDiff(S.bStatementTime, S.eStatementTime);
        S.TotalScriptTime += elapsed;
        if (!S.LocalNoFeedbackFlag) {
            Host.SetRowsText(feedback);
            Host.SetTimeText(StatementTimeText(elapsed), ElapsedTimeCaption(std::chrono::milliseconds(elapsed)));
        }

        ++S.currStatementNum;
        // The caret is moved before the test below sets ExitFlag, so a single-statement run also
        // steps on to the following statement. After statement 2, currStatementNum is 3 and next
        // is 2, the third statement's index; past the last statement the caret goes to the end of
        // the text.
        if (!S.ExitFlag && S.ScriptRunType != rtSelection
            && (S.numStatements > 1 || S.ScriptRunType == rtScriptFromCursor || isSingle())
            && !S.ScriptOptions.testFlag(soNoCaretMove)) {
            const int next = S.currStatementNum - 1;
            const int target = next < Parser.StatementCount() ? int(Parser.GetStatementStartIndex(next)) - 1
                                                               : int(Host.EditorText().size());
            Host.SetEditorCaret(target);
        }
        // A stop request, a single-statement run and having passed the last statement all end the
        // run here.
        if (FCancelEvent->IsSet() || isSingle() || S.currStatementNum > S.numStatements)
            S.ExitFlag = true;
    } catch (...) {
        // A failure while reporting ends the run but does not leave the method, so the datasets
        // are still released and FinishRunScript still clears the busy state.
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK);
        S.ExitFlag = true;
    }
    (void)index;

    // Whatever the grid does not show goes back under the session's lock.
    if (bound) {
        // The grid was given a raw pointer and now keeps the dataset, so the local owner lets go
        // of it without deleting. It comes back as an owned pointer from a later StartGridRunning.
        if (owned.get() == dataSet)
            (void)owned.release();
        else if (query.get() == dataSet)
            (void)query.release();
    }
    freeDataSet(std::move(owned));
    freeDataSet(std::move(query));

    // Starting the next statement from here does not nest, since its completion is again posted as
    // an event.
    if (S.ExitFlag)
        FinishRunScript();
    else
        StartRunStatement();
}

void TRunCycle::showErrorPosition(const QString &ErrorMessage)
{
    // Has to run before currStatementNum is advanced, because it looks up the start of the failed
    // statement by that number. The position found in the error text is combined with that start
    // to place the caret.
    TZConnManager *cm = GetConnManager();
    if (!cm)
        return;
    const TErrorPosition position = ParseErrorPosition(cm->GetOurProtocol(), ErrorMessage);
    const int index = S.currStatementNum - 1;
    const qsizetype start = Parser.GetStatementStartIndex(index);
    if (start <= 0)
        return;
    int row = 1;
    int column = 1;
    rowAndColumn(Parser.ScriptText(), start, row, column);
    const TErrorCaret caret = ErrorCaretTarget(position, start, row, column);
    if (caret.Kind != TErrorCaret::ekNone)
        Host.ShowErrorCaret(caret);
}

// ---------------------------------------------------------------- run end

void TRunCycle::FinishRunScript()
{
    try {
        Host.SetTimeText(ScriptTimeText(S.TotalScriptTime),
                         ElapsedTimeCaption(std::chrono::milliseconds(S.TotalScriptTime)));
        // Applies when the editor's text was replaced during the run. The text goes back first,
        // since the caret and the modified flag refer to it.
        if (S.needsOriginalFlag && !S.originalScript.isEmpty()) {
            Host.SetEditorText(S.originalScript);
            Host.SetEditorCaret(S.originalCursorPos);
            Host.SetEditorModified(S.EditorWasModified);
        }
        // A run that ends through FinishRunStatement has ExitFlag set, so this serves the script
        // in which the parser found no statement.
        if (!S.ExitFlag && S.ScriptRunType == rtScript)
            Host.SetEditorCaret(S.originalCursorPos);

        const bool cancelled = FCancelEvent->IsSet();
        // These lines depend on the run type, so they are built before ScriptRunType is set back
        // further down.
        const QStringList lines =
            RunEndLogLines(isSingle(), S.actuallyRun, S.numStatements, S.TotalScriptTime, cancelled);
        for (const QString &line : lines)
            Host.AddLogLine(line);
        Host.SetStatusMessage(RunEndStatusText(isSingle(), S.actuallyRun, S.numStatements, cancelled), false);
        if (cancelled) {
            S.RefreshSQLBuilderFlag = false;
        } else if (S.ScriptOptions.testFlag(soEditMode)) {
            S.RefreshSQLBuilderFlag = false;
            Host.EnterEditMode(S.CurrStatementText);
        }
        Host.AutoSizeGrid();
        Host.SetResultsPage(S.ResultsViewPage);
        Host.SetEditorModified(S.EditorWasModified);
        // Settings meant for one run return to their defaults, so a later run is a full script
        // unless its caller asks for another type.
        S.RunningFromFavoritesFlag = false;
        S.ScriptRunType = rtScript;
        S.ScriptOptions = {};
        Vars.ArgsUndefine();
        // "-x" closes the program after its start script, not after every run.
        if (S.ScriptCLAutoRunFlag && CLManager().CLParamExists(QStringLiteral("x"))) {
            S.RefreshSQLBuilderFlag = false;
            Host.CloseMainWindow();
        }
        // Cleared after the check above, which still needs it.
        S.ScriptCLAutoRunFlag = false;
        if (S.RefreshSQLBuilderFlag) {
            Session.RequestSQLBuilderRefresh();
            S.RefreshSQLBuilderFlag = false;
        }
    } catch (...) {
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK);
    }
    // Placed after the try block, so the tab becomes usable again even if the reporting above
    // failed.
    Host.SetEditorRunning(false);
    S.BusyFlag = false;
    Session.SetStopEnabled(false);
    Host.ShowRunning(false);
}

void TRunCycle::ResetRunState()
{
    // Used when the start fails before the first statement: it ends the busy state without the log
    // lines, timings and editor restoring of FinishRunScript.
    Host.SetEditorRunning(false);
    S.BusyFlag = false;
    Session.SetStopEnabled(false);
    Host.ShowRunning(false);
}
