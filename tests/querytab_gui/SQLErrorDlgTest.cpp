/*
 * Drives the SQL error dialog as a modal window, as a plain object and through a scripted hook
 * that answers in its place. ShowSQLErrorDialog blocks while its window is open, so each modal
 * test first hands WhenModal a callback, which reads or operates the window during the call. The
 * returned Continue and IgnoreAllErrors flags are checked afterwards.
 */
#include "querytab/SQLErrorDlg.h"

#include "tests/core_gui/ModalHelper.h"
#include "tests/querytab_gui/ScriptedSQLErrors.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The line break matters: comparing the whole text also shows that both lines reach the text box.
const QString kError = QStringLiteral("no such table: nothere\nPosition: 15");

// A snapshot by value, so the checks can run after the modal call has returned without touching
// the dialog. The false defaults mean that an EXPECT_TRUE on a field also proves that look filled
// it.
struct TSeen
{
    QString title;
    QString text;
    QString family;
    bool continueEnabled = false;
    bool ignoreEnabled = false;
    bool continueDefault = false;
    bool stopFocused = false;
    bool wrapped = false;
};

// ADD_FAILURE records the wrong window type but does not leave the function, hence the explicit
// return of the defaults. The ASSERT macros cannot be used here, as they need a function that
// returns void.
TSeen look(QWidget *w)
{
    auto *d = qobject_cast<TSQLErrorDlg *>(w);
    TSeen seen;
    if (!d) {
        ADD_FAILURE() << "the modal window is not the SQL error dialog";
        return seen;
    }
    seen.title = d->windowTitle();
    seen.text = d->errorText->toPlainText();
    seen.family = d->errorText->font().family();
    seen.continueEnabled = d->ContinueButton->isEnabled();
    seen.ignoreEnabled = d->IgnoreAllErrors->isEnabled();
    seen.continueDefault = d->ContinueButton->isDefault();
    // The dialog's own focusWidget names the child that has or would get the focus, so the answer
    // does not depend on the window being active.
    seen.stopFocused = d->focusWidget() == d->StopButton;
    seen.wrapped = d->errorText->lineWrapMode() == QPlainTextEdit::WidgetWidth;
    return seen;
}

} // namespace

TEST(SQLErrorDialog, ContinueWithIgnoreAll)
{
    QFont editorFont(QStringLiteral("Monospace"), 31);
    TSeen seen;
    OLTest::WhenModal([&](QWidget *w) {
        seen = look(w);
        auto *d = static_cast<TSQLErrorDlg *>(w);
        // Ticked before the click, because the click ends the dialog and the result is taken from
        // it.
        d->IgnoreAllErrors->setChecked(true);
        d->ContinueButton->click();
    });
    const TSQLErrorResult r = ShowSQLErrorDialog(nullptr, editorFont, kError, true);
    EXPECT_TRUE(r.Continue);
    EXPECT_TRUE(r.IgnoreAllErrors);
    EXPECT_EQ(seen.title, "SQL Error");
    EXPECT_EQ(seen.text, kError);
    // Only the family is compared; the size of 31 is not checked.
    EXPECT_EQ(seen.family, editorFont.family());
    EXPECT_TRUE(seen.continueEnabled);
    EXPECT_TRUE(seen.ignoreEnabled);
    EXPECT_TRUE(seen.continueDefault);
    EXPECT_TRUE(seen.wrapped);
}

TEST(SQLErrorDialog, ClosingWaysGiveStopOrContinue)
{
    struct Case
    {
        const char *name;
        bool allowed;
        // Has to close the dialog itself, or the modal call would not return through the route
        // being tested.
        std::function<void(TSQLErrorDlg *)> act;
        bool expectContinue;
    };
    const Case cases[] = {
        {"Stop button", true, [](TSQLErrorDlg *d) { d->StopButton->click(); }, false},
        {"Escape", true, [](TSQLErrorDlg *d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"Enter in the text takes the default Continue", true,
         [](TSQLErrorDlg *d) { QTest::keyClick(d->errorText, Qt::Key_Return); }, true},
        {"Enter in the text stops when continuing is not allowed", false,
         [](TSQLErrorDlg *d) { QTest::keyClick(d->errorText, Qt::Key_Return); }, false},
        {"an accept without a Continue button still stops", false, [](TSQLErrorDlg *d) { d->accept(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OLTest::WhenModal([&](QWidget *w) { c.act(static_cast<TSQLErrorDlg *>(w)); });
        const TSQLErrorResult r = ShowSQLErrorDialog(nullptr, QFont(), kError, c.allowed);
        EXPECT_EQ(r.Continue, c.expectContinue);
        // No row ticks the check box, so this stays false even for the row that continues.
        EXPECT_FALSE(r.IgnoreAllErrors);
    }
}

TEST(SQLErrorDialog, WithoutContinueStopHasTheFocus)
{
    TSeen seen;
    OLTest::WhenModal([&](QWidget *w) { seen = look(w); });
    const TSQLErrorResult r = ShowSQLErrorDialog(nullptr, QFont(), kError, false);
    EXPECT_FALSE(r.Continue);
    EXPECT_FALSE(seen.continueEnabled);
    EXPECT_FALSE(seen.ignoreEnabled);
    EXPECT_FALSE(seen.continueDefault);
    EXPECT_TRUE(seen.stopFocused);
}

TEST(SQLErrorDialog, WrapSwitchesTheTextsScrollBars)
{
    // Never shown: setChecked emits its signal during the call, so the new policies can be read on
    // the next line without an event loop.
    TSQLErrorDlg d;
    EXPECT_TRUE(d.WrapCheckBox->isChecked());
    EXPECT_EQ(d.errorText->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    d.WrapCheckBox->setChecked(false);
    EXPECT_EQ(d.errorText->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(d.errorText->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(d.errorText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(SQLErrorDialog, HookAnswersWithoutAWindow)
{
    OLTest::ScriptedSQLErrors errors;
    // Answers are used up in call order. The first two both say continue and ignore all, yet the
    // second call yields false for both flags because it passes false for the allowed argument.
    errors.Continue(true).Continue(true).Stop();
    QWidget parent;
    const QFont font(QStringLiteral("Monospace"));
    const TSQLErrorResult first = ShowSQLErrorDialog(&parent, font, kError, true);
    EXPECT_TRUE(first.Continue);
    EXPECT_TRUE(first.IgnoreAllErrors);
    // Continue is not the user's to give when it was not offered.
    const TSQLErrorResult second = ShowSQLErrorDialog(&parent, font, "last", false);
    EXPECT_FALSE(second.Continue);
    EXPECT_FALSE(second.IgnoreAllErrors);
    EXPECT_FALSE(ShowSQLErrorDialog(nullptr, font, "third", true).Continue);

    // Stops the test before the indexing below could run past the end. The count of 3 includes the
    // call where continuing was not allowed.
    ASSERT_EQ(errors.Asked.size(), 3);
    EXPECT_EQ(errors.Asked[0].PopupParent, &parent);
    EXPECT_EQ(errors.Asked[0].ErrorMessage, kError);
    EXPECT_EQ(errors.Asked[0].EditorFont.family(), font.family());
    EXPECT_TRUE(errors.Asked[0].ContinueAllowed);
    EXPECT_FALSE(errors.Asked[1].ContinueAllowed);
}
