// The stored profile list on a temporary settings store of each kind.
#include "db/LoginListMngr.h"

#include "core/crypto/Crypt.h"
#include "core/io/FileErrors.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "platform/Registry.h"
#include "tests/db/LoginTextFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The list key holds one value per profile, the sort key one value per position, and the special
// key the password policy. Tests read and write these directly to see what a manager really
// stored.
const QString kList = QStringLiteral("\\Software\\Olvarin\\Keyfold\\List");
const QString kCustomSort = QStringLiteral("\\Software\\Olvarin\\Keyfold\\CustomSort");
const QString kSpecial = QStringLiteral("\\Software\\Olvarin\\Special");

enum class StoreKind { Registry, SQLite };

// GoogleTest finds this through the namespace of StoreKind and uses it in failure messages, so it
// must stay beside the enum.
void PrintTo(StoreKind kind, std::ostream *os)
{
    *os << (kind == StoreKind::Registry ? "Registry" : "SQLite");
}

// These names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and they must be unique within a suite.
std::string storeName(const ::testing::TestParamInfo<StoreKind> &info)
{
    return info.param == StoreKind::Registry ? "Registry" : "SQLite";
}

// Returned as a unique_ptr because AddLoginItem takes the profile over. From then on tests work
// with the plain pointer it returns, which the list owns.
std::unique_ptr<TLoginItem> makeItem(const QString &key, const QString &user = QString(),
                                     const QString &database = QString())
{
    auto item = std::make_unique<TLoginItem>();
    item->SetKeyName(key);
    item->Protocol = QStringLiteral("PostgreSQL");
    item->Username = user;
    item->Database = database;
    return item;
}

QStringList keysOf(const QList<TLoginItem *> &items)
{
    QStringList keys;
    for (const TLoginItem *item : items)
        keys << item->KeyName();
    return keys;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one and shows up readably when a
    // comparison fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on without the
    // file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Fixture for tests that run once per kind of store. Each run gets its own directory, and two
// environment variables point the user and machine hives at files inside it, so the tests neither
// see nor change real settings. The store is a shared pointer because several managers may work
// over it at once. FStore is declared last and so is released before the two redirections end.
class LoginList : public ::testing::TestWithParam<StoreKind>
{
protected:
    void SetUp() override
    {
        FDir = OLTest::makeTempDir();
        // Both variables are set before a store is created, so that a registry store finds the
        // redirected hives. The portable run needs them too, as the policy test writes to the
        // machine hive in both.
        FUser = std::make_unique<OLTest::ScopedEnv>("OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db"));
        FMachine = std::make_unique<OLTest::ScopedEnv>("OLVARIN_HKLM", FDir + QStringLiteral("/hklm.db"));
        if (GetParam() == StoreKind::Registry)
            FStore = std::make_shared<TRegStorage>();
        else
            FStore = std::make_shared<TSQLiteStorage>(FDir + QStringLiteral("/portable"), QStringLiteral("Skarvel2"));
    }

    IOLStorage &store() { return *FStore; }

    // A manager over the store, loaded.
    std::unique_ptr<TLoginListManager> loaded()
    {
        // Each call gives an independent manager that sees only what is in the store at that
        // moment. Calling it a second time is how tests check that a change was written and not
        // just held in memory.
        auto list = std::make_unique<TLoginListManager>(FStore);
        EXPECT_TRUE(list->Load());
        return list;
    }

    // Goes past the managers to the raw value. The default text tells a missing value from one
    // stored empty.
    QString stored(const QString &name) { return store().ReadString(kList, name, QStringLiteral("<none>")); }

    // Follows the view: a filter shortens the result, and the order is the one currently shown.
    QStringList viewKeys(const TLoginListManager &list)
    {
        QStringList keys;
        for (int i = 0; i < list.Count(); ++i)
            keys << list.GetLoginItem(i)->KeyName();
        return keys;
    }

    // A list of profiles "P0".."P<n-1>" in a fresh store.
    std::unique_ptr<TLoginListManager> numbered(int n)
    {
        // AddLoginItem stores each profile at once, so leftovers from an earlier call in the same
        // store would clash and turn P0 into P0_1.
        auto list = loaded();
        for (int i = 0; i < n; ++i)
            list->AddLoginItem(makeItem(QStringLiteral("P%1").arg(i)));
        return list;
    }

    QString FDir;
    std::unique_ptr<OLTest::ScopedEnv> FUser;
    std::unique_ptr<OLTest::ScopedEnv> FMachine;
    IOLStoragePtr FStore;
};

// Cases that fill the store with thousands of values: the portable store is
// the quicker one to fill, and the code path is the same.
class LoginListPortable : public LoginList
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, LoginList, ::testing::Values(StoreKind::Registry, StoreKind::SQLite), storeName);
// The derived fixture gets its own line so that it runs on the portable store alone.
INSTANTIATE_TEST_SUITE_P(Stores, LoginListPortable, ::testing::Values(StoreKind::SQLite), storeName);

TEST_P(LoginList, EveryStoredLayoutLoadsAndIsStoredInTheCurrentOneAfterAnEdit)
{
    const QString current = EncryptString(QStringLiteral("pw-current"), TLoginItem::PassPhrase());
    struct Case { const char *name; QString text; const char *protocol; const char *password; };
    // One value for each layout, each named after the profile it holds. All four are read-only,
    // which lets the edit below flip the flag and prove that the change was stored.
    const Case cases[] = {
        {"Current", QStringLiteral("VER=4,KEY=Current,PRO=MySQL,US=u1,PW=%1,CS=//h/d,RO=True").arg(current), "MySQL",
         "pw-current"},
        {"Positional", QStringLiteral("1,Positional,u2,%1,db1,,CAT,remark,RO")
                           .arg(LoginTextFixtures::blowfishPassword(QStringLiteral("pw-blowfish"))),
         "Oracle", "pw-blowfish"},
        {"Version", QStringLiteral("Version=3,KeyName=Version,Protocol=SQLite,Username=u3,Password=%1,"
                                   "Database=/x.db,ReadOnlyFlag=True")
                        .arg(current),
         "SQLite", "pw-current"},
        {"QLN", QStringLiteral("QLN=QLN,UN=u4,PW=%1,CS=Data Source=x,CAT=C,CMT=old,RO=1,CLR=Light Red")
                    .arg(LoginTextFixtures::scrambledPassword("pw-scrambled")),
         "OleDB", "pw-scrambled"},
    };
    // Written straight to the store, since a manager would write the current layout only.
    for (const Case &c : cases)
        store().WriteString(kList, QString::fromLatin1(c.name), c.text);

    {
        auto list = loaded();
        // The view comes out in name order, not in the order the values were written.
        ASSERT_EQ(list->Count(), 4);
        EXPECT_EQ(viewKeys(*list), (QStringList{QStringLiteral("Current"), QStringLiteral("Positional"),
                                                QStringLiteral("QLN"), QStringLiteral("Version")}));
        for (const Case &c : cases) {
            TLoginItem *item = list->GetLoginItem(QString::fromLatin1(c.name));
            ASSERT_TRUE(item) << c.name;
            EXPECT_EQ(item->Protocol, QString::fromLatin1(c.protocol)) << c.name;
            EXPECT_EQ(item->Password(), QString::fromLatin1(c.password)) << c.name;
            EXPECT_TRUE(item->ReadOnly) << c.name;
            // The pin toggle: an edit stored through SaveModifiedItem.
            item->Favorite = 1;
            item->ReadOnly = false;
            // One save is enough to convert a value: the whole profile is written in the current
            // layout, not just the two fields that were changed.
            list->SaveModifiedItem(item->KeyName(), item);
        }
    }
    auto again = loaded();
    for (const Case &c : cases) {
        // The layout is checked on the raw text, because a profile left in its old form would load
        // just as well. The passwords must survive the change of form as well.
        EXPECT_EQ(TLoginItem::LayoutOf(stored(QString::fromLatin1(c.name))), TLoginTextLayout::Current) << c.name;
        const TLoginItem *item = again->GetLoginItem(QString::fromLatin1(c.name));
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->Favorite, 1) << c.name;
        EXPECT_FALSE(item->ReadOnly) << c.name;
        EXPECT_EQ(item->Protocol, QString::fromLatin1(c.protocol)) << c.name;
        EXPECT_EQ(item->Password(), QString::fromLatin1(c.password)) << c.name;
    }
}

TEST_P(LoginList, SavingMergesIntoACurrentValueAndKeepsNamesThisVersionDoesNotKnow)
{
    // Two items with names unknown to this version stand around a known one, and many known items
    // are missing, so that keeping, replacing and adding can all be told apart.
    store().WriteString(kList, QStringLiteral("a"), QStringLiteral("VER=4,KEY=a,\"FUTURE=x,y\",CMT=old,NEXT=1"));
    auto list = loaded();
    TLoginItem *item = list->GetLoginItem(QStringLiteral("A"));
    ASSERT_TRUE(item);
    item->Comment = QStringLiteral("new");
    list->SaveModifiedItem(QStringLiteral("a"), item);
    const QString text = stored(QStringLiteral("a"));
    // Items already present keep their places: CMT changes where it stands, and FUTURE and NEXT
    // stay around it. The missing ones follow at the end in the usual order, from PRO to DBP.
    EXPECT_EQ(text, QStringLiteral("VER=4,KEY=a,\"FUTURE=x,y\",CMT=new,NEXT=1,PRO=,US=,PW=,CS=,CAT=,RO=False,"
                                   "CLR=Default,SO=0,FAV=0,AC=True,IL=2,AS=,DBP="));
    TLoginItem back;
    back.SetAsString(text);
    EXPECT_EQ(back.Comment, QStringLiteral("new"));
}

TEST_P(LoginList, LoadSkipsEmptyAndBrokenValuesAndWarnsWithoutPasswords)
{
    const QString pw = EncryptString(QStringLiteral("hidden-pw"), TLoginItem::PassPhrase());
    store().WriteString(kList, QStringLiteral("Good"), QStringLiteral("VER=4,KEY=Good,PW=%1").arg(pw));
    // An empty value is skipped without a warning, which is why two warnings are expected for
    // three values that do not load.
    store().WriteString(kList, QStringLiteral("Empty"), QString());
    store().WriteString(kList, QStringLiteral("BadBool"), QStringLiteral("VER=4,KEY=BadBool,RO=maybe,PW=%1").arg(pw));
    store().WriteString(kList, QStringLiteral("BadInt"), QStringLiteral("VER=4,KEY=BadInt,FAV=x"));
    auto list = loaded();
    EXPECT_EQ(viewKeys(*list), QStringList{QStringLiteral("Good")});
    ASSERT_EQ(list->Warnings().size(), 2);
    // A warning names the value and quotes the item that could not be read, but must not repeat
    // the stored password standing in the same text.
    const QString warnings = list->Warnings().join(u'\n');
    EXPECT_TRUE(warnings.contains(QStringLiteral("\"BadBool\""))) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("'maybe' is not a valid boolean value")));
    EXPECT_TRUE(warnings.contains(QStringLiteral("\"BadInt\"")));
    EXPECT_FALSE(warnings.contains(pw));
    // Nothing stored was changed.
    EXPECT_TRUE(stored(QStringLiteral("BadBool")).contains(QStringLiteral("RO=maybe")));
}

TEST_P(LoginList, ValueNamesEqualIgnoringCaseKeepTheFirstOnly)
{
    // Only the portable store keeps names that differ in a non-ASCII letter's case apart.
    store().WriteString(kList, QStringLiteral("Éva"), QStringLiteral("VER=4,KEY=Éva,CMT=one"));
    store().WriteString(kList, QStringLiteral("éva"), QStringLiteral("VER=4,KEY=éva,CMT=two"));
    auto list = loaded();
    // One profile remains in both runs: the registry store already treats the second write as the
    // same name, and in the portable store the load drops the second value.
    ASSERT_EQ(list->ItemCount(), 1);
    EXPECT_TRUE(list->GetLoginItem(QStringLiteral("ÉVA")));
    // The check for clashes has to fold É and é as well, or this name would be taken as free.
    auto added = list->AddLoginItem(makeItem(QStringLiteral("éVa")));
    EXPECT_EQ(added->KeyName(), QStringLiteral("éVa_1"));
}

TEST_P(LoginList, PasswordPolicyIsReadMachineWideFirstThenFromTheUsersStore)
{
    // The machine-wide value counts for the registry store alone; the portable run writes it too,
    // to show that it is ignored there.
    const bool machineHive = GetParam() == StoreKind::Registry;
    struct Case { const char *machine; const char *user; bool allowedInRegistry; bool allowedPortable; };
    // A value forbids saving when it is neither empty nor "0", so "yes" and "x" forbid just as "1"
    // does. In the registry run either value is enough: machine "0" with user "1" still forbids,
    // and so does machine "yes" with user "0". A null pointer means that the value is not there at
    // all.
    const Case cases[] = {
        {nullptr, nullptr, true, true}, {"1", nullptr, false, true}, {"yes", "0", false, true},
        {"0", nullptr, true, true},     {"0", "1", false, false},    {"", "0", true, true},
        {nullptr, "x", false, false},   {nullptr, "", true, true},
    };
    const QString pw = EncryptString(QStringLiteral("pw"), TLoginItem::PassPhrase());
    store().WriteString(kList, QStringLiteral("k"), QStringLiteral("VER=4,KEY=k,PW=%1").arg(pw));
    for (const Case &c : cases) {
        {
            // The block closes the machine hive before the manager loads. The key is deleted first
            // so that a value from the previous row cannot leak into this one.
            Registry admin(Registry::hiveFile(Registry::Hive::LocalMachine), Registry::Access::ReadWrite);
            admin.deleteKey(kSpecial);
            if (c.machine) {
                ASSERT_TRUE(admin.writeString(kSpecial, QStringLiteral("NoPasswordSaving"), QString::fromLatin1(c.machine)));
            }
        }
        // Same reset for the user's value: a row without one must find none.
        store().DeleteValue(kSpecial, QStringLiteral("NoPasswordSaving"));
        if (c.user)
            store().WriteString(kSpecial, QStringLiteral("NoPasswordSaving"), QString::fromLatin1(c.user));

        auto list = loaded();
        const bool allowed = machineHive ? c.allowedInRegistry : c.allowedPortable;
        const QString where = QStringLiteral("%1/%2").arg(QString::fromLatin1(c.machine ? c.machine : "-"),
                                                         QString::fromLatin1(c.user ? c.user : "-"));
        EXPECT_EQ(list->AdminPasswordSaving, allowed) << where.toStdString();
        // The load itself has to succeed when saving is forbidden; just the password is left
        // blank.
        EXPECT_EQ(list->GetLoginItem(QStringLiteral("k"))->Password(), allowed ? QStringLiteral("pw") : QString())
            << where.toStdString();
        // Blanked in memory only.
        EXPECT_TRUE(stored(QStringLiteral("k")).contains(pw));
    }
}

TEST_P(LoginList, WithoutPasswordSavingEditsAndImportsStoreNoPassword)
{
    // This is the user's own choice, set after the load, in contrast to the administrator's
    // policy. The two must have the same effect on what is written.
    auto list = loaded();
    list->UserPasswordSaving = false;
    auto item = makeItem(QStringLiteral("k"));
    item->SetPassword(QStringLiteral("pw"));
    TLoginItem *added = list->AddLoginItem(std::move(item));
    list->SaveModifiedItem(QStringLiteral("k"), added);
    // The password is removed from the profile in the list as well, not only from the stored text.
    EXPECT_EQ(added->EncryptedPassword(), QString());
    // The commas on both sides matter: they prove that the item is there and empty, where a search
    // for PW= alone would also match a filled one.
    EXPECT_TRUE(stored(QStringLiteral("k")).contains(QStringLiteral(",PW=,")));

    const QString file = FDir + QStringLiteral("/in.csv");
    // The file really contains a password, so the empty item afterwards is the work of the import.
    TLoginItem withPw;
    withPw.SetKeyName(QStringLiteral("imported"));
    withPw.SetPassword(QStringLiteral("pw"));
    writeFile(file, withPw.AsString().toUtf8());
    EXPECT_EQ(list->ImportFromFile(file), 1);
    EXPECT_TRUE(stored(QStringLiteral("imported")).contains(QStringLiteral(",PW=,")));
}

TEST_P(LoginList, AddingGivesClashingNamesTheNextFreeSuffix)
{
    auto list = loaded();
    list->AddLoginItem(makeItem(QStringLiteral("x")));
    // X clashes with x because case is ignored, and the suffix goes onto the name as it was given.
    // For the next X, X_1 is taken too, so it becomes X_2.
    EXPECT_EQ(list->AddLoginItem(makeItem(QStringLiteral("X")))->KeyName(), QStringLiteral("X_1"));
    EXPECT_EQ(list->AddLoginItem(makeItem(QStringLiteral("X")))->KeyName(), QStringLiteral("X_2"));
    EXPECT_EQ(viewKeys(*list), (QStringList{QStringLiteral("x"), QStringLiteral("X_1"), QStringLiteral("X_2")}));
    auto again = loaded();
    EXPECT_EQ(viewKeys(*again), (QStringList{QStringLiteral("x"), QStringLiteral("X_1"), QStringLiteral("X_2")}));
    // The KEY item inside the text must follow the new name, not only the name of the value.
    EXPECT_TRUE(stored(QStringLiteral("X_2")).startsWith(QStringLiteral("VER=4,KEY=X_2,")));
}

TEST_P(LoginList, NamesStoredSinceTheLoadAreNotTakenOver)
{
    // Both programs keep a list over the one store; each loaded it before the
    // other stored a profile. A skipped damaged value is kept for repair too.
    auto mine = loaded();
    auto theirs = loaded();
    theirs->AddLoginItem(makeItem(QStringLiteral("Shared"), QStringLiteral("theirs")));
    theirs->AddLoginItem(makeItem(QStringLiteral("Other"), QStringLiteral("theirs")));
    // This value is written after both loads and could not be loaded anyway, so the list in memory
    // knows nothing of it. Its name counts as taken all the same.
    store().WriteString(kList, QStringLiteral("Broken"), QStringLiteral("VER=4,KEY=Broken,RO=maybe"));

    // None of these names is in this manager's own list, so the check has to look in the store at
    // the moment of adding. Without that, the other program's profile would be overwritten.
    EXPECT_EQ(mine->AddLoginItem(makeItem(QStringLiteral("shared"), QStringLiteral("mine")))->KeyName(),
              QStringLiteral("shared_1"));
    EXPECT_EQ(mine->AddLoginItem(makeItem(QStringLiteral("Broken")))->KeyName(), QStringLiteral("Broken_1"));
    // Renamed onto a name stored meanwhile: refused, nothing stored changes.
    TLoginItem *item = mine->GetLoginItem(QStringLiteral("shared_1"));
    // The profile already carries the wanted name when the save is refused. The list must go on
    // finding it under its old name, otherwise the next round could not refer to it.
    for (const char *taken : {"Other", "OTHER", "Broken"}) {
        item->SetKeyName(QString::fromUtf8(taken));
        EXPECT_THROW(mine->SaveModifiedItem(QStringLiteral("shared_1"), item), ELoginListError) << taken;
        EXPECT_EQ(mine->GetLoginItem(QStringLiteral("shared_1")), item) << taken;
    }
    // A change of case of its own name is no clash.
    item->SetKeyName(QStringLiteral("SHARED_1"));
    // The name is found in the store here too, but as the profile's own value, so it must not be
    // refused like those above.
    mine->SaveModifiedItem(QStringLiteral("shared_1"), item);

    EXPECT_TRUE(stored(QStringLiteral("Shared")).contains(QStringLiteral("US=theirs")));
    EXPECT_TRUE(stored(QStringLiteral("Other")).contains(QStringLiteral("US=theirs")));
    EXPECT_EQ(stored(QStringLiteral("Broken")), QStringLiteral("VER=4,KEY=Broken,RO=maybe"));
    EXPECT_TRUE(stored(QStringLiteral("SHARED_1")).contains(QStringLiteral("US=mine")));
    // The damaged value stays out of the loaded view, while Broken_1 is a profile of its own.
    // Order ignores case, which puts Shared just before SHARED_1.
    EXPECT_EQ(viewKeys(*loaded()), (QStringList{QStringLiteral("Broken_1"), QStringLiteral("Other"),
                                                QStringLiteral("Shared"), QStringLiteral("SHARED_1")}));
}

TEST_P(LoginList, RenamingThroughSaveModifiedItemMovesTheStoredValue)
{
    auto list = numbered(2);
    TLoginItem *item = list->GetLoginItem(QStringLiteral("P0"));
    item->SetKeyName(QStringLiteral("Renamed"));
    // The old name has to be passed along because the profile already holds the new one; without
    // it the value under P0 would stay behind as a duplicate.
    list->SaveModifiedItem(QStringLiteral("P0"), item);
    EXPECT_EQ(stored(QStringLiteral("P0")), QStringLiteral("<none>"));
    EXPECT_TRUE(stored(QStringLiteral("Renamed")).contains(QStringLiteral("KEY=Renamed")));
    // The same object is found under the new name, so pointers held elsewhere remain valid after a
    // rename.
    EXPECT_EQ(list->GetLoginItem(QStringLiteral("Renamed")), item);
    EXPECT_EQ(list->GetLoginItem(QStringLiteral("P0")), nullptr);

    // Onto another profile's name: refused, nothing stored changes.
    item->SetKeyName(QStringLiteral("P1"));
    EXPECT_THROW(list->SaveModifiedItem(QStringLiteral("Renamed"), item), ELoginListError);
    EXPECT_TRUE(stored(QStringLiteral("Renamed")).contains(QStringLiteral("KEY=Renamed")));
    EXPECT_TRUE(stored(QStringLiteral("P1")).contains(QStringLiteral("KEY=P1")));

    // After the refused save the profile still calls itself P1. Deleting must therefore go by its
    // entry and remove "Renamed"; going by the key name would destroy the other profile.
    list->Delete(item, true);
    EXPECT_EQ(stored(QStringLiteral("Renamed")), QStringLiteral("<none>"));
    EXPECT_EQ(viewKeys(*list), QStringList{QStringLiteral("P1")});
}

TEST_P(LoginList, DeleteAndSaveUseTheEntryOfTheProfileItself)
{
    // Two stored values whose KEY items coincide (an older or hand-edited store).
    store().WriteString(kList, QStringLiteral("Alpha"), QStringLiteral("VER=4,KEY=Shared,CMT=first"));
    store().WriteString(kList, QStringLiteral("Shared"), QStringLiteral("VER=4,KEY=Shared,CMT=second"));
    auto list = loaded();
    ASSERT_EQ(list->Count(), 2);
    // Lookup uses the name of the stored value, not the KEY item, so both profiles can be reached
    // although each calls itself Shared.
    TLoginItem *first = list->GetLoginItem(QStringLiteral("Alpha"));
    TLoginItem *second = list->GetLoginItem(QStringLiteral("Shared"));
    ASSERT_TRUE(first && second);

    first->Comment = QStringLiteral("first edited");
    // The name passed here is "Shared", which fits the other entry. The save has to find the entry
    // by the profile pointer and write to Alpha.
    list->SaveModifiedItem(first->KeyName(), first);
    EXPECT_TRUE(stored(QStringLiteral("Alpha")).contains(QStringLiteral("CMT=first edited")));
    EXPECT_TRUE(stored(QStringLiteral("Shared")).contains(QStringLiteral("CMT=second")));

    // With false the list gives the profile back to the caller, who then owns it. With true, as
    // further down, nothing is handed back.
    std::unique_ptr<TLoginItem> taken = list->Delete(first, false);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(stored(QStringLiteral("Alpha")), QStringLiteral("<none>"));
    EXPECT_TRUE(stored(QStringLiteral("Shared")).contains(QStringLiteral("CMT=second")));
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetLoginItem(0), second);
    EXPECT_EQ(second->Comment, QStringLiteral("second"));

    // Edit = delete + add: the profile comes back under the next free name.
    taken->Comment = QStringLiteral("back");
    // Shared is still in use by the second profile, so the returning one becomes Shared_1. The old
    // value name Alpha is not used again.
    TLoginItem *back = list->AddLoginItem(std::move(taken));
    EXPECT_EQ(back->KeyName(), QStringLiteral("Shared_1"));
    EXPECT_EQ(list->Delete(back, true), nullptr);
    EXPECT_EQ(list->ItemCount(), 1);
}

TEST_P(LoginList, LookupsByPositionKeyAndFields)
{
    auto list = loaded();
    // Added as b, a, c, and the view keeps that order until something sorts it, so a stands at
    // position 1. The first two profiles differ only in the case of user and database.
    list->AddLoginItem(makeItem(QStringLiteral("b"), QStringLiteral("Scott"), QStringLiteral("DB1")));
    list->AddLoginItem(makeItem(QStringLiteral("a"), QStringLiteral("scott"), QStringLiteral("db1")));
    list->AddLoginItem(makeItem(QStringLiteral("c"), QStringLiteral("other"), QStringLiteral("db1")));
    EXPECT_THROW(list->GetLoginItem(3), ELoginListError);
    EXPECT_THROW(list->GetLoginItem(-1), ELoginListError);
    // One bad position fails the whole request, even though 0 is valid. Good positions come back
    // in the order asked for.
    EXPECT_THROW(list->GetLoginItems({0, 5}), ELoginListError);
    EXPECT_EQ(keysOf(list->GetLoginItems({2, 0})), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    TLoginItem *found = nullptr;
    EXPECT_TRUE(list->TryGetLoginItem(QStringLiteral("C"), found));
    EXPECT_EQ(found->KeyName(), QStringLiteral("c"));
    // A failed lookup also resets the pointer, so the earlier result cannot be used by mistake.
    EXPECT_FALSE(list->TryGetLoginItem(QStringLiteral("d"), found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(list->GetIndexOfLoginItem(QStringLiteral("A")), 1);
    EXPECT_EQ(list->GetIndexOfLoginItem(list->GetLoginItem(QStringLiteral("c"))), 2);
    // First in key-name order, not view order.
    EXPECT_EQ(list->FindLoginItem(QStringLiteral("SCOTT"), QStringLiteral("Db1"))->KeyName(), QStringLiteral("a"));
    EXPECT_EQ(list->FindLoginItem(QStringLiteral("scott"), QStringLiteral("db2")), nullptr);

    list->SetFilter(viUsername, QStringLiteral("other"));
    // The profile still exists, but positions refer to the view, so a filtered-out profile has
    // none.
    EXPECT_EQ(list->GetIndexOfLoginItem(QStringLiteral("a")), -1);
    EXPECT_TRUE(list->IsFiltered());
}

TEST_P(LoginList, DistinctFieldValuesComeFromAllProfilesSorted)
{
    auto list = loaded();
    // Values are trimmed and compared ignoring case, and the first spelling met is the one kept: "
    // prod " gives prod, so the later Prod adds nothing. The empty category counts as a value of
    // its own.
    const char *categories[] = {"TEST", " prod ", "test", "", "Prod", "\tDEV"};
    for (int i = 0; i < int(std::size(categories)); ++i) {
        auto item = makeItem(QStringLiteral("k%1").arg(i));
        item->Category = QString::fromLatin1(categories[i]);
        list->AddLoginItem(std::move(item));
    }
    // The filter is there to show that it has no effect: the values still come from all six
    // profiles.
    list->SetFilter(viCategory, QStringLiteral("DEV"));
    // New values are appended after what the caller already had in the list, and only the new part
    // is sorted.
    QStringList values{QStringLiteral("kept")};
    list->FillLoginStringList(viCategory, values);
    EXPECT_EQ(values, (QStringList{QStringLiteral("kept"), QString(), QStringLiteral("DEV"), QStringLiteral("prod"),
                                   QStringLiteral("TEST")}));
}

TEST_P(LoginList, ColumnSortPinsFirstBlanksLastAndKeepsTiesInOrder)
{
    auto list = loaded();
    struct Row { const char *key; const char *category; int favorite; };
    // Pins, blanks and ties are all present: r3 and r8 are pinned, r2, r5 and r8 have blank
    // categories, and r1 and r7 differ in case alone.
    const Row rows[] = {
        {"r1", "beta", 0}, {"r2", "", 0},   {"r3", "Alpha", 1}, {"r4", "alpha", 0},
        {"r5", " ", 0},    {"r6", "_x", 0}, {"r7", "Beta", 0},  {"r8", "", 1},
    };
    for (const Row &r : rows) {
        auto item = makeItem(QString::fromLatin1(r.key));
        item->Category = QString::fromLatin1(r.category);
        item->Favorite = r.favorite;
        list->AddLoginItem(std::move(item));
    }
    struct Case { int direction; const char *expected; };
    // "_" sorts after the letters: ASCII letters are compared as capitals.
    const Case cases[] = {
        {1, "r3,r8,r4,r1,r7,r6,r2,r5"},
        {-1, "r8,r3,r2,r5,r6,r1,r7,r4"},
        {1, "r3,r8,r4,r1,r7,r6,r2,r5"},
    };
    list->SortColumn = viCategory;
    for (const Case &c : cases) {
        list->SortDirection = c.direction;
        list->SortEx();
        EXPECT_EQ(viewKeys(*list).join(u','), QString::fromLatin1(c.expected)) << c.direction;
        // A column sort ends a custom order.
        EXPECT_FALSE(list->CustomSorting);
    }
}

TEST_P(LoginList, FiltersMatchWholeValuesOrAPrefixGivenWithThreeDots)
{
    auto list = loaded();
    const QString longValue = QStringLiteral("A database name that is quite long indeed");   // 42 characters
    // The null entry stands for the long text, which makes k4 the profile with the long name. "DB1
    // " has a trailing blank to test trimming.
    const char *databases[] = {"db1", "DB1 ", "db10", "", nullptr};
    for (int i = 0; i < 5; ++i) {
        auto item = makeItem(QStringLiteral("k%1").arg(i));
        item->Database = databases[i] ? QString::fromLatin1(databases[i]) : longValue;
        list->AddLoginItem(std::move(item));
    }
    auto other = makeItem(QStringLiteral("k5"));
    other->Database = QStringLiteral("a DATABASE NAME THAT IS QUITE LONG IN, other");
    list->AddLoginItem(std::move(other));

    struct Case { QString value; const char *expected; };
    // Without the dots the whole value must match, so Db1 finds k0 and k1 but not db10. With them
    // the rest is a prefix, compared ignoring case, and db10 is found too. An empty filter value
    // asks for blank databases and finds k3 alone; showing everything again takes ClearFilter.
    const Case cases[] = {
        {QStringLiteral("Db1"), "k0,k1"},
        {QString(), "k3"},
        {longValue.left(36) + QStringLiteral("..."), "k4,k5"},
        {QStringLiteral("db1..."), "k0,k1,k2"},
        {QStringLiteral("none"), ""},
    };
    for (const Case &c : cases) {
        // Each call replaces the filter before it. If filters added up, the second row would find
        // nothing.
        list->SetFilter(viDatabase, c.value);
        EXPECT_EQ(viewKeys(*list).join(u','), QString::fromLatin1(c.expected)) << c.value.toStdString();
    }
    list->ClearFilter();
    EXPECT_EQ(list->Count(), 6);
    EXPECT_FALSE(list->IsFiltered());
}

TEST_P(LoginList, MovesGatherTheSelectionIntoABlock)
{
    struct Case { bool up; QList<int> indexes; bool moved; QList<int> after; const char *order; };
    // Moving up places the block one above its topmost member: 2 and 5 land on 1 and 2. Moving
    // down places its end one below the lowest: they land on 5 and 6. At the edge the block cannot
    // go further but still closes up, so 0 and 7 become 0 and 1. A block already at the edge, an
    // empty selection, a position out of range or one given twice moves nothing.
    const Case cases[] = {
        {true, {2, 5}, true, {1, 2}, "P0,P2,P5,P1,P3,P4,P6,P7"},
        {false, {2, 5}, true, {5, 6}, "P0,P1,P3,P4,P6,P2,P5,P7"},
        {true, {0, 1}, false, {0, 1}, "P0,P1,P2,P3,P4,P5,P6,P7"},
        {false, {6, 7}, false, {6, 7}, "P0,P1,P2,P3,P4,P5,P6,P7"},
        {true, {0, 7}, true, {0, 1}, "P0,P7,P1,P2,P3,P4,P5,P6"},
        {false, {0, 7}, true, {6, 7}, "P1,P2,P3,P4,P5,P6,P0,P7"},
        {true, {}, false, {}, "P0,P1,P2,P3,P4,P5,P6,P7"},
        {true, {3, 8}, false, {3, 8}, "P0,P1,P2,P3,P4,P5,P6,P7"},
        {true, {4, 4}, false, {4, 4}, "P0,P1,P2,P3,P4,P5,P6,P7"},
    };
    for (const Case &c : cases) {
        auto list = numbered(8);
        list->SortEx();
        QList<int> indexes = c.indexes;
        // The positions are updated in place so that a caller can keep the same profiles selected.
        // When nothing moves they must come back unchanged.
        const bool moved = c.up ? list->MoveItemsUp(indexes) : list->MoveItemsDown(indexes);
        EXPECT_EQ(moved, c.moved) << c.order;
        EXPECT_EQ(indexes, c.after) << c.order;
        EXPECT_EQ(viewKeys(*list).join(u','), QString::fromLatin1(c.order));
        // A refused move must not switch to custom order or ask for it to be saved.
        EXPECT_EQ(list->CustomSorting, c.moved) << c.order;
        EXPECT_EQ(list->CustomSortingNeedsSaving, c.moved) << c.order;
        // Without this the next round's profiles would clash with the stored ones and get
        // suffixes.
        store().DeleteKey(kList);
    }
}

TEST_P(LoginList, CustomOrderIsStoredByPositionAndRestored)
{
    auto list = numbered(4);
    QList<int> indexes{3};
    ASSERT_TRUE(list->MoveItemsUp(indexes));
    // The move gives P0, P1, P3, P2. Each position is written as a value named by its number,
    // padded to four digits, holding the profile's key, so 0002 holds P3.
    list->SaveCustomSort();
    QStringList names;
    store().GetValueNames(kCustomSort, names);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0002"),
                                  QStringLiteral("0003")}));
    EXPECT_EQ(store().ReadString(kCustomSort, QStringLiteral("0002"), QString()), QStringLiteral("P3"));

    auto again = loaded();
    // Loading and sorting do not bring the stored order back by themselves; that takes
    // LoadCustomSort.
    again->SortEx();   // column order
    EXPECT_EQ(viewKeys(*again).join(u','), QStringLiteral("P0,P1,P2,P3"));
    again->LoadCustomSort();
    EXPECT_TRUE(again->CustomSorting);
    // An order just read equals the stored one, so it does not count as a change to be saved.
    EXPECT_FALSE(again->CustomSortingNeedsSaving);
    EXPECT_EQ(viewKeys(*again).join(u','), QStringLiteral("P0,P1,P3,P2"));

    // A profile the stored order does not name follows in its old place.
    again->AddLoginItem(makeItem(QStringLiteral("A")));
    again->LoadCustomSort();
    EXPECT_EQ(viewKeys(*again).join(u','), QStringLiteral("P0,P1,P3,P2,A"));

    // The rename of a profile in the stored order.
    again->ChangeLoginItemKeyName(QStringLiteral("Q3"), QStringLiteral("P3"));
    EXPECT_EQ(store().ReadString(kCustomSort, QStringLiteral("0002"), QString()), QStringLiteral("Q3"));
    again->ChangeLoginItemKeyName(QStringLiteral("X"), QStringLiteral("p1"));   // case-sensitive
    EXPECT_EQ(store().ReadString(kCustomSort, QStringLiteral("0001"), QString()), QStringLiteral("P1"));
}

TEST_P(LoginList, AStoredOrderThatDoesNotFitTheViewLeavesItAsItWas)
{
    auto list = numbered(4);
    const auto storeOrder = [&](const QStringList &keys) {
        // The key is emptied first, because leftover numbers from a longer order would otherwise
        // be read as its continuation.
        store().DeleteKey(kCustomSort);
        for (int i = 0; i < keys.size(); ++i)
            store().WriteString(kCustomSort, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), keys[i]);
    };
    list->SortEx();
    // A repeated name makes the whole order unusable: P2 is not moved to the front even though its
    // first mention is valid.
    storeOrder({QStringLiteral("P2"), QStringLiteral("P2"), QStringLiteral("P1")});   // names one twice
    list->LoadCustomSort();
    EXPECT_EQ(viewKeys(*list).join(u','), QStringLiteral("P0,P1,P2,P3"));

    storeOrder({QStringLiteral("P3"), QStringLiteral("P0")});
    list->SetFilter(viKeyName, QStringLiteral("P0"));   // the order names P3, outside the filter
    list->LoadCustomSort();
    EXPECT_EQ(viewKeys(*list).join(u','), QStringLiteral("P0"));

    // The order could not be applied to the filtered view, but it takes effect once the filter is
    // gone: P3 and P0 lead, and the two unnamed profiles follow in their previous sequence.
    list->ClearFilter();
    EXPECT_EQ(viewKeys(*list).join(u','), QStringLiteral("P3,P0,P1,P2"));

    // The list ends at the first missing number; unknown names are passed over.
    store().DeleteKey(kCustomSort);
    store().WriteString(kCustomSort, QStringLiteral("0000"), QStringLiteral("P2"));
    store().WriteString(kCustomSort, QStringLiteral("0001"), QStringLiteral("gone"));
    // Number 0002 is absent, so P1 under 0003 is never reached. Only P2 is placed, and the rest
    // keep the order they had: P3, P0, P1.
    store().WriteString(kCustomSort, QStringLiteral("0003"), QStringLiteral("P1"));
    list->LoadCustomSort();
    EXPECT_EQ(viewKeys(*list).join(u','), QStringLiteral("P2,P3,P0,P1"));
}

TEST_P(LoginList, AReSortKeepsMovesNotYetStored)
{
    auto list = numbered(3);
    list->SortEx();
    QList<int> indexes{2};
    // The order is now P0, P2, P1 and exists only in memory.
    ASSERT_TRUE(list->MoveItemsUp(indexes));
    // The pin toggle re-sorts before the dialog stores the order.
    TLoginItem *pinned = list->GetLoginItem(QStringLiteral("P0"));
    pinned->Favorite = 1;
    list->SaveModifiedItem(QStringLiteral("P0"), pinned);
    // With unsaved moves pending, sorting must not fall back to column order, which would give P0,
    // P1, P2.
    list->SortEx();
    EXPECT_EQ(viewKeys(*list).join(u','), QStringLiteral("P0,P2,P1"));
    // Nothing in this test calls SaveCustomSort, so the second manager can find the order only if
    // the re-sort stored it.
    auto again = loaded();
    again->LoadCustomSort();
    EXPECT_EQ(viewKeys(*again).join(u','), QStringLiteral("P0,P2,P1"));
}

TEST_P(LoginList, ExportWritesEveryProfileAsAUtf8LineAndImportAddsThemBack)
{
    auto list = loaded();
    const QString file = FDir + QStringLiteral("/LoginListExport.csv");
    // With no profiles there is nothing to write: the result is false and no file may appear.
    EXPECT_FALSE(list->ExportToFile(file));
    EXPECT_FALSE(QFileInfo::exists(file));

    // The name holds a comma and a non-ASCII letter, and the comment a line break. The record
    // therefore spans two lines of the file, and the import must not split it there.
    auto withComment = makeItem(QStringLiteral("Zürich, prod"), QStringLiteral("u"));
    withComment->Comment = QStringLiteral("two\r\nlines, \"quoted\"");
    withComment->SetPassword(QStringLiteral("pw"));
    list->AddLoginItem(std::move(withComment));
    list->AddLoginItem(makeItem(QStringLiteral("alpha")));
    list->SetFilter(viKeyName, QStringLiteral("alpha"));   // the export takes all profiles, not the view
    ASSERT_TRUE(list->ExportToFile(file));
    // The file starts with the UTF-8 byte order mark, and every record ends in CR LF, the last
    // included. Profiles are written in name order, so alpha comes first though it was added
    // second.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + list->GetLoginItem(QStringLiteral("alpha"))->AsString().toUtf8()
                                + "\r\n" + list->GetLoginItem(QStringLiteral("Zürich, prod"))->AsString().toUtf8() + "\r\n";
    EXPECT_EQ(fileBytes(file), expected);
    // The file contains passwords in enciphered form, so group and others must not be able to read
    // it.
    EXPECT_FALSE(QFileInfo(file).permissions().testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // A disk that fills up: the error says so and the earlier export stays.
    auto big = makeItem(QStringLiteral("big"));
    // Far more text than the limit of 4096 bytes allows, so the write is bound to fail part of the
    // way through.
    big->Comment = QString(200000, u'x');
    list->AddLoginItem(std::move(big));
    try {
        // Lives only inside the try block, so the limit is lifted again before the handler and the
        // later steps touch any file.
        const OLTest::ScopedFileSizeLimit limit(4096);
        list->ExportToFile(file);
        ADD_FAILURE() << "a failed write was taken for success";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << e.message().toStdString();
    }
    // The old content must be complete, so a new export may not write over the existing file
    // before it has succeeded.
    EXPECT_EQ(fileBytes(file), expected);
    // Removed again so that the counts after the import cover only the profiles in the file.
    list->Delete(list->GetLoginItem(QStringLiteral("big")), true);

    list->ClearFilter();
    // Both names exist already, so each import goes in beside the original with a suffix instead
    // of replacing it.
    EXPECT_EQ(list->ImportFromFile(file), 2);
    EXPECT_TRUE(list->Warnings().isEmpty());
    EXPECT_EQ(viewKeys(*list).join(u'|'), QStringLiteral("alpha|alpha_1|Zürich, prod|Zürich, prod_1"));
    const TLoginItem *copy = list->GetLoginItem(QStringLiteral("Zürich, prod_1"));
    EXPECT_EQ(copy->Comment, QStringLiteral("two\r\nlines, \"quoted\""));
    EXPECT_EQ(copy->Password(), QStringLiteral("pw"));
    // A fresh load finds all four, so the imported profiles were stored and not just listed.
    EXPECT_EQ(loaded()->ItemCount(), 4);
}

TEST_P(LoginList, ImportSkipsAnOldHeaderAndReportsRecordsItCannotRead)
{
    const QString file = FDir + QStringLiteral("/old.csv");
    // The header counts as record 1, which makes the unreadable RO record 3 and the one without
    // KEY record 4. The blank line causes no warning, and the positional record shows that a bare
    // line feed ends a record as well.
    writeFile(file, QByteArray("Version,KeyName,Protocol\r\n"
                               "Version=3,KeyName=FromOld,Protocol=MySQL\r\n"
                               "VER=4,KEY=Bad,RO=perhaps\r\n"
                               "VER=4,PRO=MySQL\r\n"
                               "\r\n"
                               "1,Positional,scott,,db\n"
                               "VER=4,KEY=Existing,CMT=imported\r\n"));
    auto list = loaded();
    auto existing = makeItem(QStringLiteral("Existing"));
    existing->Comment = QStringLiteral("mine");
    list->AddLoginItem(std::move(existing));
    // Reading goes on after a record that fails, so the three good ones are added, the last two of
    // them from behind the bad records.
    EXPECT_EQ(list->ImportFromFile(file), 3);
    EXPECT_EQ(viewKeys(*list).join(u','), QStringLiteral("Existing,Existing_1,FromOld,Positional"));
    // The user's own profile wins; the imported one of the same name is kept beside it as
    // Existing_1.
    EXPECT_EQ(list->GetLoginItem(QStringLiteral("Existing"))->Comment, QStringLiteral("mine"));
    ASSERT_EQ(list->Warnings().size(), 2);
    EXPECT_TRUE(list->Warnings()[0].startsWith(QStringLiteral("Record 3 was skipped: 'perhaps'")))
        << list->Warnings()[0].toStdString();
    EXPECT_EQ(list->Warnings()[1], QStringLiteral("Record 4 was skipped: it names no login item."));

    // A file that cannot be opened raises, which keeps it apart from a file with nothing to
    // import.
    EXPECT_THROW(list->ImportFromFile(FDir + QStringLiteral("/missing.csv")), EFOpenError);
}

TEST_P(LoginListPortable, CustomOrderNamesGoOnPastFourDigits)
{
    // Positions run from 0 to 10001, so the last two need five digits. The profile names are
    // padded to five digits so that name order and number order agree.
    constexpr int kCount = 10002;
    for (int i = 0; i < kCount; ++i)
        store().WriteString(kList, QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')),
                            QStringLiteral("VER=4,KEY=P%1").arg(i, 5, 10, QLatin1Char('0')));
    auto list = loaded();
    ASSERT_EQ(list->Count(), kCount);
    // Moving the last profile up swaps the final two, which puts the change exactly where the
    // names have become longer.
    QList<int> last{kCount - 1};
    ASSERT_TRUE(list->MoveItemsUp(last));
    list->SaveCustomSort();
    // After 9999 the number simply grows a digit: 10000 holds the moved P10001 and 10001 holds
    // P10000.
    EXPECT_EQ(store().ReadString(kCustomSort, QStringLiteral("9999"), QString()), QStringLiteral("P09999"));
    EXPECT_EQ(store().ReadString(kCustomSort, QStringLiteral("10000"), QString()), QStringLiteral("P10001"));
    EXPECT_EQ(store().ReadString(kCustomSort, QStringLiteral("10001"), QString()), QStringLiteral("P10000"));
    auto again = loaded();
    again->LoadCustomSort();
    // Reading back has to follow the numbers. Sorted as text, "10000" would stand between "1000"
    // and "1001", and these two profiles would not come last.
    EXPECT_EQ(again->GetLoginItem(kCount - 2)->KeyName(), QStringLiteral("P10001"));
    EXPECT_EQ(again->GetLoginItem(kCount - 1)->KeyName(), QStringLiteral("P10000"));
}
