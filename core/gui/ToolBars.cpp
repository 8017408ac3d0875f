#include "core/gui/ToolBars.h"

#include <QMainWindow>
#include <QMap>
#include <QToolBar>
#include <QVariant>

#include <algorithm>
#include <set>

void ArrangeToolbarSlots(QList<TToolbarSlot> &places)
{
    for (TToolbarSlot &s : places)
        if (s.IsMenuBar && s.Row > 0) {
            s.Row = 0;
            s.Position = 0;
            break;
        }
    int lastRow = 0;
    QList<int> order;
    for (int i = 0; i < places.size(); ++i) {
        lastRow = qMax(lastRow, places[i].Row);
        if (!places[i].IsMenuBar)
            order.append(i);
    }
    std::stable_sort(order.begin(), order.end(), [&places](int a, int b) {
        if (places[a].Row != places[b].Row)
            return places[a].Row < places[b].Row;
        return places[a].Position < places[b].Position;
    });
    for (int row = 1; row <= lastRow; ++row) {
        int pos = 0;
        for (int i : order)
            if (places[i].Row == row) {
                places[i].Position = pos;
                pos += places[i].Width;
            }
    }
}

bool TOzToolBars::IsMenuBar(const QToolBar *toolBar)
{
    return toolBar && toolBar->property("menuBar").toBool();
}

void TOzToolBars::ArrangeToolbars(QMainWindow *window, Qt::ToolBarArea area)
{
    if (!window)
        return;
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    // Row 0 lies against the window's edge: the far side counts down for the
    // bottom and right areas.
    const bool reversed = area == Qt::BottomToolBarArea || area == Qt::RightToolBarArea;
    QList<QToolBar *> bars;
    for (QToolBar *tb : window->findChildren<QToolBar *>())
        if (window->toolBarArea(tb) == area && !tb->isHidden())
            bars.append(tb);
    if (bars.isEmpty())
        return;

    auto across = [horizontal](const QToolBar *tb) { return horizontal ? tb->y() : tb->x(); };
    auto along = [horizontal](const QToolBar *tb) { return horizontal ? tb->x() : tb->y(); };
    std::set<int> lines;
    for (const QToolBar *tb : bars)
        lines.insert(across(tb));
    QList<int> lineList(lines.begin(), lines.end());
    if (reversed)
        std::reverse(lineList.begin(), lineList.end());
    // Dock order: by row, then along the row.
    std::stable_sort(bars.begin(), bars.end(), [&](const QToolBar *a, const QToolBar *b) {
        const int ra = int(lineList.indexOf(across(a))), rb = int(lineList.indexOf(across(b)));
        return ra != rb ? ra < rb : along(a) < along(b);
    });
    QList<TToolbarSlot> places;
    for (const QToolBar *tb : bars)
        places.append({IsMenuBar(tb), int(lineList.indexOf(across(tb))), along(tb),
                      horizontal ? tb->width() : tb->height()});
    const QList<TToolbarSlot> before = places;
    ArrangeToolbarSlots(places);

    // Row 0 stays in place; the moved menu bar goes in front of it and every
    // later row is laid out again, side by side in its new order.
    QMap<int, QList<int>> rows;   // row -> indexes sorted by new position
    for (int i = 0; i < places.size(); ++i)
        rows[places[i].Row].append(i);
    for (QList<int> &r : rows)
        std::stable_sort(r.begin(), r.end(),
                         [&places](int a, int b) { return places[a].Position < places[b].Position; });
    QToolBar *movedMenu = nullptr;
    for (int i = 0; i < places.size(); ++i)
        if (places[i].Row > 0 || (places[i].IsMenuBar && before[i].Row > 0)) {
            if (places[i].Row == 0)
                movedMenu = bars[i];
            window->removeToolBar(bars[i]);
        }
    if (movedMenu) {
        QToolBar *first = nullptr;
        for (int i : rows.value(0))
            if (bars[i] != movedMenu) {
                first = bars[i];
                break;
            }
        if (first)
            window->insertToolBar(first, movedMenu);
        else
            window->addToolBar(area, movedMenu);
        movedMenu->show();
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.key() == 0)
            continue;
        window->addToolBarBreak(area);
        for (int i : it.value()) {
            window->addToolBar(area, bars[i]);
            bars[i]->show();
        }
    }
}
