#pragma once

#include "db/access/ZTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TSProcInfo;

// The script commands for variables, sessions, procedure calls, fetching and
// prompts, read into plain values. The tab carries them out: it prompts, logs
// on, declares the variables and fetches. Each Parse… takes the statement as
// the run has it (after substitution) and strips comments where the command
// reads its words without them.
//
// Failures: EScriptError (seError) for incomplete commands, as their handlers
// report them with the statement; plain Exception for the others (they become
// an error result of the statement). Pure functions; any thread, except the
// texts that read the process-wide format settings (UI thread).

// ---- ACCEPT name [DEFAULT value] [PROMPT text] [NOPROMPT] [HIDE]

struct TAcceptCommand
{
    QString Name;
    QString PromptText;     // quotes kept
    QString DefaultValue;   // quotes kept
    bool NoPrompt = false;
    bool Hide = false;      // ask through the hidden-input prompt
};

// Raises EScriptError "Incomplete Accept command:" for fewer than two words.
// The clauses are looked for after the name, in any order.
TAcceptCommand ParseAcceptCommand(const QString &Statement);

// Caption of the ACCEPT prompts; the seError message of a cancelled one.
QString AcceptPromptCaption();
QString AcceptCanceledText();

// ---- CONNECT key password

struct TConnectCommand
{
    QString LoginKey;   // enclosing quotes removed
    QString Password;
};

TConnectCommand ParseConnectCommand(const QString &Statement);

// ---- EXECUTE, CALL, EXECR, CALLR: [:result =] name[(arguments)]

// Fills the procedure call: its name, the result variable (only an "=" before
// the first "(" and outside quotes marks one; the ":" in front is dropped) and
// the argument texts, split at commas outside single quotes, trimmed and
// unquoted; ParamVarValues gets one empty entry per argument. Everything else
// of SProcInfo is reset. Raises "Stored procedure name not found in EXEC/CALL
// statement." when no name is left.
void ParseExecCommand(const QString &Statement, bool ReturnsDataSet, TSProcInfo &SProcInfo);

// ---- VARIABLE and PRINT

enum TVariableAction {
    vaDeclare,         // name and type
    vaSetValue,        // name = value
    vaDeclareAndSet,   // name type = value
    vaClearAll,        // CLEARALL: forget every bind variable
    vaShowOne,         // one name: show it (a cursor variable shows its rows)
    vaShowAll,         // nothing: list every bind variable
};

struct TVariableCommand
{
    TVariableAction Action = vaShowAll;
    TParamType Direction = ptInput;   // IN (default), OUT, INOUT, RES
    QString Name;
    QString TypeName;
    QString Value;                    // enclosing quotes removed
};

// The command after its first word (VARIABLE or PRINT). Raises "Badly formed
// var statement." for an assignment that is neither "name = value" nor "name
// type = value", and for three or more words without "=". The tab marks the
// statement local whether or not this raises.
TVariableCommand ParseVariableCommand(const QString &Statement);

// Text-view lines of VARIABLE and PRINT: the time line "-- 12/31/2026 11:05:09 pm";
// one variable "n NUMBER = 5"; a variable of the list "n: NUMBER = 5".
QString BindVarTimeLine(const QDateTime &Now);
QString BindVarLine(const QString &Name, const QString &TypeName, const QString &Value);
QString BindVarListLine(const QString &Name, const QString &TypeName, const QString &Value);
QString BindVarNotDeclaredText(const QString &Name);
QString NoBindVarsDeclaredText();

// ---- WHENEVER condition action

enum TWheneverAction {
    waNone,            // another condition: accepted, nothing changes
    waContinue,        // SQLERROR CONTINUE: errors neither stop the run nor show the dialog
    waExit,            // SQLERROR with anything else: errors stop the run again
};

// Raises EScriptError "WHENEVER statement should have at least three parts:".
TWheneverAction ParseWheneverCommand(const QString &Statement);

// ---- FETCH what [ONLY]

enum TFetchKind {
    fkNothing,         // a word FETCH does not know
    fkNextResultSet,   // NEXTRS, NEXTDS
    fkAll,             // every row (count -1)
    fkCount,           // the given number of rows
};

struct TFetchCommand
{
    TFetchKind Kind = fkNothing;
    int Count = 0;          // -1 for fkAll
    bool Only = false;      // ONLY: automatic fetching goes off
};

// Raises EScriptError "Incomplete fetch command:".
TFetchCommand ParseFetchCommand(const QString &Statement);

// "Next recordset not found."
QString NextRecordsetNotFoundText();

// ---- PAUSE text, PROMPT text

// What the prompts show: the text after the first blank, trimmed (the whole
// statement without one); PROMPT first drops one trailing ";".
QString PauseText(const QString &Statement);
QString PromptText(const QString &Statement);

// The seAbort message of a cancelled PAUSE or PROMPT: "User canceled script.".
QString UserCanceledScriptText();
