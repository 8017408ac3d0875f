/*
 * Hands the function table loaded from the given library location to a new connection, and
 * registers one shared driver object during static initialisation, as the lambda's side effect.
 */
#include "db/access/odbc/ZOdbcDriver.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/odbc/ZOdbcApi.h"
#include "db/access/odbc/ZOdbcConnection.h"

std::unique_ptr<IZDriverConnection> TZOdbcDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZOdbcConnection>(TZOdbcApi::load(connectInfo.libraryLocation), connectInfo);
}

namespace {

const bool registered = [] {
    TZDriverRegistry::registerDriver(QStringLiteral("odbc_w"), std::make_shared<TZOdbcDriver>());
    return true;
}();

} // namespace
