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

} // namespace
