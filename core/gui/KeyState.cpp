#include "core/gui/KeyState.h"

#include <QGuiApplication>

bool IsShiftDown()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool IsCtrlDown()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

bool IsAltDown()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

bool IsShiftDownAsync()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool IsCtrlDownAsync()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}
