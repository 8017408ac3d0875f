#pragma once

#include "platform/Exception.h"

#include <QList>
#include <QString>

class IConnManagerUI;
class QObject;

// The ODBC connect prompt of the database field: the data sources and
// drivers the ODBC driver manager knows are offered to the user (through
// the installed IConnManagerUI), and the string the user confirms is handed
// to the driver manager, which connects with it and returns the completed
// connection string. The driver manager (unixODBC's libodbc) is loaded at
// run time. UI thread; the connect blocks until the server answers.

// A handle the driver manager would not allocate ("Couldn't allocate an
// Environment handle", "Couln't set minimum ODBC-Version 3.0", "Couldn't
// allocate a DBC handle"), a driver manager that cannot be loaded, or a
// connect the driver refused (with the driver's diagnostics).
class EOdbcPromptError : public Exception
{
public:
    using Exception::Exception;
};

// A data source or a driver as the driver manager lists it.
struct TOdbcSource
{
    QString Name;
    QString Description;   // a data source's driver, or a driver's attributes
};

// The text of the driver manager's output buffer: a trailing NUL (or
// several) and then one trailing ";" are dropped; no other character is.
QString TrimDriverConnectOutput(const QString &AText);

// Allocates the handles (ODBC 3.80, else 3.0), lists the data sources and
// drivers, asks AUI for a connection string starting from AConnString, and
// connects with it to let the driver complete it (output buffer of 1024
// characters). Returns the completed string (trimmed as above; it may hold
// the password the user typed), or AConnString when the user cancelled or
// the driver returned nothing. The connection is closed and both handles
// freed on every path. ALibraryLocation: the driver manager's file, empty
// for the system's. Raises EOdbcPromptError.
QString PromptODBCConnectString(IConnManagerUI &AUI, QObject *AParent, const QString &AConnString,
                                const QString &ALibraryLocation = QString());
