#pragma once

#include "db/access/ZTypes.h"

#include <QStringList>

// The layer's own lists of words that cannot stand unquoted as a table or
// column name, for servers that do not list them (MySQL and MariaDB,
// Firebird before 5) and for engines reached through ODBC, whose drivers
// seldom name them all. A driver that can read its engine's own list reads
// that instead. Upper case, unsorted.

// The words of `provider`: MariaDB's and MySQL 8's together; Firebird's of
// versions 3 to 5; PostgreSQL's keywords but the unreserved ones; every
// keyword of SQLite. Empty for other providers.
QStringList ZKnownReservedWords(TZServerProvider provider);

// The words ODBC reserves in the SQL it passes on, whatever the data source.
QStringList ZOdbcReservedWords();
