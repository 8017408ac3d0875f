#pragma once

#include "db/access/ZAbstractRODataset.h"

#include <QString>

class TZConnection;

// A call of a stored procedure or function.
//
// Parameters: prepare() asks the connection's metadata for the procedure's
// columns (exact name; unquoted parts of the name are folded the way the
// server stores identifiers) and makes one parameter per argument in
// declaration order, a function result first with direction ptResult;
// result-set columns are no parameters. Each parameter gets the field type
// of its SQL type. A parameter that has no usable marker name (none, a
// repeated one, one with other characters than letters, digits, "_", "$" and
// "#") is named "P" and its 1-based position. Prepare before open();
// execProc() prepares when needed. An unassigned parameter is sent as NULL.
//
// The call: with a result parameter "SELECT name(inputs)", whose single value
// execProc() stores in the result parameter; otherwise "CALL name(arguments)"
// with every argument bound. open() runs the call and gives the rows it
// returns. The name's parts keep their quotes (in the connection's identifier
// quotes); a part that is no plain identifier (letters, digits, "_", "$") is
// quoted in the form prepare() looked up.
//
// Threads and errors as for every data set; a name that does not split into
// one to three parts raises EZDatabaseError.
class TZStoredProc : public TZAbstractRODataset
{
public:
    TZStoredProc() : TZAbstractRODataset(TZDatasetKind::StoredProc) {}

    // Closes the data set and drops the parameters.
    void setStoredProcName(const QString &name);
    const QString &storedProcName() const noexcept { return FProcName; }

    // Reads the parameter description from the server (again on every call).
    void prepare();
    bool prepared() const noexcept { return FPrepared; }
    // Runs the call; rows it returns are dropped (a function's value goes
    // into its result parameter first).
    void execProc();

protected:
    QString statementText() const override;

private:
    struct NamePart
    {
        QString text;
        bool quoted = false;
    };
    QList<NamePart> nameParts() const;
    // The part as the server stores it: unquoted parts folded like the server folds identifiers.
    static QString storedText(const NamePart &part, const TZDatabaseInfo &info);

    QString FProcName;
    bool FPrepared = false;
};

// True where the server keeps procedures in catalogs (databases) with an
// empty schema (MySQL, MariaDB): their metadata requests need the catalog.
bool ZProceduresLiveInCatalogs(const TZConnection &connection);
