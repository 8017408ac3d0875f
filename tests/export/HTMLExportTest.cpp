/*
 * Runs THTMLExport over small fake grids and compares the bytes it writes. runHtml sends a page to
 * a temporary file and reads it back, and headPart cuts off what comes before the body. The tests
 * go from single parts (head, table tag, cell text) to a whole page held against a golden file.
 * Writer options have to be set before runHtml, which calls Execute.
 */
#include "export/HTMLExport.h"

#include "core/io/EncodingMngr.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"

#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

// Without a range SetRangeInfo is not called and the writer keeps its own choice of cells. Grid
// and range are passed as pointers and must live until Execute returns. If no file was written the
// result is "<missing>", which matches none of the expected texts.
QByteArray runHtml(THTMLExport &w, FakeGrid &grid, TGridRangeInfo *range = nullptr)
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/page.html");
    if (range)
        w.SetRangeInfo(range);
    w.SetGrid(&grid);
    w.Execute(file);
    return fileBytes(file);
}

// The part of a page before its body.
QByteArray headPart(const QByteArray &page)
{
    // A page without a body tag gives index -1 and so an empty result, which fails the comparison.
    return page.left(page.indexOf("<body>"));
}

} // namespace

TEST(HTMLExport, HeadRules)
{
    struct Case
    {
        const char *name;
        std::function<void(THTMLExport &)> set;
        QByteArray expected;
    };
    // Style rules appear when an alignment option asks for them, and the class name alone adds no
    // head. The last case fixes the order of the parts: title, style sheet link, then the style
    // block with the vertical rule ahead of the column rules.
    const Case cases[] = {
        {"nothing asks for a head", [](THTMLExport &) {}, "<html>\r\n"},
        {"title, unescaped", [](THTMLExport &w) { w.PageTitle = "Sales & <i>Costs</i>"; },
         "<html>\r\n<head>\r\n<title>Sales & <i>Costs</i></title>\r\n</head>\r\n"},
        {"style sheet", [](THTMLExport &w) { w.StyleSheetName = "css/site.css"; },
         "<html>\r\n<head>\r\n<LINK HREF=\"css/site.css\" REL=\"stylesheet\" TYPE=\"text/css\">\r\n</head>\r\n"},
        {"vertical top", [](THTMLExport &w) { w.VerticalAlignment = hvaoTop; },
         "<html>\r\n<head>\r\n<style>\r\n.DataTable td {vertical-align:top}\r\n</style>\r\n</head>\r\n"},
        {"vertical middle, own class", [](THTMLExport &w) {
             w.VerticalAlignment = hvaoMiddle;
             w.TableClassName = "grid";
         },
         "<html>\r\n<head>\r\n<style>\r\n.grid td {vertical-align:middle}\r\n</style>\r\n</head>\r\n"},
        {"grid alignment in export order", [](THTMLExport &w) { w.UseGridAlignment = true; },
         "<html>\r\n<head>\r\n<style>\r\n"
         ".DataTable td:nth-child(1) {text-align:center}\r\n"
         ".DataTable td:nth-child(2) {text-align:left}\r\n"
         ".DataTable td:nth-child(3) {text-align:}\r\n"
         "</style>\r\n</head>\r\n"},
        // An empty class name (the EXPORT command's) would make ". td" an
        // invalid selector that browsers drop: the rules select the cells.
        {"no class name", [](THTMLExport &w) {
             w.TableClassName.clear();
             w.VerticalAlignment = hvaoTop;
             w.UseGridAlignment = true;
         },
         "<html>\r\n<head>\r\n<style>\r\n"
         "td {vertical-align:top}\r\n"
         "td:nth-child(1) {text-align:center}\r\n"
         "td:nth-child(2) {text-align:left}\r\n"
         "td:nth-child(3) {text-align:}\r\n"
         "</style>\r\n</head>\r\n"},
        {"all four", [](THTMLExport &w) {
             w.PageTitle = "T";
             w.StyleSheetName = "s.css";
             w.VerticalAlignment = hvaoBottom;
             w.UseGridAlignment = true;
         },
         "<html>\r\n<head>\r\n<title>T</title>\r\n"
         "<LINK HREF=\"s.css\" REL=\"stylesheet\" TYPE=\"text/css\">\r\n<style>\r\n"
         ".DataTable td {vertical-align:bottom}\r\n"
         ".DataTable td:nth-child(1) {text-align:center}\r\n"
         ".DataTable td:nth-child(2) {text-align:left}\r\n"
         ".DataTable td:nth-child(3) {text-align:}\r\n"
         "</style>\r\n</head>\r\n"},
    };
    for (const Case &c : cases) {
        // Columns exported as 3, 1, 2: the rules are numbered by that order.
        FakeGrid grid({{"L"}, {"R", taRightJustify}, {"C", taCenter}}, {{"l", "r", "c"}});
        // Gives the column an empty value, "text-align:", in the expected rules.
        grid.Columns[1].Alignment = TAlignment(7);   // no alignment the page knows
        TGridRangeInfo range;
        // The order of these calls is the export order. Cell 1 is column 3 (center), cell 2 is
        // column 1 (left) and cell 3 is column 2, so numbering by grid column would put "center"
        // on the third rule.
        range.AddColumnRange(3, 3);
        range.AddColumnRange(1, 2);
        range.AddRowRange(1, 1);
        THTMLExport w;
        c.set(w);
        EXPECT_EQ(headPart(runHtml(w, grid, &range)), c.expected) << c.name;
    }
}

TEST(HTMLExport, TableTag)
{
    struct Case
    {
        QString className;
        bool border;
        QByteArray tag;
    };
    // The blanks around the missing parts belong to the expected bytes: with no class and no
    // border two of them stay before the bracket.
    const Case cases[] = {
        {"", false, "<table  >\r\n"},
        {"", true, "<table  border=\"1\">\r\n"},
        {"DataTable", false, "<table class=\"DataTable\" >\r\n"},
        {"DataTable", true, "<table class=\"DataTable\" border=\"1\">\r\n"},
    };
    for (const Case &c : cases) {
        FakeGrid grid({{"A"}}, {{"a"}});
        THTMLExport w;
        w.TableClassName = c.className;
        w.TableBorder = c.border;
        const QByteArray page = runHtml(w, grid);
        const qsizetype start = page.indexOf("<table");
        // Takes the tag with its line end. If it starts at 20 and the newline is at 30, the length
        // is 30 + 1 - 20 = 11, which is "<table  >" plus CR and LF.
        EXPECT_EQ(page.mid(start, page.indexOf('\n', start) + 1 - start), c.tag) << c.className.toStdString();
    }
}

TEST(HTMLExport, EscapingAndEmptyCells)
{
    // Escaping must treat the ampersand before the other characters, or "a < b" would become "a
    // &amp;lt; b". Text that already looks like an entity is escaped again, so the reader sees it
    // as typed. A single blank counts as content and gets no placeholder.
    const struct
    {
        QString text;
        QString html;
    } cases[] = {
        {"", "&nbsp"},
        {"a < b", "a &lt; b"},
        {"x > y", "x &gt; y"},
        {"\"", "&quot;"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&lt;", "&amp;lt;"},
        {" ", " "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HTMLCellText(c.text), c.html) << c.text.toStdString();
}

TEST(HTMLExport, WholePage)
{
    // Holds an empty heading, an empty cell and a null cell, besides characters that need escaping
    // and letters outside ASCII.
    FakeGrid grid({{"Name"}, {""}, {"A<B"}},
                  {{"Tom & Jerry", "", "\"quoted\""}, {QVariant(), "&lt;", "\u00c5ngstr\u00f6m"}});
    THTMLExport w;
    w.Encoding = TEncoding::UTF8NoBOM();
    w.TableBorder = true;
    w.PageTitle = "Export";
    const QByteArray page = runHtml(w, grid);
    EXPECT_EQ(page, golden("sample.html")) << visible(page);

    // The same writer runs a second time with its other settings kept, so the missing headings
    // come from this switch alone.
    w.ExportHeaders = false;
    FakeGrid again = grid;
    const QByteArray noHeadings = runHtml(w, again);
    EXPECT_FALSE(noHeadings.contains("<th>"));
    EXPECT_TRUE(noHeadings.contains("<td>Tom &amp; Jerry</td>"));
}
