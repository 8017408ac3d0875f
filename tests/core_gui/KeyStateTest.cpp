#include "core/gui/KeyState.h"

#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Records the key state the routines report while a key press is handled.
class ProbeWindow : public QWindow
{
public:
    bool shift = false, ctrl = false, alt = false;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        shift = IsShiftDown();
        ctrl = IsCtrlDown();
        alt = IsAltDown();
    }
};

TEST(KeyState, ReportsTheModifiersOfTheEventBeingHandled)
{
    struct Case { Qt::KeyboardModifiers modifiers; bool shift, ctrl, alt; };
    const Case cases[] = {
        {Qt::NoModifier, false, false, false},
        {Qt::ShiftModifier, true, false, false},
        {Qt::ControlModifier, false, true, false},
        {Qt::AltModifier, false, false, true},
        {Qt::ShiftModifier | Qt::ControlModifier, true, true, false},
    };
    ProbeWindow window;
    window.show();
    for (const Case &c : cases) {
        QTest::keyPress(&window, Qt::Key_A, c.modifiers);
        EXPECT_EQ(window.shift, c.shift) << int(c.modifiers);
        EXPECT_EQ(window.ctrl, c.ctrl) << int(c.modifiers);
        EXPECT_EQ(window.alt, c.alt) << int(c.modifiers);
        QTest::keyRelease(&window, Qt::Key_A, c.modifiers);
    }
}

} // namespace
