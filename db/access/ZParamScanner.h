#pragma once

#include "db/access/ZPositionMap.h"

#include <QList>
#include <QString>
#include <QStringList>

// Finds ":name" parameter markers in SQL text and rewrites them into the
// placeholders of a client library.
//
// A marker is ":" followed by a name (letters, digits, "_", "$", "#", starting
// with a letter or "_") or by a double-quoted name (kept with its quotes, as
// written). It is not a marker inside string literals, quoted identifiers or
// comments of the dialect, nor when the ":" follows a letter, digit, "_", ":"
// or "]" (casts "::int", slices "a[1:2]") or is followed by "=" (":=").
// Dialect forms: "--" and "/* */" comments everywhere; "'…'" with doubled
// quotes; MySQL: backslash escapes in strings, double-quoted strings,
// back-quoted names and "#" comments; PostgreSQL and DuckDB: "$tag$…$tag$"
// bodies and E'…' strings with backslash escapes. Firebird trigger bodies
// keep ":NEW"/":OLD" as markers: that is what guards a CREATE against binding.
//
// Pure functions, thread-safe.
enum class TZSqlDialect { Generic, PostgreSQL, MySQL, Firebird, SQLite, DuckDB, ODBC, Oracle };

// How a client library writes placeholders.
enum class TZParamStyle {
    Dollar,            // $1, $2 (a repeated name repeats its number)
    QuestionNumbered,  // ?1, ?2 (likewise)
    Question,          // ? each; the value is sent once per placeholder
    Named              // markers left as they are
};

struct TZParamMarker
{
    QString name;   // as written, quotes included
    int start;      // index of the ":"
    int length;     // ":" and the name
};

struct TZRewrittenSql
{
    QString sql;
    QStringList paramNames;          // distinct names, in order of first appearance
    QList<int> placeholderParams;    // per placeholder in the text: index into paramNames
    TZPositionMap positionMap;       // rewritten -> original positions
};

class TZParamScanner
{
public:
    static TZSqlDialect dialectOfProtocol(const QString &protocol);

    static QList<TZParamMarker> scan(const QString &sql, TZSqlDialect dialect);
    // Distinct marker names in order of first appearance (names ignore case).
    static QStringList paramNames(const QString &sql, TZSqlDialect dialect);
    static TZRewrittenSql rewrite(const QString &sql, TZSqlDialect dialect, TZParamStyle style);
    // True when the text's first statement is a data change (INSERT,
    // UPDATE, DELETE, REPLACE, MERGE), read past blanks, comments and
    // opening parentheses.
    static bool startsWithDataChange(const QString &sql, TZSqlDialect dialect);
};
