/*
 * Drives the main window through mouse events, status tips and triggered actions, and reads the
 * outcome from captions, the current page and labels. Each test makes its own window from the
 * fixture. Where a message or an input box is expected, a ScriptedDialogs object gets the answer
 * before the step that opens it, and a busy flag set by a test is cleared again before the test
 * ends.
 */
#include "MainWindowFixture.h"

#include "app/MainTabBar.h"
#include "app/SilentAbort.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTest>

using namespace OLTest;

// The steps build on each other: the double click adds Query3, the middle click removes Query1 and
// the close button removes Query2, so changing one step shifts the indexes and captions of the
// later ones.
TEST_F(MainWindowTest, TabRowMouse)
{
    auto form = makeWindow();
    form->resize(900, 500);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->CreateTab();
    form->CreateTab();
    TMainTabBar *bar = form->MainTabBar;

    // A double click where no tab is opens a new one.
    const QPoint empty(bar->tabRect(bar->count() - 1).right() + 40, bar->height() / 2);
    // A negative index means no tab, so this makes sure that the point 40 pixels past the last tab
    // misses them all.
    ASSERT_LT(bar->tabAt(empty), 0);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, empty);
    EXPECT_EQ(form->TabCount(), 3);

    // A middle click makes that tab current and closes it after the event.
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(form->TabCount(), 3);
    // The close waits as a posted event, so the count is still 3 above; this delivers what was
    // posted to the form without running an event loop.
    QCoreApplication::sendPostedEvents(form.get());
    EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("Query2"), QStringLiteral("Query3")}));

    // A right click on a busy tab makes it current and says why no menu opens.
    tab(*form, 1)->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("The Tab is busy running a statement."));
        QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(1).center());
        EXPECT_EQ(form->MainPageControl->currentIndex(), 1);
        EXPECT_FALSE(form->TabPopupMenu->isVisible());
    }
    tab(*form, 1)->BusyFlag = false;

    // The close button of a tab closes that tab.
    auto *close = bar->tabButton(0, QTabBar::RightSide);
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(captions(*form), QStringList{QStringLiteral("Query3")});

    // Alt+1 … Alt+0 select by number; a number beyond the tabs does nothing.
    form->CreateTab();
    form->FocusTabActions.at(0)->trigger();
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    // Entry 9 stands for the tenth tab. With two tabs open it has no target, so page 0 stays
    // current.
    form->FocusTabActions.at(9)->trigger();
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    EXPECT_EQ(form->FocusTabActions.at(9)->text(), QStringLiteral("10"));
    form->CloseAllTabs();
}

TEST_F(MainWindowTest, ErrorsOfActionsAreShownAndTheSilentAbortIsNot)
{
    auto form = makeWindow();
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("The file cannot be read."));
    form->Guarded([] { throw Exception(QStringLiteral("The file cannot be read.")); });
    form->Guarded([] { throw EAbort(); });
    // Two throws but one message: the EAbort ends inside Guarded without asking anything.
    EXPECT_EQ(dialogs.Asked().size(), 1);
}

TEST_F(MainWindowTest, HintsGoToTheStatusBarLabel)
{
    auto form = makeWindow();
    QStatusTipEvent tip(QStringLiteral("first\rsecond"));
    QCoreApplication::sendEvent(form.get(), &tip);
    EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("first second"));
    // The braces matter: with round ones this line would declare a function instead of an event.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(form.get(), &none);
    EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral(" "));
}

TEST_F(MainWindowTest, RenameAndFormatThroughTheTabInterface)
{
    auto form = makeWindow();
    form->CreateTab();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerInput(QStringLiteral("Mine"), QStringLiteral("Please enter the name for this tab:"));
        form->RenameTabAction->trigger();
    }
    EXPECT_EQ(captions(*form), QStringList{QStringLiteral("Mine")});

    ITabInfoInterface &info = *form;
    EXPECT_EQ(info.FormatSQLText(QString()), QString());
    // The quote before x is never closed, and such text has to come back unchanged.
    const QString unbalanced = QStringLiteral("select a from t where b = 'x");
    EXPECT_EQ(info.FormatSQLText(unbalanced), unbalanced);
    const QString formatted = info.FormatSQLText(QStringLiteral("select a,b from t"));
    EXPECT_NE(formatted, QStringLiteral("select a,b from t"));
    // Without white space and in lower case just the order of the words and signs is compared, so
    // the formatter is free in its layout and letter case.
    EXPECT_EQ(QString(formatted).remove(QRegularExpression(QStringLiteral("\\s"))).toLower(),
              QStringLiteral("selecta,bfromt"));

    // A new tab from the interface, even beside a busy one.
    form->TabFormAt(0)->BusyFlag = true;
    TEditorControl *editor = info.GetCurrentEditor(true);
    // The current index is read after the call, so it is the page the call left in front.
    EXPECT_EQ(editor, form->TabFormAt(form->MainPageControl->currentIndex())->ScriptText);
    form->TabFormAt(0)->BusyFlag = false;
}
