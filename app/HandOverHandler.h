#pragma once

#include <QString>

#include <functional>

// What the hand-over handler asks of the main window, which implements it.
// UI thread only. An operation that fails raises Exception; the handler shows
// its message and goes on with the next file.
class IHandOverTarget
{
public:
    virtual ~IHandOverTarget() = default;
    // Opens the file in a new query tab.
    virtual void OpenFileInTab(const QString &fileName) = 0;
    // Loads the file as a workspace.
    virtual void LoadWorkspace(const QString &fileName) = 0;
    // Opens the file in a new query tab and runs it as a script.
    virtual void RunFileAsScript(const QString &fileName) = 0;
    // Shows the main window normally and brings it to the front (the window
    // manager may only flash it in the task bar).
    virtual void RestoreAndRaise() = 0;
};

// The main window's handler of command lines handed over by later starts of
// the program (app/InstanceManager.h).
//
// OnTriggerProc calls Starting, sets HandOverResult to false; it stops there when the
// Boolean "SkipInstanceHandler" of section "LocalSettings" is true or the
// Shift key is down. Otherwise it parses HandOverCommandLine, opens each file
// argument that exists (a workspace when its extension, letter case ignored,
// is the option "WorkspaceExtension", else a tab), reports each missing one as
// "Couldn't load file: " + name, and with "-a:<file>" opens that file and runs
// it as a script. A first file argument beginning with "@" and the script
// arguments of a normal start are not handled here. When anything was opened
// the result is true and the window is restored and raised.
//
// Messages go through the dialog service. Reads the application manager and
// option handler when they exist (defaults otherwise). UI thread only.
class THandOverHandler
{
public:
    explicit THandOverHandler(IHandOverTarget &target);
    // Unregisters the handler when it is the registered one.
    ~THandOverHandler();
    THandOverHandler(const THandOverHandler &) = delete;
    THandOverHandler &operator=(const THandOverHandler &) = delete;

    // Makes OnTriggerProc the program's hand-over handler; command lines
    // received before are handled from the event loop.
    void Register();

    void OnTriggerProc();

    // Called first by every OnTriggerProc (the window resets its per-batch
    // answers there); may be empty.
    std::function<void()> Starting;
    // Whether Shift is held (the keyboard's state at the call by default).
    std::function<bool()> ShiftDown;

private:
    bool openFile(const QString &fileName, bool runAsScript, const QString &workspaceExt);

    IHandOverTarget &FTarget;
    bool FRegistered = false;
};
