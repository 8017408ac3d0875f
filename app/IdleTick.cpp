#include "app/IdleTick.h"

TIdleTickDecision DecideIdleTick(const TIdleTickState &State)
{
    TIdleTickDecision d;
    if (State.ModalOpen)
        return d;
    d.UpdateTimers = true;
    // The ping takes the query manager's lock on the UI thread: a busy tab
    // would make the tick wait for its statement.
    if (State.PingElapsedMs < kIdleDatabaseMs || State.AnyTabBusy)
        return d;
    d.Ping = State.KeepAlive;
    d.AutoSave = State.AutoSave && !State.AutoSaveFailed && State.AutoSaveFileSet
                 && State.SecondsSinceLastInput < kIdleInputSeconds;
    return d;
}
