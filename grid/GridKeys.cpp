#include "grid/GridKeys.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace GridKeys {

Qt::KeyboardModifiers Shift(Qt::KeyboardModifiers modifiers)
{
    return modifiers & ~Qt::KeypadModifier;
}

TKey Read(const QKeyEvent *event)
{
    TKey k{event->key(), Shift(event->modifiers())};
    if (k.Key == Qt::Key_Backtab) {
        k.Key = Qt::Key_Tab;
        k.Shift |= Qt::ShiftModifier;
    }
    return k;
}

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QChar TypedChar(const QKeyEvent *event, const TKey &key)
{
    if (IsEnter(key.Key))
        return QLatin1Char('\r');
    if (key.Key == Qt::Key_Backspace)
        return QLatin1Char('\b');
    if (!event->text().isEmpty() && !(key.Shift & (Qt::ControlModifier | Qt::AltModifier)))
        return event->text().at(0);
    return {};
}

qint64 NowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace GridKeys
