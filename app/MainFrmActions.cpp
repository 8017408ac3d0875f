#include "app/MainFrm.h"

#include "app/AutoSaveFile.h"
#include "app/IdleTick.h"
#include "app/LastInputClock.h"
#include "app/MainTabBar.h"
#include "app/WorkspaceFile.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/ScreenUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/SplitUtils.h"
#include "db/ZConnMngr.h"
#include "platform/WindowMessage.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace {

constexpr uint WM_POSTCLOSETAB = 0x80CC;

bool boolOption(const char *name, bool fallback)
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    return options ? options->GetBooleanOption(QLatin1String(name)) : fallback;
}

} // namespace

void TMainForm::createActions()
{
    auto make = [this](QAction *&slot, const char *name, const QString &caption, const QKeySequence &key,
                       std::function<void()> handler) {
        slot = new QAction(caption, this);
        slot->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            slot->setShortcut(key);
        slot->setShortcutContext(Qt::WindowShortcut);
        connect(slot, &QAction::triggered, this, [this, handler = std::move(handler)] { Guarded(handler); });
        addAction(slot);
    };
    make(FileNewAction, "FileNewAction", QStringLiteral("&New Tab"), QKeySequence(Qt::CTRL | Qt::Key_N),
         [this] { CreateTab(); });
    make(FileOpenAction, "FileOpenAction", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        TOpenFileDialogManager &dlg = OpenFileDialogMgr();
        dlg.FileTypeList = QStringLiteral("SQL Files (*.sql)|*.sql|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
        dlg.DefaultExtension = QStringLiteral("sql");
        dlg.AllowMultiSelect = true;
        const bool chosen = dlg.Execute(this);
        dlg.AllowMultiSelect = false;
        if (!chosen)
            return;
        const QString encodingName = dlg.EncodingName();
        const TEncoding *encoding = (encodingName.isEmpty() || encodingName == u"Auto-Detect")
                                        ? nullptr
                                        : EncodingFromName(encodingName);
        FTabScanYesToAll = FTabScanNoToAll = false;
        const QStringList files = dlg.Files().isEmpty() ? QStringList{dlg.FileName} : dlg.Files();
        for (const QString &f : files)
            CreateTab(f, encoding);
    });
    make(FileSaveAction, "FileSaveAction", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        TTabForm *tab = GetCurrentTabForm(false);
        tab->SaveFile(false);
        MainTabBar->update();
    });
    make(FileSaveAsAction, "FileSaveAsAction", QStringLiteral("Save &As..."), QKeySequence(), [this] {
        GetCurrentTabForm(false)->SaveFileAs();
        UpdateMainCaption();
    });
    make(FileLoginAction, "FileLoginAction", QStringLiteral("&Login..."), QKeySequence(),
         [this] { LoginWith(QString(), QString()); });
    make(FileLogoutAction, "FileLogoutAction", QStringLiteral("Log&out"), QKeySequence(), [this] {
        if (IsAnyTabBusy() || IsAnyTabEditing()) {
            ShowMessageDialog(QStringLiteral("Can't disconnect while a tab is currently running or in edit mode."),
                              mtInformation, mbOK, mbOK, this);
            return;
        }
        if (TZConnManager *conn = GetConnManager(); conn && conn->Logout(true))
            UpdateMainCaption();
    });
    make(FileExitAction, "FileExitAction", QStringLiteral("E&xit"), QKeySequence(), [this] { close(); });
    make(CloseTabAction, "CloseTabAction", QStringLiteral("&Close Tab"), QKeySequence(Qt::CTRL | Qt::Key_F4),
         [this] { PostWindowMessage(this, WM_POSTCLOSETAB); });
    make(CloseAllTabsAction, "CloseAllTabsAction", QStringLiteral("Close A&ll Tabs"), QKeySequence(), [this] {
        if (CloseAllTabs()) {
            WorkspaceFileInfo->Clear();
            UpdateMainCaption();
        }
    });
    make(CloseOtherTabsAction, "CloseOtherTabsAction", QStringLiteral("Close &Other Tabs"), QKeySequence(),
         [this] { CloseOtherTabs(); });
    make(RenameTabAction, "RenameTabAction", QStringLiteral("&Rename Tab..."), QKeySequence(),
         [this] { RenameCurrentTab(); });
    make(PrevTabAction, "PrevTabAction", QStringLiteral("&Previous Tab"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
         [this] { SelectNextTab(false); });
    make(NextTabAction, "NextTabAction", QStringLiteral("&Next Tab"), QKeySequence(Qt::CTRL | Qt::Key_Tab),
         [this] { SelectNextTab(true); });
    for (int i = 1; i <= 10; ++i) {
        QAction *a = nullptr;
        const QByteArray name = "FocusTab" + QByteArray::number(i) + "Action";
        make(a, name.constData(), QString::number(i), QKeySequence(Qt::ALT | (Qt::Key_0 + i % 10)),
             [this, i] { SelectTab(i - 1); });
        FocusTabActions.append(a);
    }

    make(ScriptRunAction, "ScriptRunAction", QStringLiteral("&Run script"), QKeySequence(Qt::Key_F5),
         [this] { ScriptRun(); });
    make(ScriptRunFromCaretAction, "ScriptRunFromCaretAction", QStringLiteral("Run script from current cursor position"),
         QKeySequence(Qt::Key_F6), [this] { ScriptRunFromCaret(); });
    ScriptRunFromCaretAction->setStatusTip(
        QStringLiteral("Run script from current cursor position.  Cursor must be at the beginning of a statement."));
    make(ScriptRunSingleAction, "ScriptRunSingleAction", QStringLiteral("Run one statement at current cursor position"),
         QKeySequence(Qt::Key_F7), [this] { ScriptRunSingle(); });
    make(ScriptRunSelectionAction, "ScriptRunSelectionAction", QStringLiteral("Run Selected Text"),
         QKeySequence(Qt::CTRL | Qt::Key_F7), [this] { ScriptRunSelection(); });
    make(ScriptRunEditAction, "ScriptRunEditAction", QStringLiteral("Run script and go to edit mode."),
         QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ScriptRunEdit(); });
    make(ScriptRunEditSingleAction, "ScriptRunEditSingleAction",
         QStringLiteral("Run and edit one statement at current cursor position"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { ScriptRunEditSingle(); });
    make(FocusScriptRunSingleNoMoveAction, "FocusScriptRunSingleNoMoveAction", QString(),
         QKeySequence(Qt::SHIFT | Qt::Key_F7), [this] { ScriptRunSingleNoMove(); });
    make(ScriptStopAction, "ScriptStopAction", QStringLiteral("Stop Script"), QKeySequence(), [this] { ScriptStop(); });
    ScriptStopAction->setStatusTip(QStringLiteral("Stop/Abort currently running statement"));
    ScriptStopAction->setIcon(QApplication::style()->standardIcon(QStyle::SP_MediaStop));
    ScriptRunAction->setIcon(QApplication::style()->standardIcon(QStyle::SP_MediaPlay));
    make(ScriptCommitAction, "ScriptCommitAction", QStringLiteral("&Commit"), QKeySequence(), [] {
        if (TZConnManager *conn = GetConnManager())
            conn->TransactionCommit();
    });
    make(ScriptRollbackAction, "ScriptRollbackAction", QStringLiteral("&Rollback"), QKeySequence(), [] {
        if (TZConnManager *conn = GetConnManager())
            conn->TransactionRollback();
    });
    make(ToolsAppOptionsAction, "ToolsAppOptionsAction", QStringLiteral("&Options..."), QKeySequence(),
         [this] { ShowOptionsPage(false); });
    make(EditSQLFormatOptionsAction, "EditSQLFormatOptionsAction", QStringLiteral("SQL &Formatter Options..."),
         QKeySequence(), [] { throw Exception(QStringLiteral("The formatter options dialog is not part of this version.")); });
    make(HelpCheckUpdatesAction, "HelpCheckUpdatesAction", QStringLiteral("Check for &Updates..."), QKeySequence(),
         [] { throw Exception(QStringLiteral("The version check is not part of this version.")); });
    make(ViewSQLBuilderAction, "ViewSQLBuilderAction", QStringLiteral("SQL &Builder"), QKeySequence(),
         [] { throw Exception(QStringLiteral("The SQL builder is not part of this version.")); });
    make(FavAutoRunAction, "FavAutoRunAction", QStringLiteral("Auto Run Favorites"), QKeySequence(), [] {});
    FavAutoRunAction->setCheckable(true);
    make(FavOpenIntoCurrentAction, "FavOpenIntoCurrentAction", QStringLiteral("Open Favorites Into Current Tab"),
         QKeySequence(), [] {});
    FavOpenIntoCurrentAction->setCheckable(true);
    ScriptCommitAction->setEnabled(false);
    ScriptRollbackAction->setEnabled(false);
}

void TMainForm::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({FileNewAction, FileOpenAction, FileSaveAction, FileSaveAsAction});
    file->addSeparator();
    file->addActions({FileLoginAction, FileLogoutAction});
    file->addSeparator();
    file->addAction(FileExitAction);

    QMenu *script = menuBar()->addMenu(QStringLiteral("&Script"));
    script->addActions({ScriptRunAction, ScriptRunFromCaretAction, ScriptRunSingleAction, ScriptRunSelectionAction,
                        ScriptRunEditAction, ScriptRunEditSingleAction});
    script->addSeparator();
    script->addAction(ScriptStopAction);
    script->addSeparator();
    script->addActions({ScriptCommitAction, ScriptRollbackAction});

    QMenu *tabs = menuBar()->addMenu(QStringLiteral("&Tabs"));
    tabs->addActions({PrevTabAction, NextTabAction});
    tabs->addSeparator();
    tabs->addActions({RenameTabAction, CloseTabAction, CloseOtherTabsAction, CloseAllTabsAction});

    QMenu *tools = menuBar()->addMenu(QStringLiteral("T&ools"));
    tools->addActions({ToolsAppOptionsAction, EditSQLFormatOptionsAction});

    TabPopupMenu = new QMenu(this);
    TabPopupMenu->setObjectName(QStringLiteral("TabPopupMenu"));
    TabPopupMenu->addActions({CloseTabAction, CloseOtherTabsAction, CloseAllTabsAction, RenameTabAction});

    QToolBar *bar = addToolBar(QStringLiteral("Script"));
    bar->setObjectName(QStringLiteral("ScriptToolbar"));
    bar->addAction(ScriptRunAction);
    bar->addAction(ScriptStopAction);
}

// ---------------------------------------------------------------- run actions

void TMainForm::ScriptRun()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (tab->isBusy())
        return;
    tab->ScriptRunType = rtScript;
    tab->ScriptOptions = {};
    tab->RunQuery();
}

void TMainForm::ScriptRunFromCaret()
{
    TTabForm *tab = GetCurrentTabForm(true);
    tab->ScriptRunType = rtScriptFromCursor;
    tab->ScriptOptions = {};
    tab->RunQuery();
}

void TMainForm::ScriptRunSingle()
{
    TTabForm *tab = GetCurrentTabForm(true);
    tab->ScriptRunType = rtSingleStatement;
    tab->ScriptOptions = {};
    if (KeyboardModifiers().testFlag(Qt::ShiftModifier))
        tab->ScriptOptions |= soNoCaretMove;
    tab->RunQuery();
}

void TMainForm::ScriptRunSingleNoMove()
{
    TTabForm *tab = GetCurrentTabForm(true);
    tab->ScriptRunType = rtSingleStatement;
    tab->ScriptOptions = {soNoCaretMove};
    tab->RunQuery();
}

void TMainForm::ScriptRunSelection()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (tab->isBusy())
        return;
    tab->ScriptRunType = rtSelection;
    tab->ScriptOptions = {};
    tab->RunQuery();
}

bool TMainForm::refuseEditRun()
{
    if (IsAnyTabBusy()) {
        ShowMessageDialog(QStringLiteral("A tab is currently running a script, please wait for it to finish."),
                          mtInformation, mbOK, mbOK, this);
        return true;
    }
    TZConnManager *conn = GetConnManager();
    if (!AllowEditing || (conn && conn->ReadOnly())) {
        ShowMessageDialog(QStringLiteral("User is in read only mode."), mtInformation, mbOK, mbOK, this);
        return true;
    }
    return false;
}

void TMainForm::ScriptRunEdit()
{
    if (refuseEditRun())
        return;
    TTabForm *tab = GetCurrentTabForm(true);
    tab->ScriptRunType = rtScript;
    tab->ScriptOptions = {soEditMode};
    tab->RunQuery();
}

void TMainForm::ScriptRunEditSingle()
{
    if (refuseEditRun())
        return;
    TTabForm *tab = GetCurrentTabForm(true);
    tab->ScriptRunType = rtSingleStatement;
    tab->ScriptOptions = {soEditMode};
    tab->RunQuery();
}

void TMainForm::ScriptStop()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (tab->isBusy())
        tab->SQLBreak();
}

// ---------------------------------------------------------------- idle

void TMainForm::SetSecondsClock(std::function<quint64()> Clock)
{
    FLastInput->SetClock(std::move(Clock));
}

quint32 TMainForm::SecondsSinceLastInput() const
{
    return FLastInput ? FLastInput->SecondsSinceLastInput() : 0;
}

void TMainForm::IdleTimerTimer()
{
    TZConnManager *conn = GetConnManager();
    TIdleTickState state;
    state.ModalOpen = QApplication::activeModalWidget() != nullptr;
    state.PingElapsedMs = conn ? conn->PingElapsedMS() : 0;
    state.AnyTabBusy = IsAnyTabBusy();
    state.KeepAlive = boolOption("KeepAlive", false);
    state.AutoSave = boolOption("AutoSave", false);
    state.AutoSaveFailed = FAutoSaveError;
    state.AutoSaveFileSet = !FAutoSaveFile.isEmpty();
    state.SecondsSinceLastInput = SecondsSinceLastInput();
    const TIdleTickDecision decision = DecideIdleTick(state);
    if (decision.UpdateTimers)
        for (int i = 0; i < TabCount(); ++i)
            if (TTabForm *tab = TabFormAt(i))
                tab->UpdateTimer();
    if (decision.Ping && conn) {
        try {
            conn->PingServer();
        } catch (const std::exception &) {
            // The next attempt comes with the next idle period.
        }
    }
    if (decision.AutoSave)
        writeAutoSave();
}

void TMainForm::writeAutoSave()
{
    QList<TWorkspaceTab> tabs;
    for (int i = 0; i < TabCount(); ++i) {
        TTabForm *tab = TabFormAt(i);
        if (!tab)
            continue;
        TWorkspaceTab t;
        t.Caption = MainPageControl->tabText(i);
        t.FileName = tab->FileInfo ? tab->FileInfo->Filename() : QString();
        t.Modified = tab->ScriptText->Modified();
        if (t.Modified)
            t.Lines = SplitLines(tab->ScriptText->Text());
        tabs.append(t);
    }
    const QString text = BuildModifiedTabsText(tabs);
    // Rewriting the same text every second would only wear the disk.
    if (FAutoSaveWritten && text == FLastAutoSaveText)
        return;
    try {
        const auto wait = TempCursor();
        WriteAutoSaveFile(FAutoSaveFile, text);
        FLastAutoSaveText = text;
        FAutoSaveWritten = true;
    } catch (const std::exception &e) {
        // Auto-save stays off for this run; said once, so that nobody goes
        // on believing the work is kept.
        FAutoSaveError = true;
        const auto *own = dynamic_cast<const Exception *>(&e);
        setStatusText(QStringLiteral("Auto-save stopped: ") + (own ? own->message() : QString::fromUtf8(e.what())));
    }
}
