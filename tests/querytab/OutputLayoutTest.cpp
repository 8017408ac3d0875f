/*
 * Checks how a result set is laid out as lines of text, for the text view and for a spool file
 * with an optional title. FakeRowSource plays the data set, and textView and spool collect the
 * lines that the writers hand to their callback. The expected lines are compared blank by blank,
 * so changes to padding, order or closing lines show up.
 */
#include "querytab/script/OutputLayout.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

// Rows of texts; the column-info text of a cell may differ from its plain text
// (a COLUMN format), as the grid manager's may.
class FakeRowSource : public IScriptRowSource
{
public:
    struct Column { QString name; TFieldType type; };

    // Each row needs a text for every column, because FieldText indexes without a check. The
    // columns and rows stay readable when open is false, so a test with a closed source shows
    // whether the layout asks IsOpen.
    FakeRowSource(std::vector<Column> columns, std::vector<QStringList> rows, bool open = true)
        : FColumns(std::move(columns)), FRows(std::move(rows)), FOpen(open) {}

    bool IsOpen() const override { return FOpen; }
    int FieldCount() const override { return int(FColumns.size()); }
    QString FieldName(int f) const override { return FColumns[f].name; }
    TFieldType FieldType(int f) const override { return FColumns[f].type; }
    // The cursor starts again at row 0, and false means there are no rows. FieldText may be called
    // just after First or Next has returned true, since FRow is otherwise past the end.
    bool First() override { FRow = 0; return FRow < FRows.size(); }
    bool Next() override { ++FRow; return FRow < FRows.size(); }
    QString FieldText(int f, bool withColumnInfo) override
    {
        const QString t = FRows[FRow][f];
        // The suffix makes the formatted text differ from the plain one, so a test can tell which
        // of the two the layout asked for.
        return withColumnInfo && !FColumnInfoSuffix.isEmpty() ? t + FColumnInfoSuffix : t;
    }

    QString FColumnInfoSuffix;

private:
    std::vector<Column> FColumns;
    std::vector<QStringList> FRows;
    bool FOpen;
    size_t FRow = 0;
};

QStringList textView(IScriptRowSource &source, const TTextLayoutOptions &options)
{
    QStringList lines;
    WriteDataSetToTextView(source, options, [&lines](const QString &l) { lines.append(l); });
    return lines;
}

QStringList spool(IScriptRowSource &source, const TTextLayoutOptions &options, const TSpoolTitle &title)
{
    QStringList lines;
    WriteDataSetToSpool(source, options, title, [&lines](const QString &l) { lines.append(l); });
    return lines;
}

// PRICE is wider than its values and CODE is narrower than 12345, so both ways of finding a column
// width are used.
FakeRowSource sample()
{
    return FakeRowSource({{"ID", ftInteger}, {"NAME", ftString}, {"PRICE", ftFloat}, {"CODE", ftWord}},
                         {{"1", "abc", "2.5", "7"}, {"1234", "x", "10", "12345"}});
}

TEST(TextLayout, NumbersRightOthersLeft)
{
    FakeRowSource source = sample();
    // A column is as wide as its heading or its longest text, plus one blank: ID gets 4 from
    // "1234", NAME 4 from its heading. The ftWord column CODE is set left like a text, although it
    // holds numbers.
    EXPECT_EQ(textView(source, {}), QStringList({
        "ID   NAME PRICE CODE  ",
        "---- ---- ----- ----- ",
        "   1 abc    2.5 7     ",
        "1234 x       10 12345 ",
        "",
    }));
}

TEST(TextLayout, SwitchesOfSet)
{
    // The three switches are, in order: write the heading lines, join the values without padding,
    // and leave out the closing empty line. The last case shows that the headings keep their
    // padding when the values are joined.
    struct Case { TTextLayoutOptions options; QStringList lines; };
    const Case cases[] = {
        {{false, false, false}, {"   1 abc    2.5 7     ", "1234 x       10 12345 ", ""}},
        {{false, true, false}, {"1abc2.57", "1234x1012345", ""}},
        {{false, false, true}, {"   1 abc    2.5 7     ", "1234 x       10 12345 "}},
        {{true, true, true}, {"ID   NAME PRICE CODE  ", "---- ---- ----- ----- ", "1abc2.57", "1234x1012345"}},
    };
    for (const Case &c : cases) {
        FakeRowSource source = sample();
        EXPECT_EQ(textView(source, c.options), c.lines);
    }
    FakeRowSource pair({{"A", ftInteger}, {"B", ftString}}, {{"1", "abc"}});
    EXPECT_EQ(textView(pair, {false, true, true}), QStringList({"1abc"}));
}

TEST(TextLayout, ClosedSourceGivesOnlyTheEmptyLine)
{
    FakeRowSource closed({{"A", ftInteger}}, {{"1"}}, false);
    // A closed source gives no headings even though they are on by default; an open source without
    // rows, further down, does give them.
    EXPECT_EQ(textView(closed, {}), QStringList({""}));
    EXPECT_EQ(textView(closed, {true, false, true}), QStringList());
    FakeRowSource empty({{"A", ftInteger}}, {});
    EXPECT_EQ(textView(empty, {}), QStringList({"A ", "- ", ""}));
}

TEST(TextLayout, WidthsComeFromThePlainTexts)
{
    // A column's own format may make a text longer than its column; it is not cut.
    FakeRowSource source({{"A", ftString}}, {{"ab"}});
    source.FColumnInfoSuffix = "!!";
    // The width 2 comes from the plain "ab", as the heading and dashes show, while the row carries
    // the four characters of "ab!!".
    EXPECT_EQ(textView(source, {true, false, true}), QStringList({"A  ", "-- ", "ab!! "}));
}

TEST(SpoolLayout, TitleLines)
{
    // Widths 4 and 6: the table is 12 wide, the title is placed within 11.
    const auto source = [] { return FakeRowSource({{"ABCD", ftString}, {"EFGHIJ", ftString}}, {}); };
    // The 12 are 4 + 1 + 6 + 1, and the last blank is not counted for the title. Centred, "Report"
    // is set right within 8 characters, which leaves 2 blanks; to the right it fills 11, which
    // leaves 5.
    struct Case { const char16_t *alignment; const char16_t *title; };
    const Case cases[] = {
        {u"CENTER", u"  Report"},    // 11 / 2 + 6 / 2 = 8
        {u"LEFT", u"Report"},
        {u"RIGHT", u"     Report"},
    };
    for (const Case &c : cases) {
        FakeRowSource s = source();
        const QStringList lines = spool(s, {false, false, true}, {"Report", QString::fromUtf16(c.alignment)});
        // The empty line belongs to the title, since the third switch has already removed the
        // closing one.
        EXPECT_EQ(lines, QStringList({QString::fromUtf16(c.title), ""})) << QString::fromUtf16(c.alignment).toStdString();
    }
    FakeRowSource off = source();
    // A title needs both a text and an alignment; with either one empty, the title and its empty
    // line are left out.
    EXPECT_EQ(spool(off, {false, false, true}, {"Report", ""}), QStringList());
    FakeRowSource untitled = source();
    EXPECT_EQ(spool(untitled, {false, false, true}, {"", "CENTER"}), QStringList());
}

TEST(SpoolLayout, RowsAsInTheTextViewAlsoWhenClosed)
{
    FakeRowSource source = sample();
    QStringList expected = {"Prices", ""};
    FakeRowSource again = sample();
    expected += textView(again, {});
    EXPECT_EQ(spool(source, {}, {"Prices", "LEFT"}), expected);

    // The spool layout runs for a closed source too: the title and the closing line.
    FakeRowSource closed({{"A", ftInteger}}, {{"1"}}, false);
    // The first empty line follows the title and the second closes the output; the text view would
    // give just the closing one.
    EXPECT_EQ(spool(closed, {}, {"T", "CENTER"}), QStringList({"T", "", ""}));
}

} // namespace
