/*
 * Checks how identifiers are quoted, recased and split, by running small tables of names against
 * rule sets built in memory, with no server involved. Three helpers build the rule sets, which
 * differ in the letter case the server stores, and a test then changes the delimiter or the case
 * flag on its own copy. Names take separate routes depending on their source: a bare name, a name
 * as a user typed it, or a name as the server stores it. Expected results are compared as exact
 * strings.
 */
#include "db/IdentifierRules.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TIdentifierRules upperStoring()   // Firebird's kind: unquoted names are upper-cased
{
    // StoresMixed is cleared as well as StoresUpper set, because a mixed rule set accepts emp as
    // it stands while this one has to put it in quotes.
    TIdentifierRules r;
    r.StoresUpper = true;
    r.StoresMixed = false;
    return r;
}

TIdentifierRules lowerStoring()   // PostgreSQL's kind
{
    TIdentifierRules r;
    r.StoresLower = true;
    r.StoresMixed = false;
    return r;
}

TIdentifierRules mixedStoring()   // SQLite's kind: names kept as written, compared ignoring case
{
    TIdentifierRules r;
    r.StoresMixed = true;
    return r;
}

} // namespace

TEST(IdentifierRules, ReservedWordsAreTheFixedSortedList)
{
    const QStringList &words = ReservedIdentifierWords();
    // Size, order and both ends are pinned together, so a word added to the list means a new count
    // here. Sorting is by QString's own comparison, which puts capitals before small letters.
    EXPECT_EQ(words.size(), 108);
    EXPECT_TRUE(std::is_sorted(words.cbegin(), words.cend()));
    EXPECT_EQ(words.first(), QStringLiteral("ACCESS"));
    EXPECT_EQ(words.last(), QStringLiteral("WITH"));
    // Lookup ignores case but takes whole words: "Select" is found, while "orders" and "VARCHAR3"
    // each miss by one character and the empty name is not reserved.
    for (const char *w : {"order", "Select", "VARCHAR2", "uid"})
        EXPECT_TRUE(IsReservedIdentifier(QString::fromLatin1(w))) << w;
    for (const char *w : {"orders", "", "EMP", "VARCHAR3"})
        EXPECT_FALSE(IsReservedIdentifier(QString::fromLatin1(w))) << w;
}

TEST(IdentifierRules, QuotesWhatTheServerWouldReadDifferently)
{
    struct Case { const char *rules, *input, *expected; };
    // A leading underscore is plain under lower and mixed rules but needs quotes under upper ones.
    // A leading $ needs them in the upper and mixed rows, yet passes later in a name, as in a$.
    // The empty name stays empty and gets no pair of quotes.
    const Case cases[] = {
        // Upper-storing, not case sensitive.
        {"upper", "emp", "\"emp\""},
        {"upper", "EMP", "EMP"},
        {"upper", "Emp", "\"Emp\""},
        {"upper", "1A", "\"1A\""},
        {"upper", "a b", "\"a b\""},
        {"upper", "SELECT", "\"SELECT\""},
        {"upper", "select", "\"select\""},
        {"upper", "EMP_1$", "EMP_1$"},
        {"upper", "_1", "\"_1\""},
        {"upper", "_X", "\"_X\""},
        {"lower", "_x", "_x"},
        {"mixed", "_1", "_1"},
        {"upper", "$", "\"$\""},
        {"upper", "$X", "\"$X\""},
        {"mixed", "$x", "\"$x\""},
        {"mixed", "a$", "a$"},
        {"upper", "", ""},
        {"upper", "ÄBC", "\"ÄBC\""},
        {"upper", "a\"b", "\"a\"\"b\""},
        // Lower-storing: reserved words are found whatever their case.
        {"lower", "emp", "emp"},
        {"lower", "EMP", "\"EMP\""},
        {"lower", "Emp", "\"Emp\""},
        {"lower", "order", "\"order\""},
        {"lower", "Select", "\"Select\""},
        {"lower", "emp 2", "\"emp 2\""},
        // Mixed-storing: any case stays unquoted, reserved words do not.
        {"mixed", "emp", "emp"},
        {"mixed", "EMP", "EMP"},
        {"mixed", "Emp", "Emp"},
        {"mixed", "order", "\"order\""},
        {"mixed", "My Table", "\"My Table\""},
        // A pair of delimiters: only the closing one is doubled.
        {"brackets", "a]b[c", "[a]]b[c]"},
        {"brackets", "Emp", "[Emp]"},
        {"backtick", "a`b", "`a``b`"},
        {"long", "a b", "a b"},
    };
    for (const Case &c : cases) {
        const QString kind = QString::fromLatin1(c.rules);
        TIdentifierRules rules = kind == u"upper" ? upperStoring() : kind == u"lower" ? lowerStoring() : mixedStoring();
        // The three delimiter kinds fall through to mixedStoring above, so they are moved to
        // lower-storing rules here. That is why Emp comes back as [Emp]: its capital alone calls
        // for quoting.
        if (kind == u"brackets" || kind == u"backtick" || kind == u"long")
            rules = lowerStoring();
        // With two characters the first opens and the second closes, so a]b[c becomes [a]]b[c].
        if (kind == u"brackets")
            rules.QuoteDelim = QStringLiteral("[]");
        if (kind == u"backtick")
            rules.QuoteDelim = QStringLiteral("`");
        // Three characters are neither a single quote nor a pair, and the name is then expected
        // back without quotes although it contains a space.
        if (kind == u"long")
            rules.QuoteDelim = QStringLiteral("<<>");
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(rules.QuoteIdentifierIfNeeded(input), QString::fromUtf8(c.expected)) << c.rules << " " << c.input;
    }
}

TEST(IdentifierRules, CaseSensitiveServerQuotesOnlyWhatItMust)
{
    TIdentifierRules rules = upperStoring();
    // The flag takes away one reason for quoting: emp, quoted under the same upper-storing rules
    // in the table above, now stays bare. Mixed case and reserved words still count.
    rules.CaseSensitive = true;
    EXPECT_EQ(rules.QuoteIdentifierIfNeeded(QStringLiteral("emp")), QStringLiteral("emp"));
    EXPECT_EQ(rules.QuoteIdentifierIfNeeded(QStringLiteral("Emp")), QStringLiteral("\"Emp\""));
    EXPECT_EQ(rules.QuoteIdentifierIfNeeded(QStringLiteral("order")), QStringLiteral("\"order\""));
}

TEST(IdentifierRules, TheEnginesReservedWordsAreQuotedToo)
{
    TZDatabaseInfo info;
    info.storesLowerCaseIdentifiers = true;
    info.storesMixedCaseIdentifiers = false;
    info.identifierQuoteString = QStringLiteral("`");
    // The words arrive in three spellings and are looked up in small letters, so their case must
    // not matter. "order" is not among them and comes from the fixed list, which shows that both
    // lists apply together.
    info.setReservedWords({QStringLiteral("limit"), QStringLiteral("END"), QStringLiteral("Interval")});
    const TIdentifierRules rules = TIdentifierRules::FromDatabaseInfo(info);
    EXPECT_TRUE(rules.StoresLower);
    EXPECT_EQ(rules.QuoteDelim, QStringLiteral("`"));
    for (const char *w : {"limit", "end", "interval", "order"})
        EXPECT_EQ(rules.QuoteIdentifierIfNeeded(QString::fromLatin1(w)), u'`' + QString::fromLatin1(w) + u'`') << w;
    for (const char *w : {"limits", "amount", "key"})
        EXPECT_EQ(rules.QuoteIdentifierIfNeeded(QString::fromLatin1(w)), QString::fromLatin1(w)) << w;
}

// A table name as the user typed it: what the user quoted stays, the rest
// is quoted only where it is no plain identifier or is a reserved word,
// never for its case.
TEST(IdentifierRules, QuoteWrittenNameKeepsTheUsersQuotes)
{
    struct Case { const char *rules, *input, *expected; };
    // Dots split only outside quotes, and blanks around a part are dropped, so " scott . emp "
    // gives scott.emp. A quote in the middle of a part opens nothing: a"b is wrapped as a whole
    // and its quote doubled.
    const Case cases[] = {
        {"upper", "emp", "emp"},
        {"upper", "Emp", "Emp"},
        {"upper", "order", "\"order\""},
        {"upper", "my table", "\"my table\""},
        {"upper", "\"my table\"", "\"my table\""},
        {"upper", "scott.order", "scott.\"order\""},
        {"upper", " scott . emp ", "scott.emp"},
        {"upper", "\"my.schema\".\"a\"\"b\"", "\"my.schema\".\"a\"\"b\""},
        {"upper", "1st", "\"1st\""},
        {"upper", "a\"b", "\"a\"\"b\""},
        {"backtick", "`my table`", "`my table`"},
        {"backtick", "db.`a.b`", "db.`a.b`"},
        {"backtick", "a b", "`a b`"},
        {"brackets", "[dbo].[My Table]", "[dbo].[My Table]"},
        {"brackets", "dbo.My Table", "dbo.[My Table]"},
    };
    for (const Case &c : cases) {
        // Upper-storing rules are used for each row on purpose: QuoteIdentifierIfNeeded would put
        // emp in quotes under them, while QuoteWrittenName leaves it alone.
        TIdentifierRules rules = upperStoring();
        if (QString::fromLatin1(c.rules) == u"backtick")
            rules.QuoteDelim = QStringLiteral("`");
        if (QString::fromLatin1(c.rules) == u"brackets")
            rules.QuoteDelim = QStringLiteral("[]");
        EXPECT_EQ(rules.QuoteWrittenName(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    }
}

TEST(IdentifierRules, IdentQuoteKeepsQuotedNamesAndCasesTheRest)
{
    const TIdentifierRules rules = upperStoring();
    struct Case { const char *input; TCaseChange change; const char *expected; };
    // The case change reaches only names that stay bare: EMP with ccLower gives emp. A name that
    // arrives in quotes is passed through, even with ccUpper.
    const Case cases[] = {
        {"\"emp\"", ccUpper, "\"emp\""},
        {"\"a b\"", ccUnchanged, "\"a b\""},
        {"EMP", ccLower, "emp"},
        {"emp", ccUpper, "\"emp\""},   // quoted first, so kept as written
        {"Emp", ccUnchanged, "\"Emp\""},
        {"EMP_1", ccUnchanged, "EMP_1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules.IdentQuote(QString::fromUtf8(c.input), c.change), QString::fromUtf8(c.expected)) << c.input;
    // A name the server stores is never taken for one already quoted.
    const Case stored[] = {
        {"\"emp\"", ccUpper, "\"\"\"emp\"\"\""},
        {"\"", ccUnchanged, "\"\"\"\""},
        {"EMP", ccLower, "emp"},
        {"emp", ccUpper, "\"emp\""},
        {"EMP_1", ccUnchanged, "EMP_1"},
    };
    for (const Case &c : stored)
        EXPECT_EQ(rules.QuoteStoredName(QString::fromUtf8(c.input), c.change), QString::fromUtf8(c.expected))
            << c.input;
    // Both ends must carry the delimiter.
    EXPECT_TRUE(rules.IsQuotedIdentifier(QStringLiteral("\"x\"")));
    EXPECT_FALSE(rules.IsQuotedIdentifier(QStringLiteral("\"x")));
    EXPECT_FALSE(rules.IsQuotedIdentifier(QString()));
}

TEST(IdentifierRules, ParseIdentNameSplitsOutsideQuotes)
{
    struct Case { const char *input, *schema, *table; };
    // The last two parts win, so a.b.c.d gives c and d, and quotes stay on the parts that had
    // them. A trailing dot leaves the table empty and makes the part before it the schema.
    const Case cases[] = {
        {"emp", "", "emp"},
        {"scott.emp", "scott", "emp"},
        {"\"my.schema\".emp", "\"my.schema\"", "emp"},
        {"db.sales.\"Order Lines\"", "sales", "\"Order Lines\""},
        {"  a . b  ", "a", "b"},
        {"a.b.c.d", "c", "d"},
        {"   ", "", ""},
        {"", "", ""},
        {"a.", "a", ""},
    };
    for (const Case &c : cases) {
        // Both outputs start with a leftover value to prove that they are overwritten even when
        // the input is empty.
        QString schema = QStringLiteral("old"), table = QStringLiteral("old");
        ParseIdentName(QString::fromUtf8(c.input), schema, table);
        EXPECT_EQ(schema, QString::fromUtf8(c.schema)) << c.input;
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.input;
    }
}
