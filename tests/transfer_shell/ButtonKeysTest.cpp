#include "TransferPagesFixture.h"

#include <QPushButton>
#include <QTest>

// Enter on a focused button presses it, as in the desktop's dialogs: here the
// export's start, whose checks then speak up.
TEST_F(TransferPages, EnterPressesTheFocusedButton)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Please choose a destination file."));
    dialogs.AnswerMessage(mrOk, QStringLiteral("Please enter a query or pick a table."));
    TMainForm form;
    form.PageControl()->setCurrentWidget(form.ExportPage());
    QPushButton *start = form.ExportFrame()->StartExportButton;
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(dialogs.PendingAnswers(), 0);
}
