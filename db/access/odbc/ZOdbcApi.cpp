/*
 * Loads the ODBC driver manager and fills one table of its functions per library location, shared
 * by all who ask for it. The table owns the library, so the function pointers are good only while
 * somebody holds the table. The cache does not keep it alive: once the last holder is gone, the
 * next load() builds a new one.
 */
#include "db/access/odbc/ZOdbcApi.h"

#include <QHash>

#include <mutex>

std::shared_ptr<const TZOdbcApi> TZOdbcApi::load(const QString &location)
{
    // One table per library file for the whole process.
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<const TZOdbcApi>> loaded;
    // Held until the return, so two threads asking for the same location cannot both build a
    // table.
    std::lock_guard guard(mutex);
    if (auto api = loaded.value(location).lock())
        return api;

    auto api = std::make_shared<TZOdbcApi>();
    api->library = std::make_unique<TZNativeLibrary>(
        location, QStringList{QStringLiteral("libodbc.so.2"), QStringLiteral("libodbc.so")});
    const TZNativeLibrary &lib = *api->library;
    // The compiler takes the pointer's type from the member and cannot compare it with the name in
    // quotes, so each pair has to be kept matching by hand, including the "W" of the wide forms.
    lib.resolve(api->allocHandle, "SQLAllocHandle");
    lib.resolve(api->freeHandle, "SQLFreeHandle");
    lib.resolve(api->setEnvAttr, "SQLSetEnvAttr");
    lib.resolve(api->setConnectAttr, "SQLSetConnectAttrW");
    lib.resolve(api->getConnectAttr, "SQLGetConnectAttrW");
    lib.resolve(api->driverConnect, "SQLDriverConnectW");
    lib.resolve(api->disconnect, "SQLDisconnect");
    lib.resolve(api->getDiagRec, "SQLGetDiagRecW");
    lib.resolve(api->getInfo, "SQLGetInfoW");
    lib.resolve(api->endTran, "SQLEndTran");
    lib.resolve(api->setStmtAttr, "SQLSetStmtAttrW");
    lib.resolve(api->prepare, "SQLPrepareW");
    lib.resolve(api->execute, "SQLExecute");
    lib.resolve(api->bindParameter, "SQLBindParameter");
    lib.resolve(api->numResultCols, "SQLNumResultCols");
    lib.resolve(api->describeCol, "SQLDescribeColW");
    lib.resolve(api->colAttribute, "SQLColAttributeW");
    lib.resolve(api->fetch, "SQLFetch");
    lib.resolve(api->getData, "SQLGetData");
    lib.resolve(api->moreResults, "SQLMoreResults");
    lib.resolve(api->rowCount, "SQLRowCount");
    lib.resolve(api->freeStmt, "SQLFreeStmt");
    lib.resolve(api->cancel, "SQLCancel");
    lib.resolve(api->tables, "SQLTablesW");
    lib.resolve(api->columns, "SQLColumnsW");
    lib.resolve(api->primaryKeys, "SQLPrimaryKeysW");
    lib.resolve(api->statistics, "SQLStatisticsW");
    lib.resolve(api->foreignKeys, "SQLForeignKeysW");
    lib.resolve(api->procedures, "SQLProceduresW");
    lib.resolve(api->procedureColumns, "SQLProcedureColumnsW");
    lib.resolve(api->dataSources, "SQLDataSourcesW");
    lib.resolve(api->drivers, "SQLDriversW");
    // Stored only after every function is resolved, so a load that raises leaves no half-filled
    // table behind. An expired entry of the same location is replaced.
    loaded.insert(location, api);
    return api;
}
