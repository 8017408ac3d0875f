#include "tests/grid/DataGridFixture.h"

#include "db/access/ZTypes.h"
#include "grid/InplaceEdit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The edit events as short texts: "start update user 3", "finish insert paste 4 cancel".
QStringList EventTexts(const TestDataGrid &g)
{
    static const char *types[] = {"insert", "update", "delete"};
    static const char *contexts[] = {"user", "paste"};
    QStringList texts;
    for (const auto &e : g.edits) {
        QString t = QStringLiteral("%1 %2 %3 %4")
                        .arg(e.finish ? "finish" : "start", types[e.type], contexts[e.context])
                        .arg(e.record);
        if (e.canceled)
            t += QStringLiteral(" cancel");
        texts << t;
    }
    return texts;
}

} // namespace

TEST(DataGridEdit, UpdateOpensWithOldValuesAndAcceptsOnLeavingTheRow)
{
    TestDataGrid g;
    g.SetupGrid(3, 5, gmEdit, true, false);
    g.SetCurrentCell(2, 3, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    EXPECT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetEditRow(), 3);
    EXPECT_EQ(g.EditType(), etUpdate);
    EXPECT_EQ(g.GetColInfo(2, citData)->OldEditValue, "c2r3");
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "c2r3");
    g.GetColInfo(2, citData)->NewEditValue = "changed";
    EXPECT_EQ(g.GetCellText(2, 3, true), "changed");   // the edit row shows the buffer

    // A move within the row keeps the edit; to another row accepts it first.
    g.SetCurrentCell(3, 3, true, true);
    EXPECT_TRUE(g.RowEditing());
    g.SetCurrentCell(3, 4, true, true);
    EXPECT_FALSE(g.RowEditing());
    EXPECT_EQ(EventTexts(g), QStringList({"start update user 3", "finish update user 3"}));
    EXPECT_EQ(g.edits.back().newValues, std::vector<QString>({"c1r3", "changed", "c3r3"}));
    EXPECT_EQ(g.Row(), 4);
}

TEST(DataGridEdit, RefusedAcceptKeepsTheCursorOnTheEditRow)
{
    TestDataGrid g;
    g.SetupGrid(2, 5, gmEdit, true, false);
    g.SetCurrentCell(1, 2, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    g.allowFinish = false;
    g.SetCurrentCell(1, 4, true, true);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_TRUE(g.RowEditing());
    EXPECT_FALSE(g.EndEdit(false, ecUser));
    // Cancelling always closes; the owner's answer does not count.
    EXPECT_TRUE(g.EndEdit(true, ecUser));
    EXPECT_FALSE(g.RowEditing());
    EXPECT_TRUE(g.EndEdit(false, ecUser));   // nothing open
}

TEST(DataGridEdit, InsertRowGrowsOnStartAndShrinksOnCancel)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEditInsert, true, false);
    ASSERT_EQ(g.RowCount(), 5);
    g.SetCurrentCell(1, 4, true, true);   // the insert row
    ASSERT_TRUE(g.StartEdit(ecUser));
    EXPECT_EQ(g.EditType(), etInsert);
    EXPECT_EQ(g.GetColInfo(1, citData)->OldEditValue, "");
    EXPECT_EQ(g.DataRowCount(), 4);
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.RowMark(5), "+");
    ASSERT_TRUE(g.EndEdit(false, ecUser));
    EXPECT_EQ(g.RowCount(), 6);

    g.SetCurrentCell(1, 5, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    EXPECT_EQ(g.RowCount(), 7);
    ASSERT_TRUE(g.EndEdit(true, ecUser));
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.DataRowCount(), 4);
    EXPECT_EQ(EventTexts(g).back(), "finish insert user 5 cancel");
}

TEST(DataGridEdit, InsertAtCurrentPushesTheRowsBelowDown)
{
    TestDataGrid g;
    g.SetupGrid(2, 10, gmEditInsert, true, false);
    g.SetCurrentCell(1, 3, true, true);
    ASSERT_TRUE(g.InsertAtCurrent());
    EXPECT_EQ(g.DataRowCount(), 11);
    EXPECT_EQ(g.RowCount(), 13);
    g.GetColInfo(1, citData)->NewEditValue = "new";
    EXPECT_EQ(g.GetCellText(1, 3, true), "new");
    EXPECT_EQ(g.GetCellText(1, 2, true), "c1r2");
    EXPECT_EQ(g.GetCellText(1, 4, true), "c1r3");
    EXPECT_EQ(g.GetCellText(1, 11, true), "c1r10");
    EXPECT_FALSE(g.InsertAtCurrent());   // one edit at a time
    ASSERT_TRUE(g.EndEdit(true, ecUser));
    EXPECT_EQ(g.GetCellText(1, 4, true), "c1r4");

    g.SetupGrid(2, 10, gmEdit, true, false);
    EXPECT_FALSE(g.InsertAtCurrent());
}

TEST(DataGridEdit, OwnerErrorsAtTheStartAreShownAndRefuse)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, "Start of record edit returned an error: row is locked");
    dialogs.AnswerMessage(mrOk, "Insert at current record returned an error: row is locked");
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEditInsert, true, false);
    g.OnStartRecordEdit = [](TDataGrid *, TEditType, TEditContext, int, bool &) {
        throw EDataGridError(QStringLiteral("row is locked"));
    };
    EXPECT_FALSE(g.StartEdit(ecUser));
    EXPECT_FALSE(g.InsertAtCurrent());
    EXPECT_FALSE(g.RowEditing());
    ASSERT_EQ(dialogs.Asked().size(), 2);
    EXPECT_EQ(dialogs.Asked()[0].Message().DlgType, mtError);
    // For a delete the error reaches the caller.
    EXPECT_THROW(g.DeleteRow(1), EDataGridError);
}

TEST(DataGridEdit, BlobPlaceholderStartsEmpty)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEdit, true, false);
    g.GetColInfo(1, citData)->DataType = ftBlob;
    g.GetColInfo(2, citData)->DataType = ftMemo;
    g.cell = [](int, int, bool) { return QVariant(QStringLiteral("[BLOB]")); };
    ASSERT_TRUE(g.StartEdit(ecUser));
    EXPECT_EQ(g.GetColInfo(1, citData)->OldEditValue, "");
    EXPECT_EQ(g.GetColInfo(2, citData)->OldEditValue, "[BLOB]");
}

TEST(DataGridEdit, DeleteRowResultsAndRowRenumbering)
{
    TestDataGrid g;
    g.SetupGrid(2, 10, gmEditInsert, true, false);
    try {
        g.DeleteRow(11);
        FAIL() << "no exception";
    } catch (const EDataGridError &e) {
        EXPECT_EQ(e.message(), "Attempt to delete the insert row.");
    }
    g.SelectRows(3, false, true, false);
    g.SelectRows(5, true, false, false);
    g.SelectRows(8, true, false, false);
    EXPECT_EQ(g.DeleteRow(5), TDataGrid::drDeleted);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({3, 7}));
    EXPECT_EQ(g.DataRowCount(), 9);
    EXPECT_EQ(EventTexts(g), QStringList({"start delete user 5", "finish delete user 5"}));
    EXPECT_EQ(g.edits.back().newValues, std::vector<QString>({"c1r5", "c2r5"}));

    // An open edit of the user is neither used nor discarded.
    g.SetCurrentCell(1, 2, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    g.GetColInfo(1, citData)->NewEditValue = "typed";
    EXPECT_EQ(g.DeleteRow(4), TDataGrid::drNotDeleted);
    EXPECT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetColInfo(1, citData)->NewEditValue, "typed");
    ASSERT_TRUE(g.EndEdit(true, ecUser));

    g.allowStart = false;
    EXPECT_EQ(g.DeleteRow(4), TDataGrid::drNotDeleted);
    g.allowStart = true;
    g.allowFinish = false;
    EXPECT_EQ(g.DeleteRow(4), TDataGrid::drRefused);
    EXPECT_TRUE(g.RowEditing());
    EXPECT_EQ(g.EditType(), etDelete);
    g.allowFinish = true;
    ASSERT_TRUE(g.EndEdit(true, ecUser));
    EXPECT_EQ(g.DataRowCount(), 9);

    g.SetupGrid(2, 10, gmBrowse, true, false);
    EXPECT_EQ(g.DeleteRow(4), TDataGrid::drNotDeleted);
}

TEST(DataGridEdit, EditorHooksFollowTheColumn)
{
    TestDataGrid g;
    g.SetupGrid(3, 3, gmEdit, true, false);
    TColInfo *list = g.GetColInfo(2, citData);
    list->ButtonStyle = cbsListForce;
    list->LookupList.AddPair("K1", "Value one");
    list->LookupList.AddPair("K2", "Value two");
    list->LookupList.UseKeyAsData = true;
    g.GetColInfo(3, citData)->FieldCharLength = 12;
    g.SetCurrentCell(3, 1, true, true);
    EXPECT_EQ(g.GetEditorMaxLength(), 12);
    EXPECT_EQ(g.GetEditorStyle(2, 1), esPickListForce);
    EXPECT_EQ(g.GetEditorStyle(3, 1), esSimple);

    // Loading the editor opens the edit; a picked entry stores its key.
    EXPECT_EQ(g.GetEditorText(2, 1), "c2r1");
    ASSERT_TRUE(g.RowEditing());
    g.SetEditText(2, 1, "Value two", 1);
    EXPECT_EQ(list->NewEditKey, "K2");
    EXPECT_EQ(list->NewEditValue, "K2");
    EXPECT_TRUE(list->Modified);
    g.SetEditText(3, 1, "typed", -1);
    EXPECT_EQ(g.GetColInfo(3, citData)->NewEditValue, "typed");
    g.GetColInfo(3, citData)->NewEditFilename = "/tmp/x.bin";
    EXPECT_EQ(g.GetEditorText(3, 1), "Pending: /tmp/x.bin");
    EXPECT_EQ(g.GetCellText(3, 1, true), "Pending: /tmp/x.bin");
    ASSERT_TRUE(g.EndEdit(true, ecUser));

    // A refused start leaves the editor empty and no edit open.
    g.allowStart = false;
    EXPECT_EQ(g.GetEditorText(2, 1), "");
    EXPECT_FALSE(g.RowEditing());
}

TEST(DataGridEdit, AnAlwaysShownEditorOpensOnTheNewRowsOnly)
{
    TestDataGrid g;
    g.ShowFocused();
    g.SetupGrid(2, 3, gmEdit, true, true);
    // One update on the first record of the new result; nothing was accepted
    // on the rows of the grid before it.
    EXPECT_EQ(EventTexts(g), QStringList({"start update user 1"}));
    ASSERT_TRUE(g.InplaceEditor());
    EXPECT_TRUE(g.InplaceEditor()->isVisible());
    EXPECT_EQ(g.InplaceEditor()->text(), "c1r1");
}

// ---------------------------------------------------------------- keys and the editor

class DataGridKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g.SetupGrid(3, 5, gmEdit, true, false);
        g.ShowFocused();
        g.SetCurrentCell(1, 2, true, true);
    }
    TInplaceEdit *Editor() const { return g.InplaceEditor(); }
    bool EditorShown() const { return Editor() && Editor()->isVisible(); }
    void Type(QWidget *w, const QString &text)
    {
        QTest::keyClicks(w, text);
        QApplication::processEvents();
    }
    TestDataGrid g;
};

TEST_F(DataGridKeyTest, TypingOpensAnUpdateBeforeTheTextShows)
{
    QTest::keyClick(&g, Qt::Key_X);
    QApplication::processEvents();
    ASSERT_TRUE(EditorShown());
    ASSERT_FALSE(g.edits.empty());
    EXPECT_EQ(EventTexts(g).front(), "start update user 2");
    EXPECT_EQ(g.GetColInfo(1, citData)->OldEditValue, "c1r2");
    EXPECT_EQ(Editor()->text(), "x");
    EXPECT_EQ(g.RowMark(2), QString(QChar(0x2731)));
}

TEST_F(DataGridKeyTest, EscapeRestoresOneColumnOrCancelsTheEdit)
{
    QTest::keyClick(&g, Qt::Key_A);
    QApplication::processEvents();
    ASSERT_TRUE(EditorShown());
    QTest::keyClick(Editor(), Qt::Key_Tab);   // to column 2, the edit stays open
    QApplication::processEvents();
    ASSERT_EQ(g.Col(), 2);
    ASSERT_TRUE(g.RowEditing());
    QTest::keyClick(&g, Qt::Key_B);
    QApplication::processEvents();
    ASSERT_TRUE(EditorShown());
    QTest::keyClick(Editor(), Qt::Key_Escape);
    // Column 1 is still modified: only column 2 went back.
    EXPECT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "c2r2");
    EXPECT_FALSE(g.GetColInfo(2, citData)->Modified);
    EXPECT_EQ(g.GetColInfo(1, citData)->NewEditValue, "a");

    // The grid's Escape without the editor cancels the whole edit.
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_FALSE(g.RowEditing());
    EXPECT_EQ(EventTexts(g).back(), "finish update user 2 cancel");
    EXPECT_EQ(g.GetCellText(1, 2, true), "c1r2");
}

TEST_F(DataGridKeyTest, EscapeWithTheOnlyChangeCancels)
{
    QTest::keyClick(&g, Qt::Key_A);
    QApplication::processEvents();
    ASSERT_TRUE(EditorShown());
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(g.RowEditing());
    EXPECT_EQ(EventTexts(g), QStringList({"start update user 2", "finish update user 2 cancel"}));
}

TEST_F(DataGridKeyTest, EnterMovesOnAsTab)
{
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 2}));
    QTest::keyClick(&g, Qt::Key_Z);
    QApplication::processEvents();
    ASSERT_TRUE(EditorShown());
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g.Current(), (TGridCoord{3, 2}));
    EXPECT_EQ(g.GetColInfo(2, citData)->NewEditValue, "z");
}

TEST_F(DataGridKeyTest, CtrlPlusSizesColumns)
{
    g.cell = [](int c, int, bool) { return QVariant(QString(c * 10, QLatin1Char('m'))); };
    g.SetColWidths(1, 20);
    g.SetColWidths(2, 20);
    QTest::keyClick(&g, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(g.GetColWidths(2), 20);
    EXPECT_GT(g.GetColWidths(1), 30);
    QTest::keyClick(&g, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_GT(g.GetColWidths(2), g.GetColWidths(1));
}

TEST_F(DataGridKeyTest, ReadOnlyAndBlobColumnsShowNoEditor)
{
    g.GetColInfo(1, citData)->SetReadOnly(true);
    g.GetColInfo(2, citData)->DataType = ftOraBlob;
    QTest::keyClick(&g, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_FALSE(EditorShown());
    g.SetCurrentCell(2, 2, true, true);
    QTest::keyClick(&g, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_FALSE(EditorShown());
    g.GetColInfo(2, citData)->ButtonStyle = cbsEllipsis;
    QTest::keyClick(&g, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_TRUE(EditorShown());
}
