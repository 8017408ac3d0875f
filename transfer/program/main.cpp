#include "core/dialogs/DialogService.h"
#include "core/gui/QtDialogService.h"
#include "transfer/gui/MainFrm.h"
#include "transfer/gui/TranvexStartup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TQtDialogService dialogs;
    TDialogServiceScope dialogScope(&dialogs);
    InitializeTranvexApplication();
    // The program's title is not made the application display name: this
    // platform would append it to every window caption.
    TMainForm form;
    form.show();
    return QApplication::exec();
}
