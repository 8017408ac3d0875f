/*
 * Decides which script command a statement starts by testing its first three words, upper-cased,
 * against a fixed chain of abbreviations. ResolveScriptCommand takes the words from
 * ScriptCommandWords, read by the server's literal and comment rules, and the first test that
 * matches returns. Flags are collected in one TScriptDispatch before the return, and a statement
 * that matches nothing leaves it at scNone with the words filled in. The order of the tests
 * matters where words overlap, as with START TRANSACTION and START.
 */
#include "querytab/script/ScriptDispatch.h"

#include "sql/GenSQLUtils.h"

namespace {

// Three words are enough to tell: COMMIT and COMMIT WORK are bare, ROLLBACK TO fails on its second
// word, and COMMIT WORK followed by anything fails on its third.
bool isBareTransactionTail(const QString &word2, const QString &word3)
{
    return word2.isEmpty() || (word3.isEmpty() && (word2 == u"WORK" || word2 == u"TRANSACTION"));
}

} // namespace

QString UpperCaseCommandWord(const QString &Word)
{
    QString result = Word;
    // Converting one unit at a time keeps the length unchanged, whereas QString::toUpper may
    // expand a character, such as a sharp s to SS.
    for (QChar &c : result)
        c = c.toUpper();
    return result;
}

TSqlScanOptions SqlScanRulesOf(TZServerProvider Server)
{
    switch (Server) {
    case spMySQL: return scMySqlSyntax;
    case spPostgreSQL:
    case spDuckDB: return scPostgreSqlSyntax;
    default: return {};
    }
}

QStringList ScriptCommandWords(const QString &Statement, int Count, TSqlScanOptions Rules)
{
    // Apostrophes in the free text of PROMPT, PAUSE and HOST open nothing.
    QStringList words = SplitStatementWordsArray(Statement, Count, false, StatementScanRules(Statement, Rules));
    for (QString &w : words)
        w = UpperCaseCommandWord(w);
    return words;
}

TScriptDispatch ResolveScriptCommand(const QString &Statement, TZServerProvider Server)
{
    // Missing words arrive as empty ones, so the three indexes below are valid even for an empty
    // statement.
    const QStringList words = ScriptCommandWords(Statement, 3, SqlScanRulesOf(Server));
    TScriptDispatch d;
    d.Word1 = words[0];
    d.Word2 = words[1];
    const QString &w1 = words[0];
    const QString &w2 = words[1];
    const QString &w3 = words[2];
    // Works on d by reference and returns a copy, so flags such as AutoSizeGridFirst must be set
    // before the call to be part of the result.
    auto local = [&d](TScriptCommand command) {
        d.Command = command;
        d.Local = true;
        return d;
    };

    // Must come before the general START test further down, which would take the statement for a
    // script file. A lone START skips this block and reaches that test.
    if (w1 == u"START" && !w2.isEmpty() && IsAbbreviationOf(w2, u"TRANSACTION", 5)) {
        // START TRANSACTION with clauses is the server's own statement, not a
        // script file named TRANSACTION.
        if (!w3.isEmpty())
            return d;
        return local(scTransactionStart);
    }
    // The minimum equals the word's full length, so COMMIT has no short form, and neither has
    // ROLLBACK below. A longer form returns at once as scNone and reaches no later test.
    if (IsAbbreviationOf(w1, u"COMMIT", 6))
        return isBareTransactionTail(w2, w3) ? local(scCommit) : d;
    if (IsAbbreviationOf(w1, u"ROLLBACK", 8))
        return isBareTransactionTail(w2, w3) ? local(scRollback) : d;
    if (IsAbbreviationOf(w1, u"ACCEPT", 3)) {
        d.AutoSizeGridFirst = true;
        return local(scAccept);
    }
    if (IsAbbreviationOf(w1, u"BEEP", 4))
        return local(scBeep);
    if (IsAbbreviationOf(w1, u"CLEAR", 2))
        return local(scClear);
    if (IsAbbreviationOf(w1, u"COLUMN", 3))
        return local(scColumn);
    if (IsAbbreviationOf(w1, u"CONNECT", 4)) {
        d.ClearSpreadsheetFirst = true;
        return local(scConnect);
    }
    if (IsAbbreviationOf(w1, u"DISCONNECT", 4)) {
        d.ClearSpreadsheetFirst = true;
        return local(scDisconnect);
    }
    if (IsAbbreviationOf(w1, u"DEFINE", 3))
        return local(scDefine);
    // EXECR and CALLR do not match here because neither is a prefix of EXECUTE or CALL; they fall
    // through to the next test.
    if (IsAbbreviationOf(w1, u"EXECUTE", 4) || IsAbbreviationOf(w1, u"CALL", 4)) {
        // The full word EXECUTE is required. EXEC BLOCK, or EXECUTE BLOCK on another server, stays
        // a call of a procedure named BLOCK.
        if (Server == spFirebird && w1 == u"EXECUTE" && w2 == u"BLOCK") {
            d.Command = scExecuteBlock;
            d.HasDataset = true;
            return d;
        }
        d.Command = scExecute;
        d.StoredProcedure = true;
        return d;
    }
    if (IsAbbreviationOf(w1, u"EXECR", 5) || IsAbbreviationOf(w1, u"CALLR", 5)) {
        d.Command = scExecuteWithRows;
        d.HasDataset = true;
        d.StoredProcedure = true;
        return d;
    }
    if (IsAbbreviationOf(w1, u"EXPORT", 3))
        return local(scExport);
    if (IsAbbreviationOf(w1, u"FETCH", 5)) {
        d.NoFeedback = true;
        return local(scFetch);
    }
    // The first word can carry the text that follows the sign, as in "$DIR", so only its first
    // character is tested. The "@" form of START works the same way.
    if (IsAbbreviationOf(w1, u"HOST", 4) || w1.startsWith(u'$'))
        return local(scHost);
    if (IsAbbreviationOf(w1, u"PAUSE", 3)) {
        d.AutoSizeGridFirst = true;
        return local(scPause);
    }
    if (IsAbbreviationOf(w1, u"PRINT", 3))
        return local(scPrint);
    if (IsAbbreviationOf(w1, u"PROMPT", 3)) {
        d.AutoSizeGridFirst = true;
        return local(scPrompt);
    }
    if (IsAbbreviationOf(w1, u"SET", 3))
        return local(scSet);
    if (IsAbbreviationOf(w1, u"SPOOL", 3))
        return local(scSpool);
    if (IsAbbreviationOf(w1, u"START", 3) || w1.startsWith(u'@'))
        return local(scStart);
    if (IsAbbreviationOf(w1, u"TTITLE", 3))
        return local(scTTitle);
    if (IsAbbreviationOf(w1, u"UNDEFINE", 5))
        return local(scUndefine);
    if (IsAbbreviationOf(w1, u"VARIABLE", 3))
        return local(scVariable);
    if (IsAbbreviationOf(w1, u"WHENEVER", 8))
        return local(scWhenever);
    // Local stays false, so the statement still goes to the database. On other servers USE falls
    // through as ordinary SQL.
    if (w1 == u"USE" && Server == spMSSQL) {
        d.Command = scUse;
        d.RefreshSQLBuilder = true;
        return d;
    }
    return d;
}
