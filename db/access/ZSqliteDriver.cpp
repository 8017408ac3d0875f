#include "db/access/ZSqliteDriver.h"

#include "db/access/ZSqliteApi.h"
#include "db/access/ZSqliteConnection.h"

std::unique_ptr<IZDriverConnection> TZSqliteDriver::connect(const TZConnectSpec &spec)
{
    return std::make_unique<TZSqliteConnection>(TZSqliteApi::load(spec.libraryLocation), spec);
}
