#pragma once

#include <QtGlobal>

// The main window's once-a-second idle tick decides, from this state, what it
// does: refresh the tabs' running clocks, ping the server, write the
// auto-save file. Pure; thread-safe.

// Database inactivity before the keep-alive and auto-save steps.
inline constexpr quint64 kIdleDatabaseMs = 180000;
// Auto-save runs only while the user's last input is younger than this.
inline constexpr quint32 kIdleInputSeconds = 600;

struct TIdleTickState
{
    bool ModalOpen = false;            // a modal dialog or form is open
    quint64 PingElapsedMs = 0;         // since the last database round trip
    bool AnyTabBusy = false;
    bool KeepAlive = false;            // option "KeepAlive"
    bool AutoSave = false;             // option "AutoSave"
    bool AutoSaveFailed = false;       // an auto-save failed in this run
    bool AutoSaveFileSet = false;      // the auto-save file name is known
    quint32 SecondsSinceLastInput = 0;
};

struct TIdleTickDecision
{
    bool UpdateTimers = false;
    bool Ping = false;
    bool AutoSave = false;
};

TIdleTickDecision DecideIdleTick(const TIdleTickState &State);
