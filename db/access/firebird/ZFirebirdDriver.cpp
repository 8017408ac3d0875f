/*
 * Connects the driver to the registry under the name "firebird" and creates new database files.
 * connect() loads or reuses the function table and hands it to a new connection, while
 * ZCreateFirebirdDatabase() works on a temporary attachment of its own.
 */
#include "db/access/firebird/ZFirebirdDriver.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/ZExceptions.h"
#include "db/access/firebird/ZFirebirdApi.h"
#include "db/access/firebird/ZFirebirdConnection.h"
#include "db/access/firebird/ZFirebirdHandles.h"
#include "core/text/TextUtils.h"

std::unique_ptr<IZDriverConnection> TZFirebirdDriver::connect(const TZConnectInfo &connectInfo)
{
    return std::make_unique<TZFirebirdConnection>(TZFirebirdApi::load(connectInfo.libraryLocation), connectInfo);
}

void ZCreateFirebirdDatabase(const QString &library, const QString &path, const QString &user)
{
    // CREATE DATABASE leaves the new database attached in db.db; the destructor detaches it when
    // the function ends, also when check() raises.
    TZFirebirdDb db;
    db.api = TZFirebirdApi::load(library);
    // Names in the statement are literals with their quotes doubled.
    const QByteArray sql = QStringLiteral("CREATE DATABASE %1 USER %2 PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8")
                               .arg(QuotedStr(path, u'\''), QuotedStr(user, u'\''))
                               .toUtf8();
    ISC_STATUS_ARRAY status;
    // The statement runs outside a transaction, so the handle starts at zero.
    isc_tr_handle tx = 0;
    db.api->executeImmediate(status, &db.db, &tx, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    db.check(status);
}

namespace {

const bool registered = [] {
    TZDriverRegistry::registerDriver(QStringLiteral("firebird"), std::make_shared<TZFirebirdDriver>());
    return true;
}();

} // namespace
