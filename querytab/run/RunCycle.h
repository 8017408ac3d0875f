#pragma once

#include "db/ZConnTypes.h"
#include "querytab/run/RunCycleHost.h"
#include "querytab/script/ScriptDispatch.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QEvent;
class TScriptParser;
class TSProcInfo;
class TVarManager;
class TWorkItem;
class TZAbstractRODataset;
class TZConnManager;
struct TTabRunState;

// What a run cycle asks of the main window (the tab forwards its
// ITabInfoInterface).
class IRunCycleSession
{
public:
    virtual ~IRunCycleSession() = default;
    virtual bool IsAnyTabBusy() = 0;
    virtual void SetStopEnabled(bool Value) = 0;
    virtual QString WorkspaceFileName() = 0;
    virtual void RequestSQLBuilderRefresh() = 0;
    virtual void LoginWith(const QString &LoginKey, const QString &Password) = 0;
    virtual void DisconnectDatabase() = 0;
};

// The run cycle of one query tab: it splits the editor text (or the
// selection, or the statement at the caret) into statements, carries out the
// script commands itself, queues SQL on the session worker of the program's
// connection manager and, for every statement, binds the result, writes the
// views and the status, shows SQL errors and starts the next statement or
// ends the run.
//
// Every statement finishes exactly once, through one queued event, whether
// it went to the worker or was done in the tab; so the stack unwinds between
// statements however long the script. RunQuery posts the start; nothing
// runs inside the caller's call.
//
// Ownership: the state, host, variables, parser and procedure information
// belong to the tab and outlive the controller. The controller owns the query
// of the statement in flight; a result that arrives after the controller is
// gone is freed through the connection manager's QueueFreeDataSet.
//
// Messages, questions and inputs go through the dialog service; the forms
// (error dialog, bind prompt, substitution variables) through the host.
//
// Threads: UI thread only. The cancel event is shared with the worker.
class TRunCycle : public QObject
{
    Q_OBJECT

public:
    TRunCycle(TTabRunState &State, IRunCycleHost &Host, IRunCycleSession &Session, TVarManager &Vars,
              TScriptParser &Parser, TSProcInfo &SProcInfo, QObject *Parent = nullptr);
    ~TRunCycle() override;

    // Starts a run of the state's ScriptRunType and ScriptOptions: refused
    // (with a message) while another tab runs, ignored while this one runs;
    // grid edit mode is left first. The run begins in a later event.
    void RunQuery();
    // The stop request: sets the cancel event and, except on Firebird, asks
    // the driver to abort the running statement. True when not busy.
    bool SQLBreak();

    const TCancelEvent &CancelEvent() const { return FCancelEvent; }
    // The result of the statement finished last.
    const TTaskResult &TaskResult() const { return FTaskResult; }

    // A 32-bit millisecond tick count; tests replace it.
    std::function<quint32()> TickSource;

    // What the worker reported since the controller was made (benchmarks).
    struct TWorkerStats
    {
        int Items = 0;          // statements that went to the worker
        qint64 RunMs = 0;       // their run and fetch times
    };
    const TWorkerStats &WorkerStats() const { return FWorkerStats; }

protected:
    bool event(QEvent *Event) override;

private:
    // The run (5.101, 5.104).
    void StartRunScript();
    void StartRunStatement();
    void FinishRunStatement(TTaskResult &Result);
    void FinishRunScript();
    void ResetRunState();
    void prepareStatement();
    void queueStatement(const TScriptDispatch &Dispatch);
    void finishLocal(const QString &Name, TFeedbackType Feedback, const QString &ErrorMessage = QString());
    void postFinish(TTaskResult Result);
    void onWorkDone(TWorkItem &Item);
    void showErrorPosition(const QString &ErrorMessage);
    void freeDataSet(std::unique_ptr<TZAbstractRODataset> DataSet);
    void bindResult(TTaskResult &Result, bool &Bound);
    quint32 now() const;
    bool isSingle() const;

    // The script commands done in the tab (5.102).
    void runScriptCommand(const TScriptDispatch &Dispatch);
    void processAcceptCommand(const QString &Statement);
    void processConnectCommand(const QString &Statement);
    void processExecCommand(const QString &Statement);
    void processVariableCommand(const QString &Text);
    void processWheneverCommand(const QString &Statement);
    void processFetchCommand(const QString &Statement);
    void processPromptCommand(const QString &Statement, bool Pause);
    void showBindVarText(const QStringList &Lines);

    // The script commands for settings, files and export (5.105).
    void processSetCommand(const QString &Statement);
    void processSpoolCommand(const QString &Statement);
    void processTTitleCommand(const QString &Statement);
    void processColumnCommand(const QString &Statement);
    void processClearCommand(const QString &Statement);
    void processStartCommand(const QString &Statement);
    void processExportCommand(const QString &Statement);
    void processHostCommand(const QString &Statement);
    int startDepth(int StatementIndex) const;
    void noteStartInsertion(int StatementIndex, int Added, int Depth);

    TTabRunState &S;
    IRunCycleHost &Host;
    IRunCycleSession &Session;
    TVarManager &Vars;
    TScriptParser &Parser;
    TSProcInfo &SProcInfo;

    TCancelEvent FCancelEvent;
    TTaskResult FTaskResult;
    // The query of the statement on the worker, shared with its done delegate
    // so that a result arriving after this controller is freed too.
    std::shared_ptr<std::unique_ptr<TZAbstractRODataset>> FInFlight;
    bool FFinishPending = false;
    TWorkerStats FWorkerStats;
    TScriptDispatch FDispatch;
    QString FPreamble;
    QString FCommandWord1;
    // Values typed into hidden ACCEPT prompts during this run.
    QStringList FHiddenValues;
    // The statements START inserted during this run (0-based statement
    // indexes, inclusive) and how deeply nested each block is.
    struct TStartBlock
    {
        int First = 0;
        int Last = 0;
        int Depth = 0;
    };
    QList<TStartBlock> FStartBlocks;
};
