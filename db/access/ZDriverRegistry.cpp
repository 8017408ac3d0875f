#include "db/access/ZDriverRegistry.h"

#include "db/access/ZExceptions.h"

#include <QHash>

#include <mutex>

namespace {

// A protocol the program knows by name but cannot serve on this platform.
class TZNotAvailableDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) override
    {
        throw EZNotAvailableError(connectInfo.protocol);
    }
};

struct Registry
{
    std::mutex mutex;
    QHash<QString, QPair<QString, std::shared_ptr<IZDriver>>> drivers;   // lower-case key

    Registry()
    {
        auto unavailable = std::make_shared<TZNotAvailableDriver>();
        add(QStringLiteral("oracle"), unavailable);
        add(QStringLiteral("OleDB"), unavailable);
    }

    void add(const QString &protocol, std::shared_ptr<IZDriver> driver)
    {
        drivers.insert(protocol.toLower(), {protocol, std::move(driver)});
    }
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void TZDriverRegistry::registerDriver(const QString &protocol, std::shared_ptr<IZDriver> driver)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    r.add(protocol, std::move(driver));
}

void TZDriverRegistry::unregisterDriver(const QString &protocol)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    r.drivers.remove(protocol.toLower());
}

std::shared_ptr<IZDriver> TZDriverRegistry::driver(const QString &protocol)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    const auto it = r.drivers.constFind(protocol.toLower());
    if (it == r.drivers.constEnd())
        throw EZDatabaseError(QStringLiteral("Requested database driver \"%1\" was not found.").arg(protocol));
    return it->second;
}

bool TZDriverRegistry::isKnown(const QString &protocol)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    return r.drivers.contains(protocol.toLower());
}

QStringList TZDriverRegistry::protocols()
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    QStringList names;
    for (const auto &entry : std::as_const(r.drivers))
        names.append(entry.first);
    names.sort(Qt::CaseInsensitive);
    return names;
}
