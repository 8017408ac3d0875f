#pragma once

#include "db/access/ZDriver.h"

// The "firebird" protocol: the Firebird client library loaded at run time
// from the connection's library location or "libfbclient.so.2". Registers
// itself with the driver registry when its library is linked into the
// program.
class TZFirebirdDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};

// Creates an empty database file at `path` (UTF8 default character set,
// dialect 3) with the embedded engine of the client library at `library`
// (empty: the default names). Raises EZSQLException when the engine
// refuses (the file exists, say), EZLibraryLoadError without a library.
void ZCreateFirebirdDatabase(const QString &library, const QString &path, const QString &user);
