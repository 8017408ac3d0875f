/*
 * Registers the "duckdb" protocol during static initialisation; `connect` then loads the library
 * from the connect info's location and hands it to a new connection.
 */
#include "db/access/duckdb/ZDuckDBDriver.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/duckdb/ZDuckDBApi.h"
#include "db/access/duckdb/ZDuckDBConnection.h"

std::unique_ptr<IZDriverConnection> TZDuckDBDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZDuckDBConnection>(TZDuckDBApi::load(connectInfo.libraryLocation), connectInfo);
}

namespace {

// The lambda runs for its side effect; the bool merely gives it a variable to initialise.
const bool registered = [] {
    TZDriverRegistry::registerDriver(QStringLiteral("duckdb"), std::make_shared<TZDuckDBDriver>());
    return true;
}();

} // namespace
