#include "db/OdbcPrompt.h"

#include "db/ConnManagerUI.h"
#include "db/access/ZNativeLibrary.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters must be UTF-16");

// The few driver-manager functions the prompt uses, resolved once per call.
struct TOdbcApi
{
    explicit TOdbcApi(const QString &ALocation)
        : Library(ALocation, {QStringLiteral("libodbc.so.2"), QStringLiteral("libodbc.so.1"),
                              QStringLiteral("libodbc.so")})
    {
        Library.resolve(AllocHandle, "SQLAllocHandle");
        Library.resolve(FreeHandle, "SQLFreeHandle");
        Library.resolve(SetEnvAttr, "SQLSetEnvAttr");
        Library.resolve(DataSourcesW, "SQLDataSourcesW");
        Library.resolve(DriversW, "SQLDriversW");
        Library.resolve(DriverConnectW, "SQLDriverConnectW");
        Library.resolve(Disconnect, "SQLDisconnect");
        Library.resolve(GetDiagRecW, "SQLGetDiagRecW");
    }

    TZNativeLibrary Library;
    SQLRETURN (*AllocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *) = nullptr;
    SQLRETURN (*FreeHandle)(SQLSMALLINT, SQLHANDLE) = nullptr;
    SQLRETURN (*SetEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
    SQLRETURN (*DataSourcesW)(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *,
                              SQLSMALLINT, SQLSMALLINT *) = nullptr;
    SQLRETURN (*DriversW)(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *, SQLSMALLINT,
                          SQLSMALLINT *) = nullptr;
    SQLRETURN (*DriverConnectW)(SQLHDBC, SQLHWND, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *,
                                SQLUSMALLINT) = nullptr;
    SQLRETURN (*Disconnect)(SQLHDBC) = nullptr;
    SQLRETURN (*GetDiagRecW)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR *, SQLINTEGER *, SQLWCHAR *, SQLSMALLINT,
                             SQLSMALLINT *) = nullptr;
};

bool succeeded(SQLRETURN ARet)
{
    return ARet == SQL_SUCCESS || ARet == SQL_SUCCESS_WITH_INFO;
}

QString fromWide(const SQLWCHAR *AText, qsizetype ALength)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(AText), ALength);
}

// Every diagnostic record of a handle, one per line.
QString diagnostics(const TOdbcApi &AApi, SQLSMALLINT AType, SQLHANDLE AHandle)
{
    QStringList lines;
    for (SQLSMALLINT record = 1; record < 20; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!succeeded(AApi.GetDiagRecW(AType, AHandle, record, state, &native, message, 1024, &length)))
            break;
        lines.append(QStringLiteral("[%1] %2").arg(fromWide(state, 5), fromWide(message, qMin<int>(length, 1023))));
    }
    return lines.join(QStringLiteral("\r\n"));
}

template <typename F>
QList<TOdbcSource> listSources(F AList, SQLHENV AEnv)
{
    QList<TOdbcSource> sources;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {};
        SQLWCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN ret = AList(AEnv, direction, name, 512, &nameLength, description, 1024, &descriptionLength);
        if (!succeeded(ret))
            break;
        // A description that did not fit is cut, which a pick list bears.
        sources.append({fromWide(name, qMin<int>(nameLength, 511)),
                        fromWide(description, qMin<int>(descriptionLength, 1023))});
        direction = SQL_FETCH_NEXT;
    }
    return sources;
}

// Frees a handle when the scope ends.
struct THandleScope
{
    const TOdbcApi &Api;
    SQLSMALLINT Type;
    SQLHANDLE Handle = SQL_NULL_HANDLE;
    ~THandleScope()
    {
        if (Handle != SQL_NULL_HANDLE)
            Api.FreeHandle(Type, Handle);
    }
};

} // namespace

QString TrimDriverConnectOutput(const QString &AText)
{
    QString text = AText;
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    if (text.endsWith(u';'))
        text.chop(1);
    return text;
}

QString PromptODBCConnectString(IConnManagerUI &AUI, QObject *AParent, const QString &AConnString,
                                const QString &ALibraryLocation)
{
    std::unique_ptr<TOdbcApi> api;
    try {
        api = std::make_unique<TOdbcApi>(ALibraryLocation);
    } catch (const std::exception &e) {
        throw EOdbcPromptError(QStringLiteral("The ODBC driver manager could not be loaded: ")
                               + QString::fromUtf8(e.what()));
    }

    THandleScope env{*api, SQL_HANDLE_ENV};
    if (!succeeded(api->AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env.Handle))) {
        env.Handle = SQL_NULL_HANDLE;
        throw EOdbcPromptError(QStringLiteral("Couldn't allocate an Environment handle"));
    }
    if (!succeeded(api->SetEnvAttr(env.Handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3_80), 0))
        && !succeeded(api->SetEnvAttr(env.Handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        throw EOdbcPromptError(QStringLiteral("Couln't set minimum ODBC-Version 3.0"));
    THandleScope dbc{*api, SQL_HANDLE_DBC};
    if (!succeeded(api->AllocHandle(SQL_HANDLE_DBC, env.Handle, &dbc.Handle))) {
        dbc.Handle = SQL_NULL_HANDLE;
        throw EOdbcPromptError(QStringLiteral("Couldn't allocate a DBC handle"));
    }

    const QList<TOdbcSource> dataSources = listSources(api->DataSourcesW, env.Handle);
    const QList<TOdbcSource> drivers = listSources(api->DriversW, env.Handle);
    QString input = AConnString;
    if (!AUI.PromptODBCConnectString(AParent, dataSources, drivers, input) || input.isEmpty())
        return AConnString;

    constexpr SQLSMALLINT kOutChars = 1024;
    SQLWCHAR out[kOutChars + 1] = {};
    SQLSMALLINT outLength = 0;
    std::u16string in = input.toStdU16String();
    // Without a window the driver manager cannot prompt: the string the user
    // confirmed must be complete, and the driver only fills in the rest.
    const SQLRETURN ret = api->DriverConnectW(dbc.Handle, nullptr, reinterpret_cast<SQLWCHAR *>(in.data()),
                                              SQLSMALLINT(in.size()), out, kOutChars, &outLength,
                                              SQL_DRIVER_NOPROMPT);
    if (ret == SQL_NO_DATA)
        return AConnString;
    if (!succeeded(ret)) {
        const QString why = diagnostics(*api, SQL_HANDLE_DBC, dbc.Handle);
        throw EOdbcPromptError(QStringLiteral("The ODBC data source could not be connected:\r\n")
                               + (why.isEmpty() ? QStringLiteral("(no diagnostics)") : why));
    }
    api->Disconnect(dbc.Handle);
    if (outLength <= 0)
        return AConnString;
    // The length excludes the terminating NUL. A completed string longer
    // than the buffer comes back cut; the user's own string, which just
    // connected, is kept instead of a cut one.
    if (outLength >= kOutChars)
        return input;
    return TrimDriverConnectOutput(fromWide(out, outLength));
}
