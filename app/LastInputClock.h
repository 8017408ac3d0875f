#pragma once

#include <QObject>

#include <functional>

// The time of this program's last key or mouse input, for the auto-save's
// "user is active" test. Installed as an event filter on the application
// object; input to other programs of the desktop is not seen.
//
// The clock gives whole seconds and must be monotonic (the default is the
// steady clock). The time starts at construction. UI thread only.
class TLastInputClock : public QObject
{
public:
    using TSecondsClock = std::function<quint64()>;

    explicit TLastInputClock(TSecondsClock clock = {}, QObject *parent = nullptr);
    ~TLastInputClock() override;

    // Seconds since the last input (0 when the clock went backwards).
    quint32 SecondsSinceLastInput() const;
    // Records an input now.
    void Touch();
    void SetClock(TSecondsClock clock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSecondsClock FClock;
    quint64 FLast = 0;
};
