#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a plain single-table SELECT names, read from its text, for a driver
// that does not say which table and column a result column comes from:
//   SELECT [ALL] item, ... FROM [[catalog.]schema.]table [[AS] alias]
//     [WHERE ...] [ORDER BY ...] [LIMIT ...] [OFFSET ...] [FETCH ...]
// Items are "*", "alias.*" / "table.*", or a column named plainly or
// qualified by the table or its alias, with an optional [AS] label; any other
// item is an expression, which comes from no column. Identifiers are plain
// (matched without regard to case) or in the engine's identifier quotes
// (matched as written). Anything else (a join, a subquery in FROM, WITH,
// DISTINCT, GROUP BY, HAVING, a set operation, several statements) is not
// plain: nothing is read and the result is not editable.
struct TZPlainSelect
{
    struct Name
    {
        QString text;
        bool quoted = false;
    };
    // One result item: a star (every column of the table in order), a
    // column, or an expression (empty column text).
    struct Item
    {
        bool star = false;
        Name column;
    };
    Name catalog;
    Name schema;
    Name table;
    std::vector<Item> items;
};

// `openQuote` and `closeQuote` are the engine's identifier quotes.
std::optional<TZPlainSelect> ZReadPlainSelect(const QString &sql, QChar openQuote, QChar closeQuote);
