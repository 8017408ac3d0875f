/*
 * Builds and runs the main window, with the tabs and the SQL builder side by side, and stores its
 * state at the end. Start-up has two halves. FormCreate, called by the constructor, makes the
 * widgets and reads stored settings; the first show then posts a message, and PostStartup applies
 * options, logs in and opens the start files from the event loop. Closing goes through
 * FormCloseQuery, which can refuse it, and the destructor saves the settings. Guarded wraps work
 * begun by Qt signals and events, so that an exception ends in AppExceptionHandler instead of
 * escaping into Qt.
 */
#include "app/MainFrm.h"
#include "app/MainFrmOptionFlag.h"

#include "app/AutoSaveFile.h"
#include "app/DocMngr.h"
#include "app/InstanceManager.h"
#include "app/LastInputClock.h"
#include "app/MainTabBar.h"
#include "app/SilentAbort.h"
#include "app/StartScript.h"
#include "app/WorkspaceFile.h"
#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/ProgramTempFolder.h"
#include "core/crypto/Crypt.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/MenuUtils.h"
#include "core/gui/FormPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "core/gui/StyleMenu.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/MutexUtils.h"
#include "core/settings/OptionsTranvex.h"
#include "db/LoginItem.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "platform/PrivatePaths.h"
#include "platform/WindowMessage.h"
#include "querytab/TabFrm.h"
#include "querytab/sqlbuilder/gui/SQLBuilder.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/vars/VarMgr.h"
#include "sql/editor/FindReplace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QStatusTipEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>


namespace {

constexpr uint WM_POSTSTARTUP = 0x8065;
constexpr uint WM_POSTCLOSETAB = 0x80CC;
const QString kLocalSettings = QStringLiteral("LocalSettings");
const QString kMenuChecks = QStringLiteral("MenuChecks");
const QString kToolsKey = QStringLiteral("\\Software\\Olvarin\\Tools");

// A missing option handler reads as an empty text, so callers need no null test of their own.
QString stringOption(const char *name)
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    return options ? options->GetOption(QLatin1String(name)) : QString();
}

} // namespace

TMainForm::TMainForm(QWidget *parent, TTabFactory tabFactory, int regWriteLockWaitMs)
    : QMainWindow(parent)
    , FTabFactory(std::move(tabFactory))
    , FRegWriteLockWaitMs(regWriteLockWaitMs)
    , FStartFolder(QDir::currentPath())
{
    FormCreate();
}

// The order follows what depends on what: periodic work stops first, outside callbacks are cut
// next, the settings are then read from widgets that still exist, and the tab forms go last.
TMainForm::~TMainForm()
{
    FClosing = true;
    stopActionUpdates();
    if (IdleTimer)
        IdleTimer->stop();
    // The callbacks capture this window, while the connection manager is not owned by it and may
    // raise events later. They are emptied before anything they use is gone.
    if (TZConnManager *conn = GetConnManager()) {
        conn->ConnectEvent = nullptr;
        conn->DisconnectEvent = nullptr;
        conn->StartTransactionEvent = nullptr;
        conn->CommitEvent = nullptr;
        conn->RollbackEvent = nullptr;
        conn->SetStatusbarTextEvent = nullptr;
    }
    // An exception that leaves a destructor ends the program, so a failed save is only logged.
    try {
        SaveExitSettings();
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    if (TOlvarinAppManager *app = GetAppManager())
        app->DeleteTempFiles();
    // The handler was made with a reference to this window, so it goes while the window is still
    // whole.
    FHandOver.reset();
    // The tab forms hold the tab information interface (this window): they
    // go before the window's own members do.
    // Closed tabs may still wait for their deferred deletion.
    qDeleteAll(findChildren<TTabForm *>());
}

// The order of the steps counts: the actions must exist before ApplyRestrictions and FindDlg
// before loadStartupSettings, since both are used there without a null test. Logging in and
// opening files wait for PostStartup.
void TMainForm::FormCreate()
{
    LogDebug(QStringLiteral("Main Window Create."));
    setObjectName(QStringLiteral("MainForm"));
    PrepareFormFadeIn(this, true);
    setFont(QApplication::font());
    WorkspaceFileInfo = std::make_unique<TFileInfo>();
    WorkspaceDirty = false;
    AllowEditing = true;
    if (TAppOptionHandler *options = GetAppOptionHandler()) {
        options->Debug = CLManager().CLParamExists(QStringLiteral("debug"));
        AllowEditing = !options->GetBooleanOption(QStringLiteral("ReadOnly"));
    }
    if (TOlvarinAppManager *app = GetAppManager())
        FFormatterOptions = std::make_unique<TSQLFormatterOptions>(
            app->Storage(), app->RegKey() + QStringLiteral("\\SQLFormatterOptions"));
    if (FFormatterOptions) {
        // A failed load is only logged; the options object stays in place, so the window still
        // comes up.
        try {
            FFormatterOptions->LoadFromStorage();
        } catch (const std::exception &e) {
            LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }
    // Asks the system which keys are held at this moment; keyboardModifiers() would give the state
    // as of the last event received.
    KeyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    FLastInput = std::make_unique<TLastInputClock>();
    NewTabFlag = true;
    FHandOver = std::make_unique<THandOverHandler>(*this);
    FHandOver->Register();
    FormCounter = 0;
    FTabScanYesToAll = FTabScanNoToAll = false;

    buildImages();
    createActions();
    InitFileHandling();

    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    auto *pages = new TMainPageControl(MainSplitter);
    MainPageControl = pages;
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    MainTabBar = new TMainTabBar(MainPageControl);
    // QTabWidget accepts another tab bar only while it has no pages, so this has to come before
    // the first tab is created.
    pages->SetTabBar(MainTabBar);
    MainPageControl->setDocumentMode(true);
    MainPageControl->setMovable(true);
    MainPageControl->setTabsClosable(true);
    MainPageControl->installEventFilter(this);
    MainTabBar->ColorsFor = [this](int index) { return TabColors(index); };
    SQLBuilderPanel = new QWidget(MainSplitter);
    SQLBuilderPanel->setObjectName(QStringLiteral("SQLBuilderPanel"));
    MainSplitter->addWidget(MainPageControl);
    MainSplitter->addWidget(SQLBuilderPanel);
    // Only the tabs have a stretch factor, so they take the extra width when the window grows.
    MainSplitter->setStretchFactor(0, 1);
    SQLBuilderPanel->hide();
    setCentralWidget(MainSplitter);

    StatusBarLabel = new QLabel(QStringLiteral("Welcome to Skarvel!"), this);
    StatusBarLabel->setObjectName(QStringLiteral("StatusBarLabel"));
    statusBar()->setObjectName(QStringLiteral("SpTBXStatusBar1"));
    statusBar()->addWidget(StatusBarLabel, 1);

    // Qt does not support exceptions thrown through its signal delivery, so the slot's work runs
    // inside Guarded.
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this](int index) { Guarded([&] { pageChanged(index); }); });
    connect(MainPageControl, &QTabWidget::tabCloseRequested, this,
            [this](int index) { Guarded([&] { tabCloseClicked(index); }); });
    // Moving a tab counts as a change only while a workspace file name is set; loose tabs have no
    // stored order to fall behind.
    connect(MainTabBar, &QTabBar::tabMoved, this, [this] {
        if (!GetWorkspaceFileName().isEmpty())
            WorkspaceDirty = true;
    });
    // Tells whether the latest press was the middle button; a press of any other button clears it
    // again.
    connect(MainTabBar, &TMainTabBar::MousePressed, this,
            [this](Qt::MouseButton button) { FTabMidButtonFlag = button == Qt::MiddleButton; });
    connect(MainTabBar, &TMainTabBar::MouseReleased, this,
            [this](int index, Qt::MouseButton button, const QPoint &global) {
                Guarded([&] { tabBarMouseUp(index, button, global); });
            });
    connect(MainTabBar, &TMainTabBar::EmptyAreaDoubleClicked, this, [this] { Guarded([this] { CreateTab(); }); });

    createMenus();
    BindFavoritesAndToolbarActions();
    RestoreToolbars();

    FindDlg = new TFind(this);
    setupWiring();

    // The size of a first start, before any placement was stored.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Nine tenths of the usable screen, but at most 1000 by 700: an area of 1920 by 1040 gives
        // 1000 by 700, one of 800 by 600 gives 720 by 540. A stored placement, loaded below, takes
        // its place.
        const QRect area = screen->availableGeometry();
        resize(qMin(1000, area.width() * 9 / 10), qMin(700, area.height() * 9 / 10));
        move(area.center() - rect().center());
    }

    LogDebug(QStringLiteral("Start Mutex checking."));
    // Reading takes the same lock as the writing in SaveExitSettings. If this throws, the window
    // goes on with the values it has by then.
    try {
        ExecuteWithRegWriteLock([this] { loadStartupSettings(); }, FRegWriteLockWaitMs);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    LogDebug(QStringLiteral("End Mutex checking."));

    wireConnectionEvents();
    deleteOldTempFiles();

    // The stored share is held between 5 and 95, so neither side can come up without width: 100 is
    // read as 95. It is applied in showEvent, when the splitter has its real width.
    const int percent = GetAppManager()
                            ? qBound(5, GetAppManager()->ReadInteger(kLocalSettings, QStringLiteral("MainSplitterPercent"), 60), 95)
                            : 60;
    FSplitterPercent = percent;
    ApplyRestrictions();
    if (TOlvarinAppManager *app = GetAppManager()) {
        FavAutoRunAction->setChecked(app->ReadBool(kMenuChecks, QStringLiteral("FavAutoRun"), false));
        FavOpenIntoCurrentAction->setChecked(app->ReadBool(kMenuChecks, QStringLiteral("FavOpenIntoCurrentTab"), false));
    }
    IdleTimer = new QTimer(this);
    IdleTimer->setObjectName(QStringLiteral("IdleTimer"));
    // Only connected here. PostStartup starts the timer after the start files have been opened, so
    // no tick falls into the start-up.
    connect(IdleTimer, &QTimer::timeout, this, [this] { Guarded([this] { IdleTimerTimer(); }); });
    if (QApplication::instance())
        qApp->installEventFilter(this);
    UpdateMainCaption();
    LogDebug(QStringLiteral("Done Main Window Create."));
}

void TMainForm::loadStartupSettings()
{
    TOlvarinAppManager *app = GetAppManager();
    if (!app)
        return;
    // This step has its own catch: a folder that no longer exists is reported, and the window
    // state, shortcuts and toolbars are still loaded.
    try {
        const QString dir = app->ReadString(kLocalSettings, QStringLiteral("LocalDir"), QDir::currentPath());
        if (!QDir::setCurrent(dir))
            throw Exception(QStringLiteral("The folder \"%1\" cannot be made the current folder.").arg(dir));
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
    }
    LogDebug(QStringLiteral("Load window state."));
    LoadFormStateEx(*app, this, TFormStateOptions(fsoPosition) | fsoSize | fsoMaximized);
    LogDebug(QStringLiteral("Load shortcuts."));
    loadShortcuts();
    LogDebug(QStringLiteral("Load find options."));
    if (app->Storage())
        FindDlg->LoadOptionsFromReg(*app->Storage(), app->GetKey(kLocalSettings), QStringLiteral("FindOptions"));
    LogDebug(QStringLiteral("Load toolbars."));
    LoadToolbarLayout();
    LogDebug(QStringLiteral("Load Info version."));
    if (app->Storage())
        app->Storage()->WriteString(kToolsKey, QStringLiteral("SkarvelBuild"), QStringLiteral(OL_BUILD_NUMBER));
}

void TMainForm::deleteOldTempFiles()
{
    TOlvarinAppManager *app = GetAppManager();
    if (!app)
        return;
    const QString dir = ProgramTempFolder();
    // Only a folder of this user alone: never walk a folder someone else made
    // or can put files into.
    if (PrivatePaths::isPrivateDir(dir))
        app->DeleteWithMask(dir, app->TempFilePrefix() + u'*', 7);
}

// The destructor empties the same six callbacks, so one that is added here has to be cleared there
// too. Without a connection manager nothing is wired.
void TMainForm::wireConnectionEvents()
{
    TZConnManager *conn = GetConnManager();
    if (!conn)
        return;
    conn->ConnectEvent = [this](TZConnManager *) { OnDBConnect(); };
    conn->DisconnectEvent = [this](TZConnManager *) { OnDBDisconnect(); };
    conn->StartTransactionEvent = [this](TZConnManager *) {
        UpdateTransactionActions();
        setStatusText(QStringLiteral("Transaction started."));
    };
    conn->CommitEvent = [this](TZConnManager *) {
        UpdateTransactionActions();
        setStatusText(QStringLiteral("Transaction committed."));
    };
    conn->RollbackEvent = [this](TZConnManager *) {
        UpdateTransactionActions();
        setStatusText(QStringLiteral("Transaction rolled back.  You may have to refresh data views."));
    };
    conn->SetStatusbarTextEvent = [this](TZConnManager *, const QString &text) { setStatusText(text); };
}

void TMainForm::setStatusText(const QString &text)
{
    if (StatusBarLabel)
        StatusBarLabel->setText(text);
}

// Only takes things away: nothing here enables an action. UpdateTransactionActions tests
// AllowEditing as well, since it would otherwise switch the edit actions on again.
void TMainForm::ApplyRestrictions()
{
    try {
        if (!AllowEditing) {
            for (QAction *a : {ScriptCommitAction, ScriptRollbackAction, ScriptRunEditAction, ScriptRunEditSingleAction}) {
                a->setEnabled(false);
                a->setStatusTip(QStringLiteral("Disabled in Read Only mode."));
                a->setToolTip(QStringLiteral("Disabled in Read Only mode."));
            }
        }
        if (boolOption("NoOptions", false)) {
            ToolsAppOptionsAction->setEnabled(false);
            EditSQLFormatOptionsAction->setEnabled(false);
        }
        if (boolOption("Limit", false))
            HelpCheckUpdatesAction->setEnabled(false);
        if (boolOption("HideWebUpdateMenuItem", false))
            HelpCheckUpdatesAction->setVisible(false);
        if (boolOption("NoBuilder", false))
            ViewSQLBuilderAction->setEnabled(false);
    } catch (const std::exception &) {
        // A policy that cannot be read leaves its action as it is.
    }
}

// Tries three answers in turn: an EAbort is a silent cancel, the connection manager may deal with
// the error itself, and what remains is shown in a dialog. The program's own exceptions carry a
// QString; others are read as UTF-8.
void TMainForm::AppExceptionHandler(const std::exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    if (TZConnManager *conn = GetConnManager(); conn && conn->HandleException(e))
        return;
    const auto *own = dynamic_cast<const Exception *>(&e);
    ShowMessageDialog(own ? own->message() : QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
}

// The caller goes on after a failure and is not told of it; where the outcome matters, the action
// has to set a variable, as in closeEvent. Only types derived from std::exception are caught.
void TMainForm::Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        try {
            AppExceptionHandler(e);
        } catch (const std::exception &) {
            // No dialog service left to tell: nothing more can be done here.
        }
    }
}

// ---------------------------------------------------------------- start-up

bool TMainForm::event(QEvent *event)
{
    if (event->type() == TWindowMessageEvent::typeOf(WM_POSTSTARTUP)) {
        // Not wrapped as a whole: PostStartup guards its steps one by one, so an error while
        // applying the options does not skip the login and the files after it.
        PostStartup();
        return true;
    }
    if (event->type() == TWindowMessageEvent::typeOf(WM_POSTCLOSETAB)) {
        Guarded([this] { PostCloseTab(); });
        return true;
    }
    // Taken over before QMainWindow sees it, whose own handling shows the tip as a temporary
    // message and hides the label meanwhile.
    if (event->type() == QEvent::StatusTip) {
        // Hints go to the status bar label, on one line; an empty hint leaves
        // one blank so that the label keeps its height.
        QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        tip.replace(u'\r', u' ');
        setStatusText(tip.isEmpty() ? QStringLiteral(" ") : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window can be shown many times, but the splitter sizes and the second half of start-up
    // belong to the first show only. SaveExitSettings also reads this flag.
    if (!FHasBeenShown) {
        FHasBeenShown = true;
        const int total = qMax(100, MainSplitter->width());
        // The second size is the remainder, so rounding loses no pixel: a width of 999 at 60
        // percent gives 599 and 400.
        MainSplitter->setSizes({total * FSplitterPercent / 100, total - total * FSplitterPercent / 100});
        QPointer<TMainForm> self(this);
        // The short delay lets the window paint before the login and the files occupy the UI
        // thread.
        QTimer::singleShot(100, this, [self] {
            if (self)
                PostWindowMessage(self, WM_POSTSTARTUP);
        });
    }
}

void TMainForm::PostStartup()
{
    LogDebug(QStringLiteral("Post Startup."));
    update();
    FinishFormFadeIn(this);
    // Arguments with an unmatched quote cannot be split reliably, so none are used. The exit waits
    // for a zero timer to run after this handler has returned, and the idle timer is not started.
    if (CLManager().CLError) {
        ShowMessageDialog(QStringLiteral("Unmatched quote in commandline arguments.  Please fix and restart."), mtError,
                          mbOK, mbOK, this);
        FClosing = true;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    const TOLCLManager &cl = CLManager();
    if (cl.CLParamExists(QStringLiteral("m")))
        showMinimized();
    ScriptStopAction->setEnabled(false);
    Guarded([] {
        if (TOlvarinAppManager *app = GetAppManager(); app && app->Storage())
            app->Storage()->WriteString(kToolsKey, QStringLiteral("Skarvel"), QCoreApplication::applicationFilePath());
    });
    Guarded([this] { ApplyOptions(true); });
    // Has to come before the login, because the Oracle client reads TNS_ADMIN to find its network
    // configuration.
    if (cl.CLParamExists(QStringLiteral("t")))
        qputenv("TNS_ADMIN", cl.CLParamValue(QStringLiteral("t")).toLocal8Bit());

    QString key;
    QString password;
    // The switches "p" and "e" count only together with "u", and a non-empty "e" wins over "p".
    // Without "u", LoginWith receives two empty texts.
    if (cl.CLParamExists(QStringLiteral("u"))) {
        key = cl.CLParamValue(QStringLiteral("u"));
        const QString enciphered = cl.CLParamValue(QStringLiteral("e"));
        // "-e" is the stored-profile cipher under the program's pass phrase:
        // obfuscation only. Neither value is ever logged.
        password = enciphered.isEmpty() ? cl.CLParamValue(QStringLiteral("p"))
                                        : DecryptString(enciphered, TLoginItem::PassPhrase());
    }
    if (GetConnManager()) {
        // Caught here and not by Guarded, which would first offer the error to the connection
        // manager; a failed login is shown directly, and a cancelled one stays silent.
        try {
            LoginWith(key, password);
        } catch (const std::exception &e) {
            if (!dynamic_cast<const EAbort *>(&e)) {
                const auto *own = dynamic_cast<const Exception *>(&e);
                ShowMessageDialog(own ? own->message() : QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
            }
        }
    }
    FTabScanYesToAll = FTabScanNoToAll = false;
    Guarded([this] { openStartFiles(); });

    QFont tabFont = MainTabBar->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() + 1);
    MainTabBar->setFont(tabFont);
    if (MainPageControl->count() > 0)
        MainPageControl->setCurrentIndex(0);

    // Goes back to the stored folder once the start files are open. The result is not tested, as
    // loadStartupSettings has already reported a folder that cannot be entered.
    if (!boolOption("FavAsDefault", false)) {
        if (TOlvarinAppManager *app = GetAppManager()) {
            const QString dir = app->ReadString(kLocalSettings, QStringLiteral("LocalDir"), QDir::currentPath());
            QDir::setCurrent(dir);
        }
    }
    Guarded([this] { restoreSQLBuilder(); });
    Guarded([this] { fillStyleMenu(); });
    IdleTimer->setInterval(1000);
    IdleTimer->start();
    LogDebug(QStringLiteral("End Post Startup"));
}

// Opens the files of the command line first and the start script after them. Empty start-up tabs
// are created only when neither gave anything to open.
void TMainForm::openStartFiles()
{
    const TOLCLManager &cl = CLManager();
    TStartScriptInput input;
    input.StartSwitch = cl.CLParamValue(QStringLiteral("a"));
    input.FileList = cl.CLFileList;
    // FStartFolder was noted in the constructor because loadStartupSettings has since moved the
    // current folder to LocalDir.
    input.BaseFolder = StartBaseFolder(stringOption("DefaultScriptDir"), boolOption("FavAsDefault", false),
                                       stringOption("FavoritesRoot"), FStartFolder);
    const TStartScriptPlan plan =
        ResolveStartScript(input, [](const QString &f) { return QFileInfo(f).isFile(); });
    StartFile = plan.StartFile;
    StartArgList = plan.StartArgList;
    if (!plan.MissingStartFile.isEmpty())
        ShowMessageDialog(MissingStartFileMessage(plan.MissingStartFile), mtInformation, mbOK, mbOK, this);

    bool opened = false;
    for (const QString &file : plan.FileList) {
        // A missing file does not set opened, so a command line naming only missing files still
        // gets the start-up tabs.
        if (!QFileInfo::exists(file)) {
            ShowMessageDialog(QStringLiteral("Couldn't load file: ") + file, mtInformation, mbOK, mbOK, this);
            continue;
        }
        Guarded([&] {
            if (IsWorkspaceFileName(file, WorkspaceExtension))
                LoadWorkspace(file);
            else
                CreateTab(file);
        });
        opened = true;
    }

    if (!StartFile.isEmpty()) {
        CreateTab(StartFile);
        TTabForm *tab = GetCurrentTabForm(false);
        // Run type, options and arguments have to be in place before RunQuery, which starts the
        // script.
        tab->ScriptRunType = rtScript;
        tab->ScriptOptions = {};
        if (tab->VarManager)
            tab->VarManager->ArgsDefine(BuildArgsDefineText(StartArgList));
        tab->ScriptCLAutoRunFlag = true;
        tab->RunQuery();
    } else if (!opened) {
        const TAppOptionHandler *options = GetAppOptionHandler();
        // Without an option handler there is one tab; a count of zero or less opens none.
        const int count = options ? options->GetIntegerOption(QStringLiteral("StartupTabs"), 1) : 1;
        for (int i = 0; i < count; ++i) {
            // Each tab has its own catch, so one that fails is logged and the next is still tried.
            try {
                if (TTabForm *tab = CreateTab())
                    tab->IsStartupTab = true;
            } catch (const std::exception &e) {
                LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
            }
        }
    }
}

// ---------------------------------------------------------------- closing

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Starts as false, so an exception during the checks counts as a refusal and the window stays
    // open.
    bool allowed = false;
    Guarded([&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    FClosing = true;
    event->accept();
    hide();
}

// The tests that only inform come first, before anything is changed. Ending the transaction,
// closing the tabs and logging out follow, and each can still refuse; steps already done are not
// taken back then.
bool TMainForm::FormCloseQuery()
{
    if (IsAnyTabBusy()) {
        ShowMessageDialog(QStringLiteral("A tab is currently running a script, please wait for it to finish."),
                          mtInformation, mbOK, mbOK, this);
        return false;
    }
    if (IsAnyTabEditing()) {
        ShowMessageDialog(QStringLiteral("A tab's datagrid is currently in Edit mode.  Please finish editing first."),
                          mtInformation, mbOK, mbOK, this);
        return false;
    }
    TZConnManager *conn = GetConnManager();
    if (conn && !conn->EndTransaction())
        return false;
    if (!CloseAllTabs())
        return false;
    if (conn && conn->Connected() && !conn->Logout(false))
        return false;
    return true;
}

void TMainForm::SaveExitSettings()
{
    TOlvarinAppManager *app = GetAppManager();
    if (!app)
        return;
    // Options imported in this run stand as imported until the next start:
    // the window's own settings are not written over them.
    if (OptionsImportedThisRun()) {
        // The early return skips the removal at the end of the method, so the auto-save file is
        // deleted here as well.
        if (!FAutoSaveFile.isEmpty() && QFileInfo::exists(FAutoSaveFile))
            QFile::remove(FAutoSaveFile);
        return;
    }
    const int sum = MainSplitter->sizes().value(0) + MainSplitter->sizes().value(1);
    // Sizes of 600 and 400 give 60. A window that was not shown, or a splitter without width,
    // keeps the value read at start, which also avoids dividing by zero.
    const int percent = (FHasBeenShown && sum > 0) ? MainSplitter->sizes().value(0) * 100 / sum : FSplitterPercent;
    ExecuteWithRegWriteLock(
        [&] {
            app->WriteString(kLocalSettings, QStringLiteral("LocalDir"), QDir::currentPath());
            app->WriteInteger(kLocalSettings, QStringLiteral("MainSplitterPercent"), percent);
            // The window is already hidden after closeEvent, so isVisible() would be false.
            // isVisibleTo asks whether the panel would show if the window did.
            app->WriteBool(kLocalSettings, QStringLiteral("SQLBuilderShowing"), SQLBuilderPanel->isVisibleTo(this));
            app->WriteBool(kMenuChecks, QStringLiteral("FavAutoRun"), FavAutoRunAction->isChecked());
            app->WriteBool(kMenuChecks, QStringLiteral("FavOpenIntoCurrentTab"), FavOpenIntoCurrentAction->isChecked());
            // A window that was not shown has no placement of the user's to keep, so the stored
            // one is left alone.
            if (FHasBeenShown)
                SaveFormStateEx(*app, this);
            if (app->Storage())
                FindDlg->SaveOptionsToReg(*app->Storage(), app->GetKey(kLocalSettings), QStringLiteral("FindOptions"));
            // A run with "notheme" leaves the stored theme untouched for later starts.
            if (!CLManager().CLParamExists(QStringLiteral("notheme")))
                app->WriteString(kLocalSettings, QStringLiteral("ThemeName"),
                                 TOLStyleSimpleMenu::GetThemeNameFromStyleName(app->StyleName()));
            SaveToolbarLayout();
            // Comes last, so an exception in one of the writes above leaves the auto-save file in
            // place.
            if (!FAutoSaveFile.isEmpty() && QFileInfo::exists(FAutoSaveFile))
                QFile::remove(FAutoSaveFile);
        },
        FRegWriteLockWaitMs);
}

// With a workspace the caption begins with its name; otherwise it ends with the current tab's
// file. Without an application manager or connection, a tab on /tmp/q.sql gives "Disconnected -
// Skarvel2 - [q.sql]", and read-only mode adds " - ReadOnly".
void TMainForm::UpdateMainCaption()
{
    QString connection = QStringLiteral("Disconnected");
    if (TZConnManager *conn = GetConnManager(); conn && conn->Connected()) {
        connection = SessionCaption(conn->LoginItem(), conn->GetOurProtocol());
    }
    const TOlvarinAppManager *app = GetAppManager();
    const QString display = app ? app->AppDisplayName() : QStringLiteral("Skarvel2");
    QString caption;
    const QString workspace = GetWorkspaceFileName();
    if (!workspace.isEmpty()) {
        caption = QStringLiteral("Workspace: [") + QFileInfo(workspace).completeBaseName() + QStringLiteral("] - ")
                  + connection + QStringLiteral(" - ") + (app ? app->AppName() : display);
    } else {
        caption = connection + QStringLiteral(" - ") + display;
        if (MainPageControl && MainPageControl->count() > 0) {
            if (TTabForm *tab = TabFormAt(MainPageControl->currentIndex());
                tab && tab->FileInfo && !tab->FileInfo->Filename().isEmpty())
                caption += QStringLiteral(" - [") + QFileInfo(tab->FileInfo->Filename()).fileName() + u']';
        }
    }
    if (!AllowEditing)
        caption += QStringLiteral(" - ReadOnly");
    setWindowTitle(caption);
}

// Start is the opposite of Commit and Rollback. With auto-commit off and a transaction open, the
// last two are enabled and Start is not; with auto-commit off and none open, it is the other way
// round, and the hints name the state as the reason.
void TMainForm::UpdateTransactionActions()
{
    // Actions are found by name: the action table may or may not hold the
    // start action, and a hint goes to both the status bar and the tool tip.
    auto setHint = [](QAction *a, const QString &hint) {
        if (a) {
            a->setStatusTip(hint);
            a->setToolTip(hint);
        }
    };
    QAction *start = findChild<QAction *>(QStringLiteral("ScriptStartTransactionAction"));
    TZConnManager *conn = GetConnManager();
    if (AllowEditing && !(conn && conn->ReadOnly())) {
        QString state;
        bool autoCommit = true;
        bool inTransaction = false;
        // Only a live connection is asked for its state; otherwise the defaults above stand, which
        // leave Commit and Rollback disabled.
        if (conn && conn->Connected()) {
            autoCommit = conn->ZConn().autoCommit();
            inTransaction = conn->ZConn().inTransaction();
            state = autoCommit ? QStringLiteral("AutoCommit mode")
                               : (inTransaction ? QStringLiteral("in transaction") : QStringLiteral("no transaction"));
        }
        ScriptRunEditAction->setEnabled(true);
        ScriptRunEditSingleAction->setEnabled(true);
        const bool canStart = autoCommit || !inTransaction;
        if (start) {
            start->setEnabled(canStart);
            setHint(start, canStart ? QStringLiteral("Start Transaction")
                                    : QStringLiteral("Start Transaction disabled: ") + state);
        }
        const bool open = !autoCommit && inTransaction;
        ScriptCommitAction->setEnabled(open);
        ScriptRollbackAction->setEnabled(open);
        setHint(ScriptCommitAction, open ? QStringLiteral("Commit Transaction")
                                         : QStringLiteral("Commit Transaction disabled: ") + state);
        setHint(ScriptRollbackAction, open ? QStringLiteral("Rollback Transaction")
                                           : QStringLiteral("Rollback Transaction disabled: ") + state);
    } else {
        // The start action may be null here, so it is tested before use; setHint makes the same
        // test itself.
        for (QAction *a : {ScriptRunEditAction, ScriptRunEditSingleAction, ScriptCommitAction, ScriptRollbackAction, start})
            if (a)
                a->setEnabled(false);
        for (QAction *a : {start, ScriptCommitAction, ScriptRollbackAction})
            setHint(a, QStringLiteral("Read only mode"));
    }
}
