#pragma once

#include "db/access/ZDriver.h"

// The "postgresql" protocol: libpq loaded at run time from the connection's
// library location or "libpq.so.5". Registers itself with the driver
// registry when its library is linked into the program.
class TZPostgresDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};
