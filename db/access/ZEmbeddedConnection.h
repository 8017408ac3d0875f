#pragma once

#include "db/access/ZDriver.h"

// What the connections to an engine that runs inside the process (SQLite,
// DuckDB) do alike: the library is the server, it speaks UTF-8, names follow
// the layer's defaults (stored as written, compared without case, quoted
// with "), and the connection's own statements (transaction ends, pings,
// metadata queries) run through prepare() without options. Same thread
// rules as IZDriverConnection; failures raise EZSQLException.
class TZEmbeddedConnection : public IZDriverConnection
{
public:
    void commit() override;     // COMMIT
    void rollback() override;   // ROLLBACK
    void ping() override;       // SELECT 1
    QString serverVersion() override { return clientVersion(); }
    TZClientEncoding clientEncoding() override;

    // Runs a text with values (input parameters, in the engine's markers)
    // and returns every row of its first result, read whole (for metadata).
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});

protected:
    // Runs every statement of `sql`, reading no rows.
    void execute(const QString &sql);
    // The product name and version (the library's), with the engine's
    // reserved words.
    TZDatabaseInfo embeddedDatabaseInfo(const QString &productName, const QStringList &reservedWords);
    // The database field as the file name the library opens, in the file
    // system's encoding: a relative name holding ":" (but ":memory:") goes
    // as "./" + the name, so that the library opens that very file instead
    // of reading a URI ("file:...") or an extension's address ("md:...",
    // "s3:...") into it.
    static QByteArray fileNameOf(const QString &database);
    // The message of a database file that did not open.
    static QString cannotOpenMessage(const QString &database, const QString &reason);
};
