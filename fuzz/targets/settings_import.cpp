// The settings import on any file, into the portable stores: whatever one
// import takes, exporting it and importing the export into empty stores gives
// the same values again.
#include "fuzz/FuzzTarget.h"

#include "core/settings/OptionsTranvex.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kCommonKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");

struct Stores
{
    explicit Stores(const QString &dir)
    {
        stores.RegKey = kRegKey;
        stores.CommonRegKey = kCommonKey;
        stores.AppName = QStringLiteral("Skarvel2");
        stores.Storage = std::make_shared<TSQLiteStorage>(dir, QStringLiteral("OlvarinSkarvel2"));
        stores.CommonStorage = std::make_shared<TSQLiteStorage>(dir, QStringLiteral("OlvarinShared"));
    }

    QStringList values() const { return CollectExportLines(stores); }

    TOptionsStores stores;
};

// Empty stores for every run: deleting a key leaves its subkeys, so stores
// reused from run to run would carry values over.
struct Fixture
{
    void renew()
    {
        first.reset();
        second.reset();
        QDir(dir.filePath(QStringLiteral("run"))).removeRecursively();
        first = std::make_unique<Stores>(dir.filePath(QStringLiteral("run/first")));
        second = std::make_unique<Stores>(dir.filePath(QStringLiteral("run/second")));
    }

    QTemporaryDir dir;
    std::unique_ptr<Stores> first;
    std::unique_ptr<Stores> second;
};

} // namespace

OL_FUZZ_TARGET(settings_import)
{
    static Fixture fixture;
    const QString input = fixture.dir.filePath(QStringLiteral("input.OlOptExport"));
    const QString exported = fixture.dir.filePath(QStringLiteral("export.OlOptExport"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    fixture.renew();
    try {
        ImportAllOptionsFromFile(fixture.first->stores, input);
    } catch (const Exception &) {
        // A key the store refuses: what came before it stays, and is exported.
    }
    const QStringList taken = fixture.first->values();
    ExportAllOptionsToFile(fixture.first->stores, exported);
    const bool any = ImportAllOptionsFromFile(fixture.second->stores, exported);
    FUZZ_CHECK(any == !taken.isEmpty(), FuzzShow(taken));
    FUZZ_CHECK(fixture.second->values() == taken,
               FuzzShow(taken) + QStringLiteral(" came back as ") + FuzzShow(fixture.second->values()));
}
