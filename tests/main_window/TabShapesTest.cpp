#include "MainWindowFixture.h"

#include "app/MainTabBar.h"
#include "core/gui/ColorAdapter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>

using namespace OLTest;

namespace {

struct TRowCase
{
    const char *Name;
    TTabShape Shape;
    bool OnTop;
    bool Stacked;
    int Tabs;
    int Rows;
};

void PrintTo(const TRowCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Each tab painted in a colour of its own, so a pixel tells which tab is
// drawn there.
TColor tabColor(int index)
{
    static const TColor colors[] = {0x3050D0, 0x30B030, 0xD05030, 0x20C0C0, 0xC020C0,
                                    0xC0C020, 0x6080A0, 0xA06080, 0x80A060, 0x4070F0};
    return colors[index % 10];
}

// A point well inside the drawn outline of a tab, on its left side where no
// caption is.
QPoint probeOf(const TMainTabBar &bar, int index)
{
    const QPainterPath outline = bar.TabOutline(index);
    const QRect cell = bar.TabRectAt(index);
    const int y = int(outline.boundingRect().center().y());
    for (int x = cell.left(); x <= cell.right(); ++x)
        if (outline.contains(QPointF(x + 0.5, y + 0.5)))
            return QPoint(x + 3, y);
    return {};
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

class TabShapesTest : public MainWindowTest, public ::testing::WithParamInterface<TRowCase>
{
};

} // namespace

TEST_P(TabShapesTest, TabsAndCloseButtonsAreHitWhereDrawn)
{
    const TRowCase c = GetParam();
    auto form = makeWindow();
    form->resize(640, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The start-up step applies the stored tab-row options; let it run
    // before the look is set here.
    QTRY_VERIFY(form->IdleTimer->isActive());
    TMainTabBar *bar = form->MainTabBar;
    bar->ColorsFor = [](int index) { return TMainTabColors{tabColor(index), std::nullopt}; };
    for (int i = 0; i < c.Tabs; ++i)
        form->CreateTab();
    bar->SetLook(TTabRowLook{c.Shape, c.Stacked, c.OnTop});
    settle();

    ASSERT_EQ(bar->RowCount(), c.Rows);
    EXPECT_EQ(bar->AtBottom(), !c.OnTop);
    // The row stands above or below the pages.
    QWidget *page = form->MainPageControl->currentWidget();
    const QRect pageRect(page->mapTo(form->MainPageControl, QPoint(0, 0)), page->size());
    if (c.OnTop)
        EXPECT_LE(bar->geometry().bottom(), pageRect.top());
    else
        EXPECT_GE(bar->geometry().top(), pageRect.bottom());
    // Every row is inside the bar: the tab widget gave it the rows' height.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->TabRectAt(i))) << "tab " << i;

    for (int i = 0; i < bar->count(); ++i) {
        const QPoint probe = probeOf(*bar, i);
        ASSERT_FALSE(probe.isNull()) << "tab " << i;
        const QImage image = bar->grab().toImage();
        EXPECT_EQ(image.pixelColor(probe).rgb(), TColorToQColor(tabColor(i), bar->palette()).rgb())
            << "tab " << i << " at " << probe.x() << "," << probe.y();
        EXPECT_EQ(bar->TabIndexAt(probe), i);
        QTest::mouseClick(bar, Qt::LeftButton, {}, probe);
        EXPECT_EQ(form->MainPageControl->currentIndex(), i);
    }

    if (c.Rows > 1) {
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_EQ(bar->tabButton(i, QTabBar::RightSide), nullptr) << "tab " << i;
        EXPECT_GT(bar->TabRectAt(bar->count() - 1).top(), bar->TabRectAt(0).top());
        return;
    }
    // One row: each close button lies inside its tab's outline and closes it.
    for (int i = 0; i < bar->count(); ++i) {
        QWidget *close = bar->tabButton(i, QTabBar::RightSide);
        ASSERT_TRUE(close) << "tab " << i;
        ASSERT_TRUE(close->isVisible());
        const QRectF button = QRectF(close->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath outline = bar->TabOutline(i);
        for (const QPointF &corner : {button.topLeft(), button.topRight(), button.bottomLeft(), button.bottomRight()})
            EXPECT_TRUE(outline.contains(corner)) << "tab " << i << " corner " << corner.x() << "," << corner.y();
    }
    const QString second = form->MainPageControl->tabText(1);
    const int before = bar->count();
    QTest::mouseClick(bar->tabButton(1, QTabBar::RightSide), Qt::LeftButton);
    EXPECT_EQ(bar->count(), before - 1);
    EXPECT_FALSE(captions(*form).contains(second));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TabShapesTest,
    ::testing::Values(TRowCase{"RoundedTop", TTabShape::Rounded, true, false, 3, 1},
                      TRowCase{"RoundedBottom", TTabShape::Rounded, false, false, 3, 1},
                      TRowCase{"NotchedTop", TTabShape::Notched, true, false, 3, 1},
                      TRowCase{"NotchedBottom", TTabShape::Notched, false, false, 3, 1},
                      TRowCase{"SlantedTop", TTabShape::Slanted, true, false, 3, 1},
                      TRowCase{"SlantedBottom", TTabShape::Slanted, false, false, 3, 1},
                      TRowCase{"StackedFitsOneRow", TTabShape::Slanted, true, true, 3, 1},
                      TRowCase{"RoundedTwoRowsTop", TTabShape::Rounded, true, true, 9, 2},
                      TRowCase{"RoundedTwoRowsBottom", TTabShape::Rounded, false, true, 9, 2},
                      TRowCase{"NotchedTwoRowsTop", TTabShape::Notched, true, true, 9, 2},
                      TRowCase{"NotchedTwoRowsBottom", TTabShape::Notched, false, true, 9, 2},
                      TRowCase{"SlantedTwoRowsTop", TTabShape::Slanted, true, true, 9, 2},
                      TRowCase{"SlantedTwoRowsBottom", TTabShape::Slanted, false, true, 9, 2}),
    [](const ::testing::TestParamInfo<TRowCase> &info) { return std::string(info.param.Name); });

TEST_F(MainWindowTest, StackedRowsFollowTheWidthAndDragReorders)
{
    auto form = makeWindow();
    form->resize(1600, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The start-up step applies the stored tab-row options; let it run
    // before the look is set here.
    QTRY_VERIFY(form->IdleTimer->isActive());
    TMainTabBar *bar = form->MainTabBar;
    for (int i = 0; i < 9; ++i)
        form->CreateTab();
    bar->SetLook(TTabRowLook{TTabShape::Rounded, true, true});
    settle();
    ASSERT_EQ(bar->RowCount(), 1);
    const int oneRowHeight = bar->height();

    // Narrower: more rows, the row grows, and the close buttons go.
    form->resize(380, 400);
    settle();
    EXPECT_GT(bar->RowCount(), 1);
    EXPECT_GT(bar->height(), oneRowHeight);
    EXPECT_EQ(bar->tabButton(0, QTabBar::RightSide), nullptr);

    // A drag from a tab of the first row onto one of the last moves it there.
    const QString first = form->MainPageControl->tabText(0);
    QWidget *firstPage = form->MainPageControl->widget(0);
    const int target = bar->count() - 1;
    const QPoint from = bar->TabRectAt(0).center();
    const QPoint to = bar->TabRectAt(target).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    EXPECT_EQ(form->MainPageControl->tabText(target), first);
    EXPECT_EQ(form->MainPageControl->widget(target), firstPage);

    // Wide again: one row with close buttons.
    form->resize(1600, 400);
    settle();
    EXPECT_EQ(bar->RowCount(), 1);
    EXPECT_NE(bar->tabButton(0, QTabBar::RightSide), nullptr);
    EXPECT_EQ(bar->height(), oneRowHeight);

    // Not stacked, the row never wraps.
    form->resize(380, 400);
    bar->SetLook(TTabRowLook{TTabShape::Rounded, false, true});
    settle();
    EXPECT_EQ(bar->RowCount(), 1);
    EXPECT_NE(bar->tabButton(0, QTabBar::RightSide), nullptr);
}
