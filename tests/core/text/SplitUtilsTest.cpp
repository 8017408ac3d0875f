/*
 * Checks how text is cut into halves, tokens, quoted fields, words and lines, and how lists are
 * joined again into plain or CSV text. The splitting routines differ in what they do with empty
 * text, a trailing delimiter, an empty delimiter and an open quote, and the tables pin those edges
 * down. Lists that a routine should replace start with a "stale" entry, so that appending instead
 * of replacing is noticed. Routines that raise are compared by the message of the exception.
 */
#include "core/text/SplitUtils.h"

#include "core/text/TextUtils.h"
#include "platform/Exception.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString &kSingle = CoreTest::kUnterminatedSingle;
const QString &kDouble = CoreTest::kUnterminatedDouble;
const QString &kQualified = CoreTest::kUnterminatedQualified;

TEST(SplitUtils, DelimiterHalves)
{
    struct Case { QString text; QString delim; int mode; QString before; QString after; };
    // The cut is at the first delimiter, so "key=value=x" leaves "value=x". The mode matters when
    // there is none: 0 gives the whole text for both halves, 1 gives empty texts. An empty
    // delimiter counts as not found.
    const Case cases[] = {
        {"key=value=x", "=", 0, "key", "value=x"},
        {"a::b", "::", 2, "a", "b"},
        {"=v", "=", 2, "", "v"},
        {"plain", "=", 0, "plain", "plain"},
        {"plain", "=", 1, "", ""},
        {"plain", "", 1, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextBeforeDelimiter(c.text, c.delim, c.mode), c.before) << c.text.toStdString();
        EXPECT_EQ(TextAfterDelimiter(c.text, c.delim, c.mode), c.after) << c.text.toStdString();
    }
    for (const auto &routine : {&TextBeforeDelimiter, &TextAfterDelimiter}) {
        try {
            routine(QStringLiteral("plain"), QStringLiteral("="), mdRaise);
            // Reached just when the routine has not raised; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "No Delimiter Found.");
        }
    }
}

TEST(SplitUtils, DelimitedTokens)
{
    struct Case { QString text; QString delim; QStringList tokens; };
    // A delimiter at either end produces an empty token there, but an empty text produces no token
    // at all. An empty delimiter leaves the text in one piece.
    const Case cases[] = {
        {"a,b", ",", {"a", "b"}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"", ",", {}},
        {"a<>b<>", "<>", {"a", "b", ""}},
        {"abc", "", {"abc"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        // The position counts from 1, is moved on by each call, and ends as 0 once the last token
        // has been handed out.
        qsizetype position = 1;
        QString token = QStringLiteral("untouched");
        while (NextDelimitedToken(c.text, c.delim, position, token))
            got << token;
        EXPECT_EQ(got, c.tokens) << c.text.toStdString();
        EXPECT_EQ(position, 0);
        // Field numbers count from 1 as well. The loop goes one past each end, where the result
        // must be empty.
        for (int n = 0; n <= c.tokens.size() + 1; ++n) {
            const QString expected = n >= 1 && n <= c.tokens.size() ? c.tokens[n - 1] : QString();
            EXPECT_EQ(GetDelimitedField(c.text, c.delim, n), expected) << c.text.toStdString() << " " << n;
        }
    }
    QString token = QStringLiteral("kept");
    // Position 0 means that the text is used up, so the call returns false and leaves the token
    // alone.
    qsizetype position = 0;
    EXPECT_FALSE(NextDelimitedToken(QStringLiteral("a,b"), QStringLiteral(","), position, token));
    EXPECT_EQ(token, "kept");

    QStringList list{"stale"};
    // Tabs and line ends are trimmed like blanks. The empty field between the two commas stays in
    // the list.
    SplitAndTrim(QStringLiteral(" a ,\tb\r\n,, c"), u',', list);
    EXPECT_EQ(list, QStringList({"a", "b", "", "c"}));
}

TEST(SplitUtils, QuotedFields)
{
    struct Case { QString text; QString delim; QChar quote; bool keep; QStringList fields; QString error; };
    // A closing quote ends its field even without a delimiter behind it, so "ab"cd gives two
    // fields. With keep set, the quotes and doubled quotes stay as written and an open quote
    // raises; without it the open field runs to the end of the text.
    const Case cases[] = {
        {"a,,b,", ",", u'"', false, {"a", "", "b", ""}, {}},
        {",a", ",", u'"', false, {"", "a"}, {}},
        {"", ",", u'"', false, {}, {}},
        {",", ",", u'"', false, {"", ""}, {}},
        {"\"ab\"cd,e", ",", u'"', false, {"ab", "cd", "e"}, {}},
        {"\"ab\"cd,e", ",", u'"', true, {"\"ab\"", "cd", "e"}, {}},
        {"\"a,\"\"b\",c", ",", u'"', false, {"a,\"b", "c"}, {}},
        {"\"a,\"\"b\",c", ",", u'"', true, {"\"a,\"\"b\"", "c"}, {}},
        {"\"open,x", ",", u'"', false, {"open,x"}, {}},   // runs to the end
        {"\"open,x", ",", u'"', true, {}, kDouble},
        {"'open;x", ";", u'\'', true, {}, kSingle},
        {"|open;x", ";", u'|', true, {}, kQualified},
        {"a||b||\"c||d\"", "||", u'"', false, {"a", "b", "c||d"}, {}},
        {"a||b||", "||", u'"', false, {"a", "b", ""}, {}},
        {"a|b||c", "||", u'"', false, {"a|b", "c"}, {}},
        {"abc", "", u'"', false, {"abc"}, {}},
    };
    for (const Case &c : cases) {
        QStringList got{"stale"};
        QString error;
        try {
            // Delimiters of one character go to one routine and longer or empty ones to the other,
            // so a single table covers both.
            if (c.delim.size() == 1)
                SplitDelimitedText(c.text, c.delim[0], c.quote, got, c.keep);
            else
                SplitDelimitedFields(c.text, c.delim, c.quote, got, c.keep);
        } catch (const Exception &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.text.toStdString();
        // After an exception the contents of the list are left open and not compared.
        if (c.error.isEmpty()) {
            EXPECT_EQ(got, c.fields) << c.text.toStdString();
        }
    }

    QStringList list;
    SplitCommaText(QStringLiteral("a,\"b,c\",d"), list);
    EXPECT_EQ(list, QStringList({"a", "b,c", "d"}));

    EXPECT_EQ(SplitCommaTextToArray(QStringLiteral("Ctrl+S,\"Ctrl+,\""), false),
              QStringList({"Ctrl+S", "Ctrl+,"}));
    EXPECT_EQ(SplitCommaTextToArray(QStringLiteral("a,\"b\""), true), QStringList({"a", "\"b\""}));
    // Here an open quote raises in both modes, unlike in the table above, where it raises just
    // when the quotes are kept.
    for (bool keep : {false, true}) {
        try {
            SplitCommaTextToArray(QStringLiteral("a,\"b"), keep);
            ADD_FAILURE() << "no exception, KeepQuotes " << keep;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), kDouble);
        }
    }
}

TEST(SplitUtils, Joining)
{
    const QStringList parts{"", "Cat", "schema", "", "SCHEMA", "t"};
    // The first flag drops repeated parts and the second makes that comparison case-sensitive.
    // "SCHEMA" therefore disappears just with true and false, and the first spelling is the one
    // that stays.
    EXPECT_EQ(JoinNonEmptyStrings(".", parts, false, false), "Cat.schema.SCHEMA.t");
    EXPECT_EQ(JoinNonEmptyStrings(".", parts, true, true), "Cat.schema.SCHEMA.t");
    EXPECT_EQ(JoinNonEmptyStrings(".", parts, true, false), "Cat.schema.t");
    EXPECT_EQ(JoinNonEmptyStrings(", ", {}, true, false), "");

    struct Csv { QStringList fields; QChar delim; QString line; };
    // Quotes are added for the delimiter in use, a quote, a CR or an LF, and inner quotes are
    // doubled. A blank needs none, nor does a comma when the delimiter is ";". An empty list and a
    // list with one empty field give the same line.
    const Csv csvs[] = {
        {{"a", "b c", ""}, u',', "a,b c,"},
        {{"a,b", "say \"hi\"", "x\ry", "x\ny"}, u',', "\"a,b\",\"say \"\"hi\"\"\",\"x\ry\",\"x\ny\""},
        {{"a;b", "c,d"}, u';', "\"a;b\";c,d"},
        {{}, u',', ""},
        {{""}, u',', ""},
    };
    for (const Csv &c : csvs)
        EXPECT_EQ(StringArrayToCSVLine(c.fields, c.delim), c.line) << c.line.toStdString();

    struct ListCsv { QStringList fields; int min; bool all; QString line; QStringList after; };
    // A first field that starts with "ID" in either case is quoted, also "Identity" and "id1", but
    // the same text further back is not. A minimum count pads the list with empty fields: one
    // field and a minimum of 3 give "a,,".
    const ListCsv lists[] = {
        {{"ID", "x"}, -1, false, "\"ID\",x", {"ID", "x"}},
        {{"Identity"}, -1, false, "\"Identity\"", {"Identity"}},
        {{"x", "ID"}, -1, false, "x,ID", {"x", "ID"}},
        {{"id1", "a\r\nb"}, -1, false, "\"id1\",a\r\nb", {"id1", "a\r\nb"}},   // CR LF alone: no quotes
        {{"a", "b,c", "q\""}, -1, false, "a,\"b,c\",\"q\"\"\"", {"a", "b,c", "q\""}},
        {{"a"}, 3, false, "a,,", {"a", "", ""}},                             // the caller's list grows
        {{"a", "b"}, 1, true, "\"a\",\"b\"", {"a", "b"}},
        {{}, -1, false, "", {}},
    };
    for (const ListCsv &c : lists) {
        // The call can lengthen the list it is given, so it works on a copy and the table stays
        // intact.
        QStringList list = c.fields;
        EXPECT_EQ(StringListToCSVLine(list, c.min, c.all), c.line) << c.line.toStdString();
        EXPECT_EQ(list, c.after) << c.line.toStdString();
    }
}

TEST(SplitUtils, WordsAndLists)
{
    struct Case { QString text; TCharSet stops; QString word; QString after; };
    // Whitespace ends the word even with an empty stop set; the set adds further characters, such
    // as "=". The character that ended the word is dropped from the rest, so "\tx" has an empty
    // word followed by "x".
    const Case cases[] = {
        {"SPOOL off", TCharSet(), "SPOOL", "off"},
        {"SPOOL", TCharSet(), "SPOOL", ""},
        {"SET x=1", TCharSet(), "SET", "x=1"},
        {"name=value", TCharSet(u"="), "name", "value"},
        {"\tx", TCharSet(), "", "x"},
        {"", TCharSet(), "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LeadingWord(c.text, c.stops), c.word) << c.text.toStdString();
        EXPECT_EQ(TextAfterLeadingWord(c.text, c.stops), c.after) << c.text.toStdString();
    }

    const QStringList list{"a", "b"};
    EXPECT_EQ(SafeListGet(list, 1), "b");
    EXPECT_EQ(SafeListGet(list, 2), "");
    EXPECT_EQ(SafeListGet(list, -1), "");

    EXPECT_TRUE(TextInArray({"Select", "FROM"}, u"from"));
    // The whole entry has to match; a mere beginning such as "fro" is not enough.
    EXPECT_FALSE(TextInArray({"Select", "FROM"}, u"fro"));
    EXPECT_FALSE(TextInArray({}, u""));
    EXPECT_FALSE(TextInArray({QStringLiteral("\u00C9T\u00C9")}, u"\u00E9t\u00E9"));   // ASCII only
}

} // namespace

TEST(SplitUtils, LinesEndAtEveryKindOfLineEnd)
{
    // Each line end starts a new line, even at the end of the text, so two of them give three
    // lines; the empty text alone gives none. CR LF counts once but LF CR twice, which is why
    // "a\n\rb" has an empty line in the middle.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\r\nb\nc\rd"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\r\n\r\n"), {QString(), QString(), QString()}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\r\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << qPrintable(c.text);
}
