#pragma once

#include <QString>

// Helpers of the spreadsheet writers. Pure functions; thread-safe.

// Reads a cell reference such as "B3" or "$B$3": an optional "$", letters
// A-Z in either case (the column, base 26 with A = 1), an optional "$" and
// digits (the row). Returns 1 and sets `row` and `col` for a valid reference;
// -1 for a text of fewer than two characters, -2 when no letter comes first,
// -3 when nothing follows the letters (or the second "$"), -4 for a
// character other than a digit in the row part. Row 0 ("B0") is valid here;
// the writers raise it to 1. Numbers too large for an int read as INT_MAX.
int ParseCellReference(const QString &text, int &row, int &col);

// The message of an invalid start cell:
// "Invalid Spreadsheet Cell Reference: <text>" CR LF "Should be a reference like "A1".".
QString InvalidCellReferenceMessage(const QString &text);

// A date format of the program's notation as spreadsheets read it: every "n"
// becomes "m" and every "z" becomes "0" (lower case only), then "ampm" and
// "a/p" in any letter case become "AM/PM".
QString ToSpreadsheetDateFormat(const QString &format);
