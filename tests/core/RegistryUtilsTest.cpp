#include "core/RegistryUtils.h"

#include "core/RegistryStorage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Hive = Registry::Hive;

// Both hives in files of their own, filled through the raw registry.
class RegistryStrings : public ::testing::Test
{
protected:
    RegistryStrings()
        : FUser("OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db"))
        , FMachine("OLVARIN_HKLM", FDir + QStringLiteral("/hklm.db"))
    {
        for (Registry *hive : {&FUserHive, &FMachineHive}) {
            const QString key = QStringLiteral("Software\\Olvarin\\Skarvel\\Special");
            hive->writeString(key, QStringLiteral("Text"), hive == &FUserHive ? QStringLiteral("user") : QStringLiteral("machine"));
            hive->writeString(key, QStringLiteral("Empty"), QString());
            hive->writeValue(key, QStringLiteral("Number"), Registry::Value::dword(0));
            hive->writeValue(key, QStringLiteral("Expand"), {Registry::ValueType::ExpandString, QStringLiteral("%HOME%/x"), 0});
            hive->writeString(key, QStringLiteral("Nul"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
        }
    }

    QString FDir = OLTest::makeTempDir();
    OLTest::ScopedEnv FUser;
    OLTest::ScopedEnv FMachine;
    Registry FUserHive{Registry::hiveFile(Hive::CurrentUser), Registry::Access::ReadWrite};
    Registry FMachineHive{Registry::hiveFile(Hive::LocalMachine), Registry::Access::ReadWrite};
};

TEST_F(RegistryStrings, MissingGivesTheDefaultOtherTypesAndEmptyGiveEmptyText)
{
    const QString key = QStringLiteral("Software\\Olvarin\\Skarvel\\Special");
    struct Case { QString key; QString name; QString user; QString machine; };
    const Case cases[] = {
        {key, QStringLiteral("Text"), QStringLiteral("user"), QStringLiteral("machine")},
        {QLatin1Char('\\') + key, QStringLiteral("TEXT"), QStringLiteral("user"), QStringLiteral("machine")},
        {key, QStringLiteral("Missing"), QStringLiteral("dflt"), QStringLiteral("dflt")},
        {QStringLiteral("Software\\Nowhere"), QStringLiteral("Text"), QStringLiteral("dflt"), QStringLiteral("dflt")},
        {QStringLiteral("\\\\Software"), QStringLiteral("Text"), QStringLiteral("dflt"), QStringLiteral("dflt")},
        {key, QStringLiteral("Empty"), QString(), QString()},
        {key, QStringLiteral("Number"), QString(), QString()},
        {key, QStringLiteral("Expand"), QStringLiteral("%HOME%/x"), QStringLiteral("%HOME%/x")},
        {key, QStringLiteral("Nul"), QStringLiteral("ab"), QStringLiteral("ab")},
    };
    for (const Case &c : cases) {
        const std::string what = (c.key + u' ' + c.name).toStdString();
        EXPECT_EQ(ReadRegistryString(Hive::CurrentUser, c.key, c.name, QStringLiteral("dflt")), c.user) << what;
        EXPECT_EQ(ReadRegistryString64(Hive::LocalMachine, c.key, c.name, QStringLiteral("dflt")), c.machine) << what;
    }
}

TEST_F(RegistryStrings, TheRegistryStoreReadsTheMachineHiveThroughThem)
{
    TRegStorage store;
    const QString key = QStringLiteral("\\Software\\Olvarin\\Skarvel\\Special");
    EXPECT_EQ(store.ReadStringHKLM(key, QStringLiteral("Text"), QStringLiteral("dflt")), QStringLiteral("machine"));
    EXPECT_EQ(store.ReadStringHKLM(key, QStringLiteral("Nul"), QStringLiteral("dflt")), QStringLiteral("ab"));
    EXPECT_EQ(store.ReadStringHKLM(key, QStringLiteral("Number"), QStringLiteral("dflt")), QString());
    EXPECT_EQ(store.ReadStringHKLM(key, QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

} // namespace
