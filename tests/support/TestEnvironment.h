#pragma once

#include <QByteArray>
#include <QString>

// Test processes never touch the user's own settings or files: before any test
// runs, the settings hives, the XDG folders and the runtime folder are pointed
// into one private temporary folder that is removed when the process ends, and
// the session bus address at a socket that does not exist.
namespace OLTest {

// Sets up the private folders and environment; call once, before QCoreApplication.
void initEnvironment();

// The process's private temporary folder (exists for the whole run).
QString tempRoot();

// A fresh, empty folder below tempRoot() for one test.
QString makeTempDir();

// The bytes of a file; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
// Writes `bytes` to `path`, replacing what was there (a file that cannot be
// written fails the test).
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Path of a file of the source tree, from a path relative to its root. The
// root is looked up at run time (OL_SOURCE_ROOT in the environment, else the
// checkout the test support was built from), so that test sources compile to
// the same objects in every clone.
QString sourcePath(const QString &relative);

// The DuckDB library that scripts/setup placed in the build folder.
QString duckdbTestLibrary();

// Path of a fixture file next to the test sources ("data" folder of the area).
inline QString dataPath(const QString &name)
{
#ifdef OL_TEST_DATA_DIR
    return sourcePath(QStringLiteral(OL_TEST_DATA_DIR "/") + name);
#else
    return name;
#endif
}

// Sets an environment variable for one scope (a null value unsets it) and
// puts back what was there before.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *FName;
    QByteArray FOld;
    bool FHad;
};

} // namespace OLTest

