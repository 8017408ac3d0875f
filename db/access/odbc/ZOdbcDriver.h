#pragma once

#include "db/access/ZDriver.h"

// The "odbc_w" protocol: data sources and drivers of the unixODBC driver
// manager, loaded at run time from the connection's library location or
// "libodbc.so.2", through its wide-character functions. Registers itself
// with the driver registry when its library is linked into the program.
class TZOdbcDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};
