#pragma once

#include "db/access/ZDriver.h"

// The "sqlite" protocol: the SQLite client library loaded at run time from
// the connection's library location or "libsqlite3.so.0".
class TZSqliteDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};
