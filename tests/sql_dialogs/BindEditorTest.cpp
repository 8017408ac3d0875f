/*
 * Checks how the parameters of an SQL statement get their values, first through the row functions
 * alone, then through the dialog that edits the rows. Parameters and declared variables are turned
 * into text rows, the rows are edited, and confirmed rows are written back to both. Dialog tests
 * hand their steps to a helper before they open the dialog, because the opening call returns only
 * once it is closed. Those steps type through a small grid driver and end with a button or key. A
 * fixture gives each dialog test its own application manager and an emptied settings key, so a
 * remembered view can't leak between tests.
 */
#include "sql/editor/BindEditorExFrm.h"

#include "core/app/AppManager.h"
#include "db/access/ZFormats.h"
#include "db/access/ZParams.h"
#include "grid/DataGrid.h"
#include "grid/InplaceEdit.h"
#include "querytab/script/BindValue.h"
#include "sql/vars/VarMgr.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

// ---------------------------------------------------------------- the rows

TEST(GridStrings, RowsOfTheWrongWidthAreRefusedAndCellsOutsideReadEmpty)
{
    TGridStrings rows(2);
    rows.AddRow({"a", "b"});
    // One cell too few, one too many and none at all: each must throw.
    for (const QStringList &bad : {QStringList{"x"}, QStringList{"x", "y", "z"}, QStringList{}}) {
        try {
            rows.AddRow(bad);
            ADD_FAILURE() << "no error for " << bad.size() << " columns";
        } catch (const EGridStringsError &e) {
            EXPECT_EQ(e.message(), "Incorrect number of columns in AddRow");
        }
    }
    // The refused rows left nothing behind, neither a row nor a wider grid.
    EXPECT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.ColCount(), 2);
    rows.SetCell(1, 0, "B");
    // Cells are addressed column first. With two columns and one row, column 2 and row 1 lie just
    // past the end, and writing there is silently dropped instead of adding a row or throwing.
    rows.SetCell(2, 0, "ignored");
    rows.SetCell(0, 1, "ignored");
    EXPECT_EQ(rows.GetCell(1, 0), "B");
    for (auto [c, r] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        EXPECT_EQ(rows.GetCell(c, r), "") << c << "," << r;
}

// Declared In and InOut variables give their rows, Out and Result ones none,
// undeclared parameters "In"/"String" with their own value; quotes around a
// parameter name are not part of the variable's name.
TEST(BindEditorRows, OneRowPerParameterThatTakesAValue)
{
    TVarManager vars;
    vars.AddBindVar("n", "Integer", ptInput);
    vars.SetBindVarValue("n", "7", ptInput);
    vars.AddBindVar("io", "Date", ptInputOutput);
    vars.AddBindVar("o", "String", ptOutput);
    vars.AddBindVar("r", "Float", ptResult);
    TZParams params;
    // The quotes belong to the parameter's name here, yet it has to find the variable declared as
    // plain n.
    params.add("\"n\"");
    params.add("o");
    params.add("free").setValue(QStringLiteral("abc"));
    params.add("io");
    params.add("r");
    TGridStrings rows(bcCount);
    FillBindEditorRows(params, vars, rows);
    // Five parameters go in; o and r take no value, so three rows remain. The assertion stops the
    // test before the loop could index past the expected rows.
    ASSERT_EQ(rows.RowCount(), 3);
    // Rows follow the order of the parameters, not of the declarations, so free comes before io. A
    // declared type reads back in upper case, while the default for an undeclared one stays
    // "String".
    const QList<QStringList> expected = {
        {"n", "In", "INTEGER", "7"},
        {"free", "In", "String", "abc"},
        {"io", "InOut", "DATE", ""},
    };
    for (int r = 0; r < rows.RowCount(); ++r)
        for (int c = 0; c < bcCount; ++c)
            EXPECT_EQ(rows.GetCell(c, r), expected[r][c]) << c << "," << r;
}

// The confirmed rows declare the variables anew and set the parameters'
// directions, types and values; BigDecimal maps to no field type.
TEST(BindEditorRows, ConfirmedRowsBecomeBindVariablesAndParameterValues)
{
    TVarManager vars;
    // Starts as an input String, so the checks below show that the row replaced both type and
    // direction.
    vars.AddBindVar("n", "String", ptInput);
    TZParams params;
    params.add("\"n\"");
    params.add("d");
    params.add("z");
    TGridStrings rows(bcCount);
    rows.AddRow({"n", "InOut", "Integer", "12"});
    rows.AddRow({"d", "In", "BigDecimal", "1.5"});
    rows.AddRow({"z", "In", "String", "[null]"});
    // The last argument is the text that stands for null. It turns the value of z into a real null
    // rather than the six characters "[null]".
    ApplyBindEditorRows(rows, params, vars, "[null]");

    const TBindObj *n = vars.GetBindVarObjectByName("n");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->FType, "INTEGER");
    EXPECT_EQ(n->FParamType, ptInputOutput);
    EXPECT_EQ(n->FValue, "12");
    EXPECT_EQ(params.paramByName("\"n\"").paramType(), ptInputOutput);
    // The row's Integer becomes a large integer field type on the parameter, while the variable
    // keeps the type name INTEGER.
    EXPECT_EQ(params.paramByName("\"n\"").dataType(), ftLargeint);
    EXPECT_EQ(params.paramByName("\"n\"").asString(), "12");
    EXPECT_EQ(vars.GetBindVarObjectByName("d")->FDataType, ftUnknown);
    EXPECT_EQ(params.paramByName("d").dataType(), ftUnknown);
    // An unknown field type doesn't cost the value: the typed text still reaches the parameter.
    EXPECT_EQ(params.paramByName("d").asString(), "1.5");
    EXPECT_TRUE(params.paramByName("z").isNull());
    // Null and bound are separate states: a parameter set to null on purpose still counts as
    // having been given its value.
    EXPECT_TRUE(params.paramByName("z").isBound());
}

// ---------------------------------------------------------------- the dialog

TZFormats editFormats()
{
    // The three edit formats are fixed on top of the global settings, so the texts accepted and
    // the format named in a message don't depend on those settings.
    TZFormats f = TZFormats::fromGlobalSettings();
    f.editDate.format = QStringLiteral("yyyy-mm-dd");
    f.editTime.format = QStringLiteral("hh:nn:ss");
    f.editTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    return f;
}

TValidateFunction tabValidation()
{
    // The formats are built anew at each check, so the global settings are read when a value is
    // validated, not when this function is handed over.
    return [](const QString &type, const QString &value, QString &message) {
        return ValidateBindValueText(type, value, editFormats(), message);
    };
}

// The dialog's grid as its tests drive it.
struct BindGridDriver
{
    // Not owned; the form must outlive the driver.
    TBindEditorExForm *form;

    TDataGrid *grid() const { return form->BindGrid; }
    // Data columns and records count from 1, whereas the form's rows count from 0: record 1 here
    // is row 0 in Sal().
    QString Cell(int dataCol, int record) const { return grid()->GetCellText(dataCol, record, false); }
    // Types `text` over the cell's text, as a user would.
    void Type(int dataCol, int record, const QString &text)
    {
        // The cell is made current and pending events are run first, so that the in-place editor
        // is up before it is asked for. The edit is left open on return; the caller decides how it
        // ends.
        grid()->SetCol(dataCol);
        grid()->SetRow(record);
        QApplication::processEvents();
        TInplaceEdit *editor = grid()->GetInplaceEditor();
        // A failure here leaves only this method; the calling test carries on.
        ASSERT_TRUE(editor && editor->isVisible());
        // Clearing the old text is a step of its own, so an empty `text` still empties the cell
        // although no key is typed for it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }
};

class BindEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TAppRequiredParams p;
        p.FAppType = batOracle;
        p.FAppName = QStringLiteral("Skarvel2");
        p.FRegKey = Key;
        // The manager that was active is kept here, so that TearDown can put it back.
        previousApp = SetAppManager(std::make_unique<TOlvarinAppManager>(p));
        // Clears what an earlier run that broke off may have left, so the dialog starts with its
        // defaults.
        GetAppManager()->Storage()->DeleteKey(Key);
    }
    void TearDown() override
    {
        // Must come before the swap: afterwards GetAppManager() returns the previous manager, and
        // the key would be deleted through that one.
        GetAppManager()->Storage()->DeleteKey(Key);
        SetAppManager(std::move(previousApp));
    }
    // The default is false, so true means that the dialog really stored the advanced view.
    bool storedAdvanced() { return GetAppManager()->ReadBool("BindEditor", "Advanced", false); }

    const QString Key = QStringLiteral("\\Software\\OlvarinTest\\BindEditorTest");
    std::unique_ptr<TOlvarinAppManager> previousApp;
};

TEST_F(BindEditorTest, ParametersThatAreAllOutShowNoDialogAndTheRunGoesOn)
{
    TVarManager vars;
    vars.AddBindVar("a", "String", ptOutput);
    vars.AddBindVar("b", "Integer", ptResult);
    TZParams params;
    params.add("a");
    params.add("b");
    bool shown = false;
    // A guard against hanging: if a dialog did open, its event loop would fire this timer, which
    // notes the dialog and rejects it so that the prompt returns.
    QTimer::singleShot(0, [&shown] {
        if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = true;
            w->reject();
        }
    });
    EXPECT_TRUE(PromptForBindParams(params, vars, nullptr, tabValidation(), "[null]"));
    // Without a dialog the timer may still be waiting. Running it here gives it its chance before
    // `shown` is checked, and while the captured variable still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

// The values typed after OK become bind variables and parameter values, and
// the next prompt for the same names shows them; Cancel stops the run and
// keeps the variables.
TEST_F(BindEditorTest, ValuesConfirmedWithOkAreRememberedAsBindVariables)
{
    TVarManager vars;
    TZParams params;
    params.add("id");
    params.add("name");
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TBindEditorExForm *>(w);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Bind Plus");
        EXPECT_FALSE(form->AdvancedCheckBox->isChecked());
        BindGridDriver g{form};
        EXPECT_EQ(g.grid()->GetColInfo(1, citData)->Caption, "Name");
        EXPECT_EQ(g.grid()->GetColInfo(2, citData)->Caption, "Value");
        EXPECT_EQ(g.Cell(1, 2), "name");
        g.Type(2, 1, "42");
        g.Type(2, 2, "Smith");
        g.grid()->SetRow(1);   // leaves row 2: its edit ends
        form->OkButton->click();
    });
    ASSERT_TRUE(PromptForBindParams(params, vars, nullptr, tabValidation(), "[null]"));
    EXPECT_EQ(vars.GetBindVarValue("id"), "42");
    EXPECT_EQ(vars.GetBindVarValue("name"), "Smith");
    // Neither name was declared beforehand, so the default type String applies and is stored in
    // upper case.
    EXPECT_EQ(vars.GetBindVarType("id"), "STRING");
    EXPECT_EQ(params.paramByName("id").asString(), "42");
    EXPECT_EQ(params.paramByName("name").paramType(), ptInput);

    OLTest::WhenModal([](QWidget *w) {
        BindGridDriver g{qobject_cast<TBindEditorExForm *>(w)};
        EXPECT_EQ(g.Cell(2, 1), "42");
        EXPECT_EQ(g.Cell(2, 2), "Smith");
        g.Type(2, 1, "43");
        // Moving to the other row ends the edit of 43, so Cancel has to discard a finished edit
        // and not merely an open one.
        g.grid()->SetRow(2);
        qobject_cast<TBindEditorExForm *>(w)->CancelButton->click();
    });
    EXPECT_FALSE(PromptForBindParams(params, vars, nullptr, tabValidation(), "[null]"));
    EXPECT_EQ(vars.GetBindVarValue("id"), "42");
}

// Values are checked by the row's data type when the row's edit ends: a
// refused one keeps the row in edit with a message naming the type; empty and
// "[null]" always pass; BigDecimal maps to no field type and takes anything.
TEST_F(BindEditorTest, ValuesAreValidatedByTheirDataType)
{
    struct Case
    {
        const char *type;
        const char *value;
        const char *message;   // empty: accepted
    };
    // The date 17.12.2026 fails because editFormats() asks for yyyy-mm-dd, which the second line
    // of the message repeats. "[NULL]" shows that the null text passes in upper case too.
    const Case cases[] = {
        {"Integer", "12a", "Couldn't validate value as Integer"},
        {"BigInt", "12", ""},
        {"Integer", "", ""},
        {"Integer", "[NULL]", ""},
        {"Float", "x1", "Couldn't validate value as Float"},
        {"Date", "17.12.2026", "Couldn't validate value as Date\nFormat expected: yyyy-mm-dd"},
        {"Timestamp", "2026-12-17 10:00:00", ""},
        {"BigDecimal", "not a number", ""},
        {"String", "anything", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        // Made anew for each case, so the count of messages below belongs to this case alone.
        OLTest::ScriptedDialogs dialogs;
        if (*c.message)
            dialogs.AnswerMessage(mrOk, c.message);
        TBindEditorExForm form;
        form.Sal().AddRow({"p", "In", c.type, ""});
        form.Sal().AddRow({"q", "In", "String", ""});
        // Becomes true only if ending the edit is refused and the row is still open. For an
        // accepted value EndEdit returns true and this stays false.
        bool rowKept = false;
        OLTest::WhenModal([&](QWidget *) {
            BindGridDriver g{&form};
            g.Type(2, 1, c.value);
            // Leaving the row (or the grid) ends its edit.
            rowKept = !g.grid()->EndEdit(false, ecUser) && g.grid()->RowEditing();
            // OK still closes; the rows hold what was typed.
            form.OkButton->click();
        });
        EXPECT_EQ(form.ShowModalEx(nullptr, tabValidation()), mrOk);
        EXPECT_EQ(rowKept, *c.message != 0);
        // Holds for refused values as well: "12a" ends up in the row of type Integer once OK is
        // clicked.
        EXPECT_EQ(form.Sal().GetCell(bcValue, 0), c.value);
        if (*c.message) {
            // Exactly one message, although OK was clicked while the refused row was still open:
            // closing doesn't repeat it.
            ASSERT_EQ(dialogs.Asked().size(), 1);
            EXPECT_EQ(dialogs.Asked().front().Message().Message, c.message);
            EXPECT_EQ(dialogs.Asked().front().Message().DlgType, mtInformation);
        }
    }
}

// The advanced view shows direction and type with their drop-down lists;
// switching views keeps what was typed, and the view is remembered.
TEST_F(BindEditorTest, TheAdvancedViewKeepsEditsAndIsRemembered)
{
    {
        TBindEditorExForm form;
        form.Sal().AddRow({"p", "In", "Integer", "1"});
        OLTest::WhenModal([&](QWidget *) {
            BindGridDriver g{&form};
            g.Type(2, 1, "5");
            form.AdvancedCheckBox->click();   // the open edit ends first
            TDataGrid *grid = g.grid();
            // The view gains two columns between Name and Value, so Value moves from data column 2
            // to 4. The 5 typed at column 2 above is therefore looked up at column 4 below.
            ASSERT_EQ(grid->GetDataColCount(), 4);
            const QStringList captions = {"Name", "ParamType", "DataType", "Value"};
            for (int c = 1; c <= 4; ++c)
                EXPECT_EQ(grid->GetColInfo(c, citData)->Caption, captions[c - 1]);
            const TColInfo *direction = grid->GetColInfo(2, citData);
            EXPECT_EQ(direction->ButtonStyle, cbsListForce);
            ASSERT_EQ(direction->LookupList.Count(), 5);
            // In this list the key is the entry's position as text, so InOut at index 3 has the
            // key "3".
            EXPECT_EQ(direction->LookupList.GetItem(3).Key, "3");
            EXPECT_EQ(direction->LookupList.GetItem(3).Value, "InOut");
            const TColInfo *type = grid->GetColInfo(3, citData);
            ASSERT_EQ(type->LookupList.Count(), 11);
            EXPECT_EQ(type->LookupList.GetItem(4).Value, "BigDecimal");
            // The column must fit the entry BigDecimal with the width of three more wide letters
            // to spare.
            EXPECT_GE(type->MinWidth, grid->GetTextWidth("BigDecimalWWW"));
            EXPECT_EQ(grid->GetColInfo(4, citData)->MinWidth, 200);
            EXPECT_EQ(grid->GetFixedCols(), 2);   // the row numbers and Name
            EXPECT_EQ(g.Cell(4, 1), "5");
            EXPECT_EQ(g.Cell(3, 1), "Integer");

            // The type is changed while its column shows, then the column is hidden and shown
            // again. The check of bcDataType after closing proves that the hidden value survived.
            g.Type(3, 1, "String");
            form.AdvancedCheckBox->click();
            EXPECT_EQ(grid->GetDataColCount(), 2);
            EXPECT_EQ(g.Cell(2, 1), "5");
            // Third click: on, off, on again. The dialog closes in the advanced view, which is
            // what the stored flag must say.
            form.AdvancedCheckBox->click();
            form.OkButton->click();
        });
        // An empty validation function is passed, so no value is checked in this test.
        EXPECT_EQ(form.ShowModalEx(nullptr, {}), mrOk);
        EXPECT_EQ(form.Sal().GetCell(bcDataType, 0), "String");
        EXPECT_EQ(form.Sal().GetCell(bcValue, 0), "5");
    }
    EXPECT_TRUE(storedAdvanced());
    // A second form, never shown, already has the box ticked, so the remembered view is applied on
    // construction.
    TBindEditorExForm again;
    EXPECT_TRUE(again.AdvancedCheckBox->isChecked());
}

// Leaving the grid confirms the open row as a user's click elsewhere does;
// a refusal is told once, and OK then takes the row as it stands.
TEST_F(BindEditorTest, LeavingTheGridEndsTheOpenEdit)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, "Couldn't validate value as Integer");
    TBindEditorExForm form;
    form.Sal().AddRow({"p", "In", "Integer", ""});
    OLTest::WhenModal([&](QWidget *) {
        // Focus changes reach the widgets only in an active window, and this test depends on the
        // grid losing the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        BindGridDriver g{&form};
        g.Type(2, 1, "x");
        form.OkButton->setFocus();
        // Lets the end of the edit and its message run before they are checked.
        QApplication::processEvents();
        EXPECT_EQ(dialogs.Asked().size(), 1);
        EXPECT_TRUE(g.grid()->RowEditing());
        form.OkButton->click();
    });
    EXPECT_EQ(form.ShowModalEx(nullptr, tabValidation()), mrOk);
    // The text stays although it is no Integer: the refusal warns but doesn't block OK.
    EXPECT_EQ(form.Sal().GetCell(bcValue, 0), "x");
}

// Enter on the last row moves the focus to the OK button without closing the dialog; Escape in the
// grid closes it as cancelled.
TEST_F(BindEditorTest, KeysInTheGrid)
{
    TBindEditorExForm form;
    form.Sal().AddRow({"a", "In", "String", "1"});
    form.Sal().AddRow({"b", "In", "String", "2"});
    OLTest::WhenModal([&](QWidget *) {
        TDataGrid *grid = form.BindGrid;
        // Opening puts the current cell on the first data cell.
        EXPECT_EQ(grid->Col(), 2);
        EXPECT_EQ(grid->Row(), 1);
        grid->SetRow(2);
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_EQ(form.focusWidget(), form.OkButton);
        EXPECT_TRUE(form.isVisible());
        // Enter has just moved the focus away, so the grid takes it back before Escape is sent.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(form.ShowModalEx(nullptr, {}), mrCancel);
}

} // namespace
