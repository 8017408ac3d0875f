#pragma once

#include "db/access/ZDriver.h"
#include "db/access/postgres/ZPostgresHandles.h"

#include <optional>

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
// Costs one catalog round trip in that last case only; runs under the
// connection's lock. nullopt means the standard form.
std::optional<TZProcedureCall> ZPostgresProcedureCall(TZPostgresDb &db, const TZProcedureDesc &procedure,
                                                      bool returnsRows);
