/*
 * Edits a toolbar through the customizer dialog with made-up drag events and follows the result
 * through four main windows in a row. Each window lives in its own scope, so what the next one
 * shows comes from stored state and not from live objects. The first edits the toolbar, the second
 * finds the edit kept and declines a reset, the third accepts it, and the fourth must match the
 * names recorded before the first edit.
 */
#include "MainWindowFixture.h"

#include "app/ToolbarCustomizer.h"
#include "core/gui/ActionListHelper.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QToolBar>

using namespace OLTest;

namespace {

// The names keep the toolbar's order, since whole lists are compared. A separator becomes "-", the
// same mark the command list carries for it.
QStringList contents(const QToolBar &bar)
{
    QStringList names;
    for (const QAction *a : bar.actions())
        names.append(a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

// Drags the entry at `fromRow` of one list and drops it on the entry at
// `toRow` of another (-1: below the last entry), as the mouse would.
void dragAndDrop(QListWidget *from, int fromRow, QListWidget *to, int toRow)
{
    // The events below hold only a bare pointer to this data, so it must outlive both of them.
    std::unique_ptr<QMimeData> data(from->model()->mimeData({from->model()->index(fromRow, 0)}));
    ASSERT_TRUE(data);
    // For -1 the point lies 3 pixels above the viewport's bottom edge. That is below the last
    // entry only while the entries leave the viewport partly empty.
    const QPoint at = toRow >= 0 ? to->visualItemRect(to->item(toRow)).center()
                                 : QPoint(5, to->viewport()->height() - 3);
    // A drop goes to the widget that took the drag when it entered.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(to->viewport(), &enter);
    // A failed assertion leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(to->viewport(), &drop);
}

int rowOf(const QListWidget &list, const QString &name)
{
    // Matches the name stored under Qt::UserRole, not the text on display; the first match wins.
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->data(Qt::UserRole).toString() == name)
            return i;
    return -1;
}

QToolBar *scriptToolbar(TMainForm &form)
{
    return form.findChild<QToolBar *>(QStringLiteral("ScriptRunToolbar"));
}

} // namespace

TEST_F(MainWindowTest, CustomizedToolbarSurvivesARestartAndResetRestoresTheBuiltInOne)
{
    QStringList builtIn;
    {
        auto form = makeWindow();
        QToolBar *bar = scriptToolbar(*form);
        ASSERT_TRUE(bar);
        builtIn = contents(*bar);
        ASSERT_GE(builtIn.size(), 1);
        // Only commands without a category get one, so that choosing "File" below has something to
        // list.
        for (QAction *a : {form->FileNewAction, form->FileOpenAction, form->ScriptRunAction})
            if (ActionCategory(a).isEmpty())
                SetActionCategory(a, a == form->ScriptRunAction ? QStringLiteral("Script") : QStringLiteral("File"));

        form->CustomizeToolbars();
        TToolbarCustomizer *dialog = form->ToolbarCustomizer;
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
        // Tall enough that the toolbar's whole contents leave room below
        // the last entry to drop on.
        dialog->resize(dialog->width(), 1400);
        // Lets the new size reach the lists before drop positions are computed from them.
        QCoreApplication::processEvents();
        dialog->ToolbarList->setCurrentRow(dialog->ToolbarList->row(
            dialog->ToolbarList->findItems(QStringLiteral("ScriptRunToolbar"), Qt::MatchExactly).value(0)));
        dialog->CategoryCombo->setCurrentText(QStringLiteral("File"));

        // Dragged onto the first entry: the command goes in front of it.
        dragAndDrop(dialog->CommandList, rowOf(*dialog->CommandList, QStringLiteral("FileNewAction")),
                    dialog->ContentsList, 0);
        // The live toolbar changes at the drop, with no confirming click: built-in entries A, B
        // become FileNewAction, A, B.
        EXPECT_EQ(contents(*bar), QStringList{QStringLiteral("FileNewAction")} + builtIn);
        // A separator and another command below the last entry.
        dragAndDrop(dialog->CommandList, rowOf(*dialog->CommandList, QStringLiteral("-")), dialog->ContentsList, -1);
        dragAndDrop(dialog->CommandList, rowOf(*dialog->CommandList, QStringLiteral("FileOpenAction")),
                    dialog->ContentsList, -1);
        const QStringList expected = QStringList{QStringLiteral("FileNewAction")} + builtIn
                                     + QStringList{QStringLiteral("-"), QStringLiteral("FileOpenAction")};
        EXPECT_EQ(contents(*bar), expected);
        // A built-in command dragged off the toolbar goes away.
        dragAndDrop(dialog->ContentsList, rowOf(*dialog->ContentsList, builtIn.first()), dialog->CommandList, 0);
        // No QDrag runs here to remove the source row after a move, so the drop's own handling
        // must do it.
        EXPECT_FALSE(contents(*bar).contains(builtIn.first()));
        EXPECT_EQ(dialog->ContentsList->count(), contents(*bar).size());
        // Unchecked in the list, the toolbar is hidden.
        QListWidgetItem *item = dialog->ToolbarList->currentItem();
        item->setCheckState(Qt::Unchecked);
        // isHidden() reads the toolbar's own flag, whether or not its window is on screen.
        EXPECT_TRUE(bar->isHidden());
        item->setCheckState(Qt::Checked);
        EXPECT_FALSE(bar->isHidden());
    }

    QStringList customized;
    {
        auto form = makeWindow();
        QToolBar *bar = scriptToolbar(*form);
        customized = contents(*bar);
        EXPECT_EQ(customized.first(), QStringLiteral("FileNewAction"));
        EXPECT_EQ(customized.last(), QStringLiteral("FileOpenAction"));
        EXPECT_FALSE(customized.contains(builtIn.first()));

        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNo, QStringLiteral("Reset all menus and toolbars to original defaults?"));
        form->HelpResetToolbars();
        EXPECT_FALSE(form->ResetMenus);
    }
    {
        auto form = makeWindow();
        // The same contents as in the window before show that answering No changed nothing.
        EXPECT_EQ(contents(*scriptToolbar(*form)), customized);
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, QStringLiteral("Reset all menus and toolbars to original defaults?"));
        dialogs.AnswerMessage(mrOk, QStringLiteral("Exit and restart to reset the toolbars to the original defaults."));
        form->HelpResetToolbars();
        // Accepting sets this flag; the built-in contents are expected only in the next window.
        EXPECT_TRUE(form->ResetMenus);
    }
    {
        auto form = makeWindow();
        EXPECT_EQ(contents(*scriptToolbar(*form)), builtIn);
    }
}
