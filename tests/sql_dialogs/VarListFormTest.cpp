/*
 * Checks the dialog that asks for the values of substitution variables, and the string grid it
 * shows them in. For a statement, the variable manager parses a script, the form lists the
 * variables and previews the result, and accepting it writes the final text and the values back to
 * the manager. In define mode the same form edits the whole set of defined variables. The manager
 * has to be filled before the mode is set, as that call builds the rows. Grid calls take column
 * before row, and row 0 is the header.
 */
#include "sql/editor/VarListFrm.h"

#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "sql/editor/OStringGrid.h"
#include "sql/vars/VarMgr.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

QStringList column(const TOStringGrid &grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid.RowCount(); ++r)
        out.append(grid.Cells(col, r));
    return out;
}

// Follows the order of the cache list, which is by name and not by insertion: zeta comes last even
// when it was added first.
QStringList defined(const TVarManager &vars)
{
    QStringList out;
    for (int i = 0; i < vars.VarCacheList.Count(); ++i)
        out.append(vars.VarCacheList.Object(i)->FName + "=" + vars.VarCacheList.Object(i)->FValue);
    return out;
}

// Shows the form active with the grid focused, as the query tab opens it.
void showFocused(TVarListForm &form)
{
    // Events are processed at the end so that the focus has settled before a test sends keys. A
    // window that is not exposed only gives a warning, as press() relies on the form's own focus
    // widget.
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form))
        qWarning("form not exposed");
    QApplication::processEvents();
}

// A key to the widget that has the form's focus (the window need not be active).
void press(QWidget &form, int key)
{
    // Looked up anew for each key, since typing may have moved the focus from the grid to a cell
    // editor.
    QWidget *target = form.focusWidget();
    ASSERT_TRUE(target);
    QTest::keyClick(target, Qt::Key(key));
    QApplication::processEvents();
}

// ---------------------------------------------------------------- statement mode

// One row per name (letter case ignored), the preview after every edit, and
// on OK every occurrence replaced, "&&" names defined and the values
// remembered for the next prompt of the tab.
TEST(VarListForm, StatementPromptsPreviewAndRemembersValues)
{
    TVarManager vars;
    vars.MakeVarsFromScript("select &a, &&b, &a, &A from t");
    TVarListForm form;
    form.SetStatementSubstitutionMode(&vars);
    EXPECT_EQ(form.windowTitle(), "Substitution Variables");
    EXPECT_FALSE(form.DefineEditMode());
    // &A gets no row of its own; it shares the one of &a, the first spelling found.
    EXPECT_EQ(column(*form.VarGrid, 0), QStringList({"Variable Name  ", "&a: ", "&&b: "}));
    EXPECT_EQ(column(*form.VarGrid, 1), QStringList({"Value to use", "", ""}));
    EXPECT_EQ(form.Memo1->toPlainText(), "select &a, &&b, &a, &A from t");
    EXPECT_EQ(form.Memo2->toPlainText(), "select &a, &&b, &a, &A from t");
    EXPECT_TRUE(form.EditPanel->isHidden());
    EXPECT_FALSE(form.SamplePanel->isHidden());
    // The table's own rows leave out the header, so item row 0 is grid row 1: the cell "&a: ",
    // whose name must not be edited.
    EXPECT_FALSE(form.VarGrid->item(0, 0)->flags() & Qt::ItemIsEditable);

    // Setting a cell refreshes the preview at once. Variables without a value yet become empty
    // text, which leaves only the blanks around &&b and &A.
    form.VarGrid->SetCells(1, 1, "1");
    // The preview follows the name as written; &A joins on OK.
    EXPECT_EQ(form.Memo2->toPlainText(), "select 1, , 1,  from t");
    form.VarGrid->SetCells(1, 2, "'two'");
    EXPECT_EQ(form.Memo2->toPlainText(), "select 1, 'two', 1,  from t");
    EXPECT_EQ(form.Memo1->toPlainText(), "select &a, &&b, &a, &A from t");

    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(vars.AfterText, "select 1, 'two', 1, 1 from t");
    EXPECT_EQ(defined(vars), QStringList({"b='two'"}));

    // The next statement of the tab: the defined b is no prompt any more, a
    // is pre-filled.
    vars.MakeVarsFromScript("update t set x = &a where y = &&b and z = &c");
    TVarListForm next;
    next.SetStatementSubstitutionMode(&vars);
    EXPECT_EQ(column(*next.VarGrid, 0), QStringList({"Variable Name  ", "&a: ", "&c: "}));
    EXPECT_EQ(column(*next.VarGrid, 1), QStringList({"Value to use", "1", ""}));
    next.VarGrid->SetCells(1, 2, "3");
    next.reject();
    // The 3 typed for c is lost with the cancelled dialog, as a remembered value and as a defined
    // one.
    EXPECT_EQ(vars.VarCachePromptList.filter("c=").size(), 0);
    EXPECT_EQ(defined(vars), QStringList({"b='two'"}));
}

TEST(VarListForm, HiddenSampleHalvesTheDialog)
{
    auto store = std::make_shared<TRegStorage>();
    const QString key = QStringLiteral("\\Software\\OlvarinTest\\VarListForm");
    store->DeleteKey(key);
    auto handler = std::make_unique<TAppOptionHandler>(store, key, QStringLiteral("Options"));
    handler->SetupOptions();
    handler->SetOption(QStringLiteral("HideBeforeAfterSQL"), true);
    // The handler is global, so the previous one is kept and put back at the end. The option has
    // to be set before the mode call below, which hides the panel and halves the height.
    auto previous = SetAppOptionHandler(std::move(handler));

    TVarManager vars;
    vars.MakeVarsFromScript("select &a from t");
    TVarListForm form;
    const int height = form.height();
    form.SetStatementSubstitutionMode(&vars);
    EXPECT_TRUE(form.SamplePanel->isHidden());
    EXPECT_EQ(form.height(), height / 2);

    SetAppOptionHandler(std::move(previous));
    store->DeleteKey(key);
}

// Enter moves to the next column, then to the next row's value; on the last
// cell it confirms the dialog. Escape cancels.
TEST(VarListForm, EnterWalksTheValuesAndConfirmsOnTheLastCell)
{
    TVarManager vars;
    vars.MakeVarsFromScript("select &a, &b from t");
    TVarListForm form;
    form.SetStatementSubstitutionMode(&vars);
    showFocused(form);
    EXPECT_EQ(form.VarGrid->Col(), 1);
    EXPECT_EQ(form.VarGrid->Row(), 1);
    QTest::keyClicks(form.focusWidget(), "x");
    // Column 1 is the last, so Enter goes on to row 2 and skips the name column there.
    press(form, Qt::Key_Return);
    EXPECT_EQ(form.VarGrid->Col(), 1);
    EXPECT_EQ(form.VarGrid->Row(), 2);
    EXPECT_EQ(form.VarGrid->Cells(1, 1), "x");
    QTest::keyClicks(form.focusWidget(), "y");
    press(form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(vars.AfterText, "select x, y from t");

    // Tab on the last cell leaves the grid and puts the current cell back on
    // the first value.
    TVarListForm tabbed;
    vars.MakeVarsFromScript("select &a, &b from t");
    tabbed.SetStatementSubstitutionMode(&vars);
    showFocused(tabbed);
    tabbed.VarGrid->SetCurrent(1, 2);
    press(tabbed, Qt::Key_Tab);
    EXPECT_EQ(tabbed.VarGrid->Row(), 1);
    EXPECT_EQ(tabbed.VarGrid->Col(), 1);
    EXPECT_FALSE(tabbed.VarGrid->isAncestorOf(tabbed.focusWidget()));
    EXPECT_NE(tabbed.focusWidget(), tabbed.VarGrid);
    EXPECT_TRUE(tabbed.isVisible());

    TVarListForm cancelled;
    vars.MakeVarsFromScript("select &a from t");
    cancelled.SetStatementSubstitutionMode(&vars);
    showFocused(cancelled);
    press(cancelled, Qt::Key_Escape);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

// ---------------------------------------------------------------- define mode

TEST(VarListForm, DefineModeEditsTheWholeSetOfDefinedVariables)
{
    TVarManager vars;
    vars.AddCacheVar("zeta", "26");
    vars.AddCacheVar("alpha", "1");
    TVarListForm form;
    form.SetDefineEditorMode(&vars);
    EXPECT_TRUE(form.DefineEditMode());
    EXPECT_TRUE(form.SamplePanel->isHidden());
    EXPECT_FALSE(form.EditPanel->isHidden());
    EXPECT_EQ(column(*form.VarGrid, 0), QStringList({"", "1", "2"}));
    EXPECT_EQ(column(*form.VarGrid, 1), QStringList({"Name", "alpha", "zeta"}));
    EXPECT_EQ(column(*form.VarGrid, 2), QStringList({"Value", "1", "26"}));

    // The button removes the current row; the rows after it move up and are numbered afresh, so
    // zeta becomes 1.
    form.VarGrid->SetCurrent(1, 1);
    form.DeleteVariableButton->click();
    EXPECT_EQ(column(*form.VarGrid, 0), QStringList({"", "1"}));
    EXPECT_EQ(column(*form.VarGrid, 1), QStringList({"Name", "zeta"}));
    form.NewVariableButton->click();
    EXPECT_EQ(column(*form.VarGrid, 0), QStringList({"", "1", "2"}));
    EXPECT_EQ(form.VarGrid->Row(), 2);
    EXPECT_EQ(form.VarGrid->Col(), 1);
    form.VarGrid->SetCells(1, 2, "beta");
    form.VarGrid->SetCells(2, 2, "b");
    form.NewVariableButton->click();   // a row without a name defines nothing
    form.accept();
    // Accepting replaces the whole set: the deleted alpha is gone, the nameless third row is
    // dropped and beta is sorted before zeta.
    EXPECT_EQ(defined(vars), QStringList({"beta=b", "zeta=26"}));
}

TEST(VarListForm, TheLastRowIsEmptiedNotRemovedAndEmptyNamesClearAll)
{
    TVarManager none;
    TVarListForm empty;
    empty.SetDefineEditorMode(&none);
    EXPECT_EQ(column(*empty.VarGrid, 0), QStringList({"", "1"}));
    EXPECT_EQ(column(*empty.VarGrid, 1), QStringList({"Name", ""}));

    TVarManager vars;
    vars.AddCacheVar("only", "1");
    TVarListForm form;
    form.SetDefineEditorMode(&vars);
    form.VarGrid->SetCurrent(2, 1);
    form.DeleteVariableButton->click();
    EXPECT_EQ(column(*form.VarGrid, 0), QStringList({"", "1"}));
    EXPECT_EQ(column(*form.VarGrid, 1), QStringList({"Name", ""}));
    EXPECT_EQ(column(*form.VarGrid, 2), QStringList({"Value", ""}));
    form.accept();
    EXPECT_EQ(defined(vars), QStringList());
}

// ---------------------------------------------------------------- the string grid

TEST(OStringGrid, CopiesTheSelectionUpToTheClipboardLimit)
{
    TOStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetCells(1, 0, "N");
    grid.SetCells(2, 0, "V");
    grid.SetCells(1, 1, "a");
    grid.SetCells(2, 1, "1");
    grid.SetCells(1, 2, "b");
    grid.SetCells(2, 2, "2");
    // The range is top, left, bottom, right and counts table rows, which leave out the header:
    // rows 0 to 1 are grid rows 1 and 2, with columns 1 and 2.
    grid.setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
    // The second argument adds the titles, though they lie outside the selection. The last line
    // ends with "\r\n" as well.
    EXPECT_EQ(grid.CopyText(false, true), "N\tV\r\na\t1\r\nb\t2\r\n");
    EXPECT_EQ(grid.CopyText(false, false), "a\t1\r\nb\t2\r\n");
    EXPECT_EQ(grid.CopyText(true, true), "N\tV\r\na\t1\r\nb\t2\r\n");

    // One character short of the limit with its line end copies; one more
    // refuses the whole copy with a message and leaves the clipboard alone.
    OLTest::ScriptedDialogs dialogs;
    QApplication::clipboard()->setText("before");
    // With a limit of L, the first line has L - 10 characters plus a tab, a digit and two for the
    // line end, which is L - 6. The second line adds 5, so the total is L - 1.
    grid.SetCells(1, 1, QString(TOStringGrid::ClipboardLimit - 10, QChar('x')));
    EXPECT_TRUE(grid.CopyToClipboard(false, false));
    // Eight characters in place of one bring the total to L + 6.
    grid.SetCells(2, 2, "23456789");
    dialogs.AnswerMessage(mrOk, "There is too much text to fit into the clipboard.  Please select a smaller area");
    QApplication::clipboard()->setText("before");
    EXPECT_FALSE(grid.CopyToClipboard(false, false));
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST(OStringGrid, AlignmentLettersAndSizing)
{
    TOStringGrid grid;
    grid.SetColCount(3);
    grid.SetAlignString("c");
    EXPECT_EQ(grid.AlignString(), "C");
    // Column 1 had no letter yet and is filled with L, so that "C" becomes "CLR".
    grid.SetColAlignment(2, 'r');
    EXPECT_EQ(grid.AlignString(), "CLR");
    grid.SetColAlignment(5, 'C');
    EXPECT_EQ(grid.AlignString(), "CLR");
    // Column -1 resets the alignments to right for column 0 and left for the others; the C passed
    // here is not used.
    grid.SetColAlignment(-1, 'C');
    EXPECT_EQ(grid.AlignString(), "RLL");
    EXPECT_EQ(grid.GetColAlignment(0), QChar('R'));
    EXPECT_EQ(grid.GetColAlignment(7), QChar('L'));

    grid.SetRowCount(3);
    grid.SetCells(1, 0, "T");
    grid.SetCells(1, 2, "a rather long value");
    grid.AutoSizeAll();
    // Empty columns keep a minimum width, that of "W" for column 0 and of "WW" for column 2, while
    // column 1 takes its longest text. All three get 10 pixels more.
    EXPECT_EQ(grid.columnWidth(0), grid.TextWidth("W") + 10);
    EXPECT_EQ(grid.columnWidth(1), grid.TextWidth("a rather long value") + 10);
    EXPECT_EQ(grid.columnWidth(2), grid.TextWidth("WW") + 10);
    // "Jq" has a capital and a descender, so the row height fits both, with the margin counted
    // above and below.
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(),
              QFontMetrics(grid.font()).boundingRect("Jq").height() + 2 * grid.CellTopMargin);
}

} // namespace
