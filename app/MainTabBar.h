#pragma once

#include "app/MainTabColors.h"
#include "app/options/ApplyOptions.h"

#include <QList>
#include <QPainterPath>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

// The main window's tab row: the current tab's caption bold, background and
// text colours from the window (ColorsFor), each tab's image drawn right of
// the caption beside the close button, drag to reorder.
//
// Look: every tab is drawn in one of three shapes (TTabShape: rounded
// corners, a notched right corner, slanted sides), opening towards the pages
// whether the row stands above them or below (the tab widget's position).
// Stacked (SetStacked), the tabs wrap into as many rows as the width needs;
// while they need more than one row the close buttons are gone (a close is
// then the middle click or the close action) and there are no scroll
// buttons. Otherwise the tabs stand in one row with close buttons, scrolled
// by buttons when they do not fit.
//
// Geometry: TabRectAt, TabOutline and TabIndexAt answer where a tab is drawn
// in either layout; use them, not tabRect/tabAt, which know only one row.
//
// Mouse: MousePressed reports the button of every press on the row (before a
// tab changes); MouseReleased the tab under a release (-1: none) with its
// button; EmptyAreaDoubleClicked a double click where no tab is.
//
// UI thread only.
class TMainTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TMainTabBar(QWidget *parent = nullptr);

    // The colours of the tab at an index; unset: the row's own.
    std::function<TMainTabColors(int)> ColorsFor;

    // Shape, rows and position (above or below the pages, through the tab
    // widget holding the row) in one step.
    void SetLook(const TTabRowLook &look);

    void SetTabShape(TTabShape shape);
    TTabShape TabShape() const { return FShape; }
    void SetStacked(bool stacked);
    bool Stacked() const { return FStacked; }
    // Rows the tabs stand in now (1 unless stacked and too wide for one).
    int RowCount() const;
    // Whether the row stands below the pages (tabs open upwards).
    bool AtBottom() const;

    // Where the tab is drawn: its cell, and the outline painted in it.
    QRect TabRectAt(int index) const;
    QPainterPath TabOutline(int index) const;
    // The tab drawn at a point of the row; -1 where none is.
    int TabIndexAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void MousePressed(Qt::MouseButton button);
    void MouseReleased(int index, Qt::MouseButton button, const QPoint &globalPos);
    void EmptyAreaDoubleClicked();

protected:
    QSize tabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void tabLayoutChange() override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Horizontal room a shape takes from each side of a tab.
    int leftInset() const;
    int rightInset() const;
    // Width the row is laid out in: the tab widget's (in document mode the
    // row spans it), else the row's own.
    int availableWidth() const;
    // Cells of every tab wrapped into rows of `width`.
    QList<QRect> wrappedCells(int width, int *rows) const;
    bool needsRows(int width) const;
    // Chooses one row or several for the current width and lays them out.
    void updateRows();
    void paintTab(QPainter &painter, int index);

    TTabShape FShape = TTabShape::Rounded;
    bool FStacked = false;
    bool FMultiRow = false;          // several rows now (stacked and too wide)
    bool FUpdatingRows = false;
    QList<QRect> FCells;             // the cells while FMultiRow
    int FRowCount = 1;
    int FPressedIndex = -1;          // drag to reorder while FMultiRow
    QPoint FPressPos;
};

// The main window's page control: a tab widget that takes a tab row of the
// window's own (the standard one keeps that protected).
class TMainPageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit TMainPageControl(QWidget *parent = nullptr)
        : QTabWidget(parent)
    {
    }
    void SetTabBar(QTabBar *bar) { setTabBar(bar); }
};
