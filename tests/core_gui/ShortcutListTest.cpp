#include "core/settings/RegistryStorage.h"
#include "core/gui/ShortcutEditFrm.h"
#include "core/gui/ShortcutListFrm.h"
#include "core/gui/ShortcutUtils.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/core_gui/TestActions.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\ShortCuts");
constexpr TShortCut CtrlN = scCtrl | 'N';
constexpr TShortCut F5 = VK_F1 + 4;

// The main window's actions as designed, made afresh for every "start".
struct MainActions : OLTest::TestActions
{
    QAction *NewTab = add("actNewTab", "File", "&New Tab", CtrlN);
    QAction *Open = add("actOpen", "File", "&Open...", scCtrl | 'O');
    QAction *Run = add("actRun", "Script", "&Run", F5);
    QAction *Explain = add("actExplain", "Script", "E&xplain", 0);
};

class ShortcutListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuiltInShortcuts().clear();
        store->DeleteKey(Key);
    }
    void TearDown() override
    {
        BuiltInShortcuts().clear();
        store->DeleteKey(Key);
    }
    QStringList storedNames()
    {
        QStringList names;
        store->GetValueNames(Key, names);
        names.sort();
        return names;
    }

    IOLStoragePtr store = std::make_shared<TRegStorage>();
};

// Picks the action in the dialog's list, then lets the editor answer with
// `shortCut` (OK) once it opens.
void editWith(TShortcutListFormEx &form, QAction *action, TShortCut shortCut)
{
    form.TreeMngr()->SetSelectedAction(action);
    OLTest::WhenModal([shortCut](QWidget *w) {
        auto *editor = qobject_cast<TShortcutEditForm *>(w);
        ASSERT_NE(editor, nullptr);
        editor->SetShortcut(shortCut);
        editor->SaveButton->click();
    });
    form.EditShortcut();
}

} // namespace

TEST_F(ShortcutListTest, AChangedShortcutSurvivesARestartOfTheStore)
{
    {
        MainActions start1;
        ASSERT_TRUE(TOLShortcuts::LoadShortcuts(*store, start1.list, Key));
        TShortcutListFormEx form;
        form.Setup(store, start1.list, Key);
        form.show();
        // Ctrl+N moves from New Tab to Explain: both changes are stored on OK.
        editWith(form, start1.Explain, CtrlN);
        EXPECT_EQ(ActionShortCut(start1.Explain), CtrlN);
        EXPECT_EQ(ActionShortCut(start1.NewTab), 0);
        EXPECT_EQ(form.TreeMngr()->GetSelectedAction(), start1.Explain);
        form.OkButton->click();
    }
    EXPECT_EQ(storedNames(), QStringList({"actExplain", "actNewTab"}));
    EXPECT_EQ(store->ReadString(Key, "actNewTab", {}), "0");
    EXPECT_EQ(store->ReadString(Key, "actExplain", {}), QString::number(CtrlN));

    // The next start: a fresh store object, fresh actions, built-in set again.
    BuiltInShortcuts().clear();
    IOLStoragePtr again = std::make_shared<TRegStorage>();
    MainActions start2;
    ASSERT_TRUE(TOLShortcuts::LoadShortcuts(*again, start2.list, Key));
    EXPECT_EQ(ActionShortCut(start2.Explain), CtrlN);
    EXPECT_EQ(ActionShortCut(start2.NewTab), 0);
    EXPECT_EQ(ActionShortCut(start2.Run), F5);
    EXPECT_EQ(BuiltInShortcut("actNewTab"), CtrlN);   // recorded before applying
}

TEST_F(ShortcutListTest, ResetThenOkLeavesTheKeyEmpty)
{
    store->WriteString(Key, "actRun", QString::number(VK_F1 + 8));
    store->WriteString(Key, "actGone", QString::number(CtrlN));
    MainActions actions;
    TOLShortcuts::LoadShortcuts(*store, actions.list, Key);
    ASSERT_EQ(ActionShortCut(actions.Run), VK_F1 + 8);
    TShortcutListFormEx form;
    form.Setup(store, actions.list, Key);
    form.show();
    form.ResetButton->click();
    EXPECT_EQ(ActionShortCut(actions.Run), F5);
    form.OkButton->click();
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(ShortcutListTest, ClosingWithoutOkKeepsTheChangesButStoresNothing)
{
    MainActions actions;
    TOLShortcuts::LoadShortcuts(*store, actions.list, Key);
    TShortcutListFormEx form;
    form.Setup(store, actions.list, Key);
    form.show();
    form.TreeMngr()->SetSelectedAction(actions.Open);
    form.ClearShortcutButton->click();
    EXPECT_EQ(ActionShortCut(actions.Open), 0);
    form.reject();
    EXPECT_EQ(ActionShortCut(actions.Open), 0);
    EXPECT_FALSE(store->KeyExists(Key));
}

TEST_F(ShortcutListTest, MessagesForNoSelectionAndAnInvalidHotkey)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, "Please select an item from the list.")
        .AnswerMessage(mrOk, "Invalid Hotkey, please use Ctrl or Alt.");
    MainActions actions;
    TOLShortcuts::LoadShortcuts(*store, actions.list, Key);
    TShortcutListFormEx form;
    form.Setup(store, actions.list, Key);
    form.show();
    form.EditShortcutButton->click();
    editWith(form, actions.Explain, scShift | 'A');
    EXPECT_EQ(ActionShortCut(actions.Explain), 0);
    EXPECT_EQ(dialogs.Asked().size(), 2);
    EXPECT_EQ(dialogs.Asked()[0].Message().DlgType, mtInformation);
}

TEST_F(ShortcutListTest, ABusyLockAppliesAndStoresNothing)
{
    store->WriteString(Key, "actRun", QString::number(VK_F1 + 8));
    OLTest::HelperProcess holder({"lock", "OlvarinRegWrite", "0"});
    ASSERT_EQ(holder.nextLine(), "locked");
    MainActions actions;
    EXPECT_FALSE(TOLShortcuts::LoadShortcuts(*store, actions.list, Key, 200));
    EXPECT_EQ(ActionShortCut(actions.Run), F5);
    SetActionShortCut(actions.Open, 0);
    EXPECT_FALSE(TOLShortcuts::SaveShortcuts(*store, actions.list, Key, 200));
    EXPECT_EQ(storedNames(), QStringList{"actRun"});
    holder.send("release");
    EXPECT_EQ(holder.nextLine(), "released");
}

TEST_F(ShortcutListTest, ShowShortcutListStoresOnOk)
{
    MainActions actions;
    TOLShortcuts::LoadShortcuts(*store, actions.list, Key);
    SetActionShortCut(actions.Run, VK_F1 + 8);
    QString title;
    int rows = 0;
    OLTest::WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<TShortcutListFormEx *>(w);
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        rows = form->ShortcutsTree->model()->rowCount();
        form->OkButton->click();
    });
    TOLShortcuts::ShowShortcutList(store, actions.list, Key);
    EXPECT_EQ(title, "Keyboard Shortcuts");
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(store->ReadString(Key, "actRun", {}), QString::number(VK_F1 + 8));
}
