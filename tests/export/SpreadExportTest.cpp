/*
 * Tests the helpers behind the spreadsheet exports without writing a file: parsing cell
 * references, translating date formats, choosing a cell's value by its data kind and splitting the
 * query text into lines. Most tests run a table of inputs and expected results. ProbeSpreadExport
 * makes protected methods callable, and KindGrid supplies raw values that differ from the
 * displayed texts, which shows where CellValue took its result from.
 */
#include "export/ExcelUtils.h"
#include "export/SpreadExport.h"

#include "core/format/FormatSettings.h"
#include "tests/export/FakeGrid.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

// In these cases 1 means success, -1 fewer than two characters, -2 no column letter where one is
// due, -3 no row digits after the letters, and -4 a character out of place further on. Letters
// count in base 26, so AA is 26 + 1 = 27.
TEST(ExcelUtils, ParseCellReference)
{
    const struct
    {
        QString text;
        int status;
        int row;
        int col;
    } cases[] = {
        {"A1", 1, 1, 1},
        {"$B$3", 1, 3, 2},
        {"b0", 1, 0, 2},
        {"B$7", 1, 7, 2},
        {"AA1", 1, 1, 27},
        {"XFD1048576", 1, 1048576, 16384},
        {"", -1, -9, -9},
        {"A", -1, -9, -9},
        {"12", -2, -9, -9},
        {"1A", -2, -9, -9},
        {"$$A1", -2, -9, -9},
        {"AB", -3, -9, -9},
        {"A$", -3, -9, -9},
        {"A1B", -4, -9, -9},
        {"A 1", -4, -9, -9},
        {"A-1", -4, -9, -9},
    };
    for (const auto &c : cases) {
        // No valid reference gives -9, so finding it afterwards proves that a failed parse left
        // both outputs untouched.
        int row = -9;
        int col = -9;
        EXPECT_EQ(ParseCellReference(c.text, row, col), c.status) << c.text.toStdString();
        EXPECT_EQ(row, c.row) << c.text.toStdString();
        EXPECT_EQ(col, c.col) << c.text.toStdString();
    }
    EXPECT_EQ(InvalidCellReferenceMessage("1A"),
              "Invalid Spreadsheet Cell Reference: 1A\r\nShould be a reference like \"A1\".");
}

// Lower-case "nn" and "zzz" are translated and their upper-case forms are not, while the am/pm
// marker is recognised in either case.
TEST(ExcelUtils, ToSpreadsheetDateFormat)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {"dd/mm/yyyy hh:nn:ss.zzz", "dd/mm/yyyy hh:mm:ss.000"},
        {"hh:NN:ss.ZZZ", "hh:NN:ss.ZZZ"},
        {"h:nn ampm", "h:mm AM/PM"},
        {"h:nn AMPM", "h:mm AM/PM"},
        {"h:nn A/P", "h:mm AM/PM"},
        {"h:nn a/p", "h:mm AM/PM"},
        {"yyyy-mm-dd", "yyyy-mm-dd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToSpreadsheetDateFormat(c.in), c.out) << c.in.toStdString();
}

namespace {

// Exposes the protected helpers of the base to the tests.
class ProbeSpreadExport : public TSpreadExport
{
public:
    using TSpreadExport::CellValue;
    using TSpreadExport::ParseStartCell;
};

// A grid whose unformatted values differ from its formatted texts.
class KindGrid : public FakeGrid
{
public:
    // One raw value per column, whatever the row; columns count from 1.
    QList<QVariant> Raw;
    // Column whose raw value throws; 0 matches none. Its formatted text stays readable, so
    // CellValue has something to fall back on.
    int ThrowRawAt = 0;

    QVariant GetCellData(int col, int row, bool formatted) override
    {
        if (formatted)
            return FakeGrid::GetCellData(col, row, true);
        if (col == ThrowRawAt)
            throw Exception(QStringLiteral("cannot convert"));
        return Raw.at(col - 1);
    }
};

} // namespace

TEST(SpreadExport, ValuesByKind)
{
    const TFormatSettings saved = FormatSettings();
    // German settings make the comma the decimal separator, so "1,5" must read as 1.5. The text
    // "2.25" is still expected to give 2.25.
    FormatSettings() = TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE")));
    KindGrid grid;
    grid.Columns = {{"text"}, {"empty"}, {"num"}, {"numtext"}, {"decimal"}, {"bad"}, {"date"}, {"throws"}};
    grid.Rows = {{"two\r\nlines\rand\nmore", "", "1.234,50", "1,5", "2.25", "n/a", "15.02.1900", "shown"}};
    grid.Raw = {"x", "", 1234.5, "1,5", "2.25", "n/a", QDateTime(QDate(1900, 2, 15), QTime()), 7};
    grid.ThrowRawAt = 8;
    ProbeSpreadExport w;
    w.SetGrid(&grid);

    // The result comes from the displayed text, not from the raw "x". Only CR LF is shortened to
    // LF; the lone CR stays.
    EXPECT_EQ(w.CellValue(1, 1, idtString), QVariant("two\nlines\rand\nmore"));
    EXPECT_EQ(w.CellValue(2, 1, idtString), QVariant(QString("")));
    // The raw number is used, not its text "1.234,50".
    EXPECT_EQ(w.CellValue(3, 1, idtNumber), QVariant(1234.5));
    EXPECT_EQ(w.CellValue(4, 1, idtNumber), QVariant(1.5));
    EXPECT_EQ(w.CellValue(5, 1, idtNumber), QVariant(2.25));
    EXPECT_EQ(w.CellValue(6, 1, idtNumber), QVariant("n/a"));
    EXPECT_EQ(w.CellValue(7, 1, idtDate), QVariant(QDateTime(QDate(1900, 2, 15), QTime())));
    EXPECT_EQ(w.CellValue(8, 1, idtNumber), QVariant("shown"));
    EXPECT_EQ(w.CellValue(8, 1, idtOther), QVariant("shown"));

    w.ExportEmptyStringsAsNulls = true;
    EXPECT_TRUE(w.CellValue(2, 1, idtString).isNull());
    FormatSettings() = saved;
}

TEST(SpreadExport, StartCellAndQueryText)
{
    const struct
    {
        QString cell;
        int row;
        int col;
    } good[] = {{"A1", 1, 1}, {"$B$3", 3, 2}, {"b0", 1, 2}, {"C5", 5, 3}};
    // The parser accepts row 0, but a start cell needs a real row, so "b0" is raised to row 1.
    for (const auto &c : good) {
        ProbeSpreadExport w;
        w.StartCell = c.cell;
        int row = 0;
        int col = 0;
        w.ParseStartCell(row, col);
        EXPECT_EQ(std::pair(row, col), std::pair(c.row, c.col)) << c.cell.toStdString();
    }
    ProbeSpreadExport w;
    w.StartCell = "A1B";
    int row = 0;
    int col = 0;
    try {
        w.ParseStartCell(row, col);
        ADD_FAILURE() << "no error";
    } catch (const EExportError &e) {
        EXPECT_EQ(e.message(), "Invalid Spreadsheet Cell Reference: A1B\r\nShould be a reference like \"A1\".");
    }

    w.SetSQLText("\r\n  select *\r\n  from t\nwhere x = 1  \r\n\r\n");
    // Blank lines and spaces at both ends of the whole text go, which costs the first line its
    // indent; the indent of an inner line is kept.
    EXPECT_EQ(w.SQLLines(), QStringList({"select *", "  from t", "where x = 1"}));
    w.SetSQLText("   ");
    EXPECT_TRUE(w.SQLLines().isEmpty());
}
