/*
 * Checks a key/value table that is sorted by key, finds keys without regard to ASCII case and
 * stores itself as one comma-separated string under a registry path and value name. The fixture
 * directs the hive to a database in a temporary directory and hands the same storage to the table
 * and to the checks, which read the raw string back. In synchronised mode a change goes straight
 * through the storage, and a helper process makes the competing changes.
 */
#include "core/settings/StringTable.h"

#include "core/settings/RegistryStorage.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using OLTest::HelperProcess;

const QString kPath = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\TempAliaslists");
const QString kName = QStringLiteral("MyProfile");

// The order of the members matters: FHive sets the environment variable before FStore is created,
// and is destroyed after the table and the store.
class StringTable : public ::testing::Test
{
protected:
    StringTable()
        : FHive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
        , FStore(std::make_shared<TRegStorage>())
        , FTable(FStore)
    {
        FTable.RegPath = kPath;
        FTable.RegValueName = kName;
    }

    OLTest::ScopedEnv FHive;
    IOLStoragePtr FStore;
    TOLStringTable FTable;
};

TEST_F(StringTable, SetValueReportsWhatItDid)
{
    struct Case { const char *key; const char *value; TOLSTAction action; const char *stored; };
    // The cases run in order on one table, so each builds on those before it: "Emp" updates what
    // "emp" added, and "EMP" with an empty value deletes it. A quoted identifier keeps its case.
    const Case cases[] = {
        {"emp", "hr.employees", TOLSTAction::staAdded, "HR.EMPLOYEES"},
        {"Emp", "hr.emps", TOLSTAction::staUpdated, "HR.EMPS"},
        {"dept", "\"Mixed\".Case", TOLSTAction::staAdded, "\"Mixed\".Case"},
        {"EMP", "", TOLSTAction::staDeleted, ""},
        {"missing", "", TOLSTAction::staNone, ""},
        {"größe", "straße", TOLSTAction::staAdded, "STRAßE"},   // ASCII letters only
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FTable.SetValue(QString::fromUtf8(c.key), QString::fromUtf8(c.value)), c.action) << c.key;
        EXPECT_EQ(FTable.GetValue(QString::fromUtf8(c.key)), QString::fromUtf8(c.stored)) << c.key;
    }
    // EMP was deleted and "missing" never added, so DEPT and GRößE remain, in key order.
    EXPECT_EQ(FTable.Count(), 2);
    EXPECT_EQ(FTable.GetKeyByIndex(0), QStringLiteral("DEPT"));
    EXPECT_EQ(FTable.GetKeyByIndex(1), QStringLiteral("GRößE"));
    EXPECT_EQ(FTable.GetValByIndex(1), QStringLiteral("STRAßE"));
    for (int outside : {-1, 2})
        EXPECT_EQ(FTable.GetKeyByIndex(outside) + FTable.GetValByIndex(outside), QString()) << outside;
    EXPECT_EQ(FTable.GetKeyIndex(QStringLiteral("Dept")), 0);
    EXPECT_EQ(FTable.GetKeyIndex(QStringLiteral("nothing")), -1);
}

TEST_F(StringTable, WithoutUpperCasingKeysAndValuesStayAsGiven)
{
    FTable.UpperCaseKeys = false;
    FTable.UpperCaseValuesWOraCheck = false;
    FTable.SetValue(QStringLiteral("e"), QStringLiteral("hr.Employees"));
    FTable.SetValue(QStringLiteral("B"), QStringLiteral("x"));
    EXPECT_EQ(FTable.GetValue(QStringLiteral("E")), QStringLiteral("hr.Employees"));
    EXPECT_EQ(FTable.GetKeyByIndex(0), QStringLiteral("B"));
    EXPECT_EQ(FTable.GetKeyByIndex(1), QStringLiteral("e"));
    // An update also takes over the new spelling of the key, so "e" is listed as "E" afterwards.
    EXPECT_EQ(FTable.SetValue(QStringLiteral("E"), QStringLiteral("other")), TOLSTAction::staUpdated);
    EXPECT_EQ(FTable.GetKeyByIndex(1), QStringLiteral("E"));
}

TEST_F(StringTable, TheStoredFormRoundTrips)
{
    // The text is read as key, value pairs: "dropped" has an empty value and the last "c" has
    // none, so neither becomes an entry. Written back, the pairs are sorted and the value with a
    // comma is quoted.
    FTable.SetAllFromString(QStringLiteral("b,\"x, y\",a,1,dropped,,c"));
    EXPECT_EQ(FTable.Count(), 2);
    EXPECT_EQ(FTable.GetAllAsString(), QStringLiteral("A,1,B,\"X, Y\""));
    EXPECT_TRUE(FTable.SaveToStorage());
    EXPECT_EQ(FStore->ReadString(kPath, kName, QString()), QStringLiteral("A,1,B,\"X, Y\""));

    TOLStringTable loaded(FStore);
    loaded.RegPath = kPath;
    loaded.RegValueName = kName;
    // This entry must be gone after loading, which replaces the contents and does not merge into
    // them.
    loaded.SetValue(QStringLiteral("old"), QStringLiteral("gone"));
    EXPECT_TRUE(loaded.LoadFromStorage());
    EXPECT_EQ(loaded.GetValue(QStringLiteral("b")), QStringLiteral("X, Y"));
    EXPECT_EQ(loaded.GetAllAsString(), FTable.GetAllAsString());
    loaded.Clear();
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(loaded.GetAllAsString(), QString());
}

TEST_F(StringTable, SynchronisedChangesOfSeveralProgramsAllSurvive)
{
    FTable.StorageOption = TStringTableStorageOption::stsoSynched;
    EXPECT_EQ(FTable.SetValue(QStringLiteral("a"), QStringLiteral("1")), TOLSTAction::staAdded);
    HelperProcess other({QStringLiteral("tableset"), kPath, kName, QStringLiteral("b"), QStringLiteral("2")});
    ASSERT_EQ(other.waitForExit(), 0);
    // In memory this table has not seen B yet. Without reading the storage again first, it would
    // write "A,1,C,3" and lose the other program's entry.
    EXPECT_EQ(FTable.SetValue(QStringLiteral("c"), QStringLiteral("3")), TOLSTAction::staAdded);
    EXPECT_EQ(FStore->ReadString(kPath, kName, QString()), QStringLiteral("A,1,B,2,C,3"));
    EXPECT_EQ(FTable.GetValue(QStringLiteral("b")), QStringLiteral("2"));   // re-read on every change
    HelperProcess remover({QStringLiteral("tableset"), kPath, kName, QStringLiteral("a"), QString()});
    ASSERT_EQ(remover.waitForExit(), 0);
    // The re-read also drops A, which the other program has removed, so deleting B leaves just C.
    EXPECT_EQ(FTable.SetValue(QStringLiteral("b"), QString()), TOLSTAction::staDeleted);
    EXPECT_EQ(FStore->ReadString(kPath, kName, QString()), QStringLiteral("C,3"));
}

} // namespace
