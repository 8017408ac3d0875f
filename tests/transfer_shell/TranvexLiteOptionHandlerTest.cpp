/*
 * Runs the option handler against temporary registry hives and compares the policies it reports as
 * on with an expected list. The fixture points both hives at files in a temporary folder, installs
 * a command line manager with the wanted switches, and builds the handler over registry storage. A
 * test first puts registry values, marker file and switches in place, then calls handler(), which
 * runs SetupOptions(), and reads the result through forced(). The reader passed to handler() lets
 * one test make single registry reads throw.
 */
#include "transfer/TranvexLiteOptionHandler.h"

#include "core/app/CmdLineUtils.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/RegistryUtils.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The handler receives this key and the name Options separately; kOptionsKey is the joined path
// through which a test plants stored values.
const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kOptionsKey = kRegKey + QStringLiteral("\\Options");
// forced() walks this list in order, so an expected list has to follow the same order: -limit
// gives NoPasswordSaving before Limit, and the reverse would fail the comparison.
const QStringList kPolicies = {
    QStringLiteral("RemoveImportDeleteOption"), QStringLiteral("ReadOnly"), QStringLiteral("NoPasswordSaving"),
    QStringLiteral("NoOptions"), QStringLiteral("Limit"),
};
// A value under this key can turn on any of the five policies in the cases below, ReadOnly through
// the value AllowEditing.
const char *const kMaker = "Software\\Olvarin\\Special";
// The older key at which AllowEditing is still honoured.
const char *const kOlderReadOnly = "Software\\Olvarin\\Skarvel\\Special";
// The older key at which NoOptions and Limit still count, while RemoveImportDeleteOption is
// expected to be ignored there.
const char *const kOlderRestrict = "Software\\Olvarin\\Corvane32\\Special";

// Fresh hives and a program in a folder of its own, started with given switches.
class TranvexPolicies : public ::testing::Test
{
protected:
    TranvexPolicies()
        : FUser("OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db"))
        , FMachine("OLVARIN_HKLM", FDir + QStringLiteral("/hklm.db"))
    {
        // The folder has to exist before a test can create readonly.lic in it, because QFile does
        // not create missing folders.
        QDir().mkpath(FInstall);
        // Tests that never call start() themselves thus run with no switches, whatever the test
        // program was started with.
        start(QString());
    }
    // The body runs before the members are destroyed, so the earlier manager is back in place
    // while the hive variables and the folder path still exist.
    ~TranvexPolicies() override { ReplaceCLManager(std::move(FSavedCL)); }

    // Can be called repeatedly in one test; each call replaces the whole command line, so switches
    // do not add up.
    void start(const QString &switches)
    {
        // The second argument is the program's full path, which puts it in FInstall, where Sources
        // creates the marker file.
        auto previous = ReplaceCLManager(std::make_unique<TOLCLManager>(
            QStringLiteral("TranvexVuntal ") + switches, FInstall + QStringLiteral("/TranvexVuntal")));
        // Once a manager is saved, later calls get back one made by this fixture; it is dropped at
        // the end of the call, so the destructor restores the one from before the test.
        if (!FSavedCL)
            FSavedCL = std::move(previous);
    }

    std::unique_ptr<TTranvexLiteOptionHandler> handler(TTranvexLiteOptionHandler::TRegistryReader reader = {})
    {
        auto h = std::make_unique<TTranvexLiteOptionHandler>(FStore, kRegKey, QStringLiteral("Options"),
                                                             std::move(reader));
        h->SetupOptions();
        return h;
    }

    // Names the policies that are on, in the order of kPolicies, so one comparison also catches a
    // policy that is on by mistake.
    static QStringList forced(const TBaseOptionHandler &h)
    {
        QStringList on;
        for (const QString &name : kPolicies) {
            // Just the text "1" counts as on; "0", an empty text or "true" would be left out.
            if (h.GetOption(name) == u"1")
                on.append(name);
        }
        return on;
    }

    // Removes the whole Software tree from both hives, so a value written for one case in Sources
    // cannot decide the next.
    static void clearHives()
    {
        for (Registry::Hive hive : {Registry::Hive::CurrentUser, Registry::Hive::LocalMachine})
            Registry(Registry::hiveFile(hive), Registry::Access::ReadWrite).deleteKey(QStringLiteral("Software"));
    }

    // Declaration order matters here: FInstall and the two variables are built from FDir, and
    // FStore is created after the variables have been set.
    QString FDir = OLTest::makeTempDir();
    QString FInstall = FDir + QStringLiteral("/install");
    OLTest::ScopedEnv FUser;
    OLTest::ScopedEnv FMachine;
    std::unique_ptr<TOLCLManager> FSavedCL;
    IOLStoragePtr FStore = std::make_shared<TRegStorage>();
};

TEST_F(TranvexPolicies, DefaultsAndNothingForced)
{
    const auto h = handler();
    EXPECT_EQ(h->GetOption(QStringLiteral("ZCacheLobs")), QStringLiteral("1"));
    EXPECT_EQ(h->GetOption(QStringLiteral("UseMetaManager")), QStringLiteral("0"));
    EXPECT_TRUE(forced(*h).isEmpty());
    // Stricter than forced(), which takes anything but "1" as off: here the text has to be exactly
    // "0".
    for (const QString &name : kPolicies)
        EXPECT_EQ(h->GetOption(name), QStringLiteral("0")) << name.toStdString();
}

TEST_F(TranvexPolicies, Sources)
{
    using Hive = Registry::Hive;
    const Hive CU = Hive::CurrentUser, LM = Hive::LocalMachine;
    // The text is written as a string value, so "0", "1" and the empty text reach the handler as
    // text and not as numbers.
    struct Value { Hive hive; const char *key; const char *name; const char *text; };
    struct Case { const char *what; QString switches; bool marker; std::vector<Value> values; QStringList on; };
    // The triggers differ by policy. RemoveImportDeleteOption, NoOptions and Limit need exactly
    // "1", ReadOnly needs AllowEditing to be exactly "0", and NoPasswordSaving goes on for any
    // text that is not empty, even "0". A forcing value wins over a permissive one in another hive
    // or key: AllowEditing 1 for the user with 0 for the machine still gives ReadOnly. Limit
    // brings NoPasswordSaving with it, so its cases list both.
    const Case cases[] = {
        {"-rido", "-rido", false, {}, {"RemoveImportDeleteOption"}},
        {"RemoveImportDeleteOption 1 (user)", "", false, {{CU, kMaker, "RemoveImportDeleteOption", "1"}},
         {"RemoveImportDeleteOption"}},
        {"RemoveImportDeleteOption 1 (machine)", "", false, {{LM, kMaker, "RemoveImportDeleteOption", "1"}},
         {"RemoveImportDeleteOption"}},
        {"RemoveImportDeleteOption true", "", false, {{LM, kMaker, "RemoveImportDeleteOption", "true"}}, {}},
        {"RemoveImportDeleteOption under the older key", "", false,
         {{LM, kOlderRestrict, "RemoveImportDeleteOption", "1"}}, {}},
        {"-ro", "-ro", false, {}, {"ReadOnly"}},
        {"/RO", "/RO", false, {}, {"ReadOnly"}},
        {"readonly.lic", "", true, {}, {"ReadOnly"}},
        {"AllowEditing 0 (user, maker key)", "", false, {{CU, kMaker, "AllowEditing", "0"}}, {"ReadOnly"}},
        {"AllowEditing 0 (machine, older key)", "", false, {{LM, kOlderReadOnly, "AllowEditing", "0"}},
         {"ReadOnly"}},
        {"AllowEditing 1 in the user's hive keeps the machine's 0", "", false,
         {{CU, kMaker, "AllowEditing", "1"}, {LM, kMaker, "AllowEditing", "0"}}, {"ReadOnly"}},
        {"AllowEditing 1 under the older key keeps the maker's 0", "", false,
         {{CU, kOlderReadOnly, "AllowEditing", "1"}, {CU, kMaker, "AllowEditing", "0"}}, {"ReadOnly"}},
        {"AllowEditing empty", "", false, {{CU, kMaker, "AllowEditing", ""}}, {}},
        {"AllowEditing false", "", false, {{LM, kMaker, "AllowEditing", "false"}}, {}},
        {"-npws", "-npws", false, {}, {"NoPasswordSaving"}},
        {"NoPasswordSaving 0 (machine)", "", false, {{LM, kMaker, "NoPasswordSaving", "0"}}, {"NoPasswordSaving"}},
        {"NoPasswordSaving text (user)", "", false, {{CU, kMaker, "NoPasswordSaving", "x"}}, {"NoPasswordSaving"}},
        {"NoPasswordSaving empty", "", false, {{CU, kMaker, "NoPasswordSaving", ""}}, {}},
        {"-no", "-no", false, {}, {"NoOptions"}},
        {"NoOptions 1 (older key, user)", "", false, {{CU, kOlderRestrict, "NoOptions", "1"}}, {"NoOptions"}},
        {"NoOptions 1 (maker key, machine)", "", false, {{LM, kMaker, "NoOptions", "1"}}, {"NoOptions"}},
        {"NoOptions 0 in the machine keeps the user's 1", "", false,
         {{LM, kMaker, "NoOptions", "0"}, {CU, kMaker, "NoOptions", "1"}}, {"NoOptions"}},
        {"NoOptions true", "", false, {{CU, kMaker, "NoOptions", "true"}}, {}},
        {"-limit", "-limit", false, {}, {"NoPasswordSaving", "Limit"}},
        {"Limit 1 (older key, machine)", "", false, {{LM, kOlderRestrict, "Limit", "1"}},
         {"NoPasswordSaving", "Limit"}},
        {"Limit 1 (maker key, user)", "", false, {{CU, kMaker, "Limit", "1"}}, {"NoPasswordSaving", "Limit"}},
        {"Limit 2", "", false, {{CU, kMaker, "Limit", "2"}}, {}},
        {"every switch", "-rido -ro -no -limit", false, {}, kPolicies},
    };
    const QString marker = FInstall + QStringLiteral("/readonly.lic");
    for (const Case &c : cases) {
        // Must come before the case's values are written, or it would delete them.
        clearHives();
        Registry user(Registry::hiveFile(CU), Registry::Access::ReadWrite);
        Registry machine(Registry::hiveFile(LM), Registry::Access::ReadWrite);
        for (const Value &v : c.values) {
            Registry &hive = v.hive == CU ? user : machine;
            ASSERT_TRUE(hive.writeValue(QString::fromLatin1(v.key), QString::fromLatin1(v.name),
                                        Registry::Value::string(QString::fromLatin1(v.text))));
        }
        // Takes away the marker of an earlier case; when there is none, the false result does not
        // matter.
        QFile::remove(marker);
        if (c.marker) {
            // Opening for writing creates the file, and it stays empty: its presence alone is
            // expected to force ReadOnly.
            QFile f(marker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The switches go in before handler() is called, as the policies are worked out from the
        // command line current at that time.
        start(c.switches);
        EXPECT_EQ(forced(*handler()), c.on) << c.what;
    }
    QFile::remove(marker);
}

TEST_F(TranvexPolicies, StoredOptionsHaveNoEffectAndNothingIsWritten)
{
    // Every policy is stored as "1", yet only the two that -limit forces may show up, which proves
    // the rest were not taken from the store.
    for (const QString &name : kPolicies)
        FStore->WriteString(kOptionsKey, name, QStringLiteral("1"));
    // Both texts are the opposite of the defaults, 1 and 0, so a handler that read the store would
    // be noticed.
    FStore->WriteString(kOptionsKey, QStringLiteral("ZCacheLobs"), QStringLiteral("0"));
    FStore->WriteString(kOptionsKey, QStringLiteral("UseMetaManager"), QStringLiteral("1"));
    start(QStringLiteral("-limit"));
    const auto h = handler();
    EXPECT_EQ(forced(*h), (QStringList{QStringLiteral("NoPasswordSaving"), QStringLiteral("Limit")}));
    EXPECT_EQ(h->GetOption(QStringLiteral("ZCacheLobs")), QStringLiteral("1"));
    EXPECT_EQ(h->GetOption(QStringLiteral("UseMetaManager")), QStringLiteral("0"));
    // The stored values the main program wrote are still there, untouched.
    EXPECT_EQ(FStore->ReadString(kOptionsKey, QStringLiteral("ReadOnly"), QString()), QStringLiteral("1"));
    EXPECT_EQ(FStore->ReadString(kOptionsKey, QStringLiteral("ZCacheLobs"), QString()), QStringLiteral("0"));
}

TEST_F(TranvexPolicies, AFailingReadLeavesOnlyThatPolicyOff)
{
    Registry machine(Registry::hiveFile(Registry::Hive::LocalMachine), Registry::Access::ReadWrite);
    // Together with the two values below, this turns on all five policies, so a name absent from a
    // result can only come from the failing read.
    for (const char *name : {"RemoveImportDeleteOption", "NoOptions", "Limit"})
        machine.writeString(QString::fromLatin1(kMaker), QString::fromLatin1(name), QStringLiteral("1"));
    machine.writeString(QString::fromLatin1(kMaker), QStringLiteral("AllowEditing"), QStringLiteral("0"));
    // NoPasswordSaving is on through its own value, which is why it is expected in all four lists,
    // also when Limit cannot be read.
    machine.writeString(QString::fromLatin1(kMaker), QStringLiteral("NoPasswordSaving"), QStringLiteral("x"));

    // Here failing is the name of a registry value, not of a policy: when AllowEditing fails,
    // ReadOnly is the policy that drops out.
    struct Case { const char *failing; QStringList on; };
    const Case cases[] = {
        {"RemoveImportDeleteOption", {"ReadOnly", "NoPasswordSaving", "NoOptions", "Limit"}},
        {"AllowEditing", {"RemoveImportDeleteOption", "NoPasswordSaving", "NoOptions", "Limit"}},
        {"NoOptions", {"RemoveImportDeleteOption", "ReadOnly", "NoPasswordSaving", "Limit"}},
        // Limit still forces password saving off when only its own read fails.
        {"Limit", {"RemoveImportDeleteOption", "ReadOnly", "NoPasswordSaving", "NoOptions"}},
    };
    for (const Case &c : cases) {
        const QString failing = QString::fromLatin1(c.failing);
        const auto h = handler([&](Registry::Hive hive, bool view64, const QString &key, const QString &name,
                                   const QString &defaultValue) {
            // Just the name is compared, so the read fails in both hives, under every key and in
            // both views, and no other source can stand in for it.
            if (name == failing)
                throw std::runtime_error("the hive cannot be read");
            // Other names get a real read, with the 64-bit view kept apart from the default one as
            // the handler asked.
            return view64 ? ReadRegistryString64(hive, key, name, defaultValue)
                          : ReadRegistryString(hive, key, name, defaultValue);
        });
        EXPECT_EQ(forced(*h), c.on) << c.failing;
    }
}

} // namespace
