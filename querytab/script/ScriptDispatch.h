#pragma once

#include "db/access/ZTypes.h"
#include "sql/GenSQLUtils.h"

#include <QString>
#include <QStringList>

// Which script command a statement of a run starts, decided by its first words
// (comments stripped, blanks separate words, quoted runs are one word) and
// their minimum abbreviations, in a fixed order of tests. What the command
// does is its handler's; this only names it and says how the run treats the
// statement.
//
// Transactions are carried out by the tab only in their bare forms: COMMIT,
// ROLLBACK and START TRANSACTION, optionally followed by WORK or TRANSACTION
// (START TRANS is enough). Any longer form (ROLLBACK TO SAVEPOINT x, COMMIT
// PREPARED 'x', START TRANSACTION READ ONLY) goes to the database unchanged,
// so a savepoint rollback never becomes a full one.
//
// Pure functions; any thread. Raises the scanner's Exception for an unclosed
// quote or comment in the statement.

enum TScriptCommand {
    scNone,               // SQL for the database
    scTransactionStart,
    scCommit,
    scRollback,
    scAccept,
    scBeep,
    scClear,
    scColumn,
    scConnect,
    scDisconnect,
    scDefine,
    scExecute,            // EXECUTE, CALL: a procedure call
    scExecuteBlock,       // Firebird's EXECUTE BLOCK: row-returning SQL
    scExecuteWithRows,    // EXECR, CALLR: a procedure call that returns rows
    scExport,
    scFetch,
    scHost,               // HOST or "$..."
    scPause,
    scPrint,
    scPrompt,
    scSet,
    scSpool,
    scStart,              // START or "@..."
    scTTitle,
    scUndefine,
    scVariable,
    scWhenever,
    scUse,                // USE on SQL Server: SQL that changes the database
};

// The command a statement starts and how the run treats it.
struct TScriptDispatch
{
    TScriptCommand Command = scNone;
    QString Word1;                    // the command words, upper-cased
    QString Word2;
    bool Local = false;               // done in the tab, not sent to the database
    bool HasDataset = false;          // send as a row-returning statement
    bool StoredProcedure = false;     // a procedure call to read with ParseExecCommand
    bool RefreshSQLBuilder = false;   // refresh the SQL builder at the end of the run
    bool NoFeedback = false;          // leave the row and time panes alone (FETCH)
    bool AutoSizeGridFirst = false;   // lay out the grid before the command prompts
    bool ClearSpreadsheetFirst = false; // empty the result grid first (CONNECT, DISCONNECT)
};

// Text upper-cased per UTF-16 code unit, independent of the user's locale.
QString UpperCaseCommandWord(const QString &Word);

// How the server's own SQL reads literals and comments (scMySqlSyntax for
// MySQL and MariaDB, scPostgreSqlSyntax for PostgreSQL and DuckDB).
TSqlScanOptions SqlScanRulesOf(TZServerProvider Server);

// The first Count words of the statement, comments stripped, upper-cased;
// padded with empty words. Rules read its literals and comments.
QStringList ScriptCommandWords(const QString &Statement, int Count = 3, TSqlScanOptions Rules = {});

// The command the statement starts on a session with the given server, its
// text read by that server's rules.
TScriptDispatch ResolveScriptCommand(const QString &Statement, TZServerProvider Server);
