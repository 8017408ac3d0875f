#pragma once

#include "db/access/ZDriver.h"

class TZSqliteConnection;

// Metadata of an SQLite connection: attached databases are the catalogs
// ("main", "temp", attached names); there are no schemas, procedures or
// sequences. Tables come from each catalog's schema table, columns, keys and
// indexes from the pragma functions, with names bound as values.
class TZSqliteMetadata
{
public:
    explicit TZSqliteMetadata(TZSqliteConnection &connection) : FConnection(connection) {}

    TZResultTablePtr request(TZMetaRequest request, const TZMetaArgs &args);

private:
    QStringList catalogs(const QString &wanted);
    TZResultTablePtr tables(const TZMetaArgs &args);
    TZResultTablePtr columns(const TZMetaArgs &args);
    TZResultTablePtr primaryKeys(const TZMetaArgs &args);
    TZResultTablePtr indexInfo(const TZMetaArgs &args);
    TZResultTablePtr importedKeys(const TZMetaArgs &args);

    TZSqliteConnection &FConnection;
};
