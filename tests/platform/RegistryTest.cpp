#include "platform/Registry.h"

#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Value = Registry::Value;
using ValueType = Registry::ValueType;

QString freshHive()
{
    return OLTest::makeTempDir() + QStringLiteral("/hive.db");
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

using OLTest::ScopedEnv;

TEST(Registry, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    Registry reg(freshHive(), Registry::Access::ReadWrite);
    ASSERT_TRUE(reg.writeString(QStringLiteral("\\Software\\Größe\\Options"), QStringLiteral("Wert"), QStringLiteral("1")));

    struct Case { const char16_t *key; const char16_t *name; };
    const Case cases[] = {
        {u"\\Software\\Größe\\Options", u"Wert"},
        {u"SOFTWARE\\GRÖSSE\\OPTIONS", u"WERT"},   // ß has no 1:1 capital: not the same key
        {u"software\\grÖße\\options", u"wERT"},
        {u"\\SOFTWARE\\GRÖßE\\OPTIONS", u"wert"},
    };
    const bool found[] = {true, false, true, true};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString key = QString::fromUtf16(cases[i].key);
        const QString name = QString::fromUtf16(cases[i].name);
        EXPECT_EQ(reg.readValue(key, name).has_value(), found[i]) << key.toStdString();
        EXPECT_EQ(reg.keyExists(key), found[i]) << key.toStdString();
    }

    // Writing under another spelling updates the one value and keeps the names.
    ASSERT_TRUE(reg.writeString(QStringLiteral("SOFTWARE\\GRÖßE\\OPTIONS"), QStringLiteral("WERT"), QStringLiteral("2")));
    EXPECT_EQ(reg.valueNames(QStringLiteral("software\\größe\\options")), QStringList{QStringLiteral("Wert")});
    EXPECT_EQ(reg.readValue(QStringLiteral("Software\\Größe\\Options"), QStringLiteral("wert"))->Text, QStringLiteral("2"));
    EXPECT_EQ(reg.subKeyNames(QStringLiteral("software")), QStringList{QStringLiteral("Größe")});
}

TEST(Registry, ValuesKeepTheirType)
{
    Registry reg(freshHive(), Registry::Access::ReadWrite);
    const QString key = QStringLiteral("Software\\Types");
    const Value values[] = {
        Value::string(QStringLiteral("plain, \"quoted\"\r\nnext line ✓")),
        {ValueType::ExpandString, QStringLiteral("%HOME%/x"), 0},
        Value::dword(0xFFFFFFFFu),
        Value::dword(0),
        Value::string(QString()),
    };
    for (size_t i = 0; i < std::size(values); ++i) {
        const QString name = QStringLiteral("v%1").arg(i);
        ASSERT_TRUE(reg.writeValue(key, name, values[i]));
        const auto back = reg.readValue(key, name);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(int(back->Type), int(values[i].Type)) << i;
        EXPECT_EQ(back->Text, values[i].Text) << i;
        EXPECT_EQ(back->Number, values[i].Number) << i;
    }
    // A later write may change the type.
    ASSERT_TRUE(reg.writeValue(key, QStringLiteral("v2"), Value::string(QStringLiteral("now text"))));
    EXPECT_TRUE(reg.readValue(key, QStringLiteral("v2"))->isString());
    EXPECT_FALSE(reg.readValue(key, QStringLiteral("v3"))->isString());
    // The default value has the empty name.
    ASSERT_TRUE(reg.writeString(key, QString(), QStringLiteral("default")));
    EXPECT_EQ(reg.readValue(key, QString())->Text, QStringLiteral("default"));
}

TEST(Registry, KeysMayBeEmptyAndAreCreatedWithTheirParents)
{
    Registry reg(freshHive(), Registry::Access::ReadWrite);
    EXPECT_FALSE(reg.keyExists(QStringLiteral("A\\B\\C")));
    EXPECT_FALSE(reg.readKey(QStringLiteral("A\\B\\C")).has_value());
    ASSERT_TRUE(reg.createKey(QStringLiteral("A\\B\\C")));
    for (const char *key : {"A", "a\\b", "\\A\\B\\C"})
        EXPECT_TRUE(reg.keyExists(QString::fromLatin1(key))) << key;
    const auto data = reg.readKey(QStringLiteral("A\\B\\C"));
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->Values.isEmpty());
    EXPECT_TRUE(data->SubKeys.isEmpty());
    EXPECT_EQ(reg.valueNames(QStringLiteral("A\\B\\C")), QStringList());
    EXPECT_FALSE(reg.valueNames(QStringLiteral("A\\B\\D")).has_value());
    // The root always exists and lists its direct children only.
    EXPECT_TRUE(reg.keyExists(QString()));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\")));
    ASSERT_TRUE(reg.createKey(QStringLiteral("Z")));
    EXPECT_EQ(sorted(*reg.subKeyNames(QStringLiteral("\\"))), (QStringList{"A", "Z"}));
}

TEST(Registry, DeleteKeyTakesEverythingBelowAndNothingBeside)
{
    Registry reg(freshHive(), Registry::Access::ReadWrite);
    const char *keys[] = {"S\\App", "S\\App\\Sub", "S\\App\\Sub\\Deep", "S\\AppX", "S\\App]", "S\\Ap"};
    for (const char *key : keys)
        ASSERT_TRUE(reg.writeString(QString::fromLatin1(key), QStringLiteral("n"), QStringLiteral("v")));
    ASSERT_TRUE(reg.createKey(QStringLiteral("S\\App\\Empty")));

    EXPECT_EQ(sorted(*reg.subKeyNames(QStringLiteral("S\\App"))), (QStringList{"Empty", "Sub"}));
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("s\\app")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("s\\app")));
    for (const char *gone : {"S\\App", "S\\App\\Sub", "S\\App\\Sub\\Deep", "S\\App\\Empty"})
        EXPECT_FALSE(reg.keyExists(QString::fromLatin1(gone))) << gone;
    for (const char *kept : {"S\\AppX", "S\\App]", "S\\Ap"})
        EXPECT_TRUE(reg.valueExists(QString::fromLatin1(kept), QStringLiteral("N"))) << kept;
    EXPECT_FALSE(reg.deleteKey(QString()));
}

TEST(Registry, ValuesAreDeletedOneByOne)
{
    Registry reg(freshHive(), Registry::Access::ReadWrite);
    const QString key = QStringLiteral("K");
    ASSERT_TRUE(reg.writeString(key, QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(reg.writeString(key, QStringLiteral("b"), QStringLiteral("2")));
    EXPECT_TRUE(reg.deleteValue(key, QStringLiteral("A")));
    EXPECT_FALSE(reg.deleteValue(key, QStringLiteral("A")));
    EXPECT_EQ(reg.valueNames(key), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(reg.deleteValue(key, QStringLiteral("b")));
    EXPECT_TRUE(reg.keyExists(key));   // an emptied key stays
}

TEST(Registry, PathsWithEmptyComponentsNameNoKey)
{
    Registry reg(freshHive(), Registry::Access::ReadWrite);
    ASSERT_TRUE(reg.writeString(QStringLiteral("a\\b"), QStringLiteral("n"), QStringLiteral("v")));
    for (const char *bad : {"a\\\\b", "a\\b\\", "\\\\a\\b", "\\a\\\\"}) {
        const QString key = QString::fromLatin1(bad);
        EXPECT_FALSE(reg.keyExists(key)) << bad;
        EXPECT_FALSE(reg.readValue(key, QStringLiteral("n")).has_value()) << bad;
        EXPECT_FALSE(reg.writeString(key, QStringLiteral("n"), QStringLiteral("v"))) << bad;
        EXPECT_FALSE(reg.createKey(key)) << bad;
    }
}

TEST(Registry, TwoConnectionsSeeEachOthersWritesAtOnce)
{
    const QString file = freshHive();
    Registry first(file, Registry::Access::ReadWrite);
    Registry second(file, Registry::Access::ReadWrite);
    ASSERT_TRUE(first.writeString(QStringLiteral("K"), QStringLiteral("n"), QStringLiteral("1")));
    EXPECT_EQ(second.readValue(QStringLiteral("k"), QStringLiteral("N"))->Text, QStringLiteral("1"));
    ASSERT_TRUE(second.writeString(QStringLiteral("K"), QStringLiteral("n"), QStringLiteral("2")));
    EXPECT_EQ(first.readValue(QStringLiteral("K"), QStringLiteral("n"))->Text, QStringLiteral("2"));
    ASSERT_TRUE(second.deleteKey(QStringLiteral("K")));
    EXPECT_FALSE(first.keyExists(QStringLiteral("K")));
}

TEST(Registry, HivesFollowTheEnvironmentAndTheConfigFolder)
{
    const QString dir = OLTest::makeTempDir();
    {
        ScopedEnv hkcu("OLVARIN_HKCU", QString());
        ScopedEnv hklm("OLVARIN_HKLM", QString());
        ScopedEnv config("XDG_CONFIG_HOME", dir);
        EXPECT_EQ(Registry::hiveFile(Registry::Hive::CurrentUser), dir + QStringLiteral("/Olvarin/registry.db"));
        EXPECT_EQ(Registry::hiveFile(Registry::Hive::LocalMachine), QStringLiteral("/etc/xdg/Olvarin/registry.db"));
    }
    ScopedEnv hkcu("OLVARIN_HKCU", dir + QStringLiteral("/new/nested/user.db"));
    EXPECT_EQ(Registry::hiveFile(Registry::Hive::CurrentUser), dir + QStringLiteral("/new/nested/user.db"));

    // The current-user hive is created on first use, readable by the user alone.
    Registry reg(Registry::Hive::CurrentUser);
    ASSERT_TRUE(reg.writeString(QStringLiteral("Software\\Olvarin"), QStringLiteral("n"), QStringLiteral("v")));
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/new/nested/user.db")).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE((QFileInfo(dir + QStringLiteral("/new/nested/user.db")).permissions() & owner) == owner);
    for (const char *folder : {"/new", "/new/nested"}) {
        const auto perms = QFileInfo(dir + QString::fromLatin1(folder)).permissions();
        EXPECT_EQ(perms & 0x0077, QFileDevice::Permissions()) << folder;
    }
}

TEST(Registry, TheMachineHiveIsReadOnlyAndMayBeMissing)
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/machine.db");
    ScopedEnv hklm("OLVARIN_HKLM", file);
    Registry machine(Registry::Hive::LocalMachine);
    EXPECT_FALSE(machine.keyExists(QStringLiteral("Software")));
    EXPECT_FALSE(machine.readValue(QStringLiteral("Software\\Policies"), QStringLiteral("n")).has_value());
    EXPECT_FALSE(QFileInfo::exists(file));

    {
        Registry admin(file, Registry::Access::ReadWrite);
        ASSERT_TRUE(admin.writeValue(QStringLiteral("Software\\Olvarin\\Special"), QStringLiteral("ReadOnly"), Value::dword(1)));
        ASSERT_TRUE(admin.writeString(QStringLiteral("Software\\Olvarin\\Special"), QStringLiteral("Text"), QStringLiteral("x")));
    }
    EXPECT_EQ(machine.readValue(QStringLiteral("software\\olvarin\\special"), QStringLiteral("readonly"))->Number, 1u);
    EXPECT_EQ(machine.readValue(QStringLiteral("Software\\Olvarin\\Special"), QStringLiteral("Text"))->Text, QStringLiteral("x"));

    EXPECT_FALSE(machine.writeString(QStringLiteral("Software\\Olvarin\\Special"), QStringLiteral("Text"), QStringLiteral("y")));
    EXPECT_FALSE(machine.lastError().isEmpty());
    EXPECT_FALSE(machine.deleteKey(QStringLiteral("Software")));
    EXPECT_EQ(machine.readValue(QStringLiteral("Software\\Olvarin\\Special"), QStringLiteral("Text"))->Text, QStringLiteral("x"));
}

// SQLite's write-ahead log needs a shared-memory file beside the database even
// to read, which a user cannot create in a folder only an administrator
// writes: a machine-wide hive must keep the rollback journal.
TEST(Registry, AMachineHiveFilledByAnAdministratorNeedsNoWriteAccessToRead)
{
    const auto journalMode = [](const QString &file) {
        QFile f(file);
        // Header bytes 18 and 19: 1 for the rollback journal, 2 for the write-ahead log.
        return f.open(QIODevice::ReadOnly) ? int(f.read(20).at(18)) : -1;
    };
    const QString machineFile = freshHive();
    {
        Registry admin(machineFile, Registry::Access::ReadWrite);
        ASSERT_TRUE(admin.writeString(QStringLiteral("Software\\Olvarin"), QStringLiteral("Policy"), QStringLiteral("1")));
    }
    EXPECT_EQ(journalMode(machineFile), 1);

    const QString userFile = freshHive();
    ScopedEnv hkcu("OLVARIN_HKCU", userFile);
    {
        Registry user(Registry::Hive::CurrentUser);
        ASSERT_TRUE(user.writeString(QStringLiteral("Software\\Olvarin"), QStringLiteral("Option"), QStringLiteral("1")));
        EXPECT_EQ(journalMode(userFile), 2) << "the user's own hive keeps its cheap commits";
    }
}

TEST(Registry, AHiveThatCannotBeCreatedFailsWithoutRaising)
{
    // A plain file where the folder should be: no user, root included, can create it.
    const QString dir = OLTest::makeTempDir();
    QFile blocker(dir + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry reg(dir + QStringLiteral("/blocker/hive.db"), Registry::Access::ReadWrite);
    EXPECT_FALSE(reg.writeString(QStringLiteral("K"), QStringLiteral("n"), QStringLiteral("v")));
    EXPECT_TRUE(reg.lastError().contains(QStringLiteral("blocker"))) << reg.lastError().toStdString();
    EXPECT_FALSE(reg.readValue(QStringLiteral("K"), QStringLiteral("n")).has_value());
    EXPECT_FALSE(reg.keyExists(QStringLiteral("K")));
}

// A damaged user hive is reported and never written, however often the
// program tries: not by the opening, not by later writes.
TEST(Registry, ADamagedUserHiveIsLeftAsItIs)
{
    const QString sound = freshHive();
    {
        Registry filler(sound, Registry::Access::ReadWrite);   // rollback journal, as a first write would change
        ASSERT_TRUE(filler.writeString(QStringLiteral("K"), QStringLiteral("n"), QStringLiteral("v")));
    }
    QByteArray brokenPage = OLTest::readFileBytes(sound);
    ASSERT_GE(brokenPage.size(), 4096);
    brokenPage.replace(100, 400, QByteArray(400, '\xA5'));
    const std::pair<const char *, QByteArray> cases[] = {
        {"not a database", QByteArray(8192, 'x')},
        {"broken first page", brokenPage},
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        const QString file = freshHive();
        OLTest::writeFileBytes(file, bytes);
        ScopedEnv hive("OLVARIN_HKCU", file);
        Registry reg(Registry::Hive::CurrentUser);
        EXPECT_FALSE(reg.open());
        EXPECT_FALSE(reg.lastError().isEmpty());
        EXPECT_FALSE(reg.writeString(QStringLiteral("K2"), QStringLiteral("n"), QStringLiteral("v")));
        EXPECT_FALSE(reg.createKey(QStringLiteral("K3")));
        EXPECT_FALSE(reg.open());
        EXPECT_EQ(OLTest::readFileBytes(file), bytes);
    }
}

TEST(Registry, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kPerWriter = 300;
    const QStringList keys = {QStringLiteral("Software\\Writers\\One"), QStringLiteral("Software\\Writers\\Two")};
    std::vector<std::unique_ptr<OLTest::HelperProcess>> helpers;
    for (const QString &key : keys)
        helpers.push_back(std::make_unique<OLTest::HelperProcess>(QStringList{"regwrite", key, QString::number(kPerWriter)}));

    Registry reg(Registry::Hive::CurrentUser);
    for (int i = 0; i < kPerWriter; ++i)
        ASSERT_TRUE(reg.writeString(QStringLiteral("Software\\Writers\\Here"), QStringLiteral("V%1").arg(i), QString::number(i)))
            << reg.lastError().toStdString();
    for (auto &helper : helpers)
        EXPECT_EQ(helper->waitForExit(), 0) << helper->errorOutput().toStdString();

    EXPECT_EQ(sorted(*reg.subKeyNames(QStringLiteral("Software\\Writers"))), (QStringList{"Here", "One", "Two"}));
    for (const QString &key : keys + QStringList{QStringLiteral("Software\\Writers\\Here")}) {
        EXPECT_EQ(reg.valueNames(key)->size(), kPerWriter) << key.toStdString();
        EXPECT_EQ(reg.readValue(key, QStringLiteral("V299"))->Text, QStringLiteral("299"));
    }
}

} // namespace
