#pragma once

#include "db/access/ZNativeLibrary.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <memory>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters must be UTF-16");

// The driver-manager functions the ODBC driver calls (the wide-character
// forms wherever text passes), resolved once per library file from the
// connection's library location or the default names ("libodbc.so.2",
// "libodbc.so"). The headers give the types only. Raises EZLibraryLoadError
// when the library or a function is missing. Immutable after load; shared by
// every connection that uses the same file.
struct TZOdbcApi
{
    static std::shared_ptr<const TZOdbcApi> load(const QString &location);

    std::unique_ptr<TZNativeLibrary> library;

    decltype(&::SQLAllocHandle) allocHandle;
    decltype(&::SQLFreeHandle) freeHandle;
    decltype(&::SQLSetEnvAttr) setEnvAttr;
    decltype(&::SQLSetConnectAttrW) setConnectAttr;
    decltype(&::SQLGetConnectAttrW) getConnectAttr;
    decltype(&::SQLDriverConnectW) driverConnect;
    decltype(&::SQLDisconnect) disconnect;
    decltype(&::SQLGetDiagRecW) getDiagRec;
    decltype(&::SQLGetInfoW) getInfo;
    decltype(&::SQLEndTran) endTran;
    decltype(&::SQLSetStmtAttrW) setStmtAttr;
    decltype(&::SQLPrepareW) prepare;
    decltype(&::SQLExecute) execute;
    decltype(&::SQLBindParameter) bindParameter;
    decltype(&::SQLNumResultCols) numResultCols;
    decltype(&::SQLDescribeColW) describeCol;
    decltype(&::SQLColAttributeW) colAttribute;
    decltype(&::SQLFetch) fetch;
    decltype(&::SQLGetData) getData;
    decltype(&::SQLMoreResults) moreResults;
    decltype(&::SQLRowCount) rowCount;
    decltype(&::SQLFreeStmt) freeStmt;
    decltype(&::SQLCancel) cancel;
    decltype(&::SQLTablesW) tables;
    decltype(&::SQLColumnsW) columns;
    decltype(&::SQLPrimaryKeysW) primaryKeys;
    decltype(&::SQLStatisticsW) statistics;
    decltype(&::SQLForeignKeysW) foreignKeys;
    decltype(&::SQLProceduresW) procedures;
    decltype(&::SQLProcedureColumnsW) procedureColumns;
    decltype(&::SQLDataSourcesW) dataSources;
    decltype(&::SQLDriversW) drivers;
};

inline bool ZOdbcSucceeded(SQLRETURN ret) noexcept
{
    return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO;
}

inline QString ZOdbcText(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

inline SQLWCHAR *ZOdbcWide(std::u16string &text)
{
    return reinterpret_cast<SQLWCHAR *>(text.data());
}
