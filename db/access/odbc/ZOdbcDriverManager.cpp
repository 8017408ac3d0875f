/*
 * Lists data sources and drivers through one loop, since both driver manager functions have the
 * same signature. The environment handle made in the constructor serves every call, and each call
 * reads the list from its start.
 */
#include "db/access/odbc/ZOdbcDriverManager.h"

#include "db/access/odbc/ZOdbcHandles.h"

namespace {

using ListFunction = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *,
                                   SQLSMALLINT, SQLSMALLINT *);

QList<TZOdbcSourceInfo> list(ListFunction function, SQLHENV env)
{
    QList<TZOdbcSourceInfo> entries;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    std::u16string name(512, u'\0');
    std::u16string description(4096, u'\0');
    for (;;) {
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        SQLRETURN ret = function(env, direction, ZOdbcWide(name), SQLSMALLINT(name.size()), &nameLength,
                                 ZOdbcWide(description), SQLSMALLINT(description.size()), &descriptionLength);
        // SQL_NO_DATA ends the list, and so does an error; the entries gathered so far are
        // returned.
        if (!ZOdbcSucceeded(ret))
            break;
        // A driver's attributes come as "key=value" texts, each ended by a
        // NUL, the list by a second one.
        QString text = ZOdbcText(reinterpret_cast<const SQLWCHAR *>(description.data()),
                                 qMin<qsizetype>(descriptionLength, qsizetype(description.size()) - 1));
        // The closing NULs go first, or they would become empty entries: "A=1", NUL, "B=2", NUL,
        // NUL turns into "A=1;B=2". A text without NULs stays as it is.
        while (text.endsWith(QChar(u'\0')))
            text.chop(1);
        text.replace(QChar(u'\0'), QLatin1Char(';'));
        entries.append({ZOdbcText(reinterpret_cast<const SQLWCHAR *>(name.data()),
                                  qMin<qsizetype>(nameLength, qsizetype(name.size()) - 1)),
                        text});
        direction = SQL_FETCH_NEXT;
    }
    return entries;
}

} // namespace

TZOdbcDriverManager::TZOdbcDriverManager(const QString &libraryLocation)
    : FEnv(std::make_unique<TZOdbcEnvironment>(TZOdbcApi::load(libraryLocation)))
{
}

// Defined here because the header only declares TZOdbcEnvironment, and the unique_ptr needs the
// complete type to delete it.
TZOdbcDriverManager::~TZOdbcDriverManager() = default;

QList<TZOdbcSourceInfo> TZOdbcDriverManager::dataSources() const
{
    return list(FEnv->api().dataSources, FEnv->handle());
}

QList<TZOdbcSourceInfo> TZOdbcDriverManager::drivers() const
{
    return list(FEnv->api().drivers, FEnv->handle());
}

QString TZOdbcDriverManager::loadedLibraryPath() const
{
    return FEnv->api().library->loadedPath();
}
