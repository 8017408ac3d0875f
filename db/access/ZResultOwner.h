#pragma once

// What a connection asks of the objects that hold results on it (the data
// sets). Every member is called with the connection's lock held, on the thread
// that holds it. None raises.
class IZResultOwner
{
public:
    // True while an unread cursor keeps the connection from running anything else.
    virtual bool blocksConnection() const = 0;
    // True while an unread cursor's rows would be lost when the transaction ends.
    virtual bool endsWithTransaction() const = 0;
    // Read every remaining row into the owner's own memory, so that the cursor
    // no longer needs the connection. A failure ends the rows there and is
    // kept for the owner to raise later; it never reaches the caller here.
    virtual void drainResult() = 0;
    // The connection closes (or was lost): abandon cursors; keep or drop held
    // rows as the owner's policy says.
    virtual void connectionClosing() = 0;
    // The connection object is being destroyed; forget it.
    virtual void connectionDestroyed() = 0;

protected:
    ~IZResultOwner() = default;
};
