/*
 * Checks where export options get their values: the TExportOptions constructor, the defaults a
 * handler registers, and text saved in a settings store. StoreFixture makes stores in a temporary
 * folder and handlers that have already run SetupOptions. Values travel from SetOption through
 * SaveToStorage into the store, then through a second handler into the fields of TExportOptions.
 * The last two tests cover the handler shared by the whole program, which has to be cleared after
 * use, and the fixed texts of the export formats.
 */
#include "export/ExportOptionHandler.h"
#include "export/ExportOptions.h"

#include "core/io/EncodingMngr.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "grid/DataGridUtils.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kSection = QStringLiteral("Export Options");
// The handler takes key and section separately, while direct store calls need the joined path. The
// section text is spelled out again here, so a change to kSection must be made here too, or the
// store checks would look under another key than the handler uses.
const QString kSectionKey = kRegKey + QStringLiteral("\\Export Options");

// A fresh settings store of each kind.
class StoreFixture
{
public:
    IOLStoragePtr registry() { return std::make_shared<TRegStorage>(); }
    // The database goes into the folder given here, while the registry store above is made without
    // a path.
    IOLStoragePtr sqlite() { return std::make_shared<TSQLiteStorage>(FDir, QStringLiteral("OlvarinSkarvel2")); }

    std::unique_ptr<TExportOptionHandler> handler(const IOLStoragePtr &store)
    {
        // The store is shared, not owned alone. Two handlers made over the same pointer therefore
        // see the same saved values, which the round trip needs.
        auto h = std::make_unique<TExportOptionHandler>(store, kRegKey, kSection);
        h->SetupOptions();
        return h;
    }

private:
    // Has to stay the first member: members are initialised in declaration order, and the two
    // variables below build their paths from it.
    QString FDir = OLTest::makeTempDir();
    OLTest::ScopedEnv FUser{"OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db")};
    OLTest::ScopedEnv FMachine{"OLVARIN_HKLM", FDir + QStringLiteral("/hklm.db")};
};

} // namespace

TEST(ExportOptions, ConstructorDefaults)
{
    const TExportOptions o;
    EXPECT_TRUE(o.Filename.isEmpty());
    EXPECT_EQ(o.GridRangeInfo, nullptr);
    EXPECT_EQ(o.RequestedEncoding, TEncoding::UTF8());
    EXPECT_FALSE(o.DebugMode);
    EXPECT_EQ(o.CurrentExportFormat, TExportOptions::efCSV);
    EXPECT_EQ(o.DataToExport, 0);
    EXPECT_TRUE(o.IncludeColumnHeaders);
    // Differs on purpose from the tab that the handler registers. Later tests use this difference
    // to tell whether a load took place: a comma means the constructor's value is still there.
    EXPECT_EQ(o.FieldDelimiter, ",");
    EXPECT_EQ(o.RecordDelimiter, "\r\n");
    EXPECT_EQ(o.FieldQualifier, "\"");
    EXPECT_FALSE(o.AlwaysQualifyFields);
    EXPECT_FALSE(o.CSVUseSemiColon);
    // True here but registered as "0", so a load from an untouched store turns it off.
    EXPECT_TRUE(o.HTMLUseGridAlignment);
    EXPECT_TRUE(o.HTMLTableBorder);
    EXPECT_TRUE(o.HTMLPageTitle.isEmpty());
    EXPECT_EQ(o.HTMLVerticalAlignment, hvaoDefault);
    EXPECT_TRUE(o.HTMLStyleSheet.isEmpty());
    // Empty until a load, which brings the registered "DataTable"; XMLRowSetName goes to "DATA" in
    // the same way.
    EXPECT_TRUE(o.HTMLTableClassName.isEmpty());
    EXPECT_TRUE(o.XMLRowSetName.isEmpty());
    EXPECT_TRUE(o.SpreadTemplateFileName.isEmpty());
    EXPECT_TRUE(o.SpreadWorksheetName.isEmpty());
    EXPECT_FALSE(o.SpreadExportEmptyStringsAsNull);
    EXPECT_FALSE(o.SpreadForceCellByCellTransferMethod);
    EXPECT_EQ(o.SpreadStartCell, "A1");
    EXPECT_EQ(o.SpreadIncludeSQL, isNone);
    EXPECT_FALSE(o.SpreadCloseApplication);
    EXPECT_TRUE(o.SpreadFileOverwriteWarning);
    EXPECT_TRUE(o.InsertTableName.isEmpty());
    EXPECT_FALSE(o.InsertUppercaseKeywords);
    EXPECT_FALSE(o.InsertUseDefaultForNull);
    EXPECT_EQ(o.SpecificRangeStartColumn, 0);
    EXPECT_EQ(o.SpecificRangeStartRow, 0);
    EXPECT_EQ(o.SpecificRangeEndRow, 0);
    EXPECT_EQ(o.SpecificRangeEndColumn, 0);
}

TEST(ExportOptions, RegisteredInOrder)
{
    // Name and default text of the registered options. Booleans are "0" or "1" and enumerations
    // are their number. Names beginning with Spreadsheet belong to fields beginning with Spread,
    // so SpreadsheetStartCell fills SpreadStartCell.
    const QList<QPair<QString, QString>> expected = {
        {"IncludeColumnHeaders", "1"},
        {"FieldDelimiter", "\t"},
        {"RecordDelimiter", "\r\n"},
        {"FieldQualifier", "\""},
        {"AlwaysQualifyFields", "0"},
        {"CSVUseSemiColon", "0"},
        {"HTMLUseGridAlignment", "0"},
        {"HTMLTableBorder", "1"},
        {"HTMLPageTitle", ""},
        {"HTMLVerticalAlignment", "0"},
        {"HTMLStyleSheet", ""},
        {"HTMLTableClassName", "DataTable"},
        {"XMLRowSetName", "DATA"},
        {"SpreadsheetTemplateFileName", ""},
        {"SpreadsheetWorksheetName", ""},
        {"SpreadsheetExportEmptyStringsAsNull", "0"},
        {"SpreadsheetForceCellByCellTransferMethod", "0"},
        {"SpreadsheetStartCell", "A1"},
        {"SpreadsheetIncludeSQL", "0"},
        {"InsertUppercaseKeywords", "0"},
        {"InsertUseDefaultForNull", "0"},
    };
    // List equality compares position by position, so a moved entry fails as much as a changed
    // default.
    EXPECT_EQ(ExportOptionDefaults(), expected);

    StoreFixture stores;
    // Nothing has been written to this store, so GetOption has to answer with the default for the
    // names in the list.
    const auto h = stores.handler(stores.registry());
    for (const auto &[name, defaultValue] : expected) {
        EXPECT_TRUE(h->Exists(name)) << name.toStdString();
        EXPECT_EQ(h->GetOptionDefault(name), defaultValue) << name.toStdString();
        EXPECT_EQ(h->GetOption(name), defaultValue) << name.toStdString();
    }
    // TExportOptions has a field for both of these, but they are not stored options: a load cannot
    // bring them a saved value.
    EXPECT_FALSE(h->Exists("InsertTableName"));
    EXPECT_FALSE(h->Exists("SpreadsheetCloseApplication"));
}

TEST(ExportOptions, LoadedFromUntouchedStore)
{
    StoreFixture stores;
    const auto h = stores.handler(stores.registry());
    TExportOptions o;
    TGridRangeInfo range;
    // These five fields have no stored option. They get values other than the constructor's, so
    // that a load which reset them would be noticed.
    o.Filename = "/tmp/keep.csv";
    o.GridRangeInfo = &range;
    o.RequestedEncoding = TEncoding::Unicode();
    o.InsertTableName = "keep";
    o.CurrentExportFormat = TExportOptions::efXML;
    o.LoadExportOptionsFromRegistry(*h);

    EXPECT_TRUE(o.IncludeColumnHeaders);
    // The constructor's comma gave way to a tab although the store is empty: a load applies the
    // registered default rather than skipping options without a saved value.
    EXPECT_EQ(o.FieldDelimiter, "\t");
    EXPECT_EQ(o.RecordDelimiter, "\r\n");
    EXPECT_EQ(o.FieldQualifier, "\"");
    EXPECT_FALSE(o.HTMLUseGridAlignment);
    EXPECT_TRUE(o.HTMLTableBorder);
    EXPECT_EQ(o.HTMLTableClassName, "DataTable");
    EXPECT_EQ(o.XMLRowSetName, "DATA");
    EXPECT_EQ(o.SpreadStartCell, "A1");
    EXPECT_EQ(o.SpreadIncludeSQL, isNone);
    EXPECT_EQ(o.HTMLVerticalAlignment, hvaoDefault);
    // Not stored options: untouched.
    EXPECT_EQ(o.Filename, "/tmp/keep.csv");
    // Compared by address: the options still point at the caller's own range object.
    EXPECT_EQ(o.GridRangeInfo, &range);
    EXPECT_EQ(o.RequestedEncoding, TEncoding::Unicode());
    EXPECT_EQ(o.InsertTableName, "keep");
    EXPECT_EQ(o.CurrentExportFormat, TExportOptions::efXML);
}

TEST(ExportOptions, RoundTripThroughEachStore)
{
    // A value other than the default for every option; the record delimiter
    // is kept as the characters themselves, the qualifier as "none".
    const QList<QPair<QString, QString>> changed = {
        {"IncludeColumnHeaders", "0"},
        {"FieldDelimiter", "|;|"},
        {"RecordDelimiter", "\n"},
        {"FieldQualifier", ""},
        {"AlwaysQualifyFields", "1"},
        {"CSVUseSemiColon", "1"},
        {"HTMLUseGridAlignment", "1"},
        {"HTMLTableBorder", "0"},
        {"HTMLPageTitle", "Q3 <b>Sales</b>"},
        {"HTMLVerticalAlignment", "3"},
        {"HTMLStyleSheet", "site.css"},
        {"HTMLTableClassName", ""},
        {"XMLRowSetName", "ORDERS"},
        {"SpreadsheetTemplateFileName", "/home/u/t.xlsx"},
        {"SpreadsheetWorksheetName", "Data"},
        {"SpreadsheetExportEmptyStringsAsNull", "1"},
        {"SpreadsheetForceCellByCellTransferMethod", "1"},
        {"SpreadsheetStartCell", "$C$5"},
        {"SpreadsheetIncludeSQL", "2"},
        {"InsertUppercaseKeywords", "1"},
        {"InsertUseDefaultForNull", "1"},
    };
    // The same number of entries as the registered list. A new option needs a row in both lists
    // and a higher count here, or its round trip would go untested.
    ASSERT_EQ(changed.size(), 21);
    StoreFixture stores;
    // Both stores run through the same steps, so a difference in how they keep empty text, line
    // ends or markup shows up as a failure in one pass.
    for (const IOLStoragePtr &store : {stores.registry(), stores.sqlite()}) {
        const auto first = stores.handler(store);
        for (const auto &[name, value] : changed)
            first->SetOption(name, value);
        first->SaveToStorage(false);

        // A new handler over the same store: what it returns has to come from the saved values,
        // not from the memory of the first one.
        const auto second = stores.handler(store);
        for (const auto &[name, value] : changed) {
            // Also holds for the options changed to empty text, such as FieldQualifier. An empty
            // value must be stored as a value, because a missing one would bring back the default
            // quote character.
            EXPECT_TRUE(store->ValueExists(kSectionKey, name)) << name.toStdString();
            EXPECT_EQ(second->GetOption(name), value) << name.toStdString();
        }

        TExportOptions o;
        o.LoadExportOptionsFromRegistry(*second);
        EXPECT_FALSE(o.IncludeColumnHeaders);
        EXPECT_EQ(o.FieldDelimiter, "|;|");
        EXPECT_EQ(o.RecordDelimiter, "\n");
        EXPECT_EQ(o.FieldQualifier, "") << "an empty qualifier is the user's choice of none";
        EXPECT_TRUE(o.AlwaysQualifyFields);
        EXPECT_TRUE(o.CSVUseSemiColon);
        EXPECT_TRUE(o.HTMLUseGridAlignment);
        EXPECT_FALSE(o.HTMLTableBorder);
        EXPECT_EQ(o.HTMLPageTitle, "Q3 <b>Sales</b>");
        // Stored as "3". The field started at hvaoDefault, so the number really was converted.
        EXPECT_EQ(o.HTMLVerticalAlignment, hvaoBottom);
        EXPECT_EQ(o.HTMLStyleSheet, "site.css");
        // The cleared name stays empty and does not fall back to "DataTable".
        EXPECT_EQ(o.HTMLTableClassName, "");
        EXPECT_EQ(o.XMLRowSetName, "ORDERS");
        EXPECT_EQ(o.SpreadTemplateFileName, "/home/u/t.xlsx");
        EXPECT_EQ(o.SpreadWorksheetName, "Data");
        EXPECT_TRUE(o.SpreadExportEmptyStringsAsNull);
        EXPECT_TRUE(o.SpreadForceCellByCellTransferMethod);
        EXPECT_EQ(o.SpreadStartCell, "$C$5");
        EXPECT_EQ(o.SpreadIncludeSQL, isBelowData);
        EXPECT_TRUE(o.InsertUppercaseKeywords);
        EXPECT_TRUE(o.InsertUseDefaultForNull);

        // Back at their defaults, the values leave the store.
        for (const auto &[name, defaultValue] : ExportOptionDefaults())
            second->SetOption(name, defaultValue);
        second->SaveToStorage(false);
        // The existence check above showed that these names were in the store, so their absence
        // now proves that saving a default removes the entry.
        for (const auto &[name, defaultValue] : ExportOptionDefaults())
            EXPECT_FALSE(store->ValueExists(kSectionKey, name)) << name.toStdString();
    }
}

TEST(ExportOptions, BadStoredNumbersFallBack)
{
    struct Case
    {
        QString vAlign;
        QString includeSQL;
        THTMLVAlignOption alignAfter;   // the field was hvaoBottom before loading
        TIncludeSQLOption includeAfter;
    };
    // The two options treat bad text differently. With "5" and "7" the alignment keeps the
    // hvaoBottom it had before, while the SQL option drops its isAboveData and becomes isNone.
    // Text that is no number and negative numbers take the same paths. The first and last rows are
    // valid and show that good numbers still replace both starting values.
    const Case cases[] = {
        {"2", "3", hvaoMiddle, isNextSheet},
        {"5", "7", hvaoBottom, isNone},
        {"x", "x", hvaoBottom, isNone},
        {"-1", "-1", hvaoBottom, isNone},
        {"0", "1", hvaoDefault, isAboveData},
    };
    StoreFixture stores;
    const IOLStoragePtr store = stores.registry();
    for (const Case &c : cases) {
        // Written straight to the store, past the handler, as a damaged or hand-edited setting
        // would be.
        store->WriteString(kSectionKey, "HTMLVerticalAlignment", c.vAlign);
        store->WriteString(kSectionKey, "SpreadsheetIncludeSQL", c.includeSQL);
        // Made after the writes and anew for each case, so that it sees this case's text and not
        // the values of the case before.
        const auto h = stores.handler(store);
        TExportOptions o;
        // Both starting values differ from the constructor's. Otherwise a kept field and a field
        // reset to its default would look the same.
        o.HTMLVerticalAlignment = hvaoBottom;
        o.SpreadIncludeSQL = isAboveData;
        o.LoadExportOptionsFromRegistry(*h);
        EXPECT_EQ(o.HTMLVerticalAlignment, c.alignAfter) << c.vAlign.toStdString();
        EXPECT_EQ(o.SpreadIncludeSQL, c.includeAfter) << c.includeSQL.toStdString();
    }
}

TEST(ExportOptions, ProgramHandler)
{
    StoreFixture stores;
    TExportOptions o;
    // The handler is shared by the whole program, so the test clears it first instead of relying
    // on what ran before.
    SetExportOptionHandler(nullptr);
    o.LoadExportOptionsFromRegistry();   // no handler yet: nothing changes
    EXPECT_EQ(o.FieldDelimiter, ",");

    auto h = stores.handler(stores.registry());
    // Not saved to the store: the load below has to take the value from the handler itself.
    h->SetOption("XMLRowSetName", "ROWS");
    // Ownership moves to the program, and h is empty from here on.
    SetExportOptionHandler(std::move(h));
    o.LoadExportOptionsFromRegistry();
    EXPECT_EQ(o.FieldDelimiter, "\t");
    EXPECT_EQ(o.XMLRowSetName, "ROWS");
    // Without this the handler would outlive the fixture, whose folder and variables end with this
    // scope, and later tests would find it still set.
    SetExportOptionHandler(nullptr);
}

TEST(ExportOptions, FormatTables)
{
    using F = TExportOptions;
    // The page name is not unique: efExcel, efCalc and efDirectExcel share "Excel Options". The
    // first two have neither extension nor filter. A filter is made of label and pattern pairs
    // split by bars, so efDirectExcel offers two file types, the first matching its default
    // extension.
    const struct
    {
        TExportOptions::TExportFormat format;
        TExportFormatInfo info;
    } cases[] = {
        {F::efCSV, {"CSV", "CSV", "CSV Options", "csv", "Comma Delimited (CSV) (*.csv)|*.csv"}},
        {F::efDelimited, {"Custom Delimited", "Custom", "Delimited Options", "txt", "Tab Delimited (*.txt)|*.txt"}},
        {F::efHTML, {"HTML", "HTML", "HTML Options", "html", "HTML (*.html)|*.html"}},
        {F::efXML, {"XML", "XML", "XML Options", "xml", "XML (*.xml)|*.xml"}},
        {F::efExcel, {"Excel", "Excel", "Excel Options", "", ""}},
        {F::efCalc, {"Calc (OpenOffice/LibreOffice)", "Calc", "Excel Options", "", ""}},
        {F::efDirectExcel,
         {"Excel File (Excel not needed)", "Excel File", "Excel Options", "xlsx",
          "Excel Workbook (*.xlsx)|*.xlsx|Excel 97-2003 Workbook (*.xls)|*.xls"}},
        {F::efInsertStmts,
         {"Insert Statements", "Insert Script", "Insert Statements Options", "sql",
          "Insert Statements (*.sql) | *.sql"}},
    };
    for (const auto &c : cases) {
        // Compared field by field, so that a failure tells which text differs.
        const TExportFormatInfo &info = ExportFormatInfo(c.format);
        EXPECT_EQ(info.DisplayName, c.info.DisplayName);
        EXPECT_EQ(info.TreeName, c.info.TreeName);
        EXPECT_EQ(info.PageName, c.info.PageName);
        EXPECT_EQ(info.DefaultExtension, c.info.DefaultExtension);
        EXPECT_EQ(info.Filter, c.info.Filter);
    }
}
