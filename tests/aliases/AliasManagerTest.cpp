/*
 * Checks the alias manager without any dialogs: lookups in both directions, the rules that keep
 * pairs unique, and what is written to the store. Stored aliases belong to the profile given to
 * Setup, while temporary ones live in a separate list that the next Setup empties. Several
 * managers may share one store, and the tests use that to prove that changes are merged and can be
 * read back by others. Each test has a store of its own in a temporary directory.
 */
#include "db/AliasManager.h"

#include "core/settings/RegistryStorage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const QString kAppKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kListKey = kAppKey + QStringLiteral("\\Aliaslists");

class AliasManager : public ::testing::Test
{
protected:
    // The variable is set before the storage is created. Managers are left to the tests, because
    // many of them need several or want to see one before its Setup.
    AliasManager()
        : FHive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
        , FStore(std::make_shared<TRegStorage>())
    {
    }

    QString stored(const QString &profile) { return FStore->ReadString(kListKey, profile, QStringLiteral("<none>")); }

    OLTest::ScopedEnv FHive;
    IOLStoragePtr FStore;
};

TEST_F(AliasManager, ResolvesAliasesAndObjects)
{
    TAliasMngr mngr(FStore);
    mngr.Setup(kAppKey, QStringLiteral("Prod"));
    mngr.AddAlias(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    mngr.AddAlias(QStringLiteral("d"), QStringLiteral("DEPARTMENTS"));
    mngr.AddAlias(QStringLiteral("t"), QStringLiteral("HR.TASKS"));
    // The key "t" now exists in both lists with different objects, which the "t" row of the table
    // below relies on.
    mngr.AddTempAlias(QStringLiteral("t"), QStringLiteral("scratch.Tasks"));
    mngr.AddTempAlias(QStringLiteral("x"), QStringLiteral("\"Mixed\".Case"));

    struct Case { const char *alias; const char *object; };
    const Case byAlias[] = {
        {"e", "HR.EMPLOYEES"},
        {"E", "HR.EMPLOYEES"},               // letter case ignored
        {"t", "scratch.Tasks"},              // the temporary alias wins
        {"X", "\"Mixed\".Case"},             // kept as given
        {"nothing", ""},
        {"", ""},
    };
    for (const Case &c : byAlias)
        EXPECT_EQ(mngr.GetObjectFromAlias(QString::fromUtf8(c.alias)), QString::fromUtf8(c.object)) << c.alias;

    struct ObjCase { const char *schema; const char *name; const char *alias; };
    // The lookup tries the qualified name and then the bare one. "HR" with "DEPARTMENTS" finds no
    // "HR.DEPARTMENTS" and ends at "DEPARTMENTS", giving "d"; a bare "EMPLOYEES" is not widened to
    // "HR.EMPLOYEES".
    const ObjCase byObject[] = {
        {"HR", "EMPLOYEES", "e"},
        {"hr", "employees", "e"},
        {"HR", "DEPARTMENTS", "d"},          // falls back to the bare name
        {"", "DEPARTMENTS", "d"},
        {"", "EMPLOYEES", ""},               // no fallback the other way
        {"scratch", "Tasks", ""},            // temporary aliases are not searched
        {"HR", "", ""},
        {"", "", ""},
    };
    for (const ObjCase &c : byObject)
        EXPECT_EQ(mngr.GetAliasFromObject(QString::fromUtf8(c.schema), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.alias))
            << c.schema << "." << c.name;

    EXPECT_EQ(TAliasMngr::ObjectText(QStringLiteral("HR"), QStringLiteral("T")), QStringLiteral("HR.T"));
    EXPECT_EQ(TAliasMngr::ObjectText(QString(), QStringLiteral("T")), QStringLiteral("T"));
    EXPECT_EQ(TAliasMngr::ObjectText(QStringLiteral("HR"), QString()), QStringLiteral("HR"));
}

TEST_F(AliasManager, OneAliasPerObjectAndOneObjectPerTemporaryAlias)
{
    TAliasMngr mngr(FStore);
    mngr.Setup(kAppKey, QStringLiteral("Prod"));
    mngr.AddAlias(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    // The same object in other letter case counts as the same, so "emp" takes the place of "e"
    // instead of joining it. The stored spelling is that of the later call.
    mngr.AddAlias(QStringLiteral("emp"), QStringLiteral("hr.employees"));
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("e")), QString());
    EXPECT_EQ(mngr.GetAliasFromObject(QStringLiteral("HR"), QStringLiteral("EMPLOYEES")), QStringLiteral("emp"));
    EXPECT_EQ(stored(QStringLiteral("Prod")), QStringLiteral("emp,hr.employees"));

    mngr.AddTempAlias(QStringLiteral("t"), QStringLiteral("A"));
    // Temporary aliases are unique by key, ignoring case: "T" replaces "t", so the count stays at
    // 1 and the lookup gives "B".
    mngr.AddTempAlias(QStringLiteral("T"), QStringLiteral("B"));
    EXPECT_EQ(mngr.TempAliasList().Count(), 1);
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("t")), QStringLiteral("B"));

    // An empty object removes either kind.
    mngr.AddTempAlias(QStringLiteral("t"), QString());
    mngr.AddAlias(QStringLiteral("emp"), QString());
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("t")), QString());
    EXPECT_EQ(mngr.PairList().Count(), 0);
    // The value is still there but empty, so the removal itself was written to the store.
    EXPECT_EQ(stored(QStringLiteral("Prod")), QString());
}

TEST_F(AliasManager, EachLoginBindsItsProfilesListAndEmptiesTemporaryAliases)
{
    TAliasMngr mngr(FStore);
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("e")), QString());   // before any login

    mngr.Setup(kAppKey, QStringLiteral("Prod"));
    mngr.AddAlias(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    mngr.AddTempAlias(QStringLiteral("tmp"), QStringLiteral("HR.JOBS"));
    EXPECT_EQ(mngr.RegPath(), kListKey);
    EXPECT_EQ(stored(QStringLiteral("Prod")), QStringLiteral("e,HR.EMPLOYEES"));

    // Binding to another profile swaps the stored list and drops the temporary one. The "e" added
    // next goes to "Test" and must leave the "e" of "Prod" alone.
    mngr.Setup(kAppKey, QStringLiteral("Test"));
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("e")), QString());
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("tmp")), QString());
    mngr.AddAlias(QStringLiteral("e"), QStringLiteral("TEST.EMP"));

    mngr.Setup(kAppKey, QStringLiteral("Prod"));
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("e")), QStringLiteral("HR.EMPLOYEES"));
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("tmp")), QString());   // also on the same profile
    EXPECT_EQ(stored(QStringLiteral("Test")), QStringLiteral("e,TEST.EMP"));

    // Temporary aliases never reach the store.
    EXPECT_FALSE(FStore->KeyExists(kAppKey + QStringLiteral("\\TempAliaslists")));
}

TEST_F(AliasManager, LoginWithoutProfileNameKeepsAliasesForThatLoginOnly)
{
    TAliasMngr mngr(FStore);
    mngr.Setup(kAppKey, QString());
    // AddAlias reports success although nothing is stored: with an empty profile name the pair
    // lives only in memory, and the second Setup below loses it.
    EXPECT_TRUE(mngr.AddAlias(QStringLiteral("e"), QStringLiteral("EMP")));
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("e")), QStringLiteral("EMP"));
    EXPECT_EQ(stored(QString()), QStringLiteral("<none>"));

    mngr.Setup(kAppKey, QString());
    EXPECT_EQ(mngr.GetObjectFromAlias(QStringLiteral("e")), QString());
}

TEST_F(AliasManager, ManagersOnOneStoreMergeTheirChanges)
{
    TAliasMngr first(FStore);
    TAliasMngr second(FStore);
    first.Setup(kAppKey, QStringLiteral("Prod"));
    // Both managers are bound before either adds a pair, so neither has seen the other's alias
    // when it loads. If a write replaced the stored text with the writer's own list, adding "b"
    // would wipe out "a".
    second.Setup(kAppKey, QStringLiteral("Prod"));
    first.AddAlias(QStringLiteral("a"), QStringLiteral("HR.A"));
    second.AddAlias(QStringLiteral("b"), QStringLiteral("HR.B"));
    first.PairList().DeleteKey(QStringLiteral("nothing"));   // a later change of the first keeps the second's

    TAliasMngr third(FStore);
    third.Setup(kAppKey, QStringLiteral("prod"));   // value names ignore letter case
    EXPECT_EQ(third.GetObjectFromAlias(QStringLiteral("a")), QStringLiteral("HR.A"));
    EXPECT_EQ(third.GetObjectFromAlias(QStringLiteral("b")), QStringLiteral("HR.B"));
}

TEST_F(AliasManager, AccessorAndEditorHook)
{
    // Setting a manager hands ownership over and returns the one installed before, which is kept
    // so that it can be put back at the end.
    auto previous = SetAliasManager(std::make_unique<TAliasMngr>(FStore));
    TAliasMngr *mngr = GetAliasManager();
    ASSERT_NE(mngr, nullptr);

    mngr->ShowAliasEditor();   // nothing installed: nothing happens
    int shown = 0;
    // The hook receives the manager it was called on, and the address check shows that it is the
    // installed object and not a copy.
    mngr->SetAliasEditorProc([&](TAliasMngr &m) {
        EXPECT_EQ(&m, mngr);
        ++shown;
    });
    mngr->ShowAliasEditor();
    EXPECT_EQ(shown, 1);

    // Puts the earlier state back, which here is no manager at all. The pointer mngr must not be
    // used from here on.
    SetAliasManager(std::move(previous));
    EXPECT_EQ(GetAliasManager(), nullptr);
}

} // namespace
