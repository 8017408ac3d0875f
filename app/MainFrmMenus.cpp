// The main window's menu bar, toolbars, context menus and toolbar menu, all
// built from the action table; and the toolbar places kept between runs.

#include "app/MainFrm.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ProgramIcons.h"
#include "core/gui/TabMenuUtils.h"
#include "core/gui/ToolBars.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "querytab/TabFrm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Both LoadToolbarLayout and SaveToolbarLayout use this value name under ToolbarLayoutKey(); with
// a different name on either side a saved layout would not be found again.
const QString kLayoutValue = QStringLiteral("Layout");
// The stored layout's format: a layout of another format is ignored.
constexpr int kToolbarLayoutVersion = 1;

} // namespace

// The names of the table's actions, "-" for a separator.
void TMainForm::addNamedItems(QWidget *target, std::initializer_list<const char *> names)
{
    // Names are added in list order, which is the order the user sees. The actions are shared, not
    // copied: the same one can sit in a menu, a toolbar and a context menu at once, and its
    // enabled or checked state then shows in all of them.
    for (const char *name : names) {
        // The whole string has to be "-", so a name that merely begins with a dash is still looked
        // up as an action. A target that is neither a menu nor a toolbar gets no separator.
        if (name[0] == '-' && name[1] == '\0') {
            if (auto *menu = qobject_cast<QMenu *>(target))
                menu->addSeparator();
            else if (auto *bar = qobject_cast<QToolBar *>(target))
                bar->addSeparator();
        } else if (QAction *a = Action(QLatin1String(name))) {
            // A name for which Action() gives null never gets here and is passed over without a
            // message, so a misspelt name shows up as a missing item. addAction does not take
            // ownership of the action.
            target->addAction(a);
        }
    }
}

// Returns the new menu so that callers can keep it, as createMenus does for the recent lists. An
// empty name list is allowed and gives an empty submenu: Theme Choices starts that way and
// fillStyleMenu fills it.
QMenu *TMainForm::addSubmenu(QMenu *parent, const QString &caption, const char *objectName,
                             std::initializer_list<const char *> names)
{
    QMenu *sub = parent->addMenu(caption);
    sub->setObjectName(QLatin1String(objectName));
    addNamedItems(sub, names);
    return sub;
}

// Bars are docked in the order of these calls, which makes the built-in arrangement that stays
// when no stored layout is restored.
QToolBar *TMainForm::addNamedToolbar(const char *objectName, const QString &title)
{
    QToolBar *bar = addToolBar(title);
    // saveState and restoreState tell the bars apart by object name, so renaming a bar loses its
    // stored place. createPopupMenu also shows this name as the bar's menu text.
    bar->setObjectName(QLatin1String(objectName));
    // This is the starting size; ChooseIconSize later hands the window's bars to IconSizeChosen.
    bar->setIconSize(QSize(24, 24));
    // Icons only: the captions are long, and the bars must fit a small window.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // createPopupMenu reads this property and leaves out a bar where it is not true.
    bar->setProperty("Customizable", true);
    FToolbars.append(bar);
    return bar;
}

// A toolbar button that opens a menu of its own (the drop-downs of the
// printing and editor bars).
QAction *TMainForm::addDropDown(QToolBar *bar, const QString &caption, const char *objectName,
                                std::initializer_list<const char *> names, const QString &iconName)
{
    // The window is the parent, because a toolbar does not take ownership of a menu whose action
    // is added to it.
    auto *menu = new QMenu(caption, this);
    menu->setObjectName(QLatin1String(objectName));
    addNamedItems(menu, names);
    // The menu's own action stands for it on the bar, so a click has no command of its own and
    // just opens the list.
    QAction *a = menu->menuAction();
    a->setIcon(ProgramIcon(iconName));
    bar->addAction(a);
    // The bar creates the button while adding the action, so the button can be asked for only
    // after addAction. InstantPopup opens the menu on a click anywhere on the button instead of on
    // a separate arrow.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
        button->setPopupMode(QToolButton::InstantPopup);
    return a;
}

// Runs once for a window, since a second call would add a second set of menus and bars. The action
// table has to be filled before it, because addNamedItems skips names it cannot find.
// LoadToolbarLayout, BindRecentLists and fillStyleMenu come after it: they work on the bars and
// menus made here.
void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenuToolbar"));

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    addNamedItems(file, {"FileNewAction", "FileOpenAction", "FileSaveAction", "FileSaveAsAction", "FileCloseTabAction",
                         "FileCloseAllAction", "-", "FileOpenWorspaceAction", "FileSaveWorkspaceAction",
                         "FileWorkspaceSaveAsAction", "FileCloseWorkspaceAction", "-", "FileLoginAction",
                         "FileLogoutAction", "-", "FilePageSettingsAction"});
    addSubmenu(file, QStringLiteral("Print Preview"), "PrintPreviewSubmenu",
               {"FilePrintPreviewAction", "PrintPreviewResultsAction"});
    addSubmenu(file, QStringLiteral("&Print"), "PrintSubmenu", {"FilePrintSQLAction", "FilePrintResultsAction"});
    file->addSeparator();
    // Starts with just a separator and the clear command. The menu is kept because BindRecentLists
    // later builds the recent file list on it; the workspace menu below works the same way.
    RecentFilesMenu = addSubmenu(file, QStringLiteral("Recent Files"), "RecentFilesSubmenu",
                                 {"-", "FileClearRecentFilesAction"});
    RecentWorkspacesMenu = addSubmenu(file, QStringLiteral("Recent Workspaces"), "RecentWorkspacesSubmenu",
                                      {"-", "FileClearRecentWorkspacesAction"});
    file->addSeparator();
    addNamedItems(file, {"FileExitAction"});

    // Shared by the Edit menu and the editor's context menu, so both offer the same commands. Each
    // call makes its own submenus around the same actions, which means that submenu names such as
    // "CopyResultsSubmenu" occur twice in the window and a search by name alone is ambiguous.
    auto fillEdit = [this](QMenu *edit) {
        addNamedItems(edit, {"EditRedoAction", "EditUndoAction", "-", "EditCutAction", "EditCopyAction"});
        addSubmenu(edit, QStringLiteral("Copy Results"), "CopyResultsSubmenu",
                   {"EditGridCopyAction", "EditGridCopyAllAction", "EditGridCopySelAction", "EditGridCopyAllWTAction",
                    "EditGridCopyTitlesAction", "EditGridCopyTitlesCommaAction"});
        addNamedItems(edit, {"EditPasteAction", "EditSelectAllAction", "-"});
        addSubmenu(edit, QStringLiteral("Language Copy/Paste"), "LanguageCopySubmenu",
                   {"EditLangAction", "EditLangCopyAction", "EditLangPasteAction"});
        addNamedItems(edit, {"-", "EditFindAction", "EditFindNextAction", "EditReplaceAction",
                             "EditMultilineReplaceAction", "-", "EditBlockIndentAction", "EditBlockUnindentAction",
                             "EditCommentAction", "EditUncommentAction", "-", "EditGotoLineNumberAction",
                             "EditToggleCaseAction", "-"});
        addSubmenu(edit, QStringLiteral("SQL Formatter"), "SQLFormatterSubmenu",
                   {"EditReformatSQLAction", "EditSQLFormatCaseOnlyAction", "EditSQLFormatOptionsAction"});
    };
    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    fillEdit(edit);

    QMenu *script = bar->addMenu(QStringLiteral("&Script"));
    script->setObjectName(QStringLiteral("ScriptMenu"));
    addNamedItems(script, {"ScriptRunAction", "ScriptRunFromCaretAction", "ScriptRunSingleAction",
                           "ScriptRunSelectionAction", "ScriptRunEditAction", "ScriptRunEditSingleAction", "-"});
    TabRunOptionsMenu = addSubmenu(script, QStringLiteral("Tab run options"), "TabRunOptionsSubmenu",
                                   {"ScriptScanToggleAction", "ScriptBindPromptingToggleAction",
                                    "ScriptIgnoreErrorsAction"});
    // The tip goes on the menu's action because that is the item the user points at in the Script
    // menu.
    TabRunOptionsMenu->menuAction()->setStatusTip(QStringLiteral("Affects current tab"));
    // A QMenu does not show its actions' tool tips unless this is switched on.
    TabRunOptionsMenu->setToolTipsVisible(true);
    // The three check marks belong to shared actions while the flags belong to a tab, so they are
    // refreshed just before the menu opens. Otherwise they would still show the tab that was
    // current the last time.
    connect(TabRunOptionsMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { ScriptRunOptionsSubmenuClick(); }); });
    addSubmenu(script, QStringLiteral("Tab variables"), "TabVariablesSubmenu",
               {"ScriptPromptVarsEditAction", "ScriptPromptVarsClearAction", "ScriptBindVarsClearAction"});
    addNamedItems(script, {"ScriptAliasListAction", "-", "ScriptStartTransactionAction", "ScriptCommitAction",
                           "ScriptRollbackAction"});

    QMenu *results = bar->addMenu(QStringLiteral("&Results"));
    results->setObjectName(QStringLiteral("ResultsMenu"));
    addNamedItems(results, {"ResultsFindAction", "ResultsFetchAllAction", "ResultsGotoRecordAction", "-"});
    addSubmenu(results, QStringLiteral("Grid Autosize"), "GridAutosizeSubmenu",
               {"GridAutosizeAllAction", "GridAutosizeDataAction", "GridAutosizeCaptionsAction"});
    addNamedItems(results, {"ResultsGridClearAction", "-", "ResultsAdvancedExportAction", "ResultsExportExcelAction",
                            "ResultsExportExcelFileAction", "ResultsExportOCalcAction", "ResultsExportXMLAction",
                            "ResultsExportCSVAction", "ResultsExportBLOBAction"});

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    addNamedItems(view, {"ViewBookMarksAction", "ViewLineNumbersAction", "ViewEditTrackerAction",
                         "ViewIndentGuidesAction", "ViewSpecialCharsAction", "-", "ViewSQLBuilderAction",
                         "ViewCellDetailsAction", "ViewScratchDataAction", "ViewDBOutputAction",
                         "ViewToggleGridViewAction"});
    addSubmenu(view, QStringLiteral("Data View"), "DataViewSubmenu", {"ViewGridAction", "ViewTextAction", "ViewLogAction"});
    addNamedItems(view, {"ViewToggleSQLPositionAction", "-", "ViewNextTabAction", "ViewPrevTabAction",
                         "ViewTabNamesAction", "ViewRenameTabAction", "-"});
    addSubmenu(view, QStringLiteral("Toolbar Icon Size"), "ToolbarIconSizeSubmenu",
               {"ViewSmallIconsAction", "ViewMediumIconsAction", "ViewLargeIconsAction"});
    ThemeChoicesMenu = addSubmenu(view, QStringLiteral("Theme Choices"), "ThemeChoicesSubmenu", {});

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("ToolsMenu"));
    addNamedItems(tools, {"ToolsEditShortcutsAction", "ToolsAppOptionsAction"});

    // The mnemonic is B, as T is taken by Tools; Favorites below uses A because F belongs to File.
    TabsMenu = bar->addMenu(QStringLiteral("Ta&bs"));
    TabsMenu->setObjectName(QStringLiteral("TabsMenu"));
    // The list is brought up to date on opening, so tabs opened, closed or renamed in the meantime
    // need no menu work of their own.
    connect(TabsMenu, &QMenu::aboutToShow, this, [this] {
        const TAppOptionHandler *options = GetAppOptionHandler();
        // Sorting is the default. No option handler gives true, and so does an empty SortTabMenu;
        // just a non-empty text is read as a boolean, so a stored false value is what turns
        // sorting off.
        const bool sorted = !options || options->GetOption(QStringLiteral("SortTabMenu")).isEmpty()
                            || options->GetBooleanOption(QStringLiteral("SortTabMenu"));
        TOLTabsMenu::UpdateTabsMenu(MainPageControl, TabsMenu, sorted);
    });

    FavoritesMenu = bar->addMenu(QStringLiteral("F&avorites"));
    FavoritesMenu->setObjectName(QStringLiteral("FavoritesMenu"));
    addNamedItems(FavoritesMenu, {"FavRefreshAction", "FavOrganizeAction"});
    addSubmenu(FavoritesMenu, QStringLiteral("Run Options"), "FavRunOptionsSubmenu",
               {"FavAutoRunAction", "FavOpenIntoCurrentAction"});
    FavoritesMenu->addSeparator();

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    addNamedItems(help, {"HelpAction", "HelpShowCommandsAction", "HelpOlvarinWebAction", "HelpCheckUpdatesAction", "-",
                         "HelpDiagnosticsAction", "HelpResetToolbarsAction", "-", "HelpAboutAction"});

    // ---- Toolbars
    MainToolbar = addNamedToolbar("MainToolbar", QStringLiteral("Main"));
    addNamedItems(MainToolbar, {"FileNewAction", "FileOpenAction", "-", "FileSaveAction", "FileSaveAsAction",
                                "FileCloseTabAction"});
    PrintingToolbar = addNamedToolbar("PrintingToolbar", QStringLiteral("Printing"));
    // The drop-downs are menus separate from the File menu's submenus, with object names of their
    // own, but they hold the same actions.
    addDropDown(PrintingToolbar, QStringLiteral("Print Preview"), "PrintPreviewDropDown",
                {"FilePrintPreviewAction", "PrintPreviewResultsAction"}, QStringLiteral("document-print-preview"));
    addDropDown(PrintingToolbar, QStringLiteral("&Print"), "PrintDropDown", {"FilePrintSQLAction", "FilePrintResultsAction"},
                QStringLiteral("document-print"));
    EditorToolbar = addNamedToolbar("EditorToolbar", QStringLiteral("Editor"));
    addNamedItems(EditorToolbar, {"EditCutAction", "EditCopyAction", "EditPasteAction", "-", "EditRedoAction",
                                  "EditUndoAction", "-"});
    addDropDown(EditorToolbar, QStringLiteral("SQL Formatter"), "SQLFormatterDropDown",
                {"EditReformatSQLAction", "EditSQLFormatCaseOnlyAction", "EditSQLFormatOptionsAction"},
                QStringLiteral("sql-reformat"));
    ScriptRunToolbar = addNamedToolbar("ScriptRunToolbar", QStringLiteral("Script"));
    // Among the menus and bars built here, ScriptStopAction appears on this bar alone, so taking
    // it off leaves the user no button or menu item for it.
    addNamedItems(ScriptRunToolbar,
                  {"ScriptRunAction", "ScriptRunFromCaretAction", "ScriptRunSingleAction", "ScriptRunSelectionAction",
                   "ResultsFetchAllAction", "-", "ScriptRunEditAction", "ScriptRunEditSingleAction", "-",
                   "ScriptStopAction", "-", "ScriptStartTransactionAction", "-", "ScriptCommitAction", "-",
                   "ScriptRollbackAction"});
    ToolToolbar = addNamedToolbar("ToolToolbar", QStringLiteral("Tools"));
    addNamedItems(ToolToolbar, {"ViewSQLBuilderAction", "ToolsAppOptionsAction"});

    // ---- Context menus
    EditorSpTBXPopupMenu = new QMenu(this);
    EditorSpTBXPopupMenu->setObjectName(QStringLiteral("EditorSpTBXPopupMenu"));
    // Filled by the same lambda as the Edit menu, so a change there reaches this menu too.
    fillEdit(EditorSpTBXPopupMenu);

    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    addNamedItems(GridPopupMenu, {"GridAlignLeftAction", "GridAlignCenterAction", "GridAlignRightAction", "-",
                                  "GridSortAscendingAction", "GridSortDescendingAction", "-", "GridFormatColumnAction",
                                  "GridClearFormatAction", "-", "GridTransposeAction", "GridShowCellDetailsAction", "-",
                                  "EditGridCopyAction", "EditGridCopyAllAction", "EditGridCopySelAction",
                                  "EditGridCopyAllWTAction", "EditGridCopyTitlesAction",
                                  "EditGridCopyTitlesCommaAction", "-"});
    addSubmenu(GridPopupMenu, QStringLiteral("Grid Autosize"), "GridPopupAutosizeSubmenu",
               {"GridAutosizeAllAction", "GridAutosizeDataAction", "GridAutosizeCaptionsAction"});
    addNamedItems(GridPopupMenu, {"-", "GridFilterLikeCurrentAction", "GridClearFilterAction", "-"});
    addSubmenu(GridPopupMenu, QStringLiteral("Export"), "GridPopupExportSubmenu",
               {"ResultsAdvancedExportAction", "ResultsExportExcelAction", "ResultsExportOCalcAction",
                "ResultsExportXMLAction", "ResultsExportCSVAction", "ResultsExportBLOBAction"});
    addNamedItems(GridPopupMenu, {"-", "FileCloseTabAction"});
    // The handler gets plain pointers, and the window stays the owner of both menus, so they are
    // valid just as long as the window lives. Both menus have to be built before this point.
    if (TAppOptionHandler *options = GetAppOptionHandler()) {
        options->EditorPopupMenu = EditorSpTBXPopupMenu;
        options->GridPopupMenu = GridPopupMenu;
    }

    TabPopupMenu = new QMenu(this);
    TabPopupMenu->setObjectName(QStringLiteral("TabPopupMenu"));
    addNamedItems(TabPopupMenu, {"FileCloseTabAction", "FocusCloseOtherTabsAction", "FileCloseAllAction", "-",
                                 "FocusExploreFileAction", "ViewRenameTabAction"});

    // The toolbar menu's "Customize..." item opens the toolbar customizer.
    ToolbarCustomizeItem = new QAction(QStringLiteral("Customize..."), this);
    // This item and the arrange item are created once and reused by createPopupMenu. As children
    // of the window they survive when one of its short-lived menus is deleted.
    ToolbarCustomizeItem->setObjectName(QStringLiteral("ToolbarCustomizeItem"));
    connect(ToolbarCustomizeItem, &QAction::triggered, this, [this] { Guarded([this] { CustomizeToolbars(); }); });
    FToolbarArrangeItem = new QAction(QStringLiteral("Arrange Toolbars"), this);
    FToolbarArrangeItem->setObjectName(QStringLiteral("ToolbarArrangeItem"));
    FToolbarArrangeItem->setStatusTip(QStringLiteral("Removes empty space between toolbars."));
    connect(FToolbarArrangeItem, &QAction::triggered, this,
            [this] { Guarded([this] { TOzToolBars::ArrangeToolbars(this); }); });
}

// Overrides the QMainWindow function that supplies the context menu for toolbars and dock areas.
// The caller takes over the returned menu.
QMenu *TMainForm::createPopupMenu()
{
    // Rebuilt on every opening, so it shows the bars as they are now.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("CustomizeToolbarsSpTBXPopupMenu"));
    // as_const keeps the range loop from detaching the Qt list, which would copy it if it were
    // shared.
    for (QToolBar *bar : std::as_const(FToolbars)) {
        if (!bar->property("Customizable").toBool())
            continue;
        QAction *check = menu->addAction(bar->objectName());
        check->setCheckable(true);
        // isHidden tells whether the bar itself was hidden. isVisible would also be false while
        // the window is not shown, and bars that are switched on would then appear unchecked.
        check->setChecked(!bar->isHidden());
        // Connected after setChecked, so setting the first state does not already call setVisible;
        // from here on a click shows or hides the bar directly.
        connect(check, &QAction::toggled, bar, &QWidget::setVisible);
    }
    menu->addSeparator();
    menu->addAction(ToolbarCustomizeItem);
    menu->addAction(FToolbarArrangeItem);
    menu->addAction(Action(QStringLiteral("HelpResetToolbarsAction")));
    return menu;
}

// Copies the current tab's three run flags into the shared check marks. With no tab open, or no
// tab form at the current index, the marks stay as they were.
void TMainForm::ScriptRunOptionsSubmenuClick()
{
    if (TabCount() == 0)
        return;
    TTabForm *tab = TabFormAt(MainPageControl->currentIndex());
    if (!tab)
        return;
    Action(QStringLiteral("ScriptScanToggleAction"))->setChecked(tab->ScriptScanForVarsFlag);
    Action(QStringLiteral("ScriptBindPromptingToggleAction"))->setChecked(tab->ScriptPromptForBindVars);
    Action(QStringLiteral("ScriptIgnoreErrorsAction"))->setChecked(tab->ScriptIgnoreErrorsFlag);
}

// ---------------------------------------------------------------- toolbar places

QString TMainForm::ToolbarLayoutKey() const
{
    // A manager key of "\Software\App" gives "\Software\App\Toolbars". Loading and saving both
    // return early without a manager, so they do not use the bare "\Toolbars" that would result
    // then.
    const TOlvarinAppManager *app = GetAppManager();
    return (app ? app->RegKey() : QString()) + QStringLiteral("\\Toolbars");
}

// The bars have to exist with their names before this runs, because restoreState can place just
// the ones it finds. A failure is logged and not passed on, so a bad stored value does not stop
// the window.
void TMainForm::LoadToolbarLayout()
{
    if (!GetAppManager())
        return;
    try {
        // Always the user's registry hive, whatever store the settings use.
        TRegStorage reg;
        const QString stored = reg.ReadString(ToolbarLayoutKey(), kLayoutValue, QString());
        // An empty text means that nothing was stored, and it is passed over without a log entry.
        // The text is base64, which is plain ASCII, so toLatin1 loses nothing. restoreState
        // returns false for data it cannot read or for another version number.
        if (!stored.isEmpty() && !restoreState(QByteArray::fromBase64(stored.toLatin1()), kToolbarLayoutVersion))
            LogDebug(QStringLiteral("The stored toolbar layout was not usable; the built-in one stays."));
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

// Has no try block, unlike the load, so an exception from the registry reaches the caller.
void TMainForm::SaveToolbarLayout()
{
    if (!GetAppManager())
        return;
    TRegStorage reg;
    // A reset removes the whole key, so the next load reads an empty text and keeps the built-in
    // places. The return matters: going on would write the current layout straight back.
    if (ResetMenus) {
        reg.DeleteKey(ToolbarLayoutKey());
        return;
    }
    // The version given here has to match the one given to restoreState, so raise the constant
    // when bars change in a way that makes old layouts unusable.
    reg.WriteString(ToolbarLayoutKey(), kLayoutValue,
                    QString::fromLatin1(saveState(kToolbarLayoutVersion).toBase64()));
}
