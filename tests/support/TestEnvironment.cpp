#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace OLTest {

namespace {
std::unique_ptr<QTemporaryDir> &rootDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

QString makeSub(const QString &name, QFile::Permissions perms)
{
    const QString path = rootDir()->filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, perms);
    return path;
}
} // namespace

void initEnvironment()
{
    if (rootDir())
        return;
    rootDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/oltest-XXXXXX");
    if (!rootDir()->isValid())
        std::abort();
    const auto priv = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString hives = makeSub("hives", priv);
    qputenv("OLVARIN_HKCU", QFile::encodeName(hives + "/hkcu.db"));
    qputenv("OLVARIN_HKLM", QFile::encodeName(hives + "/hklm.db"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(makeSub("config", priv)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(makeSub("data", priv)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(makeSub("cache", priv)));
    qputenv("XDG_STATE_HOME", QFile::encodeName(makeSub("state", priv)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(makeSub("runtime", priv)));
    // No test talks to the desktop's session bus: this address has no
    // listener. Tests of the desktop services start a bus of their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + rootDir()->filePath("no-session-bus")));
}

QString sourcePath(const QString &relative)
{
    static const QString root = [] {
        const QByteArray fromEnv = qgetenv("OL_SOURCE_ROOT");
        return fromEnv.isEmpty() ? QStringLiteral(OL_SOURCE_ROOT) : QFile::decodeName(fromEnv);
    }();
    return root + QLatin1Char('/') + relative;
}

QString duckdbTestLibrary()
{
    return QStringLiteral(OL_DUCKDB_TEST_LIBRARY);
}

QString tempRoot()
{
    return rootDir()->path();
}

QString makeTempDir()
{
    const QString path = rootDir()->filePath(
        QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(path);
    return path;
}

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}

ScopedEnv::ScopedEnv(const char *name, const QString &value)
    : FName(name)
    , FOld(qgetenv(name))
    , FHad(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, QFile::encodeName(value));
}

ScopedEnv::~ScopedEnv()
{
    if (FHad)
        qputenv(FName, FOld);
    else
        qunsetenv(FName);
}

} // namespace OLTest
