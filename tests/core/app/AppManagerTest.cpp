#include "core/app/AppManager.h"

#include "core/app/CmdLineUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/app/JumpListHelper.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "platform/Exception.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

TAppRequiredParams skarvelParams()
{
    TAppRequiredParams p;
    p.FAppType = batVuntal;
    p.FAppName = QStringLiteral("Skarvel2");
    p.FAppDisplayName = QStringLiteral("Skarvel2");
    p.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
    p.FCommonRegKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
    p.FJumpListAppID = QStringLiteral("Olvarin.Skarvel2");
    p.FTempFilePrefix = QStringLiteral("OlvarinVuntal");
    return p;
}

// A program installed in a folder of its own, started with given arguments;
// the settings hive is a fresh file.
class AppManagerTest : public ::testing::Test
{
protected:
    AppManagerTest()
        : FHive("OLVARIN_HKCU", FInstall + QStringLiteral("/hkcu.db"))
    {
        start({});
    }
    ~AppManagerTest() override { ReplaceCLManager(std::move(FSavedCL)); }

    void start(const QStringList &arguments)
    {
        auto cl = std::make_unique<TOLCLManager>(TOLCLManager::FromArguments(
            QStringList{QStringLiteral("Skarvel2_64bit")} + arguments, FInstall + QStringLiteral("/Skarvel2_64bit")));
        auto previous = ReplaceCLManager(std::move(cl));
        if (!FSavedCL)
            FSavedCL = std::move(previous);
    }

    void writeMarker(const std::optional<QByteArray> &bytes)
    {
        const QString marker = FInstall + QStringLiteral("/portable.mode");
        QFile::remove(marker);
        if (bytes)
            CoreTest::writeFile(marker, *bytes);
    }

    QString FInstall = OLTest::makeTempDir();
    OLTest::ScopedEnv FHive;
    std::unique_ptr<TOLCLManager> FSavedCL;
};

TEST_F(AppManagerTest, StoreChoice)
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Olvarin Software");
    const QString custom = OLTest::makeTempDir() + QStringLiteral("/my settings");
    ASSERT_TRUE(QDir().mkpath(custom));
    const QByteArray utf16Local = TEncoding::Unicode()->preamble() + TEncoding::Unicode()->encode(u" local\r\n");
    struct Case
    {
        QStringList arguments;
        std::optional<QByteArray> marker;
        TPortableMode mode;
        QString dir;
    };
    const Case cases[] = {
        {{}, std::nullopt, bpmRegistry, ""},
        {{"-Portable"}, std::nullopt, bpmHome, home},
        {{"-portable:  "}, std::nullopt, bpmHome, home},
        {{}, QByteArray(), bpmHome, home},
        {{}, QByteArray(" \t\r\n"), bpmHome, home},
        {{"-Portable:LOCAL"}, std::nullopt, bpmLocal, FInstall},
        {{"/Portable:Local"}, std::nullopt, bpmLocal, FInstall},
        {{"-Portable:" + custom}, std::nullopt, bpmCustom, custom},
        {{"-Portable:" + custom + "/missing"}, std::nullopt, bpmRegistry, ""},
        {{"-Registry", "-Portable"}, std::nullopt, bpmRegistry, ""},
        {{"-registry"}, QByteArray("Local"), bpmRegistry, ""},
        {{}, utf16Local, bpmLocal, FInstall},
        {{}, custom.toUtf8(), bpmCustom, custom},
        {{"-Portable:HOME"}, QByteArray("Local"), bpmHome, home},
    };
    for (const Case &c : cases) {
        const std::string what = c.arguments.join(u' ').toStdString() + " / "
                                 + (c.marker ? c.marker->toHex().toStdString() : "no marker");
        start(c.arguments);
        writeMarker(c.marker);
        TOlvarinAppManager manager(skarvelParams());
        EXPECT_EQ(manager.PortableMode(), c.mode) << what;
        EXPECT_EQ(manager.StorageDir(), c.dir) << what;
        EXPECT_EQ(manager.StorageError(), QString()) << what;
        if (c.mode == bpmRegistry) {
            EXPECT_TRUE(dynamic_cast<TRegStorage *>(manager.Storage().get())) << what;
            EXPECT_EQ(manager.CommonStorage(), manager.Storage()) << what;
        } else {
            const auto *own = dynamic_cast<TSQLiteStorage *>(manager.Storage().get());
            const auto *shared = dynamic_cast<TSQLiteStorage *>(manager.CommonStorage().get());
            ASSERT_TRUE(own && shared) << what;
            EXPECT_EQ(own->FileName(), c.dir + QStringLiteral("/OlvarinSkarvel2.db")) << what;
            EXPECT_EQ(shared->FileName(), c.dir + QStringLiteral("/OlvarinShared.db")) << what;
        }
    }
}

TEST_F(AppManagerTest, SettingsFileNamesAndTheSharedStore)
{
    start({QStringLiteral("-Portable:Local")});
    TAppRequiredParams params = skarvelParams();
    params.FAppName = QStringLiteral("olvarinX");
    params.FCommonRegKey.clear();
    TOlvarinAppManager manager(params);
    EXPECT_EQ(static_cast<TSQLiteStorage *>(manager.Storage().get())->FileName(),
              FInstall + QStringLiteral("/olvarinX.db"));
    EXPECT_EQ(manager.CommonStorage(), nullptr);
}

TEST_F(AppManagerTest, SettingsThatCannotBeKeptStillGiveAManager)
{
    // "Home" below a plain file: its folder cannot be made.
    const QString blocker = CoreTest::writeFile(FInstall + QStringLiteral("/blocker"), "x");
    {
        OLTest::ScopedEnv config("XDG_CONFIG_HOME", blocker + QStringLiteral("/config"));
        start({QStringLiteral("-Portable")});
        TOlvarinAppManager manager(skarvelParams());
        EXPECT_EQ(manager.PortableMode(), bpmHome);
        EXPECT_TRUE(manager.StorageError().startsWith(manager.StorageDir() + QStringLiteral("/OlvarinSkarvel2.db: ")))
            << manager.StorageError().toStdString();
        manager.WriteString(QStringLiteral("Options"), QStringLiteral("A"), QStringLiteral("1"));
        EXPECT_EQ(manager.ReadString(QStringLiteral("Options"), QStringLiteral("A"), QStringLiteral("d")),
                  QStringLiteral("d"));
    }
    // "Local" with a folder where the settings file should be.
    ASSERT_TRUE(QDir().mkpath(FInstall + QStringLiteral("/OlvarinSkarvel2.db")));
    start({QStringLiteral("-Portable:Local")});
    TOlvarinAppManager manager(skarvelParams());
    EXPECT_TRUE(manager.StorageError().startsWith(FInstall + QStringLiteral("/OlvarinSkarvel2.db: ")))
        << manager.StorageError().toStdString();
}

TEST_F(AppManagerTest, IdentityAndTheProgramsManager)
{
    TAppRequiredParams params = skarvelParams();
    params.FAppType = batNone;
    try {
        TOlvarinAppManager manager(params);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("AppType not initialized in AppManager.Create"));
    }

    params = skarvelParams();
    params.FAppDisplayName.clear();
    params.FTempFilePrefix.clear();
    auto manager = std::make_unique<TOlvarinAppManager>(params);
    EXPECT_EQ(manager->AppDisplayName(), QStringLiteral("Skarvel2"));
    EXPECT_EQ(manager->TempFilePrefix(), QStringLiteral("OlvarinTemp"));
    EXPECT_EQ(manager->JumpList().ApplicationId(), QStringLiteral("Olvarin.Skarvel2"));
    EXPECT_EQ(manager->GetCommonKey(QStringLiteral("List")), QStringLiteral("\\Software\\Olvarin\\Keyfold\\List"));

    EXPECT_EQ(GetAppManager(), nullptr);
    EXPECT_EQ(GetAppDisplayName(), QString());
    TOlvarinAppManager *raw = manager.get();
    SetAppManager(std::move(manager));
    EXPECT_EQ(GetAppManager(), raw);
    raw->SetAppDisplayName(QStringLiteral("Skarvel 2"));
    EXPECT_EQ(GetAppDisplayName(), QStringLiteral("Skarvel 2"));
    SetAppManager(nullptr);
    EXPECT_EQ(GetAppManager(), nullptr);
}

TEST_F(AppManagerTest, TypedValuesBySection)
{
    TOlvarinAppManager manager(skarvelParams());
    const QString options = QStringLiteral("Options");
    manager.WriteInteger(options, QStringLiteral("Count"), -12);
    manager.WriteBool(options, QStringLiteral("Flag"), true);
    manager.WriteString(options, QStringLiteral("Bad"), QStringLiteral("12a"));
    EXPECT_EQ(manager.ReadInteger(options, QStringLiteral("count"), 5), -12);
    EXPECT_EQ(manager.ReadInteger(options, QStringLiteral("Bad"), 5), 5);
    EXPECT_EQ(manager.ReadInteger(options, QStringLiteral("Missing"), 5), 5);
    EXPECT_TRUE(manager.ReadBool(options, QStringLiteral("Flag"), false));
    EXPECT_TRUE(manager.ReadBool(options, QStringLiteral("Missing"), true));
    EXPECT_EQ(manager.Storage()->ReadString(QStringLiteral("\\Software\\Olvarin\\Skarvel2\\Options"),
                                            QStringLiteral("Flag"), QString()),
              QStringLiteral("1"));
    EXPECT_TRUE(manager.SectionExists(options));
    QStringList names;
    manager.GetValueNames(options, names);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bad"), QStringLiteral("Count"), QStringLiteral("Flag")}));
    manager.EraseSection(options);
    EXPECT_FALSE(manager.SectionExists(options));

    struct Case { const char *what; std::function<void()> call; QString message; };
    const QString notSet = QStringLiteral("Registry section or name not set.");
    const Case cases[] = {
        {"ReadBool without name", [&] { manager.ReadBool(options, QString(), false); }, notSet},
        {"ReadString without section", [&] { manager.ReadString(QString(), QStringLiteral("A"), QString()); }, notSet},
        {"ReadInteger without name", [&] { manager.ReadInteger(options, QString(), 1); }, notSet},
        {"WriteString without name", [&] { manager.WriteString(options, QString(), QString()); }, notSet},
        {"WriteInteger without section", [&] { manager.WriteInteger(QString(), QStringLiteral("A"), 1); },
         QStringLiteral("Relative key path cannot be empty.")},
        {"EraseSection without section", [&] { manager.EraseSection(QString()); }, notSet},
        {"GetValueNames without section", [&] { manager.GetValueNames(QString(), names); },
         QStringLiteral("Registry section not set.")},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
    // A section that breaks the key-path rules reads as the default.
    EXPECT_EQ(manager.ReadInteger(QStringLiteral("\\Bad\\"), QStringLiteral("A"), 7), 7);
}

TEST_F(AppManagerTest, TemporaryFiles)
{
    TOlvarinAppManager manager(skarvelParams());
    const QString dir = OLTest::makeTempDir();
    const QString upper = CoreTest::writeFile(dir + QStringLiteral("/A.tmp"), "a");
    const QString lower = CoreTest::writeFile(dir + QStringLiteral("/a.tmp"), "a");
    for (const QString &file : {upper, lower, upper, dir + QStringLiteral("/missing.tmp")})
        manager.AddFileToDeleteList(file);
    EXPECT_EQ(manager.TempFiles().size(), 3u);
    manager.DeleteTempFiles();
    EXPECT_FALSE(QFile::exists(upper));
    EXPECT_FALSE(QFile::exists(lower));
    EXPECT_EQ(manager.TempFiles().size(), 3u);
}

// A small file last changed `days` before `now`.
QString writeAgedFile(const QString &path, const QDateTime &now, double days)
{
    CoreTest::writeFile(path, "x");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(now.addSecs(qint64(-days * 86400)), QFileDevice::FileModificationTime));
    return path;
}

TEST_F(AppManagerTest, DeleteWithMaskTakesOldMatchingFilesOfTheFolderOnly)
{
    TOlvarinAppManager manager(skarvelParams());
    const QString dir = OLTest::makeTempDir();
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));
    const QDateTime now = QDateTime::currentDateTime();
    auto aged = [&](const QString &name, double days) { return writeAgedFile(dir + u'/' + name, now, days); };
    const QString six = aged(QStringLiteral("OlvarinVuntal6.sql"), 6.99);
    const QString seven = aged(QStringLiteral("OlvarinVuntal7.sql"), 7.01);
    const QString eight = aged(QStringLiteral("OlvarinVuntal8"), 8);
    const QString inSub = aged(QStringLiteral("sub/OlvarinVuntal9.sql"), 9);
    const QString other = aged(QStringLiteral("Other9.sql"), 9);
    const QString lowerCase = aged(QStringLiteral("olvarinvuntal9.sql"), 9);

    manager.DeleteWithMask(dir, QString(), 7);
    manager.DeleteWithMask(QString(), QStringLiteral("*"), 7);
    EXPECT_TRUE(QFile::exists(seven));
    manager.DeleteWithMask(dir, QStringLiteral("OlvarinVuntal*"), 7);
    EXPECT_TRUE(QFile::exists(six));
    EXPECT_FALSE(QFile::exists(seven));
    EXPECT_FALSE(QFile::exists(eight));
    EXPECT_TRUE(QFile::exists(inSub));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(lowerCase));
}

TEST_F(AppManagerTest, DeleteWithMaskTakesTheMaskAsOneNameWithBlanksAndSemicolons)
{
    TOlvarinAppManager manager(skarvelParams());
    const QString dir = OLTest::makeTempDir();
    const QDateTime now = QDateTime::currentDateTime();
    auto aged = [&](const QString &name) { return writeAgedFile(dir + u'/' + name, now, 9); };
    const QString ours = aged(QStringLiteral("My Temp1.sql"));
    const QString oursToo = aged(QStringLiteral("a;b1.sql"));
    const QString temp = aged(QStringLiteral("Temp1.sql"));
    const QString my = aged(QStringLiteral("My"));
    const QString b = aged(QStringLiteral("b1.sql"));

    manager.DeleteWithMask(dir, QStringLiteral("My Temp*"), 7);
    manager.DeleteWithMask(dir, QStringLiteral("a;b*"), 7);
    EXPECT_FALSE(QFile::exists(ours));
    EXPECT_FALSE(QFile::exists(oursToo));
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_TRUE(QFile::exists(my));
    EXPECT_TRUE(QFile::exists(b));
}

} // namespace
