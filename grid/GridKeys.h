#pragma once

#include <QChar>
#include <Qt>

class QKeyEvent;

// How the grid and its editor read a key event: the key with Backtab taken
// as Shift+Tab, the modifiers without the keypad flag, and the character the
// key types (the character message of the class library's key handling).
namespace GridKeys {

struct TKey
{
    int Key;
    Qt::KeyboardModifiers Shift;
};

TKey Read(const QKeyEvent *event);
Qt::KeyboardModifiers Shift(Qt::KeyboardModifiers modifiers);
bool IsEnter(int key);
// Enter as CR, Backspace as BS, otherwise the typed text's first character
// unless Ctrl or Alt is held; null when the key types nothing.
QChar TypedChar(const QKeyEvent *event, const TKey &key);
// Milliseconds of a monotonic clock, for double-click and type-ahead times.
qint64 NowMs();

} // namespace GridKeys
