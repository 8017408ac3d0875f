#pragma once

#include <QString>

class QObject;

// What the server output window asks of the session: the connection manager
// implements it (server output exists for Oracle sessions; for others every
// call does nothing and the output is empty). UI thread only; the calls take
// the session's critical section, so they wait while a statement runs.
class IDBOutputSource
{
public:
    virtual ~IDBOutputSource() = default;
    // Switches the server's output buffer on or off for the session.
    virtual void DBOutputOpen() = 0;
    virtual void DBOutputClose() = 0;
    // The pending output, each line followed by CR LF. Raises what the
    // driver raises.
    virtual QString DBOutputUpdate() = 0;
    // The session's current schema; empty when unknown.
    virtual QString GetConnectedSchema() = 0;
};

// The server output window as the connection manager keeps it: made by the
// program's window layer (the manager has no widgets) and owned by the main
// form, which may destroy it first; the manager watches FormObject() for
// that. UI thread only.
class IDBOutputForm
{
public:
    virtual ~IDBOutputForm() = default;
    // The window's object, for watching its lifetime.
    virtual QObject *FormObject() = 0;
    virtual bool Showing() const = 0;
    virtual void SetShowing(bool AShowing) = 0;
    // Fetches and appends pending output; empties the collected text.
    virtual void UpdateDBOutput() = 0;
    virtual void ClearDBOutput() = 0;
};
