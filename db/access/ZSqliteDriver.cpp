#include "db/access/ZSqliteDriver.h"

#include "db/access/ZSqliteApi.h"
#include "db/access/ZSqliteConnection.h"

std::unique_ptr<IZDriverConnection> TZSqliteDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZSqliteConnection>(TZSqliteApi::load(connectInfo.libraryLocation), connectInfo);
}
