#include "grid/LookupListUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(LookupList, LookupsFollowTheirMatchingRules)
{
    TLookupList list;
    list.AddPair(QStringLiteral("ABC"), QStringLiteral("first"));
    list.AddPair(QStringLiteral("R"), QStringLiteral("Red"));
    list.AddPair(QStringLiteral("ABC"), QStringLiteral("second"));
    list.AddPair(QStringLiteral("G"), QStringLiteral("Red"));

    struct Case
    {
        const char *name;
        QString actual;
        QString expected;
    };
    const Case texts[] = {
        {"value of a duplicate key is the last pair's", list.GetValFromKey(QStringLiteral("ABC")), QStringLiteral("second")},
        {"key lookups of values are exact", list.GetValFromKey(QStringLiteral("abc")), QString()},
        {"key of a duplicate value is the last pair's", list.GetKeyFromVal(QStringLiteral("Red")), QStringLiteral("G")},
        {"unknown value", list.GetKeyFromVal(QStringLiteral("red")), QString()},
    };
    for (const Case &c : texts)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    EXPECT_EQ(list.GetKeyIndex(QStringLiteral("abc")), 0);   // ignores case, first match
    EXPECT_EQ(list.GetKeyIndex(QStringLiteral("g")), 3);
    EXPECT_EQ(list.GetKeyIndex(QStringLiteral("x")), -1);
    EXPECT_FALSE(list.ContainsKey(QStringLiteral("abc")));   // exact
    EXPECT_TRUE(list.ContainsKey(QStringLiteral("ABC")));
    EXPECT_EQ(list.GetValIndex(QStringLiteral("Red")), 3);   // last match
    EXPECT_EQ(list.GetValIndex(QStringLiteral("RED")), -1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetItem(1).Value, QStringLiteral("Red"));
}

TEST(LookupList, CopiesCarryPairsAndFlags)
{
    TLookupList list;
    list.UseKeyAsData = true;
    list.AddPair(QStringLiteral("R"), QStringLiteral("Red"));
    TLookupList copy = list;
    list.ClearList();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_TRUE(copy.UseKeyAsData);
    EXPECT_FALSE(copy.AlwaysShowValue);
}

} // namespace
