#pragma once

#include "platform/Exception.h"

#include <QString>

// The database field of a connection profile, split for a protocol.
//
// The general form for server databases is "//server:port/database;schema";
// file databases and the other forms are kept as they are. Pure; thread-safe.

// A database field in the server form that names no database.
class EConnectStringError : public Exception
{
public:
    using Exception::Exception;
};

struct TConnectStringParts
{
    QString Host;
    QString Port = QStringLiteral("0");
    QString Database;
    QString Schema;
};

// Splits AConnString for AProtocol (a protocol display name; compared ignoring
// the case of ASCII letters):
// - "oracle": the whole text is the database;
// - "odbc": the text when it holds "=", else "DSN=" + the text;
// - beginning with "ado", equal to "sqlserver" or containing "oledb": the text
//   when it holds "=", else an OLE DB string with the text as data source;
// - otherwise a text beginning with "//" is "server[:port]/database[;schema]"
//   (an empty port gives "0"; the server part is split at ":", so an IPv6
//   literal cannot be written here), and any other text is the database.
// Raises EConnectStringError "Database syntax should be //server:port/database"
// for a "//" text without a "/" after the server.
TConnectStringParts ParseConnectString(const QString &AProtocol, const QString &AConnString);

// AConnString (an ODBC or OLE DB connection string: "name=value" entries
// separated by ";") without its entries named AName, the keyword compared
// ignoring case and blanks around it. A value in braces ("{a;b}", "}}" for
// a brace) or in single or double quotes (doubled inside) is kept whole, so
// a ";" inside it does not end the entry. Each removed entry goes with its
// own ";". An unclosed brace or quote runs to the end of the text.
QString RemoveConnectionAttribute(const QString &AConnString, const QString &AName);
