#include "tests/grid/DataGridFixture.h"

#include "db/access/ZTypes.h"
#include "grid/InplaceEdit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QClipboard>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void SetClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// The edit events as "S"/"F", "u"/"p" (context), the record, and "c" when cancelled.
QStringList Events(const TestDataGrid &g)
{
    QStringList texts;
    for (const auto &e : g.edits)
        texts << QStringLiteral("%1%2%3%4")
                     .arg(e.finish ? "F" : "S", e.context == ecPaste ? "p" : "u")
                     .arg(e.record)
                     .arg(e.canceled ? "c" : "");
    return texts;
}

TEST(DataGridCopyCases, OneEmptyFieldIsQuotedInBothQuotingModes)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmBrowse, true, false);
    g.cell = [](int c, int r, bool) { return QVariant(c == 1 && r == 2 ? QString() : QStringLiteral("x")); };
    g.SetCurrentCell(1, 2, true, true);
    EXPECT_EQ(g.CopyToString(coData), "");
    EXPECT_EQ(g.CopyToString(coData | coCSVFormat), "\"\"");
    EXPECT_EQ(g.CopyToString(coData | coStrictExcelFormat), "\"\"");
    // Only a line of one field: an empty field among others stays bare.
    g.SetAnchorCell({1, 3}, false);
    EXPECT_EQ(g.CopyToString(coData | coStrictExcelFormat), "\"\"\r\nx\r\n");
    g.SetAnchorCell({2, 2}, false);
    EXPECT_EQ(g.CopyToString(coData | coStrictExcelFormat), "\tx");
    EXPECT_EQ(g.CopyToString(coData | coCSVFormat), ",x");
}

class DataGridPasteCasesTest : public ::testing::Test
{
protected:
    void SetUp() override { g.SetupGrid(3, 5, gmEditInsert, true, false); }
    OLTest::ScriptedDialogs dialogs;
    TestDataGrid g;
};

TEST_F(DataGridPasteCasesTest, OneRecordOnTheInsertRowOpensAnInsertWithoutAsking)
{
    g.SetCurrentCell(1, g.RowCount() - 1, true, true);
    SetClipboardText("a\tb\r\n");
    g.PasteFromClipboard();
    EXPECT_EQ(Events(g), QStringList({"Su6"}));
    ASSERT_TRUE(g.RowEditing());
    EXPECT_EQ(g.EditType(), etInsert);
    EXPECT_EQ(g.GetEditRow(), 6);
    EXPECT_EQ(g.GetColInfo(1, citData)->NewEditValue, "a");
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "b");
    EXPECT_FALSE(g.GetColInfo(3, citData)->Modified);
    EXPECT_EQ(g.DataRowCount(), 6);
    EXPECT_TRUE(g.statuses.empty());
    EXPECT_TRUE(dialogs.Asked().isEmpty());
}

TEST_F(DataGridPasteCasesTest, RefusedAcceptStopsThePasteWithTheRecordLeftOpen)
{
    dialogs.AnswerMessage(mrYes, "You are about to insert 3 records");
    int finishes = 0;
    g.OnFinishRecordEdit = [&](TDataGrid *, TEditType, TEditContext, int, const TColInfoList &, bool, bool &allow) {
        allow = ++finishes == 1;
    };
    g.SetCurrentCell(2, g.RowCount() - 1, true, true);
    SetClipboardText("x\ny\nz");
    g.PasteFromClipboard();
    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(g.statuses.back(), "EditMode: Paste inserted 1 records.");
    // The refused record stays in its edit for the user to correct or cancel.
    ASSERT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetEditRow(), 7);
    EXPECT_EQ(g.Row(), 7);
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "y");
}

TEST_F(DataGridPasteCasesTest, TheUsersOpenEditTakesTheFirstRecord)
{
    dialogs.AnswerMessage(mrYes, "You are about to update 2 records");
    g.SetCurrentCell(1, 2, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    SetClipboardText("p\nq");
    g.PasteFromClipboard();
    EXPECT_EQ(Events(g), QStringList({"Su2", "Fp2", "Sp3", "Fp3"}));
    EXPECT_EQ(g.edits[1].newValues, std::vector<QString>({"p", "c2r2", "c3r2"}));
    EXPECT_EQ(g.statuses, std::vector<QString>({"EditMode: Updating 2 records...", "EditMode: Paste updated 2 records."}));
    EXPECT_FALSE(g.RowEditing());
}

TEST_F(DataGridPasteCasesTest, BlobFieldsTakeExistingFilesOnly)
{
    const QString file = OLTest::makeTempDir() + "/picture one.png";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    TColInfo *blob = g.GetColInfo(1, citData);
    blob->DataType = ftBlob;
    g.SetCurrentCell(1, 2, true, true);
    SetClipboardText("\"" + file + "\"\tplain");
    g.PasteFromClipboard();
    ASSERT_TRUE(g.RowEditing());
    EXPECT_EQ(blob->NewEditFilename, file);   // quotes stripped
    EXPECT_TRUE(blob->Modified);
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "plain");
    ASSERT_TRUE(g.EndEdit(true, ecUser));

    // A name of no file is dropped; the column keeps its value.
    SetClipboardText(file + ".missing\tother");
    g.PasteFromClipboard();
    ASSERT_TRUE(g.RowEditing());
    EXPECT_TRUE(blob->NewEditFilename.isEmpty());
    EXPECT_FALSE(blob->Modified);
    EXPECT_EQ(blob->NewEditValue, "c1r2");
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "other");
}

// The insert row holds no record: copying whole columns or all cells stops
// at the last record, so pasting the copy back adds no empty record.
TEST(DataGridCopyCases, CopyStopsAtTheLastRecord)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEditInsert, true, false);
    g.SelectCols(1, false, true, false);
    EXPECT_EQ(g.CopyToString(coData), "c1r1\r\nc1r2\r\nc1r3\r\n");
    g.SelectAllCells();
    EXPECT_EQ(g.CopyToString(coData | coTitles), "\t\r\nc1r1\tc2r1\r\nc1r2\tc2r2\r\nc1r3\tc2r3\r\n");
    // An insert being edited is a record.
    g.SetCurrentCell(1, g.RowCount() - 1, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    g.GetColInfo(1, citData)->NewEditValue = "new";
    EXPECT_EQ(g.CopyToString(coData), "new");
    ASSERT_TRUE(g.EndEdit(true, ecUser));
    g.SelectRows(3, false, true, false);
    g.SelectRows(4, true, false, false);
    EXPECT_EQ(g.CopyToString(coData), "c1r3\tc2r3");
}

// What the CSV copy writes, the CSV paste reads back as the same cells: a
// quoted field keeps its line breaks, commas and quotes.
TEST_F(DataGridPasteCasesTest, CsvCopyPastesBackAsTheSameCells)
{
    const QString cells[3][2] = {{"a,b", "say \"hi\""}, {"two\r\nlines", ""}, {"x", "end\n"}};
    TestDataGrid source;
    source.SetupGrid(2, 3, gmEditInsert, true, false);
    source.cell = [&cells](int c, int r, bool) { return QVariant(cells[r - 1][c - 1]); };
    source.SelectAllCells();
    QGuiApplication::clipboard()->setText(source.CopyToString(coData | coCSVFormat));

    dialogs.AnswerMessage(mrYes, "Clipboard contains 3 records with 2 columns.");
    g.SetCurrentCell(2, g.RowCount() - 1, true, true);
    g.PasteFromClipboard(poCSVFormat);
    EXPECT_EQ(Events(g), QStringList({"Sp6", "Fp6", "Sp7", "Fp7", "Sp8", "Fp8"}));
    for (int r = 0; r < 3 && 2 * r + 1 < int(g.edits.size()); ++r)
        EXPECT_EQ(g.edits[size_t(2 * r + 1)].newValues, std::vector<QString>({"", cells[r][0], cells[r][1]})) << r;
    EXPECT_EQ(g.statuses.back(), "EditMode: Paste inserted 3 records.");

    // A quote left open is no field running over the lines: each line stays a record.
    dialogs.AnswerMessage(mrYes, "Clipboard contains 2 records with 2 columns.");
    g.edits.clear();
    g.SetCurrentCell(2, g.RowCount() - 1, true, true);
    SetClipboardText("p,\"q\r\nr,s");
    g.PasteFromClipboard(poCSVFormat);
    ASSERT_EQ(g.edits.size(), 4u);
    EXPECT_EQ(g.edits[3].newValues, std::vector<QString>({"", "r", "s"}));
}

// An editor that is always shown follows the paste: it shows the pasted
// text, and what the user types next goes into an open edit.
TEST(DataGridPasteEditor, AnAlwaysShownEditorShowsThePasteAndTakesTheNextKeys)
{
    OLTest::ScriptedDialogs dialogs;
    TestDataGrid g;
    g.SetupGrid(3, 5, gmEdit, true, true);
    g.ShowFocused();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_TRUE(g.InplaceEditor() && g.InplaceEditor()->isVisible());
    ASSERT_EQ(g.InplaceEditor()->text(), "c1r2");

    SetClipboardText("p1\tp2\tp3");
    g.PasteFromClipboard();
    EXPECT_EQ(g.InplaceEditor()->text(), "p1");
    ASSERT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetColInfo(1, citData)->NewEditValue, "p1");

    // Several records are accepted one by one; the keys typed afterwards
    // open the next edit instead of vanishing.
    dialogs.AnswerMessage(mrYes, "You are about to update 2 records.");
    SetClipboardText("q1\nr1");
    g.PasteFromClipboard();
    ASSERT_EQ(g.Row(), 3);
    g.edits.clear();
    QTest::keyClicks(QApplication::focusWidget(), "z");
    QApplication::processEvents();
    ASSERT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetColInfo(1, citData)->NewEditValue, "z");
    EXPECT_TRUE(g.GetColInfo(1, citData)->Modified);
}

// ---------------------------------------------------------------- clipboard commands and keys

class DataGridClipboardCommandTest : public FocusedEditGridTest
{
protected:
    OLTest::ScriptedDialogs dialogs;
};

TEST_F(DataGridClipboardCommandTest, CommandsGoToTheEditorWhileItIsShown)
{
    QTest::keyClicks(&g, "abc");
    QApplication::processEvents();
    ASSERT_TRUE(EditorShown());
    ASSERT_EQ(Editor()->text(), "abc");

    SetClipboardText("clip");
    g.ClipboardSelectAll();
    EXPECT_EQ(Editor()->selectedText(), "abc");
    g.ClipboardCopy();
    EXPECT_EQ(ClipboardText(), "abc");
    g.ClipboardCut();
    EXPECT_EQ(Editor()->text(), "");
    SetClipboardText("pasted");
    g.ClipboardPaste();
    EXPECT_EQ(Editor()->text(), "pasted");
    g.ClipboardUndo();
    EXPECT_EQ(Editor()->text(), "");
    // One edit, opened by typing; the grid itself pasted nothing.
    EXPECT_EQ(Events(g), QStringList({"Su2"}));
    EXPECT_EQ(g.GetSelectionType(), stNone);
}

TEST_F(DataGridClipboardCommandTest, KeysCopyCutPasteAndSelectCells)
{
    g.SetAnchorCell({2, 3}, false);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "c1r2\tc2r2\r\nc1r3\tc2r3\r\n");
    SetClipboardText("old");
    QTest::keyClick(&g, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "c1r2\tc2r2\r\nc1r3\tc2r3\r\n");
    EXPECT_TRUE(g.edits.empty());   // cut removes nothing

    QTest::keyClick(&g, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(g.Selection(), TGridRect(1, 1, 3, 5));

    g.ClearSelections(true, true, true);
    g.SetCurrentCell(2, 4, true, true);
    SetClipboardText("zz");
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Events(g), QStringList({"Su4"}));
    EXPECT_EQ(g.GetCellText(2, 4, true), "zz");
}

} // namespace
