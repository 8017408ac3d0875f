#pragma once

#include "sql/GenSQLUtils.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <vector>

// One statement of a parsed script. Positions are 1-based character indexes
// into the parser's script text.
class TScriptStatement
{
public:
    enum TItemType { stUnknown, stSetDelim, stLocal, stSQL };

    int Index = 0;               // 0-based place in the statement list
    qsizetype StartPos = 0;      // where the search for it began: its preamble starts here
    qsizetype FirstCharPos = 0;  // first character outside blanks, comments and REM lines
    qsizetype EndPos = 0;        // last character before the delimiter (script length without one)
    qsizetype LastCharPos = 0;   // last character of the delimiter (of the GO line in line mode)
    TItemType ItemType = stSQL;  // the parser makes stSQL items only
    QString CurrentDelim;        // the delimiter in force for it
};

// Cuts a script into statements at its delimiters, following "DELIMITER x" and
// "SET TERM x" changes and GO line mode (a delimiter change to GO: statements
// end at lines that begin with GO). Delimiters inside comments, string
// literals and quoted names never split; all scanning goes through
// sql/GenSQLUtils.h. Changes of delimiter produce no statement. While ";" is
// the delimiter (outside the MySQL rules), a CREATE [OR REPLACE] FUNCTION or
// PROCEDURE whose body is BEGIN ATOMIC ... END is one statement, as
// PostgreSQL's client sends it.
//
// One parser per editor, used on one thread at a time. Setting the script text
// parses at once, in one pass; the statement list belongs to the parser and
// describes the text last set. Scanner errors (an unclosed comment, literal or
// quoted name) and a delimiter change that names no delimiter propagate from
// SetScriptText as Exception; the list then holds the statements found before
// the error, the one being searched last with EndPos and LastCharPos 0, and
// Parsed() stays false.
class TScriptParser
{
public:
    TScriptParser();

    const QString &ScriptText() const { return FScriptText; }
    void SetScriptText(const QString &Text);

    // Start every parse in line mode with the delimiter line GO.
    bool AutoGoMode() const { return FAutoGoMode; }
    void SetAutoGoMode(bool Value) { FAutoGoMode = Value; }

    // Split as the MySQL/MariaDB client does: its quoting and comment rules
    // (see scMySqlSyntax), and "DELIMITER x" taking the first word of the rest
    // of its line. For scripts run on MySQL and MariaDB connections.
    bool MySqlSyntax() const { return FMySqlSyntax; }
    void SetMySqlSyntax(bool Value) { FMySqlSyntax = Value; }

    // Split as PostgreSQL and DuckDB read their text: block comments nest and
    // E'...' strings take backslash escapes (see scPostgreSqlSyntax). The
    // MySQL rules win when both are set.
    bool PostgreSqlSyntax() const { return FPostgreSqlSyntax; }
    void SetPostgreSqlSyntax(bool Value) { FPostgreSqlSyntax = Value; }

    // The scanner options of these rules (scMySqlSyntax, scPostgreSqlSyntax).
    TSqlScanOptions ScanRules() const;

    void Clear();
    int StatementCount() const { return int(FStatementList.size()); }
    bool Parsed() const { return FParsed; }

    // Null, empty text, 0 or an empty delimiter for an invalid index.
    const TScriptStatement *GetStatement(int Index) const;
    QString GetStatementText(int Index) const;
    QString GetStatementPreamble(int Index) const;
    qsizetype GetStatementStartIndex(int Index) const;
    QString GetStatementDelim(int Index) const;

    // The first statement whose LastCharPos is not below CharIndex (callers pass
    // the caret's 0-based offset, so a caret right after a delimiter belongs to
    // the statement it ends), or -1.
    int GetStatementIndex(qsizetype CharIndex) const;

    // True when a line other than the first begins with GO (not followed by a
    // name character) and the words DELIMITER and SET TERM occur nowhere outside
    // comments and literals.
    bool IsAGoScript(const QString &AScript) const;

    // Where a statement written at the start of Text (blanks and comments may
    // come first) ends under this parser's rules with Delimiter in force: the
    // offset of its delimiter, in line mode (a delimiter of a line break and
    // GO) of the line break before the GO line; -1 when no delimiter follows.
    // For callers that rewrite a statement in place and must keep its end.
    // Raises the scanner's errors as SetScriptText does.
    qsizetype StatementEndIn(QStringView Text, const QString &Delimiter) const;

    // Duration of the last parse.
    qint64 ParseMilliseconds() const { return FParseMilliseconds; }

private:
    void Parse();
    // The delimiter that ends the statement beginning at Start (in line mode
    // the G of its GO line), or null.
    const QChar *findStatementEnd(const QChar *Start, const QChar *E, const QString &Delimiter, bool LineMode) const;

    QString FCurrentDelimiter;
    QString FScriptText;
    bool FParsed = false;
    bool FAutoGoMode = false;
    bool FMySqlSyntax = false;
    bool FPostgreSqlSyntax = false;
    std::vector<TScriptStatement> FStatementList;
    QElapsedTimer FParseStopwatch;
    qint64 FParseMilliseconds = 0;
};
