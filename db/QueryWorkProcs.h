#pragma once

#include "db/QueryWorker.h"

#include <QString>

class TZConnection;

// The work procedures the query manager's items run on its worker thread.
// Each holds the connection's lock (the manager's critical section) for the
// whole item, never raises, and always stores a result in the item.

// Every query, command and fetch item lasts at least this long (ms).
constexpr int MinimumTaskDurationMs = 15;
// Rows a fetch item walks.
constexpr int FetchItemRows = 100;

// Queries, commands, stored procedures and fetches. Stored procedures run on
// `managerConnection`; the others on their data set's connection.
void ProcessWorkItem(TWorkItem &item, TZConnection &managerConnection);

// One metadata request. With `Object` set (a schema object of the caller,
// read when the item runs) catalog, schema and name come from it, synonyms
// of table-detail requests are resolved first and sequences are not listed.
struct TMetaDataRequest
{
    TOzMetaType MetaType = zolNone;
    QString Catalog;
    QString Schema;
    QString Name;
    const TSchemaObject *Object = nullptr;
};
void ProcessMetaData(TWorkItem &item, TZConnection &connection, const TMetaDataRequest &request);

// A PostgreSQL error text as the user sees it: cut before the line that
// begins "source file:", and with the hint to roll back for status "25P02".
QString PostgreSQLTaskMessage(const QString &message, const QString &sqlState);
