#pragma once

#include <QString>

// Where in a failed statement the database says the error lies, read from the
// error text the access layer builds: PostgreSQL, Oracle and SQLite put it on
// a line "Position: N" (PostgreSQL counting from 1, the others from 0; the
// last such line counts); Firebird's joined status texts say "; At line L,
// column C". Other engines give no position. Pure functions; any thread.

struct TErrorPosition
{
    int Position = -1;       // 0-based character offset into the statement, -1 for none
    int LineOffset = 0;      // lines below the statement's first line (Firebird)
    int ColumnOffset = 0;    // columns right of the line's first column (Firebird)
};

// By the session protocol's name, letter case ignored: "POSTGRESQL",
// "ORACLE", "SQLITE", "FIREBIRD".
TErrorPosition ParseErrorPosition(const QString &ProtocolName, const QString &ErrorMessage);

// Where the caret goes in the editor.
struct TErrorCaret
{
    enum TKind { ekNone, ekOffset, ekRowColumn };
    TKind Kind = ekNone;
    qsizetype Offset = 0;    // 0-based character offset into the editor text (ekOffset)
    int Row = 0;             // 1-based line and column (ekRowColumn)
    int Column = 0;
};

// The caret for an error in a statement whose first character is at the
// 1-based StartIndex, on the 1-based StartRow and StartColumn of the editor.
// A Position gives the character at StartIndex + Position - 1 (0-based). A
// line offset above 0 gives that line, with the column counted from the
// line's own start; otherwise a column offset counts from the statement's
// column. ekNone when the position says nothing.
TErrorCaret ErrorCaretTarget(const TErrorPosition &Position, qsizetype StartIndex, int StartRow, int StartColumn);
