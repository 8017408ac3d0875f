/*
 * Opens connections on the client library loaded from the given location, and registers the driver
 * as "mysql" through the initializer of a namespace constant.
 */
#include "db/access/mysql/ZMySQLDriver.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/mysql/ZMySQLApi.h"
#include "db/access/mysql/ZMySQLConnection.h"

std::unique_ptr<IZDriverConnection> TZMySQLDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZMySQLConnection>(TZMySQLApi::load(connectInfo.libraryLocation), connectInfo);
}

namespace {

const bool registered = [] {
    TZDriverRegistry::registerDriver(QStringLiteral("mysql"), std::make_shared<TZMySQLDriver>());
    return true;
}();

} // namespace
