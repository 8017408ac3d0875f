// The texts the SQL builder pastes and composes, as tables of cases.
#include "querytab/sqlbuilder/SQLBuilderTexts.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Default-constructed, so it is the null character. It is neither a blank nor one of the other
// characters that the paste functions look for, and the tables below pin down what follows from
// that.
const QChar kNone;   // the character before the caret on an empty line

} // namespace

TEST(SQLBuilderTexts, KeywordPastes)
{
    struct Case
    {
        const char *keyword;
        QChar prev;
        bool smart;
        TCaseChange caseChange;
        const char *expected;
    };
    // With smart paste each text ends in a blank. A clause keyword also starts a new line, with a
    // blank before the break unless one is there. "select" and "*" get nothing in front, and a
    // function gets a blank even after an opening bracket.
    const Case cases[] = {
        {"where", u'P', true, ccLower, " \r\nwhere "},     // after "EMP": "EMP \r\nwhere "
        {"WHERE", u' ', true, ccUpper, "\r\nWHERE "},      // a blank is there already
        {"*", u't', true, ccUpper, "* "},                  // after "select": "select* "
        {"select", u'x', true, ccUpper, "SELECT "},
        {"Order By", u'x', true, ccUnchanged, " \r\nOrder By "},
        {"and", kNone, true, ccUpper, " \r\nAND "},        // a null is not a blank
        {"count(*)", u'(', true, ccUpper, " COUNT(*) "},
        {"Is Null", u'x', false, ccUnchanged, "Is Null"}, // plain: only the case
        {"Is Null", u'x', false, ccLower, "is null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeywordPasteText(QString::fromLatin1(c.keyword), c.prev, c.smart, c.caseChange),
                  QString::fromLatin1(c.expected))
            << c.keyword << " smart " << c.smart;
}

TEST(SQLBuilderTexts, IdentifierPastePrefixes)
{
    struct Case
    {
        const char *text;
        QChar prev;
        bool smart;
        bool fromList;
        bool atStart;
        const char *expected;
    };
    // Two rules. Smart paste from the list writes ", " unless a blank, "(", "|" or "[" comes
    // before. Plain paste writes one blank unless a blank or comma comes before, or the text is
    // empty or begins with a line break.
    const Case cases[] = {
        {"EMP", u't', true, true, false, ", "},   // right after "select"
        {"EMP", u' ', true, true, false, ""},     // after "select "
        {"EMP", u'(', true, true, false, ""},
        {"EMP", u'|', true, true, false, ""},
        {"EMP", u'[', true, true, false, ""},
        {"EMP", kNone, true, true, false, ", "},  // an empty line: null is not in the set
        {"EMP", u'\t', true, true, false, ", "},
        {"EMP", u't', true, false, false, ""},    // a popup item adds nothing
        {"EMP", u't', true, true, true, ""},      // the start of the text
        {"EMP", u',', false, true, false, ""},
        {"EMP", u' ', false, true, false, ""},
        {"EMP", u'x', false, true, false, " "},
        {"\r\nEMP", u'x', false, true, false, ""},
        {"", u'x', false, true, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdentifierPastePrefix(QString::fromLatin1(c.text), c.prev, c.smart, c.fromList, c.atStart),
                  QString::fromLatin1(c.expected))
            << c.text << " after '" << QString(c.prev).toStdString() << "' smart " << c.smart;
}

TEST(SQLBuilderTexts, BindNamesKeepOnlyNameCharacters)
{
    // Quotes, blanks and dots are dropped and the rest is joined, so "e.emp_no#$9" keeps its alias
    // letter: "eemp_no#$9".
    EXPECT_EQ(BindNameOf(QStringLiteral("\"Order Date\"")), QStringLiteral("OrderDate"));
    EXPECT_EQ(BindNameOf(QStringLiteral("e.emp_no#$9")), QStringLiteral("eemp_no#$9"));
    // Letters outside ASCII are dropped rather than replaced, which can shorten a name to nothing.
    EXPECT_EQ(BindNameOf(QStringLiteral("\"Größe\"")), QStringLiteral("Gre"));
    EXPECT_EQ(BindNameOf(QString()), QString());
}

// Each column of a sample insert or update gets a marker of its own that
// the parameter scanner reads whole.
TEST(SQLBuilderTexts, BindNamesAreMarkersOfTheirOwn)
{
    struct Case
    {
        QStringList columns;
        QStringList binds;
    };
    // A cleaned name that starts with a digit, "$" or "#" gets a "p" in front; one with nothing
    // left becomes "p" and its position, so the third column is p3. A clash, ignoring case, adds
    // the position as well: "A.B" in third place gives AB_3. The real ab_2 then finds its name
    // taken and becomes ab_2_2.
    const Case cases[] = {
        {{"id", "\"Order Date\""}, {"id", "OrderDate"}},
        // Names that would not begin a marker.
        {{"\"1st\"", "$x", "\"名前\"", "\"#\""}, {"p1st", "p$x", "p3", "p#"}},
        // Names that give one bind name, in any case.
        {{"ab", "\"a b\"", "\"A.B\"", "ab_2"}, {"ab", "ab_2", "AB_3", "ab_2_2"}},
        {{"\"x.y\"", "xy", "\"名\"", "p3"}, {"xy", "xy_2", "p3", "p3_2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns.join(u' ').toStdString());
        EXPECT_EQ(BindNamesOf(c.columns), c.binds);
    }
    // Only the markers are cleaned and numbered. The column list keeps the names exactly as given,
    // since these are already quoted for the server.
    EXPECT_EQ(InsertStatementText({QStringLiteral("a"), QStringLiteral("\"A\"")}, QStringLiteral("t")),
              QStringLiteral("insert into t\r\n  (a, \"A\")\r\nvalues\r\n  (:a, :A_2);"));
    EXPECT_EQ(UpdateStatementText({QStringLiteral("\"1\""), QStringLiteral("\"名\"")}, QStringLiteral("t")),
              QStringLiteral("update t set\r\n  \"1\" = :p1,\r\n  \"名\" = :p2\r\nwhere ...;"));
}

TEST(SQLBuilderTexts, SampleStatements)
{
    const QStringList names{QStringLiteral("id"), QStringLiteral("\"Order Date\"")};
    // The comma in a select list is followed by a blank before the line break, which the update's
    // list does not have. Without an alias the semicolon follows the table directly, with no blank
    // between.
    EXPECT_EQ(SelectStatementText(names, QStringLiteral("hr.emp"), QStringLiteral("e")),
              QStringLiteral("select\r\n  id, \r\n  \"Order Date\"\r\nfrom hr.emp e;"));
    EXPECT_EQ(SelectStatementText({QStringLiteral("id")}, QStringLiteral("emp"), QString()),
              QStringLiteral("select\r\n  id\r\nfrom emp;"));
    EXPECT_EQ(InsertStatementText(names, QStringLiteral("emp")),
              QStringLiteral("insert into emp\r\n  (id, \"Order Date\")\r\nvalues\r\n  (:id, :OrderDate);"));
    // The where line is a placeholder and not valid SQL. The statement cannot run until that line
    // is replaced, so it cannot change every row by accident.
    EXPECT_EQ(UpdateStatementText(names, QStringLiteral("emp")),
              QStringLiteral("update emp set\r\n  id = :id,\r\n  \"Order Date\" = :OrderDate\r\nwhere ...;"));
    // One column: no trailing comma before the where line.
    EXPECT_EQ(UpdateStatementText({QStringLiteral("qty")}, QStringLiteral("t")),
              QStringLiteral("update t set\r\n  qty = :qty\r\nwhere ...;"));
    // Each name is indented by two blanks, and the last has neither comma nor line break after it.
    EXPECT_EQ(NamesWithLineBreaks(names), QStringLiteral("  id,\r\n  \"Order Date\""));
    EXPECT_EQ(NamesWithLineBreaks({}), QString());
}

TEST(SQLBuilderTexts, AliasesOfDisplayedColumnNames)
{
    struct Case
    {
        const char *name;
        const char *alias;
    };
    // The alias is what stands before a dot outside quotes, with its own quotes kept. Without such
    // a dot the result is empty.
    const Case cases[] = {
        {"e.id", "e"},
        {"id", ""},
        {"\"a.b\"", ""},            // a dot inside quotes does not split
        {"\"x.y\".id", "\"x.y\""},
        {"e.\"Order.Date\"", "e"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AliasOfColumnName(QString::fromLatin1(c.name)), QString::fromLatin1(c.alias)) << c.name;
    // The server's own quotes keep their dots.
    const Case others[] = {
        {"`a.b`", ""}, {"e.`a.b`", "e"}, {"`x.y`.id", "`x.y`"}, {"\"a.b\"", "\"a"}, {"[a.b]", ""}, {"[x.y].id", "[x.y]"},
    };
    // Two characters are an opening and a closing quote, a single one serves as both. With "`"
    // given, double quotes are ordinary characters, so "a.b" in double quotes splits at its dot
    // and leaves the quote with the a.
    for (const Case &c : others) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(AliasOfColumnName(name, name.contains(u'[') ? QStringLiteral("[]") : QStringLiteral("`")),
                  QString::fromLatin1(c.alias))
            << c.name;
    }
    // The number is how many characters to cut from each name: 2 for "e.". Nothing checks here
    // that they are the alias, so the caller has to pass the prefix's true length.
    EXPECT_EQ(WithoutAliasPrefix({QStringLiteral("e.id"), QStringLiteral("e.name")}, 2),
              (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_EQ(WithoutAliasPrefix({QStringLiteral("e.id")}, 0), (QStringList{QStringLiteral("e.id")}));
}

TEST(SQLBuilderTexts, TipsCutLongCommentsAt490Characters)
{
    EXPECT_EQ(CommentTip(QString()), QString());
    EXPECT_EQ(CommentTip(QStringLiteral("key")), QStringLiteral("Comment: key"));
    // A comment of exactly 500 characters is still shown whole. From 501 on it is cut to 490 and
    // dots are added, so a cut text is always clearly shorter than the limit.
    const QString whole(500, u'a');
    EXPECT_EQ(CommentTip(whole), QStringLiteral("Comment: ") + whole);
    const QString longer = QString(490, u'b') + QString(11, u'c');
    EXPECT_EQ(CommentTip(longer), QStringLiteral("Comment: ") + QString(490, u'b') + QStringLiteral("..."));
}

TEST(SQLBuilderTexts, AliasEditKeys)
{
    // The flag says that the character would be the first of the alias. Only ASCII letters may
    // begin one; digits, "$" and "_" are accepted after that, and "é" in neither place.
    for (QChar c : QStringLiteral("aZ"))
        EXPECT_TRUE(AliasCharAccepted(c, true)) << int(c.unicode());
    for (QChar c : QStringLiteral("1$_ .-é"))
        EXPECT_FALSE(AliasCharAccepted(c, true)) << int(c.unicode());
    for (QChar c : QStringLiteral("aZ09$_"))
        EXPECT_TRUE(AliasCharAccepted(c, false)) << int(c.unicode());
    for (QChar c : QStringLiteral(" .-\"é"))
        EXPECT_FALSE(AliasCharAccepted(c, false)) << int(c.unicode());
}

TEST(SQLBuilderTexts, StoredSplitterShares)
{
    // A stored share below 5 falls back to 25, not to the nearest limit.
    EXPECT_EQ(KeywordShareFromStored(25), 25);
    EXPECT_EQ(KeywordShareFromStored(4), 25);
    EXPECT_EQ(KeywordShareFromStored(5), 5);
    // The object share has 50 as its fallback and is bounded on both sides: 5 to 95 are taken as
    // stored, 4 and 96 are not.
    EXPECT_EQ(ObjectShareFromStored(96), 50);
    EXPECT_EQ(ObjectShareFromStored(95), 95);
    EXPECT_EQ(ObjectShareFromStored(4), 50);
    EXPECT_EQ(ObjectShareFromStored(30), 30);
}

TEST(SQLBuilderTexts, KeywordGridAndLineBreaks)
{
    const QStringList keywords{QStringLiteral("Select"), QStringLiteral("Is Null")};
    EXPECT_EQ(KeywordGridTexts(keywords, ccUpper), (QStringList{"SELECT", "IS NULL"}));
    EXPECT_EQ(KeywordGridTexts(keywords, ccLower), (QStringList{"select", "is null"}));
    EXPECT_EQ(KeywordGridTexts(keywords, ccUnchanged), keywords);
    // Each CR LF pair is replaced, the one at the end included. When the editor uses the same
    // pair, the text comes back unchanged.
    EXPECT_EQ(ToEditorLineBreak(QStringLiteral("a\r\nb\r\n"), QStringLiteral("\n")), QStringLiteral("a\nb\n"));
    EXPECT_EQ(ToEditorLineBreak(QStringLiteral("a\r\nb"), QStringLiteral("\r\n")), QStringLiteral("a\r\nb"));
}
