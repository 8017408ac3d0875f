/*
 * Checks the display settings kept for columns and the translation of format masks.
 * AddColumnSetting finds or creates the object for a column and sets one kind of setting from its
 * text; GetColumnSettings hands back that same object, so a pointer taken once shows later
 * changes. Lookup settings are the special case: they parse a whole command and report how much of
 * it was understood. Clearing works at three levels: one kind, one column, or everything.
 */
#include "sql/vars/VarMgr.h"

#include "tests/sql_vars/VarsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using VarsTest::errorOf;

// A number mask is rewritten character by character: in L999G990D00 the L becomes a quoted dollar
// sign, 9 becomes #, G a comma, D a point, and 0 stays, which gives "$"###,##0.00. A leading ~ or
// BG_, in any case, is cut off and the rest is passed on as written, so ~999 stays 999 instead of
// turning into ###.
TEST(FormatMask, TranslatesNumberFormatsAndPassesOthersThrough)
{
    const struct
    {
        const char *mask, *format;
    } cases[] = {
        {"999,999", "###,###"},
        {"L999G990D00", "\"$\"###,##0.00"},
        {"$9,999.99", "\"$\"#,###.##"},
        {"U999", "\"$\"###"},
        {"99.9EEEE", "##.#E+"},
        {"99.9eeee", "##.#E+"},
        {"099", "0##"},
        {"fm999mi", "###"},                 // other letters are dropped
        {"999DATE", "###"},
        {"~999", "999"},
        {"~dd-mon", "dd-mon"},
        {"A20", "A20"},
        {"dd-mon-yyyy", "dd-mon-yyyy"},
        {"BG_x", "x"},
        {"bg_#,##0.0", "#,##0.0"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslateFormatMask(QString::fromUtf8(c.mask)), QString::fromUtf8(c.format)) << c.mask;
}

TEST(ColumnSettings, PlainKindsStoreTheirValue)
{
    TVarManager vars;
    // The quotes go first and then the blanks inside them, leaving Total. The kinds set in this
    // test each return 1.
    EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("amount"), csHeading, QStringLiteral("\" Total \"")), 1);
    EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("AMOUNT"), csFormat, QStringLiteral("999G999D00")), 1);
    EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("amount"), csJustify, QStringLiteral("right")), 1);
    EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("amount"), csAlias, QStringLiteral("amt")), 1);
    EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("amount"), csNullText, QStringLiteral("\"-\"")), 1);
    EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("amount"), csBlobEdit, QStringLiteral("on")), 1);
    EXPECT_EQ(vars.ColumnSettingsList.Count(), 1);

    // Safe to keep during the calls below, because a further setting updates this object in place.
    const TColSettingsObj *s = vars.GetColumnSettings(QStringLiteral("Amount"));
    ASSERT_NE(s, nullptr);
    // The spelling of the first call stays, although a later one used AMOUNT.
    EXPECT_EQ(s->FName, QStringLiteral("amount"));
    EXPECT_EQ(s->FHeading, QStringLiteral("Total"));
    // The argument is the fallback for a column without a heading; here a heading is set, so it is
    // ignored.
    EXPECT_EQ(s->GetHeading(QStringLiteral("AMOUNT")), QStringLiteral("Total"));
    EXPECT_EQ(s->FFormat, QStringLiteral("###,###.00"));
    EXPECT_EQ(s->FJustify, QStringLiteral("R"));
    EXPECT_EQ(s->GetAlignment(taLeftJustify), taRightJustify);
    EXPECT_EQ(s->FAlias, QStringLiteral("amt"));
    EXPECT_EQ(s->FNullText, QStringLiteral("-"));
    EXPECT_TRUE(s->FBlobEdit);
    EXPECT_TRUE(s->FOn);

    vars.AddColumnSetting(QStringLiteral("amount"), csOnOff, QStringLiteral("off"));
    EXPECT_FALSE(s->FOn);
    vars.AddColumnSetting(QStringLiteral("amount"), csOnOff, QStringLiteral("ON"));
    EXPECT_TRUE(s->FOn);

    // A setting without a column name is refused with an error rather than a zero result.
    EXPECT_EQ(errorOf([&] { vars.AddColumnSetting(QString(), csHeading, QStringLiteral("x")); }),
              QStringLiteral("Column property settings must have a name."));
}

TEST(ColumnSettings, HeadingAndAlignmentDefaults)
{
    TColSettingsObj s;
    // This text marks a heading that was not set. GetHeading recognises it and returns the column
    // name it was given, so code that reads FHeading directly has to expect the marker.
    EXPECT_EQ(s.FHeading, QStringLiteral("zzOzz"));
    EXPECT_EQ(s.GetHeading(QStringLiteral("COL")), QStringLiteral("COL"));
    const struct
    {
        const char *justify;
        TAlignment alignment;
    } cases[] = {{"R", taRightJustify}, {"C", taCenter}, {"L", taLeftJustify}, {"", taCenter}, {"X", taCenter}};
    for (const auto &c : cases) {
        // Only the single letters R, C and L select an alignment; empty or other text gives the
        // caller's default.
        s.FJustify = QString::fromLatin1(c.justify);
        EXPECT_EQ(s.GetAlignment(taCenter), c.alignment) << c.justify;
    }
}

TEST(ColumnSettings, NamesAreKeptAsGivenAndFoundQuotedToo)
{
    TVarManager vars;
    // The quotes remain part of the stored key, yet the lookup below finds the entry without them
    // and in another letter case.
    vars.AddColumnSetting(QStringLiteral("\"Mixed Name\""), csHeading, QStringLiteral("H"));
    vars.AddColumnSetting(QStringLiteral("b"), csHeading, QStringLiteral("B"));
    vars.AddColumnSetting(QStringLiteral("A"), csHeading, QStringLiteral("A"));
    // A quote character sorts before letters, so the quoted name comes first, and A precedes b
    // although it was added later.
    EXPECT_EQ(vars.ColumnSettingsList.Key(0), QStringLiteral("\"Mixed Name\""));   // sorted
    EXPECT_EQ(vars.ColumnSettingsList.Key(1), QStringLiteral("A"));
    ASSERT_NE(vars.GetColumnSettings(QStringLiteral("mixed name")), nullptr);
    EXPECT_EQ(vars.GetColumnSettings(QStringLiteral("mixed name"))->FHeading, QStringLiteral("H"));
    EXPECT_EQ(vars.GetColumnSettings(QStringLiteral("other")), nullptr);
}

// The result is 3 for table, key and value column plus 1 for each option recognised: four options
// give 7, and the word other adds nothing. With the value column missing the result is 0. Sorting
// by value wins over sorting by key in either order, and a comment between the words is skipped.
TEST(ColumnSettings, LookupReadsTableColumnsAndOptions)
{
    const struct
    {
        const char *command;   // the COLUMN command after its command word
        int result;
        const char *table, *key, *value;
        TLookupSortType sort;
        bool dialog, alwaysShow;
    } cases[] = {
        {"dept LOOKUP depts id", 0, "", "", "", lsNone, false, false},
        {"dept LOOKUP depts id name", 3, "depts", "id", "name", lsNone, false, false},
        {"dept LOOKUP depts id name SortByKey", 4, "depts", "id", "name", lsKey, false, false},
        {"dept LOOKUP depts id name sortbyval SORTBYKEY", 5, "depts", "id", "name", lsValue, false, false},
        {"dept LOOKUP depts id name SortByKey SortByValue dialog AlwaysShowValue", 7, "depts", "id", "name", lsValue,
         true, true},
        {"dept LOOKUP depts id name ALWAYSSHOWVAL other", 4, "depts", "id", "name", lsNone, false, true},
        {"\"Dept No\" LOOKUP \"My Depts\" \"Dept Id\" name /* c */ DIALOG", 4, "\"My Depts\"", "\"Dept Id\"", "name",
         lsNone, true, false},
    };
    for (const auto &c : cases) {
        TVarManager vars;
        TColSettingsObj *s = nullptr;
        // Earlier settings that every lookup command resets.
        vars.AddColumnSetting(QStringLiteral("dept"), csLookup,
                              QStringLiteral("dept LOOKUP old k v SortByKey DIALOG ALWAYSSHOWVALUE"));
        s = vars.GetColumnSettings(QStringLiteral("dept"));
        ASSERT_NE(s, nullptr);
        // Stands for lookup rows loaded earlier. They belong to the old table, so a command that
        // is accepted has to empty the list.
        s->FLookupList.AddPair(QStringLiteral("1"), QStringLiteral("one"));
        // The settings go to the column named by the first argument. The last row's command begins
        // with another name, and dept is still the column that changes.
        EXPECT_EQ(vars.AddColumnSetting(QStringLiteral("dept"), csLookup, QString::fromUtf8(c.command)), c.result) << c.command;
        // An incomplete command leaves the old table, columns and loaded rows as they were.
        EXPECT_EQ(s->FLookupTable, c.result ? QString::fromUtf8(c.table) : QStringLiteral("old")) << c.command;
        EXPECT_EQ(s->FLookupKeyColumn, c.result ? QString::fromUtf8(c.key) : QStringLiteral("k")) << c.command;
        EXPECT_EQ(s->FLookupValueColumn, c.result ? QString::fromUtf8(c.value) : QStringLiteral("v")) << c.command;
        EXPECT_EQ(s->FLookupList.Count(), c.result ? 0 : 1) << c.command;
        // The options are reset even when the command is incomplete: the first row expects no
        // sorting and no dialog, although the earlier command had set both.
        EXPECT_EQ(s->FLookupSort, c.sort) << c.command;
        EXPECT_EQ(s->FLookupUsingDialog, c.dialog) << c.command;
        EXPECT_EQ(s->FLookupAlwaysShowValue, c.alwaysShow) << c.command;
    }
}

TEST(ColumnSettings, ClearingReturnsKindsToTheirStart)
{
    TVarManager vars;
    const QString col = QStringLiteral("c");
    vars.AddColumnSetting(col, csHeading, QStringLiteral("H"));
    vars.AddColumnSetting(col, csFormat, QStringLiteral("999"));
    vars.AddColumnSetting(col, csJustify, QStringLiteral("c"));
    vars.AddColumnSetting(col, csAlias, QStringLiteral("a"));
    vars.AddColumnSetting(col, csNullText, QStringLiteral("n"));
    vars.AddColumnSetting(col, csOnOff, QStringLiteral("off"));
    vars.AddColumnSetting(col, csBlobEdit, QStringLiteral("on"));
    vars.AddColumnSetting(col, csLookup, QStringLiteral("c LOOKUP t k v SortByKey DIALOG"));
    TColSettingsObj *s = vars.GetColumnSettings(col);
    s->FLookupList.AddPair(QStringLiteral("1"), QStringLiteral("one"));
    // Set by hand, since clearing the lookup must reset this flag along with the rows.
    s->FLookupList.UseKeyAsData = true;

    const TColSettingType kinds[] = {csHeading, csFormat, csJustify, csAlias, csNullText, csOnOff, csBlobEdit, csLookup};
    // Clears one kind at a time and keeps the column's entry, so s can still be read below.
    for (TColSettingType kind : kinds)
        vars.ClearColumnSetting(col, kind);
    // Supplies the start heading for comparison, which is a marker text and not an empty string.
    const TColSettingsObj fresh;
    EXPECT_EQ(s->FHeading, fresh.FHeading);
    EXPECT_EQ(s->FFormat, QString());
    EXPECT_EQ(s->FJustify, QString());
    EXPECT_EQ(s->FAlias, QString());
    EXPECT_EQ(s->FNullText, QString());
    // Columns start switched on, so clearing this kind turns the setting back to true.
    EXPECT_TRUE(s->FOn);
    EXPECT_FALSE(s->FBlobEdit);
    EXPECT_EQ(s->FLookupTable, QString());
    EXPECT_EQ(s->FLookupKeyColumn, QString());
    EXPECT_EQ(s->FLookupValueColumn, QString());
    EXPECT_EQ(s->FLookupList.Count(), 0);
    EXPECT_FALSE(s->FLookupList.UseKeyAsData);
    EXPECT_EQ(s->FLookupSort, lsNone);

    // An unknown column is ignored and gets no entry; the count of 1 below is d alone.
    vars.ClearColumnSetting(QStringLiteral("none"), csHeading);   // nothing to clear
    vars.AddColumnSetting(QStringLiteral("d"), csHeading, QStringLiteral("D"));
    // Removes the whole entry, found without regard to case. From here on s is no longer used,
    // because the column has no settings object any more.
    vars.ClearColumnSettings(QStringLiteral("C"));
    EXPECT_EQ(vars.GetColumnSettings(col), nullptr);
    EXPECT_EQ(vars.ColumnSettingsList.Count(), 1);
    vars.ClearAllColumnSettings();
    EXPECT_EQ(vars.ColumnSettingsList.Count(), 0);
}

} // namespace
