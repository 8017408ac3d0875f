#pragma once

#include <QList>
#include <QString>

#include <memory>

class TZOdbcEnvironment;

// A data source or a driver as the driver manager lists it.
struct TZOdbcSourceInfo
{
    QString name;
    QString description;   // a data source's driver, or a driver's attributes ("Setup=…;Driver=…")
};

// The driver manager's own lists, for a prompt that lets the user pick a
// data source or a driver. Loads the driver manager (the given file, or
// "libodbc.so.2") and allocates an environment handle with the ODBC version
// set (3.80, else 3.0); raises EZLibraryLoadError or EZDatabaseError with
// the texts of TZOdbcEnvironment. The lists are read when asked for, from the
// driver manager's configuration (odbc.ini and odbcinst.ini, as ODBCINI and
// ODBCSYSINI point). One thread at a time.
class TZOdbcDriverManager
{
public:
    explicit TZOdbcDriverManager(const QString &libraryLocation = QString());
    ~TZOdbcDriverManager();
    TZOdbcDriverManager(const TZOdbcDriverManager &) = delete;
    TZOdbcDriverManager &operator=(const TZOdbcDriverManager &) = delete;

    // User and system data sources, in the driver manager's order.
    QList<TZOdbcSourceInfo> dataSources() const;
    QList<TZOdbcSourceInfo> drivers() const;
    // The full file name of the driver manager loaded.
    QString loadedLibraryPath() const;

private:
    std::unique_ptr<TZOdbcEnvironment> FEnv;
};
