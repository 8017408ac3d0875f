#include "app/MainFrm.h"

#include "app/ToolbarCustomizer.h"
#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/log/Logger.h"

#include <QAction>
#include <QToolBar>

namespace {

QList<QToolBar *> toolbarsOf(const QMainWindow &window)
{
    return window.findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
}

// The window's named actions (the customizer offers those with a category).
QList<QAction *> commandsOf(const QMainWindow &window)
{
    QList<QAction *> commands;
    for (QAction *a : window.findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        if (!a->objectName().isEmpty())
            commands.append(a);
    return commands;
}

} // namespace

void TMainForm::CustomizeToolbars()
{
    if (!ToolbarCustomizer) {
        ToolbarCustomizer = new TToolbarCustomizer(toolbarsOf(*this), commandsOf(*this), GetAppManager(), this);
        ToolbarCustomizer->setAttribute(Qt::WA_DeleteOnClose);
    }
    ToolbarCustomizer->show();
    ToolbarCustomizer->raise();
}

void TMainForm::HelpResetToolbars()
{
    if (ShowMessageDialog(QStringLiteral("Reset all menus and toolbars to original defaults?"), mtConfirmation,
                          TMsgDlgButtons(mbYes) | mbNo, mbNo, this)
        != mrYes)
        return;
    if (ToolbarCustomizer)
        ToolbarCustomizer->close();
    ResetMenus = true;
    ShowMessageDialog(QStringLiteral("Exit and restart to reset the toolbars to the original defaults."),
                      mtInformation, mbOK, mbOK, this);
}

void TMainForm::RestoreToolbars()
{
    TOlvarinAppManager *app = GetAppManager();
    if (!app)
        return;
    try {
        RestoreToolbarLayout(*app, toolbarsOf(*this), commandsOf(*this));
    } catch (const std::exception &e) {
        // The built-in toolbars stay; the start goes on.
        LogDebug(QStringLiteral("Toolbars not restored: ") + QString::fromUtf8(e.what()));
    }
}
