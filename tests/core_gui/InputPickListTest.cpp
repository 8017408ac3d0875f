#include "core/dialogs/Dialogs.h"
#include "core/gui/InputFrm.h"
#include "core/gui/PickListFrm.h"
#include "core/gui/QtDialogService.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

class QtDialogsTest : public ::testing::Test
{
protected:
    TQtDialogService service;
    TDialogServiceScope scope{&service};
};

TEST_F(QtDialogsTest, InputQueryReplacesTheValueOnlyOnOk)
{
    QString value = "100";
    QString caption, prompt, proposed;
    OLTest::WhenModal([&](QWidget *w) {
        auto *f = qobject_cast<TInputForm *>(w);
        ASSERT_NE(f, nullptr);
        caption = f->windowTitle();
        prompt = f->InputLabel->text();
        proposed = f->InputEdit->text();
        f->InputEdit->setText("5000");
        QTest::keyClick(f->InputEdit, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowInputQuery("Limit Resultset Size", "Maximum rows:", value));
    EXPECT_EQ(value, "5000");
    EXPECT_EQ(caption, "Limit Resultset Size");
    EXPECT_EQ(prompt, "Maximum rows:");
    EXPECT_EQ(proposed, "100");

    OLTest::WhenModal([](QWidget *w) {
        auto *f = qobject_cast<TInputForm *>(w);
        f->InputEdit->setText("7");
        f->CancelButton->click();
    });
    EXPECT_FALSE(ShowInputQuery("Goto Line Number", "Line:", value));
    EXPECT_EQ(value, "5000");
}

TEST_F(QtDialogsTest, HiddenInputMasksTheTextAndKeepsItsLimit)
{
    QString value = "default";
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    int maxLength = 0;
    QString selected;
    OLTest::WhenModal([&](QWidget *w) {
        auto *f = qobject_cast<TInputForm *>(w);
        ASSERT_NE(f, nullptr);
        echo = f->InputEdit->echoMode();
        maxLength = f->InputEdit->maxLength();
        selected = f->InputEdit->selectedText();
        f->InputEdit->setText(QString(300, u'x'));
        f->OkButton->click();
    });
    EXPECT_TRUE(ShowHiddenInputQuery("Accept", "Password:", value, nullptr, 255));
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(maxLength, 255);
    EXPECT_EQ(selected, "default");
    EXPECT_EQ(value, QString(255, u'x'));

    OLTest::WhenModal([](QWidget *w) {
        auto *f = qobject_cast<TInputForm *>(w);
        f->InputEdit->setText("typed");
        f->CancelButton->click();
    });
    EXPECT_FALSE(ShowHiddenInputQuery("Accept", "Password:", value));
    EXPECT_EQ(value, QString(255, u'x'));

    // A plain input after a masked one shows its text again.
    OLTest::WhenModal([&](QWidget *w) { echo = qobject_cast<TInputForm *>(w)->InputEdit->echoMode(); });
    ShowInputQuery("Goto Line Number", "Line:", value);
    EXPECT_EQ(echo, QLineEdit::Normal);
}

TEST_F(QtDialogsTest, InputFormWidensForALongPromptUpToHalfTheWorkArea)
{
    int shortWidth = 0, longWidth = 0, half = 0;
    OLTest::WhenModal([&](QWidget *w) { shortWidth = w->width(); });
    QString v;
    ShowInputQuery("Accept prompt variable value", "Value:", v);
    OLTest::WhenModal([&](QWidget *w) {
        longWidth = w->width();
        half = w->screen()->availableGeometry().width() / 2;
    });
    ShowInputQuery("Accept prompt variable value", QString("Enter a value ").repeated(40), v);
    EXPECT_EQ(shortWidth, 339);
    EXPECT_EQ(longWidth, half);
}

TEST(PickList, SearchPickListIndexTable)
{
    const QStringList items{"Apple", "Banana", "Cherry", "Date"};
    const struct
    {
        const char *name;
        QStringList items;
        int selected;
        const char *text;
        int expected;
    } rows[] = {
        {"no selection starts at the first", items, -1, "an", 1},
        {"starts after the selection", items, 0, "a", 1},
        {"last selected starts again at the first", items, 3, "a", 0},
        {"second-to-last selected tests the last first", items, 2, "e", 3},
        {"wraps to the start", items, 2, "ban", 1},
        {"the selected entry is tested last", items, 1, "banana", 1},
        {"case is ignored", items, -1, "CHER", 2},
        {"no match", items, 1, "zz", -1},
        {"empty text", items, 1, "", -1},
        {"empty list", {}, -1, "a", -1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(SearchPickListIndex(r.items, r.selected, r.text), r.expected) << r.name;
}

TEST_F(QtDialogsTest, PickListEnterInTheSearchEditSearchesInsteadOfClosing)
{
    bool stillOpen = false;
    OLTest::WhenModal([&](QWidget *w) {
        auto *f = qobject_cast<TPickListForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ListListBox->currentRow(), 0);
        f->SearchButtonEdit->setFocus();
        QTest::keyClicks(f->SearchButtonEdit, "n");   // typing searches: "Monday"
        EXPECT_EQ(f->ListListBox->currentRow(), 1);
        QTest::keyClick(f->SearchButtonEdit, Qt::Key_Return);   // next: "Sunday"
        EXPECT_EQ(f->ListListBox->currentRow(), 2);
        QTest::keyClick(f->SearchButtonEdit, Qt::Key_Down);   // wraps: "Monday"
        EXPECT_EQ(f->ListListBox->currentRow(), 1);
        stillOpen = f->isVisible();
        f->OkButton->click();
    });
    EXPECT_EQ(ShowPickList("Day", {"Friday", "Monday", "Sunday"}, 0), 1);
    EXPECT_TRUE(stillOpen);
}

TEST_F(QtDialogsTest, PickListDoubleClickChoosesAndCancelGivesMinusOne)
{
    OLTest::WhenModal([](QWidget *w) {
        auto *f = qobject_cast<TPickListForm *>(w);
        QListWidgetItem *item = f->ListListBox->item(2);
        f->ListListBox->setCurrentItem(item);
        emit f->ListListBox->itemDoubleClicked(item);
    });
    EXPECT_EQ(ShowPickList("Day", {"Friday", "Monday", "Sunday"}, 0), 2);

    OLTest::WhenModal([](QWidget *w) { qobject_cast<TPickListForm *>(w)->CancelButton->click(); });
    EXPECT_EQ(ShowPickList("Day", {"Friday", "Monday", "Sunday"}, 0), -1);
}
