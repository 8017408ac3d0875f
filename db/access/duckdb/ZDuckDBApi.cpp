/*
 * Builds the table of DuckDB functions the driver calls through. A load takes the library by
 * location or default name, checks its version, resolves each function, and then shares the
 * finished table with later callers for the same location.
 */
#include "db/access/duckdb/ZDuckDBApi.h"

#include "db/access/ZExceptions.h"

#include <QHash>

#include <mutex>

namespace {

// Major versions whose C API matches the declarations in ZDuckDBApi.h.
constexpr int supportedMajor = 1;

} // namespace

QStringList TZDuckDBApi::defaultNames()
{
    QStringList names;
#ifdef OL_DUCKDB_BUNDLED_LIBRARY
    names.append(QStringLiteral(OL_DUCKDB_BUNDLED_LIBRARY));
#endif
    names.append(QStringLiteral("libduckdb.so"));
    return names;
}

void TZDuckDBApi::checkVersion(const char *version, const QString &path)
{
    // A null version becomes empty text, which fails the number test below and is refused.
    QByteArray text(version ? version : "");
    if (text.startsWith('v'))
        text.remove(0, 1);
    bool ok = false;
    // "v1.5.6" has become "1.5.6", so the part before the dot gives 1. Without a dot the part is
    // empty and the version is refused.
    const int major = text.left(text.indexOf('.')).toInt(&ok);
    if (!ok || major != supportedMajor)
        throw EZLibraryLoadError(
            {path},
            QStringLiteral("The DuckDB library has version \"%1\"; this program supports major version %2 only.")
                .arg(QString::fromLatin1(version ? version : "unknown"))
                .arg(supportedMajor));
}

std::shared_ptr<const TZDuckDBApi> TZDuckDBApi::load(const QString &location)
{
    // One table per library file for the whole process.
    static std::mutex mutex;
    // Weak references let a table go with its last user; an expired entry just leads to a fresh
    // load.
    static QHash<QString, std::weak_ptr<const TZDuckDBApi>> loaded;
    // Held through the whole load, so two threads cannot both load one location.
    std::lock_guard guard(mutex);
    if (auto api = loaded.value(location).lock())
        return api;

    auto api = std::make_shared<TZDuckDBApi>();
    api->library = std::make_unique<TZNativeLibrary>(location, defaultNames());
    const TZNativeLibrary &lib = *api->library;
    // The version comes first: the other declarations hold for known versions only.
    lib.resolve(api->duckdb_library_version, "duckdb_library_version");
    checkVersion(api->duckdb_library_version(), lib.loadedPath());
// The header expands the same list into the pointer fields, so a function added there is also
// resolved here.
#define OL_DUCKDB_FN(ret, name, ...) lib.resolve(api->name, #name);
#include "db/access/duckdb/ZDuckDBFunctions.inc"
#undef OL_DUCKDB_FN
    // Reached only when nothing above threw, so a failed load leaves no entry and can be retried.
    loaded.insert(location, api);
    return api;
}
