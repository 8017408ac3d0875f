#include "sql/vars/VarScanner.h"

#include "tests/sql_vars/VarsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Names of the references found, "&&" ones written with their ampersands.
QString refNames(const QString &text)
{
    QStringList names;
    for (const TVarRef &ref : ScanVarRefs(text))
        names.append((ref.Double ? QStringLiteral("&&") : QStringLiteral("&")) + ref.Name);
    return names.join(u' ');
}

struct ScanCase
{
    const char *text;
    const char *refs;
};

TEST(VarScanner, FindsReferencesWhereThePartsSay)
{
    const ScanCase cases[] = {
        {"select &x from t", "&x"},
        {"select '&x' from t", "&x"},                         // live inside string literals
        {"select \"&col\" from t", "&col"},                   // and inside double quotes
        {"select q'[&x]' from t", "&x"},                      // and inside q-literals
        {"select 1 -- &x\nfrom &t", "&t"},                   // not in line comments
        {"select 1 -- &x\rfrom &t", "&t"},                   // a lone CR ends the line comment too
        {"select /* &x */ &y", "&y"},                         // nor in block comments
        {"select /*/ &x */ &y", "&y"},                        // "/*/" does not close its comment
        {"select \\&x, &y", "&y"},                            // a backslash makes it text
        {"select 'a\\&x'", ""},
        {"a & b && c", ""},                                   // an ampersand without a name
        {"&&", ""},
        {"&x &x &&y &&y", "&x &x &&y &&y"},
        {"&abc.txt &abc..txt", "&abc &abc"},
        {"&a_1b2&c", "&a_1b2 &c"},                            // names end at anything else
        {"&é", ""},                                           // ASCII letters only
        {"'it''s &x'", "&x"},                                 // a doubled quote stays inside
        {"q'(a'b &x)' &y", "&x &y"},                          // the quote inside a q-literal is text
        {"q'!a!' &y", "&y"},                                  // any delimiter closes as itself
        {"q'!&x!'", "&x"},
        {"seq'(&x)' &y", "&x &y"},                            // q' opens even inside a word
        {"'--&x' &y", "&x &y"},                               // no comment inside a literal
        {"\"/*\" &x", "&x"},
        {"-- only a comment &x", ""},
        {"", ""},
    };
    for (const ScanCase &c : cases)
        EXPECT_EQ(refNames(QString::fromUtf8(c.text)), QString::fromUtf8(c.refs)) << c.text;
}

TEST(VarScanner, GivesPositionsAndLengths)
{
    const QList<TVarRef> refs = ScanVarRefs(QStringLiteral("ab &x1 &&y."));
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0], (TVarRef{4, 3, QStringLiteral("x1"), false}));
    EXPECT_EQ(refs[1], (TVarRef{8, 3, QStringLiteral("y"), true}));
}

TEST(VarScanner, UnterminatedRunsRaise)
{
    const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"select 'abc", "Unterminated single quote string literal."},
        {"select \"abc", "Unterminated double quote string literal."},
        {"select q'[abc]", "Unterminated q' type string literal."},
        {"select q'", "Unterminated q' type string literal."},
        {"select /* abc", "Unterminated /* */ style comment."},
        {"select /*/", "Unterminated /* */ style comment."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarsTest::errorOf([&] { ScanVarRefs(QString::fromUtf8(c.text)); }), QString::fromUtf8(c.message))
            << c.text;
}

// Under an engine's rules the scan reads literals and comments as the script
// parser does, so that a statement the parser took whole is never stopped by
// an unterminated-literal error here.
TEST(VarScanner, EngineRules)
{
    const struct
    {
        const char *text;
        TSqlScanOptions rules;
        const char *refs;
    } cases[] = {
        {"select 'it\\'s &x' from t where a = &y", scMySqlSyntax, "&x &y"},
        {"select \"a\\\"&x\" # it's &z\n, `it's &w`, &y", scMySqlSyntax, "&x &w &y"},
        {"select 1--&x\n", scMySqlSyntax, "&x"},            // "--" before a name is no comment there
        {"select q'[x]' &y", scMySqlSyntax, "&y"},          // no q-literals
        {"select E'it\\'s &x', &y", scPostgreSqlSyntax, "&x &y"},
        {"select 1 /* a /* &x */ it's */ &y", scPostgreSqlSyntax, "&y"},
        {"select $$ it's &x $$, $t$ a$$b &z $t$ &y", scPostgreSqlSyntax, "&x &z &y"},
        {"select $$ it's &x $$, &y", {}, "&x &y"},          // as the standard parser reads it
        {"select v$x, $1, &y", {}, "&y"},
        {"select 'it\\''s &x' &y", {}, "&x &y"},             // no backslash escapes without the rules
    };
    for (const auto &c : cases) {
        QStringList names;
        for (const TVarRef &ref : ScanVarRefs(QString::fromUtf8(c.text), c.rules))
            names.append((ref.Double ? QStringLiteral("&&") : QStringLiteral("&")) + ref.Name);
        EXPECT_EQ(names.join(u' '), QString::fromUtf8(c.refs)) << c.text;
    }
    const struct
    {
        const char *text;
        TSqlScanOptions rules;
        const char *message;
    } errors[] = {
        {"select 'it\\'s", scMySqlSyntax, "Unterminated single quote string literal."},
        {"select `a", scMySqlSyntax, "Unterminated backquoted name."},
        {"select /* a /* b */", scPostgreSqlSyntax, "Unterminated /* */ style comment."},
        {"select $a$ x", scPostgreSqlSyntax, "Unterminated dollar-quoted string."},
    };
    for (const auto &c : errors)
        EXPECT_EQ(VarsTest::errorOf([&] { ScanVarRefs(QString::fromUtf8(c.text), c.rules); }),
                  QString::fromUtf8(c.message))
            << c.text;
    // Texts that are no SQL (file names, titles) open no dollar quote.
    EXPECT_EQ(ScanVarRefs(QStringLiteral("C:/$tmp$/&x.csv"), scNoDollarQuotes).size(), 1);
}

} // namespace

