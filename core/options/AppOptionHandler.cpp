/*
 * Fills the option map of TBaseOptionHandler from a fixed table, loads the stored texts over the
 * defaults and then lays the policies on top, each policy being an ordinary option whose value "1"
 * means in force. SetupOptions drives this sequence, and ResetOptions of the base class runs it
 * again on an emptied map, so the policy sources are looked at anew each time. The steps depend on
 * their order, since loads, saves and SetOption reach registered names only. One handler is held
 * for the whole program and is reached through GetAppOptionHandler and replaced through
 * SetAppOptionHandler.
 */
#include "core/options/AppOptionHandler.h"

#include "core/app/CmdLineUtils.h"
#include "core/settings/KeyPath.h"
#include "core/log/Logger.h"
#include "core/settings/OptionsTranvex.h"
#include "core/settings/RegistryUtils.h"

#include <QFileInfo>

namespace {

// Built on the first call, so it can be used during the construction of other statics without
// depending on their order across source files.
std::unique_ptr<TAppOptionHandler> &theHandler()
{
    static std::unique_ptr<TAppOptionHandler> handler;
    return handler;
}

// Has no trailing backslash, because SetRegKey raises EAssertionFailed for a key that ends with
// one; the subkeys are appended with their own separator.
const QString kOldRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel");

// A comma text of three items, quoted because they contain spaces; within an item "|" parts the
// label from its pattern.
const char *const kFileFilterList =
    R"("SQL Files (*.sql)|*.sql","Text Files (*.txt)|*.txt","All Files (*.*)|*.*")";

// The two literals are joined without anything between them, so the comma after LIKE at the end of
// the first piece is what keeps it apart from "ORDER BY".
const char *const kSQLBuilderMemo =
    R"(SELECT,*,FROM,WHERE,DISTINCT,AND,OR,COUNT(*),"IS NOT NULL","IS NULL",DELETE,=,UPDATE,LIKE,)"
    R"("ORDER BY",HAVING,"GROUP BY",SET,INSERT,INTO,VALUES,BETWEEN,NULL)";

// Each piece but the last must end with a comma: without it the last name of one line and the
// first of the next would fuse into a single item.
const char *const kSystemFunctions =
    "ABS,ACOS,ADD_MONTHS,ADD_MONTHS,ASCII,ASCIISTR,ATAN,ATAN2,BFILENAME,BIN_TO_NUM,BITAND,CAST,CEIL,"
    "CHARTOROWID,CHR,COALESCE,COMPOSE,CONCAT,CONVERT,COS,COSH,CURRENT_DATE,CURRENT_TIMESTAMP,DBTIMEZONE,"
    "DECODE,DECOMPOSE,DEPTH,DUMP,EMPTY_BLOB,EMPTY_CLOB,EXISTNODE,EXP,EXTRACT,EXTRACTVALUE,FLOOR,FROM_TZ,"
    "GREATEST,HEXTORAW,INITCAP,INSTR,INSTRB,LAST_DAY,LEAST,LENGTH,LENGTHB,LN,LOCALTIMESTAMP,LOG,LOWER,"
    "LPAD,LTRIM,MOD,MONTHS_BETWEEN,NEW_TIME,NEXT_DAY,NLS_CHARSET_DECL_LEN,NLS_CHARSET_ID,"
    "NLS_CHARSET_NAME,NLS_INITCAP,NLS_LOWER,NLS_UPPER,NLSSORT,NULLIF,NUMTODSINTERVAL,NUMTOYMINTERVAL,"
    "NVL,NVL2,PATH,POWER,RAWTOHEX,RAWTONHEX,REPLACE,ROUND,ROWIDTOCHAR,ROWIDTONCHAR,RPAD,RTRIM,"
    "SESSIONTIMEZONE,SIGN,SIN,SINH,SOUNDEX,SQRT,SUBSTR,SYS_CONNECT_BY_PATH,SYS_CONTEXT,SYS_DBURIGEN,"
    "SYS_EXTRACT_UTC,SYS_GUID,SYS_TYPE_ID,SYS_XMLAGG,SYS_XMLGEN,SYSDATE,SYSTIMESTAMP,TAN,TANH,TO_CHAR,"
    "TO_CLOB,TO_DATE,TO_DSINTERVAL,TO_LOB,TO_MULTI_BYTE,TO_NCHAR,TO_NCLOB,TO_NUMBER,TO_SINGLE_BYTE,"
    "TO_TIMESTAMP,TO_TIMESTAMP_TZ,TO_YMINTERVAL,TRANSLATE,TREAT,TRIM,TRUNC,TZ_OFFSET,UID,UNISTR,"
    "UPDATEXML,UPPER,USER,USERENV,VSIZE,WIDTH_BUCKET,XMLAGG,XMLCOLATTVAL,XMLCONCAT,XMLELEMENT,XMLFOREST,"
    "XMLSEQUENCE,XMLTRANSFORM";

// The application options in their order; the two font defaults are filled in
// by SetupOptions.
struct OptionDefault
{
    const char *name;
    // Null only where SetupOptions works out the text at run time.
    const char *defaultValue;
};

// A name that occurs twice, even in another letter case, would keep its first row, since AddOption
// ignores later registrations. The row order does not affect loads and saves, which walk the map
// sorted by upper-cased name.
const OptionDefault kOptions[] = {
    {"StartupTabs", "1"},
    {"TabStyle", "Rounded sides"},
    {"TabsOnTop", "1"},
    {"InsertNewTabs", "1"},
    {"ShowTabsStacked", "0"},
    {"ShowTabIcons", "1"},
    {"TabViewSideBySide", "0"},
    {"DisconnectTransactionAction", "Ask"},
    {"ScanForVarsDefault", "1"},
    {"PromptForBindVars", "0"},
    {"DefaultScriptDir", ""},
    {"DefaultSpoolDir", ""},
    {"EditorFont2", nullptr},
    {"TabSize", "2"},
    {"UseSpaces", "1"},
    {"ScanOnOpen", "0"},
    {"AutoIndent", "1"},
    {"AllowCursorPastEOL", "0"},
    {"EditorPercent", "35"},
    {"UseTypingPopup", "0"},
    {"TypingPopupDelay", "500"},
    {"EnhancedHomeKey", "0"},
    {"ShowBookmarks", "0"},
    {"ShowLineNumbers", "0"},
    {"ShowChangeTracker", "0"},
    {"ShowIndentGuides", "0"},
    {"ShowSpecialChars", "0"},
    {"WordMultiHighlight", "1"},
    {"AllowTextDragging", "0"},
    {"UseSyntaxHighlighting", "1"},
    {"KeyWordStyle", "Bold"},
    {"SHKeyWordColor", "clMaroon"},
    {"CommentStyle", "Italic"},
    {"SHCommentColor", "clGreen"},
    {"StringStyle", "Normal"},
    {"SHStringColor", "clBlue"},
    {"DarkKeywordsColor", "clSkyBlue"},
    {"DarkCommentsColor", "clMoneyGreen"},
    {"DarkStringsColor", "clCream"},
    {"BraceHighlighting", "1"},
    {"BraceFGColor", "clFuchsia"},
    {"BraceBGColor", "clNone"},
    {"AddedKeywords", ""},
    {"SpreadFont2", nullptr},
    {"AutoSize", "2"},
    {"NullText", ""},
    {"QuerySelectLimit", "-1"},
    {"ShowSortButtons", "1"},
    {"ShowCellEllipses", "1"},
    {"ClearSpreadOnScript", "0"},
    {"AutoAlign", "1"},
    {"DataGridRetainData", "0"},
    {"DataGridRetainDataSize", "100"},
    {"DefaultDataDateFormat", ""},
    {"DefaultDataTimeFormat", ""},
    {"ShowURLsInBrowser", "0"},
    {"DgLaunchBlobDocs", "0"},
    {"IncrementalFetch", "0"},
    {"FetchBlobs", "0"},
    {"ZCacheLobs", "0"},
    {"RememberSQLBuilderOpen", "0"},
    {"SmartFormatPastes", "1"},
    {"SingleClickPaste", "0"},
    {"MoveFocusOnPaste", "0"},
    {"KeywordCasePastes", "Uppercase"},
    {"TableCasePastes", "Unchanged"},
    {"AddEntToCols", "0"},
    {"ColumnInfo", "Cols, PK & Indexes"},
    {"SbUseSchema", "0"},
    {"SbUseAlias", "0"},
    {"SbShowSys", "0"},
    {"SbShowSql", "0"},
    {"SbShowCommentsAsHints", "1"},
    {"UseMetaManager", "0"},
    {"AutoGoMode", "1"},
    {"FavAsDefault", "0"},
    {"FavoritesRoot", ""},
    {"FavoritesFilters", "SQL"},
    {"AllowNonSelect", "0"},
    {"MaxMRUFiles", "20"},
    {"SortTabMenu", "1"},
    {"FileFilterList", kFileFilterList},
    {"FilterDefaultSpinner", "1"},
    {"FilterFileExtension", "sql"},
    {"WorkspaceExtension", "KWF"},
    {"KeepAlive", "0"},
    {"Autosave", "0"},
    {"AutoSaveDir", ""},
    {"DisableShiftEnterHotkey", "1"},
    {"HideBeforeAfterSQL", "0"},
    {"SaveWorkspaceLinks", "0"},
    {"WorkspaceSaveFinal", "1"},
    {"ReadOnlyFileHandling", "2"},
    {"SQLBuilderMemo", kSQLBuilderMemo},
    {"SystemFunctions", kSystemFunctions},
    {"UseNullForExcelBlanks", "0"},
    {"DefaultExcelTemplate", ""},
    {"DefaultOOCalcTemplate", ""},
    {"IconSize", "1"},
    // The version page of the web check (http or https); empty: no check.
    {"VersionCheckURL", ""},
};
// Adding or removing a row stops the build until this number is changed too, so an accidental loss
// of a row is noticed.
static_assert(std::size(kOptions) == 100);

// One registry value that can force a policy.
struct PolicyValue
{
    Registry::Hive hive;
    const char *key;         // relative to the hive
    const char *name;
    // IsOne and IsZero compare the whole text, so "01" or "true" satisfies neither; NotEmpty
    // accepts any text, even "0".
    enum Test { IsOne, IsZero, NotEmpty } test;
};

// One restriction with its sources. A single source is enough to force it, and no source can
// cancel another.
struct Policy
{
    const char *option;
    const char *switchName;  // null: none
    bool marker;             // "readonly.lic" beside the program
    // Handed to AddOption as both the load and the store flag. With false, whole loads and saves
    // pass the option by, so a restriction forced in one run is not carried into the next through
    // the store.
    bool stored;
    std::vector<PolicyValue> values;
};

constexpr Registry::Hive HKLM = Registry::Hive::LocalMachine;
constexpr Registry::Hive HKCU = Registry::Hive::CurrentUser;
constexpr const char *kSpecial = "Software\\Olvarin\\Special";
constexpr const char *kPolicies = "Software\\Policies\\OlvarinSoftware\\Corvane";

// Both hives, machine first, for one value under one key.
std::vector<PolicyValue> bothHives(const char *key, const char *name, PolicyValue::Test test)
{
    return {{HKLM, key, name, test}, {HKCU, key, name, test}};
}

// The fold over the comma operator appends the lists in argument order, so the keys are tested in
// the order in which the table names them.
template<class... Lists>
std::vector<PolicyValue> join(Lists... lists)
{
    std::vector<PolicyValue> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

// The table is built once and then shared by reference. Its order matters to
// ApplyRestrictionOptions, where "Limit" also sets an option registered by an earlier row.
const std::vector<Policy> &policies()
{
    using T = PolicyValue;
    static const std::vector<Policy> list = {
        {"ReadOnly", "ro", true, false,
         {{HKCU, "Software\\Olvarin\\Skarvel\\Special", "AllowEditing", T::IsZero},
          {HKLM, "Software\\Olvarin\\Skarvel\\Special", "AllowEditing", T::IsZero},
          {HKCU, kSpecial, "AllowEditing", T::IsZero},
          {HKLM, kSpecial, "AllowEditing", T::IsZero},
          {HKCU, kPolicies, "ReadOnly", T::IsOne}}},
        {"NoPasswordSaving", "npws", false, false, bothHives(kSpecial, "NoPasswordSaving", T::NotEmpty)},
        {"NoPasswordChanging", "npwc", false, false, bothHives(kSpecial, "NoPasswordChanging", T::NotEmpty)},
        {"NoOptions", "no", false, false,
         join(bothHives("Software\\Olvarin\\Corvane32\\Special", "NoOptions", T::IsOne),
              bothHives(kSpecial, "NoOptions", T::IsOne))},
        {"Limit", "limit", false, false,
         join(bothHives("Software\\Olvarin\\Corvane32\\Special", "Limit", T::IsOne),
              bothHives(kSpecial, "Limit", T::IsOne))},
        {"NoBuilder", "nb", false, false,
         join(bothHives("Software\\Olvarin\\Corvane\\Special", "NoBuilder", T::IsOne),
              std::vector<PolicyValue>{{HKCU, kPolicies, "NoBuilder", T::IsOne}})},
        {"HideWebUpdateMenuItem", "hwumi", false, false, bothHives(kSpecial, "HideWebUpdateMenuItem", T::IsOne)},
        {"NoURLLaunching", nullptr, false, true, bothHives(kSpecial, "NoURLLaunching", T::IsOne)},
    };
    return list;
}

// A missing value fails each of the three tests: it reads as "1" for IsZero and as empty text for
// the other two. Absence therefore never forces a policy.
bool holds(const PolicyValue &v)
{
    const QString key = QString::fromLatin1(v.key);
    const QString name = QString::fromLatin1(v.name);
    // A missing AllowEditing allows editing.
    const QString missing = v.test == PolicyValue::IsZero ? QStringLiteral("1") : QString();
    // On Windows a 32-bit process is redirected to its own view of HKLM\Software, while
    // HKCU\Software is shared by both views; the machine hive therefore has its own read function.
    const QString text = v.hive == HKLM ? ReadRegistryString64(v.hive, key, name, missing)
                                        : ReadRegistryString(v.hive, key, name, missing);
    switch (v.test) {
    case PolicyValue::IsOne: return text == u"1";
    case PolicyValue::IsZero: return text == u"0";
    case PolicyValue::NotEmpty: return !text.isEmpty();
    }
    return false;
}

// Asks the switch first, then the marker file, then the registry values, and stops at the first
// that applies, so the registry is read only when the other two have not settled the matter.
bool inForce(const Policy &policy)
{
    try {
        // The null test comes first because a policy such as NoURLLaunching has no switch to look
        // up.
        if (policy.switchName && CLManager().CLParamExists(QLatin1String(policy.switchName)))
            return true;
        // The file name is appended as it is, so MyExePath has to end with a path separator for
        // the file to be found beside the program.
        if (policy.marker && QFileInfo::exists(CLManager().MyExePath + QStringLiteral("readonly.lic")))
            return true;
        for (const PolicyValue &value : policy.values) {
            if (holds(value))
                return true;
        }
    } catch (const std::exception &) {
        // A source that cannot be read forces nothing.
    }
    return false;
}

} // namespace

TAppOptionHandler::TAppOptionHandler(IOLStoragePtr storage, const QString &appRegKey,
                                     const QString &appOptionsRegSection, TFontInstalled fontInstalled)
    : TBaseOptionHandler(std::move(storage), appRegKey, appOptionsRegSection)
    , FFontInstalled(std::move(fontInstalled))
{
}

// Registration comes first because LoadFromStorage only visits registered options, and migration
// precedes the normal load so that the load reads what was just carried over. The policies come
// last, so that the load cannot replace a value they force.
void TAppOptionHandler::SetupOptions()
{
    // Calling an empty std::function would throw, so without a callback each font counts as not
    // installed and the defaults become Courier New and Arial.
    const auto installed = [this](const char *family) {
        return FFontInstalled && FFontInstalled(QString::fromLatin1(family));
    };
    for (const OptionDefault &o : kOptions) {
        const QString name = QString::fromLatin1(o.name);
        // A null pointer gives a null QString here, which the two font branches below replace
        // before registration.
        QString defaultValue = QString::fromUtf8(o.defaultValue);
        if (name == u"EditorFont2") {
            defaultValue = installed("Consolas") ? QStringLiteral("\"Consolas\",10,[],clWindowText,0")
                                                 : QStringLiteral("\"Courier New\",10,[],clWindowText,0");
        } else if (name == u"SpreadFont2") {
            defaultValue = installed("Calibri") ? QStringLiteral("Calibri,10,[],clWindowText,0")
                                                : QStringLiteral("Arial,10,[],clWindowText,0");
        }
        // "SystemFunctions" is left out of whole loads and saves, so the list compiled in above
        // applies even if the store holds another one.
        const bool kept = name != u"SystemFunctions";
        AddOption(name, defaultValue, QString(), kept, kept);
    }

    // The old options are sought under a registry path, so other kinds of store skip this. The
    // null test lets a handler without a store get as far as LoadFromStorage, which raises the
    // framework's own error.
    if (Storage() && Storage()->GetSource() == TStorageSource::rsWinRegistry)
        MigrateVersion1Options();

    LogDebug(QStringLiteral("Reading reg options."));
    LoadFromStorage();

    LogDebug(QStringLiteral("Reading Additional settings."));
    ApplyRestrictionOptions();
    LogDebug(QStringLiteral("Done reading Additional settings."));
}

// Carries the old options over by pointing the handler at the old key, loading, pointing it back
// and saving; the remaining sections are copied value by value. The options must already be
// registered, as the load and save only handle those.
void TAppOptionHandler::MigrateVersion1Options()
{
    try {
        IOLStorage &store = *Storage();
        // Both conditions are needed: without an old "Login" there is nothing to take over, and
        // with a new one the old values would overwrite settings already in use.
        if (!store.KeyExists(kOldRegKey + QStringLiteral("\\Login"))
            || store.KeyExists(JoinKeyPath(RegKey(), QStringLiteral("Login"))))
            return;
        LogDebug(QStringLiteral("Reading Skarvel 1.x options."));
        const QString newKey = RegKey();
        // Only the path changes; the section name and the options in memory stay, which is what
        // lets the values read under one key be saved under the other.
        SetRegKey(kOldRegKey);
        try {
            LoadFromStorage();
        } catch (...) {
            // Without this a failed load would leave the handler on the old key, and each later
            // load and save would go there.
            SetRegKey(newKey);
            throw;
        }
        SetRegKey(newKey);
        // Must be false: loading sets no Modified flag, so a save limited to modified options
        // could return without writing. An old TabSize of "4" is written under the new key, while
        // "2" equals the default and is left out.
        SaveToStorage(false);
        // "Login" is the section tested above. A failure in one of the three sections before it
        // leaves the new "Login" missing, so the next start tries again. The section of the
        // application options is not listed because the save has already written it.
        for (const char *section : {"Aliaslists", "TranvexOptions", "LangCopy", "Login", "MRUFiles", "ShortCuts",
                                    "SQLFormatterOptions"}) {
            const QString name = QString::fromLatin1(section);
            CopyStorageKeyValues(store, store, JoinKeyPath(kOldRegKey, name), JoinKeyPath(newKey, name), {});
        }
    } catch (const std::exception &) {
        // Start-up goes on with the options as they are; once the new "Login"
        // key exists the migration is not tried again.
    }
}

// Registers each policy at "0" whether or not it is in force, so that getters and Exists know the
// name, and then raises those in force to "1".
void TAppOptionHandler::ApplyRestrictionOptions()
{
    for (const Policy &policy : policies()) {
        const QString name = QString::fromLatin1(policy.option);
        // Has to come before SetOption, which ignores unregistered names.
        AddOption(name, QStringLiteral("0"), QString(), policy.stored, policy.stored);
        if (!inForce(policy))
            continue;
        // Nothing is saved at once, because a single write does not look at the store flag and
        // would put the forced "1" into the store. The call also sets the handler's Modified flag,
        // so a later SaveToStorage(true) does write.
        SetOption(name, QStringLiteral("1"), true, false);
        // Works because NoPasswordSaving stands before Limit in the table. If Limit came first,
        // this call would find no such option and do nothing, and the later row would register it
        // at "0".
        if (name == u"Limit")
            SetOption(QStringLiteral("NoPasswordSaving"), QStringLiteral("1"), true, false);
    }
}

TAppOptionHandler *GetAppOptionHandler()
{
    // The handler keeps its owner here; the pointer is good only until SetAppOptionHandler puts
    // another in its place and the old one is destroyed.
    return theHandler().get();
}

bool RetainGridDataOnDisconnect()
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    // False as well while no handler is set or the option is not registered, since an unknown name
    // reads as empty text.
    return options && options->GetBooleanOption(QStringLiteral("DataGridRetainData"));
}

std::unique_ptr<TAppOptionHandler> SetAppOptionHandler(std::unique_ptr<TAppOptionHandler> handler)
{
    // After the swap the parameter holds the former handler, which passes to the caller; dropping
    // the result destroys it. Passing null leaves the program without a handler.
    std::swap(theHandler(), handler);
    return handler;
}
