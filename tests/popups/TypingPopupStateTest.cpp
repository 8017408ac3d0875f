// The completion popup's logic without its window: the context before the
// caret, loading, filtering, moving between lists and the accepted text.
#include "sql/editor/PopupListFilter.h"
#include "sql/editor/TypingPopupState.h"
#include "tests/popups/FakePopupSource.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Tests the popup's state object against a fake source, with no window, editor or database. A
// caret context made by typed goes into Setup, which decides whether to open and which list to
// load. Typing, GoBack, GoForward and SetListType then change the matching list, and AcceptText
// turns chosen entries into the text to insert. The state keeps the last schema and table between
// Setup calls, so the order of calls within a test matters. The fake's public fields supply the
// names, switch failures on and record the requests and aliases the state makes.
class TypingPopupStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "app" acts as the session's schema. Both schemas have an "emp" with different columns,
        // so a lookup in the wrong one shows up as "hr_id". "bonus" has no columns of its own and
        // points to "hr.pay", and "empty_t" has none at all.
        source.tables[QStringLiteral("app")] = {
            {QStringLiteral("emp"), QStringLiteral("TABLE"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("Dept No")}},
            {QStringLiteral("dept"), QStringLiteral("TABLE"), {QStringLiteral("deptno"), QStringLiteral("dname")}},
            {QStringLiteral("emp_v"), QStringLiteral("VIEW"), {QStringLiteral("id")}},
            {QStringLiteral("bonus"), QStringLiteral("SYNONYM"), {}, QStringLiteral("hr"), QStringLiteral("pay")},
            {QStringLiteral("empty_t"), QStringLiteral("TABLE"), {}},
        };
        source.tables[QStringLiteral("hr")] = {
            {QStringLiteral("pay"), QStringLiteral("TABLE"), {QStringLiteral("amount"), QStringLiteral("emp_id")}},
            {QStringLiteral("emp"), QStringLiteral("TABLE"), {QStringLiteral("hr_id")}},
        };
        // One alias names a bare table, to be found in the session's schema; the other carries its
        // schema.
        source.aliases[QStringLiteral("e")] = QStringLiteral("emp");
        source.aliases[QStringLiteral("p")] = QStringLiteral("hr.pay");
    }

    // The caret right after "text" typed on a line, "." triggers when the
    // text ends with one.
    static TPopupCaretContext typed(const QString &text)
    {
        TPopupCaretContext c;
        c.LineText = text;
        // One past the last character, counted from 1: "select e." has 9 characters and gives 10.
        // The start index is the same, so nothing has been typed since the request.
        c.CharIndex = int(text.size()) + 1;
        c.StartIndex = c.CharIndex;
        c.DotTrigger = text.endsWith(u'.');
        return c;
    }

    FakePopupSource source;
    // Holds a pointer to the source, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    TTypingPopupState state{&source};
};

} // namespace

TEST_F(TypingPopupStateTest, TheWordBeforeTheDotChoosesTheList)
{
    struct Case
    {
        const char *line;
        bool forced;
        bool opens;
        TPopupListType type;
        const char *schema, *object, *tempAlias;
    };
    // A number before the dot opens nothing, even when forced. A dotted name opens only when
    // forced, and then lists the tables of "app". Otherwise the word may be an alias in either
    // case of letters, a schema or a table. A word that is none of these lists the tables and is
    // kept, with its quotes, as the possible temporary alias.
    const Case cases[] = {
        {"select 1.", false, false, pltTables, "", "", ""},
        {"select 1.", true, false, pltTables, "", "", ""},
        {"select x from app.emp.", false, false, pltTables, "", "", ""},
        {"select x from app.emp.", true, true, pltTables, "app", "", ""},
        {"select e.", false, true, pltColumns, "app", "emp", ""},
        {"select E.", false, true, pltColumns, "app", "emp", ""},
        {"select p.", false, true, pltColumns, "hr", "pay", ""},
        {"select * from hr.", false, true, pltTables, "hr", "", ""},
        {"select dept.", false, true, pltColumns, "app", "dept", ""},
        {"select (zz.", false, true, pltTables, "app", "", "zz"},
        {"select \"My T\".", false, true, pltTables, "app", "", "\"My T\""},
        {"", true, true, pltTables, "app", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A new state for each case, so that no last schema or table carries over from the one
        // before.
        TTypingPopupState fresh(&source);
        EXPECT_EQ(fresh.Setup(typed(QString::fromUtf8(c.line)), c.forced), c.opens);
        if (!c.opens)
            continue;
        EXPECT_EQ(fresh.CurrentListType(), c.type);
        EXPECT_EQ(fresh.CurrentSchema(), QString::fromUtf8(c.schema));
        EXPECT_EQ(fresh.CurrentObject(), QString::fromUtf8(c.object));
        EXPECT_EQ(fresh.NewTempAliasString(), QString::fromUtf8(c.tempAlias));
    }
}

TEST_F(TypingPopupStateTest, ListsHoldQuotedSortedNamesWithTheirKinds)
{
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    EXPECT_EQ(state.MatchingList(),
              (QStringList{"bonus  -- {synonym}", "dept", "emp", "emp_v  -- {view}", "empty_t"}));
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select e.")), false));
    EXPECT_EQ(state.MatchingList(), (QStringList{"id", "name", "\"Dept No\""}));   // the server's order
    // Given out of order on purpose of the check: procedures come back sorted, while the columns
    // above kept the source's order.
    source.procedures = {QStringLiteral("raise_pay"), QStringLiteral("Add_Emp"), QStringLiteral("audit")};
    ASSERT_TRUE(state.SetListType(pltStoredProcedures));
    EXPECT_EQ(state.MatchingList(), (QStringList{"Add_Emp", "audit", "raise_pay"}));
    ASSERT_TRUE(state.SetListType(pltKeywords));
    EXPECT_EQ(state.MatchingList().size(), 64);
    EXPECT_EQ(state.MatchingList().front(), QStringLiteral("ADD"));
    EXPECT_EQ(state.MatchingList().back(), QStringLiteral("WITH"));
    source.upperKeywords = false;
    // Setting the type that is already current loads the list again, which is how the changed
    // keyword case gets in.
    ASSERT_TRUE(state.SetListType(pltKeywords));
    EXPECT_EQ(state.MatchingList().front(), QStringLiteral("add"));
}

TEST_F(TypingPopupStateTest, TypingNarrowsByPrefixThenByContentsAndBackspaceWidens)
{
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    state.ResetTyped();
    // A capital "E" still finds the lower-case names, so the prefix match ignores case.
    state.TypeChar(u'E');
    EXPECT_EQ(state.MatchingList(), (QStringList{"emp", "emp_v  -- {view}", "empty_t"}));
    state.TypeChar(u'm');
    state.TypeChar(u'p');
    state.TypeChar(u'_');
    EXPECT_EQ(state.MatchingList(), (QStringList{"emp_v  -- {view}"}));
    // Takes the filter from "emp_" back to "emp", which "emp", "emp_v" and "empty_t" all start
    // with.
    state.DeleteLastChar();
    EXPECT_EQ(state.MatchingList().size(), 3);
    state.ResetTyped();
    for (QChar c : QStringLiteral("pt"))
        state.TypeChar(c);
    EXPECT_EQ(state.MatchingList(), (QStringList{"dept", "empty_t"}));   // no entry starts with "pt"
    state.ResetTyped();
    for (QChar c : QStringLiteral("{vi"))
        state.TypeChar(c);
    EXPECT_EQ(state.MatchingList(), (QStringList{"emp_v  -- {view}"}));   // the kind takes part
    state.TypeChar(u'q');
    EXPECT_TRUE(state.MatchingList().isEmpty());
}

TEST_F(TypingPopupStateTest, AcceptedTextJoinsNamesAfterTheContextWord)
{
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select e.")), false));
    // The first name goes right after the "e." in the text; each later one needs the word and its
    // dot again. With a single name nothing is repeated, and with none the text is empty.
    EXPECT_EQ(state.AcceptText({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("\"Dept No\"")}),
              QStringLiteral("id, e.name, e.\"Dept No\""));
    EXPECT_EQ(state.AcceptText({QStringLiteral("id")}), QStringLiteral("id"));
    EXPECT_EQ(state.AcceptText({}), QString());

    // Tables lose their kind; a schema other than the session's is written.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    EXPECT_EQ(state.AcceptText({QStringLiteral("emp_v  -- {view}"), QStringLiteral("dept")}),
              QStringLiteral("emp_v, dept"));
    // Back from the tables leads to the schemas, and forward with a schema's name loads the tables
    // of that schema.
    ASSERT_TRUE(state.GoBack());
    EXPECT_EQ(state.CurrentListType(), pltSchemas);
    ASSERT_TRUE(state.GoForward(QStringLiteral("hr")));
    EXPECT_EQ(state.MatchingList(), (QStringList{"emp", "pay"}));
    // "hr" is not the session's schema and the text before the caret does not name it, so it goes
    // before every table.
    EXPECT_EQ(state.AcceptText({QStringLiteral("emp"), QStringLiteral("pay")}), QStringLiteral("hr.emp, hr.pay"));
    EXPECT_EQ(state.LastSchema(), QStringLiteral("hr"));
    // With several tables accepted, the last one is the one remembered.
    EXPECT_EQ(state.LastTable(), QStringLiteral("pay"));

    // After "hr." the schema is in the text already.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from hr.")), false));
    EXPECT_EQ(state.AcceptText({QStringLiteral("pay")}), QStringLiteral("pay"));
}

TEST_F(TypingPopupStateTest, AnUnknownWordBecomesATemporaryAliasOfTheTableOpenedNext)
{
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select x.")), false));
    EXPECT_EQ(state.CurrentListType(), pltTables);
    // Takes the whole entry as shown, kind included; the alias must hold the bare name "emp_v".
    ASSERT_TRUE(state.GoForward(QStringLiteral("emp_v  -- {view}")));
    EXPECT_EQ(state.CurrentListType(), pltColumns);
    ASSERT_EQ(source.tempAliases.size(), 1);
    EXPECT_EQ(source.tempAliases.front(), std::make_pair(QStringLiteral("x"), QStringLiteral("emp_v")));
    // The word right before the caret counts, not the earlier "x.id", and it now resolves through
    // the alias just made.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select x.id, x.")), false));
    EXPECT_EQ(state.CurrentListType(), pltColumns);
    EXPECT_EQ(state.CurrentObject(), QStringLiteral("emp_v"));

    // A table of another schema keeps its schema in the alias, so the
    // alias finds that table again and not the session's namesake.
    source.tempAliases.clear();
    // "y" stays the waiting alias while the list goes back to the schemas and forward again; it is
    // made only when a table is opened.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select y.")), false));
    ASSERT_TRUE(state.GoBack());
    ASSERT_TRUE(state.GoForward(QStringLiteral("hr")));
    ASSERT_TRUE(state.GoForward(QStringLiteral("emp")));
    ASSERT_EQ(source.tempAliases.size(), 1);
    EXPECT_EQ(source.tempAliases.front().second, QStringLiteral("hr.emp"));
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select y.")), false));
    EXPECT_EQ(state.MatchingList(), (QStringList{"hr_id"}));
}

TEST_F(TypingPopupStateTest, ColumnsComeFromASynonymsTargetAndAnEmptyTableListsTables)
{
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    // The entry belongs to "app", but the columns must be asked of the synonym's target, "hr.pay".
    ASSERT_TRUE(state.GoForward(QStringLiteral("bonus  -- {synonym}")));
    EXPECT_EQ(state.MatchingList(), (QStringList{"amount", "emp_id"}));
    EXPECT_EQ(source.columnRequests.back(), QStringLiteral("hr.pay"));

    ASSERT_TRUE(state.GoBack());
    // The step succeeds although there are no columns to show: the list returns to the five tables
    // instead of an empty column list.
    ASSERT_TRUE(state.GoForward(QStringLiteral("empty_t")));
    EXPECT_EQ(state.CurrentListType(), pltTables);
    EXPECT_EQ(state.MatchingList().size(), 5);
    // Listing the tables for an unknown word makes no alias yet; that waits for a table to be
    // opened.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select zz.")), false));
    EXPECT_TRUE(source.tempAliases.isEmpty());   // nothing opened, no alias made
}

TEST_F(TypingPopupStateTest, TheLastPlaceCarriesOverUntilTheNextLogin)
{
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    ASSERT_TRUE(state.GoBack());
    ASSERT_TRUE(state.GoForward(QStringLiteral("hr")));
    // Accepting is what records "hr" and "pay" as the last place, which the next Setup starts
    // from.
    EXPECT_EQ(state.AcceptText({QStringLiteral("pay")}), QStringLiteral("hr.pay"));

    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    EXPECT_EQ(state.CurrentSchema(), QStringLiteral("hr"));
    EXPECT_EQ(state.MatchingList(), (QStringList{"emp", "pay"}));
    // Without a word the last table is preselected; with "E" the first entry that matches wins
    // over it, whatever its case.
    EXPECT_EQ(state.MatchingList().at(state.PreselectIndex(QString())), QStringLiteral("pay"));
    EXPECT_EQ(state.MatchingList().at(state.PreselectIndex(QStringLiteral("E"))), QStringLiteral("emp"));

    // A table of the session's schema is found there, wherever the last
    // popup was.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select dept.")), false));
    EXPECT_EQ(state.CurrentSchema(), QStringLiteral("app"));
    EXPECT_EQ(state.MatchingList(), (QStringList{"deptno", "dname"}));

    // The state notices a new login by this count and forgets the last schema and table, so -1
    // follows: nothing to preselect.
    ++source.logins;
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    EXPECT_EQ(state.CurrentSchema(), QStringLiteral("app"));
    EXPECT_EQ(state.LastTable(), QString());
    EXPECT_EQ(state.PreselectIndex(QString()), -1);
}

TEST_F(TypingPopupStateTest, FailuresOpenNothing)
{
    source.connected = false;
    EXPECT_FALSE(state.Setup(typed(QStringLiteral("select e.")), false));
    source.connected = true;
    // The named request fails from here on. The alias "e" still resolves, but without its columns
    // Setup must report that nothing opens.
    source.failing = QStringLiteral("columns");
    EXPECT_FALSE(state.Setup(typed(QStringLiteral("select e.")), false));
    source.failing = QStringLiteral("tables");
    EXPECT_FALSE(state.Setup(typed(QStringLiteral("select * from ")), true));
    source.failing.clear();
    // Opens properly first, so that the failure below hits a popup that is already up.
    ASSERT_TRUE(state.Setup(typed(QStringLiteral("select * from ")), true));
    source.failing = QStringLiteral("schemas");
    EXPECT_FALSE(state.GoBack());   // the popup stays, with what was loaded
    // The type has already changed when the load fails, so the state is left on an empty schema
    // list, not on the former tables.
    EXPECT_EQ(state.CurrentListType(), pltSchemas);
    EXPECT_TRUE(state.MatchingList().isEmpty());
}

TEST(PopupListFilter, EntriesAndNames)
{
    // A materialized view is marked like a plain view, and a table gets no mark.
    EXPECT_EQ(PopupTableEntry(QStringLiteral("v"), QStringLiteral("MATERIALIZED VIEW")), QStringLiteral("v  -- {view}"));
    EXPECT_EQ(PopupTableEntry(QStringLiteral("s"), QStringLiteral("SYNONYM")), QStringLiteral("s  -- {synonym}"));
    EXPECT_EQ(PopupTableEntry(QStringLiteral("t"), QStringLiteral("TABLE")), QStringLiteral("t"));
    // Cuts off the kind but keeps the quotes and the space between them; outer spaces are trimmed,
    // as the next check shows.
    EXPECT_EQ(PopupEntryName(QStringLiteral("\"a b\"  -- {view}")), QStringLiteral("\"a b\""));
    EXPECT_EQ(PopupEntryName(QStringLiteral(" t ")), QStringLiteral("t"));
    EXPECT_EQ(PopupListTypeCaption(pltStoredProcedures), QStringLiteral("Stored Procedures"));
}
