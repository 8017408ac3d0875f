#pragma once

#include "db/access/ZDriver.h"

// The driver of the "fake" protocol: connects to a TZFakeServer by name
// (the connection's database). See ZFakeServer.h.
class TZFakeDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};
