/*
 * Checks the behaviour particular to TRegStorage: values that are not plain text, the order and
 * filtering of key dumps, and several stores sharing one hive. The fixture redirects the user hive
 * to a temporary file and opens it both through the store and through a raw Registry, so a test
 * can plant typed values with one and read them with the other. The last test stands apart from
 * the fixture: it fills a machine hive and reads it with the free functions.
 */
#include "core/settings/RegistryStorage.h"

#include "core/settings/RegistryUtils.h"
#include "platform/Registry.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class RegStorage : public ::testing::Test
{
protected:
    RegStorage()
        : FHive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
    {
    }

    // Declared first so that the redirection is in place before the store and the raw registry are
    // constructed.
    OLTest::ScopedEnv FHive;
    TRegStorage FStore;
    Registry FRaw{Registry::Hive::CurrentUser};
};

TEST_F(RegStorage, NonStringValuesRaiseOnReadAndDumpEmpty)
{
    const QString key = QStringLiteral("\\Software\\Olvarin\\Typed");
    ASSERT_TRUE(FRaw.writeValue(key, QStringLiteral("Number"), Registry::Value::dword(5)));
    ASSERT_TRUE(FRaw.writeValue(key, QStringLiteral("Expand"), {Registry::ValueType::ExpandString, QStringLiteral("%X%"), 0}));
    // A value of the wrong type raises and does not fall back to the default. This holds for
    // ReadInteger too, since the store keeps its own numbers as text and expects text here.
    EXPECT_THROW(FStore.ReadString(key, QStringLiteral("Number"), QString()), ERegistryException);
    EXPECT_THROW(FStore.ReadInteger(key, QStringLiteral("Number"), 1), ERegistryException);
    // Expandable text counts as text, and its %X% is handed over unexpanded.
    EXPECT_EQ(FStore.ReadString(key, QStringLiteral("Expand"), QString()), QStringLiteral("%X%"));
    QStringList lines;
    FStore.GetKeyData(key, lines, false);
    // Unlike a read, the dump does not raise on the dword: it lists the value with nothing after
    // the last comma, so the other values still come out.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\\Software\\Olvarin\\Typed,Expand,%X%"),
                                  QStringLiteral("\\Software\\Olvarin\\Typed,Number,")}));
}

TEST_F(RegStorage, DumpSortsIgnoringCaseAndGoesDepthFirst)
{
    const QString root = QStringLiteral("\\S");
    // Keys and names are written out of order, so the sorted dump cannot simply mirror the order
    // of writing.
    for (const char *key : {"\\S\\b", "\\S\\A\\Z", "\\S\\AB", "\\S\\A", "\\S\\Ä"})
        FStore.WriteString(QString::fromUtf8(key), QStringLiteral("v"), QStringLiteral("1"));
    for (const char *name : {"beta", "Alpha", "gamma", "Delta"})
        FStore.WriteString(root, QString::fromLatin1(name), QString());
    FStore.ValueExists(QStringLiteral("\\S\\Empty"), QStringLiteral("v"));   // leaves an empty key
    QStringList lines;
    FStore.GetKeyData(QStringLiteral("\\S\\*"), lines, false);
    // A key's own values come first, then each subkey with all that lies below it. So \S\A\Z
    // precedes \S\AB, although by character code "B" (0x42) would sort before the backslash
    // (0x5C). "Empty" holds no value and therefore yields no line.
    const QStringList expected = {
        QStringLiteral("\\S,Alpha,"), QStringLiteral("\\S,beta,"), QStringLiteral("\\S,Delta,"), QStringLiteral("\\S,gamma,"),
        QStringLiteral("\\S\\A,v,1"), QStringLiteral("\\S\\A\\Z,v,1"), QStringLiteral("\\S\\AB,v,1"),
        QStringLiteral("\\S\\b,v,1"), QStringLiteral("\\S\\Ä,v,1"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(RegStorage, ToolbarKeysOfAnyCaseAreLeftOutWithEverythingBelow)
{
    // The filter compares whole path elements: "MyToolbars" and "Toolbars2" stay, while "Deep" is
    // dropped because an element above it is "TOOLBARS".
    for (const char *key : {"\\K\\Toolbars", "\\K\\Sub\\TOOLBARS\\Deep", "\\K\\MyToolbars", "\\K\\Toolbars2"})
        FStore.WriteString(QString::fromLatin1(key), QStringLiteral("v"), QStringLiteral("1"));
    QStringList lines;
    FStore.GetKeyData(QStringLiteral("\\K\\*"), lines, false);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\\K\\MyToolbars,v,1"), QStringLiteral("\\K\\Toolbars2,v,1")}));
    // Naming the toolbar key directly does not get round the filter. The two lines from the
    // previous call vanish because false replaces the list's contents.
    FStore.GetKeyData(QStringLiteral("\\K\\Toolbars"), lines, false);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(RegStorage, OtherStoresOnTheHiveSeeWritesAtOnce)
{
    TRegStorage other;
    FStore.WriteString(QStringLiteral("\\Shared"), QStringLiteral("n"), QStringLiteral("1"));
    EXPECT_EQ(other.ReadString(QStringLiteral("\\shared"), QStringLiteral("N"), QString()), QStringLiteral("1"));
    // Checks the other direction too: a deletion by the second store is seen by the first, with no
    // reopening in between.
    other.DeleteKey(QStringLiteral("\\Shared"));
    EXPECT_FALSE(FStore.KeyExists(QStringLiteral("\\Shared")));
}

TEST(RegistryUtils, ReadRegistryStringGivesTheDefaultOnlyForWhatIsMissing)
{
    const QString dir = OLTest::makeTempDir();
    OLTest::ScopedEnv machine("OLVARIN_HKLM", dir + QStringLiteral("/hklm.db"));
    const QString key = QStringLiteral("\\Software\\Olvarin\\Special");
    // Has to run before the block below creates the file, because a missing hive must count as a
    // missing value and not as an error.
    EXPECT_EQ(ReadRegistryString64(Registry::Hive::LocalMachine, key, QStringLiteral("X"), QStringLiteral("d")),
              QStringLiteral("d"));   // no hive file at all
    {
        // Lives only in this block, so the writer is closed before the reads start.
        Registry admin(dir + QStringLiteral("/hklm.db"), Registry::Access::ReadWrite);
        admin.writeString(key, QStringLiteral("Text"), QStringLiteral("on"));
        // The null character is inserted as a piece of its own; reading stops there, which turns
        // "ab\0cd" into "ab".
        admin.writeString(key, QStringLiteral("Cut"), QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
        admin.writeString(key, QStringLiteral("Empty"), QString());
        admin.writeValue(key, QStringLiteral("Expand"), {Registry::ValueType::ExpandString, QStringLiteral("%HOME%"), 0});
        admin.writeValue(key, QStringLiteral("Number"), Registry::Value::dword(1));
    }
    struct Case { const char *key; const char *name; const char *expected; };
    // The default stands only for a missing value or key. A value that is present but not text,
    // like Number, gives an empty string. The leading backslash of the path is optional here, and
    // names ignore case.
    const Case cases[] = {
        {"\\Software\\Olvarin\\Special", "Text", "on"},
        {"Software\\Olvarin\\Special", "TEXT", "on"},
        {"\\Software\\Olvarin\\Special", "Cut", "ab"},
        {"\\Software\\Olvarin\\Special", "Empty", ""},
        {"\\Software\\Olvarin\\Special", "Expand", "%HOME%"},
        {"\\Software\\Olvarin\\Special", "Number", ""},
        {"\\Software\\Olvarin\\Special", "Missing", "d"},
        {"\\Software\\Nothing", "Text", "d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadRegistryString(Registry::Hive::LocalMachine, QString::fromLatin1(c.key),
                                     QString::fromLatin1(c.name), QStringLiteral("d")),
                  QString::fromLatin1(c.expected))
            << c.key << " " << c.name;
}

} // namespace
