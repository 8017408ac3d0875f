// One contract for both settings stores; where they differ on purpose, the
// store kind carries the expected behaviour.
#include "core/settings/KeyPath.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "platform/Registry.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One parameter of the suite: the store to build and the points on which the two are meant to
// differ. Tests take their expectation from these flags and do not ask for the store type, so a
// deliberate difference is recorded in one place.
struct StoreKind
{
    // Becomes part of the test name, so keep it to ASCII letters and digits.
    const char *Name;
    TStorageSource Source;
    bool KeysLiveWithoutValues;   // an emptied or merely asked-about key remains
    // When set, deleting a key takes its subkeys along; otherwise they keep their values.
    bool DeleteKeyIsRecursive;
    // When clear, GetKeyData still rejects a malformed path, while the other calls tested accept
    // it without an exception.
    bool ChecksPathsEverywhere;
    bool DumpLeavesOutToolbars;
    // When clear, ReadStringHKLM gives the default even for a value that the machine hive holds.
    bool ReadsMachineHive;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// StoreKind. Without it a failure message would show the parameter as raw bytes.
void PrintTo(const StoreKind &kind, std::ostream *os)
{
    *os << kind.Name;
}

// The flags are given by position in the order of the fields. A field added at the end of the
// struct and forgotten here would silently be false.
const StoreKind kRegistry{"Registry", TStorageSource::rsWinRegistry, true, true, true, true, true};
const StoreKind kSQLite{"SQLite", TStorageSource::rsSQLite, false, false, false, false, false};

class StorageContract : public ::testing::TestWithParam<StoreKind>
{
protected:
    // The variables are set before the store is built, so that it finds the temporary hives. Both
    // are redirected for SQLite too, because the machine-wide test writes to that hive whichever
    // store is running.
    void SetUp() override
    {
        const QString dir = OLTest::makeTempDir();
        FUser = std::make_unique<OLTest::ScopedEnv>("OLVARIN_HKCU", dir + QStringLiteral("/hkcu.db"));
        FMachine = std::make_unique<OLTest::ScopedEnv>("OLVARIN_HKLM", dir + QStringLiteral("/hklm.db"));
        if (GetParam().Source == TStorageSource::rsWinRegistry)
            FStore = std::make_shared<TRegStorage>();
        else
            FStore = std::make_shared<TSQLiteStorage>(dir + QStringLiteral("/portable"), QStringLiteral("OlvarinTest"));
    }

    const StoreKind &kind() const { return GetParam(); }
    IOLStorage &store() { return *FStore; }

    // Declared before FStore, so on destruction the store goes first and the redirections after
    // it.
    std::unique_ptr<OLTest::ScopedEnv> FUser;
    std::unique_ptr<OLTest::ScopedEnv> FMachine;
    IOLStoragePtr FStore;
};

const QString kKey = QStringLiteral("\\Software\\Olvarin\\Test");

TEST_P(StorageContract, TextsComeBackUnchanged)
{
    EXPECT_EQ(store().GetSource(), kind().Source);
    // Texts that careless handling could change: an empty one, separators and quotes, mixed line
    // ends, outer blanks, a character that needs two UTF-16 units (U+1F600), and a leading U+FEFF,
    // which a decoder may swallow as a byte-order mark.
    const QString values[] = {
        QString(), QStringLiteral("plain"), QStringLiteral("comma, \"quote\""),
        QStringLiteral("line1\r\nline2\nline3"), QStringLiteral("Größe ✓ 日本 \U0001F600"),
        QStringLiteral("  blanks  "), QChar(0xFEFF) + QStringLiteral("a leading byte-order mark"),
    };
    for (int i = 0; i < int(std::size(values)); ++i) {
        const QString name = QStringLiteral("v%1").arg(i);
        // Shows that the name is still unused, so the later read cannot succeed on a leftover. The
        // default also differs from each of the values, which keeps a stored empty text apart from
        // a missing one.
        EXPECT_EQ(store().ReadString(kKey, name, QStringLiteral("missing")), QStringLiteral("missing"));
        store().WriteString(kKey, name, values[i]);
        EXPECT_TRUE(store().ValueExists(kKey, name));
        EXPECT_EQ(store().ReadString(kKey, name, QStringLiteral("missing")), values[i]) << i;
    }
    // Names come back as written too, a leading mark included.
    const QString marked = QChar(0xFEFF) + QStringLiteral("name");
    store().WriteString(kKey, marked, QStringLiteral("x"));
    QStringList names;
    store().GetValueNames(kKey, names);
    EXPECT_TRUE(names.contains(marked)) << names.join(u',').toStdString();
}

TEST_P(StorageContract, NumbersAndBooleansAreText)
{
    struct IntCase { const char *text; int expected; };
    // The whole text must be a decimal number that fits an int. 2147483647 is the largest and is
    // read as it is; one more overflows and gives the default 7, as do trailing letters, a
    // fraction, a hex prefix and an empty text.
    const IntCase ints[] = {
        {"12", 12}, {"-5", -5}, {"2147483647", 2147483647}, {"12a", 7}, {"", 7},
        {"2147483648", 7}, {"1.5", 7}, {"0x10", 7},
    };
    for (const IntCase &c : ints) {
        store().WriteString(kKey, QStringLiteral("Int"), QString::fromLatin1(c.text));
        EXPECT_EQ(store().ReadInteger(kKey, QStringLiteral("Int"), 7), c.expected) << c.text;
    }
    EXPECT_EQ(store().ReadInteger(kKey, QStringLiteral("Missing"), -3), -3);
    store().WriteInteger(kKey, QStringLiteral("Int"), -42);
    EXPECT_EQ(store().ReadString(kKey, QStringLiteral("Int"), QString()), QStringLiteral("-42"));

    struct BoolCase { const char *text; bool expected; };
    // Only 0, an empty text and the word "false", whatever its case, mean false. The rest is true,
    // even "no", "00" and a 0 after a blank, since the text is neither trimmed nor read as a
    // number.
    const BoolCase bools[] = {
        {"FALSE", false}, {"false", false}, {"False", false}, {"0", false}, {"", false},
        {"1", true}, {"no", true}, {" 0", true}, {"true", true}, {"00", true},
    };
    for (const BoolCase &c : bools) {
        store().WriteString(kKey, QStringLiteral("Bool"), QString::fromLatin1(c.text));
        // The default passed is the opposite of the expected result, so falling back to it would
        // fail the case.
        EXPECT_EQ(store().ReadBool(kKey, QStringLiteral("Bool"), !c.expected), c.expected) << c.text;
    }
    EXPECT_TRUE(store().ReadBool(kKey, QStringLiteral("Missing"), true));
    EXPECT_FALSE(store().ReadBool(kKey, QStringLiteral("Missing"), false));
    store().WriteBool(kKey, QStringLiteral("Bool"), true);
    EXPECT_EQ(store().ReadString(kKey, QStringLiteral("Bool"), QString()), QStringLiteral("1"));
    store().WriteBool(kKey, QStringLiteral("Bool"), false);
    EXPECT_EQ(store().ReadString(kKey, QStringLiteral("Bool"), QString()), QStringLiteral("0"));
}

TEST_P(StorageContract, KeyAndValueNamesIgnoreAsciiCase)
{
    store().WriteString(QStringLiteral("\\Software\\Olvarin\\Test"), QStringLiteral("Name"), QStringLiteral("first"));
    store().WriteString(QStringLiteral("\\SOFTWARE\\olvarin\\TEST"), QStringLiteral("NAME"), QStringLiteral("second"));
    EXPECT_EQ(store().ReadString(QStringLiteral("\\software\\Olvarin\\test"), QStringLiteral("nAmE"), QString()),
              QStringLiteral("second"));
    // The stale entry must be gone afterwards: GetValueNames replaces the contents of the list.
    QStringList names{QStringLiteral("stale")};
    store().GetValueNames(kKey, names);
    ASSERT_EQ(names.size(), 1);
    // Which of the two spellings survives is not part of the contract, so the name is compared in
    // lower case.
    EXPECT_EQ(names.first().toLower(), QStringLiteral("name"));
}

TEST_P(StorageContract, KeysComeAndGoWithTheirValues)
{
    const QString key = kKey + QStringLiteral("\\Fresh");
    EXPECT_FALSE(store().KeyExists(key));
    // More than a question in the registry: asking for a value creates the key. KeyExists was
    // false just before and is true on the next line there, but stays false in SQLite.
    EXPECT_FALSE(store().ValueExists(key, QStringLiteral("x")));
    EXPECT_EQ(store().KeyExists(key), kind().KeysLiveWithoutValues);

    store().WriteString(key, QStringLiteral("only"), QStringLiteral("1"));
    EXPECT_TRUE(store().KeyExists(key));
    store().DeleteValue(key, QStringLiteral("only"));
    EXPECT_FALSE(store().ValueExists(key, QStringLiteral("only")));
    // The last value is gone. A registry key outlives it, while in SQLite a key exists only as
    // long as it has a value.
    EXPECT_EQ(store().KeyExists(key), kind().KeysLiveWithoutValues);

    store().DeleteValue(key, QStringLiteral("never there"));   // nothing happens
    store().DeleteKey(kKey + QStringLiteral("\\Never"));
}

TEST_P(StorageContract, DeleteKeyReachesBelowOnlyInTheRegistry)
{
    const QString sub = kKey + QStringLiteral("\\Sub");
    store().WriteString(kKey, QStringLiteral("a"), QStringLiteral("1"));
    store().WriteString(sub, QStringLiteral("b"), QStringLiteral("2"));
    // Starts with the same text as the deleted key but is not below it, so a deletion by mere text
    // prefix would wrongly remove it.
    store().WriteString(kKey + QStringLiteral("Sibling"), QStringLiteral("c"), QStringLiteral("3"));
    store().DeleteKey(kKey);
    EXPECT_FALSE(store().ValueExists(kKey, QStringLiteral("a")));
    // Without recursion the subkey keeps its value "2" although its parent is gone.
    EXPECT_EQ(store().ReadString(sub, QStringLiteral("b"), QString()),
              kind().DeleteKeyIsRecursive ? QString() : QStringLiteral("2"));
    EXPECT_EQ(store().KeyExists(sub), !kind().DeleteKeyIsRecursive);
    EXPECT_EQ(store().ReadString(kKey + QStringLiteral("Sibling"), QStringLiteral("c"), QString()), QStringLiteral("3"));
}

TEST_P(StorageContract, MachineWideValuesComeFromTheMachineHiveOnly)
{
    const QString policy = QStringLiteral("\\Software\\Olvarin\\Special");
    {
        // Open only within this block, so the machine hive is written and closed before the store
        // reads from it.
        Registry admin(Registry::hiveFile(Registry::Hive::LocalMachine), Registry::Access::ReadWrite);
        ASSERT_TRUE(admin.writeString(policy, QStringLiteral("Text"), QStringLiteral("forced")));
        ASSERT_TRUE(admin.writeString(policy, QStringLiteral("Empty"), QString()));
        ASSERT_TRUE(admin.writeValue(policy, QStringLiteral("Number"), Registry::Value::dword(1)));
    }
    // Goes to the user's settings under the same path; the machine-wide read must still answer
    // with the default.
    store().WriteString(policy, QStringLiteral("UserOnly"), QStringLiteral("user"));
    struct Case { const char *name; const char *registry; };
    // The second column holds for the registry store; for SQLite the default is expected
    // throughout. Number is present but not text, so it gives an empty string and not the default.
    const Case cases[] = {
        {"Text", "forced"}, {"Empty", ""}, {"Number", ""}, {"Missing", "default"}, {"UserOnly", "default"},
    };
    for (const Case &c : cases) {
        const QString expected = kind().ReadsMachineHive ? QString::fromUtf8(c.registry) : QStringLiteral("default");
        EXPECT_EQ(store().ReadStringHKLM(policy, QString::fromLatin1(c.name), QStringLiteral("default")), expected)
            << c.name;
    }
    EXPECT_EQ(store().ReadStringHKLM(QStringLiteral("\\Software\\Nothing"), QStringLiteral("Text"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_P(StorageContract, KeyDumpListsQuotedLinesInOrder)
{
    const QString app = QStringLiteral("\\T\\App");
    store().WriteString(app, QStringLiteral("b"), QStringLiteral("2"));
    store().WriteString(app, QStringLiteral("A"), QStringLiteral("x,\"y\""));
    store().WriteString(app, QStringLiteral("c"), QStringLiteral("line1\r\nline2"));
    store().WriteString(app, QStringLiteral("e"), QString());
    store().WriteString(QStringLiteral("\\T\\App\\Sub"), QStringLiteral("n"), QStringLiteral("v"));
    store().WriteString(QStringLiteral("\\T\\App\\Toolbars"), QStringLiteral("t"), QStringLiteral("1"));
    store().WriteString(QStringLiteral("\\T\\App\\toolbars\\Dock"), QStringLiteral("d"), QStringLiteral("1"));
    // AppX shares its beginning with App without lying below it, so it must not show up in the
    // dump of \T\App\*.
    store().WriteString(QStringLiteral("\\T\\AppX"), QStringLiteral("s"), QStringLiteral("sibling"));
    // Would match A_p if the underscore were taken as the one-character wildcard of SQL's LIKE.
    store().WriteString(QStringLiteral("\\T\\Axp"), QStringLiteral("w"), QStringLiteral("wildcard"));
    store().WriteString(QStringLiteral("\\T\\A_p"), QStringLiteral("u"), QStringLiteral("underscore"));

    // A line is key, name and value joined by commas. A value with a comma, quote or line break is
    // quoted and its inner quotes are doubled, so c spans two text lines in one list entry. An
    // empty value leaves the line ending in a comma. Names sort without regard to case, which puts
    // A before b.
    const QStringList own = {
        QStringLiteral("\\T\\App,A,\"x,\"\"y\"\"\""),
        QStringLiteral("\\T\\App,b,2"),
        QStringLiteral("\\T\\App,c,\"line1\r\nline2\""),
        QStringLiteral("\\T\\App,e,"),
    };
    QStringList expected = own;
    expected << QStringLiteral("\\T\\App\\Sub,n,v");
    // The expected order also shows that each toolbar key keeps the spelling it was written with.
    if (!kind().DumpLeavesOutToolbars)
        expected << QStringLiteral("\\T\\App\\Toolbars,t,1") << QStringLiteral("\\T\\App\\toolbars\\Dock,d,1");

    QStringList lines{QStringLiteral("old")};
    // The trailing \* asks for the key and all below it, and false removes the old entry first.
    store().GetKeyData(QStringLiteral("\\T\\App\\*"), lines, false);
    EXPECT_EQ(lines, expected);

    // Without the \* only the key's own values are listed, and true adds them after the lines
    // already there.
    store().GetKeyData(app, lines, true);
    EXPECT_EQ(lines, expected + own);

    // "_" is a character of the key, not a wildcard.
    store().GetKeyData(QStringLiteral("\\T\\A_p"), lines, false);
    EXPECT_EQ(lines, QStringList{QStringLiteral("\\T\\A_p,u,underscore")});
    store().GetKeyData(QStringLiteral("\\T\\Nothing\\*"), lines, false);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_P(StorageContract, KeyPathsAreCheckedWhereTheStoreChecksThem)
{
    const QString bad = QStringLiteral("Software\\NoLeadingSeparator");
    QStringList lines;
    // A dump checks its path in both stores, so these two stand outside the loop. The first path
    // lacks the leading separator, the second has an empty element between two separators.
    EXPECT_THROW(store().GetKeyData(bad, lines, false), EOLKeyPathError);
    EXPECT_THROW(store().GetKeyData(QStringLiteral("\\A\\\\B\\*"), lines, false), EOLKeyPathError);
    // Wrapping the calls lets one loop run them under either expectation; the index printed on
    // failure is the position in this array.
    const std::function<void()> calls[] = {
        [&] { store().WriteString(bad, QStringLiteral("n"), QStringLiteral("v")); },
        [&] { store().ReadString(bad, QStringLiteral("n"), QString()); },
        [&] { store().KeyExists(bad); },
        [&] { store().ValueExists(bad, QStringLiteral("n")); },
        [&] { store().GetValueNames(bad, lines); },
        [&] { store().DeleteValue(bad, QStringLiteral("n")); },
        [&] { store().DeleteKey(bad); },
        [&] { store().ReadStringHKLM(bad, QStringLiteral("n"), QString()); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        if (kind().ChecksPathsEverywhere)
            EXPECT_THROW(calls[i](), EOLKeyPathError) << i;
        else
            EXPECT_NO_THROW(calls[i]()) << i;
    }
}

// Runs each test once per store. The lambda puts the store's name into the test name, where
// GoogleTest would otherwise use the index 0 or 1.
INSTANTIATE_TEST_SUITE_P(BothStores, StorageContract, ::testing::Values(kRegistry, kSQLite),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
