#include "db/access/ZProperties.h"

#include "tests/db_access/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(Properties, LaterValuesWinInPlaceIgnoringCase)
{
    TZProperties p;
    p.setValue(QStringLiteral("internal_buffer_size"), QStringLiteral("1048576"));
    p.addPair(QStringLiteral("StatementTimeOut=120"));
    p.addPair(QStringLiteral("identifier_quotes=\""));
    p.addPair(QStringLiteral("INTERNAL_BUFFER_SIZE=65536"));   // a profile value after the defaults
    p.addPair(QStringLiteral("flag"));
    p.addPair(QStringLiteral("expr=a=b"));
    EXPECT_EQ(p.toStringList(), QStringList({"internal_buffer_size=65536", "StatementTimeOut=120",
                                             "identifier_quotes=\"", "flag=", "expr=a=b"}));
    EXPECT_EQ(p.intValue(QStringLiteral("statementtimeout"), 0), 120);
    EXPECT_EQ(p.intValue(QStringLiteral("identifier_quotes"), 7), 7);
    EXPECT_TRUE(p.contains(QStringLiteral("FLAG")));
    p.remove(QStringLiteral("Flag"));
    EXPECT_FALSE(p.contains(QStringLiteral("flag")));
    EXPECT_EQ(p.value(QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(Properties, BooleanTexts)
{
    TZProperties p;
    for (const char *yes : {"True", "yes", "1", "ON", " true "}) {
        p.setValue(QStringLiteral("UseResult"), QString::fromLatin1(yes));
        EXPECT_TRUE(p.boolValue(QStringLiteral("useresult"))) << yes;
    }
    for (const char *no : {"False", "0", "", "maybe"}) {
        p.setValue(QStringLiteral("UseResult"), QString::fromLatin1(no));
        EXPECT_FALSE(p.boolValue(QStringLiteral("useresult"), true)) << no;
    }
    EXPECT_TRUE(p.boolValue(QStringLiteral("absent"), true));
}

} // namespace
