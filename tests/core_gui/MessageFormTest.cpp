#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/MessageForm.h"
#include "core/gui/QtDialogService.h"
#include "core/gui/StyleMenu.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/Contrast.h"
#include "tests/support/QtPrinters.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(DialogPlacement, CenterRectInWorkAreaTable)
{
    const QRect wa(0, 0, 1000, 700);
    struct Row
    {
        const char *name;
        QSize box;
        QRect target;
        QPoint expected;
    } rows[] = {
        {"centred inside", {200, 100}, {100, 100, 400, 300}, {200, 200}},
        {"halves round toward zero", {201, 101}, {0, 0, 400, 300}, {99, 99}},
        {"past the right edge: against it", {300, 100}, {800, 0, 400, 300}, {700, 100}},
        {"wider, centred x left of the area: left edge", {1200, 100}, {0, 0, 400, 300}, {0, 100}},
        {"wider, centred x inside: right edge at the right", {1200, 100}, {600, 0, 400, 300}, {-200, 100}},
        {"past the bottom: against it", {100, 300}, {0, 600, 400, 300}, {150, 400}},
        {"taller, centred y above the area: top edge", {100, 900}, {0, 0, 400, 300}, {150, 0}},
        {"taller, centred y inside: bottom at the bottom", {100, 900}, {0, 500, 400, 300}, {150, -200}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CenterRectInWorkArea(r.box, r.target, wa), r.expected) << r.name;
    // A work area that does not start at the origin (a panel at the top left).
    EXPECT_EQ(CenterRectInWorkArea({100, 100}, {0, 0, 100, 100}, {40, 30, 960, 670}), QPoint(40, 30));
}

TEST(DialogPlacement, WithoutAnyFormTheBoxIsCentredOnThePrimaryMonitor)
{
    SetMainForm(nullptr);
    QScreen *s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    const QRect g = s->geometry();
    EXPECT_EQ(CenterPositionInWorkArea(200, 100, nullptr),
              CenterRectInWorkArea({200, 100}, g, s->availableGeometry()));
}

TEST(DialogPlacement, MakeFullyVisiblePullsAWindowBackOnItsScreen)
{
    EXPECT_EQ(FitRectIntoArea({900, -20, 200, 100}, {0, 0, 1000, 700}), QRect(800, 0, 200, 100));
    EXPECT_EQ(FitRectIntoArea({-50, 650, 200, 100}, {0, 0, 1000, 700}), QRect(0, 600, 200, 100));
    EXPECT_EQ(FitRectIntoArea({10, 10, 2000, 100}, {0, 0, 1000, 700}), QRect(0, 10, 2000, 100));
}

class MessageDialogTest : public ::testing::Test
{
protected:
    TQtDialogService service;
    TDialogServiceScope scope{&service};
};

TEST_F(MessageDialogTest, CustomCaptionsWidenButtonsAndDialog)
{
    int plainWidth = 0;
    OLTest::WhenModal([&](QWidget *w) { plainWidth = w->width(); });
    ShowMessageDialog("Commit?", mtConfirmation, mbYes | mbNo | mbCancel, mbYes);
    ASSERT_GT(plainWidth, 0);

    const QStringList captions{"Commit the transaction", "Roll back the transaction"};
    QList<int> widths;
    QString cancelText, title;
    int dialogWidth = 0, expectedMin = 0;
    OLTest::WhenModal([&](QWidget *w) {
        auto *box = qobject_cast<TOLMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        const QFontMetrics fm(box->font());
        for (TMsgDlgBtn b : {mbYes, mbNo, mbCancel})
            widths.append(box->Button(b)->width());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(box->Button(i == 0 ? mbYes : mbNo)->text(), captions[i]);
            EXPECT_EQ(widths[i], fm.horizontalAdvance(captions[i]) + 40);
        }
        cancelText = box->Button(mbCancel)->text();
        dialogWidth = box->width();
        expectedMin = widths[0] + widths[1] + widths[2] + 2 * 10 + 50;
        box->Button(mbNo)->click();
    });
    const TModalResult r = ShowMessageDialogEx(
        "There is an existing transaction.  What would you like to do with it?", mtConfirmation,
        mbYes | mbNo | mbCancel, captions, mbCancel, "Transaction");
    EXPECT_EQ(r, mrNo);
    EXPECT_EQ(title, "Transaction");
    // The short caption list leaves the third button as it was.
    EXPECT_EQ(cancelText, ButtonCaption(mbCancel));
    EXPECT_GE(dialogWidth, expectedMin);
    EXPECT_GT(dialogWidth, plainWidth);
}

TEST_F(MessageDialogTest, EscapeAnswersWithTheCancelButtonElseNo)
{
    struct Row
    {
        TMsgDlgButtons buttons;
        TModalResult expected;
    } rows[] = {{mbYes | mbNo | mbCancel, mrCancel}, {mbYes | mbNo, mrNo}, {mbOK, mrOk}};
    for (const Row &row : rows) {
        OLTest::WhenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
        EXPECT_EQ(ShowMessageDialog("Sure?", mtWarning, row.buttons, mbYes), row.expected);
    }
}

TEST_F(MessageDialogTest, DialogIsCentredOnItsOwnerAndParentedOnlyByShowMessageDialog)
{
    QWidget owner;
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    QPoint expected, actual;
    QWidget *parent = nullptr;
    OLTest::WhenModal([&](QWidget *w) {
        expected = CenterPositionInWorkArea(w->width(), w->height(), &owner);
        actual = w->pos();
        parent = w->parentWidget();
    });
    ShowMessageDialog("Done.", mtInformation, mbOK, mbOK, &owner);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(parent, &owner);

    OLTest::WhenModal([&](QWidget *w) { parent = w->parentWidget(); });
    ShowMessageDialogEx("Done.", mtInformation, mbOK, {}, mbOK, {}, &owner);
    EXPECT_EQ(parent, nullptr);
}

// A box shown after a switch to the dark theme is drawn dark, its buttons
// readable.
TEST_F(MessageDialogTest, ABoxShownAfterASwitchToTheDarkThemeIsDark)
{
    struct Restore
    {
        ~Restore() { TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows")); }
    } restore;
    TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows"));
    ASSERT_TRUE(TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Charcoal Dark Slate")));
    QColor ground;
    double button = 0;
    OLTest::WhenModal([&](QWidget *w) {
        const QImage shot = w->grab().toImage();
        ground = shot.pixelColor(2, 2);
        auto *box = qobject_cast<TOLMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        const QImage yes = box->Button(mbYes)->grab().toImage();
        button = OLTest::MaxContrastIn(yes, yes.rect(), yes.pixelColor(yes.width() / 2, 3));
        box->Button(mbNo)->click();
    });
    EXPECT_EQ(ShowMessageDialog("Save Tab \"Query1\"?", mtConfirmation, mbYes | mbNo | mbCancel, mbYes), mrNo);
    EXPECT_LT(ground.lightness(), 128);
    EXPECT_GE(button, 4.5);
}
