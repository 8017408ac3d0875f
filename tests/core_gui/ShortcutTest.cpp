#include "core/gui/ActionListHelper.h"
#include "core/gui/ShortcutCodes.h"
#include "core/gui/ShortcutEditFrm.h"
#include "core/gui/ShortcutUtils.h"
#include "tests/core_gui/TestActions.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr TShortCut Ctrl(char c) { return scCtrl | TShortCut(c); }
constexpr TShortCut VK_DELETE = 0x2E;
constexpr TShortCut VK_F(int n) { return TShortCut(VK_F1 + n - 1); }

using Actions = OLTest::TestActions;

} // namespace

TEST(ShortcutCodes, StoredCodesConvertToQtKeysAndBack)
{
    const struct
    {
        TShortCut code;
        const char *text;
    } rows[] = {
        {16462, "Ctrl+N"},
        {Ctrl('A') | scShift, "Ctrl+Shift+A"},
        {TShortCut(VK_F(5)) | scCtrl | scShift, "Ctrl+Shift+F5"},
        {VK_F(24), "F24"},
        {VK_DELETE, "Del"},
        {0x2D | scAlt, "Alt+Ins"},
        {0x24, "Home"},
        {0x21, "PgUp"},
        {0x28 | scShift, "Shift+Down"},
        {0x0D | scCtrl, "Ctrl+Return"},
        {0x1B, "Esc"},
        {0x09 | scShift, "Shift+Tab"},
        {0x20 | scCtrl, "Ctrl+Space"},
        {0x08 | scAlt, "Alt+Backspace"},
        {0x30 | scCtrl, "Ctrl+0"},
        {0x65 | scCtrl, "Ctrl+Num+5"},
        {0x6B | scCtrl, "Ctrl+Num++"},
        {0xBB | scCtrl, "Ctrl+="},
        {0xBD | scCtrl, "Ctrl+-"},
        {0xBF | scCtrl, "Ctrl+/"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(ShortCutToText(r.code), r.text) << r.code;
        EXPECT_EQ(KeySequenceToShortCut(QKeySequence::fromString(r.text, QKeySequence::PortableText)),
                  r.code)
            << r.text;
    }
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_EQ(ShortCutToText(0x07 | scCtrl), "");   // no key of that code
    // Shifted characters are their key; Meta and unknown keys have no code.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence("Ctrl++")), 0xBB | scCtrl);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence("Ctrl+Shift+:")), 0xBA | scCtrl | scShift);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence("Meta+A")), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_VolumeUp)), 0);
    // Only the first combination of a sequence counts.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence("Ctrl+K, Ctrl+D")), Ctrl('K'));
}

TEST(ShortcutCodes, IsValidShortcutTable)
{
    const struct
    {
        TShortCut code;
        bool valid;
    } rows[] = {
        {0, true},
        {VK_F(5), true},
        {TShortCut('A'), false},
        {TShortCut('A') | scShift, false},
        {Ctrl('A'), true},
        {TShortCut('A') | scAlt | scShift, true},
        {VK_F(24) | scShift, true},
        {VK_DELETE, false},
        {VK_DELETE | scShift, false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(IsValidShortcut(r.code), r.valid) << r.code;
}

TEST(Shortcuts, DisplayTextFindAndAssign)
{
    Actions a;
    QAction *newTab = a.add("actNewTab", "File", "&New Tab", Ctrl('N'));
    QAction *saveAll = a.add("actSaveAll", "File", "Save && Close &All");
    EXPECT_EQ(ActionDisplayText(saveAll), "File | Save & Close All");
    EXPECT_EQ(ActionDisplayText(nullptr), "");
    EXPECT_EQ(FindActionByShortcut(a.list, Ctrl('N')), newTab);
    EXPECT_EQ(FindActionByShortcut(a.list, 0), nullptr);

    AssignShortcut(a.list, saveAll, Ctrl('N'));
    EXPECT_EQ(ActionShortCut(saveAll), Ctrl('N'));
    EXPECT_EQ(ActionShortCut(newTab), 0);
}

TEST(Shortcuts, SplitShortcutTextTable)
{
    const struct
    {
        const char *text, *key, *modifiers;
    } rows[] = {
        {"Ctrl+Shift+F5", "F5", "Ctrl+Shift+"},
        {"Del", "Del", ""},
        {"Ctrl++", "+", "Ctrl+"},
        {"+", "+", ""},
        {"Ctrl+Num+5", "5", "Ctrl+Num+"},
        {"", "", ""},
    };
    for (const auto &r : rows) {
        QString key, mods;
        SplitShortcutText(r.text, key, mods);
        EXPECT_EQ(key, r.key) << r.text;
        EXPECT_EQ(mods, r.modifiers) << r.text;
    }
}

TEST(Shortcuts, ShortcutColumnSortsLettersThenFunctionKeysThenNamedKeysThenNone)
{
    Actions a;
    QAction *none = a.add("a1", "Edit", "None");
    QAction *del = a.add("a2", "Edit", "Del", VK_DELETE | scCtrl);
    QAction *f10 = a.add("a3", "Edit", "F10", VK_F(10));
    QAction *f2 = a.add("a4", "Edit", "F2", VK_F(2));
    QAction *letter = a.add("a5", "Edit", "A", Ctrl('A'));
    QAction *shiftF2 = a.add("a6", "Edit", "Shift F2", VK_F(2) | scShift);
    const std::vector<QAction *> expected{letter, f2, shiftF2, f10, del, none};
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_TRUE(TShortcutTreeManager::Less(expected[i], expected[i + 1], 1))
            << ShortcutSortKey(expected[i]).toStdString() << " < "
            << ShortcutSortKey(expected[i + 1]).toStdString();
    EXPECT_EQ(ShortcutSortKey(f2), "zzz02");
    EXPECT_EQ(ShortcutSortKey(shiftF2), "zzz02 (Shift+)");
    EXPECT_EQ(ShortcutSortKey(none), "~~~");
}

TEST(Shortcuts, MenuCategorySortKeyIgnoresCase)
{
    EXPECT_EQ(MenuCategorySortKey("file"), "AA");
    EXPECT_EQ(MenuCategorySortKey("DATAGRID"), "DE");
    EXPECT_EQ(MenuCategorySortKey("Help"), "JJ");
    EXPECT_EQ(MenuCategorySortKey("Macros"), "ZZ");
}

class ShortcutStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { BuiltInShortcuts().clear(); }
    void TearDown() override { BuiltInShortcuts().clear(); }
};

TEST_F(ShortcutStoreTest, OnlyDifferencesFromTheBuiltInSetAreStoredAndApplyBack)
{
    Actions a;
    QAction *newTab = a.add("actNewTab", "File", "New Tab", Ctrl('N'));
    QAction *run = a.add("actRun", "Script", "Run", VK_F(5));
    QAction *find = a.add("actFind", "Edit", "Find", Ctrl('F'));
    RecordBuiltInShortcuts(a.list);
    SetActionShortCut(newTab, 0);   // removed
    SetActionShortCut(run, VK_F(9));   // changed
    SetActionShortCut(find, Ctrl('G'));
    SetActionShortCut(find, Ctrl('F'));   // back to the built-in one

    const auto diffs = ShortcutDifferences(a.list);
    ASSERT_EQ(diffs.size(), 2);
    EXPECT_EQ(diffs[0], (QPair<QString, QString>("actNewTab", "0")));
    EXPECT_EQ(diffs[1], (QPair<QString, QString>("actRun", QString::number(VK_F(9)))));

    // A second start: fresh actions with their designed shortcuts.
    Actions b;
    QAction *newTab2 = b.add("actNewTab", "File", "New Tab", Ctrl('N'));
    QAction *run2 = b.add("actRun", "Script", "Run", VK_F(5));
    QAction *find2 = b.add("actFind", "Edit", "Find", Ctrl('F'));
    QAction *exec2 = b.add("actExec", "Script", "Exec", VK_F(8));
    QAction *open2 = b.add("actOpen", "File", "Open", Ctrl('O'));
    QHash<QString, QString> stored;
    for (const auto &[name, value] : diffs)
        stored.insert(name.toUpper(), value);   // the stores ignore letter case
    stored.insert("actFind", "abc");   // not a number: unchanged
    stored.insert("actExec", "65");   // plain A: not valid, unchanged
    stored.insert("actOpen", "");   // empty: removed
    stored.insert("actGone", "16462");   // no such action
    ApplyStoredShortcuts(b.list, stored);
    EXPECT_EQ(ActionShortCut(newTab2), 0);
    EXPECT_EQ(ActionShortCut(run2), VK_F(9));
    EXPECT_EQ(ActionShortCut(find2), Ctrl('F'));
    EXPECT_EQ(ActionShortCut(exec2), VK_F(8));
    EXPECT_EQ(ActionShortCut(open2), 0);
}

TEST_F(ShortcutStoreTest, ResetRestoresTheBuiltInSetSoNothingIsStored)
{
    Actions a;
    QAction *newTab = a.add("actNewTab", "File", "New Tab", Ctrl('N'));
    QAction *unnamed = a.add("", "File", "Unnamed", Ctrl('U'));
    RecordBuiltInShortcuts(a.list);
    SetActionShortCut(newTab, Ctrl('T'));
    SetActionShortCut(unnamed, Ctrl('W'));
    ResetShortcuts(a.list);
    EXPECT_EQ(ActionShortCut(newTab), Ctrl('N'));
    EXPECT_EQ(ActionShortCut(unnamed), Ctrl('W'));   // not in the built-in set
    EXPECT_TRUE(ShortcutDifferences(a.list).isEmpty());
    // The built-in set is recorded once.
    RecordBuiltInShortcuts(a.list);
    EXPECT_EQ(BuiltInShortcut("actNewTab"), Ctrl('N'));
}

TEST(ShortcutTree, RefreshViewHidesCategoriesSortsAndKeepsTheSelection)
{
    Actions a;
    a.add("h1", "Help", "About");
    QAction *save = a.add("f2", "File", "&Save", Ctrl('S'));
    a.add("x1", "focus", "Editor");
    a.add("x2", "DATAGRID", "Next Row");
    a.add("x3", "Favorites", "Scripts");
    a.add("e1", "Edit", "Copy", Ctrl('C'));
    a.add("f1", "File", "Open", Ctrl('O'));
    a.add("z1", "Macros", "Play", VK_F(2));
    QTreeView tree;
    TShortcutTreeManager mgr(nullptr, &tree, a.list);
    mgr.RefreshView(true);

    auto rows = [&] {
        QStringList texts;
        for (int r = 0; r < tree.model()->rowCount(); ++r)
            texts.append(tree.model()->index(r, 0).data().toString());
        return texts;
    };
    EXPECT_EQ(rows(), QStringList({"File | Open", "File | Save", "Edit | Copy", "Help | About",
                                   "Macros | Play"}));
    EXPECT_EQ(tree.model()->index(1, 1).data().toString(), "Ctrl+S");
    EXPECT_EQ(mgr.GetSelectedAction(), nullptr);

    mgr.SetSelectedAction(save);
    // A click on the Shortcut header sorts by it, a second one flips it.
    tree.show();
    QHeaderView *h = tree.header();
    const QPoint shortcutHeader(h->sectionViewportPosition(1) + 5, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, shortcutHeader);
    EXPECT_EQ(rows(), QStringList({"Edit | Copy", "File | Open", "File | Save", "Macros | Play",
                                   "Help | About"}));
    EXPECT_EQ(mgr.GetSelectedAction(), save);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, shortcutHeader);
    EXPECT_EQ(rows().first(), "Help | About");
    EXPECT_EQ(mgr.GetSelectedAction(), save);
}

TEST(ShortcutEditor, LabelSaysUnassignedInvalidOrTakenByWhom)
{
    Actions a;
    QAction *run = a.add("actRun", "Script", "&Run", VK_F(5));
    a.add("actNewTab", "File", "New Tab", Ctrl('N'));
    TShortcutEditForm form;
    form.ActionList = a.list;
    form.ActionItem = run;
    form.Setup();
    EXPECT_EQ(form.CommandCaptionLabel->text(), "Script | Run");
    // The edited action's own shortcut counts as taken.
    EXPECT_EQ(form.AssignedLabel->text(), "Shortcut already used for Script | Run");

    form.SetShortcut(0);
    EXPECT_EQ(form.AssignedLabel->text(), "Unassigned");
    form.SetShortcut(TShortCut('A') | scShift);
    EXPECT_EQ(form.AssignedLabel->text(),
              "Invalid Hotkey.  Hotkey must be a function key or include Ctrl or Alt.");
    form.SetShortcut(Ctrl('N'));
    EXPECT_EQ(form.AssignedLabel->text(), "Shortcut already used for File | New Tab");

    // Keys typed into the editor: a second combination replaces the first.
    form.show();
    form.CommandHotKey->setFocus();
    form.CommandHotKey->clear();
    QTest::keyClick(form.CommandHotKey, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(form.CommandHotKey, Qt::Key_F7);
    EXPECT_EQ(form.Shortcut(), VK_F(7));
    EXPECT_EQ(form.AssignedLabel->text(), "Unassigned");
}
