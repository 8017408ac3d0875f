#include "db/NVPList.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(NVPList, ValuesAreFoundByNameIgnoringCaseAndReplacedInPlace)
{
    TOlvarinNVPList list;
    list.SetValue(QStringLiteral("A"), QStringLiteral("1"));
    list.SetValue(QStringLiteral("B"), QString());
    list.SetValue(QStringLiteral("c"), QStringLiteral("x=y"));
    list.SetValue(QStringLiteral("a"), QStringLiteral("2"));    // replaces A in place, under the new spelling
    list.SetValue(QStringLiteral(" \t"), QStringLiteral("lost"));   // blank names are ignored
    list.SetValue(QString(), QStringLiteral("lost"));
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("a=2"), QStringLiteral("B="), QStringLiteral("c=x=y")}));
    EXPECT_EQ(list.GetValue(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("2"));
    EXPECT_EQ(list.GetValue(QStringLiteral("b"), QStringLiteral("d")), QString());   // present but empty
    EXPECT_EQ(list.GetValue(QStringLiteral("C")), QStringLiteral("x=y"));
    EXPECT_EQ(list.GetValue(QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(list.GetValue(QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(list.NameExists(QStringLiteral("B")));
    EXPECT_FALSE(list.NameExists(QStringLiteral("AB")));
}

TEST(NVPList, LoadingWithClearKeepsNamelessItemsMergingDropsThem)
{
    TOlvarinNVPList list;
    list.LoadFromCommaList(QStringLiteral("1,KEY=a,\"CMT=x,y\",,"), true);
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("1"), QStringLiteral("KEY=a"), QStringLiteral("CMT=x,y"),
                                         QString(), QString()}));

    list.Clear();
    list.LoadFromCommaList(QStringLiteral("KEY=a,OLD=keep,CMT=old"), true);
    list.LoadFromCommaList(QStringLiteral("cmt=new,nameless,=novalue,NEW=1,KEY=b"), false);
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("KEY=b"), QStringLiteral("OLD=keep"),
                                         QStringLiteral("cmt=new"), QStringLiteral("NEW=1")}));
}

TEST(NVPList, CommaTextQuotesOnlyItemsThatNeedIt)
{
    struct Case { QStringList items; QString text; };
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("A=1"), QStringLiteral("B= two words ")}, QStringLiteral("A=1,B= two words ")},
        {{QStringLiteral("A=x,y")}, QStringLiteral("\"A=x,y\"")},
        {{QStringLiteral("A=say \"hi\"")}, QStringLiteral("\"A=say \"\"hi\"\"\"")},
        {{QStringLiteral("DBP=a=1\r\nb=2"), QStringLiteral("Z=\n")}, QStringLiteral("\"DBP=a=1\r\nb=2\",\"Z=\n\"")},
        {{QStringLiteral("id=1"), QStringLiteral("ID=2")}, QStringLiteral("\"id=1\",ID=2")},
        {{QStringLiteral("Idle=1")}, QStringLiteral("\"Idle=1\"")},
        {{QString(), QString()}, QStringLiteral(",")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BuildNVPCommaText(c.items), c.text);
        TOlvarinNVPList list;
        list.LoadFromCommaList(c.text, true);
        EXPECT_EQ(list.Items(), c.items) << c.text.toStdString();
        EXPECT_EQ(list.GetCommaList(), c.text);
    }
}

TEST(NVPList, AnotherSeparatorSplitsNamesAndValues)
{
    TOlvarinNVPList list;
    list.SetNameValueSeparater(u':');
    list.LoadFromCommaList(QStringLiteral("D32:a=b,D64:c"), false);
    EXPECT_EQ(list.GetValue(QStringLiteral("d32")), QStringLiteral("a=b"));
    list.SetValue(QStringLiteral("DPR"), QStringLiteral("x"));
    EXPECT_EQ(list.GetCommaList(), QStringLiteral("D32:a=b,D64:c,DPR:x"));
}
