/*
 * Checks how dialog questions reach the service installed for the process and what happens when
 * there is none. A scope puts a service in place and brings back the previous one when it ends.
 * The scripted service takes its answers from a queue that must be filled before the questions are
 * asked, and it records each request so that a test can look at it afterwards.
 */
#include "core/dialogs/DialogService.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/ScriptedDialogService.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(DialogService, WithoutAnInstalledServiceEveryQuestionRaises)
{
    // The call returns the service that was installed before. Null shows that no earlier test left
    // one behind, without which the throws below would prove nothing.
    ASSERT_EQ(SetDialogService(nullptr), nullptr);
    EXPECT_THROW(ShowMessageDialog("Save?", mtConfirmation, mbYes | mbNo, mbYes), EDialogServiceError);
    QString value = "kept";
    // The value is passed by reference and must survive the exception unchanged.
    EXPECT_THROW(ShowInputQuery("Goto Line Number", "Line:", value), EDialogServiceError);
    EXPECT_EQ(value, "kept");
}

TEST(DialogService, ScopeInstallsAndRestores)
{
    // Declared before the scopes so that both services outlive the pointers installed to them.
    TScriptedDialogService outer, inner;
    {
        TDialogServiceScope a(&outer);
        {
            TDialogServiceScope b(&inner);
            EXPECT_EQ(&DialogService(), &inner);
        }
        EXPECT_EQ(&DialogService(), &outer);
    }
    // The outer scope has put back the empty state, so asking raises again.
    EXPECT_THROW(DialogService().PickList({}), EDialogServiceError);
}

TEST(DialogService, ScriptedAnswersComeInOrderAndQuestionsAreRecorded)
{
    OLTest::ScriptedDialogs dialogs;
    // The optional text ties an answer to its question: "Rows" fits the prompt "Rows:".
    // CancelInput has none here and takes the next input query whatever it says.
    dialogs.AnswerMessage(mrNo, "existing transaction")
        .AnswerInput("250", "Rows")
        .CancelInput()
        .AnswerPickList(2)
        .AnswerFolder("/tmp/out");

    EXPECT_EQ(ShowMessageDialog("There is an existing transaction.  What would you like to do with it?",
                                mtConfirmation, mbYes | mbNo | mbCancel, mbCancel),
              mrNo);
    QString limit = "100";
    EXPECT_TRUE(ShowInputQuery("Limit Resultset Size", "Rows:", limit));
    EXPECT_EQ(limit, "250");
    QString line = "7";
    // Cancelling returns false and leaves the caller's value alone.
    EXPECT_FALSE(ShowInputQuery("Goto Line Number", "Line:", line));
    EXPECT_EQ(line, "7");
    // The answer is a zero-based index, so 2 stands for "Blue".
    EXPECT_EQ(ShowPickList("Colour", {"Red", "Green", "Blue"}, 0), 2);
    QString folder = "/old";
    EXPECT_TRUE(SelectFolder("Favorites folder", "/start", folder));
    EXPECT_EQ(folder, "/tmp/out");

    // Cancelled questions are recorded too, which makes five. ASSERT stops the test here before
    // the indexing below could run past the end.
    ASSERT_EQ(dialogs.Asked().size(), 5);
    const TMessageDialogRequest &m = dialogs.Asked()[0].Message();
    EXPECT_EQ(m.DlgType, mtConfirmation);
    EXPECT_EQ(m.Buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(m.DefaultButton, mbCancel);
    EXPECT_TRUE(m.OwnerIsPopupParent);
    EXPECT_EQ(dialogs.Asked()[1].Input().Caption, "Limit Resultset Size");
    // The record keeps the value as it was offered, not the "250" that replaced it.
    EXPECT_EQ(dialogs.Asked()[1].Input().Value, "100");
    EXPECT_EQ(dialogs.Asked()[3].Pick().Items.size(), 3);
    EXPECT_EQ(dialogs.Asked()[4].Folder().StartFolder, "/start");
}

TEST(DialogService, MessageDialogExCarriesCaptionsAndIsNoPopupParent)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrYes);
    // The empty caption is carried through as given, so the list keeps one place for each button.
    ShowMessageDialogEx("Not found, but more records can be fetched.  Fetch and search again?",
                        mtConfirmation, mbYes | mbNo, {"Fetch", ""}, mbYes, "Search");
    const TMessageDialogRequest &m = dialogs.Asked()[0].Message();
    EXPECT_EQ(m.ButtonCaptions, QStringList({"Fetch", ""}));
    EXPECT_EQ(m.Caption, "Search");
    EXPECT_FALSE(m.OwnerIsPopupParent);
}

TEST(DialogService, HiddenInputIsAskedMaskedAndAnswersLikeAnyInput)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerInput("s3cret", "Password").CancelInput("Password");
    QString value = "old";
    EXPECT_TRUE(ShowHiddenInputQuery("Accept", "Password:", value, nullptr, 255));
    EXPECT_EQ(value, "s3cret");
    // The cancelled query leaves the earlier answer in place. It passes no length, which is
    // recorded as 0.
    EXPECT_FALSE(ShowHiddenInputQuery("Accept", "Password:", value));
    EXPECT_EQ(value, "s3cret");

    ASSERT_EQ(dialogs.Asked().size(), 2);
    EXPECT_TRUE(dialogs.Asked()[0].Input().Masked);
    EXPECT_EQ(dialogs.Asked()[0].Input().MaxLength, 255);
    EXPECT_EQ(dialogs.Asked()[0].Input().Value, "old");
    EXPECT_EQ(dialogs.Asked()[1].Input().MaxLength, 0);

    // Queued after the first two were used up, so this plain query becomes the third record.
    dialogs.AnswerInput("5");
    ShowInputQuery("Goto Line Number", "Line:", value);
    EXPECT_FALSE(dialogs.Asked()[2].Input().Masked);
}

// Each row: what is queued, what is asked; the question must be refused.
TEST(DialogService, ScriptedServiceRefusesWhatItWasNotToldToAnswer)
{
    {
        // Each block has a service of its own, so the first entry in Unexpected belongs to that
        // block's question.
        TScriptedDialogService s;
        TDialogServiceScope scope(&s);
        EXPECT_THROW(ShowQuestion("Delete?"), EDialogServiceError);
        ASSERT_EQ(s.Unexpected().size(), 1);
        EXPECT_TRUE(s.Unexpected()[0].contains("no answer is queued"));
    }
    {
        TScriptedDialogService s;
        TDialogServiceScope scope(&s);
        s.AnswerInput("x");
        EXPECT_THROW(ShowQuestion("Delete?"), EDialogServiceError);
        EXPECT_TRUE(s.Unexpected()[0].contains("input query"));
        // An answer of the wrong kind is refused but not used up: it still waits in the queue.
        EXPECT_EQ(s.PendingAnswers(), 1);
    }
    {
        TScriptedDialogService s;
        TDialogServiceScope scope(&s);
        // The kind fits this time but the text does not, as "Delete?" does not contain
        // "Overwrite". The refusal names the text that was expected.
        s.AnswerMessage(mrYes, "Overwrite");
        EXPECT_THROW(ShowQuestion("Delete?"), EDialogServiceError);
        EXPECT_TRUE(s.Unexpected()[0].contains("Overwrite"));
    }
}

TEST(DialogService, StripAcceleratorsTable)
{
    // A doubled "&" becomes one and a single "&" disappears, even at the end. In "&&&File" the
    // first two give "&" and the third marks the F, which leaves "&File".
    const struct
    {
        const char *in, *out;
    } rows[] = {{"&Save", "Save"}, {"Save && Close", "Save & Close"}, {"E&xit&", "Exit"},
                {"&&&File", "&File"}, {"", ""}};
    for (const auto &r : rows)
        EXPECT_EQ(StripAccelerators(r.in), r.out) << r.in;
}
