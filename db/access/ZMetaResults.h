#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZResultTable.h"

#include <QString>

#include <initializer_list>

// Pieces the drivers' metadata answers share (their columns are listed in
// ZDatabaseMetadata.h). Pure functions, thread-safe.
namespace TZMetaResults {

// An answer to `request` without rows, for the driver to fill.
std::shared_ptr<TZResultTable> empty(TZMetaRequest request);
// The answer to the table-types request: one row per type, in this order.
TZResultTablePtr tableTypes(std::initializer_list<const char *> types);
// A name pattern of a request; "%" (any name) for an empty one.
QString patternOrAny(const QString &pattern);
// JDBC's code of a foreign key's action as SQL names it: CASCADE 0,
// RESTRICT 1, SET NULL 2, SET DEFAULT 4, anything else (NO ACTION) 3.
// Case and blanks around the words do not count.
int ruleCode(const QString &action);

} // namespace TZMetaResults
