#pragma once

#include "grid/GridTypes.h"

#include <QFont>
#include <QString>
#include <QVariant>

// Kind of a result column as the export writers and the grid printer treat it.
enum TOLInterfaceDataType { idtString, idtNumber, idtDate, idtOther };

// Read access to what a result grid shows, for the export writers and the
// grid printer: its display order of columns and rows, its transposed state,
// captions, alignments, widths and formatted texts. Which rows and columns to
// visit travels separately as a TGridRangeInfo.
//
// Coordinates are 1-based display positions (after column moves and
// transposition); row 0 is the heading row. Every method forwards to the
// grid, so the interface is only as current as the rows the grid has.
//
// Ownership: the implementer (the grid manager) is not kept alive by holders
// of this interface; it outlives every export or print it serves. UI thread
// only.
class IOLGridInterface
{
public:
    virtual ~IOLGridInterface() = default;

    virtual bool IsTransposed() = 0;
    virtual QFont GetGridFont() = 0;
    // Display rows (without the fixed rows, and without the insert row of
    // edit mode, which shows no record: the writers and the printer would
    // take it for an empty one).
    virtual int GetRowCount() = 0;
    virtual int GetDataRowCount() = 0;
    virtual int GetColCount() = 0;
    // Width in pixels of grid column `col`.
    virtual int GetColWidths(int col) = 0;
    virtual TAlignment GetColAlignment(int col) = 0;
    // The heading cell's text, without null-text substitution.
    virtual QString GetHeading(int displayCol) = 0;
    virtual TAlignment GetHeadingAlignment(int col) = 0;
    // By the column's field type (InterfaceDataTypeOf); idtString when the
    // column has no information.
    virtual TOLInterfaceDataType GetColDataType(int displayCol) = 0;
    // Greatest text length in display rows 1..min(rows, maxRowsToCheck),
    // without null-text substitution; 0 when no row is checked.
    virtual int GetColMaxLength(int col, int maxRowsToCheck) = 0;
    virtual QVariant GetCellData(int displayCol, int displayRow, bool formatted) = 0;
    // The display text with the null text applied.
    virtual QString GetCellText(int displayCol, int displayRow) = 0;
    // The heading text (a COLUMN HEADING setting included).
    virtual QString GetFieldName(int col) = 0;
    // The value for an INSERT statement and whether the writer quotes it
    // (InsertValueNeedsQuoting). Values read back as they are, never as
    // their display text: numbers in invariant notation (InvariantNumberText;
    // decimals as their exact text), dates, times and time stamps as ISO
    // texts with the fraction they have; bytes come as a QByteArray,
    // Booleans as a bool and infinite or NaN doubles as the double, which the
    // writer spells as literals of its own whatever `doQuoting` says. A value
    // of a number column that is no number literal is quoted. Texts, and
    // values a grid holds only as display text (its data cache), are the
    // display text.
    virtual QVariant GetInsertStmtText(int col, int row, bool &doQuoting) = 0;
};

// idtNumber for small integer, integer, word, float, currency, BCD,
// auto-increment, large integer, FMT BCD, long word, short integer, byte,
// extended and single; idtDate for date, time, date-time and timestamp;
// idtString for everything else (-1 included). idtOther is never given.
TOLInterfaceDataType InterfaceDataTypeOf(int fieldType);

// False for small integer, integer, float, large integer, ADT, array and
// object columns, whose INSERT values are written bare; true for every other
// type and for a column without information (-1). Currency, BCD and word are
// numbers that are still quoted.
bool InsertValueNeedsQuoting(int fieldType);

// A raw numeric value as SQL reads it: integers in decimal, floating-point
// numbers in the shortest form that reads back the same, with a point and
// without group separators, whatever the user's locale; text is kept as the
// driver gave it. Null stays null.
QVariant InvariantNumberText(const QVariant &raw);
