#include "tests/grid/EditGrid.h"

#include <QClipboard>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const TGridCoord &c, std::ostream *os);

namespace {

TLookupList ListOf(std::initializer_list<const char *> values)
{
    TLookupList list;
    for (const char *v : values)
        list.AddPair(QString::fromLatin1(v), QString::fromLatin1(v));
    return list;
}

TLookupList KeyListOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    TLookupList list;
    list.UseKeyAsData = true;
    for (const auto &p : pairs)
        list.AddPair(QString::fromLatin1(p.first), QString::fromLatin1(p.second));
    return list;
}

// Opens the editor on the current cell as F2 does.
void OpenEditorByKey(EditGrid &g)
{
    QTest::keyClick(&g, Qt::Key_F2);
    ASSERT_TRUE(g.EditorShown());
}

// An editing grid whose cell (col, 1) edits with a list of the given style.
void SetUpListCell(EditGrid &g, int col, TEditStyle style, const TLookupList &list)
{
    g.SetOptions(g.Options() | goEditing);
    g.styles[col] = style;
    g.lists[{col, 1}] = list;
}

// Shows the grid and opens the editor on one cell.
void EditCell(EditGrid &g, int col, int row)
{
    g.ShowFocused();
    g.SetCurrentCell(col, row, true, true);
    OpenEditorByKey(g);
}

TEST(InplaceEdit, PasteWithTheEditorAlwaysShownDropsTrailingLineBreaks)
{
    EditGrid g;
    g.SetOptions(g.Options() | goEditing | goAlwaysShowEditor);
    g.ShowFocused();
    ASSERT_TRUE(g.EditorShown());
    QGuiApplication::clipboard()->setText(QStringLiteral("abc\r\n"));
    QTest::keyClick(g.Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("abc"));
    EXPECT_EQ(g.cells[(std::pair{1, 1})], QStringLiteral("abc"));
}

TEST(InplaceEdit, RightLeavesTheTextOnlyAtItsEnd)
{
    EditGrid g;
    g.cells[{1, 1}] = QStringLiteral("abc");
    g.cells[{2, 1}] = QStringLiteral("xyz");
    g.SetOptions(g.Options() | goEditing | goAlwaysShowEditor);
    g.ShowFocused();
    ASSERT_TRUE(g.EditorShown());
    QTest::keyClick(g.Editor(), Qt::Key_F2);   // caret to the end, nothing selected
    QTest::keyClick(g.Editor(), Qt::Key_Left);
    EXPECT_EQ(g.Editor()->cursorPosition(), 2);
    QTest::keyClick(g.Editor(), Qt::Key_Right);
    EXPECT_EQ(g.Editor()->cursorPosition(), 3);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
    QTest::keyClick(g.Editor(), Qt::Key_Right);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 1}));
    ASSERT_TRUE(g.EditorShown());
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("xyz"));
    // With all text selected (as after loading) Left leaves at once.
    QTest::keyClick(g.Editor(), Qt::Key_Left);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
}

TEST(InplaceEdit, RightAtTheEndMovesAlsoWithoutAnAlwaysShownEditor)
{
    EditGrid g;
    g.SetOptions(g.Options() | goEditing);
    g.cells[{1, 1}] = QStringLiteral("abc");
    g.ShowFocused();
    OpenEditorByKey(g);
    QTest::keyClick(g.Editor(), Qt::Key_Right);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 1}));
    EXPECT_FALSE(g.EditorShown());
    EXPECT_EQ(g.cells[(std::pair{1, 1})], QStringLiteral("abc"));
}

TEST(InplaceEdit, AMaxLengthOfMinusOneRefusesEveryChange)
{
    EditGrid g;
    g.maxLength = -1;
    g.SetOptions(g.Options() | goEditing);
    g.cells[{1, 1}] = QStringLiteral("abc");
    g.ShowFocused();
    OpenEditorByKey(g);
    g.sets.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {Qt::Key_X, Qt::NoModifier},        {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_V, Qt::ControlModifier},   {Qt::Key_X, Qt::ControlModifier},    {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Z, Qt::ControlModifier},   {Qt::Key_Space, Qt::NoModifier},
    };
    for (const Key &k : keys) {
        QTest::keyClick(g.Editor(), k.key, k.modifiers);
        QTest::keyClick(g.Editor(), Qt::Key_Home);
        QTest::keyClick(g.Editor(), Qt::Key_Delete);
        EXPECT_EQ(g.Editor()->text(), QStringLiteral("abc")) << k.key;
    }
    EXPECT_TRUE(g.sets.empty());
    // Moving the caret is no change.
    QTest::keyClick(g.Editor(), Qt::Key_End);
    EXPECT_EQ(g.Editor()->cursorPosition(), 3);
}

TEST(InplaceEdit, PickListIsAtMostTwentyRowsHigh)
{
    EditGrid g;
    g.SetOptions(g.Options() | goEditing);
    g.styles[1] = esPickList;
    TLookupList many;
    for (int i = 1; i <= 25; ++i)
        many.AddPair(QString::number(i), QStringLiteral("Entry %1").arg(i));
    g.lists[{1, 1}] = many;
    g.lists[{1, 2}] = ListOf({"one", "two", "three"});
    g.ShowFocused();

    OpenEditorByKey(g);
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    TPopupListbox *list = g.Editor()->PickList();
    ASSERT_TRUE(g.Editor()->ListVisible());
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 25);
    const int itemHeight = list->sizeHintForRow(0);
    EXPECT_EQ(list->height(), 20 * itemHeight + 4);
    EXPECT_TRUE(g.Editor()->hasFocus() || !g.Editor()->window()->isActiveWindow());
    QTest::keyClick(g.Editor(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // Down (the list closed) leaves the cell; the next cell's list is its own.
    QTest::keyClick(g.Editor(), Qt::Key_Down);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 2}));
    OpenEditorByKey(g);
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->height(), 3 * itemHeight + 4);
    // DropDownRows applies only when the list has at least that many entries.
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    g.Editor()->SetDropDownRows(5);
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    EXPECT_EQ(list->height(), 3 * itemHeight + 4);
}

TEST(InplaceEdit, AKeyListShowsValueAndKeyAndStoresTheKey)
{
    EditGrid g;
    g.SetOptions(g.Options() | goEditing | goTabs);
    g.styles[2] = esPickList;
    g.lists[{2, 1}] = KeyListOf({{"R", "Red"}, {"G", "Green"}});
    EditCell(g, 2, 1);
    QTest::keyClick(g.Editor(), Qt::Key_Down, Qt::AltModifier);
    TPopupListbox *list = g.Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Red [R]"));
    EXPECT_EQ(list->currentRow(), -1);   // an empty cell selects nothing
    list->setCurrentRow(0);
    g.sets.clear();
    QTest::keyClick(g.Editor(), Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("R"));
    ASSERT_EQ(g.sets.size(), 1u);
    EXPECT_EQ(g.sets[0].value, QStringLiteral("R"));
    EXPECT_EQ(g.sets[0].index, 0);
    // Opened again, the list finds the stored key.
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    EXPECT_EQ(list->currentRow(), 0);
    list->setCurrentRow(1);
    QTest::keyClick(g.Editor(), Qt::Key_Tab);   // with goTabs, Tab closes the list and accepts
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("G"));
    EXPECT_EQ(g.sets.back().index, 1);
}

TEST(InplaceEdit, DoubleClickCyclesThroughThePickList)
{
    EditGrid g;
    SetUpListCell(g, 1, esPickList, ListOf({"A", "B", "C"}));
    EditCell(g, 1, 1);
    const QStringList expected = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")};
    for (int i = 0; i < expected.size(); ++i) {
        QTest::mouseDClick(g.Editor(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(g.Editor()->text(), expected[i]) << i;
        EXPECT_EQ(g.sets.back().value, expected[i]) << i;
        EXPECT_EQ(g.sets.back().index, i % 3) << i;
    }
    EXPECT_EQ(g.dblClicks, 0);   // the pick list took the double clicks
}

TEST(InplaceEdit, ClickingAnEntryPicksIt)
{
    EditGrid g;
    SetUpListCell(g, 1, esPickList, ListOf({"A", "B", "C"}));
    EditCell(g, 1, 1);
    // The drop-down button sits at the editor's right edge.
    QTest::mouseClick(g.Editor(), Qt::LeftButton, {}, QPoint(g.Editor()->width() - 3, g.Editor()->height() / 2));
    TPopupListbox *list = g.Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("C"));
    EXPECT_EQ(g.sets.back().index, 2);
}

TEST(InplaceEdit, TypingInAnOpenListSearchesFromTheStart)
{
    EditGrid g;
    SetUpListCell(g, 1, esPickList, ListOf({"Apple", "Abacus", "Banana", "Abc"}));
    g.ShowFocused();
    qint64 now = 100000;
    const auto savedClock = TPopupListbox::TickSource;
    TPopupListbox::TickSource = [&] { return now; };
    OpenEditorByKey(g);
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    TPopupListbox *list = g.Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(g.Editor(), Qt::Key_A);
    EXPECT_EQ(list->currentRow(), 0);
    now += 1500;
    QTest::keyClick(g.Editor(), Qt::Key_B);
    EXPECT_EQ(list->SearchText(), QStringLiteral("ab"));
    EXPECT_EQ(list->currentRow(), 1);
    now += 2001;   // a pause of more than 2 seconds starts again
    QTest::keyClick(g.Editor(), Qt::Key_B);
    EXPECT_EQ(list->SearchText(), QStringLiteral("b"));
    EXPECT_EQ(list->currentRow(), 2);
    // The editor's text is untouched until a pick.
    EXPECT_EQ(g.Editor()->text(), QString());
    QTest::keyClick(g.Editor(), Qt::Key_Return);
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("Banana"));
    TPopupListbox::TickSource = savedClock;
}

TEST(InplaceEdit, AForcedListStoresAnEntryForWhateverIsTyped)
{
    EditGrid g;
    SetUpListCell(g, 3, esPickListForce, ListOf({"Blue", "Green", "Grey"}));
    EditCell(g, 3, 1);
    QTest::keyClicks(g.Editor(), QStringLiteral("gr"));
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("gr"));
    EXPECT_EQ(g.sets.back().value, QStringLiteral("Green"));
    QTest::keyClick(g.Editor(), Qt::Key_Backspace);
    QTest::keyClick(g.Editor(), Qt::Key_Backspace);
    QTest::keyClicks(g.Editor(), QStringLiteral("x"));
    EXPECT_EQ(g.sets.back().value, QStringLiteral("Blue"));
    // Closing the editor stores the forced entry too.
    QTest::keyClick(g.Editor(), Qt::Key_Return);
    EXPECT_EQ(g.cells[(std::pair{3, 1})], QStringLiteral("Blue"));
}

TEST(InplaceEdit, AForcedKeyListStoresTheKey)
{
    EditGrid g;
    SetUpListCell(g, 3, esPickListForce, KeyListOf({{"B", "Blue"}, {"G", "Green"}}));
    EditCell(g, 3, 1);
    QTest::keyClicks(g.Editor(), QStringLiteral("gr"));
    EXPECT_EQ(g.sets.back().value, QStringLiteral("G"));
    EXPECT_EQ(g.sets.back().index, 1);
    QTest::keyClick(g.Editor(), Qt::Key_Backspace);
    QTest::keyClick(g.Editor(), Qt::Key_Backspace);
    QTest::keyClicks(g.Editor(), QStringLiteral("b"));   // a key typed as it is stored
    EXPECT_EQ(g.sets.back().value, QStringLiteral("B"));
    EXPECT_EQ(g.sets.back().index, 0);
}

TEST(InplaceEdit, TypingIntoAPickListCellEntersTheLetter)
{
    EditGrid g;
    SetUpListCell(g, 1, esPickList, ListOf({"quick", "slow"}));
    g.ShowFocused();
    QTest::keyClick(&g, Qt::Key_Q);
    QApplication::processEvents();
    ASSERT_TRUE(g.EditorShown());
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("q"));
    EXPECT_FALSE(g.Editor()->ListVisible());
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    EXPECT_TRUE(g.Editor()->ListVisible());
    EXPECT_EQ(g.Editor()->PickList()->currentRow(), -1);   // "q" is no entry
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    EXPECT_FALSE(g.Editor()->ListVisible());
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("q"));
}

TEST(InplaceEdit, EllipsisButtonReportsClicks)
{
    EditGrid g;
    g.SetOptions(g.Options() | goEditing);
    g.styles[1] = esEllipsis;
    g.ShowFocused();
    OpenEditorByKey(g);
    int clicks = 0;
    g.Editor()->OnEditButtonClick = [&](TCustomGridEx *sender) {
        EXPECT_EQ(sender, &g);
        ++clicks;
    };
    QTest::keyClick(g.Editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    const QPoint button(g.Editor()->width() - 3, g.Editor()->height() / 2);
    QTest::mouseClick(g.Editor(), Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(g.Editor(), Qt::Key_F2);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(g.EditorShown());
}

TEST(InplaceEdit, TabInTheEditorMovesToTheNextCell)
{
    EditGrid g;
    g.cells[{2, 1}] = QStringLiteral("next");
    g.SetOptions(g.Options() | goEditing | goTabs | goAlwaysShowEditor);
    g.ShowFocused();
    ASSERT_TRUE(g.EditorShown());
    QTest::keyClick(g.Editor(), Qt::Key_Tab);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 1}));
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("next"));
    QTest::keyClick(g.Editor(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
}

TEST(InplaceEdit, ScrollingKeepsTheEditorOnItsCell)
{
    EditGrid g;
    g.SetRowCount(100);
    g.SetOptions(g.Options() | goEditing);
    g.ShowFocused();
    g.SetCurrentCell(1, 5, true, true);
    OpenEditorByKey(g);
    EXPECT_TRUE(g.Editor()->PosEqual(g.CellRect(1, 5)));
    g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g.TopRow(), 2);
    EXPECT_TRUE(g.Editor()->PosEqual(g.CellRect(1, 5)));
    g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_FALSE(g.Editor()->isVisible());   // its cell scrolled away
    EXPECT_TRUE(g.EditorMode());
}

} // namespace
