// The query tab's grid edit mode on the PostgreSQL test server: deleting
// selected rows with one question and inserting at the end and in between.

#include "tests/querytab_gui/GridOpsFixture.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

class GridOpsPostgres : public GridOpsFixture
{
protected:
    void SetUp() override
    {
        auto var = [](const char *Name) { return qEnvironmentVariable((QByteArray("OL_TEST_PG_") + Name).constData()); };
        ASSERT_FALSE(var("HOST").isEmpty()) << "The PostgreSQL test server is not running: run the tests through "
                                               "scripts/test (or scripts/with-servers), which starts it and sets "
                                               "OL_TEST_PG_*.";
        logOn(u"PostgreSQL"_s, u"//%1:%2/%3"_s.arg(var("HOST"), var("PORT"), var("DATABASE")), var("USER"),
              var("PASSWORD"));
        makeTab();
        exec(u"drop table if exists gridops_edit"_s);
        exec(u"create table gridops_edit (id integer primary key, name varchar(20), amount numeric(10,2))"_s);
    }
    void TearDown() override
    {
        if (Tab)
            Tab->ClearSpreadsheet();
        exec(u"drop table if exists gridops_edit"_s);
    }
};

TEST_F(GridOpsPostgres, EditRunDeletesSelectedRowsAndInserts)
{
    exec(u"insert into gridops_edit select g, 'n' || g, g * 1.5 from generate_series(1, 6) g"_s);
    run(u"select id, name, amount from gridops_edit order by id;"_s, true);
    ASSERT_EQ(grid().GridMode(), gmEditInsert);
    EXPECT_FALSE(Tab->EditModeToolbar->isHidden());

    OLTest::ScriptedDialogs dialogs;
    grid().SelectRows(1, false, true, false);
    grid().SelectRows(3, true, false, false);
    grid().SelectRows(6, true, false, false);
    dialogs.AnswerMessage(mrYes, u"Delete 3 selected records?"_s);
    Tab->DeleteRecordClick();
    EXPECT_EQ(rows(u"select id from gridops_edit order by id"_s), QStringList({"2", "4", "5"}));
    EXPECT_EQ(messagePane(), u"EditMode: Deleted 3 records."_s);

    // At the insert row, then in between; both reach the server.
    Tab->InsertRecordClick();
    ASSERT_TRUE(grid().StartEdit(ecUser));
    const QStringList added = {u"10"_s, u"ten"_s, u"12.25"_s};
    for (int i = 0; i < added.size(); ++i) {
        grid().GetColInfo(i + 1, citData)->NewEditValue = added[i];
        grid().GetColInfo(i + 1, citData)->Modified = true;
    }
    Tab->AcceptRecordClick();
    EXPECT_FALSE(grid().RowEditing());
    Tab->FirstRecordClick();
    Tab->NextRecordClick();
    Tab->InsertAtPositionButtonClick();
    ASSERT_TRUE(grid().RowEditing());
    grid().GetColInfo(1, citData)->NewEditValue = u"3"_s;
    grid().GetColInfo(1, citData)->Modified = true;
    Tab->AcceptRecordClick();
    EXPECT_EQ(rows(u"select id, name, amount from gridops_edit order by id"_s),
              QStringList({"2|n2|3.00", "3|~|~", "4|n4|6.00", "5|n5|7.50", "10|ten|12.25"}));
    EXPECT_EQ(grid().DataRowCount(), 5);

    Tab->FinishEditingClick();
    EXPECT_EQ(grid().GridMode(), gmBrowse);
    EXPECT_TRUE(Tab->EditModeToolbar->isHidden());
}

}  // namespace
