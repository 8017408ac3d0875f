#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// Driving a grid control in widget tests: showing it focused and sending it
// the mouse as the window system would.
namespace GridDriver {

// Shows the grid in an active window with the keyboard focus.
inline void ShowFocused(QWidget &grid)
{
    grid.show();
    grid.activateWindow();
    grid.setFocus();
    if (!QTest::qWaitForWindowExposed(&grid))
        qWarning("grid window not exposed");
    QApplication::processEvents();
}

// A left-button event (or a move) at a point of the grid's viewport.
inline void SendMouse(QAbstractScrollArea &grid, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), grid.viewport()->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(grid.viewport(), &e);
}

} // namespace GridDriver
