/*
 * Checks the text form of a list of recent file names and the upkeep of its order and length. The
 * text is tested in both directions from one table, and the add and remove calls then work on one
 * list in turn, so each expectation builds on the step before.
 */
#include "core/settings/MRUList.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(MRUList, StoredTextRoundTrips)
{
    // A comma or a quote in a name makes it quoted, and blanks at either end survive.
    const struct
    {
        QStringList names;
        const char *text;
    } rows[] = {
        {{}, ""},
        {{"/a/one.sql", "/b/two.sql"}, "/a/one.sql,/b/two.sql"},
        {{"/my scripts/a b.sql"}, "/my scripts/a b.sql"},   // blanks stay bare
        {{"/x/a,b.sql", "/y/c.sql"}, "\"/x/a,b.sql\",/y/c.sql"},
        {{"/x/say \"hi\".sql"}, "\"/x/say \"\"hi\"\".sql\""},
        {{" /lead.sql", "trail.sql "}, " /lead.sql,trail.sql "},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MRUListToText(r.names), r.text);
        EXPECT_EQ(MRUListFromText(r.text), r.names) << r.text;
    }
}

TEST(MRUList, AddMovesToTheFrontAndKeepsTheNewestWithinTheMaximum)
{
    QStringList names{"/c.sql", "/b.sql", "/a.sql"};
    // The list is already full at three names, so adding one in front drops the last, /a.sql.
    MRUListAdd(names, "/d.sql", 3);
    EXPECT_EQ(names, QStringList({"/d.sql", "/c.sql", "/b.sql"}));
    // A name already in the list moves to the front, so nothing drops off.
    MRUListAdd(names, "/b.sql", 3);
    EXPECT_EQ(names, QStringList({"/b.sql", "/d.sql", "/c.sql"}));
    // File names differ by letter case here: both are kept.
    MRUListAdd(names, "/B.sql", 3);
    EXPECT_EQ(names, QStringList({"/B.sql", "/b.sql", "/d.sql"}));
    MRUListRemove(names, "/b.sql");
    EXPECT_EQ(names, QStringList({"/B.sql", "/d.sql"}));
    // A maximum of 0 empties the list, the name just added included.
    MRUListAdd(names, "/e.sql", 0);
    EXPECT_TRUE(names.isEmpty());
}
