// The window's grid and results commands reach the current tab's grid.

#include "MainWindowFixture.h"
#include "TabGridSupport.h"

#include "db/access/ZConnection.h"
#include "grid/FindInGridFrm.h"

#include <QMenu>

using namespace OLTest;

TEST_F(MainWindowTest, GridCommandsReachTheCurrentTabsGrid)
{
    auto form = makeWindow();
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    GetConnManager()->ZConn().executeDirect(QStringLiteral("create table t (id integer primary key, name text)"));
    GetConnManager()->ZConn().executeDirect(QStringLiteral("insert into t values (1, 'a'), (2, 'b'), (3, 'a')"));
    TTabForm *tab = form->CreateTab();
    BindTabGrid(*tab, QStringLiteral("select id, name from t order by id"), false);
    ASSERT_EQ(TabGridDataRows(*tab), 3);

    // Filter like the cell 'a' of the first row, then clear it.
    SetTabGridCell(*tab, 2, 1);
    form->Action(QStringLiteral("GridFilterLikeCurrentAction"))->trigger();
    EXPECT_EQ(TabGridDataRows(*tab), 2);
    form->Action(QStringLiteral("GridClearFilterAction"))->trigger();
    EXPECT_EQ(TabGridDataRows(*tab), 3);

    // Transpose there and back.
    form->Action(QStringLiteral("GridTransposeAction"))->trigger();
    EXPECT_TRUE(TabGridTransposed(*tab));
    form->Action(QStringLiteral("GridTransposeAction"))->trigger();
    EXPECT_FALSE(TabGridTransposed(*tab));

    // Go to record 3 through the asked number.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerInput(QStringLiteral("3"));
        form->Action(QStringLiteral("ResultsGotoRecordAction"))->trigger();
    }

    // Find in results opens one modeless dialog, kept for the next time.
    form->Action(QStringLiteral("ResultsFindAction"))->trigger();
    ASSERT_NE(form->FindInGridDialog(), nullptr);
    EXPECT_TRUE(form->FindInGridDialog()->isVisible());
    EXPECT_FALSE(form->FindInGridDialog()->isModal());
    auto *first = form->FindInGridDialog();
    form->Action(QStringLiteral("ResultsFindAction"))->trigger();
    EXPECT_EQ(form->FindInGridDialog(), first);

    // The grid's context menu is the window's, handed over through the
    // option handler.
    ASSERT_NE(GetAppOptionHandler()->GridPopupMenu, nullptr);
    tab->ResultsGridContextPopup(QPoint(-1, -1));
    ASSERT_NE(tab->ShownGridPopupMenu(), nullptr);
    EXPECT_TRUE(tab->ShownGridPopupMenu()->actions().contains(form->Action(QStringLiteral("GridTransposeAction"))));
    tab->ShownGridPopupMenu()->hide();
}
