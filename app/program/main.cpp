/*
 * Starts the program, runs the main window's event loop and takes everything down again. A start
 * handed over to another instance leaves before the connection manager is created. Otherwise the
 * connection manager and the dialog service are in place before initialization, and the user
 * interface objects are attached after it succeeds. The loop's result becomes the exit code.
 */
#include "app/App.h"
#include "app/InstanceManager.h"
#include "app/MainFrm.h"
#include "app/SkarvelApplication.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/EbookHelpViewer.h"
#include "core/gui/QtDialogService.h"
#include "core/options/AppOptionHandler.h"
#include "db/gui/KeyfoldFrmEx.h"
#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "db/gui/AliasDialogs.h"
#include "db/gui/ConnManagerForms.h"
#include "db/gui/DBOutputFrm.h"

int main(int argc, char *argv[])
{
    TSkarvelApplication application(argc, argv);
    CLManager();
    if (TInstanceManager::Start(QCoreApplication::arguments()) == TInstanceManager::srHandedOver)
        return 0;
    SetConnManager(std::make_unique<TZConnManager>());
    TQtDialogService dialogs;
    TDialogServiceScope dialogScope(&dialogs);
    if (!InitializeApplication()) {
        FinalizeApplication();
        TInstanceManager::Finish();
        return 1;
    }
    // The program's title is not made the application display name: this
    // platform would append it to every window caption.
    TConnManagerForms forms(GetAppManager(), GetAppOptionHandler());
    GetConnManager()->SetOptionHandler(GetAppOptionHandler());
    GetConnManager()->SetUI(&forms);
    InstallAliasDialogs(*GetAliasManager(), GetConnManager());
    InstallDBOutputForm(*GetConnManager());
    HelpViewer().SetHelpFile(QCoreApplication::applicationDirPath() + QStringLiteral("/") + SkarvelHelpProgram);

    int result = 0;
    {
        // The inner block destroys the main window while the managers still exist.
        TMainForm form;
        application.ExceptionHandler = [&form](const std::exception &e) { form.AppExceptionHandler(e); };
        form.show();
        result = QApplication::exec();
        // The handler captures the form by reference, so it must go before the form does.
        application.ExceptionHandler = nullptr;
    }
    // The manager was given a pointer to the local forms object; it is detached before the manager
    // is released.
    GetConnManager()->SetUI(nullptr);
    SetConnManager(nullptr);
    FinalizeApplication();
    TInstanceManager::Finish();
    return result;
}
