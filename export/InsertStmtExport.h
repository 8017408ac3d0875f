#pragma once

#include "export/FileExport.h"

#include <QString>

#include <functional>

// Writes one INSERT statement per exported row, each followed by CR LF:
// "insert into <table> (<names>) values (<values>);" (keywords in capitals
// with UppercaseKeywords). There is never a heading line.
//
// The table name goes through QuoteTableName and the column names, the
// grid's field names (its headings), through QuoteColumnName, joined by ",".
// Each value comes from
// the grid's GetInsertStmtText, which also says whether to quote it: null is
// "null" (or "default" with UseDefaultForNullFields); in a number column,
// where the program's decimal separator is a comma, the value's first comma
// becomes a point; a quoted value is enclosed in single quotes with every
// single quote inside doubled (and every backslash, with BackslashEscapes);
// bytes and Booleans are written as literals (see BinaryLiteral).
class TInsertStmtExport : public TFileExport
{
public:
    TInsertStmtExport();

    bool UppercaseKeywords = false;
    bool UseDefaultForNullFields = false;
    // The quoting rule of the connection the grid came from: a column name
    // as it stands in SQL, and a table name as the user typed it. Unset,
    // names are written as they are.
    std::function<QString(const QString &)> QuoteColumnName;
    std::function<QString(const QString &)> QuoteTableName;
    // The connection's string literals take backslash escapes (MySQL and
    // MariaDB): a backslash in a quoted value is doubled as well.
    bool BackslashEscapes = false;
    // Bytes (a QByteArray value) as the connection's binary literal; unset,
    // the standard X'<hexadecimal digits>'. Booleans (a bool value) are
    // written as the keywords true and false.
    std::function<QString(const QByteArray &)> BinaryLiteral;
    // An infinite or NaN double as the connection reads it; unset, the
    // quoted texts 'inf', '-inf' and 'nan'.
    std::function<QString(double)> NonFiniteLiteral;

    // Writes the whole file (see TFileExport for replacing and failures).
    void Execute(const QString &Filename, const QString &TableName);
};
