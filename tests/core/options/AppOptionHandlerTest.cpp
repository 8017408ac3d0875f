/*
 * Checks the program's option handler from three sides: its built-in defaults, the policies that
 * switches, registry keys and a marker file can force, and the one-time takeover of an earlier
 * version's settings. The fixture gives a test its own hive files, install folder and command
 * line, and puts the previous command line manager back at the end. Tests first arrange the hives,
 * switches and store, then call handler(), because registering, loading and policy evaluation all
 * happen inside SetupOptions. Results are read back through the handler, through forced() or
 * straight from FStore, which tells what is in memory from what was written.
 */
#include "core/options/AppOptionHandler.h"

#include "core/app/CmdLineUtils.h"
#include "core/log/Logger.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "platform/Registry.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Keys given to a storage start with a backslash; the keys the tests pass straight to Registry do
// not.
const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kOptionsKey = kRegKey + QStringLiteral("\\Options");
// forced() reports in this order, so expected lists must follow it whatever the order of the
// switches: "-nb -hwumi -no" gives NoOptions, NoBuilder, HideWebUpdateMenuItem.
const QStringList kPolicies = {
    QStringLiteral("ReadOnly"), QStringLiteral("NoPasswordSaving"), QStringLiteral("NoPasswordChanging"),
    QStringLiteral("NoOptions"), QStringLiteral("Limit"), QStringLiteral("NoBuilder"),
    QStringLiteral("HideWebUpdateMenuItem"), QStringLiteral("NoURLLaunching"),
};

// Fresh hives, a program in a folder of its own started with given switches.
class AppOptions : public ::testing::Test
{
protected:
    // Both paths are built from FDir, which works because FDir is declared, and so initialised,
    // before the two environment members.
    AppOptions()
        : FUser("OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db"))
        , FMachine("OLVARIN_HKLM", FDir + QStringLiteral("/hklm.db"))
    {
        // The folder must exist before a test can put the marker file readonly.lic into it.
        QDir().mkpath(FInstall);
        // Starts without switches, so a test that never calls start() is not affected by the
        // command line of the test runner.
        start(QString());
    }
    // Puts back the manager that was there before the test; the test's own one is returned by the
    // call and destroyed.
    ~AppOptions() override { ReplaceCLManager(std::move(FSavedCL)); }

    // Stands for a program start: the first argument is the whole command line, program name
    // included, and the second is the program's path, which places it in FInstall. Must run before
    // handler() for the switches to count.
    void start(const QString &switches)
    {
        auto previous = ReplaceCLManager(std::make_unique<TOLCLManager>(
            QStringLiteral("Skarvel2_64bit ") + switches, FInstall + QStringLiteral("/Skarvel2_64bit")));
        // A test may call start() again, as PolicySources does for its cases. Those later calls
        // get back a manager made by the fixture, which must not overwrite the one saved first.
        if (!FSavedCL)
            FSavedCL = std::move(previous);
    }

    // Without a store the handler works on FStore. SetupOptions loads at once, so stored values
    // have to be written before this call. An empty font check leads to the fallback fonts that
    // Defaults expects.
    std::unique_ptr<TAppOptionHandler> handler(IOLStoragePtr store = nullptr,
                                               TAppOptionHandler::TFontInstalled fonts = {})
    {
        auto h = std::make_unique<TAppOptionHandler>(store ? store : FStore, kRegKey, QStringLiteral("Options"),
                                                     std::move(fonts));
        h->SetupOptions();
        return h;
    }

    // The policies a handler reads as "1".
    static QStringList forced(const TBaseOptionHandler &h)
    {
        QStringList on;
        for (const QString &name : kPolicies) {
            // The comparison is exact, so a policy that holds other text, or is not registered and
            // reads as empty, is left out.
            if (h.GetOption(name) == u"1")
                on.append(name);
        }
        return on;
    }

    // The order of these members matters: FInstall and both environment values are derived from
    // FDir, and FStore comes last so that it is created with the environment already set.
    QString FDir = OLTest::makeTempDir();
    QString FInstall = FDir + QStringLiteral("/install");
    OLTest::ScopedEnv FUser;
    OLTest::ScopedEnv FMachine;
    // Filled by the first start() and handed back in the destructor.
    std::unique_ptr<TOLCLManager> FSavedCL;
    IOLStoragePtr FStore = std::make_shared<TRegStorage>();
};

// With nothing stored, the current value of an option has to equal its default, so both are
// checked against the same text.
TEST_F(AppOptions, Defaults)
{
    const auto h = handler();
    struct Case { const char *name; QString value; };
    const Case cases[] = {
        {"StartupTabs", "1"}, {"TabStyle", "Rounded sides"}, {"DisconnectTransactionAction", "Ask"},
        {"DefaultScriptDir", ""}, {"QuerySelectLimit", "-1"}, {"ColumnInfo", "Cols, PK & Indexes"},
        {"KeywordCasePastes", "Uppercase"}, {"TableCasePastes", "Unchanged"}, {"WorkspaceExtension", "KWF"},
        {"Autosave", "0"}, {"ReadOnlyFileHandling", "2"}, {"IconSize", "1"}, {"BraceBGColor", "clNone"},
        {"VersionCheckURL", ""},
        {"EditorFont2", "\"Courier New\",10,[],clWindowText,0"}, {"SpreadFont2", "Arial,10,[],clWindowText,0"},
        {"FileFilterList", R"("SQL Files (*.sql)|*.sql","Text Files (*.txt)|*.txt","All Files (*.*)|*.*")"},
    };
    for (const Case &c : cases) {
        // An unknown option also reads as empty text, so without this check the rows with an empty
        // value would pass even for options that were never registered.
        EXPECT_TRUE(h->Exists(QLatin1String(c.name))) << c.name;
        EXPECT_EQ(h->GetOptionDefault(QLatin1String(c.name)), c.value) << c.name;
        EXPECT_EQ(h->GetOption(QLatin1String(c.name)), c.value) << c.name;
    }

    QStringList memo;
    h->FillListOption(QStringLiteral("SQLBuilderMemo"), memo);
    // The default is comma-separated text; the size shows that it splits into the right number of
    // entries.
    EXPECT_EQ(memo.size(), 23);
    EXPECT_EQ(memo.mid(0, 3), (QStringList{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM")}));
    EXPECT_EQ(memo.last(), QStringLiteral("NULL"));
    // Four entries contain a space. They stay whole because the default text quotes them, as the
    // next check shows for "IS NOT NULL".
    EXPECT_EQ(memo.filter(QStringLiteral(" ")).size(), 4);
    EXPECT_TRUE(h->GetOptionDefault(QStringLiteral("SQLBuilderMemo")).contains(QStringLiteral(",\"IS NOT NULL\",")));

    QStringList functions;
    h->FillListOption(QStringLiteral("SystemFunctions"), functions);
    EXPECT_EQ(functions.size(), 129);
    // The list keeps its duplicate: both ADD_MONTHS entries are part of the 129, so removing
    // repeated names would break this check and the size above.
    EXPECT_EQ(functions.count(QStringLiteral("ADD_MONTHS")), 2);
    EXPECT_EQ(functions.first(), QStringLiteral("ABS"));
    EXPECT_EQ(functions.last(), QStringLiteral("XMLTRANSFORM"));

    // Reports both preferred families as installed, so the defaults move from Courier New to
    // Consolas and from Arial to Calibri.
    const auto withFonts = handler(nullptr, [](const QString &family) {
        return family == u"Consolas" || family == u"Calibri";
    });
    // The name is quoted here although it has no space, while Calibri below is not; the texts are
    // compared character for character.
    EXPECT_EQ(withFonts->GetOption(QStringLiteral("EditorFont2")), QStringLiteral("\"Consolas\",10,[],clWindowText,0"));
    EXPECT_EQ(withFonts->GetOption(QStringLiteral("SpreadFont2")), QStringLiteral("Calibri,10,[],clWindowText,0"));
}

// Covers both directions: what is stored overrides a default on load, and a save removes entries
// whose value equals the default instead of writing them.
TEST_F(AppOptions, StoredValuesWinAndDefaultsAreDeletedNotWritten)
{
    FStore->WriteString(kOptionsKey, QStringLiteral("EditorFont2"), QStringLiteral("Mono,12,[],clWindowText,0"));
    FStore->WriteString(kOptionsKey, QStringLiteral("TabSize"), QStringLiteral("4"));
    const auto h = handler();
    EXPECT_EQ(h->GetOption(QStringLiteral("EditorFont2")), QStringLiteral("Mono,12,[],clWindowText,0"));
    EXPECT_EQ(h->GetIntegerOption(QStringLiteral("TabSize"), 0), 4);

    // TabSize was loaded as 4. Setting it to its default, 2, makes the save delete the stored
    // entry.
    h->SetOption(QStringLiteral("TabSize"), 2);
    h->SetOption(QStringLiteral("TabStyle"), QStringLiteral("ROUNDED SIDES"));   // the default in other letters
    h->SetOption(QStringLiteral("StartupTabs"), 3);
    // This differs from the default yet does not turn up in the store, since SystemFunctions is
    // not an option that gets saved.
    h->SetOption(QStringLiteral("SystemFunctions"), QStringLiteral("ABS"));
    h->SaveToStorage(false);
    QStringList names;
    FStore->GetValueNames(kOptionsKey, names);
    // Sorted so that the check does not depend on the order in which the store lists its names.
    names.sort();
    // EditorFont2 was not touched but still differs from its default, so it stays; StartupTabs is
    // new because 3 differs from 1.
    EXPECT_EQ(names, (QStringList{QStringLiteral("EditorFont2"), QStringLiteral("StartupTabs")}));
}

// Runs one program start per row and compares the whole list of forced policies, so a source that
// forces one policy too many fails as well.
TEST_F(AppOptions, PolicySources)
{
    using Hive = Registry::Hive;
    // When dword is set, a DWORD is written and text is ignored. An empty dword means a string
    // value, so {} and 0 are different things here.
    struct Value { Hive hive; const char *key; const char *name; std::optional<quint32> dword; const char *text; };
    // The marker field says whether readonly.lic lies beside the program.
    struct Case { const char *what; QString switches; bool marker; std::vector<Value> values; QStringList on; };
    const char *skarvelSpecial = "Software\\Olvarin\\Skarvel\\Special";
    const char *special = "Software\\Olvarin\\Special";
    const char *policies = "Software\\Policies\\OlvarinSoftware\\Corvane";
    const Hive CU = Hive::CurrentUser, LM = Hive::LocalMachine;
    // The sources follow different rules. AllowEditing forces ReadOnly only as the string "0", not
    // as "false", "no" or a DWORD 0. NoPasswordSaving is forced even by "0" and NoPasswordChanging
    // by "x", whereas NoOptions accepts "1" but not "true". Limit brings NoPasswordSaving with it,
    // and ReadOnly under the policies key counts for the user but not for the machine.
    const Case cases[] = {
        {"nothing", "", false, {}, {}},
        {"AllowEditing 0 (user, product key)", "", false, {{CU, skarvelSpecial, "AllowEditing", {}, "0"}}, {"ReadOnly"}},
        {"AllowEditing false", "", false, {{CU, skarvelSpecial, "AllowEditing", {}, "false"}}, {}},
        {"AllowEditing no", "", false, {{CU, skarvelSpecial, "AllowEditing", {}, "no"}}, {}},
        {"AllowEditing DWORD 0", "", false, {{CU, skarvelSpecial, "AllowEditing", 0, nullptr}}, {}},
        {"AllowEditing 0 (machine, maker key)", "", false, {{LM, special, "AllowEditing", {}, "0"}}, {"ReadOnly"}},
        {"AllowEditing 0 under the new product's key", "", false,
         {{LM, "Software\\Olvarin\\Skarvel2\\Special", "AllowEditing", {}, "0"}}, {}},
        {"-ro", "-ro", false, {}, {"ReadOnly"}},
        {"readonly.lic", "", true, {}, {"ReadOnly"}},
        {"ReadOnly 1 under the user's policies", "", false, {{CU, policies, "ReadOnly", {}, "1"}}, {"ReadOnly"}},
        {"ReadOnly 1 under a policies key spelled apart", "", false,
         {{CU, "Software\\Policies\\Olvarin\\Software\\Corvane", "ReadOnly", {}, "1"}}, {}},
        {"ReadOnly 1 under the machine's policies", "", false, {{LM, policies, "ReadOnly", {}, "1"}}, {}},
        {"NoPasswordSaving 0", "", false, {{LM, special, "NoPasswordSaving", {}, "0"}}, {"NoPasswordSaving"}},
        {"NoPasswordChanging text", "", false, {{CU, special, "NoPasswordChanging", {}, "x"}}, {"NoPasswordChanging"}},
        {"/NPWC", "/NPWC", false, {}, {"NoPasswordChanging"}},
        {"-limit", "-limit", false, {}, {"NoPasswordSaving", "Limit"}},
        {"Limit 1 (older product)", "", false, {{LM, "Software\\Olvarin\\Corvane32\\Special", "Limit", {}, "1"}},
         {"NoPasswordSaving", "Limit"}},
        {"NoOptions 1", "", false, {{CU, special, "NoOptions", {}, "1"}}, {"NoOptions"}},
        {"NoOptions true", "", false, {{CU, special, "NoOptions", {}, "true"}}, {}},
        {"NoBuilder 1 (older product)", "", false, {{LM, "Software\\Olvarin\\Corvane\\Special", "NoBuilder", {}, "1"}},
         {"NoBuilder"}},
        {"NoBuilder 1 under the user's policies", "", false, {{CU, policies, "NoBuilder", {}, "1"}}, {"NoBuilder"}},
        {"-nb -hwumi -no", "-nb -hwumi -no", false, {}, {"NoOptions", "NoBuilder", "HideWebUpdateMenuItem"}},
        {"HideWebUpdateMenuItem 1", "", false, {{LM, special, "HideWebUpdateMenuItem", {}, "1"}},
         {"HideWebUpdateMenuItem"}},
        {"NoURLLaunching 1", "", false, {{CU, special, "NoURLLaunching", {}, "1"}}, {"NoURLLaunching"}},
    };
    const QString marker = FInstall + QStringLiteral("/readonly.lic");
    for (const Case &c : cases) {
        Registry user(Registry::hiveFile(CU), Registry::Access::ReadWrite);
        Registry machine(Registry::hiveFile(LM), Registry::Access::ReadWrite);
        // Clears both hives, since the cases share the same files and a leftover value would force
        // a policy in the next row.
        for (Registry *hive : {&user, &machine})
            hive->deleteKey(QStringLiteral("Software"));
        for (const Value &v : c.values) {
            Registry &hive = v.hive == CU ? user : machine;
            // Tests whether a DWORD was given, not whether it is non-zero, so the DWORD 0 row
            // really writes a DWORD.
            const Registry::Value value = v.dword ? Registry::Value::dword(*v.dword)
                                                  : Registry::Value::string(QString::fromLatin1(v.text));
            // A failed write has to stop the test: rows that expect no policy would otherwise pass
            // without their value being there.
            ASSERT_TRUE(hive.writeValue(QString::fromLatin1(v.key), QString::fromLatin1(v.name), value));
        }
        // All cases share one install folder, so the marker of an earlier row must go first.
        // Removing a file that is not there simply fails without harm.
        QFile::remove(marker);
        if (c.marker)
            CoreTest::writeFile(marker, "");
        start(c.switches);
        EXPECT_EQ(forced(*handler()), c.on) << c.what;
    }
}

// Policies come from switches and registry keys outside the options section, so deleting that
// section cannot lift them.
TEST_F(AppOptions, ForcedPoliciesAreNotStoredAndOutliveAReset)
{
    Registry(Registry::hiveFile(Registry::Hive::CurrentUser), Registry::Access::ReadWrite)
        .writeString(QStringLiteral("Software\\Olvarin\\Special"), QStringLiteral("NoURLLaunching"), QStringLiteral("1"));
    start(QStringLiteral("-ro -limit"));
    const auto h = handler();
    // Two switches and one registry value give four policies, because -limit also forces
    // NoPasswordSaving.
    EXPECT_EQ(forced(*h), (QStringList{QStringLiteral("ReadOnly"), QStringLiteral("NoPasswordSaving"),
                                       QStringLiteral("Limit"), QStringLiteral("NoURLLaunching")}));
    // Setting up the handler must not write anything, not even the policies it has just forced.
    EXPECT_FALSE(FStore->KeyExists(kOptionsKey));

    h->SetOption(QStringLiteral("TabSize"), 8);
    h->SaveToStorage(false);
    QStringList names;
    FStore->GetValueNames(kOptionsKey, names);
    names.sort();
    // Of the four forced policies, NoURLLaunching does reach the store on a save; the other three
    // stay out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("NoURLLaunching"), QStringLiteral("TabSize")}));

    h->ResetOptions();
    EXPECT_FALSE(FStore->KeyExists(kOptionsKey));
    EXPECT_EQ(h->GetOption(QStringLiteral("TabSize")), QStringLiteral("2"));
    // The reset evaluates the switches and the Special key again, so the same number of policies
    // is on as before.
    EXPECT_EQ(forced(*h).size(), 4);
}

// A save can leave NoURLLaunching in the options section, as the test above shows. Neither it nor
// ReadOnly may become a policy from there, or it would stay on after its real source is gone.
TEST_F(AppOptions, NoURLLaunchingIsNotReadAtStartUp)
{
    FStore->WriteString(kOptionsKey, QStringLiteral("NoURLLaunching"), QStringLiteral("1"));
    FStore->WriteString(kOptionsKey, QStringLiteral("ReadOnly"), QStringLiteral("1"));
    EXPECT_TRUE(forced(*handler()).isEmpty());
}

// No test step calls SaveToStorage here, so whatever is found under the new key was copied by the
// takeover itself.
TEST_F(AppOptions, SettingsOfTheFirstVersionAreTakenOverOnce)
{
    const QString old = QStringLiteral("\\Software\\Olvarin\\Skarvel");
    FStore->WriteString(old + QStringLiteral("\\Options"), QStringLiteral("TabSize"), QStringLiteral("8"));
    FStore->WriteString(old + QStringLiteral("\\Options"), QStringLiteral("TabStyle"), QStringLiteral("Slanted sides"));
    FStore->WriteString(old + QStringLiteral("\\Login"), QStringLiteral("LastProfile"), QStringLiteral("dev"));
    FStore->WriteString(old + QStringLiteral("\\ShortCuts"), QStringLiteral("Run"), QStringLiteral("120"));
    FStore->WriteString(old + QStringLiteral("\\SQLFormatterOptions"), QStringLiteral("Indent"), QStringLiteral("4"));
    // A subkey that the takeover does not know; it must stay behind.
    FStore->WriteString(old + QStringLiteral("\\Unlisted"), QStringLiteral("X"), QStringLiteral("1"));
    // Already present under the new key. The takeover has to add to this subkey, not replace it.
    FStore->WriteString(kRegKey + QStringLiteral("\\ShortCuts"), QStringLiteral("Kept"), QStringLiteral("1"));

    const QString logDir = OLTest::makeTempDir();
    // The log is directed to a folder of its own so that its messages can show how often the
    // takeover ran.
    StartDebugLogging(logDir, QStringLiteral("Skarvel2_Debug"), QStringLiteral(".txt"));
    {
        const auto first = handler();
        // Reading 8 and not the default 2 proves that the copying comes before the options are
        // loaded.
        EXPECT_EQ(first->GetOption(QStringLiteral("TabSize")), QStringLiteral("8"));
        EXPECT_EQ(first->RegKey(), kRegKey);
    }
    EXPECT_EQ(FStore->ReadString(kOptionsKey, QStringLiteral("TabStyle"), QString()), QStringLiteral("Slanted sides"));
    EXPECT_EQ(FStore->ReadString(kRegKey + QStringLiteral("\\Login"), QStringLiteral("LastProfile"), QString()),
              QStringLiteral("dev"));
    EXPECT_EQ(FStore->ReadString(kRegKey + QStringLiteral("\\ShortCuts"), QStringLiteral("Run"), QString()),
              QStringLiteral("120"));
    EXPECT_EQ(FStore->ReadString(kRegKey + QStringLiteral("\\ShortCuts"), QStringLiteral("Kept"), QString()),
              QStringLiteral("1"));
    EXPECT_EQ(FStore->ReadString(kRegKey + QStringLiteral("\\SQLFormatterOptions"), QStringLiteral("Indent"), QString()),
              QStringLiteral("4"));
    EXPECT_FALSE(FStore->KeyExists(kRegKey + QStringLiteral("\\Unlisted")));

    // The new "Login" key exists now: a second start reads its own options.
    FStore->WriteString(old + QStringLiteral("\\Options"), QStringLiteral("TabSize"), QStringLiteral("9"));
    // The old key now says 9, so a repeated takeover would show up as 9 here.
    EXPECT_EQ(handler()->GetOption(QStringLiteral("TabSize")), QStringLiteral("8"));
    // Logging is ended before the file is read below.
    FinalizeLogging();

    const QStringList files = QDir(logDir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QStringList messages;
    // The first 24 characters of a line are a prefix and are cut off. Shorter pieces, such as the
    // empty one after the last line break, are skipped.
    for (const QString &line : QString::fromUtf8(CoreTest::fileBytes(logDir + u'/' + files[0])).split(QStringLiteral("\r\n"))) {
        if (line.size() > 24)
            messages.append(line.mid(24));
    }
    const QStringList once = {QStringLiteral("Reading Skarvel 1.x options."), QStringLiteral("Reading reg options."),
                              QStringLiteral("Reading Additional settings."),
                              QStringLiteral("Done reading Additional settings.")};
    // Two starts log 4 + 3 messages: the second one lacks the first message, about the 1.x
    // options, and repeats the rest.
    EXPECT_EQ(messages, once + once.mid(1));
}

// The old settings are in the registry while the handler works on a SQLite store. The takeover
// must then write to neither of them, and TabSize keeps its default.
TEST_F(AppOptions, APortableStoreTakesNothingOver)
{
    const QString old = QStringLiteral("\\Software\\Olvarin\\Skarvel");
    FStore->WriteString(old + QStringLiteral("\\Options"), QStringLiteral("TabSize"), QStringLiteral("8"));
    FStore->WriteString(old + QStringLiteral("\\Login"), QStringLiteral("LastProfile"), QStringLiteral("dev"));
    const auto sqlite = std::make_shared<TSQLiteStorage>(OLTest::makeTempDir(), QStringLiteral("OlvarinSkarvel2"));
    EXPECT_EQ(handler(sqlite)->GetOption(QStringLiteral("TabSize")), QStringLiteral("2"));
    EXPECT_FALSE(sqlite->KeyExists(kRegKey + QStringLiteral("\\Login")));
    EXPECT_FALSE(FStore->KeyExists(kRegKey + QStringLiteral("\\Login")));
}

// The program-wide handler is owned by the setter's side once it is moved in.
TEST_F(AppOptions, TheProgramsHandler)
{
    EXPECT_EQ(GetAppOptionHandler(), nullptr);
    auto h = handler();
    // Taken before the move, which leaves h empty; it serves only for comparing addresses.
    TAppOptionHandler *raw = h.get();
    SetAppOptionHandler(std::move(h));
    EXPECT_EQ(GetAppOptionHandler(), raw);
    // Passing null clears the global again, so that a later test also starts without a handler.
    SetAppOptionHandler(nullptr);
    EXPECT_EQ(GetAppOptionHandler(), nullptr);
}

} // namespace
