/*
 * Opens SQLite connections through a library loaded from the given location, and registers the
 * driver during static initialisation.
 */
#include "db/access/sqlite/ZSqliteDriver.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/sqlite/ZSqliteApi.h"
#include "db/access/sqlite/ZSqliteConnection.h"

std::unique_ptr<IZDriverConnection> TZSqliteDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZSqliteConnection>(TZSqliteApi::load(connectInfo.libraryLocation), connectInfo);
}

namespace {

// Initialising this constant runs the lambda, so registration needs no explicit call.
const bool registered = [] {
    TZDriverRegistry::registerDriver(QStringLiteral("sqlite"), std::make_shared<TZSqliteDriver>());
    return true;
}();

} // namespace
