/*
 * Opens the files of a command line that a later start of the program handed over, and reports
 * back whether any was opened. Registering installs a callback to OnTriggerProc, which fetches the
 * command line, sends each file through openFile and sets the result; the loading itself is done
 * behind IHandOverTarget.
 */
#include "app/HandOverHandler.h"

#include "app/WorkspaceFile.h"
#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "app/InstanceManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/KeyState.h"
#include "core/options/AppOptionHandler.h"
#include "platform/Exception.h"

#include <QFileInfo>

THandOverHandler::THandOverHandler(IHandOverTarget &target)
    : ShiftDown(&IsShiftDownAsync)
    , FTarget(target)
{
}

THandOverHandler::~THandOverHandler()
{
    // The callback captures this object, so it must not outlast it; an object that never
    // registered leaves another's handler alone.
    if (FRegistered)
        InstanceManager::SetHandOverProc({});
}

void THandOverHandler::Register()
{
    FRegistered = true;
    InstanceManager::SetHandOverProc([this] { OnTriggerProc(); });
}

bool THandOverHandler::openFile(const QString &fileName, bool runAsScript, const QString &workspaceExt)
{
    // A folder fails this test too, not only a missing name.
    if (!QFileInfo(fileName).isFile()) {
        ShowMessageDialog(QStringLiteral("Couldn't load file: ") + fileName, mtInformation, mbOK, mbOK);
        return false;
    }
    // Caught per file, so a failure only makes this file count as not opened.
    try {
        if (runAsScript)
            FTarget.RunFileAsScript(fileName);
        else if (IsWorkspaceFileName(fileName, workspaceExt))
            FTarget.LoadWorkspace(fileName);
        else
            FTarget.OpenFileInTab(fileName);
    } catch (const Exception &e) {
        ShowMessageDialog(e.message(), mtError, mbOK, mbOK);
        return false;
    }
    return true;
}

void THandOverHandler::OnTriggerProc()
{
    if (Starting)
        Starting();
    // Set before the early returns, which thereby leave the answer at false.
    InstanceManager::SetHandOverResult(false);
    TOlvarinAppManager *app = GetAppManager();
    if (app && app->ReadBool(QStringLiteral("LocalSettings"), QStringLiteral("SkipInstanceHandler"), false))
        return;
    if (ShiftDown && ShiftDown())
        return;

    // Never the one-argument constructor: an empty text would parse this
    // process's own arguments.
    const TOLCLManager cl(InstanceManager::HandOverCommandLine(), QString());
    TAppOptionHandler *options = GetAppOptionHandler();
    const QString workspaceExt = WorkspaceExtensionFromOption(
        options ? options->GetOption(QStringLiteral("WorkspaceExtension")) : QString());

    bool opened = false;
    // openFile stands on the left of the "or" so that it runs for every file, even after one has
    // opened.
    for (const QString &fileName : cl.CLFileList)
        opened = openFile(fileName, false, workspaceExt) || opened;
    if (cl.CLParamExists(QStringLiteral("a"))) {
        const QString script = cl.CLParamValue(QStringLiteral("a"));
        opened = openFile(script, true, workspaceExt) || opened;
    }
    if (opened) {
        InstanceManager::SetHandOverResult(true);
        FTarget.RestoreAndRaise();
    }
}
