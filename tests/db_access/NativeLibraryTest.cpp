#include "db/access/ZNativeLibrary.h"

#include "db/access/ZExceptions.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray elfHeader(char elfClass, quint16 machine)
{
    QByteArray h(64, '\0');
    h[0] = 0x7f;
    h[1] = 'E';
    h[2] = 'L';
    h[3] = 'F';
    h[4] = elfClass;
    h[5] = 1;   // little endian
    h[16] = 3;  // shared object
    h[18] = char(machine & 0xff);
    h[19] = char(machine >> 8);
    return h;
}

TEST(NativeLibrary, UsableOnlyForThisBuildsElfClassAndMachine)
{
    const QString dir = OLTest::makeTempDir();
#if defined(__x86_64__)
    EXPECT_TRUE(TZNativeLibrary::isUsableLibrary(writeFile(dir, "x64.so", elfHeader(2, 62))));
#endif
    EXPECT_FALSE(TZNativeLibrary::isUsableLibrary(writeFile(dir, "x86.so", elfHeader(1, 3))));
    EXPECT_FALSE(TZNativeLibrary::isUsableLibrary(writeFile(dir, "arm32.so", elfHeader(1, 40))));
    EXPECT_FALSE(TZNativeLibrary::isUsableLibrary(writeFile(dir, "pe.dll", QByteArray("MZ\x90\0", 4) + QByteArray(60, 0))));
    EXPECT_FALSE(TZNativeLibrary::isUsableLibrary(writeFile(dir, "short.so", QByteArray("\x7f" "EL"))));
    EXPECT_FALSE(TZNativeLibrary::isUsableLibrary(QDir(dir).filePath("missing.so")));
}

TEST(NativeLibrary, MissingLibraryErrorNamesEveryFileTried)
{
    try {
        TZNativeLibrary lib(QString(), {QStringLiteral("libnothere.so.9"), QStringLiteral("libnothere.so")});
        FAIL() << "loaded a missing library";
    } catch (const EZLibraryLoadError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("None of the dynamic libraries"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("libnothere.so.9, libnothere.so"))) << e.what();
    }
}

TEST(NativeLibrary, ExplicitLocationIsTheOnlyOneTried)
{
    const QString dir = OLTest::makeTempDir();
    const QString bogus = writeFile(dir, "libbogus.so", "not a library");
    try {
        TZNativeLibrary lib(bogus, {QStringLiteral("libsqlite3.so.0")});
        FAIL() << "loaded a text file";
    } catch (const EZLibraryLoadError &e) {
        EXPECT_TRUE(e.message().contains(bogus)) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("libsqlite3"))) << e.what();
    }
}

TEST(NativeLibrary, LoadsByDefaultNameAndReportsMissingFunction)
{
    TZNativeLibrary lib(QString(), {QStringLiteral("libnothere.so"), QStringLiteral("libsqlite3.so.0")});
    EXPECT_TRUE(lib.loadedPath().startsWith(u'/')) << qPrintable(lib.loadedPath());
    EXPECT_TRUE(lib.loadedPath().contains(QStringLiteral("libsqlite3"))) << qPrintable(lib.loadedPath());
    EXPECT_NE(lib.symbol("sqlite3_libversion"), nullptr);
    EXPECT_EQ(lib.optionalSymbol("sqlite3_no_such_function"), nullptr);
    try {
        lib.symbol("sqlite3_no_such_function");
        FAIL() << "found a missing function";
    } catch (const EZLibraryLoadError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("None of the dynamic libraries")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("sqlite3_no_such_function")));
        EXPECT_TRUE(e.message().contains(lib.loadedPath()));
    }
}

} // namespace
