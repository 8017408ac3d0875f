#pragma once

#include "querytab/script/ScriptRunTypes.h"

#include <QString>

#include <memory>

class TLogFile;

// The run state of one query tab: the switches a run reads (most of them set
// by script commands and kept from run to run on purpose) and the counters
// of the run in progress. The tab form holds it; its run-cycle controller
// reads and writes it. Plain data; UI thread only.
struct TTabRunState
{
    TTabRunState();
    ~TTabRunState();
    TTabRunState(const TTabRunState &) = delete;
    TTabRunState &operator=(const TTabRunState &) = delete;

    // ---- What a run covers and how (the caller sets both before RunQuery;
    // the end of every run resets them to rtScript and none).
    TScriptRunType ScriptRunType = rtScript;
    TScriptOptions ScriptOptions;

    // ---- Switches kept across runs
    bool RunningFromFavoritesFlag = false;
    bool ScriptCLAutoRunFlag = false;        // the command line's start script: fetch everything
    bool ScriptIgnoreErrorsFlag = false;     // the main window's ignore-errors toggle
    bool ScriptIgnoreErrorsTempFlag = false; // for the rest of this run (WHENEVER, the error dialog)
    bool ScriptScanForVarsFlag = true;
    bool ScriptPromptForBindVars = false;
    bool EchoFlag = false;
    bool BindingFlag = true;
    bool HeadingFlag = true;
    bool FeedbackFlag = true;
    bool EmbeddedFlag = false;
    bool ServerOutputFlag = false;
    bool NoSeparators = false;
    int QuerySelectLimit = -2;   // below -1: option QuerySelectLimit; -1 unlimited
    int QueryArraySize = 100;
    int FetchSize = 0;           // rows walked on the worker; 0 or less: all
    int LogLineLimit = 1000;
    // The encoding SET ENCODING named (spool files, EXPORT, the quick
    // export); empty: none named.
    QString SetEncodingName;
    // The open spool file (SPOOL) and its name; null and empty when none. Owned.
    std::unique_ptr<TLogFile> LogFile;
    QString CurrentSpoolFilename;
    // The TTITLE title of spooled results and its alignment ("LEFT",
    // "CENTER", "RIGHT"; empty: no title line).
    QString SpoolTitle;
    QString SpoolTitleAlignment;

    // ---- The run in progress
    bool BusyFlag = false;              // a run is in progress in this tab
    bool ExitFlag = false;              // end the run after the current statement
    bool LocalStatementFlag = false;    // the statement is done in the tab
    bool LocalNoFeedbackFlag = false;   // leave the row and time panes alone (FETCH)
    bool LocalIgnoreErrorFlag = false;  // no error dialog for this statement
    bool StoredProcedureFlag = false;   // a procedure call prepared in SProcInfo
    bool HasDatasetFlag = false;        // treat the statement as returning rows
    bool needsOriginalFlag = false;     // restore originalScript at the end
    bool RefreshSQLBuilderFlag = false;
    int currStatementNum = 0;           // 1-based
    int numStatements = 0;
    int actuallyRun = 0;
    quint32 TotalScriptTime = 0;        // ms
    quint32 ScriptStartTickCount = 0;
    quint32 bStatementTime = 0;
    quint32 eStatementTime = 0;
    QString CurrStatementText;
    QString originalScript;
    int originalCursorPos = 0;          // the caret at the start of the run
    bool EditorWasModified = false;
    QString ResultsViewPage = QStringLiteral("ShowPage");
};
