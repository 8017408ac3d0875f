#include "tests/grid/DataGridFixture.h"

#include "db/access/ZTypes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

void SetClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QStringList StartsAndFinishes(const TestDataGrid &g)
{
    QStringList texts;
    for (const auto &e : g.edits)
        texts << QStringLiteral("%1%2%3").arg(e.finish ? "F" : "S", e.context == ecPaste ? "p" : "u").arg(e.record);
    return texts;
}

} // namespace

// ---------------------------------------------------------------- copy

TEST(DataGridCopy, RangeWithTitlesGivesOneLinePerRowEachEndedByCrLf)
{
    TestDataGrid g;
    g.SetupGrid(4, 5, gmBrowse, true, false);
    for (int c = 1; c <= 4; ++c)
        g.SetColCaption(c, citData, QStringLiteral("H%1").arg(c));
    g.SetCurrentCell(1, 2, true, true);
    g.SetAnchorCell({3, 3}, false);
    EXPECT_EQ(g.CopyToString(coData | coTitles), "H1\tH2\tH3\r\nc1r2\tc2r2\tc3r2\r\nc1r3\tc2r3\tc3r3\r\n");
    EXPECT_EQ(g.CopyToString(coTitles), "H1\tH2\tH3");
    g.ClearSelections(true, true, true);
    EXPECT_EQ(g.CopyToString(coData), "c1r2");   // one cell: no line break
}

TEST(DataGridCopy, QuotingByMode)
{
    TestDataGrid g;
    g.SetupGrid(4, 1, gmBrowse, true, false);
    g.cell = [](int c, int, bool) -> QVariant {
        switch (c) {
        case 1: return QStringLiteral("a,b");
        case 2: return QStringLiteral("say \"hi\"");
        case 3: return QStringLiteral("two\r\nlines");
        default: return QStringLiteral("tab\there");
        }
    };
    g.SelectRows(1, false, true, false);
    EXPECT_EQ(g.CopyToString(coData), "a,b\tsay \"hi\"\ttwo\r\nlines\ttab\there");
    EXPECT_EQ(g.CopyToString(coData | coCSVFormat), "\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",tab\there");
    EXPECT_EQ(g.CopyToString(coData | coStrictExcelFormat), "a,b\t\"say \"\"hi\"\"\"\t\"two\r\nlines\"\t\"tab\there\"");
    // A line of one empty field stays visible in CSV.
    g.cell = [](int, int, bool) { return QVariant(QString()); };
    g.SetCurrentCell(2, 1, true, true);
    EXPECT_EQ(g.CopyToString(coData | coCSVFormat), "\"\"");
}

TEST(DataGridCopy, WholeColumnsAndRowsStopAtTheRealRecords)
{
    TestDataGrid g;
    g.SetupGrid(3, 10, gmBrowse, true, false);
    g.SetRealDataRowCount(2);
    g.SelectCols(2, false, true, false);
    EXPECT_EQ(g.CopyToString(coData), "c2r1\r\nc2r2\r\n");
    EXPECT_EQ(g.GetSelectedRows(true), TSelectionArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    g.SelectRows(2, false, true, false);
    g.SelectRows(4, true, false, false);
    EXPECT_EQ(g.CopyToString(coData), "c1r2\tc2r2\tc3r2\r\nc1r4\tc2r4\tc3r4\r\n");
    EXPECT_EQ(g.GetSelectedCols(true), TSelectionArray({1, 2, 3}));

    // Transposed, the real records end the columns; titles lead each line.
    g.SetDataRowCount(10);
    g.SetRealDataRowCount(2);
    g.SetColCaption(1, citData, "A");
    g.SetColCaption(2, citData, "B");
    g.SetTransposed(true);
    g.SelectRows(1, false, true, false);
    g.SelectRows(2, true, false, false);
    EXPECT_EQ(g.CopyToString(coData | coTitles), "A\tc1r1\tc1r2\r\nB\tc2r1\tc2r2\r\n");
    EXPECT_EQ(g.CopyToString(coTitles), "A\r\nB\r\n");
}

TEST(DataGridCopy, CutWithoutEditorOnlyCopies)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEdit, true, false);
    g.SetCurrentCell(2, 2, true, true);
    SetClipboardText("old");
    g.ClipboardCut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "c2r2");
    EXPECT_EQ(g.GetCellText(2, 2, true), "c2r2");
    EXPECT_TRUE(g.edits.empty());
}

// ---------------------------------------------------------------- paste

class DataGridPasteTest : public ::testing::Test
{
protected:
    void SetUp() override { g.SetupGrid(3, 5, gmEditInsert, true, false); }
    OLTest::ScriptedDialogs dialogs;
    TestDataGrid g;
};

TEST_F(DataGridPasteTest, RecordsOnTheInsertRowAreInsertedAfterConfirmation)
{
    dialogs.AnswerMessage(mrYes, "Clipboard contains 3 records with 2 columns.\r\nYou are about to insert 3 records "
                                 "starting with the selected field.  Continue?");
    g.SetCurrentCell(2, g.RowCount() - 1, true, true);
    SetClipboardText("a1\tb1\r\na2\tb2\r\na3\tb3\r\n");
    g.PasteFromClipboard();
    EXPECT_EQ(dialogs.Asked()[0].Message().DefaultButton & (mbYes | mbNo), 0u);   // no default button
    EXPECT_EQ(StartsAndFinishes(g), QStringList({"Sp6", "Fp6", "Sp7", "Fp7", "Sp8", "Fp8"}));
    EXPECT_EQ(g.edits[1].newValues, std::vector<QString>({"", "a1", "b1"}));
    EXPECT_EQ(g.edits[5].newValues, std::vector<QString>({"", "a3", "b3"}));
    EXPECT_EQ(g.statuses,
              std::vector<QString>({"EditMode: Inserting 3 records...", "EditMode: Paste inserted 3 records."}));
    EXPECT_EQ(g.DataRowCount(), 8);
    EXPECT_FALSE(g.RowEditing());
    EXPECT_EQ(g.Row(), 8);
}

TEST_F(DataGridPasteTest, RefusedRecordsAreNotCounted)
{
    dialogs.AnswerMessage(mrYes);
    g.SetCurrentCell(1, g.RowCount() - 1, true, true);
    int starts = 0;
    g.OnStartRecordEdit = [&](TDataGrid *, TEditType, TEditContext, int, bool &allow) { allow = ++starts != 2; };
    SetClipboardText("x\ny\nz");
    g.PasteFromClipboard();
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(g.statuses.back(), "EditMode: Paste inserted 2 records.");
    EXPECT_EQ(g.DataRowCount(), 7);
}

TEST_F(DataGridPasteTest, DeclinedConfirmationChangesNothing)
{
    dialogs.AnswerMessage(mrNo);
    g.SetCurrentCell(1, g.RowCount() - 1, true, true);
    SetClipboardText("x\ny");
    g.PasteFromClipboard();
    EXPECT_TRUE(g.edits.empty());
    EXPECT_EQ(g.DataRowCount(), 5);
}

TEST_F(DataGridPasteTest, OneRecordOnADataRowLeavesTheUpdateOpen)
{
    g.SetCurrentCell(2, 3, true, true);
    SetClipboardText("new2\tnew3\r\n");
    g.PasteFromClipboard();
    EXPECT_EQ(StartsAndFinishes(g), QStringList({"Su3"}));
    EXPECT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetCellText(2, 3, true), "new2");
    EXPECT_EQ(g.GetCellText(3, 3, true), "new3");
    EXPECT_TRUE(g.GetColInfo(3, citData)->Modified);
    EXPECT_FALSE(g.GetColInfo(1, citData)->Modified);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 3}));
    EXPECT_TRUE(g.statuses.empty());
}

TEST_F(DataGridPasteTest, SeveralRecordsUpdateTheRowsBelow)
{
    dialogs.AnswerMessage(mrYes, "You are about to update 2 records.  Continue?");
    g.GetColInfo(2, citData)->SetReadOnly(true);
    g.SetCurrentCell(1, 2, true, true);
    SetClipboardText("a,1,x\nb,2,y");
    g.PasteFromClipboard(poCSVFormat);
    EXPECT_EQ(dialogs.Asked()[0].Message().DefaultButton, mbYes);
    EXPECT_EQ(StartsAndFinishes(g), QStringList({"Sp2", "Fp2", "Sp3", "Fp3"}));
    EXPECT_EQ(g.edits[3].newValues, std::vector<QString>({"b", "c2r3", "y"}));   // read-only kept
    EXPECT_EQ(g.statuses.back(), "EditMode: Paste updated 2 records.");
    EXPECT_EQ(g.Row(), 3);
}

TEST_F(DataGridPasteTest, RefusedPastesSayWhy)
{
    struct Case
    {
        QString clipboard;
        int col;
        int row;
        QString message;
    };
    const Case cases[] = {
        {"a\tb\tc", 3, 2, "Clipboard contains 1 records with 3 columns.\r\nPaste will not fit in the grid starting at "
                          "the currently selected cell."},
        {"a\tb\nc", 1, 2, "The clipboard records don't all have the same number of columns.  This can happen if the "
                          "data contains tabs or CRLF's.  Please see the help file under \"How to paste records\"."},
        {"a\nb\nc", 1, 4, "Clipboard contains 3 records with 1 columns.\r\nPaste will not fit in the grid starting at "
                          "the currently selected cell.  Note that you must do updates and inserts as separate "
                          "pastes."},
    };
    for (const Case &c : cases) {
        dialogs.AnswerMessage(mrCancel, c.message);
        g.SetCurrentCell(c.col, c.row, true, true);
        SetClipboardText(c.clipboard);
        g.PasteFromClipboard();
        EXPECT_TRUE(g.edits.empty()) << c.message.toStdString();
        EXPECT_EQ(dialogs.Asked().back().Message().Buttons, TMsgDlgButtons(mbCancel));
    }
    // Several records cannot go into an insert in the middle of the grid.
    g.SetCurrentCell(1, 2, true, true);
    ASSERT_TRUE(g.InsertAtCurrent());
    dialogs.AnswerMessage(mrCancel, "Can not paste multiple records into this insert row.");
    SetClipboardText("a\nb");
    g.PasteFromClipboard();
    EXPECT_EQ(g.DataRowCount(), 6);
    // Browse mode pastes nothing.
    g.EndEdit(true, ecUser);
    g.SetGridMode(gmBrowse);
    g.PasteFromClipboard();
}

TEST_F(DataGridPasteTest, OneDroppedFileGoesIntoABlobColumn)
{
    const QString dir = OLTest::makeTempDir();
    const QString file = dir + "/picture.bin";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    g.GetColInfo(2, citData)->DataType = ftBlob;
    g.SetCurrentCell(2, 1, true, true);
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(file)});
    QGuiApplication::clipboard()->setMimeData(mime);
    g.PasteFromClipboard();
    ASSERT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditFilename, file);
    EXPECT_EQ(g.GetCellText(2, 1, true), "Pending: " + file);
    g.EndEdit(true, ecUser);

    dialogs.AnswerMessage(mrCancel, "Only one file can be copied from Explorer at a time.");
    auto *two = new QMimeData;
    two->setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(dir + "/other.bin")});
    QGuiApplication::clipboard()->setMimeData(two);
    g.PasteFromClipboard();
}

// ---------------------------------------------------------------- column block moves

TEST(DataGridColumnMove, SelectedColumnsMoveAsABlock)
{
    struct Case
    {
        int destination;
        QStringList order;
    };
    // Columns 2 and 3 selected; the first lands on the drop position and the
    // next directly after it, so dropping right ends just after the drop column.
    const Case cases[] = {
        {5, {"H1", "H4", "H5", "H2", "H3", "H6"}},
        {6, {"H1", "H4", "H5", "H6", "H2", "H3"}},
        {1, {"H2", "H3", "H1", "H4", "H5", "H6"}},
    };
    for (const Case &c : cases) {
        TestDataGrid g;
        g.SetupGrid(6, 3, gmBrowse, true, false);
        for (int i = 1; i <= 6; ++i) {
            g.SetColCaption(i, citData, QStringLiteral("H%1").arg(i));
            g.SetColWidths(i, 40 + i);
        }
        g.SelectCols(2, false, true, false);
        g.SelectCols(3, true, false, false);
        int origin = 2;
        int destination = c.destination;
        EXPECT_FALSE(g.FinishColumnMove(origin, destination, {}));
        QStringList order;
        for (int i = 1; i <= 6; ++i)
            order << g.GetColCaption(i, citDisplay);
        EXPECT_EQ(order, c.order) << "drop at " << c.destination;
        // Widths and the selection follow their columns.
        const int h2 = int(order.indexOf("H2")) + 1;
        EXPECT_EQ(g.GetColWidths(h2), 42);
        EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({h2, h2 + 1}));
        EXPECT_EQ(g.GetCellText(h2, 1, true), "c2r1");
    }
}

TEST(DataGridColumnMove, DropOnASelectedColumnIsRefusedAndOneColumnIsLeftToTheGrid)
{
    TestDataGrid g;
    g.SetupGrid(4, 2, gmBrowse, true, false);
    g.SelectCols(2, false, true, false);
    g.SelectCols(3, true, false, false);
    int origin = 2;
    int destination = 3;
    EXPECT_FALSE(g.FinishColumnMove(origin, destination, {}));
    EXPECT_EQ(g.GetColInfo(2, citDisplay)->DataCol(), 2);
    g.SelectCols(4, false, true, false);
    origin = 4;
    destination = 1;
    EXPECT_TRUE(g.FinishColumnMove(origin, destination, {}));
}

TEST(DataGridColumnMove, DraggingASelectedCaptionMovesTheColumn)
{
    TestDataGrid g;
    g.SetupGrid(4, 2, gmBrowse, true, false);
    for (int i = 1; i <= 4; ++i)
        g.SetColCaption(i, citData, QStringLiteral("H%1").arg(i));
    g.ShowFocused();
    g.Click(g.CenterOf(1, 0));
    ASSERT_EQ(g.GetSelectedCols(false), TSelectionArray({1}));
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(1, 0));
    g.Mouse(QEvent::MouseMove, g.CenterOf(3, 1));
    g.Mouse(QEvent::MouseButtonRelease, g.CenterOf(3, 1), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(g.GetColCaption(3, citDisplay), "H1");
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({3}));
    EXPECT_EQ(g.GetCellText(3, 1, true), "c1r1");
}
