#pragma once

#include "db/access/ZEmbeddedConnection.h"
#include "db/access/duckdb/ZDuckDBApi.h"

#include <memory>

struct TZDuckDBInstance;

// A session's connection to its database, shared by the connection object,
// its statements and their cursors so that a cursor outliving its
// statement still reads from a live connection. Closed when the last holder
// goes. Used under the layer's connection lock, except `interrupt`.
//
// The database itself is one instance per file for the whole process, as
// the library asks: sessions on one file (under any of its names) share it,
// and it closes with the last of them. A file is open either for writing or
// read-only: while it is open one way, a session that asks the other way is
// refused. A database in memory is each session's own.
struct TZDuckDBDb
{
    std::shared_ptr<const TZDuckDBApi> api;
    std::shared_ptr<TZDuckDBInstance> instance;
    duckdb_c::duckdb_connection conn = nullptr;
    ~TZDuckDBDb();

    // Raises EZSQLException for a failed result (and destroys it); with the
    // statement text as the caller wrote it (`sql`) and as the library got it
    // (`utf8`) the exception carries the position of the fault.
    [[noreturn]] void raise(duckdb_c::duckdb_result &result, const TZRewrittenSql *sql = nullptr,
                            const QByteArray *utf8 = nullptr) const;
};

// One DuckDB database: a file (created when missing, except read-only;
// shared with the process's other sessions on it, see TZDuckDBDb) or, for
// an empty database name or ":memory:", a database in memory. Results
// are read whole at execute time; the data set property "UseResult" or
// "Streaming" = "True" streams them instead (the cursor then blocks the
// connection until read to its end). A text of several statements runs them
// one after the other. Parameters are "$n". An error the library places in
// the text carries its position in the caller's text, and its message ends
// in a line "Position: N" (N counted from 1).
class TZDuckDBConnection : public TZEmbeddedConnection
{
public:
    TZDuckDBConnection(std::shared_ptr<const TZDuckDBApi> api, const TZConnectInfo &connectInfo);

    TZDriverCapabilities capabilities() const override;
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &options) override;
    void begin(TZTransactIsolationLevel level, bool readOnly) override;
    // A failed statement may have spoiled the transaction, and the engine
    // then ends COMMIT in a rollback without an error: asked first, a
    // spoiled transaction is rolled back and the commit raises.
    void commit() override;
    // The engine does not tell; known only right after a commit that ended
    // in a rollback (false).
    std::optional<bool> serverInTransaction() override;
    bool cancel() override;
    TZDatabaseInfo databaseInfo() override;
    QString clientVersion() override;
    TZServerProvider serverProvider() override { return spDuckDB; }
    QString currentCatalog() override;
    QString loadedLibraryPath() const override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;

private:
    std::shared_ptr<TZDuckDBDb> FDb;
    bool FRolledBackOnCommit = false;
};
