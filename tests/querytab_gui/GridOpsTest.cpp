// The query tab's result-grid operations on a SQLite file: edit mode with its
// record buttons, deleting rows, the local filter, find, go to record, cached
// mode, column formats and the grid's context menu.

#include "tests/querytab_gui/GridOpsFixture.h"

#include "core/gui/ProgramIcons.h"
#include "core/io/EncodingMngr.h"
#include "export/ExportOptions.h"
#include "grid/DataGridUtils.h"
#include "grid/DateFormatFrm.h"
#include "grid/FormatNumberFrm.h"
#include "sql/vars/VarMgr.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh fixture object, so tables such as t are created again and again without
// being dropped. That works because the SQLite file lies in the directory the fixture's
// constructor made for this one test.
class GridOps : public GridOpsFixture
{
protected:
    void SetUp() override
    {
        // The session comes first: makeTab() initializes the tab, and everything the tests do with
        // it runs on the connection opened here.
        logOnSqlite();
        makeTab();
    }

    // Puts values into the open record edit's buffers, by data column.
    void type(const QStringList &Values)
    {
        // Value i goes to data column i + 1, since column infos count from 1. The buffers are
        // written directly, without a cell editor, so a row edit must already be open; the callers
        // make sure of that with StartEdit or by asserting RowEditing.
        for (int i = 0; i < Values.size(); ++i) {
            TColInfo *col = grid().GetColInfo(i + 1, citData);
            col->NewEditValue = Values[i];
            col->Modified = true;
        }
    }

    // A series of n rows: x = 1..n, s = "r<x>".
    void runSeries(int Rows)
    {
        // The recursion adds x + 1 while x is below the limit, so the last row is x = Rows. The
        // first row comes from a plain select 1, so a limit of 0 would still give one row. Tests
        // that want a partly read result set FetchSize before calling this.
        run(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < %1) "
            u"select x, 'r' || x as s from c;"_s.arg(Rows));
    }
};

// The buttons show icons only, so the caption reaches the user through the tool tip and the longer
// hint through the status bar.
TEST_F(GridOps, EditToolbarShowsTheProgramGlyphsWithTheCaptionAsTip)
{
    EXPECT_EQ(Tab->EditModeToolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    struct Item { const char *name; const char *hint; };
    const Item items[] = {
        {"FirstRecSpTBXItem", "Goto First Record"}, {"PrevRecSpTBXItem", "Goto previous record"},
        {"NextRecSpTBXItem", "Goto next record"}, {"LastRecSpTBXItem", "Goto last record"},
        {"AddRecSpTBXItem", "Add record"}, {"InsertRecSpTBXItem", "Insert record"},
        {"DeleteRecSpTBXItem", "Delete record"}, {"AcceptRecSpTBXItem", "Accept record"},
        {"CancelRecSpTBXItem", "Cancel current record changes"}, {"DoneEditingSpTBXItem", "Stop edit mode"},
    };
    QSet<QString> icons;
    for (const Item &i : items) {
        SCOPED_TRACE(i.name);
        // The action is looked up by object name below the toolbar; being a child does not yet
        // make it a button, hence the separate check of the toolbar's action list.
        QAction *action = Tab->EditModeToolbar->findChild<QAction *>(QLatin1String(i.name));
        ASSERT_TRUE(action);
        EXPECT_TRUE(Tab->EditModeToolbar->actions().contains(action));
        // A glyph of the program's own set, one of its own for each button.
        const QString icon = action->icon().name();
        EXPECT_FALSE(GlyphIcon(icon).isNull()) << icon.toStdString();
        icons.insert(icon);
        EXPECT_EQ(action->toolTip(), action->text());
        EXPECT_EQ(action->statusTip(), QLatin1String(i.hint));
    }
    // The set drops duplicates, so its size equals the ten items only if no two buttons share an
    // icon name.
    EXPECT_EQ(icons.size(), std::size(items));
}

// One session carried through all the edit operations. Later steps build on the rows left by
// earlier ones: six records, three after the deletion, five after the two accepted inserts.
// Changing one step shifts the row numbers expected further down.
TEST_F(GridOps, EditRunDeletesInsertsAndLeavesEditMode)
{
    exec(u"create table t (id integer primary key, name varchar(20))"_s);
    exec(u"insert into t values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f')"_s);
    run(u"select id, name from t order by id;"_s, true);
    ASSERT_EQ(grid().GridMode(), gmEditInsert);
    EXPECT_FALSE(Tab->EditModeToolbar->isHidden());
    EXPECT_TRUE(static_cast<TZQuery *>(dataSet())->editRequested);
    // The size without an IconSize option set; DeleteCountsOnlyTheRowsReallyDeleted covers a
    // larger one.
    EXPECT_EQ(Tab->EditModeToolbar->iconSize(), QSize(24, 24));

    OLTest::ScriptedDialogs dialogs;
    // Three selected rows, one question.
    grid().SelectRows(2, false, true, false);
    // The first call started a new selection, while this one and the next add to it. The rows are
    // neither adjacent nor in ascending order, so the deletion has to cope with row numbers that
    // shift as records go.
    grid().SelectRows(5, true, false, false);
    grid().SelectRows(4, true, false, false);
    // The answer is queued before the click because the question is asked inside
    // DeleteRecordClick, which returns only when it has been answered.
    dialogs.AnswerMessage(mrYes, u"Delete 3 selected records?"_s);
    Tab->DeleteRecordClick();
    // Read by a query of its own, so this shows what the database holds and not just what the grid
    // displays. Rows 2, 4 and 5 carried the ids of the same numbers, which leaves 1, 3 and 6.
    EXPECT_EQ(rows(u"select id from t order by id"_s), QStringList({"1", "3", "6"}));
    EXPECT_EQ(messagePane(), u"EditMode: Deleted 3 records."_s);
    EXPECT_TRUE(log().contains(u"EditMode: Deleted 3 records."_s)) << log().toStdString();
    EXPECT_EQ(grid().DataRowCount(), 3);
    // column() runs to the real row count, not the data row count, so the texts are cut to the
    // three records before comparing.
    EXPECT_EQ(column(2).mid(0, 3), QStringList({"a", "c", "f"}));

    // No selection: the current row; No leaves it.
    grid().GoToCell(1, 2, true);
    dialogs.AnswerMessage(mrNo, u"Delete selected Record?"_s);
    Tab->DeleteRecordClick();
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList({"3"}));

    // Add: to the insert row, and the accepted insert is on the server.
    Tab->InsertRecordClick();
    // Three records are left, so the insert row is row 4. The click only moves there; the edit is
    // opened by StartEdit below.
    EXPECT_EQ(grid().Row(), 4);
    ASSERT_TRUE(grid().StartEdit(ecUser));
    type({u"10"_s, u"ten"_s});
    Tab->AcceptRecordClick();
    EXPECT_FALSE(grid().RowEditing());
    EXPECT_EQ(rows(u"select name from t where id = 10"_s), QStringList({"ten"}));

    // Insert at the current row, by the button and by the Insert key.
    Tab->FirstRecordClick();
    Tab->InsertAtPositionButtonClick();
    // Unlike InsertRecordClick, this button opens the row edit itself, so no StartEdit is needed
    // before typing.
    ASSERT_TRUE(grid().RowEditing());
    EXPECT_EQ(grid().EditType(), etInsert);
    EXPECT_EQ(grid().GetEditRow(), 1);
    type({u"11"_s, u"eleven"_s});
    Tab->AcceptRecordClick();
    EXPECT_EQ(rows(u"select name from t where id = 11"_s), QStringList({"eleven"}));
    // Five by now: three left from the deletion plus ids 10 and 11. The Insert key makes it six
    // while the new row is being edited, and cancelling brings back five.
    const int count = grid().DataRowCount();
    QKeyEvent insertKey(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(&grid(), &insertKey);
    ASSERT_TRUE(grid().RowEditing());
    EXPECT_EQ(grid().DataRowCount(), count + 1);
    Tab->CancelRecordEditingClick();
    EXPECT_FALSE(grid().RowEditing());
    EXPECT_EQ(grid().DataRowCount(), count);
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList({"5"}));

    // The record buttons.
    struct Step
    {
        // The steps depend on each other, as each starts from the row the one before reached. With
        // count = 5 the rows are 5, 6, 6, 5, 1, 1: Next goes as far as the insert row behind the
        // records and stops there, Previous stops at the first record.
        void (TTabForm::*button)();
        int row;
    } steps[] = {
        {&TTabForm::LastRecordClick, count},      {&TTabForm::NextRecordClick, count + 1},
        {&TTabForm::NextRecordClick, count + 1},  {&TTabForm::PreviousRecordClick, count},
        {&TTabForm::FirstRecordClick, 1},         {&TTabForm::PreviousRecordClick, 1},
    };
    for (const Step &s : steps) {
        (Tab.get()->*s.button)();
        EXPECT_EQ(grid().Row(), s.row);
    }

    Tab->FinishEditingClick();
    EXPECT_EQ(grid().GridMode(), gmBrowse);
    EXPECT_TRUE(Tab->EditModeToolbar->isHidden());
}

// The rows pane follows the rows as edit mode posts them: an insert adds
// one, a delete takes one away; a cancelled or refused edit changes nothing.
TEST_F(GridOps, RowsPaneFollowsPostedInsertsAndDeletes)
{
    // The pane is compared after each step, starting from two records: accepted inserts give 3 and
    // then 4, the cancelled and the empty insert leave 4, and the deletion gives 3 again.
    exec(u"create table t (id integer primary key, name varchar(20))"_s);
    exec(u"insert into t values (1, 'a'), (2, 'b')"_s);
    run(u"select id, name from t order by id;"_s, true);
    ASSERT_EQ(grid().GridMode(), gmEditInsert);
    EXPECT_EQ(rowsPane(), u"2 rows"_s);

    // This insert goes through the insert row at the end; the next one opens a row in the middle
    // of the grid. Both ways of inserting have to update the pane.
    Tab->InsertRecordClick();
    ASSERT_TRUE(grid().StartEdit(ecUser));
    type({u"3"_s, u"c"_s});
    Tab->AcceptRecordClick();
    ASSERT_FALSE(grid().RowEditing());
    EXPECT_EQ(rowsPane(), u"3 rows"_s);

    Tab->FirstRecordClick();
    Tab->InsertAtPositionButtonClick();
    ASSERT_TRUE(grid().RowEditing());
    type({u"4"_s, u"d"_s});
    Tab->AcceptRecordClick();
    EXPECT_EQ(rowsPane(), u"4 rows"_s);

    // Cancelled, and an insert with nothing typed: no row.
    Tab->InsertAtPositionButtonClick();
    Tab->CancelRecordEditingClick();
    EXPECT_EQ(rowsPane(), u"4 rows"_s);
    // An edit is opened and accepted without type(), so no column is marked Modified and there is
    // nothing to post.
    Tab->InsertRecordClick();
    ASSERT_TRUE(grid().StartEdit(ecUser));
    Tab->AcceptRecordClick();
    EXPECT_EQ(rowsPane(), u"4 rows"_s);
    // Makes sure no row edit is left open before the deletion below.
    Tab->CancelRecordEditingClick();

    OLTest::ScriptedDialogs dialogs;
    grid().GoToCell(1, 2, true);
    dialogs.AnswerMessage(mrYes, u"Delete selected Record?"_s);
    Tab->DeleteRecordClick();
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList({"3"}));
    EXPECT_EQ(rowsPane(), u"3 rows"_s);

    Tab->FinishEditingClick();
    EXPECT_EQ(rowsPane(), u"3 rows"_s);
}

TEST_F(GridOps, DeleteCountsOnlyTheRowsReallyDeleted)
{
    exec(u"create table t (id integer primary key, name varchar(20))"_s);
    exec(u"insert into t values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')"_s);
    // The trigger makes SQLite refuse the deletion of id 3 with an error, while deletions of other
    // rows go through.
    exec(u"create trigger keep3 before delete on t when old.id = 3 begin select raise(abort, 'row 3 stays'); end"_s);
    // The tab was already built in SetUp, so the expected 32 pixels show that the option is still
    // taken up by a later edit run.
    setOption("IconSize", u"2"_s);
    run(u"select id, name from t order by id;"_s, true);
    ASSERT_EQ(grid().GridMode(), gmEditInsert);
    EXPECT_EQ(Tab->EditModeToolbar->iconSize(), QSize(32, 32));

    // A column selection deletes every data row; the refused one stays.
    OLTest::ScriptedDialogs dialogs;
    // Only one column is selected, yet the question counts all four records, because a column
    // selection touches every row.
    grid().SelectCols(2, false, true, false);
    dialogs.AnswerMessage(mrYes, u"Delete 4 selected records?"_s);
    // The second box reports the refused row. The deletion goes on after it: id 4, which comes
    // after the refused row, is gone too, and the message counts 3 of the 4 selected.
    dialogs.AnswerMessage(mrOk, u"Couldn't delete record:"_s);
    Tab->DeleteRecordClick();
    EXPECT_EQ(rows(u"select id from t"_s), QStringList({"3"}));
    EXPECT_EQ(messagePane(), u"EditMode: Deleted 3 records."_s);
    EXPECT_FALSE(grid().RowEditing());
    EXPECT_EQ(grid().DataRowCount(), 1);
}

TEST_F(GridOps, EditModeNeedsAnEditableResult)
{
    // The result has no table behind it, so there is nothing to post changes to. The edit run
    // still ends normally, with the grid in browse mode, and asking for edit mode directly is
    // refused as well.
    run(u"select 1 as a, 2 as b;"_s, true);
    EXPECT_EQ(grid().GridMode(), gmBrowse);
    EXPECT_TRUE(Tab->EditModeToolbar->isHidden());
    EXPECT_FALSE(Tab->EnterEditMode(QString()));
}

TEST_F(GridOps, FilterLikeTheCellQuotesAndTestsNull)
{
    exec(u"create table f (id integer, name varchar(30))"_s);
    // Two pairs of rows share a value, ids 2 and 4 the text and ids 3 and 5 the null, so a filter
    // has to find more than the cell it was taken from.
    exec(u"insert into f values (1, 'plain'), (2, 'it''s a \\ path'), (3, null), (4, 'it''s a \\ path'), (5, null)"_s);
    run(u"select id, name from f order by id;"_s);
    ASSERT_EQ(grid().DataRowCount(), 5);

    grid().GoToCell(2, 2, true);
    Tab->FilterGrid(1);
    // The cell holds a single quote and a single backslash. In the filter expression both are
    // doubled; the four backslashes in this literal are two in the filter text.
    EXPECT_EQ(dataSet()->filter(), u"name = 'it''s a \\\\ path'"_s);
    EXPECT_TRUE(dataSet()->filtered());
    EXPECT_EQ(column(1), QStringList({"2", "4"}));
    EXPECT_EQ(rowsPane(), u"2 rows"_s);

    Tab->FilterGrid(0);
    EXPECT_FALSE(dataSet()->filtered());
    EXPECT_EQ(column(1), QStringList({"1", "2", "3", "4", "5"}));

    grid().GoToCell(2, 3, true);
    Tab->FilterGrid(1);
    // A null cell needs its own test, since a comparison with = would not match null.
    EXPECT_EQ(dataSet()->filter(), u"name is null"_s);
    EXPECT_EQ(column(1), QStringList({"3", "5"}));
    Tab->FilterGrid(0);

    // Transposed: filtering is refused, clearing is not.
    OLTest::ScriptedDialogs dialogs;
    // The same call switches the transposed view on and, further down, off again.
    Tab->TransposeColumnsRecords();
    ASSERT_TRUE(grid().Transposed());
    dialogs.AnswerMessage(mrOk, u"Can't filter transposed data."_s);
    Tab->FilterGrid(1);
    EXPECT_FALSE(dataSet()->filtered());
    Tab->TransposeColumnsRecords();
    EXPECT_FALSE(grid().Transposed());

    // Cached rows: both are refused.
    dataSet()->setKeepDataOnDisconnect(false);
    // The flag cleared just before decides the outcome: a result that keeps its data without the
    // connection would stay bound and never reach the cache, as
    // CachedModeKeepsTheRetainSizeAndFreesTheResult shows.
    Tab->PutDataGridInCachedMode();
    ASSERT_TRUE(grid().UsingDataCache());
    dialogs.AnswerMessage(mrOk, u"Can't filter cached data."_s);
    Tab->FilterGrid(0);
}

// The second argument of FindNextInGrid picks the order: 2 goes row by row, 1 column by column, 0
// stays in the current column. Then come match case, whole cell, and whether to start from the
// top.
TEST_F(GridOps, FindByRowsColumnsAndCurrentColumn)
{
    exec(u"create table g (id integer, a varchar(10), b varchar(10))"_s);
    exec(u"insert into g values (1, 'x', 'foo'), (2, 'Foo', 'y'), (3, 'z', 'food')"_s);
    run(u"select id, a, b from g order by id;"_s);
    OLTest::ScriptedDialogs dialogs;
    // The position as column and row, so QPoint(3, 1) is column b in the first row.
    auto at = [this] { return QPoint(grid().Col(), grid().Row()); };

    // By rows: each search goes on past the last hit.
    Tab->FindNextInGrid(u"foo"_s, 2, false, false, true);
    EXPECT_EQ(at(), QPoint(3, 1));
    Tab->FindNextInGrid(u"foo"_s, 2, false, false, false);
    EXPECT_EQ(at(), QPoint(2, 2));
    Tab->FindNextInGrid(u"foo"_s, 2, false, false, false);
    // Without whole cell matching, "food" counts as a hit for "foo", and without case matching so
    // did "Foo" in row 2.
    EXPECT_EQ(at(), QPoint(3, 3));
    dialogs.AnswerMessage(mrCancel, u"Search string not found.  Retry from top?"_s);
    Tab->FindNextInGrid(u"foo"_s, 2, false, false, false);
    EXPECT_EQ(at(), QPoint(3, 3));
    // Declining the retry leaves the cursor on the last hit but forgets that hit; 0 means that
    // none is remembered.
    EXPECT_EQ(Tab->GridLastFoundDisplayRow, 0);

    // By columns from the top: column a before column b.
    Tab->FindNextInGrid(u"foo"_s, 1, false, false, true);
    EXPECT_EQ(at(), QPoint(2, 2));
    Tab->FindNextInGrid(u"foo"_s, 1, false, false, false);
    EXPECT_EQ(at(), QPoint(3, 1));

    // The current column only; retrying from the top finds the first again.
    Tab->FindNextInGrid(u"foo"_s, 0, false, false, false);
    // The search goes on from column b, row 1, where the last one ended. It passes "y" and finds
    // "food", without looking at "Foo" in column a.
    EXPECT_EQ(at(), QPoint(3, 3));
    dialogs.AnswerMessage(mrOk, u"Retry from top?"_s);
    Tab->FindNextInGrid(u"foo"_s, 0, false, false, false);
    EXPECT_EQ(at(), QPoint(3, 1));

    // Case and whole cells; the user moving forgets the last hit.
    Tab->FindNextInGrid(u"Foo"_s, 1, true, true, true);
    // "foo" fails on case and "food" on both case and length, which leaves the one cell in column
    // a.
    EXPECT_EQ(at(), QPoint(2, 2));
    grid().GoToCell(1, 1, true);
    EXPECT_EQ(Tab->GridLastFoundDisplayRow, 0);
    dialogs.AnswerMessage(mrOk, u"Search string not found."_s);
    Tab->FindNextInGrid(u"fo"_s, 2, false, true, true);
    // "fo" is part of three cells but equal to none. This search began at the top, so a retry
    // could find nothing new and the box offers OK alone.
    EXPECT_EQ(dialogs.Asked().last().Message().Buttons, TMsgDlgButtons(mbOK));
}

TEST_F(GridOps, FindOffersToFetchTheRowsNotYetRead)
{
    // Has to be set before the run: it limits the first read to 100 of the 1000 rows, which the
    // pane shows as "fetched" instead of "rows".
    Tab->FetchSize = 100;
    runSeries(1000);
    ASSERT_EQ(rowsPane(), u"100 fetched"_s);
    OLTest::ScriptedDialogs dialogs;

    // The next block first, then everything; the search goes on each time.
    dialogs.AnswerMessage(mrYes, u"Not found, but more records can be fetched.  Fetch and search again?"_s);
    // Yes stands for the next block and No for fetching everything, as the button captions below
    // show. The first answer brings the rows to 200, still without r750, so the question comes
    // again; the second reads all 1000.
    dialogs.AnswerMessage(mrNo, u"Fetch and search again?"_s);
    Tab->FindNextInGrid(u"r750"_s, 2, false, true, true);
    EXPECT_EQ(QPoint(grid().Col(), grid().Row()), QPoint(2, 750));
    ASSERT_EQ(dialogs.Asked().size(), 2);
    const TMessageDialogRequest &box = dialogs.Asked().first().Message();
    EXPECT_EQ(box.Caption, u"Fetch more?"_s);
    EXPECT_EQ(box.Buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(box.ButtonCaptions, QStringList({"Fetch Next Block", "Fetch All", "Exit"}));
    EXPECT_EQ(box.DefaultButton, mbCancel);
    EXPECT_EQ(rowsPane(), u"1,000 rows"_s);

    // Exit ends the search where it stands.
    runSeries(1000);
    grid().GoToCell(1, 5, true);
    dialogs.AnswerMessage(mrCancel, u"Fetch and search again?"_s);
    Tab->FindNextInGrid(u"nowhere"_s, 1, false, false, false);
    EXPECT_EQ(QPoint(grid().Col(), grid().Row()), QPoint(1, 5));
    // Exit must not fetch anything: still the 100 rows of the first block, with the cursor where
    // it was.
    EXPECT_EQ(dataSet()->recordCount(), 100);
}

TEST_F(GridOps, SortingAPartlyReadResultReportsTheRowsItHolds)
{
    Tab->FetchSize = 100;
    runSeries(300);
    ASSERT_EQ(rowsPane(), u"100 fetched"_s);
    // Sorting needs the whole result, so it reads the remaining 200 rows first. Sorting only the
    // 100 rows held would put 100 at the top instead of 300.
    grid().SortColumn(1, sdDesc, false, false);
    EXPECT_EQ(rowsPane(), u"300 rows"_s);
    EXPECT_EQ(grid().GetCellText(1, 1, false), u"300"_s);
}

TEST_F(GridOps, GotoRecordNumber)
{
    Tab->FetchSize = 100;
    runSeries(300);
    OLTest::ScriptedDialogs dialogs;
    const QString prompt = u"Enter the record number to goto:"_s;

    dialogs.AnswerInput(u"0"_s, prompt);
    Tab->GotoRecordNumber();
    // A number below 1 is not refused but leads to the first row.
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(dialogs.Asked().last().Input().Caption, u"Goto Record Number"_s);

    // Beyond the rows read: fetched up to it.
    dialogs.AnswerInput(u"250"_s, prompt);
    Tab->GotoRecordNumber();
    EXPECT_EQ(grid().Row(), 250);
    // At least 250 and not exactly, because rows arrive in blocks of 100 and the read may go past
    // the row asked for.
    EXPECT_GE(dataSet()->recordCount(), 250);
    EXPECT_EQ(Tab->GotoRecNumString, u"250"_s);

    // Beyond the end of the whole result: the last row, with the message.
    dialogs.AnswerInput(u"5000"_s, prompt);
    dialogs.AnswerMessage(mrOk, u"Number higher than number of records, setting location to last record in grid."_s);
    Tab->GotoRecordNumber();
    EXPECT_EQ(grid().Row(), 300);
    EXPECT_EQ(rowsPane(), u"300 rows"_s);

    dialogs.AnswerInput(u"abc"_s, prompt);
    dialogs.AnswerMessage(mrOk, u"Must be a number."_s);
    Tab->GotoRecordNumber();
    EXPECT_EQ(grid().Row(), 300);
    // Input that is not a number neither moves the cursor nor replaces the remembered number,
    // although 5000 itself was beyond the end.
    EXPECT_EQ(Tab->GotoRecNumString, u"5000"_s);
    // The last dialog asked is the error box, so the prompt is the one before it. It came up with
    // the previous number already filled in.
    EXPECT_EQ(dialogs.Asked()[dialogs.Asked().size() - 2].Input().Value, u"5000"_s);
}

TEST_F(GridOps, CachedModeKeepsTheRetainSizeAndFreesTheResult)
{
    // The number of rows the grid may keep once it goes over to its cache; the result has 200, so
    // it must be cut.
    setOption("DataGridRetainDataSize", u"50"_s);
    runSeries(200);
    ASSERT_NE(dataSet(), nullptr);

    // A result that keeps its rows without the connection stays bound.
    Tab->PutDataGridInCachedMode();
    EXPECT_NE(dataSet(), nullptr);
    EXPECT_FALSE(grid().UsingDataCache());

    dataSet()->setKeepDataOnDisconnect(false);
    Tab->PutDataGridInCachedMode();
    EXPECT_EQ(dataSet(), nullptr);
    ASSERT_TRUE(grid().UsingDataCache());
    EXPECT_FALSE(grid().ShowSortButtons());
    EXPECT_EQ(grid().GetCellText(2, 50, false), u"r50"_s);
    // The 50 rows kept plus one row that carries the truncation notice in its first column. Code
    // that counts cached rows has to allow for that extra row.
    EXPECT_EQ(grid().DataRowCount(), 51);
    EXPECT_TRUE(grid().GetCellText(1, 51, false).contains(u"Dataset Truncated"_s))
        << grid().GetCellText(1, 51, false).toStdString();
    // The session works on without the result.
    EXPECT_EQ(rows(u"select 7"_s), QStringList({"7"}));
}

TEST_F(GridOps, CachedModeRefusedWhileARowIsEdited)
{
    exec(u"create table t (id integer primary key, name varchar(20))"_s);
    exec(u"insert into t values (1, 'a')"_s);
    run(u"select id, name from t;"_s, true);
    ASSERT_TRUE(grid().StartEdit(ecUser));
    // The call must throw before it changes anything; the failure line is reached only if it
    // returns normally.
    try {
        Tab->PutDataGridInCachedMode();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"Please finish or cancel editing."_s);
    }
    // The open edit was what stood in the way, so it has to be closed before the second try.
    Tab->CancelRecordEditingClick();
    // Without an open edit, edit mode ends and the rows stay bound.
    Tab->PutDataGridInCachedMode();
    EXPECT_EQ(grid().GridMode(), gmBrowse);
    EXPECT_TRUE(Tab->EditModeToolbar->isHidden());
    EXPECT_NE(dataSet(), nullptr);
}

TEST_F(GridOps, FormatColumnRefusalsNumbersDatesAndClear)
{
    exec(u"create table h (n integer, d date, s varchar(10), r real)"_s);
    exec(u"insert into h values (1234, '2024-01-31', 'x', 2.5)"_s);
    run(u"select n, d, s, r from h;"_s);
    OLTest::ScriptedDialogs dialogs;
    // The first column replaces the old selection and the others are added to it. Without that
    // switch, columns from an earlier case would remain selected and change the message.
    auto selectCols = [this](std::initializer_list<int> Cols) {
        bool first = true;
        for (int c : Cols) {
            grid().SelectCols(c, !first, first, false);
            first = false;
        }
    };
    struct Refusal
    {
        // The columns are n integer, d date, s text and r real. With n and d selected the refusal
        // speaks of numbers, with d and r of dates: the first column of the selection sets the
        // kind the others must match.
        std::initializer_list<int> cols;
        QString message;
    } refusals[] = {
        {{1, 2}, u"Not all selected columns are number data types."_s},
        {{2, 4}, u"Not all selected columns are date data types."_s},
        {{3}, u"Only dates and numbers can be formatted."_s},
    };
    for (const Refusal &r : refusals) {
        selectCols(r.cols);
        dialogs.AnswerMessage(mrOk, r.message);
        Tab->FormatColumn(false);
    }
    for (int c = 1; c <= 4; ++c)
        EXPECT_TRUE(grid().GetColInfo(c, citDisplay)->DisplayFormatString.isEmpty()) << c;

    // Numbers: two places and separators, kept for the column's name.
    selectCols({1, 4});
    // Has to be registered before FormatColumn, which shows the form modally and returns only
    // after it closes.
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TFormatNumberForm *>(w);
        ASSERT_NE(form, nullptr);
        form->DecimalPlacesEdit()->setValue(2);
        form->ThousandSeparatorCheckBox()->setChecked(true);
        form->PersistentCheckbox()->setChecked(true);
        form->accept();
    });
    Tab->FormatColumn(false);
    // Two decimals and the thousand separator make up this format, which turns 1234 into 1,234.00.
    // It goes to both selected columns, whether integer or real.
    EXPECT_EQ(grid().GetColInfo(1, citDisplay)->DisplayFormatString, u"#,##0.00"_s);
    EXPECT_EQ(grid().GetColInfo(4, citDisplay)->DisplayFormatString, u"#,##0.00"_s);
    EXPECT_EQ(grid().GetCellText(1, 1, false), u"1,234.00"_s);
    ASSERT_NE(Tab->VarManager->GetColumnSettings(u"n"_s), nullptr);
    EXPECT_EQ(Tab->VarManager->GetColumnSettings(u"n"_s)->FFormat, u"#,##0.00"_s);
    // The setting outlives the run.
    run(u"select n from h;"_s);
    EXPECT_EQ(grid().GetColInfo(1, citDisplay)->DisplayFormatString, u"#,##0.00"_s);
    selectCols({1});
    // With true the formats are cleared without showing a form, so no modal handler is set up. The
    // stored entry for n remains, with an empty format.
    Tab->FormatColumn(true);
    EXPECT_TRUE(grid().GetColInfo(1, citDisplay)->DisplayFormatString.isEmpty());
    EXPECT_TRUE(Tab->VarManager->GetColumnSettings(u"n"_s)->FFormat.isEmpty());

    // A date column asks for a date format; Clear gives it the session's.
    run(u"select n, d from h;"_s);
    selectCols({2});
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TDateFormatForm *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Mode(), fetDate);
        form->SetDateFormat(u"dd.mm.yyyy"_s);
        form->SetUseInFuture(true);
        form->accept();
    });
    Tab->FormatColumn(false);
    EXPECT_EQ(grid().GetColInfo(2, citDisplay)->DisplayFormatString, u"dd.mm.yyyy"_s);
    EXPECT_EQ(grid().GetCellText(2, 1, false), u"31.01.2024"_s);
    EXPECT_EQ(Tab->VarManager->GetColumnSettings(u"d"_s)->FFormat, u"dd.mm.yyyy"_s);
    Tab->FormatColumn(true);
    // A cleared number column ends with no display format, but a date column falls back to the
    // session's timestamp format. Only the stored setting becomes empty.
    EXPECT_EQ(grid().GetColInfo(2, citDisplay)->DisplayFormatString,
              GetConnManager()->ZConn().formats().displayTimestamp.format);
    EXPECT_TRUE(Tab->VarManager->GetColumnSettings(u"d"_s)->FFormat.isEmpty());
}

TEST_F(GridOps, ContextMenuShowsItemsByTagAndArea)
{
    exec(u"create table m (a integer, b integer)"_s);
    exec(u"insert into m values (1, 2), (3, 4)"_s);
    run(u"select a, b from m;"_s);
    // The menu has one item without a tag, a separator, one item tagged 1 and one tagged 2. The
    // first two appear everywhere and the title item only over a column title; the item tagged 2
    // appears in none of these cases, not even over the corner, whose area number is 2.
    QMenu menu;
    QAction *always = menu.addAction(u"Copy"_s);
    always->setData(2);   // the action table's own tag plays no part
    QAction *separator = menu.addSeparator();
    QAction *title = menu.addAction(u"Sort"_s);
    title->setProperty(TTabForm::GridMenuTagProperty, 1);
    QAction *other = menu.addAction(u"Other"_s);
    other->setProperty(TTabForm::GridMenuTagProperty, 2);
    Tab->GridPopupMenu = &menu;
    Tab->show();

    // Row 0 is the title row and column 0 the strip left of the data, so their crossing is the
    // corner. The cells are measured after the tab is shown, and the clicks go two pixels inside
    // them to stay off the borders.
    const TPixelRect titleCell = grid().CellRect(2, 0);
    const TPixelRect corner = grid().CellRect(0, 0);
    const TPixelRect data = grid().CellRect(1, 2);
    const QList<QAction *> dataItems = {always, separator};
    const QList<QAction *> titleItems = {always, separator, title};
    struct Case
    {
        // The last case, (-1, -1), lies in no cell and is treated as the data area.
        QPoint at;
        int area;
        QList<QAction *> shown;
    } cases[] = {
        {QPoint(data.Left + 2, data.Top + 2), 0, dataItems},
        {QPoint(titleCell.Left + 2, titleCell.Top + 2), 1, titleItems},
        {QPoint(corner.Left + 2, corner.Top + 2), 2, dataItems},
        {QPoint(-1, -1), 0, dataItems},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Tab->GridContextArea(c.at), c.area) << c.at.x() << "," << c.at.y();
        Tab->ResultsGridContextPopup(c.at);
        QMenu *shown = Tab->ShownGridPopupMenu();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->actions(), c.shown) << c.area;
        shown->hide();
        // The popup is a menu of its own that is deleted after hiding. Deferred deletions are not
        // carried out by ordinary event processing at this level, so they are sent here, and the
        // tab's pointer must then be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Tab->ShownGridPopupMenu(), nullptr);
    }
    // The shared items are left as they were.
    EXPECT_TRUE(title->isVisible() && other->isVisible());
    EXPECT_EQ(menu.actions().size(), 4);
    // The title's column became the selection.
    EXPECT_EQ(grid().GetSelectionType(), stCols);
    // Column 2 is the one whose title was hit in the second case; the corner and the outside point
    // that followed did not undo the selection.
    EXPECT_TRUE(grid().IsColSelected(2));

    // A right click on the grid goes the same way.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(titleCell.Left + 2, titleCell.Top + 2));
    // Sent to the viewport because a scroll area receives its mouse and context events there, and
    // the cell positions are relative to it.
    QApplication::sendEvent(grid().viewport(), &click);
    ASSERT_NE(Tab->ShownGridPopupMenu(), nullptr);
    EXPECT_EQ(Tab->ShownGridPopupMenu()->actions(), titleItems);
    Tab->ShownGridPopupMenu()->hide();

    // Transposed, everything is the data area.
    Tab->TransposeColumnsRecords();
    EXPECT_EQ(Tab->GridContextArea(QPoint(titleCell.Left + 2, titleCell.Top + 2)), 0);
    Tab->TransposeColumnsRecords();
    // The menu is a local variable while the tab lives on in the fixture, so the tab must let go
    // of it before the test returns.
    Tab->GridPopupMenu = nullptr;
}

TEST_F(GridOps, NoContextMenuInEditMode)
{
    exec(u"create table t (id integer primary key, name varchar(20))"_s);
    // The table is empty, yet edit mode starts, since a first record can still be inserted.
    run(u"select id, name from t;"_s, true);
    ASSERT_EQ(grid().GridMode(), gmEditInsert);
    QMenu menu;
    menu.addAction(u"Copy"_s);
    Tab->GridPopupMenu = &menu;
    Tab->show();
    Tab->ResultsGridContextPopup(QPoint(-1, -1));
    EXPECT_EQ(Tab->ShownGridPopupMenu(), nullptr);
    Tab->GridPopupMenu = nullptr;
}

// The insert row of edit mode holds no record: the exports and the grid
// printer cover the records alone, without a range, with the range of all
// cells and with a selection of all cells.
TEST_F(GridOps, EditModeExportsTheRecordsWithoutTheInsertRow)
{
    exec(u"create table t (id integer primary key, name varchar(20))"_s);
    exec(u"insert into t values (1, 'a'), (2, 'b'), (3, 'c')"_s);
    run(u"select id, name from t order by id;"_s, true);
    ASSERT_EQ(grid().GridMode(), gmEditInsert);
    EXPECT_EQ(Tab->GridManager->GetRowCount(), 3);
    const struct
    {
        TExportOptions::TExportFormat format;
        QByteArray expected;
    } cases[] = {
        {TExportOptions::efCSV, "\"id\",name\r\n1,a\r\n2,b\r\n3,c\r\n"},
        {TExportOptions::efInsertStmts, "insert into t2 (id,name) values (1,'a');\r\n"
                                        "insert into t2 (id,name) values (2,'b');\r\n"
                                        "insert into t2 (id,name) values (3,'c');\r\n"},
    };
    // This selection also spans the insert row, which makes the case with data 1 the hard one: the
    // range has to be cut back to the three records.
    grid().SelectAllCells();
    for (const auto &c : cases) {
        // -1: no range; else the data to export (0 all, 1 the selection).
        for (const int data : {-1, 0, 1}) {
            TExportOptions options;
            options.CurrentExportFormat = c.format;
            // Without a byte order mark the file starts directly with the expected text, so its
            // whole content can be compared.
            options.RequestedEncoding = TEncoding::UTF8NoBOM();
            options.InsertTableName = u"t2"_s;
            // All six exports write to the same file. The exact comparison therefore also shows
            // that each one replaces the content and does not append to it.
            options.Filename = QDir(Dir).filePath(u"edit.txt"_s);
            // The options hold only a plain pointer to the range, so its owner is declared here,
            // where it lives until the export is done. For -1 it stays empty and the options get
            // no range.
            std::unique_ptr<TGridRangeInfo> range;
            if (data >= 0) {
                options.DataToExport = data;
                range = Tab->ExportRangeOf(options);
                options.GridRangeInfo = range.get();
            }
            Tab->ExportAdvanced(options);
            QFile file(options.Filename);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), QString::fromUtf8(c.expected)) << "data to export " << data;
        }
    }
}

}  // namespace
