#include "export/calc/LiveOpenCalcExport.h"

#include "export/calc/CalcOffice.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"
#include "tests/export_calc/TestOffice.h"
#include "tests/support/TestEnvironment.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <limits>

#include <gtest/gtest.h>

#include <unistd.h>

namespace uno = css::uno;
using namespace CalcTest;
using ExportTest::fileBytes;
using ExportTest::writeFile;
using rtl::OUString;

namespace {

FakeGrid sampleGrid()
{
    return FakeGrid({{"Name"}, {"Amount", taRightJustify, idtNumber}, {"Born", taLeftJustify, idtDate}, {"Note"}},
                    {{"Ann", 12.5, QDateTime(QDate(2024, 2, 29), QTime(13, 30)),
                      "a rather long note that needs a much wider column than the default one"},
                     {"Bob\r\nSmith", QVariant(), QDate(1899, 12, 29), QVariant()},
                     {"", "n/a", QVariant(), "x"}});
}

// A template of two sheets, "First" and "Second", whose day numbers count
// from 1904-01-01.
void writeTemplate(const QString &fileName)
{
    writeTwoSheetTemplate(fileName, "", [](const uno::Reference<css::sheet::XSpreadsheetDocument> &doc) {
        uno::Reference<css::beans::XPropertySet>(doc, uno::UNO_QUERY_THROW)
            ->setPropertyValue(OUString("NullDate"), uno::Any(css::util::Date(1, 1, 1904)));
    });
}

} // namespace

TEST(CalcExport, FileUrls)
{
    const QString cwd = QDir::currentPath();
    const struct
    {
        QString name;
        QString url;
    } cases[] = {
        {"/tmp/a b#1/Ärger.ods", "file:///tmp/a%20b%231/%C3%84rger.ods"},
        {"FILE:///tmp/kept%20as%20given.ods", "FILE:///tmp/kept%20as%20given.ods"},
        {"file:///tmp/x.ods", "file:///tmp/x.ods"},
        {"rel/x.ods", QUrl::fromLocalFile(cwd + "/rel/x.ods").toString(QUrl::FullyEncoded)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLiveOpenCalcExport::FileUrl(c.name), c.url) << c.name.toStdString();
}

// Nothing answers and there is nothing to start: the export says the office
// is not found, and says it soon.
TEST(CalcExport, NotFoundWithoutAnOffice)
{
    const QString emptyBin = OLTest::makeTempDir();
    const OLTest::ScopedEnv path("PATH", emptyBin);
    FakeGrid grid = sampleGrid();
    for (const QString &program : {QStringLiteral("soffice"), emptyBin + "/soffice", QString()}) {
        TLiveOpenCalcExport w;
        w.OfficePipeName = QStringLiteral("oltest_nobody_%1").arg(::getpid());
        w.OfficeProgram = program;
        w.SetGrid(&grid);
        EXPECT_EQ(exportMessage(w), "Open Office Calc/Libre Office Calc not found.") << program.toStdString();
    }
}

// A pipe socket that is not this user's is never talked to; a name that
// would change the connection string is refused.
TEST(CalcExport, RefusesAPipeThatIsNotTheUsers)
{
    const QString pipe = QStringLiteral("oltest_foreign_%1").arg(::getpid());
    const QString socket = TCalcOffice::PipeSocketPath(pipe);
    writeFile(socket, "not a socket");
    FakeGrid grid = sampleGrid();
    TLiveOpenCalcExport w;
    w.OfficePipeName = pipe;
    w.SetGrid(&grid);
    EXPECT_EQ(exportMessage(w),
              QStringLiteral("The office pipe %1 does not belong to you; it is not used.").arg(socket).toStdString());
    QFile::remove(socket);

    TLiveOpenCalcExport bad;
    bad.OfficePipeName = QStringLiteral("x;urp;Other");
    bad.SetGrid(&grid);
    EXPECT_EQ(exportMessage(bad), "\"x;urp;Other\" cannot name the office pipe.");
}

// Values by kind, date cells, widths and the places of the query text, read
// back from the saved document.
TEST(CalcExport, ValuesDatesWidthsAndQueryText)
{
    const QString dir = OLTest::makeTempDir();
    FakeGrid grid = sampleGrid();
    {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.StartCell = QStringLiteral("$B$3");
        w.IncludeSQL = isNextSheet;
        w.SetSQLText(QStringLiteral("  select *\r\nfrom people  "));
        w.SaveToFilename = dir + "/people.ods";
        ASSERT_EQ(exportMessage(w), "");

        LoadedDocument doc(w.SaveToFilename);
        EXPECT_EQ(doc.sheetNames(), QStringList({"Sheet1", "SQL"}));
        const auto sheet = doc.sheet("Sheet1");
        const int dateTime = doc.standardDateTimeFormat();
        // Sheet column B (index 1) and row 3 (index 2) hold the headings.
        const std::vector<std::vector<std::string>> expected = {
            {"t:Name", "t:Amount", "t:Born", "t:Note"},
            {"t:Ann", "n:12.5", "n:45351.5625", "t:a rather long note that needs a much wider column than the default one"},
            {"t:Bob\nSmith", "", "n:-1", ""},
            {"", "t:n/a", "", "t:x"},
        };
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(cellText(sheet, 1 + c, 2 + r), expected[size_t(r)][size_t(c)]) << "row " << r << " col " << c;
        EXPECT_EQ(cellText(sheet, 0, 2), "");
        EXPECT_EQ(cellText(sheet, 1, 1), "");
        // The date format is on the data cells of the date column only.
        EXPECT_EQ(cellFormat(sheet, 3, 3), dateTime);
        EXPECT_EQ(cellFormat(sheet, 3, 5), dateTime);
        EXPECT_NE(cellFormat(sheet, 3, 2), dateTime);
        EXPECT_NE(cellFormat(sheet, 2, 3), dateTime);
        EXPECT_NE(cellFormat(sheet, 3, 6), dateTime);
        // Optimal widths: the long note is far wider than an untouched column.
        EXPECT_GT(columnWidth(sheet, 4), 2 * columnWidth(sheet, 7));

        const auto sql = doc.sheet("SQL");
        EXPECT_EQ(cellText(sql, 0, 0), "t:select *");
        EXPECT_EQ(cellText(sql, 0, 1), "t:from people");
        EXPECT_EQ(cellText(sql, 0, 2), "");
    }

    // Query text above and below, with and without headings: the 0-based
    // row of each line and of the first data cell.
    const struct
    {
        TIncludeSQLOption where;
        bool headers;
        int firstSqlRow;
        int firstDataRow;
    } layouts[] = {
        {isAboveData, true, 0, 4},    // lines 0-1, empty 2, headings 3
        {isAboveData, false, 0, 3},
        {isBelowData, true, 5, 1},    // R + N + 1 with R = 1, N = 3
        {isBelowData, false, 5, 0},
    };
    for (const auto &l : layouts) {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.IncludeSQL = l.where;
        w.ExportHeaders = l.headers;
        w.SetSQLText(QStringLiteral("select *\nfrom people"));
        w.SaveToFilename = QStringLiteral("%1/layout-%2-%3.ods").arg(dir).arg(int(l.where)).arg(l.headers);
        ASSERT_EQ(exportMessage(w), "");
        LoadedDocument doc(w.SaveToFilename);
        EXPECT_EQ(doc.sheetNames(), QStringList({"Sheet1"}));
        const auto sheet = doc.sheet("Sheet1");
        const std::string name = "layout " + std::to_string(int(l.where)) + (l.headers ? " with" : " without");
        EXPECT_EQ(cellText(sheet, 0, l.firstSqlRow), "t:select *") << name;
        EXPECT_EQ(cellText(sheet, 0, l.firstSqlRow + 1), "t:from people") << name;
        EXPECT_EQ(cellText(sheet, 0, l.firstDataRow), "t:Ann") << name;
        if (l.headers) {
            EXPECT_EQ(cellText(sheet, 0, l.firstDataRow - 1), "t:Name") << name;
        }
    }
}

// A document has no infinite or NaN number: such a cell holds the text the
// grid shows, as in the workbook file.
TEST(CalcExport, InfiniteNumbersAreWrittenAsTheirText)
{
    const double inf = std::numeric_limits<double>::infinity();
    FakeGrid grid({{"F", taRightJustify, idtNumber, false}},
                  {{inf}, {-inf}, {std::numeric_limits<double>::quiet_NaN()}, {-0.5}});
    TLiveOpenCalcExport w;
    attach(w, &grid);
    w.SaveToFilename = OLTest::makeTempDir() + "/numbers.ods";
    ASSERT_EQ(exportMessage(w), "");
    LoadedDocument doc(w.SaveToFilename);
    const auto sheet = doc.sheet("Sheet1");
    EXPECT_EQ(cellText(sheet, 0, 1), "t:inf");
    EXPECT_EQ(cellText(sheet, 0, 2), "t:-inf");
    EXPECT_EQ(cellText(sheet, 0, 3), "t:nan");
    EXPECT_EQ(cellText(sheet, 0, 4), "n:-0.5");
}

// Sheet choice in new documents and templates, and saving that never
// destroys a file.
TEST(CalcExport, SheetsTemplatesAndSaving)
{
    const QString dir = OLTest::makeTempDir();
    FakeGrid grid({{"When", taLeftJustify, idtDate}}, {{QDate(1904, 1, 2)}});

    // A worksheet name missing from a new document renames its first sheet.
    {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.WorksheetName = QStringLiteral("Data");
        w.SaveToFilename = dir + "/new.ods";
        ASSERT_EQ(exportMessage(w), "");
        LoadedDocument doc(w.SaveToFilename);
        EXPECT_EQ(doc.sheetNames(), QStringList({"Data"}));
        EXPECT_EQ(cellText(doc.sheet("Data"), 0, 1), "n:1463");
    }

    // A template under a path with blanks, "#" and a non-ASCII letter: an
    // existing sheet takes the data, a missing one is inserted first; day
    // numbers follow the template's null date; the template is left alone.
    const QString templateDir = dir + "/my templates #1";
    ASSERT_TRUE(QDir().mkpath(templateDir));
    const QString templateFile = templateDir + "/Vorlage ä.ods";
    writeTemplate(templateFile);
    const QByteArray templateBytes = fileBytes(templateFile);
    const struct
    {
        QString sheet;
        QStringList sheets;
    } templateCases[] = {
        {"Second", {"First", "Second"}},
        {"Fresh", {"Fresh", "First", "Second"}},
    };
    for (const auto &c : templateCases) {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.TemplateFilename = templateFile;
        w.WorksheetName = c.sheet;
        w.SaveToFilename = dir + "/from-template-" + c.sheet + ".ods";
        ASSERT_EQ(exportMessage(w), "") << c.sheet.toStdString();
        LoadedDocument doc(w.SaveToFilename);
        EXPECT_EQ(doc.sheetNames(), c.sheets) << c.sheet.toStdString();
        EXPECT_EQ(cellText(doc.sheet(c.sheet), 0, 0), "t:When") << c.sheet.toStdString();
        EXPECT_EQ(cellText(doc.sheet(c.sheet), 0, 1), "n:1") << c.sheet.toStdString();
    }
    EXPECT_EQ(fileBytes(templateFile), templateBytes);
    {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.TemplateFilename = templateDir + "/missing.ods";
        EXPECT_EQ(exportMessage(w), ("Template file not found: " + w.TemplateFilename).toStdString());
    }

    // An existing target: refused and untouched with overwrite off, replaced
    // with it on; the format follows the extension; nothing is left beside.
    const QString target = dir + "/out/book.xlsx";
    ASSERT_TRUE(QDir().mkpath(dir + "/out"));
    writeFile(target, "the user's good file");
    const std::string saveMessage = "Couldn't save file or file already exists and NOOVERWRITEWARNING not used.";
    {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.SaveToFilename = target;
        EXPECT_EQ(exportMessage(w), saveMessage);
        EXPECT_EQ(fileBytes(target), "the user's good file");
    }
    {
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.SaveToFilename = QUrl::fromLocalFile(target).toString();
        w.NoSaveOverwriteWarning = true;
        ASSERT_EQ(exportMessage(w), "");
        const QByteArray bytes = fileBytes(target);
        EXPECT_TRUE(bytes.startsWith("PK")) << bytes.left(40).toStdString();
        EXPECT_TRUE(bytes.contains("xl/workbook.xml"));
        LoadedDocument doc(target);
        EXPECT_EQ(cellText(doc.sheet(doc.sheetNames().value(0)), 0, 1), "n:1463");
    }
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden), QStringList({"book.xlsx"}));
    {
        // A folder that does not exist: the save message, nothing created.
        TLiveOpenCalcExport w;
        attach(w, &grid);
        w.SaveToFilename = dir + "/no such folder/book.ods";
        EXPECT_EQ(exportMessage(w), saveMessage);
        EXPECT_FALSE(QFileInfo::exists(dir + "/no such folder"));
    }
}

// No office answers: the writer starts one on its pipe (headless, as the
// document is to be closed), saves, closes the document and ends that office.
TEST(CalcExport, StartsAnOfficeWhenNoneAnswers)
{
    const QString dir = OLTest::makeTempDir();
    const QString pipe = QStringLiteral("oltest_started_%1").arg(::getpid());
    FakeGrid grid = sampleGrid();
    TLiveOpenCalcExport w;
    w.OfficePipeName = pipe;
    w.OfficeStartWaitMs = 90000;
    w.CloseAfterSave = true;
    w.SaveToFilename = dir + "/started.ods";
    w.SetGrid(&grid);
    const std::string message = exportMessage(w);
    // The office the writer started ends with the export.
    EXPECT_TRUE(officeEnds(pipe)) << "the started office is still running";
    EXPECT_EQ(message, "");
    EXPECT_TRUE(fileBytes(w.SaveToFilename).startsWith("PK"));
}
