#pragma once

#include "app/HandOverHandler.h"
#include "app/MainTabColors.h"
#include "app/options/ApplyOptions.h"
#include "querytab/TabInfoInterface.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QPainter;
class TGridMgr;
class TOlvarinGridPrinter;
class TOlvarinPrintingSystem;
class TOzSynEditPrinter;
class TEditorControl;
class TEncoding;
class TFileInfo;
class TFind;
class TSQLFormatterOptions;
class TLastInputClock;
class TFavMenuMgr;
class TToolbarCustomizer;
class TMainTabBar;
class TOLMRUMenuHandler;
class TTabForm;
struct TFavoritesSetup;
class TFindInGridForm;
class TScratchForm;
class TMruMenu;
class TSQLBuilder;

// The main program's window: query tabs in MainPageControl (one TTabForm per
// page), the SQL builder's place in the right pane of MainSplitter, the status
// bar label, the run, tab, session and file actions, and the idle timer.
//
// Life cycle: the constructor builds the window and loads its settings under
// the storage lock (waiting RegWriteLockWaitMs; skipped silently when the
// wait fails). The first show posts the post-start-up step 100 ms later
// (PostStartup: command line, options, login, start script and files, first
// tabs, idle timer); the window is on screen before any login dialog.
// Closing asks FormCloseQuery; the destructor writes the exit settings under
// the storage lock and deletes the program's temporary and auto-save files.
//
// Errors: every action and event handler runs guarded; an exception is
// offered to the connection manager (a lost connection is re-established
// there), then shown through the dialog service. EAbort is swallowed.
// Every question and message goes through the dialog service.
//
// Needs, before it is made: the application manager and the option handler
// (InitializeApplication); the connection manager when it logs on. UI thread
// only.
class TMainForm : public QMainWindow, public ITabInfoInterface, public IHandOverTarget, public IOptionsWindow
{
    Q_OBJECT

public:
    // A form for one new page; tests give their own subclass.
    using TTabFactory = std::function<TTabForm *(ITabInfoInterface *)>;

    explicit TMainForm(QWidget *parent = nullptr, TTabFactory tabFactory = {}, int regWriteLockWaitMs = 30000);
    ~TMainForm() override;

    // ---- Start-up and closing
    // The post-start-up step (posted 100 ms after the first show).
    void PostStartup();
    // Applies the application options to the program and the window (at
    // start-up everything, later what the options dialog changed).
    void ApplyOptions(bool Startup);
    // Policies: read-only, no options, limit, hidden version check, no builder.
    void ApplyRestrictions();
    // Whether the window may close (busy or editing tabs refuse; then the
    // transaction, the save prompts and the logout must agree).
    bool FormCloseQuery();
    // The exit settings, under the storage lock (silently skipped when the
    // lock is not had in time).
    void SaveExitSettings();
    // Offers an exception to the connection manager, then shows it.
    void AppExceptionHandler(const std::exception &e);
    // Runs `action`, handing any exception to AppExceptionHandler.
    void Guarded(const std::function<void()> &action);
    void UpdateMainCaption();
    void UpdateTransactionActions();

    // ---- Tabs
    TTabForm *CreateTab(const QString &aName = {}, const TEncoding *RequestedEncoding = nullptr);
    // The current tab's form. No tab: "Please create a tab first." in the
    // status bar and EAbort. Busy with the check: Exception.
    TTabForm *GetCurrentTabForm(bool ExceptionOnBusy);
    // Closes the current tab; mrYes, mrNoToAll or mrCancel.
    int CloseTab(bool ShowAllButtons, bool NoToAll);
    bool CloseAllTabs();
    // The close action's step, run after the current event: with Shift held
    // every tab closes and the workspace is forgotten, else the current tab.
    void PostCloseTab();
    // Whether an open workspace may be left (its save prompt).
    bool PromptSaveWorkspace();
    void CloseOtherTabs();
    TTabForm *TabFormAt(int Index) const;
    int TabCount() const;
    void LoadFileIntoTab(TTabForm *Tab, const QString &FileName, const TEncoding *Encoding);
    // The save prompt before a tab is closed or reused: mrYes, mrNo,
    // mrNoToAll or mrCancel; unless Cancel the tab is emptied.
    int PromptSaveAndResetTab(TTabForm *Tab, bool ShowAllButtons, bool NoToAll);
    void RenameCurrentTab();
    // Shows the current tab's file (else the workspace file) in the
    // desktop's file manager; raises when there is neither.
    void ExploreFile();
    void SelectTab(int Index);
    void SelectNextTab(bool Forward);

    // ---- Run actions
    void ScriptRun();
    void ScriptRunFromCaret();
    void ScriptRunSingle();
    void ScriptRunSingleNoMove();
    void ScriptRunSelection();
    void ScriptRunEdit();
    void ScriptRunEditSingle();
    void ScriptStop();

    // ---- Idle
    void IdleTimerTimer();
    quint32 SecondsSinceLastInput() const;

    // ---- Favourites menu and version check (MainFrmFavorites.cpp)
    // The favourites menu manager, made with the Favorites menu on first use.
    TFavMenuMgr *FavMenuMgr = nullptr;
    // Gives the favourites menu manager the Favorites menu, the window's run
    // handler and images and `Setup`, and refreshes the menu (a background
    // scan; the menu is filled when it ends).
    void SetupFavoritesMenu(const TFavoritesSetup &Setup);
    // FavOrganizeAction: the favourites folder in the desktop's file manager.
    void FavOrganize();
    // HelpCheckUpdatesAction: the version check against "VersionCheckURL".
    void HelpCheckUpdates();
    // Binds the favourites, version-check and toolbar commands by name.
    void BindFavoritesAndToolbarActions();

    // ---- Toolbar customizer (MainFrmToolbars.cpp)
    // "Customize...": the customizer beside the window (one at a time).
    void CustomizeToolbars();
    // HelpResetToolbarsAction: after a Yes the stored toolbar contents are
    // erased at exit, so the next start has the built-in toolbars.
    void HelpResetToolbars();
    // The stored toolbar contents, over the built-in ones (at start).
    void RestoreToolbars();
    QPointer<TToolbarCustomizer> ToolbarCustomizer;

    // ---- ITabInfoInterface
    bool GetStopEnabled() override;
    void SetStopEnabled(bool Value) override;
    bool IsAnyTabBusy() override;
    bool IsAnyTabEditing() override;
    TEditorControl *GetCurrentEditor(bool ACreate) override;
    TGridMgr *GetCurrentGridManager() override;
    QString GetWorkspaceFileName() override;
    QList<QIcon> GetImageList(int Size) override;
    void ShowOptionsPage(bool OnSQLBuilderPage) override;
    void RequestSQLBuilderRefresh() override;
    void LoginWith(const QString &LoginKey, const QString &Password) override;
    void DisconnectDatabase() override;
    void MarkWorkspaceModified(TEditorControl *Editor) override;
    QString FormatSQLText(const QString &Text) override;

    // ---- IHandOverTarget
    void OpenFileInTab(const QString &fileName) override;
    void LoadWorkspace(const QString &fileName) override;
    void RunFileAsScript(const QString &fileName) override;
    void RestoreAndRaise() override;

    // ---- Options, SQL builder pane, popups, find and replace
    // IOptionsWindow: how the application options reach the window
    // (ApplyOptions of app/options/ApplyOptions.h).
    void SetViewToggles(const TEditorViewOptions &view) override;
    void PullOptionsOfEveryTab() override;
    QList<TEditorControl *> Editors() override;
    void SetWorkspaceExtension(const QString &extension) override;
    void SetupFavorites(const TFavoritesSetup &setup) override;
    QString AutoSaveDir() const override;
    void SetAutoSaveDir(const QString &folder) override;
    void SetTabRow(const TTabRowLook &look) override;
    void BindRecentLists(int maxEntries) override;
    void RunIconSizeAction(int iconSize) override;
    void UpdateDockColor() override;
    bool AnyTabBusy() const override;
    bool AnyTabInEditMode() const override;
    void RefreshSQLBuilder() override;
    // The theme menu's handler: refused while a tab runs or edits rows;
    // Handled when the theme changed.
    void StyleClicked(const QString &StyleName, bool &Handled);
    // An editor view toggle ("ShowBookmarks", ...): written at once, every
    // editor follows.
    void ViewEditorToggle(const QString &OptionName, bool Checked);
    // The icon size actions: "IconSize" 0, 1 or 2 written at once, the
    // customizable toolbars take 16, 24 or 32 pixels.
    void ChooseIconSize(int IconSize);
    void FavRefresh();
    // ViewSQLBuilderAction: hides a visible pane (the builder stays), else
    // shows it, making the builder on first use. Refused while a tab runs.
    void ViewSQLBuilder();
    // The SQL builder, null until the pane was first shown.
    TSQLBuilder *SQLBuilder() const;
    // Hides the completion and argument popups; without Force a popup that
    // is the active window stays.
    void HideAllPopups(const QString &Description, bool Force);
    // Find and replace routed to the current tab's editor, or its grid when
    // the grid has the focus; across tabs with the dialog's choice.
    void EditFind();
    void EditReplace();
    void EditFindNext();
    void EditMultilineReplace();
    void ResultsFind();
    // The find-in-results dialog's button: the current tab's grid search
    // with the dialog's text and choices.
    void FindResultsDialogFind(TFindInGridForm *Sender);
    void FindDlgFind(TFind *Sender);
    void FindDlgReplace(TFind *Sender);
    void FindDlgReplaceAll(TFind *Sender);
    void FindDlgClose(TFind *Sender);
    TFind *FindDialog() const { return FindDlg; }
    TFindInGridForm *FindInGridDialog() const { return FindInGridForm; }
    // The scratch window: made on first use; hidden when visible, else shown
    // and (unless Ctrl is held) refreshed from the current tab's grid once
    // the current event is done.
    void ViewScratchData();
    TScratchForm *ScratchWindow() const { return ScratchForm; }
    // The last texts of the multi-line replace dialog (this run only).
    QString MultiFindText;
    QString MultiReplaceWithText;
    // What the options last gave the parts of the window that take them.
    TTabRowLook TabRowApplied;
    TFavoritesSetup FavoritesApplied;
    int FavoritesSetups = 0;
    int RecentEntriesApplied = 0;

    // ---- Widgets and actions
    QSplitter *MainSplitter = nullptr;
    QTabWidget *MainPageControl = nullptr;
    TMainTabBar *MainTabBar = nullptr;
    QWidget *SQLBuilderPanel = nullptr;
    QLabel *StatusBarLabel = nullptr;
    QTimer *IdleTimer = nullptr;

    QAction *FileNewAction = nullptr;
    QAction *FileOpenAction = nullptr;
    QAction *FileSaveAction = nullptr;
    QAction *FileSaveAsAction = nullptr;
    QAction *FileLoginAction = nullptr;
    QAction *FileLogoutAction = nullptr;
    QAction *FileExitAction = nullptr;
    QAction *CloseTabAction = nullptr;
    QAction *CloseAllTabsAction = nullptr;
    QAction *CloseOtherTabsAction = nullptr;
    QAction *RenameTabAction = nullptr;
    QAction *PrevTabAction = nullptr;
    QAction *NextTabAction = nullptr;
    QList<QAction *> FocusTabActions;   // Alt+1 … Alt+0
    QAction *ScriptRunAction = nullptr;
    QAction *ScriptRunFromCaretAction = nullptr;
    QAction *ScriptRunSingleAction = nullptr;
    QAction *ScriptRunSelectionAction = nullptr;
    QAction *ScriptRunEditAction = nullptr;
    QAction *ScriptRunEditSingleAction = nullptr;
    QAction *FocusScriptRunSingleNoMoveAction = nullptr;
    QAction *ScriptStopAction = nullptr;
    QAction *ScriptCommitAction = nullptr;
    QAction *ScriptRollbackAction = nullptr;
    QAction *ToolsAppOptionsAction = nullptr;
    QAction *EditSQLFormatOptionsAction = nullptr;
    QAction *HelpCheckUpdatesAction = nullptr;
    QAction *ViewSQLBuilderAction = nullptr;
    QAction *FavAutoRunAction = nullptr;
    QAction *FavOpenIntoCurrentAction = nullptr;
    QMenu *TabPopupMenu = nullptr;

    // ---- Action table: every command by name (app/MainFrmActions.cpp)
    // Every action of the window in table order (app/MainActionTable.h); the
    // object name of each is its table name.
    QList<QAction *> MainActionList;
    // The action named `Name` (exact), or null.
    QAction *Action(const QString &Name) const;
    // Makes `Handler` what the action runs when triggered (through Guarded),
    // replacing any earlier handler. An action without a handler stays
    // disabled; the first binding enables it. Raises Exception for a name the
    // table does not hold.
    void BindAction(const QString &Name, std::function<void()> Handler);
    bool IsActionBound(const QString &Name) const;
    // Adds a condition to the action's enabled state, evaluated by every
    // MainActionListUpdate: the action is enabled while it is bound and all
    // its conditions hold (a condition that raises counts as false). Actions
    // without conditions keep the state their own code gives them. Raises
    // Exception for a name the table does not hold.
    void AddActionEnableRule(const QString &Name, std::function<bool()> Rule);
    // The update rule: the edit actions follow the focused control, and every
    // action with conditions is re-evaluated. Runs on focus changes, editor
    // and clipboard changes and a short timer; cheap (the clipboard's state
    // is cached).
    void MainActionListUpdate();
    // The focused widget (QApplication::focusWidget by default); tests
    // replace it.
    std::function<QWidget *()> FocusedWidget;

    // ---- Menus, toolbars and context menus (app/MainFrmMenus.cpp)
    QToolBar *MainToolbar = nullptr;
    QToolBar *PrintingToolbar = nullptr;
    QToolBar *EditorToolbar = nullptr;
    QToolBar *ScriptRunToolbar = nullptr;
    QToolBar *ToolToolbar = nullptr;
    // The editor's and the result grid's context menus (also the option
    // handler's EditorPopupMenu and GridPopupMenu).
    QMenu *EditorSpTBXPopupMenu = nullptr;
    QMenu *GridPopupMenu = nullptr;
    // Submenus that other parts of the window fill.
    QMenu *RecentFilesMenu = nullptr;
    QMenu *RecentWorkspacesMenu = nullptr;
    // The entries of those two (bound to their stored lists with the options).
    TMruMenu *RecentFilesList = nullptr;
    TMruMenu *RecentWorkspacesList = nullptr;
    QMenu *ThemeChoicesMenu = nullptr;
    QMenu *TabsMenu = nullptr;
    QMenu *FavoritesMenu = nullptr;
    QMenu *TabRunOptionsMenu = nullptr;
    // The toolbar menu's "Customize..." item; disabled until a customizer
    // connects to it.
    QAction *ToolbarCustomizeItem = nullptr;
    // The toolbar menu (CustomizeToolbarsSpTBXPopupMenu), made anew on each
    // opening; the caller owns it.
    QMenu *createPopupMenu() override;
    // Sets the three run-option checks from the current tab (nothing
    // without one).
    void ScriptRunOptionsSubmenuClick();
    // The toolbar places and visibility, in the user's registry hive under
    // the settings key + "\Toolbars" whatever store the settings use.
    // Loading ignores a layout it cannot use; saving erases it instead when
    // ResetMenus is set.
    QString ToolbarLayoutKey() const;
    void LoadToolbarLayout();
    void SaveToolbarLayout();

    // ---- Commands (app/MainFrmCommands.cpp)
    // The refusals of the transaction commands, each an information box;
    // true when the command must not run.
    bool RefuseTransactionCommand(bool Start);
    void LoginCommand();
    void SQLFormatCaseOnly();
    void GotoLineNumber();
    void SuperSelect(bool All);
    void FocusResults();
    void ToggleSQLPosition();
    // The program's formatter options (null before the start-up made them).
    TSQLFormatterOptions *FormatterOptions() const { return FFormatterOptions.get(); }

    // ---- Printing (app/MainFrmPrint.cpp, app/MainFrmPrintGrid.cpp)
    // The printing system, made on first use with the window's events.
    TOlvarinPrintingSystem &PrintingSystem();
    // The current tab's SQL through the preview (both SQL commands), its
    // grid through the preview or straight to the print dialog. Busy tab:
    // Exception; no tab: EAbort.
    void PrintSQL(bool Preview);
    void PrintResults(bool Preview);
    // The page options dialog; the title typed there belongs to the tab.
    void PageSettings();
    void OlvarinPrintingSystem1BeforeDrawing(TOlvarinPrintingSystem &Sender, QPainter &Canvas, bool isPreview);
    void OlvarinPrintingSystem1DrawPage(TOlvarinPrintingSystem &Sender, QPainter &Canvas, int CurrentPage);
    void OlvarinPrintingSystem1PageOptions();
    struct TPrintPartDeleter
    {
        void operator()(TOlvarinPrintingSystem *p) const;
        void operator()(TOzSynEditPrinter *p) const;
        void operator()(TOlvarinGridPrinter *p) const;
    };
    std::unique_ptr<TOlvarinPrintingSystem, TPrintPartDeleter> OlvarinPrintingSystem1;
    // What the running print draws (the editor or the tab of the grid);
    // nothing is drawn while it is null.
    QPointer<QObject> ObjectToPrint;
    // The page printers of the running print or preview only.
    std::unique_ptr<TOzSynEditPrinter, TPrintPartDeleter> OzSynEditPrinter;
    std::unique_ptr<TOlvarinGridPrinter, TPrintPartDeleter> OLGPrinter;

    // ---- State
    QString StartFile;
    QStringList StartArgList;
    bool AllowEditing = true;
    bool NewTabFlag = true;
    bool ResetMenus = false;
    bool FTabScanYesToAll = false;
    bool FTabScanNoToAll = false;
    int FormCounter = 0;
    bool CloseRequested = false;
    bool FTabMidButtonFlag = false;
    bool WorkspaceDirty = false;
    std::unique_ptr<TFileInfo> WorkspaceFileInfo;
    QString WorkspaceExtension = QStringLiteral(".KWF");
    QString FAutoSaveDir;
    QString FAutoSaveFile;
    bool FAutoSaveError = false;

    // ---- Files in tabs, workspaces, second start, drops and small dialogs
    // (MainFrmFiles.cpp, MainFrmWorkspace.cpp, MainFrmEvents.cpp).
    // File New / Open / Save / Save As of the File menu; Shift works on the
    // current tab (New, Open).
    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    // A recent file: a workspace loads as one; otherwise the current tab is
    // reused (Shift, or an untouched start-up tab) or a new tab opens. A file
    // that cannot be read is offered for removal from the list.
    void OpenRecentFile(const QString &FileName);
    void OpenRecentWorkspace(const QString &FileName);
    // A favourite's file (absolute); runs it when FavAutoRunAction is checked
    // and the file was loaded.
    void RunFavorite(const QString &FileName);
    // The file to the recent-files menu and the desktop's recent documents.
    void AddToRecentFiles(const QString &FileName);
    // An empty start-up tab nobody touched (not busy, not modified, no text).
    bool IsUntouchedStartupTab(TTabForm *Tab) const;
    // The offer to reload a tab's file that another process changed.
    void CheckReloadFile(TTabForm *Tab);
    // The workspace commands. SaveWorkspaceFile and SaveWorkspaceAs return
    // false when nothing was written (a dialog or question cancelled).
    void LoadWorkspaceFile(const QString &FileName, const TEncoding *Encoding);
    bool SaveWorkspaceFile();
    bool SaveWorkspaceAs();
    void FileOpenWorkspace();
    void FileCloseWorkspace();
    // Links mode: saves every modified tab; a busy tab or a cancelled save
    // raises EAbort.
    void SaveModifiedTabs();
    bool AnyTabModified();
    // A later start's command line (the single-instance hand-over).
    void OnTriggerProc();
    // Files dropped on the window: one workspace opens as a workspace, any
    // other file or several files open in new tabs.
    void DropFiles(const QStringList &Files);
    // Connection events.
    void OnDBConnect();
    void OnDBDisconnect();
    // The menu's disconnect.
    void FileLogout();
    // The connection diagnostics report and its window.
    QString BuildDiagnosticsText();
    void HelpDiagnostics();
    void ShowAboutBox();
    // The tab order and names dialog; OK applies it in list order.
    void ShowTabOrderDialog();
    // The recent-workspaces list (bound with the options).
    std::unique_ptr<TOLMRUMenuHandler> FWorkspaceMRU;
    // Runs a modal dialog of the window (exec by default; tests answer it).
    std::function<int(QDialog &)> ExecDialog;
    // FormCreate's part for the above: hand-over hooks, drops, the lists.
    void InitFileHandling();

    // The keyboard modifiers now (the keyboard's state by default).
    std::function<Qt::KeyboardModifiers()> KeyboardModifiers;
    // Replaces the seconds clock of the last-input age (monotonic by
    // default) and counts an input now.
    void SetSecondsClock(std::function<quint64()> Clock);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Dropped files (local file URLs only).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate();
    void buildImages();
    TMainTabColors TabColors(int Index) const;
    void createActions();
    void createMenus();
    void loadStartupSettings();
    void deleteOldTempFiles();
    void wireConnectionEvents();
    void openStartFiles();
    void runGuardedAction(QAction *action, void (TMainForm::*handler)());
    void pageChanged(int index);
    void tabCloseClicked(int index);
    void tabBarMouseUp(int index, Qt::MouseButton button, const QPoint &globalPos);
    void writeAutoSave();
    void setStatusText(const QString &text);
    void runOnCurrent(bool busyCheck, int runType, bool noCaretMove, bool editMode);
    bool refuseEditRun();

    TTabFactory FTabFactory;
    std::unique_ptr<TSQLFormatterOptions> FFormatterOptions;
    TFind *FindDlg = nullptr;
    int FSplitterPercent = 60;
    int FRegWriteLockWaitMs;
    // The current folder when the window was made, before it returned to the
    // last session's: relative names of the command line are taken against it.
    QString FStartFolder;
    bool FHasBeenShown = false;
    bool FClosing = false;
    QString FLastAutoSaveText;
    bool FAutoSaveWritten = false;
    std::unique_ptr<THandOverHandler> FHandOver;
    std::unique_ptr<TLastInputClock> FLastInput;
    QList<QIcon> FImages;

    // ---- Action table (app/MainFrmActions.cpp)
    void buildActionTable();
    void bindBuiltInActions();
    void runAction(const QString &Name);
    void watchFocusedEditor();
    void scheduleActionUpdate();
    void loadShortcuts();
    void stopActionUpdates();
    void bindCommandActions();
    void bindGridActions();
    void focusResultsGrid(TTabForm &Tab);
    void addNamedItems(QWidget *target, std::initializer_list<const char *> names);
    QMenu *addSubmenu(QMenu *parent, const QString &caption, const char *objectName,
                      std::initializer_list<const char *> names);
    QToolBar *addNamedToolbar(const char *objectName, const QString &title);
    QAction *addDropDown(QToolBar *bar, const QString &caption, const char *objectName,
                         std::initializer_list<const char *> names, const QString &iconName);
    void preparePrinting();
    void setupGridPrinter(TOlvarinPrintingSystem &Sender, QPainter &Canvas);
    void drawGridPage(QPainter &Canvas, int CurrentPage);
    QList<QToolBar *> FToolbars;
    QAction *FToolbarArrangeItem = nullptr;
    TEditorControl *FPrintEditor = nullptr;
    TGridMgr *FPrintGrid = nullptr;
    QHash<QString, QAction *> FActionsByName;
    QHash<QString, std::function<void()>> FActionHandlers;
    QHash<QString, QList<std::function<bool()>>> FActionRules;
    bool FClipboardHasText = false;
    QPointer<QWidget> FWatchedEditor;
    // Owns the update pass's connections and timers; gone before the
    // window's widgets are torn down.
    std::unique_ptr<QObject> FActionUpdateContext;

    // ---- Options, SQL builder pane, popups, find and replace
    void setupWiring();
    void bindWiringActions();
    void restoreSQLBuilder();
    void fillStyleMenu();
    QAction *actionNamed(const char *Name) const;
    TTabForm *findStep(TTabForm *Tab, bool Forward);
    bool gridHasFocus(TTabForm *Tab) const;
    void openFindDialog(bool Replace);
    QPointer<TSQLBuilder> FSQLBuilder;
    TFindInGridForm *FindInGridForm = nullptr;
    TScratchForm *ScratchForm = nullptr;
};
