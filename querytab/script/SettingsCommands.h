#pragma once

#include <QList>
#include <QString>

// The script commands for run and output settings, read into plain values:
// SET, SPOOL, TTITLE, COLUMN and CLEAR. The tab applies them (switches, the
// spool file, column settings). Words are split with comments stripped;
// keywords match by their minimum abbreviations.
//
// Failures: EScriptError (seError) as noted, plain Exception otherwise.
// Pure functions; any thread.

// ---- SET option value

enum TSetOption {
    soDatabase,          // an option of the database's own: the statement goes there
    soScanForVars,       // DEFINE, SCAN
    soBindPrompting,
    soArraySize,
    soEcho,
    soBinding,
    soHeading,
    soFeedback,
    soEmbedded,
    soRecordLimit,
    soErrors,            // ON shows errors; OFF ignores them for the rest of the run
    soServerOutput,
    soNoSeparators,
    soTransposed,
    soEncoding,
};

struct TSetCommand
{
    TSetOption Option = soDatabase;
    bool On = false;             // ON/OFF options
    int Number = -1;             // ARRAYSIZE, RECORDLIMIT; -1 when not a number
    QString EncodingName;        // ENCODING: the table name of the encoding
};

// An encoding name with blanks is written in quotes ('UTF-8 with BOM').
// Raises EScriptError "Unhandled SET statement:" for an ON/OFF option with
// another value, and "Encoding %s not found." (with the name as typed) for an
// encoding the program does not know.
TSetCommand ParseSetCommand(const QString &Statement);

// ---- SPOOL file [CREATE|REPLACE|APPEND], SPOOL OFF|OUT|TEXT

enum TSpoolMode { smReplace, smCreate, smAppend };

struct TSpoolCommand
{
    bool Close = false;          // OFF, OUT, TEXT: only close the open file
    QString FileName;            // absolute unless the folders given were not
    TSpoolMode Mode = smReplace; // CREATE: fail when the file exists
};

// The words are read with SplitFileCommandWords, so an unquoted name holding
// "/", "." or "-" is taken whole. The file name loses its enclosing quotes,
// gets ".lst" without an extension, and a relative name is taken in
// DefaultSpoolDir, or in CurrentDir when that is empty. Raises EScriptError
// (seError) "Incomplete SPOOL command:" without a file name, and "Badly formed
// SPOOL command:" for a name that cannot be taken whole or a word after it
// that is no mode (a name with blanks written without quotes).
TSpoolCommand ParseSpoolCommand(const QString &Statement, const QString &DefaultSpoolDir, const QString &CurrentDir);

// ---- TTITLE words

struct TTTitleCommand
{
    QString Title;                        // the last plain word, unquoted
    QString Alignment = QStringLiteral("LEFT");  // "LEFT", "CENTER", "RIGHT", or empty (OFF)
};

TTTitleCommand ParseTTitleCommand(const QString &Statement);

// ---- COLUMN name clauses

enum TColumnClauseKind {
    ccHeading, ccFormat, ccJustify, ccAlias, ccNullText, ccOnOff, ccBlobEdit, ccLookup,  // column settings
    ccClear,        // forget the column's settings
    ccNewValue,     // the column fills a substitution variable (Value names it)
};

struct TColumnClause
{
    TColumnClauseKind Kind = ccHeading;
    // The setting's text as written: the next word (FORMAT without its
    // enclosing quotes; ON/OFF as "ON" or "OFF"); for LOOKUP the whole text
    // after COLUMN, which the column settings read the lookup from.
    QString Value;
    int Words = 1;  // the words of the command the clause took, its keyword included
    bool operator==(const TColumnClause &) const = default;
};

struct TColumnCommand
{
    QString Name;
    QList<TColumnClause> Clauses;   // in the order written
};

// Value clauses take their keyword and one word. LOOKUP takes its table, key
// and value columns when all three are given, and each lookup option word
// (SortByKey, SortByVal[ue], DIALOG, AlwaysShowVal[ue]) after them. ENTMAP,
// LIKE and OLD_VALUE skip a word; other words are ignored.
TColumnCommand ParseColumnCommand(const QString &Statement);

// ---- CLEAR targets

struct TClearCommand
{
    bool Columns = false;    // every column setting
    bool Screen = false;     // the result grid
    bool Log = false;        // the log view
    bool DbOutput = false;   // the server-output window
};

TClearCommand ParseClearCommand(const QString &Statement);

// A relative file name taken in Folder (a path delimiter put between them
// when Folder lacks one); an absolute name, or an empty Folder, leaves it.
QString FileNameInFolder(const QString &FileName, const QString &Folder);
