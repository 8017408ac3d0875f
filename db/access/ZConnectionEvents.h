#pragma once

#include <functional>

// Callbacks of one connection. Each runs on the thread that caused the event,
// with the connection's lock held, so a handler that reaches GUI code must
// post to the UI thread instead of doing the work itself. Handlers must not
// raise. Set them before the connection is shared between threads.
struct TZConnectionEvents
{
    std::function<void()> afterConnect;
    std::function<void()> beforeDisconnect;   // the handle is still open
    std::function<void()> connectionLost;     // once per loss; the connection is closed after it
    std::function<void()> startTransaction;
    std::function<void()> commit;
    std::function<void()> rollback;
};
