/*
 * Checks exports that a running office writes on behalf of the workbook exporter: when that route
 * is needed, which limits apply, and what ends up in the saved file. A typical test sets up a
 * small in-memory grid, sets the target, template and start cell on the writer, and runs it
 * through exportMessage, where an empty string means success. The saved file is then judged twice:
 * as raw bytes and file mode, and reopened through LoadedDocument, where cells are read back as
 * tagged text. Helpers for the sample grid, its expected cells and the template are shared, so a
 * change to one of them reaches several tests.
 */
#include "export/calc/OfficeWorkbookExport.h"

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
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace uno = css::uno;
using namespace CalcTest;
using ExportTest::fileBytes;
using ExportTest::fileMode;
using ExportTest::writeFile;
using rtl::OUString;

namespace {

// Compared as a prefix only: .xls targets must start with these bytes and .xlsx targets must not.
const QByteArray Excel97Signature("\xD0\xCF\x11\xE0", 4);

// Two columns and three records, so four rows with the headings. The start cells in
// LimitsOfTheTargetFormat are worked out from this size, and expectSample repeats the values;
// change all three together.
FakeGrid sampleGrid()
{
    return FakeGrid({{"Name"}, {"Amount", taRightJustify, idtNumber}},
                    {{"Ann", 12.5}, {"Bob", QVariant()}, {"Cleo", -3}});
}

// The cells of the sample grid from 0-based (col, row), headings first.
void expectSample(const uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row, const std::string &what)
{
    // cellText tags what a cell holds: "t:" for text, "n:" for a number, and an empty string for
    // an empty cell. Bob's null amount must therefore leave his cell empty, not 0.
    const std::vector<std::vector<std::string>> expected = {
        {"t:Name", "t:Amount"}, {"t:Ann", "n:12.5"}, {"t:Bob", ""}, {"t:Cleo", "n:-3"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(cellText(sheet, col + c, row + r), expected[size_t(r)][size_t(c)])
                << what << ": row " << r << " col " << c;
}

// An Excel workbook template of two sheets, "First" (shown first) and
// "Second", whose B1 holds a formula on A1.
void writeTemplate(const QString &fileName)
{
    // The second argument is the office's export filter name for .xlsx, so the template is a real
    // Excel file and not an OpenDocument one.
    writeTwoSheetTemplate(fileName, "Calc MS Excel 2007 XML", [](const uno::Reference<css::sheet::XSpreadsheetDocument> &doc) {
        const uno::Reference<css::sheet::XSpreadsheet> second(doc->getSheets()->getByName(OUString("Second")),
                                                              uno::UNO_QUERY_THROW);
        // getCellByPosition takes the column first, then the row, both from 0: this is A1 and the
        // next line B1. With 21 here the formula gives 42, the value the template test looks for.
        second->getCellByPosition(0, 0)->setValue(21);
        second->getCellByPosition(1, 0)->setFormula(OUString("=A1*2"));
    });
}

} // namespace

// Which exports go through the office, and whether there is one to go to.
TEST(OfficeWorkbookExport, NeedsTheOfficeForTemplatesAndXls)
{
    // "a.XLS" shows that the extension is matched in any letter case, and the third row that a
    // template alone is enough to need the office, even for .xlsx.
    const struct
    {
        QString templateName;
        QString target;
        bool needed;
    } cases[] = {
        {"", "/tmp/a.xlsx", false},
        {"", "/tmp/a.XLS", true},
        {"/tmp/t.xlsx", "/tmp/a.xlsx", true},
        {"", "/tmp/a.xlsm", false},
    };
    // No grid is set and no export is run: the answer comes from the two file names alone.
    for (const auto &c : cases) {
        TOfficeWorkbookExport w;
        w.TemplateFilename = c.templateName;
        w.SaveToFilename = c.target;
        EXPECT_EQ(w.NeedsOffice(), c.needed) << c.target.toStdString();
    }
    // A fresh directory holds no "soffice", so this full path names a program that does not exist.
    const QString emptyBin = OLTest::makeTempDir();
    TOfficeWorkbookExport w;
    w.OfficeProgram = emptyBin + "/soffice";
    EXPECT_FALSE(w.OfficeInstalled());
    w.OfficeProgram = QStringLiteral(OL_OFFICE_BINARY);
    EXPECT_TRUE(w.OfficeInstalled());
}

// The limits of the target's format are checked before the office is asked
// anything (there is none on this pipe).
TEST(OfficeWorkbookExport, LimitsOfTheTargetFormat)
{
    FakeGrid grid = sampleGrid();
    // The grid takes 2 columns and 4 rows from the start cell. IV is column 256, so the second
    // column would be 257; A65534 would end at row 65537, which shows that the heading row counts;
    // XFD is column 16384. IU65533 ends exactly at column 256 and row 65536, so it passes the
    // limits and fails only at the search for an office.
    const struct
    {
        QString target;
        QString startCell;
        std::string message;
    } cases[] = {
        {"/tmp/none.xls", "IV1", "Your Excel workbook format can only handle 256 columns."},
        {"/tmp/none.xls", "A65534", "Your Excel workbook format can only handle 65536 rows."},
        {"/tmp/none.xlsx", "XFD1", "Your Excel workbook format can only handle 16384 columns."},
        {"/tmp/none.xls", "IU65533", "Open Office Calc/Libre Office Calc not found."},
        {"", "A1", "No file was given to save the workbook to."},
    };
    for (const auto &c : cases) {
        TOfficeWorkbookExport w;
        // The process id keeps the pipe name apart from those of other test runs, and the empty
        // program below leaves nothing to start, so the "not found" message is certain once the
        // limits pass.
        w.OfficePipeName = QStringLiteral("oltest_nobody_%1").arg(::getpid());
        w.OfficeProgram.clear();
        w.SetGrid(&grid);
        w.SaveToFilename = c.target;
        w.StartCell = c.startCell;
        EXPECT_EQ(exportMessage(w), c.message) << c.startCell.toStdString();
    }
}

// An .xls target is a real Excel 97 workbook holding the cells; an existing
// file is replaced and nothing is left beside it.
TEST(OfficeWorkbookExport, XlsTargetIsAnExcel97Workbook)
{
    const QString dir = OLTest::makeTempDir();
    const QString target = dir + "/people.xls";
    writeFile(target, "an older export");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    FakeGrid grid = sampleGrid();
    TOfficeWorkbookExport w;
    attach(w, &grid);
    w.WorksheetName = QStringLiteral("People");
    w.StartCell = QStringLiteral("B2");
    // NoSaveOverwriteWarning is not set here, yet the older file is replaced; the live Calc writer
    // refuses an existing target in that case.
    w.SaveToFilename = target;
    ASSERT_EQ(exportMessage(w), "");
    EXPECT_TRUE(fileBytes(target).startsWith(Excel97Signature)) << fileBytes(target).left(8).toHex().toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"people.xls"}));
    // The replacement keeps the permissions of the file it replaces, not those a new file would
    // get.
    EXPECT_EQ(fileMode(target), 0640u);

    LoadedDocument doc(target);
    EXPECT_EQ(doc.sheetNames(), QStringList({"People"}));
    // B2 is column 1, row 1 when counted from 0.
    expectSample(doc.sheet("People"), 1, 1, "xls");
    EXPECT_EQ(cellText(doc.sheet("People"), 0, 0), "");
}

// A template keeps its sheets and formula; the data lands at the start cell
// of the named sheet (any letter case), or of a sheet inserted before the
// active one; the template itself is left alone.
TEST(OfficeWorkbookExport, TemplatesKeepTheirSheetsAndFormulas)
{
    const QString dir = OLTest::makeTempDir();
    const QString templateFile = dir + "/my template.xlsx";
    writeTemplate(templateFile);
    const QByteArray templateBytes = fileBytes(templateFile);
    // umask can only be read by setting it, so a value is set and the old one put back at once. It
    // decides the mode expected of new files below: a umask of 022 gives 0666 & ~022 = 0644.
    const mode_t umaskNow = ::umask(022);
    ::umask(umaskNow);
    FakeGrid grid = sampleGrid();
    // A sheet found in another letter case takes the spelling asked for, so "Second" becomes
    // "second" or "SECOND". An empty name means the active sheet, "First". The SQL sheet goes
    // directly after the data sheet, not at the end.
    const struct
    {
        QString sheetName;
        QString target;
        QString dataSheet;
        TIncludeSQLOption sql;
        QStringList sheets;
    } cases[] = {
        {"second", dir + "/into-second.xlsx", "second", isNone, {"First", "second"}},
        {"Fresh", dir + "/into-fresh.xls", "Fresh", isNone, {"Fresh", "First", "Second"}},
        {"", dir + "/into-active.xlsx", "First", isNextSheet, {"First", "SQL", "Second"}},
        {"SECOND", dir + "/query-after-data.xlsx", "SECOND", isNextSheet, {"First", "SECOND", "SQL"}},
    };
    for (const auto &c : cases) {
        const std::string what = c.target.toStdString();
        TOfficeWorkbookExport w;
        attach(w, &grid);
        w.TemplateFilename = templateFile;
        w.WorksheetName = c.sheetName;
        // Starting at C3 keeps the data clear of A1 and B1, so the formula and its input survive
        // even when "Second" is the data sheet.
        w.StartCell = QStringLiteral("C3");
        w.IncludeSQL = c.sql;
        // Set for each case, but with isNone the text must not appear: the expected sheet lists
        // then have no "SQL".
        w.SetSQLText(QStringLiteral("select * from people"));
        w.SaveToFilename = c.target;
        ASSERT_EQ(exportMessage(w), "") << what;
        const QByteArray bytes = fileBytes(c.target);
        // Made as any new file is, not private to its owner.
        EXPECT_EQ(fileMode(c.target), 0666u & ~umaskNow) << what;
        const bool excel97 = c.target.endsWith(".xls");
        EXPECT_EQ(bytes.startsWith(Excel97Signature), excel97) << what;
        // A .xlsx file is a zip archive, which starts with "PK" and stores its entry names
        // uncompressed, so the name can be found in the raw bytes.
        EXPECT_EQ(bytes.startsWith("PK") && bytes.contains("xl/workbook.xml"), !excel97) << what;

        LoadedDocument doc(c.target);
        EXPECT_EQ(doc.sheetNames(), c.sheets) << what;
        expectSample(doc.sheet(c.dataSheet), 2, 2, what);
        // The sheet may have been renamed in the export, so its present spelling is taken from the
        // expected list.
        const QString second = c.sheets.filter("second", Qt::CaseInsensitive).value(0);
        const auto formulaCell = doc.sheet(second)->getCellByPosition(1, 0);
        EXPECT_EQ(FromOUString(formulaCell->getFormula()), "=A1*2") << what;
        EXPECT_EQ(formulaCell->getValue(), 42) << what;
        if (c.sql == isNextSheet) {
            EXPECT_EQ(cellText(doc.sheet("SQL"), 0, 0), "t:select * from people") << what;
        }
    }
    EXPECT_EQ(fileBytes(templateFile), templateBytes);

    TOfficeWorkbookExport w;
    attach(w, &grid);
    w.TemplateFilename = dir + "/missing.xlsx";
    w.SaveToFilename = dir + "/never.xlsx";
    EXPECT_EQ(exportMessage(w), ("Template file not found: " + w.TemplateFilename).toStdString());
    EXPECT_FALSE(QFileInfo::exists(w.SaveToFilename));

    // The personal macro workbook is never a template: a new workbook is used.
    TOfficeWorkbookExport personal;
    attach(personal, &grid);
    // No such file is created in the directory. Were the name treated as a template, the export
    // would fail with "Template file not found".
    personal.TemplateFilename = dir + "/PERSONAL.XLSB";
    personal.SaveToFilename = dir + "/from-personal.xls";
    ASSERT_EQ(exportMessage(personal), "");
    LoadedDocument doc(personal.SaveToFilename);
    // An ASSERT, because the next line indexes the list. The name is read from the document since
    // no WorksheetName was set.
    ASSERT_EQ(doc.sheetNames().size(), 1);
    expectSample(doc.sheet(doc.sheetNames()[0]), 0, 0, "personal");
}

// Through the office the cells follow the workbook file's rules, whatever
// the target's format: a date before 1900-01-01 is its formatted text (no
// negative day number), later dates stay dates, and text columns hold texts
// in the text format "@" from their heading down.
TEST(OfficeWorkbookExport, CellsFollowTheWorkbookRules)
{
    const QString dir = OLTest::makeTempDir();
    const QString templateFile = dir + "/template.xlsx";
    writeTemplate(templateFile);
    const struct
    {
        QString templateName;
        QString target;
    } cases[] = {
        {"", dir + "/rules.xls"},
        {templateFile, dir + "/from-template.xlsx"},
        {templateFile, dir + "/from-template.xls"},
    };
    for (const auto &c : cases) {
        const std::string what = c.target.toStdString();
        // The values are chosen to tempt a conversion: 7 is a number in a text column, while "007"
        // and "1e3" are texts that look like numbers. The dates lie on both sides of 1900-01-01,
        // one of them only an hour before it.
        FakeGrid grid({{"Born", taLeftJustify, idtDate}, {"Code", taLeftJustify, idtOther}, {"Name"},
                       {"Amount", taRightJustify, idtNumber}},
                      {{QDate(1850, 6, 1), 7, "007", 2},
                       {QDateTime(QDate(1899, 12, 31), QTime(23, 0)), "1e3", QVariant(), 3.5},
                       {QDate(1900, 1, 1), QVariant(), "x", QVariant()}});
        TOfficeWorkbookExport w;
        attach(w, &grid);
        w.TemplateFilename = c.templateName;
        // The template has no "Data" sheet, so one is inserted there, while a new workbook has its
        // first sheet renamed.
        w.WorksheetName = QStringLiteral("Data");
        w.StartCell = QStringLiteral("B2");
        w.SaveToFilename = c.target;
        ASSERT_EQ(exportMessage(w), "") << what;

        LoadedDocument doc(c.target);
        const auto sheet = doc.sheet("Data");
        // Day numbers count from 1899-12-30 as 0, so 1900-01-01 is 2. The 1899-12-31 value would
        // be a positive 1.96, but it still has to be text because the rule goes by the date, not
        // by the sign.
        const std::vector<std::vector<std::string>> expected = {
            {"t:Born", "t:Code", "t:Name", "t:Amount"},
            {"t:1850-06-01", "t:7", "t:007", "n:2"},
            {"t:1899-12-31T23:00:00.000", "t:1e3", "", "n:3.5"},
            {"n:2", "", "t:x", ""},
        };
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(cellText(sheet, 1 + k, 1 + r), expected[size_t(r)][size_t(k)])
                    << what << ": row " << r << " col " << k;

        const uno::Reference<css::util::XNumberFormatsSupplier> supplier(doc.document(), uno::UNO_QUERY_THROW);
        const uno::Reference<css::util::XNumberFormats> formats = supplier->getNumberFormats();
        // cellFormat gives a key that has meaning only within its own document, so the key is
        // looked up in this document's formats and the format strings are compared.
        const auto formatString = [&](int col, int row) {
            OUString text;
            formats->getByKey(cellFormat(sheet, col, row))->getPropertyValue(OUString("FormatString")) >>= text;
            return FromOUString(text).toStdString();
        };
        // Row 0 is the heading, which carries the text format too. Columns 2, 3 and 4 are sheet
        // columns C, D and E, as the grid starts at B.
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(formatString(2, 1 + r), "@") << what << ": Code row " << r;
            EXPECT_EQ(formatString(3, 1 + r), "@") << what << ": Name row " << r;
            EXPECT_NE(formatString(4, 1 + r), "@") << what << ": Amount row " << r;
        }
        // Row 5 is the first one under the four written rows: the format must stop with the data
        // and not cover the whole column.
        EXPECT_NE(formatString(2, 5), "@") << what << ": below the data";
    }
}

// The office a failed export started (headless, with nothing to show) ends
// with it.
TEST(OfficeWorkbookExport, AFailedExportEndsTheOfficeItStarted)
{
    const QString dir = OLTest::makeTempDir();
    // A pipe name of its own makes the export start an office instead of using one that already
    // runs, and lets officeEnds watch just that one.
    const QString pipe = QStringLiteral("oltest_failed_%1").arg(::getpid());
    FakeGrid grid = sampleGrid();
    TOfficeWorkbookExport w;
    w.OfficePipeName = pipe;
    w.OfficeStartWaitMs = 90000;
    w.SetGrid(&grid);
    w.TemplateFilename = dir + "/missing.xlsx";
    w.SaveToFilename = dir + "/never.xls";
    const std::string message = exportMessage(w);
    // The checks are EXPECTs, so a wrong message does not hide an office left running, or the
    // other way round.
    EXPECT_TRUE(officeEnds(pipe)) << "the started office is still running";
    EXPECT_EQ(message, ("Template file not found: " + w.TemplateFilename).toStdString());
    // The directory must be empty: neither the target nor a temporary file may remain after the
    // failure.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A target the user may not write is refused before the office does any
// work, on the office route and by the live Calc writer alike, and stays as
// it was.
TEST(OfficeWorkbookExport, ReadOnlyTargetIsRefused)
{
    FakeGrid grid = sampleGrid();
    for (const char *name : {"people.xls", "people.ods"}) {
        TOfficeWorkbookExport viaOffice;
        TLiveOpenCalcExport live;
        // The office writer derives from the live one, so a base reference can stand for either
        // and both go through the same steps below.
        TLiveOpenCalcExport &w = QByteArray(name).endsWith(".xls") ? viaOffice : live;
        attach(w, &grid);
        // With overwriting allowed, the mere existence of the file is no reason to refuse, so the
        // message has to come from the missing write permission.
        w.NoSaveOverwriteWarning = true;
        const ExportTest::ReadOnlyTarget target(QString::fromLatin1(name));
        w.SaveToFilename = target.File;
        EXPECT_EQ(exportMessage(w),
                  QStringLiteral("Cannot create file \"%1\". Existing file %1 is not writable").arg(target.File).toStdString());
        target.expectKept(name);
    }
}
