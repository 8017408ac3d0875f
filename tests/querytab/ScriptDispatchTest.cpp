/*
 * Checks how a statement's first words decide who handles it. ResolveScriptCommand takes the text
 * and the server type and returns the command, whether it is local, and flags for the run; scNone
 * marks a statement that is no script command. The tables pair accepted words with near misses,
 * because a wrong match would take a statement away from the server. The word helpers and the
 * messages of EScriptError are checked at the end.
 */
#include "querytab/script/ScriptDispatch.h"
#include "querytab/script/ScriptError.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptDispatch, CommandWordsAndTheirAbbreviations)
{
    // Local is separate from the command: EXEC, CALL, USE and EXECUTE BLOCK are recognised and
    // still not local.
    struct Case { const char16_t *statement; TZServerProvider server; TScriptCommand command; bool local; };
    // Each command has its own shortest form, so a common prefix rule won't do: CONN works but CON
    // does not, UNDEF works but UNDE does not, and HOST, FETCH and WHENEVER must be complete.
    // Longer words must not match either, as COLUMNS, EXPLAIN and USER show. The server matters as
    // well: USE is a command for SQL Server but not for SQLite, and EXECUTE BLOCK has its own
    // command on Firebird, while PostgreSQL gets a plain EXECUTE.
    const Case cases[] = {
        {u"COL x HEADING 'Nice'", spSQLite, scColumn, true},
        {u"column x format 999", spSQLite, scColumn, true},
        {u"CL SCR", spSQLite, scClear, true},
        {u"CON scott tiger", spSQLite, scNone, false},          // neither CONNECT nor COLUMN
        {u"CONN scott tiger", spSQLite, scConnect, true},
        {u"COLUMNS", spSQLite, scNone, false},
        {u"DEF x = 1", spSQLite, scDefine, true},
        {u"STA myscript", spSQLite, scStart, true},
        {u"@x 1 2", spSQLite, scStart, true},
        {u"$ls -l", spSQLite, scHost, true},
        {u"HOST ls", spSQLite, scHost, true},
        {u"HOS ls", spSQLite, scNone, false},
        {u"ACC x", spSQLite, scAccept, true},
        {u"BEEP", spSQLite, scBeep, true},
        {u"DISC", spSQLite, scDisconnect, true},
        {u"EXEC p(1)", spSQLite, scExecute, false},
        {u"CALL p(1)", spSQLite, scExecute, false},
        {u"EXECR p(1)", spSQLite, scExecuteWithRows, false},
        {u"CALLR p", spSQLite, scExecuteWithRows, false},
        {u"EXP CSV 'a.csv'", spSQLite, scExport, true},
        {u"EXPLAIN select 1", spSQLite, scNone, false},
        {u"FETCH ALL", spSQLite, scFetch, true},
        {u"FETC ALL", spSQLite, scNone, false},
        {u"PAU go on", spSQLite, scPause, true},
        {u"PRI x", spSQLite, scPrint, true},
        {u"PRO hello", spSQLite, scPrompt, true},
        {u"SET ECHO ON", spSQLite, scSet, true},
        {u"SPO out", spSQLite, scSpool, true},
        {u"TTI CENTER 'x'", spSQLite, scTTitle, true},
        {u"UNDEF x", spSQLite, scUndefine, true},
        {u"UNDE x", spSQLite, scNone, false},
        {u"VAR n NUMBER", spSQLite, scVariable, true},
        {u"WHENEVER SQLERROR CONTINUE", spSQLite, scWhenever, true},
        {u"WHENEVE SQLERROR CONTINUE", spSQLite, scNone, false},
        {u"select 1", spSQLite, scNone, false},
        {u"/* note */ col x heading h", spSQLite, scColumn, true},
        {u"USE master", spMSSQL, scUse, false},
        {u"USE master", spSQLite, scNone, false},
        {u"USER x", spMSSQL, scNone, false},
        {u"EXECUTE BLOCK AS BEGIN END", spFirebird, scExecuteBlock, false},
        {u"EXECUTE BLOCK AS BEGIN END", spPostgreSQL, scExecute, false},
    };
    for (const Case &c : cases) {
        const TScriptDispatch d = ResolveScriptCommand(QString::fromUtf16(c.statement), c.server);
        EXPECT_EQ(d.Command, c.command) << QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(d.Local, c.local) << QString::fromUtf16(c.statement).toStdString();
    }
}

TEST(ScriptDispatch, OnlyBareTransactionStatementsAreDoneInTheTab)
{
    // COMMIT and ROLLBACK may be followed by WORK or TRANSACTION and a semicolon, and still count
    // as bare. START needs at least TRANS to open a transaction: one letter less, START TRAN,
    // names a script file.
    struct Case { const char16_t *statement; TScriptCommand command; };
    const Case cases[] = {
        {u"COMMIT", scCommit},
        {u"commit work", scCommit},
        {u"COMMIT TRANSACTION", scCommit},
        {u"ROLLBACK", scRollback},
        {u"ROLLBACK WORK", scRollback},
        {u"ROLLBACK TRANSACTION;", scRollback},
        {u"START TRANS", scTransactionStart},
        {u"start transaction", scTransactionStart},
        // Anything more is the server's own statement, sent unchanged.
        {u"ROLLBACK TO SAVEPOINT s1", scNone},
        {u"ROLLBACK TO s1", scNone},
        {u"ROLLBACK WORK TO SAVEPOINT s1", scNone},
        {u"COMMIT PREPARED 'x'", scNone},
        {u"COMMIT AND CHAIN", scNone},
        {u"START TRANSACTION ISOLATION LEVEL SERIALIZABLE", scNone},
        {u"START TRANSACTION READ ONLY", scNone},
        // Abbreviations are not enough for COMMIT and ROLLBACK.
        {u"COMMI", scNone},
        {u"ROLLBAC", scNone},
        // START followed by anything else runs a script file.
        {u"START TRAN", scStart},
        {u"START tx_script", scStart},
    };
    for (const Case &c : cases) {
        const TScriptDispatch d = ResolveScriptCommand(QString::fromUtf16(c.statement), spPostgreSQL);
        EXPECT_EQ(d.Command, c.command) << QString::fromUtf16(c.statement).toStdString();
        // Every command in this table is local, so the expected flag follows from the command and
        // needs no column of its own.
        EXPECT_EQ(d.Local, c.command != scNone) << QString::fromUtf16(c.statement).toStdString();
    }
}

TEST(ScriptDispatch, FlagsTellTheRunHowToTreatTheStatement)
{
    // StoredProcedure and HasDataset vary independently: EXEC is a procedure without rows, CALLR a
    // procedure with rows, and Firebird's EXECUTE BLOCK gives rows without being a procedure.
    const TScriptDispatch exec = ResolveScriptCommand(QStringLiteral("EXEC p"), spSQLite);
    EXPECT_TRUE(exec.StoredProcedure);
    EXPECT_FALSE(exec.HasDataset);
    const TScriptDispatch execr = ResolveScriptCommand(QStringLiteral("CALLR p"), spSQLite);
    EXPECT_TRUE(execr.StoredProcedure);
    EXPECT_TRUE(execr.HasDataset);
    const TScriptDispatch block = ResolveScriptCommand(QStringLiteral("execute block as begin end"), spFirebird);
    EXPECT_FALSE(block.StoredProcedure);
    EXPECT_TRUE(block.HasDataset);
    EXPECT_TRUE(ResolveScriptCommand(QStringLiteral("use db1"), spMSSQL).RefreshSQLBuilder);
    EXPECT_TRUE(ResolveScriptCommand(QStringLiteral("FETCH 10"), spSQLite).NoFeedback);
    // PAUSE and CONNECT each ask for a step on the grid that, by the flag's name, comes first, so
    // the caller has to read these flags before it carries out the command.
    EXPECT_TRUE(ResolveScriptCommand(QStringLiteral("PAUSE wait"), spSQLite).AutoSizeGridFirst);
    EXPECT_TRUE(ResolveScriptCommand(QStringLiteral("CONNECT k p"), spSQLite).ClearSpreadsheetFirst);
}

TEST(ScriptDispatch, CommandWordsAreUpperCasedPerCodeUnitWithoutTheLocale)
{
    // Sharp s has no capital of one code unit, so it stays; no locale rule applies.
    EXPECT_EQ(UpperCaseCommandWord(QStringLiteral("spool")), QStringLiteral("SPOOL"));
    // A full Unicode capital would be "SS" and make the word one unit longer; here the length
    // stays the same.
    EXPECT_EQ(UpperCaseCommandWord(QString::fromUtf16(u"stra\u00DFe")), QString::fromUtf16(u"STRA\u00DFE"));
    // Four words are asked for and three exist, so the list is filled up with an empty text and
    // callers can index it without checking its size. The comment, the line break and the
    // semicolon are not words.
    const QStringList words = ScriptCommandWords(QStringLiteral("set  echo -- c\n on;"), 4);
    EXPECT_EQ(words, QStringList({"SET", "ECHO", "ON", ""}));
}

TEST(ScriptError, MessagesByType)
{
    // An error without a text gets the standard sentence with a blank at its end; a warning has
    // the sentence without that blank.
    EXPECT_EQ(EScriptError(QString(), seError).message(), QStringLiteral("Unsupported script statement: "));
    // A warning drops the text it was given, so "Anything" must not appear, while an abort keeps
    // its own text.
    EXPECT_EQ(EScriptError(QStringLiteral("Anything"), seWarning).message(),
              QStringLiteral("Unsupported script statement:"));
    EXPECT_EQ(EScriptError(QString(), seWarning).message(), QStringLiteral("Unsupported script statement:"));
    const EScriptError abort(QStringLiteral("User canceled script."), seAbort);
    EXPECT_EQ(abort.message(), QStringLiteral("User canceled script."));
    EXPECT_EQ(abort.errorType(), seAbort);
    // what() has to give the same text to code that catches the exception as a standard one.
    EXPECT_STREQ(EScriptError(QStringLiteral("x"), seError).what(), "x");
}

} // namespace
