// The window's grid and results commands reach the current tab's grid.

#include "MainWindowFixture.h"
#include "TabGridSupport.h"

#include "db/access/ZConnection.h"
#include "grid/FindInGridFrm.h"
#include "grid/OLSimpleDS.h"
#include "querytab/ScratchFrm.h"
#include "querytab/TextViewerFrm.h"

#include <QMenu>

using namespace OLTest;

TEST_F(MainWindowTest, GridCommandsReachTheCurrentTabsGrid)
{
    auto form = makeWindow();
    LogOnWithNamesTable(*form, QStringLiteral("(1, 'a'), (2, 'b'), (3, 'a')"));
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

// View → Scratch Window: made on first use, refreshed from the current tab
// once the event is done (not with Ctrl held), hidden by the next press; its
// cell detail uses the window's one text viewer, the tabs' own.
TEST_F(MainWindowTest, ScratchWindowKeepsACopyOfTheCurrentResults)
{
    auto form = makeWindow();
    LogOnWithNamesTable(*form, QStringLiteral("(1, 'a'), (2, 'b'), (3, 'c')"));
    TTabForm *tab = form->CreateTab();
    BindTabGrid(*tab, QStringLiteral("select id, name from t order by id"), false);
    form->KeyboardModifiers = [] { return Qt::KeyboardModifiers(); };

    QAction *scratch = form->Action(QStringLiteral("ViewScratchDataAction"));
    ASSERT_TRUE(scratch->isEnabled());
    scratch->trigger();
    TScratchForm *window = form->ScratchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->DataSet()->RecordCount(), 0);   // the copy comes after the event
    QCoreApplication::processEvents();
    EXPECT_EQ(window->DataSet()->RecordCount(), 3);
    EXPECT_EQ(window->DataSet()->GetGridData(1, 2), QVariant(QStringLiteral("b")));

    scratch->trigger();
    EXPECT_FALSE(window->isVisible());

    // With Ctrl held the old copy is shown as it was.
    BindTabGrid(*tab, QStringLiteral("select id, name from t where id = 3"), false);
    form->KeyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ControlModifier); };
    scratch->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->DataSet()->RecordCount(), 3);
    scratch->trigger();
    form->KeyboardModifiers = [] { return Qt::KeyboardModifiers(); };
    scratch->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ScratchWindow(), window);
    EXPECT_EQ(window->DataSet()->RecordCount(), 1);

    window->ShowCellDetail(2, 1);
    EXPECT_EQ(SharedTextViewForm(form.get())->Data, QByteArray("c\0", 2));
    tab->ShowCellDetail();
    EXPECT_EQ(form->findChildren<TTextViewForm *>().size(), 1);

    // A busy tab keeps the old copy and says why.
    scratch->trigger();
    tab->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("The Tab is busy running a statement."));
        scratch->trigger();
        QCoreApplication::processEvents();
    }
    tab->BusyFlag = false;
    EXPECT_EQ(window->DataSet()->RecordCount(), 1);
}

// Shift+F2 opens the cell text editor on a grid in an edit mode, and does
// nothing on a browsed grid.
TEST_F(MainWindowTest, CellTextEditorCommandNeedsAnEditedGrid)
{
    auto form = makeWindow();
    LogOnWithNamesTable(*form, QStringLiteral("(1, 'a')"));
    TTabForm *tab = form->CreateTab();
    int opened = 0;
    tab->CellTextEditorHook = [&](TTextEditorForm &) {
        ++opened;
        return int(QDialog::Rejected);
    };
    QAction *editor = form->Action(QStringLiteral("FocusEditorAction"));
    BindTabGrid(*tab, QStringLiteral("select id, name from t"), false);
    SetTabGridCell(*tab, 2, 1);
    editor->trigger();
    EXPECT_EQ(opened, 0);

    BindTabGrid(*tab, QStringLiteral("select id, name from t"), true);
    SetTabGridCell(*tab, 2, 1);
    editor->trigger();
    EXPECT_EQ(opened, 1);
    CancelTabRowEdit(*tab);
}
