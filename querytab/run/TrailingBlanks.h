#pragma once

#include "sql/GenSQLUtils.h"

#include <QList>
#include <QString>

// A run of characters in a text: 0-based start and length.
struct TTextRange
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool operator==(const TTextRange &) const = default;
};

// The trailing blanks and tabs (every character up to U+0020 before a line
// end) of the lines of an SQL script that a run may remove, in text order.
// A line whose end lies inside a string literal, a quoted name or a block
// comment keeps its blanks: they belong to the value. Rules read literals
// and comments as the session's engine does (scMySqlSyntax,
// scPostgreSqlSyntax). After a scanner error (an unclosed literal) nothing
// past the error is touched. Pure; any thread.
QList<TTextRange> TrailingBlankRanges(const QString &Text, TSqlScanOptions Rules = {});
