/*
 * Exercises the base option handler with options that a test picks itself, covering registration,
 * typed reading, change flags, saving, resetting and a store that is missing or locked.
 * TTestHandler turns a list of OptionSpec into registered options and then loads them. The fixture
 * empties the application key before a test and looks into the store directly, bypassing the
 * handler, so memory and storage can be told apart. Making a second handler on the same store
 * plays the part of the next program start.
 */
#include "core/options/BaseOptionHandler.h"

#include "core/settings/RegistryStorage.h"
#include "tests/support/HelperProcess.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

const QString AppKey = QStringLiteral("\\Software\\OlvarinTest\\Handler");
const QString Section = QStringLiteral("Options");
const QString SectionKey = AppKey + QStringLiteral("\\Options");

// One call of AddOption in data form. With just a name and a default, the option is loaded and
// saved under its own name as plain text.
struct OptionSpec
{
    OptionSpec(QString n, QString d, bool l = true, bool s = true, QString alt = {}, QString key = {})
        : name(std::move(n)), defaultValue(std::move(d)), load(l), store(s), altKeyName(std::move(alt)),
          encryptionKey(std::move(key))
    {
    }
    QString name, defaultValue;
    // Independent switches: load lets a stored value replace the default, store lets a save write
    // the option.
    bool load, store;
    // With altKeyName the option is kept in the store under that name instead of its own; with
    // encryptionKey its stored text is enciphered.
    QString altKeyName, encryptionKey;
};

// A handler whose options a test chooses; SetupOptions registers and loads them.
class TTestHandler : public TBaseOptionHandler
{
public:
    // Registers nothing yet: the handler has no options until SetupOptions is called, which
    // makeHandler() does.
    TTestHandler(IOLStoragePtr storage, std::vector<OptionSpec> specs)
        : TBaseOptionHandler(std::move(storage), AppKey, Section)
        , FSpecs(std::move(specs))
    {
    }
    // Leaves the handler without a store, for the test that expects store access to fail.
    TTestHandler() = default;

    // ResetOptions runs this again, which is why the specs are kept as a member and not used up
    // here.
    void SetupOptions() override
    {
        for (const OptionSpec &s : FSpecs)
            AddOption(s.name, s.defaultValue, QString(), s.load, s.store, s.altKeyName, s.encryptionKey);
        // Has to follow the registration, because loading fills options the handler already knows.
        LoadFromStorage();
    }
    using TBaseOptionHandler::AddOption;

    std::vector<OptionSpec> FSpecs;
};

class OptionHandlerTest : public ::testing::Test
{
protected:
    // The store outlives a single test, so entries left by an earlier one would be loaded as if
    // the user had saved them.
    void SetUp() override { store->DeleteKey(AppKey); }

    // Returns a handler that is already loaded, so anything a test wants it to find must be in the
    // store beforehand.
    std::unique_ptr<TTestHandler> makeHandler(std::vector<OptionSpec> specs = defaultSpecs())
    {
        auto h = std::make_unique<TTestHandler>(store, std::move(specs));
        h->SetupOptions();
        return h;
    }

    // A mix for the save rules: a text default, a number, a flag that is on, an empty default, and
    // SystemFunctions, which is neither loaded nor saved.
    static std::vector<OptionSpec> defaultSpecs()
    {
        return {{QStringLiteral("KeywordCasePastes"), QStringLiteral("Uppercase")},
                {QStringLiteral("TabSize"), QStringLiteral("2")},
                {QStringLiteral("UseSpaces"), QStringLiteral("1")},
                {QStringLiteral("NullText"), QString()},
                {QStringLiteral("SystemFunctions"), QStringLiteral("ABS,ACOS"), false, false}};
    }

    bool stored(const QString &name) { return store->ValueExists(SectionKey, name); }
    // The fallback text makes a missing entry distinguishable from one stored as empty.
    QString storedText(const QString &name) { return store->ReadString(SectionKey, name, QStringLiteral("<none>")); }

    IOLStoragePtr store = std::make_shared<TRegStorage>();
};

// Names are matched without regard to case, so "TABSIZE" is the TabSize registered before. The
// second call must change neither the default nor the load and store flags.
TEST_F(OptionHandlerTest, TheFirstRegistrationOfANameStands)
{
    auto h = makeHandler();
    h->AddOption(QStringLiteral("TABSIZE"), QStringLiteral("8"), QString(), false, false);
    EXPECT_TRUE(h->Exists(QStringLiteral("tabsize")));
    EXPECT_EQ(h->GetOptionDefault(QStringLiteral("TabSize")), QStringLiteral("2"));
    // Uses a third spelling; the value still ends up in the store under the registered one.
    h->SetOption(QStringLiteral("tabSIZE"), 4);
    h->SaveToStorage(false);
    EXPECT_EQ(storedText(QStringLiteral("TabSize")), QStringLiteral("4"));   // still loaded and stored
    EXPECT_FALSE(h->Exists(QStringLiteral("Unknown")));
    // Reading an unknown name is allowed and gives empty text.
    EXPECT_EQ(h->GetOption(QStringLiteral("Unknown")), QString());
}

// Checks the store between two handlers, then lets the second one load what the first one saved.
TEST_F(OptionHandlerTest, SaveAndLoadRoundTripAndDefaultsAreDeleted)
{
    {
        auto h = makeHandler();
        h->SetOption(QStringLiteral("KeywordCasePastes"), QStringLiteral("uppercase"));   // the default but for case
        h->SetOption(QStringLiteral("TabSize"), 4);
        h->SetOption(QStringLiteral("UseSpaces"), false);
        h->SetOption(QStringLiteral("NullText"), QStringLiteral("(null)"));
        // Changes the value in memory only, since the option is registered with store off. The
        // next handler shows the default again.
        h->SetOption(QStringLiteral("SystemFunctions"), QStringLiteral("X"));
        h->SaveToStorage(false);
    }
    EXPECT_FALSE(stored(QStringLiteral("KeywordCasePastes")));
    EXPECT_FALSE(stored(QStringLiteral("SystemFunctions")));
    // The boolean is stored as "0"; it is written at all because it differs from the default "1".
    EXPECT_EQ(storedText(QStringLiteral("UseSpaces")), QStringLiteral("0"));

    auto h = makeHandler();
    // The spelling "uppercase" was never stored, so the default comes back with its own capital
    // letter.
    EXPECT_EQ(h->GetOption(QStringLiteral("KeywordCasePastes")), QStringLiteral("Uppercase"));
    EXPECT_EQ(h->GetIntegerOption(QStringLiteral("TabSize"), 0), 4);
    EXPECT_FALSE(h->GetBooleanOption(QStringLiteral("UseSpaces")));
    EXPECT_EQ(h->GetOption(QStringLiteral("NullText")), QStringLiteral("(null)"));
    EXPECT_EQ(h->GetOption(QStringLiteral("SystemFunctions")), QStringLiteral("ABS,ACOS"));

    // A value no longer stored reads back as the default.
    store->DeleteValue(SectionKey, QStringLiteral("TabSize"));
    // Loading again also resets: TabSize held 4 in memory and falls back to 2 once its entry is
    // gone.
    h->LoadFromStorage();
    EXPECT_EQ(h->GetOption(QStringLiteral("TabSize")), QStringLiteral("2"));
}

// Keeps apart the flag of a single option and the flag of the whole handler, and checks the force
// and SaveNow arguments of SetOption.
TEST_F(OptionHandlerTest, SetOptionFlagsAndSingleWrites)
{
    auto h = makeHandler();
    h->SetOption(QStringLiteral("TabSize"), QStringLiteral("2"));   // the same text
    EXPECT_FALSE(h->Modified());
    EXPECT_FALSE(h->GetOptionModifiedFlag(QStringLiteral("TabSize")));
    // Forcing marks the option as changed although its text stays "2".
    h->SetOption(QStringLiteral("TabSize"), QStringLiteral("2"), true);   // forced
    EXPECT_TRUE(h->Modified());
    EXPECT_TRUE(h->GetOptionModifiedFlag(QStringLiteral("TabSize")));
    h->ClearAllModifiedFlags();
    EXPECT_FALSE(h->GetOptionModifiedFlag(QStringLiteral("TabSize")));
    EXPECT_TRUE(h->Modified());   // the handler's own flag stays

    // SaveNow writes even an unchanged value: here the stale stored text goes.
    store->WriteString(SectionKey, QStringLiteral("UseSpaces"), QStringLiteral("stale"));
    // The value is "1" before and after, which is also the default, so writing it means deleting
    // the entry.
    h->SetOption(QStringLiteral("UseSpaces"), true, false, true);
    EXPECT_FALSE(stored(QStringLiteral("UseSpaces")));
    // Writes this one option at once, with no SaveToStorage call.
    h->SetOption(QStringLiteral("NullText"), QStringLiteral("-"), false, true);
    EXPECT_EQ(storedText(QStringLiteral("NullText")), QStringLiteral("-"));

    // Setting an unregistered name neither creates an option nor writes an entry, even when forced
    // and saved at once.
    h->SetOption(QStringLiteral("Unregistered"), QStringLiteral("x"), true, true);
    EXPECT_FALSE(stored(QStringLiteral("Unregistered")));
    EXPECT_FALSE(h->Exists(QStringLiteral("Unregistered")));
}

// Whether to save is decided for the handler as a whole, not option by option.
TEST_F(OptionHandlerTest, SaveOnlyIfModified)
{
    auto h = makeHandler();
    // Written behind the handler's back; in memory TabSize is still 2.
    store->WriteString(SectionKey, QStringLiteral("TabSize"), QStringLiteral("9"));
    h->SaveToStorage(true);   // nothing changed in memory: the store is left alone
    EXPECT_EQ(storedText(QStringLiteral("TabSize")), QStringLiteral("9"));
    h->SetOption(QStringLiteral("NullText"), QStringLiteral("n/a"));
    h->SaveToStorage(true);
    // One changed option is enough to save them all. TabSize is at its default in memory, so its
    // stored 9 is deleted although nobody changed it here.
    EXPECT_FALSE(stored(QStringLiteral("TabSize")));
    EXPECT_EQ(storedText(QStringLiteral("NullText")), QStringLiteral("n/a"));
}

// Text that does not fit the requested type yields a fallback value, not an exception.
TEST_F(OptionHandlerTest, TypedGettersNeverRaise)
{
    auto h = makeHandler({{QStringLiteral("V"), QString()}});
    // Sets the text and returns the handler, so that the getter can be called in the same
    // expression. The pointer stays owned by h.
    const auto with = [&h](const QString &text) {
        h->SetOption(QStringLiteral("V"), text);
        return h.get();
    };
    struct BoolCase { const char *text; bool value; };
    // Only empty text, "0" and "false" in either case shown count as false. "no" is true, and so
    // is " 0", because the text is not trimmed.
    for (const BoolCase &c : {BoolCase{"", false}, {"0", false}, {"FALSE", false}, {"false", false},
                              {"1", true}, {"yes", true}, {"no", true}, {" 0", true}})
        EXPECT_EQ(with(QString::fromLatin1(c.text))->GetBooleanOption(QStringLiteral("V")), c.value) << c.text;

    struct IntCase { const char *text; int value; };
    // The whole text has to be a number, otherwise the caller's default 7 is returned, as for
    // "12a". A leading $ marks hexadecimal: $1F is 16 + 15 = 31.
    for (const IntCase &c : {IntCase{"", 7}, {"abc", 7}, {"12a", 7}, {"12", 12}, {"-3", -3}, {"$1F", 31}})
        EXPECT_EQ(with(QString::fromLatin1(c.text))->GetIntegerOption(QStringLiteral("V"), 7), c.value) << c.text;

    struct ColorCase { const char *text; TColor value; };
    // Blue sits in the third byte from the right, so $00FF0000 is clBlue while 255 is full red.
    // Unknown names, empty text and numbers too large for a colour, such as 99999999999, give 0.
    for (const ColorCase &c : {ColorCase{"255", 255}, {"clRed", clRed}, {"clMaroon", clMaroon}, {"$00FF0000", clBlue},
                               {"clNone", clNone}, {"nonsense", 0}, {"", 0}, {"99999999999", 0}})
        EXPECT_EQ(with(QString::fromLatin1(c.text))->GetColorOption(QStringLiteral("V")), c.value) << c.text;

    struct StyleCase { const char *text; TFontStyles value; };
    // Numbers act as bit sets, 1 for bold and 2 for italic, so 3 means both. Names are
    // case-sensitive: "bold" gives no style.
    for (const StyleCase &c : {StyleCase{"Bold", fsBold}, {"1", fsBold}, {"Italic", fsItalic}, {"2", fsItalic},
                               {"Bold Italic", fsBold | fsItalic}, {"3", fsBold | fsItalic}, {"Normal", 0},
                               {"bold", 0}, {"", 0}})
        EXPECT_EQ(with(QString::fromLatin1(c.text))->GetFontStyleOption(QStringLiteral("V")), c.value) << c.text;

    // Entries lose their surrounding blanks and quotes and are joined without a separator at the
    // end.
    EXPECT_EQ(with(QStringLiteral(" a , b ,\"c d\""))->GetMultiLineOptionWithSep(QStringLiteral("V"), QStringLiteral("; ")),
              QStringLiteral("a; b; c d"));
    EXPECT_EQ(with(QString())->GetMultiLineOptionWithSep(QStringLiteral("V"), QStringLiteral("; ")), QString());
    // Starts with an entry to show that filling replaces the list and does not append to it.
    QStringList list{QStringLiteral("old")};
    with(QStringLiteral("\"SQL Files (*.sql)|*.sql\",\"All Files (*.*)|*.*\""))->FillListOption(QStringLiteral("V"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("SQL Files (*.sql)|*.sql"), QStringLiteral("All Files (*.*)|*.*")}));
    // The default is empty, so the list is emptied even though the current value has two entries.
    h->FillListOptionDefault(QStringLiteral("V"), list);
    EXPECT_TRUE(list.isEmpty());
}

// A font option is applied part by part onto a given font; parts that are missing from the text
// leave that font as it was.
TEST_F(OptionHandlerTest, FontFromOption)
{
    auto h = makeHandler({{QStringLiteral("EditorFont2"), QStringLiteral("\"Consolas\",10,[],clWindowText,0")}});
    struct Case { QString text; TFontDesc result; };
    // Differs from the expected results where it matters, so an untouched field can be told from
    // one that was set.
    const TFontDesc start{QStringLiteral("Arial"), 9, fsUnderline, clRed, 1};
    // The first text has no colour or charset, and its style list is quoted because it contains a
    // comma; the new styles replace the underline. In the second, "big" is not a number: the name
    // before it is applied, but the size stays 9 and the style after it is ignored. The third sets
    // every part, with [] clearing the style.
    const Case cases[] = {
        {QStringLiteral("\"Courier New\",12,\"[fsBold,fsItalic]\""),
         {QStringLiteral("Courier New"), 12, fsBold | fsItalic, clRed, 1}},   // colour and charset untouched
        {QStringLiteral("Mono,big,[fsBold]"), {QStringLiteral("Mono"), 9, fsUnderline, clRed, 1}},
        {QStringLiteral("\"Consolas\",10,[],clWindowText,0"), {QStringLiteral("Consolas"), 10, 0, clWindowText, 0}},
    };
    for (const Case &c : cases) {
        h->SetOption(QStringLiteral("EditorFont2"), c.text);
        TFontDesc font = start;
        int calls = 0;
        h->SetFontFromOption(QStringLiteral("EditorFont2"), font, [&calls] { ++calls; });
        EXPECT_EQ(font, c.result) << qPrintable(c.text);
        // The callback runs exactly once per call, even when the text could be applied only in
        // part.
        EXPECT_EQ(calls, 1) << qPrintable(c.text);
    }
}

// Reset works on the key as a whole and not on the known options, so the unregistered Orphan entry
// goes too.
TEST_F(OptionHandlerTest, ResetDeletesTheWholeSection)
{
    auto h = makeHandler();
    h->SetOption(QStringLiteral("TabSize"), 8);
    h->SaveToStorage(false);
    store->WriteString(SectionKey, QStringLiteral("Orphan"), QStringLiteral("x"));
    h->ResetOptions();
    EXPECT_FALSE(store->KeyExists(SectionKey));
    EXPECT_EQ(h->GetOption(QStringLiteral("TabSize")), QStringLiteral("2"));
    // The options themselves survive the reset; only their values return to the defaults.
    EXPECT_TRUE(h->Exists(QStringLiteral("UseSpaces")));
}

// The first handler writes, the second reads back with the same alternative name and the same key.
TEST_F(OptionHandlerTest, AlternativeNamesAndEncipheredValues)
{
    {
        auto h = makeHandler({{QStringLiteral("Tab"), QStringLiteral("2"), true, true, QStringLiteral("TabWidth")},
                              {QStringLiteral("Secret"), QString(), true, true, QString(), QStringLiteral("K7Q2M9X4T1B8Z")}});
        h->SetOption(QStringLiteral("Tab"), 3, false, true);   // a single write uses the same name as saves
        EXPECT_EQ(storedText(QStringLiteral("TabWidth")), QStringLiteral("3"));
        EXPECT_FALSE(stored(QStringLiteral("Tab")));
        h->SetOption(QStringLiteral("Secret"), QStringLiteral("hunter2"));
        h->SaveToStorage(false);
        const QString cipher = storedText(QStringLiteral("Secret"));
        EXPECT_NE(cipher, QStringLiteral("hunter2"));
        // The text has 7 characters, so the stored form is expected to be 2 * (8 + 7) = 30
        // characters long.
        EXPECT_EQ(cipher.size(), 2 * (8 + 7));
    }
    auto h = makeHandler({{QStringLiteral("Tab"), QStringLiteral("2"), true, true, QStringLiteral("TabWidth")},
                          {QStringLiteral("Secret"), QString(), true, true, QString(), QStringLiteral("K7Q2M9X4T1B8Z")},
                          {QStringLiteral("Other"), QStringLiteral("plain default"), true, true, QString(),
                           QStringLiteral("key")}});
    EXPECT_EQ(h->GetOption(QStringLiteral("Tab")), QStringLiteral("3"));
    EXPECT_EQ(h->GetOption(QStringLiteral("Secret")), QStringLiteral("hunter2"));
    EXPECT_EQ(h->GetOption(QStringLiteral("Other")), QStringLiteral("plain default"));   // nothing stored: not deciphered
}

// Registering options works without a store; the calls listed below must all raise the same
// assertion.
TEST_F(OptionHandlerTest, AHandlerWithoutStoreFailsOnStoreAccess)
{
    TTestHandler bare;
    bare.AddOption(QStringLiteral("A"), QStringLiteral("1"));
    const std::function<void()> calls[] = {
        [&] { bare.LoadFromStorage(); },
        [&] { bare.SaveToStorage(false); },
        [&] { bare.WriteSingleOptionToStorage(QStringLiteral("A")); },
        [&] { bare.ResetOptions(); },   // nothing to delete; SetupOptions then loads
    };
    for (const auto &call : calls) {
        try {
            call();
            // Reached only when the call returned normally, which is the failure this loop looks
            // for.
            ADD_FAILURE();
        } catch (const EAssertionFailed &e) {
            EXPECT_EQ(e.message(), QStringLiteral("BaseOptionHandler not initialized."));
        }
    }
    try {
        TTestHandler bad(store, {});
        // A key must not end in a backslash. The handler was built with a valid key, so the
        // assertion can only come from this call.
        bad.SetRegKey(QStringLiteral("\\Software\\X\\"));
        ADD_FAILURE();
    } catch (const EAssertionFailed &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Options RegKey can not end with a \\ char."));
    }
}

// Slow: the whole load waits its full 10 s for a lock another program holds.
TEST_F(OptionHandlerTest, ALockedStoreLeavesOptionsAloneAndLosesNoChange)
{
    {
        auto first = makeHandler();
        first->SetOption(QStringLiteral("TabSize"), 6);
        first->SaveToStorage(false);
    }
    auto h = makeHandler();
    // Changed in memory only: the store still holds 6 for TabSize and nothing for NullText.
    h->SetOption(QStringLiteral("TabSize"), 3);
    h->SetOption(QStringLiteral("NullText"), QStringLiteral("in memory"));

    OLTest::HelperProcess holder({QStringLiteral("lock"), QStringLiteral("OlvarinRegWrite"), QStringLiteral("0")});
    // Waits until the other process reports the lock; loading earlier could succeed and make the
    // test meaningless.
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
    QElapsedTimer waited;
    waited.start();
    h->LoadFromStorage();
    // Asks for a little less than the full wait, to leave room for timer inaccuracy.
    EXPECT_GE(waited.elapsed(), 9000);
    // A load that went through would have brought back the stored 6.
    EXPECT_EQ(h->GetOption(QStringLiteral("TabSize")), QStringLiteral("3"));
    EXPECT_EQ(h->GetOption(QStringLiteral("NullText")), QStringLiteral("in memory"));

    holder.send(QStringLiteral("release"));
    // The write below needs the lock, so the test first waits for the confirmation that it is
    // free.
    ASSERT_EQ(holder.nextLine(), QStringLiteral("released"));
    // Another program changes a value meanwhile.
    store->WriteString(SectionKey, QStringLiteral("UseSpaces"), QStringLiteral("0"));
    // The load was skipped: the save writes what was changed in this run and
    // reads the rest, so neither the user's changes nor the stored values of
    // options left alone are lost.
    h->SaveToStorage(true);
    EXPECT_EQ(storedText(QStringLiteral("TabSize")), QStringLiteral("3"));
    EXPECT_EQ(storedText(QStringLiteral("NullText")), QStringLiteral("in memory"));
    // In memory UseSpaces was still "1", its default, so an ordinary save would have deleted the
    // other program's "0".
    EXPECT_EQ(storedText(QStringLiteral("UseSpaces")), QStringLiteral("0"));
    // The save also brought the foreign value into memory, as this option had not been changed in
    // this run.
    EXPECT_EQ(h->GetOption(QStringLiteral("UseSpaces")), QStringLiteral("0"));
    EXPECT_EQ(h->GetOption(QStringLiteral("TabSize")), QStringLiteral("3"));

    // Later saves write every option again.
    h->SetOption(QStringLiteral("TabSize"), 2);
    h->SaveToStorage(false);
    EXPECT_FALSE(stored(QStringLiteral("TabSize")));   // back at its default
    // Stays because memory now holds "0", which differs from the default; this save no longer has
    // to read anything back.
    EXPECT_EQ(storedText(QStringLiteral("UseSpaces")), QStringLiteral("0"));
    holder.send(QStringLiteral("quit"));
    EXPECT_EQ(holder.waitForExit(), 0);
}

} // namespace
