/*
 * Carries options into the main window and turns the user's choices back into option changes.
 * ApplyOptions passes the window and the option handler on to a free function, while the small
 * setters put given values into the actions, tabs, tab bar and recent lists. In the other
 * direction, bindWiringActions ties actions to commands such as ViewEditorToggle and
 * ChooseIconSize, which hand the choice to the handler and do nothing when there is none. Two
 * orders matter: the workspace extension has to be set before the auto-save folder, and the menus
 * have to exist before the recent lists are bound.
 */
#include "app/MainFrm.h"

#include "app/AutoSaveFile.h"
#include "app/MainTabBar.h"
#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/MenuUtils.h"
#include "core/gui/StyleMenu.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/FindReplace.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The view toggle actions and the options they stand for.
struct TViewToggle
{
    // Both are plain names: the first is looked up in the action table, the second in the option
    // handler.
    const char *Action;
    const char *Option;
};
constexpr TViewToggle kViewToggles[] = {
    {"ViewBookMarksAction", "ShowBookmarks"},
    {"ViewLineNumbersAction", "ShowLineNumbers"},
    {"ViewEditTrackerAction", "ShowChangeTracker"},
    {"ViewIndentGuidesAction", "ShowIndentGuides"},
    {"ViewSpecialCharsAction", "ShowSpecialChars"},
};

// Indexed by the icon size number: 0 is small, 1 is medium, 2 is large.
constexpr const char *kIconSizeActions[] = {"ViewSmallIconsAction", "ViewMediumIconsAction", "ViewLargeIconsAction"};

} // namespace

QAction *TMainForm::actionNamed(const char *Name) const
{
    return Action(QLatin1String(Name));
}

// ---------------------------------------------------------------- applying

void TMainForm::ApplyOptions(bool Startup)
{
    TAppOptionHandler *options = GetAppOptionHandler();
    // The member hides the free function of the same name, so the call at the end needs its
    // leading "::"; without it the compiler would find just this method, which takes a single
    // bool.
    if (!options) {
        // Without options the window still needs its auto-save file name.
        if (Startup)
            SetAutoSaveDir(QString());
        return;
    }
    ::ApplyOptions(*this, *options, Startup);
}

void TMainForm::SetViewToggles(const TEditorViewOptions &view)
{
    // The values stand in the order of kViewToggles and are matched by index: states[1], the line
    // numbers, goes to ViewLineNumbersAction. A new toggle needs an entry in both lists, at the
    // same place, and a higher loop limit.
    const bool states[] = {view.Bookmarks, view.LineNumbers, view.ChangeTracker, view.IndentGuides,
                           view.SpecialChars};
    for (int i = 0; i < 5; ++i)
        if (QAction *action = actionNamed(kViewToggles[i].Action))
            action->setChecked(states[i]);
}

void TMainForm::PullOptionsOfEveryTab()
{
    for (int i = 0; i < TabCount(); ++i) {
        if (TTabForm *tab = TabFormAt(i)) {
            // The tab gets a plain pointer while the window keeps ownership, so this has to be
            // repeated whenever FFormatterOptions is given a new object. It is set before
            // PullOptions so that the tab already has it there.
            tab->FormatterOptions = FFormatterOptions.get();
            tab->PullOptions(false);
        }
    }
    MainTabBar->update();
}

QList<TEditorControl *> TMainForm::Editors()
{
    // Tabs without a form or without an editor are left out, so a position in this list is not a
    // tab index.
    QList<TEditorControl *> editors;
    for (int i = 0; i < TabCount(); ++i)
        if (TTabForm *tab = TabFormAt(i); tab && tab->ScriptText)
            editors.append(tab->ScriptText);
    return editors;
}

void TMainForm::SetWorkspaceExtension(const QString &extension)
{
    // Just stored: an auto-save name already made keeps the old extension until SetAutoSaveDir
    // runs again.
    WorkspaceExtension = extension;
}

void TMainForm::SetupFavorites(const TFavoritesSetup &setup)
{
    // Kept for the favourites menu, which takes its root, filters and image
    // indexes from here.
    FavoritesApplied = setup;
    ++FavoritesSetups;
    SetupFavoritesMenu(setup);
}

QString TMainForm::AutoSaveDir() const
{
    return FAutoSaveDir;
}

// Makes the file name from the folder and the current WorkspaceExtension. If that throws, the name
// is left empty and the error is logged, but the folder is still remembered.
void TMainForm::SetAutoSaveDir(const QString &folder)
{
    FAutoSaveDir = folder;
    try {
        FAutoSaveFile = MakeAutoSaveFileName(FAutoSaveDir, WorkspaceExtension);
    } catch (const std::exception &e) {
        FAutoSaveFile.clear();
        LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    // The name may be new, so nothing counts as written to it yet.
    FAutoSaveWritten = false;
}

void TMainForm::SetTabRow(const TTabRowLook &look)
{
    TabRowApplied = look;
    MainTabBar->SetLook(look);
}

// Can be called again: the two menu objects are made on the first call that finds a storage and
// are reused later, when just the limit and the bindings are renewed. Without a manager or storage
// the limit is recorded and nothing else happens.
void TMainForm::BindRecentLists(int maxEntries)
{
    RecentEntriesApplied = maxEntries;
    TOlvarinAppManager *app = GetAppManager();
    if (!app || !app->Storage())
        return;
    if (!RecentFilesList)
        RecentFilesList = new TMruMenu(RecentFilesMenu, this);
    if (!RecentWorkspacesList)
        RecentWorkspacesList = new TMruMenu(RecentWorkspacesMenu, this);
    RecentFilesList->SetMaxItems(maxEntries);
    RecentWorkspacesList->SetMaxItems(maxEntries);
    // Both lists share this key and are kept apart by their value names, Filelist and
    // Workspacelist.
    const QString key = app->RegKey() + QStringLiteral("\\MRUFiles");
    // The lock wait is set before the list is initialised, here and for the workspaces, so it
    // already holds for that call.
    MRUMenuHandler().LockWaitMs = FRegWriteLockWaitMs;
    InitializeMRUMenu(app->Storage(), RecentFilesList, key, QStringLiteral("Filelist"),
                      [this](const QString &FileName) { Guarded([this, FileName] { OpenRecentFile(FileName); }); });
    FWorkspaceMRU->LockWaitMs = FRegWriteLockWaitMs;
    FWorkspaceMRU->Initialize(app->Storage(), RecentWorkspacesList, key, QStringLiteral("Workspacelist"),
                              [this](const QString &FileName) {
                                  Guarded([this, FileName] { OpenRecentWorkspace(FileName); });
                              });
}

void TMainForm::RunIconSizeAction(int iconSize)
{
    ChooseIconSize(iconSize);
}

void TMainForm::UpdateDockColor()
{
    // The toolbars stand for the dock: they take the style's button face.
    const QColor face = QApplication::palette().color(QPalette::Button);
    // findChildren searches the whole window, so toolbars inside the tabs are coloured too, not
    // just those in FToolbars.
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, face);
        bar->setPalette(p);
        // Without this Qt would not paint the Window colour behind a child widget by itself.
        bar->setAutoFillBackground(true);
    }
}

bool TMainForm::AnyTabBusy() const
{
    for (int i = 0; i < TabCount(); ++i)
        if (TTabForm *tab = TabFormAt(i); tab && tab->isBusy())
            return true;
    return false;
}

bool TMainForm::AnyTabInEditMode() const
{
    // GridManager is tested first, so a tab without one counts as not being edited and
    // isGridInEditMode is not called on it.
    for (int i = 0; i < TabCount(); ++i)
        if (TTabForm *tab = TabFormAt(i); tab && tab->GridManager && tab->isGridInEditMode())
            return true;
    return false;
}

// ---------------------------------------------------------------- commands

void TMainForm::ShowOptionsPage(bool OnSQLBuilderPage)
{
    TAppOptionHandler *options = GetAppOptionHandler();
    // Every way into the dialog (the menus, the SQL builder) comes here, so
    // the administrator's policy holds for all of them.
    if (!options || options->GetBooleanOption(QStringLiteral("NoOptions")))
        return;
    RunOptionsDialog(*this, *options, this, OnSQLBuilderPage);
}

void TMainForm::StyleClicked(const QString &StyleName, bool &Handled)
{
    // Cleared first, so the caller gets false when there is no option handler or when ChangeTheme
    // refuses the style.
    Handled = false;
    if (TAppOptionHandler *options = GetAppOptionHandler())
        Handled = ChangeTheme(*this, *options, StyleName);
    // The manager's style is the one the exit stores for the next start.
    if (TOlvarinAppManager *app = GetAppManager(); Handled && app)
        app->SetStyleName(StyleName);
}

void TMainForm::ViewEditorToggle(const QString &OptionName, bool Checked)
{
    if (TAppOptionHandler *options = GetAppOptionHandler())
        EditorViewToggled(*this, *options, OptionName, Checked);
}

void TMainForm::ChooseIconSize(int IconSize)
{
    TAppOptionHandler *options = GetAppOptionHandler();
    // A number without a pixel size is refused here, before it is used as an index into the three
    // entries of kIconSizeActions.
    if (!options || IconSizePixels(IconSize) == 0)
        return;
    IconSizeChosen(*options, IconSize, findChildren<QToolBar *>());
    if (QAction *action = actionNamed(kIconSizeActions[IconSize]))
        action->setChecked(true);
}

void TMainForm::FavRefresh()
{
    if (TAppOptionHandler *options = GetAppOptionHandler())
        RefreshFavorites(*this, *options);
}

void TMainForm::fillStyleMenu()
{
    if (!ThemeChoicesMenu)
        return;
    TOLStyleSimpleMenu::CreateStyleMenu(ThemeChoicesMenu, [this](const QString &styleName, bool &changed) {
        // The lambda captures by reference, so Guarded has to run it before returning; changed
        // carries the result of StyleClicked back to the menu.
        Guarded([&] { StyleClicked(styleName, changed); });
    });
}

void TMainForm::setupWiring()
{
    FindDlg->SetDisplayOptions({frdoShowAcrossTabs, frdoShowWrap, frdoShowResults});
    FindDlg->OnFind = [this](TFind *sender) { Guarded([&] { FindDlgFind(sender); }); };
    FindDlg->OnReplace = [this](TFind *sender) { Guarded([&] { FindDlgReplace(sender); }); };
    FindDlg->OnReplaceAll = [this](TFind *sender) { Guarded([&] { FindDlgReplaceAll(sender); }); };
    FindDlg->OnClose = [this](TFind *sender) { Guarded([&] { FindDlgClose(sender); }); };
    // A focus change anywhere in the program closes open popups. With this as the context object,
    // Qt drops the connection when the window is destroyed.
    if (QApplication::instance())
        connect(qApp, &QApplication::focusChanged, this,
                [this] { Guarded([this] { HideAllPopups(QStringLiteral("Focus Change"), false); }); });
    bindWiringActions();
}

void TMainForm::bindWiringActions()
{
    BindAction(QStringLiteral("ToolsAppOptionsAction"), [this] { ShowOptionsPage(false); });
    BindAction(QStringLiteral("ViewSQLBuilderAction"), [this] { ViewSQLBuilder(); });
    for (const TViewToggle &toggle : kViewToggles) {
        const QString name = QLatin1String(toggle.Action);
        const QString option = QLatin1String(toggle.Option);
        // The names are captured by value because they end with the loop pass. The check mark is
        // read when the command runs: switching on ViewLineNumbersAction calls
        // ViewEditorToggle("ShowLineNumbers", true).
        BindAction(name, [this, name, option] { ViewEditorToggle(option, Action(name)->isChecked()); });
    }
    for (int size = 0; size < 3; ++size)
        BindAction(QLatin1String(kIconSizeActions[size]), [this, size] { ChooseIconSize(size); });
    BindAction(QStringLiteral("FavRefreshAction"), [this] { FavRefresh(); });
    BindAction(QStringLiteral("EditFindAction"), [this] { EditFind(); });
    BindAction(QStringLiteral("EditFindNextAction"), [this] { EditFindNext(); });
    BindAction(QStringLiteral("EditReplaceAction"), [this] { EditReplace(); });
    // Two actions lead to the same replace command.
    BindAction(QStringLiteral("FocusReplace2Action"), [this] { EditReplace(); });
    BindAction(QStringLiteral("EditMultilineReplaceAction"), [this] { EditMultilineReplace(); });
    BindAction(QStringLiteral("ResultsFindAction"), [this] { ResultsFind(); });
}
