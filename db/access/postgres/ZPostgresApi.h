#pragma once

#include "db/access/ZNativeLibrary.h"

#include <libpq-fe.h>

#include <QSet>
#include <QString>

#include <memory>

// The libpq functions the driver calls, resolved once per library file from
// the connection's library location or the default names ("libpq.so.5",
// "libpq.so"). The vendor header gives the types only. Raises
// EZLibraryLoadError when the library or a function is missing. Immutable
// after load; shared by every connection that uses the same file.
struct TZPostgresApi
{
    static std::shared_ptr<const TZPostgresApi> load(const QString &location);

    std::unique_ptr<TZNativeLibrary> library;
    // The connection keywords this libpq knows (lower case).
    QSet<QString> keywords;

    decltype(&::PQlibVersion) libVersion;
    decltype(&::PQconndefaults) conndefaults;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQfinish) finish;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQtransactionStatus) transactionStatus;
    decltype(&::PQparameterStatus) parameterStatus;
    decltype(&::PQserverVersion) serverVersion;
    decltype(&::PQclientEncoding) clientEncoding;
    decltype(&::PQdb) db;
    decltype(&::PQhost) host;
    decltype(&::PQport) port;
    decltype(&::PQbackendPID) backendPID;
    decltype(&::PQgetCancel) getCancel;
    decltype(&::PQfreeCancel) freeCancel;
    decltype(&::PQcancel) cancel;
    decltype(&::PQsetNoticeReceiver) setNoticeReceiver;
    decltype(&::PQexec) exec;
    decltype(&::PQsendQuery) sendQuery;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQsetSingleRowMode) setSingleRowMode;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQputCopyData) putCopyData;
    decltype(&::PQputCopyEnd) putCopyEnd;
    decltype(&::PQgetCopyData) getCopyData;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQfname) fname;
    decltype(&::PQftype) ftype;
    decltype(&::PQfmod) fmod;
    decltype(&::PQftable) ftable;
    decltype(&::PQftablecol) ftablecol;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQcmdStatus) cmdStatus;
    // Pipeline mode (libpq 14 and later); null when the library lacks it.
    decltype(&::PQenterPipelineMode) enterPipelineMode = nullptr;
    decltype(&::PQexitPipelineMode) exitPipelineMode = nullptr;
    decltype(&::PQpipelineSync) pipelineSync = nullptr;
    decltype(&::PQsendPrepare) sendPrepare = nullptr;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared = nullptr;

    bool canPipeline() const noexcept
    {
        return enterPipelineMode && exitPipelineMode && pipelineSync && sendPrepare && sendQueryPrepared;
    }
};
