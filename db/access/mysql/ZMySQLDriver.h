#pragma once

#include "db/access/ZDriver.h"

// The "mysql" protocol (MariaDB and MySQL servers): the MariaDB client
// library loaded at run time from the connection's library location or
// "libmariadb.so.3" (MySQL's "libmysqlclient.so.21" after it). Registers
// itself with the driver registry when its library is linked into the
// program.
class TZMySQLDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override;
};
