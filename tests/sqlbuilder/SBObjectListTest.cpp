// The SQL builder's object list and detail rows without widgets: fills per
// kind, sorting, the search button and the incremental search.
#include "querytab/sqlbuilder/SBDetailRows.h"
#include "querytab/sqlbuilder/SBObjectList.h"

#include "tests/db_access/FakeFixture.h"
#include "tests/db_access/FakeMetadata.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Quotes names with a capital or a blank; the case rule upper-cases the
// others, as on a server that stores upper-case names.
TSBNaming upperNaming(bool mysql = false, bool firebird = false)
{
    // Both flags are plain inputs of the tests. The helper lambda is captured by value in the
    // callbacks below, so the returned naming stays usable after this function ends.
    TSBNaming naming;
    naming.MySQL = mysql;
    naming.Firebird = firebird;
    // True for "Mixed Case" and "Bonus", false for "emp". A name that is wholly upper case, such
    // as "EMP", also differs from its lower-case form and would be quoted.
    auto needsQuotes = [](const QString &name) {
        return name.contains(u' ') || name != name.toLower();
    };
    // Leaves the case as stored: "emp" stays "emp". The list keeps this form in ObjName, so a test
    // can tell it from the caption, which comes from Quote.
    naming.QuoteUnchanged = [needsQuotes](const QString &name, TIdentifierKind) {
        return needsQuotes(name) ? u'"' + name + u'"' : name;
    };
    // The form that captions show: "emp" becomes "EMP", while "Mixed Case" only gains its quotes.
    // Schema and catalog go through the same rule, which gives "HR.EMP" and "CAT.EMP".
    naming.Quote = [needsQuotes](const QString &name, TIdentifierKind) {
        return needsQuotes(name) ? u'"' + name + u'"' : name.toUpper();
    };
    // Chosen by the raw name, before any quoting or case change. A null string stands for an
    // object without an alias; the alias sort relies on telling those rows apart.
    naming.AliasOf = [](const TSchemaObject &object) {
        return object.ObjNameRaw == QLatin1String("emp") ? QStringLiteral("e")
               : object.ObjNameRaw == QLatin1String("dept") ? QStringLiteral("D")
                                                            : QString();
    };
    return naming;
}

TZResultTablePtr tables(const QList<QVariantList> &rows)
{
    return metaTable(TZMetaRequest::Tables, rows);
}

QVariantList tableRow(const char *schema, const char *name, const char *type, const char *remark = "")
{
    // The cells must stand in the order catalog, schema, name, type, remark. Only the remark is
    // read as UTF-8; the other texts are Latin-1, so a letter outside that set would not survive
    // in a name.
    return {QStringLiteral("cat"), QString::fromLatin1(schema), QString::fromLatin1(name), QString::fromLatin1(type),
            QString::fromUtf8(remark)};
}

QStringList captions(const TSBObjectList &list, const TSBNaming &naming, bool useSchema = false)
{
    // Reads the rows in display order, so the result shows the effect of a sort as well as of the
    // naming.
    QStringList texts;
    for (int r = 0; r < list.Count(); ++r)
        texts.append(list.Caption(r, naming, useSchema));
    return texts;
}

} // namespace

TEST(SBObjectList, TablesDropSequencesAndRenameBaseTables)
{
    const TSBNaming naming = upperNaming();
    TSBObjectList list;
    // Five rows go in and three stay: "sequence" and "Sequence" are both dropped, so that test
    // ignores case. The system table is kept, as the naming is not for Firebird.
    list.LoadTables(*tables({tableRow("hr", "emp", "BASE TABLE", "staff"), tableRow("hr", "emp_seq", "sequence"),
                             tableRow("hr", "s2", "Sequence"), tableRow("hr", "Mixed Case", "VIEW"),
                             tableRow("sys", "dept", "SYSTEM TABLE")}),
                    zolTables, naming);
    EXPECT_EQ(list.Kind(), zolTables);
    EXPECT_EQ(list.Columns(), (QStringList{"Name", "Type", "Alias"}));
    EXPECT_EQ(list.FullCount(), 3);
    // A load leaves the list sorted by name. Neither the case nor the added quote counts: in plain
    // character order "M" comes before "d", and a leading quote before any letter, so "Mixed Case"
    // would be first instead of last.
    EXPECT_EQ(captions(list, naming), (QStringList{"DEPT", "EMP", "\"Mixed Case\""}));
    // The cells follow the three columns. The type is shown in lower case, although the object
    // itself keeps "TABLE", which "BASE TABLE" was shortened to.
    EXPECT_EQ(list.RowTexts(1, naming, false), (QStringList{"EMP", "table", "e"}));
    EXPECT_EQ(list.RowTexts(1, naming, true), (QStringList{"HR.EMP", "table", "e"}));
    const TSchemaObject *emp = list.At(1);
    ASSERT_NE(emp, nullptr);
    // The raw name is what later metadata requests need; ObjName is the same name made ready for
    // SQL text. For "emp" they are equal, for "Mixed Case" only ObjName carries quotes.
    EXPECT_EQ(emp->ObjNameRaw, QStringLiteral("emp"));
    EXPECT_EQ(emp->ObjName, QStringLiteral("emp"));   // quoted with the case unchanged
    EXPECT_EQ(emp->ObjType, QStringLiteral("TABLE"));
    EXPECT_EQ(emp->Comment, QStringLiteral("staff"));
    EXPECT_EQ(emp->Catalog, QStringLiteral("cat"));
    EXPECT_EQ(list.At(2)->ObjName, QStringLiteral("\"Mixed Case\""));
    // With three rows, 3 and -1 lie just outside the range on either side. Both give null, and
    // RowTexts gives an empty list, so a missing selection can be passed on without a check of its
    // own.
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
    EXPECT_TRUE(list.RowTexts(3, naming, false).isEmpty());

    // MySQL names the catalog in front.
    EXPECT_EQ(list.Caption(1, upperNaming(true), true), QStringLiteral("CAT.EMP"));

    // Without a schema (SQLite) the name stays bare rather than ".EMP".
    list.LoadTables(*tables({tableRow("", "emp", "TABLE")}), zolTables, naming);
    // The second load replaces the first: row 0 was DEPT before, and would still be if the new row
    // had been added to the old ones.
    EXPECT_EQ(list.Caption(0, naming, true), QStringLiteral("EMP"));
}

TEST(SBObjectList, SystemTypesPerKindAndDatabase)
{
    // Row "c" differs from "d" only by the case of its type. It is the row that shows whether a
    // comparison with the system types is exact. All four cases read this one result, so a load
    // must leave it usable for the next.
    const auto result = tables({tableRow("s", "a", "TABLE"), tableRow("s", "b", "SYSTEM TABLE"),
                                tableRow("s", "c", "system view"), tableRow("s", "d", "SYSTEM VIEW")});
    struct Case
    {
        TOzMetaType kind;
        bool firebird;
        QStringList expected;
    };
    // Without Firebird the table kind keeps system objects too, hence all four names. With
    // Firebird "b" and "d" go. The system kind picks the same two rows whatever the flag says, and
    // "c" is not among them.
    const Case cases[] = {
        {zolTables, false, {"A", "B", "C", "D"}},
        {zolTables, true, {"A", "C"}},   // the test is case-sensitive
        {zolSysTables, false, {"B", "D"}},
        {zolSysTables, true, {"B", "D"}},
    };
    for (const Case &c : cases) {
        const TSBNaming naming = upperNaming(false, c.firebird);
        // A new list for each case, so that rows left from the case before cannot make the next
        // one pass.
        TSBObjectList list;
        list.LoadTables(*result, c.kind, naming);
        EXPECT_EQ(captions(list, naming), c.expected) << int(c.kind) << " firebird " << c.firebird;
    }

    // "Use Schema" while catalogs are shown: the list stays empty, its columns kept.
    TSBObjectList list;
    list.LoadResultSet(*metaTable(TZMetaRequest::Catalogs, {{"x"}}), zolCatalogs);
    list.FillDisplay(zolCatalogs, false);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Columns(), (QStringList{"Catalog"}));
}

TEST(SBObjectList, ProcedureTypes)
{
    const TSBNaming naming = upperNaming();
    TSBObjectList list;
    // The last cell is the kind of routine: 0 and 1 give Procedure, 2 gives Function. The value 3
    // and a null both end as Unknown, and their rows are kept rather than skipped.
    list.LoadProcedures(*metaTable(TZMetaRequest::Procedures,
                                   {{"c", "s", "p0", "", 0}, {"c", "s", "p1", "", 1}, {"c", "s", "p2", "note", 2},
                                    {"c", "s", "p3", "", 3}, {"c", "s", "p4", "", QVariant()}}),
                        naming);
    EXPECT_EQ(list.Columns(), (QStringList{"Name", "Type", "Note"}));
    // Has to stop the test on failure, because the loop below uses the result of At without
    // looking for null.
    ASSERT_EQ(list.Count(), 5);
    const QStringList types{"Procedure", "Procedure", "Function", "Unknown", "Unknown"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(list.At(r)->ObjType, types[r]) << r;
    // Two cells for three columns: the note is not part of the row texts and has to be taken from
    // the object's Comment, as the next check does.
    EXPECT_EQ(list.RowTexts(2, naming, false), (QStringList{"P2", "function"}));
    EXPECT_EQ(list.At(2)->Comment, QStringLiteral("note"));
}

TEST(SBObjectList, CatalogsSchemasAndDatabaseDetails)
{
    const TSBNaming naming = upperNaming();
    TSBObjectList list;
    list.LoadResultSet(*metaTable(TZMetaRequest::Schemas, {{"public", "db"}, {"Hr", "db"}, {"audit", "db"}}),
                       zolSchemas);
    EXPECT_EQ(list.Columns(), (QStringList{"Schema", "Catalog"}));
    // Sorted ignoring case, since "Hr" would otherwise lead. The names appear as the server sent
    // them: the case rule that makes EMP of emp is not applied to schemas.
    EXPECT_EQ(captions(list, naming), (QStringList{"audit", "Hr", "public"}));
    // Asking for the schema prefix changes nothing here; the catalog has a cell of its own.
    EXPECT_EQ(list.RowTexts(1, naming, true), (QStringList{"Hr", "db"}));

    // Two spellings of the catalog column lead to one title. A name that is not known passes
    // through unchanged, so an unexpected column still gets a heading.
    EXPECT_EQ(TSBObjectList::ColumnTitle(QStringLiteral("TABLE_CATALOG")), QStringLiteral("Catalog"));
    EXPECT_EQ(TSBObjectList::ColumnTitle(QStringLiteral("TABLE_CAT")), QStringLiteral("Catalog"));
    EXPECT_EQ(TSBObjectList::ColumnTitle(QStringLiteral("OTHER")), QStringLiteral("OTHER"));

    TZDatabaseInfo info;
    // Differs from the product name passed to LoadDatabaseDetails below. The expected first row is
    // "PostgreSQL", which shows that the argument is displayed and not this field.
    info.productName = QStringLiteral("unknown");
    info.productVersion = QStringLiteral("16.1");
    info.serverVersion = QStringLiteral("16.1");
    info.supportsMixedCaseIdentifiers = true;
    info.storesLowerCaseIdentifiers = true;
    info.storesMixedCaseIdentifiers = false;
    list.LoadDatabaseDetails(info, QStringLiteral("PostgreSQL"), QStringLiteral("c1"), QStringLiteral("s1"));
    EXPECT_EQ(list.Columns(), (QStringList{"Property", "Value"}));
    // Each property and its value are joined to one text, so a single comparison covers the order,
    // the names and the number of the rows.
    QStringList rows;
    for (int r = 0; r < list.Count(); ++r)
        rows.append(list.RowTexts(r, naming, false).join(QLatin1Char('=')));
    EXPECT_EQ(rows, (QStringList{"DbProduct=PostgreSQL", "DbVersion=16.1", "Client Version=c1", "Server Version=s1",
                                 "Identifier Case=Sensitive", "Schema Info Case=Lower"}));

    // The same info is changed and loaded again, so fields not set here keep their values;
    // productVersion is still "16.1".
    info.productName = QStringLiteral("Firebird");
    info.serverVersion = QStringLiteral("WI-V5");
    info.supportsMixedCaseIdentifiers = false;
    info.storesUpperCaseIdentifiers = true;
    info.storesLowerCaseIdentifiers = false;
    info.storesMixedCaseIdentifiers = true;
    list.LoadDatabaseDetails(info, QStringLiteral("Firebird"), QString(), QString());
    EXPECT_EQ(list.RowTexts(0, naming, false), (QStringList{"DbProduct", "Firebird"}));
    // This row was absent above, where the server version equalled the product version. It pushes
    // the rows behind it down by one, so Identifier Case moves from index 4 to 5 even though the
    // client and server texts passed in are null.
    EXPECT_EQ(list.RowTexts(2, naming, false), (QStringList{"ServerVersion", "WI-V5"}));
    EXPECT_EQ(list.RowTexts(5, naming, false), (QStringList{"Identifier Case", "Insensitive"}));
    // Each storage flag that is set gives a row of its own under the same property name. With
    // upper and mixed both set there are two, which brings the count to 8.
    EXPECT_EQ(list.RowTexts(6, naming, false), (QStringList{"Schema Info Case", "Upper"}));
    EXPECT_EQ(list.RowTexts(7, naming, false), (QStringList{"Schema Info Case", "Mixed"}));
    EXPECT_EQ(list.Count(), 8);
}

TEST(SBObjectList, SortingByNameTypeAndAlias)
{
    const TSBNaming naming = upperNaming();
    TSBObjectList list;
    // Types in both cases and two names without an alias give the sorts below ties to deal with.
    list.LoadTables(*tables({tableRow("s", "emp", "TABLE"), tableRow("s", "zeta", "view"),
                             tableRow("s", "dept", "VIEW"), tableRow("s", "Bonus", "TABLE")}),
                    zolTables, naming);
    EXPECT_EQ(captions(list, naming), (QStringList{"\"Bonus\"", "DEPT", "EMP", "ZETA"}));
    list.Sort(0, false, naming);
    EXPECT_EQ(captions(list, naming), (QStringList{"ZETA", "EMP", "DEPT", "\"Bonus\""}));
    // Starts from ZETA, EMP, DEPT, "Bonus". Both tables come first, EMP still ahead of "Bonus",
    // then both views, ZETA still ahead of DEPT. An unstable sort could swap either pair.
    list.Sort(1, true, naming);   // types ignoring case, stable
    EXPECT_EQ(captions(list, naming), (QStringList{"EMP", "\"Bonus\"", "ZETA", "DEPT"}));
    list.Sort(2, true, naming);   // aliases ignoring case: "D", "e", then "~~~" for none
    EXPECT_EQ(captions(list, naming), (QStringList{"DEPT", "EMP", "\"Bonus\"", "ZETA"}));
    list.Sort(2, false, naming);
    // Descending puts the rows without an alias in front. Their order between themselves is left
    // open, so only the last two rows are compared.
    EXPECT_EQ(captions(list, naming).mid(2), (QStringList{"EMP", "DEPT"}));
}

TEST(SBObjectList, SearchButtonWrapsToTheSelection)
{
    const TSBNaming naming = upperNaming();
    TSBObjectList list;
    // Sorted on load to AB1, AB2, CD, XAB, which are the rows 0 to 3 that the cases below refer
    // to.
    list.LoadTables(*tables({tableRow("s", "ab1", "T"), tableRow("s", "ab2", "T"), tableRow("s", "cd", "T"),
                             tableRow("s", "xab", "T")}),
                    zolTables, naming);
    struct Case
    {
        const char *text;
        int selected;
        int expected;
    };
    // The search begins after the selected row, goes round the end and tries the selected row
    // last. For "AB" from row 1 it passes CD and stops at XAB, row 3. An empty text finds nothing
    // instead of matching every row.
    const Case cases[] = {
        {"ab", -1, 0},   // no selection: from the first row
        {"ab", 0, 1},    // from the row after the selection
        {"AB", 1, 3},    // ignoring case, substrings
        {"ab", 3, 0},    // the last row selected: continues from the first
        {"cd", 2, 2},    // only the selected row itself holds it
        {"zz", 2, -1},
        {"", 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.Search(QString::fromLatin1(c.text), c.selected, naming, false), c.expected)
            << c.text << " from " << c.selected;

    // With no selection the rows before nothing are not searched again.
    EXPECT_EQ(list.Search(QStringLiteral("xab"), -1, naming, false), 3);
}

TEST(SBObjectList, IncrementalSearchTriesEachRowOnce)
{
    const TSBNaming naming = upperNaming();
    TSBObjectList list;
    list.LoadTables(*tables({tableRow("s", "apple", "T"), tableRow("s", "banana", "T"), tableRow("s", "avocado", "T")}),
                    zolTables, naming);
    // Shown sorted: APPLE, AVOCADO, BANANA.
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("a"), 0, false, naming, false), 0);
    // The start row is tried too, and the result is an index in the list, not a distance: BANANA
    // is row 2.
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("b"), 0, false, naming, false), 2);
    // APPLE is row 0, before the start, so without wrapping it is out of reach. The next line
    // finds it from the same start by wrapping.
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("ap"), 1, false, naming, false), -1);
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("ap"), 1, true, naming, false), 0);
    // BANANA holds "AN" in its middle. The search button's Search would accept that, the
    // incremental search does not.
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("AN"), 0, true, naming, false), -1);   // prefixes only
    // No hit from the first row with wrapping ends at once.
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("q"), 0, true, naming, false), -1);
    // A start behind the last of the three rows must neither read past the end nor go round for
    // ever.
    EXPECT_EQ(list.IncrementalSearch(QStringLiteral("q"), 7, true, naming, false), -1);
    // No row to start from or to wrap to: the search has to end with -1 even though row 0 is asked
    // for.
    TSBObjectList empty;
    EXPECT_EQ(empty.IncrementalSearch(QStringLiteral("q"), 0, true, naming, false), -1);
}

namespace {

QVariantList columnRow(const char *column, int position, const char *nullable, const char *defaultValue,
                       const char *remark = "")
{
    // The cells must keep the column order of the Columns request. Every row belongs to hr.emp,
    // the table that the test loads. An empty default value counts as having none, which decides
    // whether the Default column appears.
    return {QString(), QStringLiteral("hr"), QStringLiteral("emp"), QString::fromLatin1(column), int(stInteger),
            QStringLiteral("INTEGER"), 10, 0, QString::fromLatin1(remark), QString::fromLatin1(defaultValue),
            position, QString::fromLatin1(nullable)};
}

class SBDetailRowsFake : public FakeFixture
{
protected:
    void setMeta(TZMetaRequest request, const QList<QVariantList> &rows)
    {
        // Setting a request again replaces its rows. The column test depends on this to take the
        // key and the defaults away before it loads the table a second time.
        server->metadata.insert(int(request), metaTable(request, rows));
    }
};

QStringList names(const std::vector<TSBDetailRow> &rows)
{
    // Name() gives the first cell of a row, not its Id, so the sorting test can tell rows apart
    // after sorting by any column.
    QStringList texts;
    for (const TSBDetailRow &row : rows)
        texts.append(row.Name());
    return texts;
}

} // namespace

TEST_F(SBDetailRowsFake, ColumnViewWithKeyAndDefaults)
{
    setMeta(TZMetaRequest::Columns, {columnRow("id", 1, "NO", "", "the key"), columnRow("Order Date", 2, "YES", "now()"),
                                     columnRow("qty", 3, "YES", "")});
    setMeta(TZMetaRequest::PrimaryKeys,
            {{QString(), QStringLiteral("hr"), QStringLiteral("emp"), QStringLiteral("id"), 1, QStringLiteral("pk")}});
    conn->connect();
    TDBTableInfo table(QString(), QStringLiteral("hr"), QStringLiteral("emp"));
    table.LoadFromDB(*conn, toPrimaryKey);

    // Only a blank calls for quotes here, so "id" stays bare and "Order Date" shows both the
    // quoting and where the prefix goes: before the quote, not inside it.
    auto quote = [](const QString &name) { return name.contains(u' ') ? u'"' + name + u'"' : name; };
    const TSBDetailView view = BuildColumnView(table, quote, QStringLiteral("e."));
    // The "#" column is filled from the row's Id and the others from Cells, so a cell's index is
    // one less than that of its column: Default is column 5 and cell 4.
    EXPECT_EQ(view.Columns, (QStringList{"#", "Name", "Type", "Nullable", "PK", "Default"}));
    ASSERT_EQ(view.Rows.size(), 3u);
    EXPECT_EQ(view.Rows[0].Id, QStringLiteral("1"));
    // The type text is taken from the table itself, so this test does not depend on how types are
    // written. "P1" marks the first column of the key.
    EXPECT_EQ(view.Rows[0].Cells, (QStringList{"e.id", table.Column(0).GetDatatypeAsString(), "No", "P1", ""}));
    EXPECT_EQ(view.Rows[0].Comment, QStringLiteral("the key"));
    EXPECT_EQ(view.Rows[1].Cells.value(0), QStringLiteral("e.\"Order Date\""));
    EXPECT_EQ(view.Rows[1].Cells.value(4), QStringLiteral("now()"));

    // Without key and defaults neither column appears.
    setMeta(TZMetaRequest::Columns, {columnRow("id", 1, "NO", "")});
    setMeta(TZMetaRequest::PrimaryKeys, {});
    // The same table object is loaded again and must drop its earlier three columns and its key,
    // as the view below is built from what it holds now.
    table.LoadFromDB(*conn, toPrimaryKey);
    const TSBDetailView plain = BuildColumnView(table, quote, QString());
    EXPECT_EQ(plain.Columns, (QStringList{"#", "Name", "Type", "Nullable"}));
    EXPECT_EQ(plain.Rows[0].Cells, (QStringList{"id", table.Column(0).GetDatatypeAsString(), "No"}));
}

TEST_F(SBDetailRowsFake, ParameterView)
{
    // The sizes travel in separate cells: 10 and 2 of the first row become "NUMBER(10,2)", and the
    // 30 of the second becomes "VARCHAR2(30)".
    setMeta(TZMetaRequest::ProcedureColumns,
            {{QString(), QStringLiteral("hr"), QStringLiteral("raise"), QStringLiteral("result"), int(pctReturn),
              int(stBigDecimal), QStringLiteral("NUMBER"), 10, 0, 2, 10, 1, QString()},
             {QString(), QStringLiteral("hr"), QStringLiteral("raise"), QStringLiteral("who"), int(pctIn),
              int(stString), QStringLiteral("VARCHAR2"), 0, 30, 0, 0, 0, QStringLiteral("the worker")}});
    conn->connect();
    TDBSProcInfo proc(QString(), QStringLiteral("hr"), QStringLiteral("raise"));
    proc.LoadFromDB(*conn);
    const TSBDetailView view = BuildParameterView(proc);
    EXPECT_EQ(view.Columns, (QStringList{"#", "Name", "DataType", "ParamType"}));
    ASSERT_EQ(view.Rows.size(), 2u);
    // The returned value has the Id 0 and the type "Result".
    EXPECT_EQ(view.Rows[0].Id, QStringLiteral("0"));
    EXPECT_EQ(view.Rows[0].Cells, (QStringList{"result", "NUMBER(10,2)", "Result"}));
    EXPECT_EQ(view.Rows[1].Cells, (QStringList{"who", "VARCHAR2(30)", "In"}));
    // The metadata row has the remark "the worker", but the parameter view does not pass it on,
    // unlike the column view with its comments.
    EXPECT_TRUE(view.Rows[1].Comment.isEmpty());
}

TEST(SBDetailRows, SortingNumericByNumberAndEmptiesLast)
{
    std::vector<TSBDetailRow> rows;
    // Each entry is the Id followed by two cells. Sort column 0 means the Id, 1 the first cell and
    // 2 the second.
    const char *data[][3] = {{"9", "b", ""}, {"10", "A", "x"}, {"2", "c", "Y"}, {"1", "", "z"}};
    for (const auto &d : data)
        rows.push_back({QString::fromLatin1(d[0]), {QString::fromLatin1(d[1]), QString::fromLatin1(d[2])}, {}});
    // Compared as numbers; as texts "10" would come before "2" and "9".
    SortDetailRows(rows, 0, true);
    EXPECT_EQ(names(rows), (QStringList{"", "c", "b", "A"}));   // 1, 2, 9, 10
    SortDetailRows(rows, 0, false);
    EXPECT_EQ(names(rows), (QStringList{"A", "b", "c", ""}));
    SortDetailRows(rows, 1, true);
    EXPECT_EQ(names(rows), (QStringList{"A", "b", "c", ""}));   // empty last
    // The names printed are first cells, so the blank in third place is the row with "z". "Y" lies
    // between "x" and "z" only when case is ignored.
    SortDetailRows(rows, 2, true);
    EXPECT_EQ(names(rows), (QStringList{"A", "c", "", "b"}));   // x, Y, z, then the empty one
}
