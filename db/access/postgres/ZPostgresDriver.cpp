/*
 * Registers one shared driver under "postgresql" during static initialisation; each connect() then
 * obtains the libpq functions and hands them to a new connection.
 */
#include "db/access/postgres/ZPostgresDriver.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/postgres/ZPostgresApi.h"
#include "db/access/postgres/ZPostgresConnection.h"

std::unique_ptr<IZDriverConnection> TZPostgresDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZPostgresConnection>(TZPostgresApi::load(connectInfo.libraryLocation), connectInfo);
}

namespace {

// The constant exists only so that its initialiser runs.
const bool registered = [] {
    TZDriverRegistry::registerDriver(QStringLiteral("postgresql"), std::make_shared<TZPostgresDriver>());
    return true;
}();

} // namespace
