#include "sql/SQLKeywords.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(SQLKeywords, TableHoldsEveryWordOnceInUpperCase)
{
    const auto table = SQLKeywordTable();
    ASSERT_EQ(table.size(), 2905u);
    QSet<QString> seen;
    int withDollar = 0;
    for (const char *w : table) {
        const QString word = QString::fromLatin1(w);
        EXPECT_FALSE(seen.contains(word)) << w;
        seen.insert(word);
        EXPECT_GE(word.size(), 2) << w;
        EXPECT_LE(word.size(), 36) << w;
        for (QChar c : word)
            EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$') << w;
        if (word.contains(u'$'))
            ++withDollar;
    }
    EXPECT_EQ(withDollar, 7);
    EXPECT_STREQ(table.front(), "ABORT");
    EXPECT_STREQ(table.back(), "ZONEMAP");
    // The word between GLOBALLY and GRAINED.
    const auto globally = std::find_if(table.begin(), table.end(),
                                       [](const char *w) { return qstrcmp(w, "GLOBALLY") == 0; });
    ASSERT_NE(globally, table.end());
    EXPECT_STREQ(*(globally + 1), "GOLDENGATE");
    EXPECT_STREQ(*(globally + 2), "GRAINED");
}

TEST(SQLKeywords, SetIsCaseInsensitiveOverAsciiOnly)
{
    const TSQLKeywordSet &set = GetSQLKeywordSet();
    EXPECT_EQ(&set, &GetSQLKeywordSet());
    EXPECT_EQ(set.count(), 2905);
    for (const char *w : {"select", "Select", "SELECT", "from", "Where", "set", "define", "varchar2",
                          "nvl", "decode", "sysdate", "dual", "null", "limit", "qualify", "pivot",
                          "merge", "json_table", "cdb$default", "GoldenGate", "zonemap"})
        EXPECT_TRUE(set.contains(QString::fromLatin1(w))) << w;
    for (const char *w : {"REM", "PROMPT", "SPOOL", "GO", "PRAGMA", "DELIMITER", "", "S", "selectx",
                          "emp", "SELECT_"})
        EXPECT_FALSE(set.contains(QString::fromLatin1(w))) << w;
    // No locale-special folding: the dotless i and the Kelvin sign never stand in for ASCII letters.
    EXPECT_FALSE(set.contains(u"L\u0131MIT"));
    EXPECT_FALSE(set.contains(u"\u212AEY"));
    EXPECT_FALSE(set.contains(QString(40, u'A')));
}

} // namespace
