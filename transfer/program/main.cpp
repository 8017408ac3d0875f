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
    QApplication::setApplicationDisplayName(QStringLiteral("Olvarin Software TranvexVuntal"));
    TMainForm form;
    form.show();
    return QApplication::exec();
}
