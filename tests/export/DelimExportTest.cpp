/*
 * Checks the delimited writer from single lines up to whole files. A table of cases fixes which
 * values are put in qualifiers, namely those a reader could otherwise split or join wrongly and a
 * first value that starts with ID. The other tests export a FakeGrid to a temporary file and
 * compare the bytes, or read the file back and compare the cells. Ranges choose the columns and
 * rows and the order they are written in, and a writer that was given none makes and owns one for
 * the whole grid.
 */
#include "export/DelimExport.h"

#include "core/io/DelimFileUtils.h"
#include "core/io/EncodingMngr.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"
#include "tests/support/DelimitedRoundTrip.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

enum WriterKind { TabWriter, CsvWriter, SemicolonWriter, NoQualifierAlways, TabAlways, DoubleBar, DoubleColon, LfRecords, TildeRecords };

// Builds a fresh writer for a table row, changing just the settings that the kind is about. A new
// kind needs its own case here, or the function returns a null pointer that the tests would
// dereference.
std::unique_ptr<TDelimExport> makeWriter(WriterKind kind)
{
    std::unique_ptr<TDelimExport> w;
    switch (kind) {
    case TabWriter: w = std::make_unique<TDelimExport>(); break;
    case CsvWriter: w = std::make_unique<TCSVExport>(); break;
    case SemicolonWriter: {
        auto csv = std::make_unique<TCSVExport>();
        csv->SetUseSemicolon(true);
        w = std::move(csv);
        break;
    }
    case NoQualifierAlways:
        w = std::make_unique<TDelimExport>();
        // A null QChar means that there is no qualifier, and that outweighs AlwaysQualify: the
        // values ID, a TAB b and q"q are then all written as they stand, although a reader could
        // not separate them again.
        w->FieldQualifier = QChar();
        w->AlwaysQualify = true;
        break;
    case TabAlways:
        w = std::make_unique<TDelimExport>();
        w->AlwaysQualify = true;
        break;
    case DoubleBar:
        w = std::make_unique<TDelimExport>();
        w->FieldDelimiter = QStringLiteral("||");
        break;
    // Both delimiters have two characters, and those of the record delimiter differ, so the cases
    // can tell a value that ends with the delimiter's first character from one that starts with
    // its last.
    case DoubleColon:
        w = std::make_unique<TDelimExport>();
        w->FieldDelimiter = QStringLiteral("::");
        w->RecordDelimiter = QStringLiteral("<>");
        break;
    // Here two field delimiters in a row spell the record delimiter. The values a, empty, b, empty
    // would give a~~b~ and end the record after a, so the empty values are written as "" and the
    // line becomes a~""~b~"".
    case TildeRecords:
        w = std::make_unique<TDelimExport>();
        w->FieldDelimiter = QStringLiteral("~");
        w->RecordDelimiter = QStringLiteral("~~");
        break;
    case LfRecords:
        w = std::make_unique<TDelimExport>();
        w->FieldDelimiter = QStringLiteral("|");
        w->RecordDelimiter = QStringLiteral("\n");
        break;
    }
    return w;
}

// One line to build. The expected text has no record delimiter, because BuildDelimitedLine leaves
// that out.
struct LineCase
{
    const char *name;
    WriterKind writer;
    QStringList values;
    QString expected;
};

} // namespace

TEST(DelimExport, QualifyingRule)
{
    const LineCase cases[] = {
        {"tab in value", TabWriter, {"x", "a\tb"}, "x\t\"a\tb\""},
        {"quote doubled", TabWriter, {"x", "say \"hi\""}, "x\t\"say \"\"hi\"\"\""},
        {"CR LF in value", TabWriter, {"x", "l1\r\nl2"}, "x\t\"l1\r\nl2\""},
        // Readers end a record at any line end, so a lone CR or LF is qualified
        // as the whole CR LF is.
        {"lone CR quoted", TabWriter, {"x", "a\rb"}, "x\t\"a\rb\""},
        {"lone LF quoted", TabWriter, {"x", "a\nb"}, "x\t\"a\nb\""},
        {"CR with LF records", LfRecords, {"a\rb", "c"}, "\"a\rb\"|c"},
        {"CSV lone LF", CsvWriter, {"a\nb", "c"}, "\"a\nb\",c"},
        {"comma is plain for TAB", TabWriter, {"x", "a,b"}, "x\ta,b"},
        {"first ID quoted", TabWriter, {"ID", "ID"}, "\"ID\"\tID"},
        {"first id in any case", TabWriter, {"iD_no", "id"}, "\"iD_no\"\tid"},
        {"first Identity", TabWriter, {"Identity"}, "\"Identity\""},
        {"one letter I bare", TabWriter, {"I", "x"}, "I\tx"},
        {"id later in text bare", TabWriter, {"xid", "x"}, "xid\tx"},
        {"empty values keep delimiters", TabWriter, {"", "", ""}, "\t\t"},
        {"CSV comma", CsvWriter, {"a,b", "c"}, "\"a,b\",c"},
        {"CSV semicolon bare", CsvWriter, {"a;b", "c"}, "a;b,c"},
        {"CSV quote", CsvWriter, {"5\" disk"}, "\"5\"\" disk\""},
        {"CSV first ID", CsvWriter, {"ID", "NAME"}, "\"ID\",NAME"},
        {"semicolon: comma bare", SemicolonWriter, {"a,b", "c"}, "a,b;c"},
        {"semicolon: semicolon quoted", SemicolonWriter, {"a;b", "c"}, "\"a;b\";c"},
        {"no qualifier: all bare", NoQualifierAlways, {"ID", "a\tb", "q\"q"}, "ID\ta\tb\tq\"q"},
        {"always qualify", TabAlways, {"a", "", "b\"c"}, "\"a\"\t\"\"\t\"b\"\"c\""},
        {"multi delimiter between", DoubleBar, {"a", "b", "c"}, "a||b||c"},
        {"multi delimiter, empty last", DoubleBar, {"a", ""}, "a||"},
        {"part of delimiter bare", DoubleBar, {"a|b", "c"}, "a|b||c"},
        {"whole delimiter quoted", DoubleBar, {"a||b", "c"}, "\"a||b\"||c"},
        // A value that would make the delimiter appear one place early or late.
        {"ends with part of delimiter", DoubleColon, {"a:", "b"}, "\"a:\"::b"},
        {"starts with part of delimiter", DoubleColon, {"a", ":b"}, "a::\":b\""},
        {"part of delimiter inside bare", DoubleColon, {"a:b", "c"}, "a:b::c"},
        {"ends with part of record delimiter", DoubleColon, {"a", "b<"}, "a::\"b<\""},
        {"starts with part of record delimiter", DoubleColon, {">a", "b"}, "\">a\"::b"},
        {"other end of record delimiter bare", DoubleColon, {"<a", "b>"}, "<a::b>"},
        {"empty where delimiters would form a record end", TildeRecords, {"a", "", "b", ""}, "a~\"\"~b~\"\""},
        {"empty stays bare otherwise", DoubleColon, {"", "b", ""}, "::b::"},
    };
    for (const LineCase &c : cases) {
        const auto w = makeWriter(c.writer);
        EXPECT_EQ(w->BuildDelimitedLine(c.values), c.expected) << c.name;
    }
}

// The line cases build on these defaults, since TabWriter and CsvWriter are used without any
// change.
TEST(DelimExport, WriterDefaults)
{
    const TDelimExport delim;
    EXPECT_EQ(delim.FieldDelimiter, "\t");
    EXPECT_EQ(delim.FieldQualifier, u'"');
    EXPECT_EQ(delim.RecordDelimiter, "\r\n");
    EXPECT_FALSE(delim.AlwaysQualify);
    EXPECT_TRUE(delim.ExportHeaders);
    // This compares pointers: an encoding is a shared object, and asking for ANSI again gives the
    // same one.
    EXPECT_EQ(delim.Encoding, TEncoding::ANSI());

    TCSVExport csv;
    EXPECT_EQ(csv.FieldDelimiter, ",");
    EXPECT_FALSE(csv.UseSemicolon());
    // The flag and the field delimiter move together in both directions, so switching the flag off
    // brings the comma back.
    csv.SetUseSemicolon(true);
    EXPECT_EQ(csv.FieldDelimiter, ";");
    csv.SetUseSemicolon(false);
    EXPECT_EQ(csv.FieldDelimiter, ",");
}

namespace {

// The cells bring together what a writer must treat specially: quotes, a comma, a CR LF inside a
// value, a null in a text column and one in a number column. The golden files depend on this exact
// content.
FakeGrid sampleGrid()
{
    return FakeGrid({{"ID"}, {"Name"}, {"Note"}, {"Amount", taRightJustify, idtNumber, false}},
                    {{1, "Ann", "likes \"tea\"", "12.5"},
                     {2, "Bob", QVariant(), "-3"},
                     {3, "Cy, Jr.", "two\r\nlines", QVariant()}});
}

// Returns the raw bytes of the export, preamble included. Without a range the writer covers the
// whole grid. The range is handed over before the grid because SetGrid makes an owned range when
// none is there yet. A range passed in stays the caller's and must live until the export is done.
QByteArray runDelim(TDelimExport &w, FakeGrid &grid, TGridRangeInfo *range = nullptr)
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/out.txt");
    if (range)
        w.SetRangeInfo(range);
    w.SetGrid(&grid);
    w.Execute(file);
    return fileBytes(file);
}

// The records the project's delimited reader reads from `bytes`.
QList<QStringList> readBack(const QByteArray &bytes, const QString &field, const QString &record)
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/back.txt");
    writeFile(file, bytes);
    // The reader must be told the same delimiters that the writer used, since nothing in the file
    // names them.
    TDelimOptions options;
    options.FldDelim = field;
    options.RecDelim = record;
    TDelimRecordReader reader(file, options, 4096);
    QList<QStringList> read;
    // A new reader already stands on the first record, so the loop takes a record before it moves
    // on. A file with no records gives an empty list.
    for (; !reader.Eof(); reader.NextRecord())
        read << reader.GetRecAsArray();
    return read;
}

} // namespace

TEST(DelimExport, WholeFiles)
{
    struct Case
    {
        const char *name;
        WriterKind writer;
        const TEncoding *encoding;
        bool headers;
        QString golden;
    };
    // The three cases differ in delimiter, encoding and headings at once, so each golden file
    // covers a combination and not a single setting.
    const Case cases[] = {
        {"CSV, UTF-8 with BOM", CsvWriter, TEncoding::UTF8(), true, "sample.csv"},
        {"TAB, ANSI, no headings", TabWriter, TEncoding::ANSI(), false, "sample_noheadings.txt"},
        {"TAB, UTF-16LE", TabWriter, TEncoding::Unicode(), true, "sample_utf16le.txt"},
    };
    for (const Case &c : cases) {
        FakeGrid grid = sampleGrid();
        const auto w = makeWriter(c.writer);
        w->Encoding = c.encoding;
        w->ExportHeaders = c.headers;
        const QByteArray out = runDelim(*w, grid);
        // On a mismatch the message shows the bytes in readable form, as control characters and
        // preambles would be lost in plain output.
        EXPECT_EQ(out, golden(c.golden)) << c.name << "\n" << visible(out);
    }
}

TEST(DelimExport, RangesAreWalkedInTheirOrder)
{
    FakeGrid grid({{"A"}, {"B"}, {"C"}, {"D"}},
                  {{"a1", "b1", "c1", "d1"}, {"a2", "b2", "c2", "d2"}, {"a3", "b3", "c3", "d3"}});
    struct Case
    {
        const char *name;
        std::vector<TRangeItem> cols;
        std::vector<TRangeItem> rows;
        QByteArray expected;
    };
    // Positions count from 1 and both ends belong to the range. Columns 3..4 then 1 give C,D,A,
    // and the headings follow the same order as the cells. A range such as 4..2 adds nothing, and
    // a column or row named twice is written twice.
    const Case cases[] = {
        {"columns 3..4 then 1", {{3, 4}, {1, 1}}, {{1, 3}}, "C,D,A\r\nc1,d1,a1\r\nc2,d2,a2\r\nc3,d3,a3\r\n"},
        {"rows 3 then 1..2", {{2, 2}}, {{3, 3}, {1, 2}}, "B\r\nb3\r\nb1\r\nb2\r\n"},
        {"reversed ranges give nothing", {{1, 1}, {4, 2}}, {{2, 1}, {2, 2}}, "A\r\na2\r\n"},
        {"overlaps repeat", {{1, 2}, {2, 2}}, {{1, 1}, {1, 1}}, "A,B,B\r\na1,b1,b1\r\na1,b1,b1\r\n"},
        {"no rows", {{1, 1}}, {}, "A\r\n"},
    };
    for (const Case &c : cases) {
        // The range is filled before the writer sees it. With no row ranges added, the headings
        // alone are written: an empty set of rows is not taken to mean the whole grid.
        TGridRangeInfo range;
        for (const TRangeItem &r : c.cols)
            range.AddColumnRange(r.RangeStart, r.RangeEnd);
        for (const TRangeItem &r : c.rows)
            range.AddRowRange(r.RangeStart, r.RangeEnd);
        TCSVExport w;
        EXPECT_EQ(runDelim(w, grid, &range), c.expected) << c.name;
    }
}

TEST(DelimExport, PreambleOnlyWithoutHeadingsOrRows)
{
    const struct
    {
        const TEncoding *encoding;
        QByteArray expected;
    } cases[] = {
        {TEncoding::ANSI(), ""},
        {TEncoding::UTF8NoBOM(), ""},
        {TEncoding::UTF8(), "\xEF\xBB\xBF"},
        {TEncoding::Unicode(), "\xFF\xFE"},
        {TEncoding::BigEndianUnicode(), "\xFE\xFF"},
    };
    for (const auto &c : cases) {
        FakeGrid grid = sampleGrid();
        // The grid still holds its three rows and merely reports none, so any attempt to read them
        // would show up in CellReads.
        grid.DataRowCountOverride = 0;
        TCSVExport w;
        w.Encoding = c.encoding;
        w.ExportHeaders = false;
        // With no headings and no rows the file is still created, and what is left in it is the
        // encoding's preamble: three bytes for UTF-8, two for either UTF-16 order, none for ANSI
        // or UTF-8 without BOM.
        EXPECT_EQ(runDelim(w, grid), c.expected) << EncodingToName(c.encoding).toStdString();
        EXPECT_EQ(grid.CellReads, 0) << "rows are not read when the grid has no data rows";
    }
}

TEST(DelimExport, RangeOwnership)
{
    FakeGrid grid = sampleGrid();
    {
        // This range is a local object, so the writer must neither replace it when the grid is set
        // nor delete it at the end of the block.
        TGridRangeInfo mine;
        mine.AddColumnRange(2, 2);
        mine.AddRowRange(1, 1);
        TCSVExport w;
        w.SetRangeInfo(&mine);
        w.SetGrid(&grid);
        EXPECT_FALSE(w.OwnsRangeInfo());
        EXPECT_EQ(w.RangeInfo(), &mine);
    }
    TCSVExport w;
    w.SetGrid(&grid);
    // The assertion ends the test here if the writer made no range, because the lines below use
    // the pointer.
    ASSERT_TRUE(w.OwnsRangeInfo());
    int first = 0;
    int last = 0;
    // Range numbers count from 1 as well. Both results start at 0, which is not a valid position,
    // so values that were never filled in would be noticed.
    w.RangeInfo()->GetColumnRange(1, first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(1, 4));
    w.RangeInfo()->GetRowRange(1, first, last);
    EXPECT_EQ(std::pair(first, last), std::pair(1, 3));
    EXPECT_EQ(w.RangeInfo()->GetNumColumnRanges(), 1);
    EXPECT_EQ(w.RangeInfo()->GetNumRowRanges(), 1);

    // Taking a range afterwards frees the owned one.
    TGridRangeInfo later;
    // From here on, a pointer to the earlier range that was taken from RangeInfo() is no longer
    // valid.
    w.SetRangeInfo(&later);
    EXPECT_FALSE(w.OwnsRangeInfo());
    EXPECT_EQ(w.RangeInfo(), &later);
}

// The strong property: what the CSV writer writes, the project's delimited
// reader reads back as the same cells.
TEST(DelimExport, CsvReadsBackAsTheSameCells)
{
    // The first two rows start with ID in different letter case, so they are qualified by that
    // rule, and the qualifiers must vanish again on reading. The other cells add an empty value,
    // spaces at both ends, a lone TAB, characters outside ANSI and one that needs a surrogate
    // pair.
    const QList<QList<QVariant>> rows = {
        {"ID7", "plain", "comma, inside", "\"quoted\""},
        {"id", "", "line one\r\nline two", "semi;colon"},
        {"x", "\u00e9t\u00e9 \u20ac 5", "\U0001F600 wide", "a \"b\", c\r\nd"},
        {"", " lead and trail ", "\t", "last"},
    };
    FakeGrid grid({{"ID"}, {"Text"}, {"Memo"}, {"Other"}}, rows);
    // With the BOM the reader has to skip the preamble, or it would turn up in the first heading.
    for (const TEncoding *encoding : {TEncoding::UTF8(), TEncoding::UTF8NoBOM()}) {
        const QString file = OLTest::makeTempDir() + QStringLiteral("/round.csv");
        TCSVExport w;
        w.Encoding = encoding;
        w.SetGrid(&grid);
        w.Execute(file);

        const auto reader = TDelimRecordReader::CreateCSV(file, 4096);
        // The headings are an ordinary record to the reader, and it stands on them from the start,
        // so each row below needs a NextRecord() first.
        EXPECT_EQ(reader->GetRecAsArray(), QStringList({"ID", "Text", "Memo", "Other"}));
        for (const QList<QVariant> &row : rows) {
            reader->NextRecord();
            ASSERT_FALSE(reader->Eof());
            QStringList expected;
            for (const QVariant &v : row)
                expected.append(v.toString());
            EXPECT_EQ(reader->GetRecAsArray(), expected) << EncodingToName(encoding).toStdString();
        }
        // One step after the last row must reach the end: the record delimiter that closes the
        // file does not begin another, empty record.
        reader->NextRecord();
        EXPECT_TRUE(reader->Eof());
    }
}

// Every writer's file reads back as the cells written: with the project's
// reader set to the writer's delimiters and, for the comma form, with an
// independent CSV reader (as common CSV libraries read it).
TEST(DelimExport, AwkwardValuesReadBackAsTheSameCells)
{
    struct Case
    {
        const char *name;
        QString field;
        QString record;
        bool csv;   // TCSVExport
    };
    // The pairs include delimiters of one and two characters and, in the last case, a record
    // delimiter made of two field delimiters, where empty cells are the hard part.
    const Case cases[] = {
        {"CSV", ",", "\r\n", true},
        {"tab, CR LF", "\t", "\r\n", false},
        {"semicolon, LF", ";", "\n", false},
        {"comma, CR", ",", "\r", false},
        {"double colon, CR LF", "::", "\r\n", false},
        {"double bar, record <>", "||", "<>", false},
        {"double colon, record ||", "::", "||", false},
        {"tilde, record ~~", "~", "~~", false},
    };
    // The headings are awkward too: one holds a line feed, and one ends with the double colon that
    // two of the cases use as field delimiter.
    const QStringList headings = {"A", "B\nb", "C::"};
    QList<QStringList> expected = {headings};
    expected << OLTest::AwkwardDelimitedRows();
    QList<QList<QVariant>> rows;
    // The headings were put in front for the comparison, so mid(1) leaves them out of the grid's
    // data. The awkward rows must have at least three cells.
    for (const QStringList &cells : expected.mid(1))
        rows.append({cells[0], cells[1], cells[2]});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrid grid({{headings[0]}, {headings[1]}, {headings[2]}}, rows);
        std::unique_ptr<TDelimExport> w = c.csv ? std::make_unique<TCSVExport>() : std::make_unique<TDelimExport>();
        w->FieldDelimiter = c.field;
        w->RecordDelimiter = c.record;
        w->Encoding = TEncoding::UTF8NoBOM();
        const QByteArray bytes = runDelim(*w, grid);
        OLTest::ExpectSameRecords(readBack(bytes, c.field, c.record), expected, "project's reader");
        // The independent reader knows the comma form alone, so the other delimiter pairs are
        // checked with the project's reader.
        if (c.csv)
            OLTest::ExpectSameRecords(OLTest::ReadStandardCsv(QString::fromUtf8(bytes)), expected, "standard CSV reader");
    }
}

// Readers skip empty records: an empty value that is a whole line (one
// column) is qualified, so that its row reads back as an empty cell.
TEST(DelimExport, OneColumnEmptyValueReadsBack)
{
    struct Case
    {
        const char *name;
        QString field;
        QString record;
        bool csv;
        QByteArray written;
    };
    // Written bare, the two rows without text would give a, CR LF, CR LF, CR LF, c, and a reader
    // that skips empty records would lose both. As "" they keep their place.
    const Case cases[] = {
        {"CSV", ",", "\r\n", true, "V\r\na\r\n\"\"\r\n\"\"\r\nc\r\n"},
        {"tab, LF", "\t", "\n", false, "V\na\n\"\"\n\"\"\nc\n"},
        {"bar, record <>", "|", "<>", false, "V<>a<>\"\"<>\"\"<>c<>"},
    };
    // An empty string and a null are both in the data. They are written alike, so the null comes
    // back as an empty cell and the difference is not kept.
    const QList<QList<QVariant>> rows = {{"a"}, {""}, {QVariant()}, {"c"}};
    const QList<QStringList> expected = {{"V"}, {"a"}, {""}, {""}, {"c"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrid grid({{"V"}}, rows);
        std::unique_ptr<TDelimExport> w = c.csv ? std::make_unique<TCSVExport>() : std::make_unique<TDelimExport>();
        w->FieldDelimiter = c.field;
        w->RecordDelimiter = c.record;
        w->Encoding = TEncoding::UTF8NoBOM();
        const QByteArray bytes = runDelim(*w, grid);
        EXPECT_EQ(bytes, c.written);
        OLTest::ExpectSameRecords(readBack(bytes, c.field, c.record), expected, "project's reader");
    }
    // With more than one column the delimiter keeps the line: no qualifier.
    TCSVExport two;
    FakeGrid grid({{"A"}, {"B"}}, {{"", ""}});
    two.Encoding = TEncoding::UTF8NoBOM();
    // Two empty cells give a line with a lone comma, which is not an empty record, so neither cell
    // needs a qualifier.
    EXPECT_EQ(runDelim(two, grid), "A,B\r\n,\r\n");
}
