/*
 * Fills the Favorites menu, opens the favorites folder for organizing and starts the check for a
 * newer program version. SetupFavoritesMenu can be called again: the first call creates the menu
 * manager and its callbacks, and each call passes on the settings and rebuilds the entries.
 * Organizing does not refresh the menu by itself, so the user is told to do that.
 */
#include "app/MainFrm.h"

#include "app/FavMenuMgr.h"
#include "app/VersionCheck.h"
#include "app/options/ApplyOptions.h"
#include "core/app/InfVer.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ShellExecute.h"
#include "core/options/AppOptionHandler.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// The Favorites menu of the menu bar, found by its name.
constexpr const char *kFavoritesMenuName = "FavoritesSpTBXSubmenuItem";

} // namespace

void TMainForm::SetupFavoritesMenu(const TFavoritesSetup &Setup)
{
    // The parts that do not depend on Setup are made once. The manager is a child of the window,
    // which deletes it.
    if (!FavMenuMgr) {
        FavMenuMgr = new TFavMenuMgr(this);
        auto *menu = menuBar()->findChild<QMenu *>(QLatin1String(kFavoritesMenuName));
        if (!menu) {
            // The menu with its own commands, when the menu bar has none yet.
            menu = new QMenu(QStringLiteral("F&avorites"), menuBar());
            menu->setObjectName(QLatin1String(kFavoritesMenuName));
            // A command whose action does not exist is left out of the menu.
            for (const char *name : {"FavRefreshAction", "FavOrganizeAction"})
                if (QAction *a = Action(QLatin1String(name)))
                    menu->addAction(a);
            QMenu *options = menu->addMenu(QStringLiteral("Run Options"));
            for (const char *name : {"FavAutoRunAction", "FavOpenIntoCurrentAction"})
                if (QAction *a = Action(QLatin1String(name)))
                    options->addAction(a);
            menuBar()->addMenu(menu);
        }
        FavMenuMgr->SetFavMenuItem(menu);
        // An index outside the image list gives an empty icon, so a setting of -1 is allowed.
        FavMenuMgr->ImageFor = [this](int index) { return index >= 0 && index < FImages.size() ? FImages.at(index) : QIcon(); };
        FavMenuMgr->FavRunProc = [this](const QString &fileName) { Guarded([&] { RunFavorite(fileName); }); };
    }
    // All settings go in before RefreshFavMenu, which builds the entries from them.
    FavMenuMgr->WorkspaceExtension = Setup.WorkspaceExtension;
    FavMenuMgr->DirImageIndex = Setup.FolderImage;
    FavMenuMgr->SQLFileImageIndex = Setup.SqlFileImage;
    FavMenuMgr->WorkspaceImageIndex = Setup.WorkspaceImage;
    FavMenuMgr->SetFavRoot(Setup.Root);
    FavMenuMgr->SetFilters(Setup.Filters);
    FavMenuMgr->RefreshFavMenu();
}

void TMainForm::FavOrganize()
{
    // Trimmed, so a root of blanks alone counts as not set.
    const QString root = GetAppOptionHandler()->GetOption(QStringLiteral("FavoritesRoot")).trimmed();
    if (root.isEmpty()) {
        ShowMessageDialog(QStringLiteral("There is no favorites location set in the menu options window."),
                          mtInformation, mbOK, mbOK, this);
        return;
    }
    // The same folder the menu shows: a relative root is taken against the
    // current folder, as the scan takes it.
    const QString folder = QFileInfo(root).absoluteFilePath();
    // Shown before the folder opens, so the hint is not hidden behind the folder's window.
    ShowMessageDialog(QStringLiteral("You will have to click \"Refresh Favorites\" when you are done."), mtInformation,
                      mbOK, mbOK, this);
    ShellExecuteChecked(folder, {}, QString(), true);
}

void TMainForm::HelpCheckUpdates()
{
    TInfoVersion version;
    // Execute has to come first, as it reads the version details that the request below takes.
    version.Execute();
    TVersionCheckRequest request;
    request.PageURL = GetAppOptionHandler()->GetOption(QStringLiteral("VersionCheckURL"));
    request.LocalVersion = version.FileVersion();
    request.LocalDate = version.ReleaseDate();
    CheckForNewVersion(request, this);
}

// Binds the commands implemented here together with the toolbar reset, by action name.
void TMainForm::BindFavoritesAndToolbarActions()
{
    BindAction(QStringLiteral("FavOrganizeAction"), [this] { FavOrganize(); });
    BindAction(QStringLiteral("HelpCheckUpdatesAction"), [this] { HelpCheckUpdates(); });
    BindAction(QStringLiteral("HelpResetToolbarsAction"), [this] { HelpResetToolbars(); });
}
