#include "db/ProtocolInfo.h"

TProtocolInfo::TProtocolInfo(const QString &AZeosName, bool AIsNative, const QString &ASampleDrivers)
    : ZeosName(AZeosName)
    , IsNative(AIsNative)
    , SampleDriverFiles(ASampleDrivers)
{
}

std::unique_ptr<TProtocolMap> TProtocolMap::CreateDefault()
{
    struct Row
    {
        const char *display;
        const char *zeos;
        bool native;
        const char *samples;
    };
    // The display names are stored in profiles of both programs; the
    // library names are this platform's usual client libraries.
    static const Row rows[] = {
        {"Firebird", "firebird", true, "libfbclient.so.2"},
        {"MySQL", "mysql", true, "libmysqlclient.so or libmariadb.so.3"},
        {"Oracle", "oracle", true, "libclntsh.so"},
        {"PostgreSQL", "postgresql", true, "libpq.so.5"},
        {"SQLite", "sqlite", true, "libsqlite3.so.0"},
        {"DuckDB", "duckdb", true, "libduckdb.so"},
        {"SQLServer", "OleDB", false, ""},
        {"OleDB", "OleDB", false, ""},
        {"ODBC", "odbc_w", false, ""},
    };
    auto map = std::make_unique<TProtocolMap>();
    map->FItems.reserve(10);
    for (const Row &row : rows)
        map->Add(QString::fromLatin1(row.display),
                 std::make_unique<TProtocolInfo>(QString::fromLatin1(row.zeos), row.native,
                                                 QString::fromLatin1(row.samples)));
    return map;
}

bool TProtocolMap::Add(const QString &ADisplayName, std::unique_ptr<TProtocolInfo> AInfo)
{
    if (ContainsKey(ADisplayName))
        return false;
    FItems.emplace_back(ADisplayName, std::move(AInfo));
    return true;
}

TProtocolInfo *TProtocolMap::Find(const QString &ADisplayName) const
{
    for (const auto &item : FItems) {
        if (item.first.compare(ADisplayName, Qt::CaseInsensitive) == 0)
            return item.second.get();
    }
    return nullptr;
}

QStringList TProtocolMap::Keys() const
{
    QStringList keys;
    for (const auto &item : FItems)
        keys.append(item.first);
    return keys;
}
