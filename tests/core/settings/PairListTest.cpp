/*
 * Exercises TOLPairList, a two-way list of keys and values, together with the comma text it keeps
 * in one registry value. The fixture gives each test a hive file of its own, and the stored text
 * is also read directly, so that memory and store can be checked apart. The storage option passed
 * to Load decides how the two relate: stsoNone leaves the list empty, stsoManual changes the store
 * on Save, and stsoSynched merges a change into the store at once. Helper processes play the other
 * program that changes the text or holds the write lock.
 */
#include "core/settings/PairList.h"

#include "core/settings/RegistryStorage.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using OLTest::HelperProcess;

const QString kPath = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\Aliaslists");
const QString kName = QStringLiteral("MyProfile");

// Keeps the order of the literals. InternalDict comes out ordered by key, so expected pairs must
// be listed that way, such as "D" before "emp".
TOLPairs pairs(std::initializer_list<std::pair<const char *, const char *>> list)
{
    TOLPairs out;
    for (const auto &[k, v] : list)
        out.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return out;
}

class PairList : public ::testing::Test
{
protected:
    PairList()
        : FHive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
        , FStore(std::make_shared<TRegStorage>())
    {
    }

    QString stored() { return FStore->ReadString(kPath, kName, QStringLiteral("<none>")); }

    // Must stay declared before FStore: members are built in this order, so the variable names the
    // temporary hive before the store exists.
    OLTest::ScopedEnv FHive;
    IOLStoragePtr FStore;
};

TEST_F(PairList, EachValueBelongsToOneKeyAndLetterCaseIsIgnored)
{
    TOLPairList list(FStore);
    list.AddPair(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    list.AddPair(QStringLiteral("d"), QStringLiteral("HR.DEPARTMENTS"));
    EXPECT_EQ(list.GetKeyFromVal(QStringLiteral("hr.employees")), QStringLiteral("e"));

    // A second key for a held value takes it over.
    list.AddPair(QStringLiteral("emp"), QStringLiteral("hr.Employees"));
    // The value has moved to "emp", which removes "e" altogether; looking up an absent key gives
    // an empty string.
    EXPECT_EQ(list.GetValFromKey(QStringLiteral("e")), QString());
    EXPECT_EQ(list.GetKeyFromVal(QStringLiteral("HR.EMPLOYEES")), QStringLiteral("emp"));

    // A key in another letter case is the same entry.
    list.AddPair(QStringLiteral("D"), QStringLiteral("HR.DEPTS"));
    EXPECT_EQ(list.InternalDict(), pairs({{"D", "HR.DEPTS"}, {"emp", "hr.Employees"}}));
    EXPECT_EQ(list.GetKeyFromVal(QStringLiteral("HR.DEPARTMENTS")), QString());   // its old value is free

    // Letters beyond ASCII fold too.
    list.AddPair(QStringLiteral("É"), QStringLiteral("Ärger"));
    EXPECT_EQ(list.GetValFromKey(QStringLiteral("é")), QStringLiteral("Ärger"));
    // The lookup folds case, but the answer is the key as it was spelled when added.
    EXPECT_EQ(list.GetKeyFromVal(QStringLiteral("äRGER")), QStringLiteral("É"));

    // An empty value deletes the key, an empty key only frees the value.
    list.AddPair(QStringLiteral("D"), QString());
    // "ärger" matches the value held by "É", so that pair goes and no pair with an empty key takes
    // its place.
    list.AddPair(QString(), QStringLiteral("ärger"));
    EXPECT_EQ(list.InternalDict(), pairs({{"emp", "hr.Employees"}}));
    list.DeleteKeys({QStringLiteral("EMP"), QStringLiteral("nothing")});
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PairList, StoredFormsLoadByTheirRules)
{
    struct Case { const char *text; TOLPairs expected; };
    // Items are taken two by two as key and value. "a,,b,2,,3" gives (a, empty), (b, 2) and
    // (empty, 3), of which only b is complete. In "a,1,b,1" the value 1 stays with a, whereas
    // AddPair would hand it to the later key. In "a,1,A,2" the later pair wins, spelling included.
    const Case cases[] = {
        {"", {}},
        {"a,1,b,2", pairs({{"a", "1"}, {"b", "2"}})},
        {"a,1,b,2,c", pairs({{"a", "1"}, {"b", "2"}})},          // odd item count
        {"a,,b,2,,3", pairs({{"b", "2"}})},                       // an empty side
        {"a,1,b,1", pairs({{"a", "1"}})},                         // repeated value: first pair
        {"a,1,A,2", pairs({{"A", "2"}})},                         // repeated key: last value
        {"\"x,y\",\"say \"\"hi\"\"\", k , v ", pairs({{" k ", " v "}, {"x,y", "say \"hi\""}})},
        {"a,1,", pairs({{"a", "1"}})},
    };
    for (const Case &c : cases) {
        FStore->WriteString(kPath, kName, QString::fromUtf8(c.text));
        TOLPairList list(FStore);
        EXPECT_TRUE(list.Load(kPath, kName, TOLStorageOption::stsoManual));
        EXPECT_EQ(list.InternalDict(), c.expected) << c.text;
    }
    // The text of the last case is still stored, so a count of 0 shows that stsoNone does not read
    // it, though Load reports success.
    TOLPairList unstored(FStore);
    EXPECT_TRUE(unstored.Load(kPath, kName, TOLStorageOption::stsoNone));
    EXPECT_EQ(unstored.Count(), 0);
}

TEST_F(PairList, ManualSaveWritesTheStrictCommaText)
{
    TOLPairList list(FStore);
    // Nothing is stored yet, but this call supplies the path, name and option that Save relies on,
    // as Save takes no arguments.
    list.Load(kPath, kName, TOLStorageOption::stsoManual);
    list.AddPair(QStringLiteral("x,y"), QStringLiteral("say \"hi\""));
    list.AddPair(QStringLiteral(" k "), QStringLiteral(" v "));
    EXPECT_EQ(stored(), QStringLiteral("<none>"));   // nothing until Save
    EXPECT_TRUE(list.Save());
    // The pairs are ordered by key, so " k " comes first although it was added second. A comma or
    // quote makes an item quoted, with inner quotes doubled; blanks alone do not.
    EXPECT_EQ(stored(), QStringLiteral(" k , v ,\"x,y\",\"say \"\"hi\"\"\""));

    TOLPairList again(FStore);
    again.Load(kPath, kName, TOLStorageOption::stsoManual);
    EXPECT_EQ(again.InternalDict(), list.InternalDict());

    TOLPairList synched(FStore);
    synched.Load(kPath, kName, TOLStorageOption::stsoSynched);
    synched.AddPair(QStringLiteral("z"), QStringLiteral("zz"));
    EXPECT_TRUE(synched.Save());   // only manual storage saves
    EXPECT_EQ(stored(), QStringLiteral(" k , v ,\"x,y\",\"say \"\"hi\"\"\",z,zz"));
}

TEST_F(PairList, SynchronisedInstancesMergeTheirChanges)
{
    FStore->WriteString(kPath, kName, QStringLiteral("old,OLD.T,gone,GONE.T"));
    TOLPairList first(FStore);
    // Has a store object of its own, so the two lists can meet only through the hive.
    TOLPairList second(std::make_shared<TRegStorage>());
    ASSERT_TRUE(first.Load(kPath, kName, TOLStorageOption::stsoSynched));
    ASSERT_TRUE(second.Load(kPath, kName, TOLStorageOption::stsoSynched));

    EXPECT_TRUE(first.AddPair(QStringLiteral("a"), QStringLiteral("A.T")));
    EXPECT_TRUE(second.AddPair(QStringLiteral("b"), QStringLiteral("B.T")));
    EXPECT_TRUE(second.DeleteKey(QStringLiteral("gone")));
    // Another program's change between the two.
    HelperProcess other({QStringLiteral("pairadd"), kPath, kName, QStringLiteral("c"), QStringLiteral("C.T")});
    // The helper must have finished before the next AddPair, or the order of the changes would be
    // left to chance.
    ASSERT_EQ(other.waitForExit(), 0) << other.errorOutput().toStdString();
    // "old.t" equals "OLD.T" apart from case, so "renamed" takes the value over and "old"
    // disappears from the stored text too.
    EXPECT_TRUE(first.AddPair(QStringLiteral("renamed"), QStringLiteral("old.t")));

    EXPECT_EQ(stored(), QStringLiteral("a,A.T,b,B.T,c,C.T,renamed,old.t"));
    // A merge updates the store but not the other list: first still shows "gone", which second
    // deleted, and second still shows "old". Neither sees "c".
    EXPECT_EQ(first.InternalDict(), pairs({{"a", "A.T"}, {"gone", "GONE.T"}, {"renamed", "old.t"}}));
    EXPECT_EQ(second.InternalDict(), pairs({{"b", "B.T"}, {"old", "OLD.T"}}));

    // "B" was never in this list's memory, yet it leaves the store, because the deletion is
    // applied to the stored text.
    EXPECT_TRUE(first.DeleteKeys({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(stored(), QStringLiteral("c,C.T,renamed,old.t"));
}

TEST_F(PairList, ABusyLockKeepsTheStoreAndReportsTheLostChange)
{
    FStore->WriteString(kPath, kName, QStringLiteral("a,A.T"));
    TOLPairList list(FStore);
    list.LockWaitMs = 200;
    ASSERT_TRUE(list.Load(kPath, kName, TOLStorageOption::stsoSynched));

    HelperProcess holder({QStringLiteral("lock"), QStringLiteral("OlvarinRegWrite"), QStringLiteral("0")});
    // Waits until the helper reports the lock as held; otherwise AddPair could get in first and
    // succeed.
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    EXPECT_FALSE(list.AddPair(QStringLiteral("b"), QStringLiteral("B.T")));
    EXPECT_FALSE(list.DeleteKey(QStringLiteral("a")));
    EXPECT_EQ(stored(), QStringLiteral("a,A.T"));
    EXPECT_EQ(list.InternalDict(), pairs({{"b", "B.T"}}));   // memory keeps what the user did
    // Load needs the lock as well. When it fails the list ends up empty and does not keep "b" from
    // before.
    EXPECT_FALSE(list.Load(kPath, kName, TOLStorageOption::stsoManual));
    EXPECT_EQ(list.Count(), 0);

    holder.send(QStringLiteral("release"));
    ASSERT_EQ(holder.nextLine(), QStringLiteral("released"));
    EXPECT_TRUE(list.Load(kPath, kName, TOLStorageOption::stsoManual));
    // Neither the added "b" nor the deletion of "a" reached the store, so loading again brings
    // back the original pair.
    EXPECT_EQ(list.InternalDict(), pairs({{"a", "A.T"}}));
}

} // namespace
