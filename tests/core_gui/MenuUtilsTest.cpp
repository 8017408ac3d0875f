#include "core/gui/TabMenuUtils.h"
#include "core/gui/ToolBars.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <set>

TEST(TabsMenu, SortsCaptionsAsNumbersSkipsDashAndChecksEveryActiveCaption)
{
    QTabWidget pages;
    for (const char *caption : {"Query 10", "Query 2", "-", "Query 1", "Query 2", "query 3"})
        pages.addTab(new QWidget, caption);
    pages.setTabToolTip(0, "|Select from orders|");
    pages.setCurrentIndex(1);
    QMenu menu;
    TOLTabsMenu::UpdateTabsMenu(&pages, &menu, true);

    QStringList captions, checks;
    QList<int> tags;
    for (QAction *a : menu.actions()) {
        captions.append(a->text());
        tags.append(a->data().toInt());
        checks.append(a->isChecked() ? "x" : ".");
    }
    EXPECT_EQ(captions, QStringList({"Query 1", "Query 2", "Query 2", "query 3", "Query 10"}));
    EXPECT_EQ(tags, QList<int>({3, 1, 4, 5, 0}));
    EXPECT_EQ(checks.join(""), ".xx..");
    EXPECT_EQ(menu.actions().last()->toolTip(), "Select from orders");

    menu.actions()[2]->trigger();
    EXPECT_EQ(pages.currentIndex(), 4);

    // Unsorted: page order; filled again, the old entries go.
    TOLTabsMenu::UpdateTabsMenu(&pages, &menu, false);
    EXPECT_EQ(menu.actions().size(), 5);
    EXPECT_EQ(menu.actions().first()->text(), "Query 10");
}

TEST(ToolBars, ArrangeToolbarSlotsModel)
{
    // Row 0: A at 0, B at 200; row 1: C at 150, D at 20; row 2: menu at 30, E at 300.
    QList<TToolbarSlot> bars{
        {false, 0, 0, 100},   {false, 0, 200, 80},  {false, 1, 150, 60},
        {false, 1, 20, 70},   {true, 2, 30, 120},   {false, 2, 300, 90},
    };
    ArrangeToolbarSlots(bars);
    EXPECT_EQ(bars[4].Row, 0);
    EXPECT_EQ(bars[4].Position, 0);
    EXPECT_EQ(bars[1].Position, 200);   // row 0 is not repacked
    EXPECT_EQ(bars[3].Position, 0);   // D stood first in row 1
    EXPECT_EQ(bars[2].Position, 70);
    EXPECT_EQ(bars[5].Row, 2);
    EXPECT_EQ(bars[5].Position, 0);
}

namespace {

// The rows of the top area, each the toolbars' names left to right.
QList<QStringList> topRows(QMainWindow &w)
{
    QApplication::processEvents();
    std::set<int> ys;
    QList<QToolBar *> bars;
    for (QToolBar *tb : w.findChildren<QToolBar *>())
        if (!tb->isHidden() && w.toolBarArea(tb) == Qt::TopToolBarArea) {
            bars.append(tb);
            ys.insert(tb->y());
        }
    QList<QStringList> rows;
    for (int y : ys) {
        QList<QToolBar *> row;
        for (QToolBar *tb : bars)
            if (tb->y() == y)
                row.append(tb);
        std::sort(row.begin(), row.end(), [](QToolBar *a, QToolBar *b) { return a->x() < b->x(); });
        QStringList names;
        for (QToolBar *tb : row)
            names.append(tb->objectName());
        rows.append(names);
    }
    return rows;
}

QToolBar *makeBar(QMainWindow &w, const char *name)
{
    auto *tb = new QToolBar(name, &w);
    tb->setObjectName(name);
    tb->addAction(name);
    w.addToolBar(Qt::TopToolBarArea, tb);
    return tb;
}

} // namespace

TEST(ToolBars, ArrangeToolbarsMovesTheMenuBarToTheFrontAndPacksTheOtherRows)
{
    QMainWindow w;
    w.setCentralWidget(new QWidget);
    w.resize(800, 600);
    makeBar(w, "A");
    makeBar(w, "B");
    w.addToolBarBreak();
    makeBar(w, "C");
    w.addToolBarBreak();
    makeBar(w, "Menu")->setProperty("menuBar", true);
    makeBar(w, "D");
    w.show();
    ASSERT_EQ(topRows(w), (QList<QStringList>{{"A", "B"}, {"C"}, {"Menu", "D"}}));

    TOzToolBars::ArrangeToolbars(&w);
    EXPECT_EQ(topRows(w), (QList<QStringList>{{"Menu", "A", "B"}, {"C"}, {"D"}}));
    for (QToolBar *tb : w.findChildren<QToolBar *>())
        EXPECT_TRUE(tb->isVisible()) << tb->objectName().toStdString();

    // Nothing to move: the layout stays.
    TOzToolBars::ArrangeToolbars(&w);
    EXPECT_EQ(topRows(w), (QList<QStringList>{{"Menu", "A", "B"}, {"C"}, {"D"}}));
}

TEST(TabsMenu, CompareLogicalTable)
{
    const struct
    {
        const char *a, *b;
        int sign;
    } rows[] = {
        {"Query 2", "Query 10", -1}, {"query 2", "Query 2", 0}, {"a", "B", -1},
        {"x007", "x7", 0},           {"x7", "x07y", -1},        {"Query", "Query 1", -1},
        {"10", "9", 1},              {"", "", 0},
    };
    for (const auto &r : rows) {
        const int c = CompareLogical(QString(r.a), QString(r.b));
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " vs " << r.b;
    }
}
