/*
 * Writes workbooks from in-memory grids with the native writer and reads the .xlsx files back to
 * check cells, styles, sheets and the target file. readWorkbook runs the external unzip program
 * for each part and picks cells and formats out of the XML by regular expression, so the checks
 * depend on how the markup is spelled, attribute order included. The tests set up a writer, call
 * Execute and then look at the Workbook, at the error message or at the files left in a temporary
 * directory. The last test covers the live export, which is expected to throw.
 */
#include "export/NativeExcelExport.h"

#include "core/format/FormatSettings.h"
#include "export/LiveSpreadExport.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

using namespace ExportTest;

namespace {

// One part of a workbook file, unzipped.
QString workbookPart(const QString &file, const QString &part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    // A timeout, a program that does not start or a part that is not in the archive ends in a
    // placeholder text. It holds no cell markup, so cellsOf turns it into an empty map.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return QStringLiteral("<no part %1>").arg(part);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cells of a sheet part by reference ("C5"), each as its whole element.
QMap<QString, QString> cellsOf(const QString &sheetXml)
{
    QMap<QString, QString> cells;
    // An empty styled cell closes itself with a slash. Without that alternative the match would
    // run on to the next closing tag and swallow the following cell. The dot matches line feeds
    // too, since a cell text may hold some.
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"[^>]*?(/>|>.*?</c>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = cell.globalMatch(sheetXml); it.hasNext();) {
        const auto m = it.next();
        cells.insert(m.captured(1), m.captured(0));
    }
    return cells;
}

// The text of an inline-string cell, or the value of a number cell.
QString cellValue(const QString &cellXml)
{
    static const QRegularExpression text(QStringLiteral("<t[^>]*>(.*?)</t>|<v>(.*?)</v>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto m = text.match(cellXml);
    // Only one alternative can match, so one capture is empty and joining them gives the text or
    // the number. XML entities stay undecoded.
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

// Style index of a cell ("" when it has none).
QString styleOf(const QString &cellXml)
{
    // The leading space keeps the pattern off attributes whose names merely end in "s".
    static const QRegularExpression s(QStringLiteral(" s=\"([0-9]+)\""));
    const auto m = s.match(cellXml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The number format of each cell style of a styles part, by style index.
QStringList styleFormats(const QString &stylesXml)
{
    // Built-in formats are used by id without being declared in the styles part, so the ones the
    // tests meet are seeded here. An id that is neither seeded nor declared comes out as "?".
    QMap<QString, QString> formats = {{"14", "m/d/yyyy"}, {"49", "@"}, {"0", "General"}};
    static const QRegularExpression numFmt(QStringLiteral("<numFmt numFmtId=\"([0-9]+)\" formatCode=\"([^\"]*)\""));
    for (auto it = numFmt.globalMatch(stylesXml); it.hasNext();) {
        const auto m = it.next();
        formats.insert(m.captured(1), m.captured(2));
    }
    // The search is cut down to the cellXfs section because cellStyleXfs holds xf elements as
    // well. Counting those would shift the list, whose positions must equal the style indexes that
    // cells refer to.
    const qsizetype xfs = stylesXml.indexOf(QStringLiteral("<cellXfs"));
    const QString cellXfs = stylesXml.mid(xfs, stylesXml.indexOf(QStringLiteral("</cellXfs>")) - xfs);
    QStringList out;
    static const QRegularExpression xf(QStringLiteral("<xf numFmtId=\"([0-9]+)\""));
    for (auto it = xf.globalMatch(cellXfs); it.hasNext();)
        out.append(formats.value(it.next().captured(1), QStringLiteral("?")));
    return out;
}

struct Workbook
{
    QMap<QString, QString> cells;     // sheet 1
    QMap<QString, QString> sqlCells;  // sheet 2, when there is one
    // Number format by style index, as styleFormats returns it.
    QStringList formats;
    QString sheetXml;
    QString workbookXml;

    QString value(const QString &ref) const { return cellValue(cells.value(ref)); }
    // A cell that is absent also reports "General", so this result alone does not prove that a
    // cell was written.
    QString format(const QString &ref) const
    {
        const QString s = styleOf(cells.value(ref));
        return s.isEmpty() ? QStringLiteral("General") : formats.value(s.toInt());
    }
};

Workbook readWorkbook(const QString &file)
{
    Workbook w;
    w.sheetXml = workbookPart(file, "xl/worksheets/sheet1.xml");
    w.cells = cellsOf(w.sheetXml);
    // With no second sheet the placeholder of workbookPart leaves this map empty, which is how the
    // tests see that no query sheet exists.
    w.sqlCells = cellsOf(workbookPart(file, "xl/worksheets/sheet2.xml"));
    w.formats = styleFormats(workbookPart(file, "xl/styles.xml"));
    w.workbookXml = workbookPart(file, "xl/workbook.xml");
    return w;
}

// The workbook a writer with its defaults makes of `grid`.
Workbook writeWorkbook(FakeGrid &grid)
{
    const QString file = OLTest::makeTempDir() + "/book.xlsx";
    TNativeExcelExport w;
    w.SetGrid(&grid);
    w.SaveToFilename = file;
    w.Execute();
    return readWorkbook(file);
}

// The rows mix the cases that need care: dates with and without a time, a date before 1900, a line
// break inside a text, text in a number column, and nulls in both a text and a number column.
FakeGrid mixedGrid()
{
    return FakeGrid({{"Id", taRightJustify, idtNumber, false},
                     {"Name"},
                     {"When", taLeftJustify, idtDate, true},
                     {"Amount", taRightJustify, idtNumber, false}},
                    {{1, "Ann", QDateTime(QDate(2024, 3, 5), QTime(13, 30)), 12.5},
                     {2, "two\r\nlines", QDate(2024, 3, 6), "n/a"},
                     {3, QVariant(), QDateTime(QDate(1899, 12, 31), QTime()), QVariant()}});
}

// Sets fixed date and time formats in the shared FormatSettings and puts the saved copy back on
// destruction, also when a test leaves early. The expected cell formats would otherwise depend on
// the settings in force.
class FormatScope
{
public:
    FormatScope() : FSaved(FormatSettings())
    {
        FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    }
    ~FormatScope() { FormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

} // namespace

TEST(NativeExcelExport, TextFormatOnlyOnTextColumns)
{
    FormatScope formats;
    FakeGrid grid = mixedGrid();
    TGridRangeInfo range;
    // Only "Name" is exported, with its heading and three rows, so from C5 the output fills C5 to
    // C8.
    range.AddColumnRange(2, 2);
    range.AddRowRange(1, 3);
    const QString file = OLTest::makeTempDir() + "/book.xlsx";
    TNativeExcelExport w;
    w.SetRangeInfo(&range);
    w.SetGrid(&grid);
    w.StartCell = "C5";
    w.SaveToFilename = file;
    w.Execute();

    const Workbook book = readWorkbook(file);
    EXPECT_EQ(book.value("C5"), "Name");
    EXPECT_EQ(book.value("C6"), "Ann");
    // The CR LF of the grid value arrives as a single LF.
    EXPECT_EQ(book.value("C7"), "two\nlines");
    // C8 belongs to the null name. It must still be written with the text format, as a missing
    // cell would report "General".
    for (const QString ref : {"C5", "C6", "C7", "C8"})
        EXPECT_EQ(book.format(ref), "@") << ref.toStdString();
    // No cell may lie outside column C: the columns left out of the range leave no trace in the
    // sheet.
    for (auto it = book.cells.cbegin(); it != book.cells.cend(); ++it)
        EXPECT_TRUE(it.key().startsWith(u'C')) << it.key().toStdString() << " " << it.value().toStdString();
}

TEST(NativeExcelExport, ValuesAndDates)
{
    FormatScope formats;
    FakeGrid grid = mixedGrid();
    const Workbook book = writeWorkbook(grid);
    EXPECT_EQ(book.value("A1"), "Id");
    EXPECT_EQ(book.value("A2"), "1");
    EXPECT_EQ(book.value("D2"), "12.5");
    EXPECT_EQ(book.value("D3"), "n/a");          // no number: written as it is
    // Dates are stored as day numbers with the time as a fraction: 13:30 is 13.5 / 24 = 0.5625 of
    // a day.
    EXPECT_EQ(book.value("C2"), "45356.5625");   // 2024-03-05 13:30
    // The format joins the short date and long time settings, with the minutes "nn" turned into
    // "mm". C3 holds a date without a time and gets the date part alone.
    EXPECT_EQ(book.format("C2"), "dd/mm/yyyy hh:mm:ss");
    EXPECT_EQ(book.value("C3"), "45357");
    EXPECT_EQ(book.format("C3"), "dd/mm/yyyy");
    EXPECT_EQ(book.value("C4"), "1899-12-31T00:00:00.000");   // before 1900: the text the grid shows
    EXPECT_EQ(book.format("B4"), "@");
    // A null in a number column gives no cell at all, while the null name in B4 keeps a cell for
    // its text format.
    EXPECT_FALSE(book.cells.contains("D4"));
}

// An infinite or NaN number has no spreadsheet number: its cell holds the
// text the grid shows, so that the workbook opens without repairs.
TEST(NativeExcelExport, InfiniteNumbersAreWrittenAsTheirText)
{
    const double inf = std::numeric_limits<double>::infinity();
    FakeGrid grid({{"F", taRightJustify, idtNumber, false}},
                  {{inf}, {-inf}, {std::numeric_limits<double>::quiet_NaN()}, {-0.5}});
    const Workbook book = writeWorkbook(grid);
    // The cell type is checked separately because value() reads texts and numbers alike, so a
    // number cell holding "inf" would pass the comparisons below.
    for (const char *ref : {"A2", "A3", "A4"})
        EXPECT_TRUE(book.cells.value(ref).contains("t=\"inlineStr\"")) << ref << ": " << book.cells.value(ref).toStdString();
    EXPECT_EQ(book.value("A2"), "inf");
    EXPECT_EQ(book.value("A3"), "-inf");
    EXPECT_EQ(book.value("A4"), "nan");
    EXPECT_EQ(book.value("A5"), "-0.5");
}

TEST(NativeExcelExport, QueryTextPlacement)
{
    // The mixed line ends must still split into three lines, with the indent of the second one
    // kept.
    const QString sql = "select id,\r\n  name\nfrom t";
    struct Case
    {
        TIncludeSQLOption where;
        QStringList sheet1;   // references that hold the query lines
        bool sqlSheet;
        QString firstHeading;
    };
    // One row stays free between query and data. Above: query in rows 2 to 4, headings in row 6.
    // Below: headings in row 2, data in rows 3 to 5, query from row 7.
    const Case cases[] = {
        {isAboveData, {"B2", "B3", "B4"}, false, "B6"},
        {isBelowData, {"B7", "B8", "B9"}, false, "B2"},
        {isNextSheet, {}, true, "B2"},
        {isNone, {}, false, "B2"},
    };
    for (const Case &c : cases) {
        FakeGrid grid({{"A"}, {"B"}}, {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}});
        const QString file = OLTest::makeTempDir() + "/book.xlsx";
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.StartCell = "B2";
        w.SetSQLText(sql);
        w.IncludeSQL = c.where;
        w.SaveToFilename = file;
        w.Execute();
        const Workbook book = readWorkbook(file);
        QStringList lines;
        for (const QString &ref : c.sheet1)
            lines.append(book.value(ref));
        if (!c.sheet1.isEmpty())
            EXPECT_EQ(lines, QStringList({"select id,", "  name", "from t"})) << int(c.where);
        EXPECT_EQ(book.value(c.firstHeading), "A") << int(c.where);
        // Two headings and three rows of two values make 8 cells. The query lines add one cell
        // each, so the row between the blocks must hold none.
        EXPECT_EQ(book.cells.size(), 8 + c.sheet1.size()) << int(c.where);
        if (c.sqlSheet) {
            EXPECT_TRUE(book.workbookXml.contains("<sheet name=\"SQL\" sheetId=\"2\""));
            // On its own sheet the query starts at A1, whatever StartCell says.
            EXPECT_EQ(cellValue(book.sqlCells.value("A1")), "select id,");
            EXPECT_EQ(cellValue(book.sqlCells.value("A3")), "from t");
        } else {
            EXPECT_TRUE(book.sqlCells.isEmpty());
        }
    }
}

TEST(NativeExcelExport, ColumnWidthsFollowTheTexts)
{
    FakeGrid grid({{"Short"}, {"Wide"}}, {{"abc", "\u65e5\u672c\u8a9e"}, {"abcdefghij", "x"}});
    const QString file = OLTest::makeTempDir() + "/book.xlsx";
    TNativeExcelExport w;
    w.SetGrid(&grid);
    w.SaveToFilename = file;
    w.Execute();
    const QString sheet = readWorkbook(file).sheetXml;
    // Headings count too (sheet rows R .. R + N - 1): "abcdefghij" is not
    // measured, being on the last sheet row of the data.
    EXPECT_TRUE(sheet.contains("<col min=\"1\" max=\"1\" width=\"6.7")) << sheet.toStdString();
    // The three wide characters are expected to take one unit more than the five letters of
    // "Short", which fits counting each as two. The patterns stop after the first decimal and
    // leave further digits open.
    EXPECT_TRUE(sheet.contains("<col min=\"2\" max=\"2\" width=\"7.7")) << sheet.toStdString();
}

TEST(NativeExcelExport, TargetRules)
{
    // The blocks build on each other: the file kept after No in the first is the one replaced
    // after Yes in the second, and the final listing covers them all.
    const QString dir = OLTest::makeTempDir();
    FakeGrid grid({{"A"}}, {{"a1"}});
    {
        // An .xls name is written as .xlsx; an existing .xlsx is replaced only after Yes.
        writeFile(dir + "/old.xlsx", "keep me");
        OLTest::ScriptedDialogs dialogs;
        dialogs.Answer({TDialogKind::Message, dir + "/old.xlsx exists. Replace it?", true, mrNo});
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.SaveToFilename = dir + "/old.XLS";
        w.Execute();
        // After No, Execute returns without an error and the old bytes are still there.
        EXPECT_EQ(fileBytes(dir + "/old.xlsx"), "keep me");
    }
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.Answer({TDialogKind::Message, "old.xlsx exists. Replace it?", true, mrYes});
        // The second dialog follows the question and names the file really written, since it
        // differs from the name that was asked for.
        dialogs.Answer({TDialogKind::Message,
                        "Excel 97-2003 (.xls) workbooks cannot be written on this platform; the workbook was saved as "
                            + dir + "/old.xlsx."});
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.SaveToFilename = dir + "/old.XLS";
        w.Execute();
        EXPECT_EQ(readWorkbook(dir + "/old.xlsx").value("A2"), "a1");
        EXPECT_FALSE(QFile::exists(dir + "/old.XLS"));
    }
    {
        OLTest::ScriptedDialogs dialogs;
        // A template is not an error: the user is told and the export goes on with a new workbook.
        dialogs.Answer({TDialogKind::Message,
                        "The template /t/base.xlsx was not used: templates cannot be opened on this platform."});
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.TemplateFilename = "/t/base.xlsx";
        w.SaveToFilename = dir + "/new.xlsx";
        w.Execute();
        EXPECT_EQ(readWorkbook(dir + "/new.xlsx").value("A1"), "A");
    }
    // A template name does not stand in for a target, so both cases must fail with the same
    // message.
    for (const QString templ : {"/t/base.xlsx", ""}) {
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.TemplateFilename = templ;
        try {
            w.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EExportError &e) {
            EXPECT_EQ(e.message(), "No file was given to save the workbook to.");
        }
    }
    // Hidden files are listed too, so a temporary file left behind by one of the runs above would
    // show up here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"new.xlsx", "old.xlsx"}));
}

// A new workbook is made as any new file (the umask applies), not private to
// its owner; a replaced one keeps the old file's permissions.
TEST(NativeExcelExport, TargetPermissions)
{
    const QString dir = OLTest::makeTempDir();
    FakeGrid grid({{"A"}}, {{"a1"}});
    // The mask belongs to the whole process, so it is put back after the loop. With 022 a file
    // created as 0666 ends up as 0644, which differs from the 0640 given to the old file and keeps
    // the two outcomes apart.
    const mode_t oldMask = ::umask(022);
    writeFile(dir + "/old.xlsx", "the old one");
    ::chmod(QFile::encodeName(dir + "/old.xlsx").constData(), 0640);
    for (const QString name : {"new.xlsx", "old.xlsx"}) {
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.SaveToFilename = dir + "/" + name;
        w.Execute();
    }
    ::umask(oldMask);
    EXPECT_EQ(ExportTest::fileMode(dir + "/new.xlsx"), 0644u);
    EXPECT_EQ(ExportTest::fileMode(dir + "/old.xlsx"), 0640u);
    EXPECT_EQ(readWorkbook(dir + "/old.xlsx").value("A2"), "a1");
}

// A target that is a symbolic link stays one: the workbook goes to the file
// it names, as the text exports write theirs.
TEST(NativeExcelExport, ALinkedTargetIsWrittenThroughItsLink)
{
    const QString dir = OLTest::makeTempDir();
    QDir(dir).mkdir("shared");
    writeFile(dir + "/shared/book.xlsx", "the old one");
    ASSERT_TRUE(QFile::link(dir + "/shared/book.xlsx", dir + "/latest.xlsx"));
    // This link names a file that does not exist yet, so the export has to create shared/new.xlsx
    // and not a plain file in place of the link.
    ASSERT_TRUE(QFile::link(dir + "/shared/new.xlsx", dir + "/dangling.xlsx"));
    FakeGrid grid({{"A"}}, {{"a1"}});
    for (const QString name : {"latest.xlsx", "dangling.xlsx"}) {
        TNativeExcelExport w;
        w.SetGrid(&grid);
        w.SaveToFilename = dir + "/" + name;
        w.Execute();
        EXPECT_TRUE(QFileInfo(dir + "/" + name).isSymLink()) << name.toStdString();
    }
    EXPECT_EQ(readWorkbook(dir + "/shared/book.xlsx").value("A2"), "a1");
    EXPECT_EQ(readWorkbook(dir + "/shared/new.xlsx").value("A2"), "a1");
    EXPECT_EQ(QDir(dir + "/shared").entryList(QDir::Files | QDir::Hidden), QStringList({"book.xlsx", "new.xlsx"}));
}

TEST(NativeExcelExport, FailuresLeaveTheOldFile)
{
    struct Case
    {
        const char *name;
        // Runs before SetGrid and Execute, and may spoil either the writer or the grid.
        std::function<void(TNativeExcelExport &, FakeGrid &)> set;
        QString message;
    };
    // XFD is column 16384, the last one, so the second grid column has no room. Rows[1][1] counts
    // from 0 and lies under the heading row, hence sheet row 3, column 2 in its message.
    const Case cases[] = {
        {"grid fails at row 3", [](TNativeExcelExport &, FakeGrid &g) { g.FailAtRow = 3; },
         "The connection was lost while row 3 was fetched."},
        {"bad start cell", [](TNativeExcelExport &w, FakeGrid &) { w.StartCell = "1A"; },
         "Invalid Spreadsheet Cell Reference: 1A\r\nShould be a reference like \"A1\"."},
        {"past the last column", [](TNativeExcelExport &w, FakeGrid &) { w.StartCell = "XFD1"; },
         "Your Excel workbook format can only handle 16384 columns."},
        {"past the last row", [](TNativeExcelExport &w, FakeGrid &) {
             // Headings and four rows from row 1048572 would just end at 1048576. Two query lines
             // and the free row push the headings to 1048575 and the last data row to 1048579.
             w.StartCell = "A1048572";
             w.SetSQLText("a\nb");
             w.IncludeSQL = isAboveData;
         },
         "Your Excel workbook format can only handle 1048576 rows."},
        {"text too long for a cell", [](TNativeExcelExport &, FakeGrid &g) { g.Rows[1][1] = QString(40000, u'x'); },
         "Sheet row 3, column 2: the cell cannot be written: "},
        {"sheet name", [](TNativeExcelExport &w, FakeGrid &) { w.WorksheetName = "a/b"; },
         "The worksheet name \"a/b\" cannot be used: Worksheet name cannot contain invalid characters: "
         "'[ ] : * ? / \\'."},
    };
    for (const Case &c : cases) {
        const QString dir = OLTest::makeTempDir();
        const QString file = dir + "/book.xlsx";
        writeFile(file, "the user's good workbook");
        FakeGrid grid({{"A"}, {"B"}}, {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}, {"a4", "b4"}});
        TNativeExcelExport w;
        c.set(w, grid);
        w.SetGrid(&grid);
        w.SaveToFilename = file;
        // Stays empty when nothing is thrown, and then fails the prefix check, as no case expects
        // an empty message. The base Exception is caught so that errors raised by the grid count
        // as well.
        QString message;
        try {
            w.Execute();
        } catch (const Exception &e) {
            message = e.message();
        }
        // The library's own reason ends some messages.
        EXPECT_TRUE(message.startsWith(c.message)) << c.name << ": " << message.toStdString();
        EXPECT_EQ(fileBytes(file), "the user's good workbook") << c.name;
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"book.xlsx"})) << c.name;
    }
}

TEST(LiveSpreadExport, NotAvailableHere)
{
    // No grid is set: the refusal must not depend on one.
    TLiveExcelExport excel;
    try {
        excel.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EExportError &e) {
        EXPECT_EQ(e.message(), "Live export to Excel is not available on this platform. Choose \"Excel File\" to write "
                               "an .xlsx workbook.");
    }
}
