#pragma once

#include "db/access/ZDriver.h"

#include <QStringList>

#include <functional>
#include <optional>

// How routines of a PostgreSQL server are found and called, whatever the
// protocol that reaches the server (libpq, or ODBC with the PostgreSQL
// driver): the protocol runs the catalog statements.
struct TZPostgresCatalog
{
    // The server's version as a number (150004 for 15.4, 90624 for 9.6.24).
    int serverVersion = 0;
    // The text of the n-th (1-based) value's marker in a statement.
    std::function<QString(int n)> marker;
    // Runs `sql` with `values` for its markers and gives the first column
    // of each row. Raises as the protocol does.
    std::function<QStringList(const QString &sql, const QStringList &values)> rows;
};

// Where the server looks for a routine named without its schema: the
// effective search path, with pg_catalog where the server puts it, and
// without the session's temporary schema (it holds no routine an
// unqualified call can reach).
QStringList ZPostgresRoutineSearchPath(const TZPostgresCatalog &catalog);

// How a described PostgreSQL function or procedure is called.
//
// A function with a result parameter: the layer's standard form,
// "SELECT name(inputs)". A function that returns a set (its description has
// result-set columns): "SELECT * FROM name(inputs)", whose rows are the
// set. A procedure: "CALL name(every argument)", output arguments sent as
// NULL. A routine described without a result but with output parameters is
// either a function with output arguments or a procedure; the catalog says
// which (the routine of the described schema, or the one an unqualified
// call reaches through the search path, that takes the described number of
// inputs): a function is called "SELECT * FROM name(inputs)". Output values
// come in the call's first row, labelled with the arguments' names.
//
// Costs one catalog round trip in that last case only. nullopt means the
// standard form.
std::optional<TZProcedureCall> ZPostgresProcedureCall(const TZProcedureDesc &procedure,
                                                      const TZPostgresCatalog &catalog);
