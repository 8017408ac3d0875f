#pragma once

#include "db/access/ZDriver.h"

// The "duckdb" protocol: libduckdb loaded at run time from the connection's
// library location, the copy scripts/setup placed in the build, or
// "libduckdb.so".
class TZDuckDBDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};
