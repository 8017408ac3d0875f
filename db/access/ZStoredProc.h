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
// "#") is named "P" and its 1-based position. Where the server has several
// routines of the name (overloads, told apart by the description's
// SPECIFIC_NAME, and namesakes in other schemas), a name without its schema
// first goes along the server's search path
// (IZDriverConnection::routineSearchPath): routines off the path are passed
// over. Then the routines taking setArgumentCount() arguments (every
// argument, else the inputs alone), of the first schema on the path that has
// one, are chosen; none or several such raise "Procedure <name> is
// ambiguous". Prepare before open(); execProc() prepares when needed. An
// unassigned parameter is sent as NULL.
//
// The call: the driver's form for the procedure (IZDriverConnection::
// procedureCall), else "SELECT name(inputs)" for a function and
// "CALL name(arguments)" for a procedure. The name's parts keep their quotes
// (in the connection's identifier quotes); a part that is no plain
// identifier (letters, digits, "_", "$") or is a reserved word of the engine
// is quoted in the form prepare() looked up. Output parameters (ptOutput, ptInputOutput, ptResult) get their
// values after execProc() and after open(): from the first row of the call's
// result (by column label where every label names one, else in order) or
// from the values the client library gives, as the call form says; after
// open() only when the procedure has no result-set columns (its rows are then
// those values) or the library gives them.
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
    // How many arguments the call lists (-1: unknown): its inputs, or every
    // argument with the outputs' places too. Picks an overload.
    void setArgumentCount(int count) noexcept { FArgumentCount = count; }

    // Reads the parameter description from the server (again on every call).
    void prepare();
    bool prepared() const noexcept { return FPrepared; }
    // Runs the call; rows it returns are dropped after the output
    // parameters took their values.
    void execProc();

protected:
    QString statementText() const override;
    void prepareRun(bool forRows) override;
    void opened() override;

private:
    struct NamePart
    {
        QString text;
        bool quoted = false;
    };
    QList<NamePart> nameParts() const;
    // The part as the server stores it: unquoted parts folded like the server folds identifiers.
    static QString storedText(const NamePart &part, const TZDatabaseInfo &info);
    // The rows of the one routine a call of `name` means (FColumns holds the
    // description); raises "Procedure <name> is ambiguous" when the call does
    // not single one out.
    QList<int> chooseRoutine(TZConnection &conn, const QString &catalog, const QString &schema, const QString &name,
                             bool unqualified);
    QString callName() const;
    QString standardCall() const;
    void takeOutputs();

    QString FProcName;
    bool FPrepared = false;
    int FArgumentCount = -1;
    bool FForRows = false;
    bool FExecuting = false;   // inside execProc()
    TZProcedureDesc FDesc;
    TZResultTablePtr FColumns;
    TZProcedureCall FCall;
};

// True where the server keeps procedures in catalogs (databases) with an
// empty schema (MySQL, MariaDB): their metadata requests need the catalog.
bool ZProceduresLiveInCatalogs(const TZConnection &connection);
