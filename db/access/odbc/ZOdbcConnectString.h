#pragma once

#include <QString>
#include <QStringList>

// Connection strings for the ODBC driver manager. Pure functions,
// thread-safe.

// The string the driver manager connects with: the connection's database
// field as it stands when it holds "=" (a connection string), else
// "DSN=" + the field (a data source name); then "UID=" + user and
// "PWD=" + password, each only when given and when the string has no entry
// of that keyword already. Values added are quoted by ZOdbcQuoteValue, so a
// password cannot add entries of its own.
QString ZOdbcConnectString(const QString &database, const QString &user, const QString &password);

// A value as a connection string takes it: as it stands, or in braces (with
// every "}" doubled) when it holds ";", "{", "}" or starts or ends with a
// blank.
QString ZOdbcQuoteValue(const QString &value);

// The keywords of a connection string's entries, upper-cased, in order
// (braced values are skipped whole).
QStringList ZOdbcConnectStringKeys(const QString &connectString);
