#pragma once

#include "app/MainTabColors.h"

#include <QTabBar>
#include <QTabWidget>

#include <functional>

// The main window's tab row: the current tab's caption bold, background and
// text colours from the window (ColorsFor), each tab's image drawn right of
// the caption beside the close button, drag to reorder.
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

    // The colours of the tab at an index; unset: the style's own.
    std::function<TMainTabColors(int)> ColorsFor;

signals:
    void MousePressed(Qt::MouseButton button);
    void MouseReleased(int index, Qt::MouseButton button, const QPoint &globalPos);
    void EmptyAreaDoubleClicked();

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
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
