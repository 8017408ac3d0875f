/*
 * Checks how declared members of an options object get their defaults, travel to and from a store,
 * and are reached by name or by address. The test class declares its members in the constructor
 * and then has the defaults applied; loading and saving are separate calls made later. The fixture
 * writes and reads the stored text directly, past the options object, so loading and saving can be
 * checked apart from each other. All tests use one key, which is cleared before each of them.
 */
#include "core/options/OptionsBase.h"

#include "core/crypto/Crypt.h"
#include "core/settings/RegistryStorage.h"

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("\\Software\\OlvarinTest\\SQLFormatterOptions");

// The ordinals matter here, because the store holds the number and not the name: ccUpper is saved
// as "1".
enum class TTestCase { ccUnchanged, ccUpper, ccLower };

// Has members of the supported kinds, one whose default does not fit its type, and one that is
// never declared.
class TTestOptions : public TStoredOptionsBase
{
public:
    // The base constructor runs before the members below are initialised, so defaults cannot be
    // applied there. The body declares the members first and calls AfterConstruction last.
    TTestOptions(IOLStoragePtr storage, const QString &key)
        : TStoredOptionsBase(std::move(storage), key)
    {
        // The fourth argument is the name used in the store, while access by name still goes by
        // "EmptyLine". Without it the option name serves for both.
        DeclareOption(&TTestOptions::EmptyLine, QStringLiteral("EmptyLine"), true,
                      QStringLiteral("SQLFormatterEmptyLine"));
        DeclareOption(&TTestOptions::IndentSize, QStringLiteral("IndentSize"), 2);
        // The names are listed in the order of the ordinals, so position 1 has to be ccUpper. The
        // list also sets the limit: 3 is refused as an enumeration value.
        DeclareOption(&TTestOptions::KeywordCase, QStringLiteral("KeywordCase"), 0, QString(), false,
                      {QStringLiteral("ccUnchanged"), QStringLiteral("ccUpper"), QStringLiteral("ccLower")});
        DeclareOption(&TTestOptions::Broken, QStringLiteral("Broken"), true);   // a Boolean is no integer
        DeclareOption(&TTestOptions::Ratio, QStringLiteral("Ratio"), 1.5);
        DeclareOption(&TTestOptions::Title, QStringLiteral("Title"), QStringLiteral("Untitled"));
        // The default of a list is given as semicolon text and becomes the two items a and b.
        DeclareOption(&TTestOptions::Lines, QStringLiteral("Lines"), QStringLiteral("a;b"));
        // The last argument has the value enciphered on its way to the store; the member itself
        // holds clear text.
        DeclareOption(&TTestOptions::Token, QStringLiteral("Token"), QString(), QString(), true);
        AfterConstruction();
    }

    // The initial values differ from the declared defaults, such as 0 against 2 for IndentSize, so
    // a default that was not applied shows.
    bool EmptyLine = false;
    int IndentSize = 0;
    TTestCase KeywordCase = TTestCase::ccLower;
    int Broken = -1;
    double Ratio = 0;
    QString Title;
    QStringList Lines;
    QString Token;
    // Its address belongs to no option, which lets the tests see how each call by address treats
    // an unknown member.
    int Undeclared = 0;
};

class StoredOptionsTest : public ::testing::Test
{
protected:
    // Saving leaves out unchanged values, so a value left over from another test would look as if
    // it had just been saved.
    void SetUp() override { store->DeleteKey(Key); }
    void put(const QString &name, const QString &text) { store->WriteString(Key, name, text); }
    bool stored(const QString &name) { return store->ValueExists(Key, name); }
    // The fallback text tells a missing value from one stored as empty text.
    QString storedText(const QString &name) { return store->ReadString(Key, name, QStringLiteral("<none>")); }

    // The options objects share ownership of this store, so what one object saves is visible to
    // the next and to the helpers above.
    IOLStoragePtr store = std::make_shared<TRegStorage>();
};

TEST_F(StoredOptionsTest, DefaultsAreAppliedAndABadOneIsPassedOver)
{
    TTestOptions o(store, Key);
    EXPECT_TRUE(o.EmptyLine);
    EXPECT_EQ(o.IndentSize, 2);
    EXPECT_EQ(o.KeywordCase, TTestCase::ccUnchanged);
    EXPECT_EQ(o.Broken, -1);   // left as the member was initialised
    EXPECT_EQ(o.Ratio, 1.5);
    EXPECT_EQ(o.Title, QStringLiteral("Untitled"));
    EXPECT_EQ(o.Lines, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // The constructor passes over the default that does not fit, but an explicit return to the
    // defaults raises for it.
    EXPECT_THROW(o.RevertToDefaults(), EStoredOptionError);
}

TEST_F(StoredOptionsTest, BooleansLoadByTheCommonRule)
{
    struct Case { const char *text; bool value; };
    // Zero, empty text and "false" in any letter case load as false; the other texts here load as
    // true, even a word like "yes".
    const Case cases[] = {{"0", false}, {"", false}, {"False", false}, {"FALSE", false},
                          {"1", true},  {"yes", true}, {"True", true}, {"true", true}};
    for (const Case &c : cases) {
        put(QStringLiteral("SQLFormatterEmptyLine"), QString::fromLatin1(c.text));
        TTestOptions o(store, Key);
        // Starting from the opposite value means that a load which does nothing fails in every
        // row.
        o.EmptyLine = !c.value;
        o.LoadFromStorage();
        EXPECT_EQ(o.EmptyLine, c.value) << c.text;
    }
}

TEST_F(StoredOptionsTest, ABadValueSkipsOnlyItsOwnMember)
{
    put(QStringLiteral("KeywordCase"), QStringLiteral("ccUpper"));   // a member name, not the ordinal
    put(QStringLiteral("IndentSize"), QStringLiteral("four"));
    put(QStringLiteral("Title"), QStringLiteral("Loaded"));
    // The quotes keep y;z together as one item although it contains the separator.
    put(QStringLiteral("Lines"), QStringLiteral("x;\"y;z\""));
    TTestOptions o(store, Key);
    // This is not the default, so keeping the member can be told from resetting it to ccUnchanged.
    o.KeywordCase = TTestCase::ccLower;
    o.LoadFromStorage();
    EXPECT_EQ(o.KeywordCase, TTestCase::ccLower);   // kept
    EXPECT_EQ(o.IndentSize, 0);                      // letters load as 0
    EXPECT_EQ(o.Title, QStringLiteral("Loaded"));    // later members still load
    EXPECT_EQ(o.Lines, QStringList({QStringLiteral("x"), QStringLiteral("y;z")}));

    put(QStringLiteral("KeywordCase"), QStringLiteral("2"));
    o.LoadFromStorage();
    EXPECT_EQ(o.KeywordCase, TTestCase::ccLower);
    // Read as text the enumeration gives its name, read as an integer its ordinal, which is also
    // the form in the store.
    EXPECT_EQ(o.GetString(QStringLiteral("KeywordCase")), QStringLiteral("ccLower"));
    EXPECT_EQ(o.GetInteger(QStringLiteral("KeywordCase")), 2);
}

TEST_F(StoredOptionsTest, SavingKeepsOnlyChangedValues)
{
    TTestOptions o(store, Key);
    // The comparison with the default has to heed letter case, or this change would be lost on
    // saving.
    o.Title = QStringLiteral("untitled");   // differs from the default in letter case only
    o.KeywordCase = TTestCase::ccUpper;
    o.Ratio = 2.25;
    // The items cover what the stored form must protect: the separator, quotes and an empty item
    // in the middle.
    o.Lines = {QStringLiteral("with;semicolon"), QStringLiteral("say \"hi\""), QString(), QStringLiteral("plain")};
    o.SaveToStorage();
    EXPECT_FALSE(stored(QStringLiteral("SQLFormatterEmptyLine")));
    EXPECT_FALSE(stored(QStringLiteral("IndentSize")));
    EXPECT_EQ(storedText(QStringLiteral("Title")), QStringLiteral("untitled"));
    EXPECT_EQ(storedText(QStringLiteral("KeywordCase")), QStringLiteral("1"));
    EXPECT_TRUE(stored(QStringLiteral("Broken")));   // no usable default to compare with

    // A new object starts from the defaults, so the changed values it shows after loading must
    // have come from the store.
    TTestOptions back(store, Key);
    back.LoadFromStorage();
    EXPECT_EQ(back.Title, o.Title);
    EXPECT_EQ(back.KeywordCase, TTestCase::ccUpper);
    EXPECT_EQ(back.Ratio, 2.25);
    EXPECT_EQ(back.Lines, o.Lines);

}

TEST_F(StoredOptionsTest, EncipheredMembers)
{
    {
        TTestOptions o(store, Key);
        o.Token = QStringLiteral("s3cret");
        o.SaveToStorage();
    }
    const QString cipher = storedText(QStringLiteral("Token"));
    // Deciphering the raw stored text shows that the value was really enciphered, which a load
    // through the same class could not prove.
    EXPECT_EQ(DecryptString(cipher, QStringLiteral("QuillMarrow")), QStringLiteral("s3cret"));
    TTestOptions o(store, Key);
    o.LoadFromStorage();
    EXPECT_EQ(o.Token, QStringLiteral("s3cret"));

    // Text that cannot be deciphered is loaded as it stands instead of being dropped or raising an
    // error.
    put(QStringLiteral("Token"), QStringLiteral("not hex!"));   // stored in clear
    o.LoadFromStorage();
    EXPECT_EQ(o.Token, QStringLiteral("not hex!"));

    // The key is shared by the class, but an object keeps the one in force when it was built. The
    // object made here therefore still enciphers with the second key after the first has been put
    // back. Putting it back also matters for later tests in the same process.
    TStoredOptionsBase::SetStoredOptionsEncryptionKey(QStringLiteral("OtherKey123"));
    TTestOptions other(store, Key);
    TStoredOptionsBase::SetStoredOptionsEncryptionKey(QStringLiteral("QuillMarrow"));
    other.Token = QStringLiteral("x");
    other.SaveOption(QStringLiteral("Token"));
    EXPECT_EQ(DecryptString(storedText(QStringLiteral("Token")), QStringLiteral("OtherKey123")), QStringLiteral("x"));
}

TEST_F(StoredOptionsTest, SingleMembersByNameAndByAddress)
{
    TTestOptions o(store, Key);
    o.IndentSize = 4;
    // The address of the member identifies the option, so it has to be the member of this very
    // object and not a copy of its value.
    o.SaveOption(&o.IndentSize);
    EXPECT_EQ(storedText(QStringLiteral("IndentSize")), QStringLiteral("4"));
    EXPECT_EQ(o.GetOptionName(&o.IndentSize), QStringLiteral("IndentSize"));
    // Saving or loading by an unknown address does nothing, whereas GetOptionName raises for the
    // same address.
    o.SaveOption(&o.Undeclared);   // nothing
    put(QStringLiteral("Title"), QStringLiteral("One"));
    o.LoadOption(QStringLiteral("Title"));
    EXPECT_EQ(o.Title, QStringLiteral("One"));
    o.Undeclared = 5;
    o.LoadOption(&o.Undeclared);
    EXPECT_EQ(o.Undeclared, 5);

    // With neither a store nor a key, saving and loading leave everything alone: the member keeps
    // 9 and the store keeps the 4 saved above.
    TTestOptions detached(nullptr, QString());
    detached.IndentSize = 9;
    detached.SaveToStorage();
    detached.LoadFromStorage();
    EXPECT_EQ(detached.IndentSize, 9);
    EXPECT_EQ(storedText(QStringLiteral("IndentSize")), QStringLiteral("4"));
}

TEST_F(StoredOptionsTest, AccessByNameConvertsOrRaises)
{
    TTestOptions o(store, Key);
    // Text that is no integer becomes 0 without an error; the leading 12 is not used.
    o.SetString(QStringLiteral("IndentSize"), QStringLiteral("12a"));
    EXPECT_EQ(o.IndentSize, 0);
    o.SetString(QStringLiteral("EmptyLine"), QStringLiteral("abc"));
    EXPECT_TRUE(o.EmptyLine);
    o.SetInteger(QStringLiteral("KeywordCase"), 1);
    EXPECT_EQ(o.GetString(QStringLiteral("KeywordCase")), QStringLiteral("ccUpper"));
    EXPECT_EQ(o.GetString(QStringLiteral("EmptyLine")), QStringLiteral("True"));
    o.SetString(QStringLiteral("Lines"), QStringLiteral("p;q"));
    EXPECT_EQ(o.GetStringList(QStringLiteral("Lines")), QStringList({QStringLiteral("p"), QStringLiteral("q")}));
    // A text member accepts a Boolean as the word "False". Integer, floating-point and list
    // members refuse one, as the cases below show.
    o.SetBoolean(QStringLiteral("Title"), false);
    EXPECT_EQ(o.Title, QStringLiteral("False"));

    struct Case { std::function<void()> call; QString message; };
    // It has a store but an empty key, which raises on saving, unlike the object above that has
    // neither.
    TTestOptions noKey(store, QString());
    // Option names must match in letter case, so "indentsize" is not found. An enumeration can be
    // read as a name but not set by one: "ccLower" is refused and 3 lies one past the last
    // ordinal. The lambdas refer to o and noKey, so both must outlive this table.
    const Case cases[] = {
        {[&] { o.GetBoolean(QStringLiteral("IndentSize")); }, QStringLiteral("Option field [IndentSize] is not a boolean.")},
        {[&] { o.GetInteger(QStringLiteral("Title")); }, QStringLiteral("Option field [Title] is not an integer.")},
        {[&] { o.GetString(QStringLiteral("Lines")); }, QStringLiteral("Field \"Lines\" has unsupported type (tkClass)")},
        {[&] { o.GetStringList(QStringLiteral("Title")); }, QStringLiteral("Field is not a TStringList.")},
        {[&] { o.GetString(QStringLiteral("Nope")); }, QStringLiteral("Option name [Nope] not found.")},
        {[&] { o.GetString(QStringLiteral("indentsize")); }, QStringLiteral("Option name [indentsize] not found.")},
        {[&] { o.LoadOption(QString()); }, QStringLiteral("OptionName is empty.")},
        {[&] { noKey.SaveOption(QStringLiteral("Title")); }, QStringLiteral("RegKey not set.")},
        {[&] { o.GetOptionName(&o.Undeclared); }, QStringLiteral("Invalid field address passed to GetOptionName.")},
        {[&] { o.SetInteger(QStringLiteral("KeywordCase"), 3); }, QStringLiteral("Cannot convert value to enumeration.")},
        {[&] { o.SetString(QStringLiteral("KeywordCase"), QStringLiteral("ccLower")); },
         QStringLiteral("Cannot convert value to enumeration.")},
        {[&] { o.SetBoolean(QStringLiteral("IndentSize"), true); }, QStringLiteral("Cannot convert value to Integer.")},
        {[&] { o.SetBoolean(QStringLiteral("Ratio"), true); }, QStringLiteral("Cannot convert value to Float.")},
        {[&] { o.SetBoolean(QStringLiteral("Lines"), true); }, QStringLiteral("Cannot convert value to TStringList.")},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            // Reached only if the call raised nothing. It records a failure without throwing, so
            // the loop goes on with the remaining cases.
            ADD_FAILURE() << qPrintable(c.message);
        } catch (const EStoredOptionError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

} // namespace
