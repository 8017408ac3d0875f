/*
 * Builds the main window's actions from a table, binds each name to a handler and keeps their
 * enabled state current, then implements the run commands and the idle tick behind them. Setup
 * starts in createActions, which fills the table before it binds anything, because binding looks
 * actions up by name. A triggered action passes its name to runAction, which runs the handler
 * bound at that moment. Focus, clipboard and editor signals, plus a steady timer, lead to
 * MainActionListUpdate, which combines whether an action is bound with its enable rules. The idle
 * tick works separately: it gathers state, asks for a decision and then carries it out, including
 * writing the auto-save file.
 */
#include "app/MainFrm.h"
#include "app/MainFrmOptionFlag.h"

#include "app/AutoSaveFile.h"
#include "app/IdleTick.h"
#include "app/LastInputClock.h"
#include "app/FocusedEditCommand.h"
#include "app/MainActionTable.h"
#include "app/MainTabBar.h"
#include "app/WorkspaceFile.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/ActionListHelper.h"
#include "core/gui/ProgramIcons.h"
#include "core/gui/ShortcutUtils.h"
#include "core/log/Logger.h"
#include "core/app/AppManager.h"
#include "core/gui/ScreenUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/SplitUtils.h"
#include "db/ZConnMngr.h"
#include "platform/WindowMessage.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

#include <Qsci/qsciscintilla.h>

namespace {

// Message number that the close-tab command posts to this window instead of closing the tab inside
// its handler.
constexpr uint WM_POSTCLOSETAB = 0x80CC;

} // namespace

void TMainForm::createActions()
{
    // Must come first: the lookups and bindings below all search the name map that this call
    // fills.
    buildActionTable();
    // Takes the member pointer by reference; a name absent from the table leaves the member null.
    auto fill = [this](QAction *&slot, const char *name) { slot = Action(QLatin1String(name)); };
    fill(FileNewAction, "FileNewAction");
    fill(FileOpenAction, "FileOpenAction");
    fill(FileSaveAction, "FileSaveAction");
    fill(FileSaveAsAction, "FileSaveAsAction");
    fill(FileLoginAction, "FileLoginAction");
    fill(FileLogoutAction, "FileLogoutAction");
    fill(FileExitAction, "FileExitAction");
    fill(CloseTabAction, "FileCloseTabAction");
    fill(CloseAllTabsAction, "FileCloseAllAction");
    fill(CloseOtherTabsAction, "FocusCloseOtherTabsAction");
    fill(RenameTabAction, "ViewRenameTabAction");
    fill(PrevTabAction, "ViewPrevTabAction");
    fill(NextTabAction, "ViewNextTabAction");
    // Emptied first so that positions match tab indexes: the action for the first tab sits at 0,
    // the one for the tenth at 9.
    FocusTabActions.clear();
    for (int i = 1; i <= 10; ++i)
        FocusTabActions.append(Action(QStringLiteral("FocusTab%1Action").arg(i)));
    fill(ScriptRunAction, "ScriptRunAction");
    fill(ScriptRunFromCaretAction, "ScriptRunFromCaretAction");
    fill(ScriptRunSingleAction, "ScriptRunSingleAction");
    fill(ScriptRunSelectionAction, "ScriptRunSelectionAction");
    fill(ScriptRunEditAction, "ScriptRunEditAction");
    fill(ScriptRunEditSingleAction, "ScriptRunEditSingleAction");
    fill(FocusScriptRunSingleNoMoveAction, "FocusScriptRunSingleNoMoveAction");
    fill(ScriptStopAction, "ScriptStopAction");
    fill(ScriptCommitAction, "ScriptCommitAction");
    fill(ScriptRollbackAction, "ScriptRollbackAction");
    fill(ToolsAppOptionsAction, "ToolsAppOptionsAction");
    fill(EditSQLFormatOptionsAction, "EditSQLFormatOptionsAction");
    fill(HelpCheckUpdatesAction, "HelpCheckUpdatesAction");
    fill(ViewSQLBuilderAction, "ViewSQLBuilderAction");
    fill(FavAutoRunAction, "FavAutoRunAction");
    fill(FavOpenIntoCurrentAction, "FavOpenIntoCurrentAction");
    bindBuiltInActions();
    bindCommandActions();
    // Binding an action for the first time enables it, so commit and rollback can be switched off
    // only after the bind calls above.
    ScriptCommitAction->setEnabled(false);
    ScriptRollbackAction->setEnabled(false);
}

// ---------------------------------------------------------------- action table

void TMainForm::buildActionTable()
{
    // The edit commands, the editor watch and the update pass all ask for the focus through this
    // function object, so they agree on one source.
    FocusedWidget = [] { return QApplication::focusWidget(); };
    // Receiver of every update connection and parent of both timers. Destroying this one object
    // ends all automatic updates at once.
    FActionUpdateContext = std::make_unique<QObject>();
    QHash<int, QActionGroup *> groups;
    for (const TMainActionEntry &e : MainActionTable()) {
        // The name is the key for everything that follows: lookup, binding, rules and triggering.
        // If two entries shared a name, both would be in MainActionList but only the later one
        // could be found by name.
        const QString name = QLatin1String(e.Name);
        auto *a = new QAction(QString::fromUtf8(e.Caption), this);
        a->setObjectName(name);
        SetActionCategory(a, QLatin1String(e.Category));
        // The hint goes to the status bar; the tool tip stays the caption,
        // which is all an icon-only toolbar button has to name it.
        const QString hint = QString::fromUtf8(e.Hint);
        if (!hint.isEmpty())
            a->setStatusTip(hint);
        // An empty string means no built-in shortcut. PortableText makes the table's key names
        // parse the same way on every platform.
        if (e.Shortcut[0] != '\0')
            a->setShortcut(QKeySequence::fromString(QLatin1String(e.Shortcut), QKeySequence::PortableText));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setIcon(ProgramIcon(QLatin1String(e.Icon)));
        a->setData(e.Tag);
        if (e.Checkable) {
            a->setCheckable(true);
            a->setChecked(e.Checked);
        }
        if (e.GroupIndex != 0) {
            // A reference into the hash, null the first time an index is seen. With indexes 3, 0,
            // 3 the first entry creates ActionGroup3, the second joins no group and the third
            // joins the existing one, so checking either of the two unchecks the other.
            QActionGroup *&group = groups[e.GroupIndex];
            if (!group) {
                group = new QActionGroup(this);
                group->setObjectName(QStringLiteral("ActionGroup%1").arg(e.GroupIndex));
                group->setExclusive(true);
            }
            group->addAction(a);
        }
        // Unbound until a handler comes: what has nothing to run is not offered.
        a->setEnabled(false);
        // Captures the name, not a handler, so a later BindAction takes effect without
        // reconnecting.
        connect(a, &QAction::triggered, this, [this, name] { runAction(name); });
        // Attaching the action to the window lets its shortcut work even when no menu or toolbar
        // shows it.
        addAction(a);
        MainActionList.append(a);
        FActionsByName.insert(name, a);
    }

    // The update pass: focus moves, editor and clipboard changes, and a
    // short timer for everything else (connection state, tab state).
    QObject *context = FActionUpdateContext.get();
    // Focus and clipboard signals need a full QApplication; with a plainer application object only
    // the timers below drive the updates.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The watch moves to the newly focused editor before the pass is scheduled, so later edits
        // there are noticed as well.
        connect(app, &QApplication::focusChanged, context, [this] {
            watchFocusedEditor();
            scheduleActionUpdate();
        });
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            // Asking the clipboard on every pass is a round trip to its
            // owner on X11: the answer is kept until it changes.
            FClipboardHasText = clipboard->mimeData() && clipboard->mimeData()->hasText();
            connect(clipboard, &QClipboard::dataChanged, context, [this, clipboard] {
                const QMimeData *data = clipboard->mimeData();
                FClipboardHasText = data && data->hasText();
                scheduleActionUpdate();
            });
        }
    }
    auto *soon = new QTimer(context);
    soon->setObjectName(QStringLiteral("ActionUpdateSoonTimer"));
    // Single shot with a zero interval: the pass runs once control returns to the event loop.
    // Starting a pending timer restarts it, so one keystroke that emits both textChanged and
    // selectionChanged costs one pass, not two.
    soon->setSingleShot(true);
    soon->setInterval(0);
    connect(soon, &QTimer::timeout, context, [this] { MainActionListUpdate(); });
    auto *tick = new QTimer(context);
    tick->setObjectName(QStringLiteral("ActionUpdateTimer"));
    // Bounds how stale a state can get when no signal announces the change: about a quarter of a
    // second while the event loop is running.
    tick->setInterval(250);
    connect(tick, &QTimer::timeout, context, [this] { MainActionListUpdate(); });
    tick->start();
}

// Deletes the timers and cuts the signal connections with their context. Afterwards
// scheduleActionUpdate does nothing and watchFocusedEditor makes no new connections.
void TMainForm::stopActionUpdates()
{
    FActionUpdateContext.reset();
}

void TMainForm::scheduleActionUpdate()
{
    if (!FActionUpdateContext)
        return;
    // The timer is found by its object name among the context's children, so the name here must
    // match the one given in buildActionTable.
    if (auto *soon = FActionUpdateContext->findChild<QTimer *>(QStringLiteral("ActionUpdateSoonTimer")))
        soon->start();
}

// Keeps update signals connected to one editor at a time, the one holding the focus. The focus may
// sit on a child widget, so the search climbs the parents and stops at the nearest QsciScintilla;
// if there is none, nothing is watched.
void TMainForm::watchFocusedEditor()
{
    QWidget *focus = FocusedWidget ? FocusedWidget() : nullptr;
    QsciScintilla *editor = nullptr;
    for (QWidget *w = focus; w && !editor; w = w->parentWidget())
        editor = qobject_cast<QsciScintilla *>(w);
    // Focus moving between children of the same editor keeps the existing connections.
    if (editor == FWatchedEditor)
        return;
    // Removes only the connections from this editor to the update context; other listeners on the
    // editor are untouched.
    if (FWatchedEditor && FActionUpdateContext)
        disconnect(FWatchedEditor, nullptr, FActionUpdateContext.get(), nullptr);
    FWatchedEditor = editor;
    if (!editor || !FActionUpdateContext)
        return;
    QObject *context = FActionUpdateContext.get();
    connect(editor, &QsciScintilla::copyAvailable, context, [this] { scheduleActionUpdate(); });
    connect(editor, &QsciScintilla::textChanged, context, [this] { scheduleActionUpdate(); });
    connect(editor, &QsciScintilla::selectionChanged, context, [this] { scheduleActionUpdate(); });
}

// Returns null for an unknown name, so callers must check unless the table is certain to hold it.
QAction *TMainForm::Action(const QString &Name) const
{
    return FActionsByName.value(Name, nullptr);
}

// Sets or replaces the handler for a named action. An unknown name throws, so a misspelling shows
// up when binding rather than as a dead menu item.
void TMainForm::BindAction(const QString &Name, std::function<void()> Handler)
{
    QAction *a = Action(Name);
    if (!a)
        throw Exception(QStringLiteral("There is no action named \"%1\".").arg(Name));
    // Only the first binding enables the action. Rebinding one that is currently disabled, such as
    // commit after start-up, leaves it disabled.
    const bool wasBound = FActionHandlers.contains(Name);
    FActionHandlers.insert(Name, std::move(Handler));
    if (!wasBound)
        a->setEnabled(true);
}

bool TMainForm::IsActionBound(const QString &Name) const
{
    return FActionHandlers.contains(Name);
}

// Rules for one action add up and must all hold. They are evaluated in every update pass, several
// times a second, so they should be quick and free of side effects.
void TMainForm::AddActionEnableRule(const QString &Name, std::function<bool()> Rule)
{
    if (!Action(Name))
        throw Exception(QStringLiteral("There is no action named \"%1\".").arg(Name));
    FActionRules[Name].append(std::move(Rule));
}

// Runs whatever is bound at the time of the trigger; a name without a handler is ignored.
void TMainForm::runAction(const QString &Name)
{
    const auto it = FActionHandlers.constFind(Name);
    if (it == FActionHandlers.constEnd())
        return;
    // A copy: the handler may rebind its own action.
    const std::function<void()> handler = *it;
    Guarded(handler);
}

// Recomputes the enabled state in two steps: first the five edit commands, then every action with
// rules. The rules come last, so they override the first step for an edit command that also has
// some. Actions in neither set keep the state they had.
void TMainForm::MainActionListUpdate()
{
    if (FClosing || !MainPageControl)
        return;
    static const char *const editNames[] = {"EditUndoAction", "EditRedoAction", "EditCutAction", "EditCopyAction",
                                            "EditPasteAction"};
    // Same order as editNames. Without a current tab form all five stay false, whatever has the
    // focus.
    bool edit[5] = {false, false, false, false, false};
    if (TTabForm *tab = TabFormAt(MainPageControl->currentIndex())) {
        QWidget *focus = FocusedWidget ? FocusedWidget() : nullptr;
        TEditorControl *editor = tab->ScriptText;
        // The focus counts as being in the script editor when it is on the editor itself or on any
        // widget inside it.
        if (editor && focus && (focus == editor || editor->isAncestorOf(focus))) {
            const bool selection = editor->hasSelectedText();
            edit[0] = editor->isUndoAvailable();
            edit[1] = editor->isRedoAvailable();
            edit[2] = selection;
            edit[3] = selection;
            edit[4] = FClipboardHasText;
        } else {
            // The commands then go to whatever control has the focus.
            std::fill(std::begin(edit), std::end(edit), true);
        }
    }
    for (int i = 0; i < 5; ++i) {
        const QString name = QLatin1String(editNames[i]);
        if (QAction *a = Action(name))
            a->setEnabled(edit[i] && IsActionBound(name));
    }
    for (auto it = FActionRules.constBegin(); it != FActionRules.constEnd(); ++it) {
        // An unbound action stays disabled whatever its rules say. With results true, false, true
        // the loop stops after the second, the third rule is not called and the action is
        // disabled.
        bool enabled = IsActionBound(it.key());
        for (const std::function<bool()> &rule : it.value()) {
            if (!enabled)
                break;
            try {
                enabled = rule();
            } catch (const std::exception &) {
                // A failing rule counts as a refusal. The pass runs from a timer slot, and Qt does
                // not support exceptions escaping into its event loop.
                enabled = false;
            }
        }
        if (QAction *a = Action(it.key()))
            a->setEnabled(enabled);
    }
}

// Applies stored shortcuts over the ones from the table, so it has to run after createActions has
// filled MainActionList. Without an application manager or storage the table's shortcuts remain.
void TMainForm::loadShortcuts()
{
    TOlvarinAppManager *app = GetAppManager();
    if (!app || !app->Storage())
        return;
    try {
        TOLShortcuts::LoadShortcuts(*app->Storage(), MainActionList, app->RegKey() + QStringLiteral("\\ShortCuts"),
                                    FRegWriteLockWaitMs);
    } catch (const std::exception &e) {
        // The built-in shortcuts stay; the rest of the start-up goes on.
        LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- handlers


void TMainForm::bindBuiltInActions()
{
    BindAction(QStringLiteral("FileLoginAction"), [this] { LoginWith(QString(), QString()); });
    BindAction(QStringLiteral("FileExitAction"), [this] { close(); });
    BindAction(QStringLiteral("FileCloseTabAction"), [this] { PostWindowMessage(this, WM_POSTCLOSETAB); });
    BindAction(QStringLiteral("FileCloseAllAction"), [this] {
        // A false result leaves the workspace information and the caption as they were.
        if (CloseAllTabs()) {
            WorkspaceFileInfo->Clear();
            UpdateMainCaption();
        }
    });
    BindAction(QStringLiteral("FocusCloseOtherTabsAction"), [this] { CloseOtherTabs(); });
    BindAction(QStringLiteral("ViewRenameTabAction"), [this] { RenameCurrentTab(); });
    BindAction(QStringLiteral("FocusExploreFileAction"), [this] { ExploreFile(); });
    BindAction(QStringLiteral("ViewPrevTabAction"), [this] { SelectNextTab(false); });
    BindAction(QStringLiteral("ViewNextTabAction"), [this] { SelectNextTab(true); });
    for (int i = 1; i <= 10; ++i)
        BindAction(QStringLiteral("FocusTab%1Action").arg(i), [this, i] { SelectTab(i - 1); });

    BindAction(QStringLiteral("ScriptRunAction"), [this] { ScriptRun(); });
    BindAction(QStringLiteral("ScriptRunFromCaretAction"), [this] { ScriptRunFromCaret(); });
    BindAction(QStringLiteral("ScriptRunSingleAction"), [this] { ScriptRunSingle(); });
    BindAction(QStringLiteral("ScriptRunSelectionAction"), [this] { ScriptRunSelection(); });
    BindAction(QStringLiteral("ScriptRunEditAction"), [this] { ScriptRunEdit(); });
    BindAction(QStringLiteral("ScriptRunEditSingleAction"), [this] { ScriptRunEditSingle(); });
    BindAction(QStringLiteral("FocusScriptRunSingleNoMoveAction"), [this] { ScriptRunSingleNoMove(); });
    BindAction(QStringLiteral("ScriptStopAction"), [this] { ScriptStop(); });
    BindAction(QStringLiteral("ScriptCommitAction"), [] {
        // The connection manager is fetched at each trigger rather than captured, and the command
        // does nothing when there is none.
        if (TZConnManager *conn = GetConnManager())
            conn->TransactionCommit();
    });
    BindAction(QStringLiteral("ScriptRollbackAction"), [] {
        if (TZConnManager *conn = GetConnManager())
            conn->TransactionRollback();
    });
    BindAction(QStringLiteral("ToolsAppOptionsAction"), [this] { ShowOptionsPage(false); });

    // Edit commands act on the focused control.
    auto focused = [this] { return FocusedWidget ? FocusedWidget() : nullptr; };
    // The focused control is looked up when the command runs, not when it is bound, so the command
    // reaches whichever control has the focus then.
    BindAction(QStringLiteral("EditUndoAction"), [focused] { SendEditCommand(focused(), TEditCommand::Undo); });
    BindAction(QStringLiteral("EditCutAction"), [focused] { SendEditCommand(focused(), TEditCommand::Cut); });
    BindAction(QStringLiteral("EditCopyAction"), [focused] { SendEditCommand(focused(), TEditCommand::Copy); });
    BindAction(QStringLiteral("EditPasteAction"), [focused] { SendEditCommand(focused(), TEditCommand::Paste); });
    BindAction(QStringLiteral("EditSelectAllAction"),
               [focused] { SendEditCommand(focused(), TEditCommand::SelectAll); });
    // Redo only while a control of this window has the focus: it is the
    // editor's redo, which other controls lack.
    BindAction(QStringLiteral("EditRedoAction"), [this, focused] {
        QWidget *focus = focused();
        if (focus && focus->window() == this)
            GetCurrentTabForm(false)->EditRedo();
    });
    // The two favourites run options only keep their check.
    BindAction(QStringLiteral("FavAutoRunAction"), [] {});
    // An empty handler still counts as bound, which is what keeps the item enabled; Qt toggles the
    // check of a checkable action by itself.
    BindAction(QStringLiteral("FavOpenIntoCurrentAction"), [] {});
}

// ---------------------------------------------------------------- run actions

void TMainForm::ScriptRun()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (tab->isBusy())
        return;
    // Run type and options are stored on the tab, so both are set before every RunQuery. An option
    // left from an earlier run, such as soEditMode, could otherwise carry over.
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
    // Holding Shift gives the same options as ScriptRunSingleNoMove, so the one command serves
    // both behaviours.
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

// Gate for both edit runs: true means the run must not start and the user has already been told
// why, so the caller just returns.
bool TMainForm::refuseEditRun()
{
    // Looks at all tabs, not only the current one: a script running in another tab also blocks an
    // edit run.
    if (IsAnyTabBusy()) {
        ShowMessageDialog(QStringLiteral("A tab is currently running a script, please wait for it to finish."),
                          mtInformation, mbOK, mbOK, this);
        return true;
    }
    TZConnManager *conn = GetConnManager();
    // Either source can forbid editing. Without a connection manager AllowEditing alone decides.
    if (!AllowEditing || (conn && conn->ReadOnly())) {
        ShowMessageDialog(QStringLiteral("User is in read only mode."), mtInformation, mbOK, mbOK, this);
        return true;
    }
    return false;
}

void TMainForm::ScriptRunEdit()
{
    // Checked before the tab is touched, so a refused run leaves its run type and options
    // unchanged.
    if (refuseEditRun())
        return;
    TTabForm *tab = GetCurrentTabForm(true);
    tab->ScriptRunType = rtScript;
    tab->ScriptOptions = {soEditMode};
    tab->RunQuery();
}

// Same gate as ScriptRunEdit, but for a single statement. Shift is not read here, so the only
// option set is soEditMode.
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
    // Without a tracker the answer is 0, which reads as input having just arrived rather than as a
    // long idle period.
    return FLastInput ? FLastInput->SecondsSinceLastInput() : 0;
}

// One idle tick in three stages: take a snapshot of the state, let DecideIdleTick judge it, then
// act on the decision. The choice depends on the snapshot alone, so a new condition needs both a
// field filled here and a test there.
void TMainForm::IdleTimerTimer()
{
    TZConnManager *conn = GetConnManager();
    TIdleTickState state;
    state.ModalOpen = QApplication::activeModalWidget() != nullptr;
    state.PingElapsedMs = conn ? conn->PingElapsedMS() : 0;
    state.AnyTabBusy = IsAnyTabBusy();
    // Both options are read again on every tick, so a changed setting applies without restarting
    // the timer.
    state.KeepAlive = boolOption("KeepAlive", false);
    state.AutoSave = boolOption("AutoSave", false);
    // Set by writeAutoSave after a failed write; this is how that failure reaches later decisions.
    state.AutoSaveFailed = FAutoSaveError;
    state.AutoSaveFileSet = !FAutoSaveFile.isEmpty();
    state.SecondsSinceLastInput = SecondsSinceLastInput();
    const TIdleTickDecision decision = DecideIdleTick(state);
    if (decision.UpdateTimers)
        for (int i = 0; i < TabCount(); ++i)
            if (TTabForm *tab = TabFormAt(i))
                tab->UpdateTimer();
    // The snapshot reports 0 elapsed milliseconds when there is no connection manager, so the
    // pointer is tested again before it is used.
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

// Collects every tab, builds one text from them and writes it only if it differs from the last
// text written successfully.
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
        // Only modified tabs have their text read and split; for the others Lines stays empty,
        // which spares copying large scripts on each call.
        if (t.Modified)
            t.Lines = SplitLines(tab->ScriptText->Text());
        tabs.append(t);
    }
    // The comparison below also needs FAutoSaveWritten, so the first call writes even if this text
    // equals the initial value of FLastAutoSaveText.
    const QString text = BuildModifiedTabsText(tabs);
    // Rewriting the same text every second would only wear the disk.
    if (FAutoSaveWritten && text == FLastAutoSaveText)
        return;
    try {
        const auto wait = TempCursor();
        WriteAutoSaveFile(FAutoSaveFile, text);
        // Remembered only after the write returns without throwing; a failed text must not count
        // as already saved.
        FLastAutoSaveText = text;
        FAutoSaveWritten = true;
    } catch (const std::exception &e) {
        // Auto-save stays off for this run; said once, so that nobody goes
        // on believing the work is kept.
        FAutoSaveError = true;
        // The program's own exceptions carry a QString message, used as it is; others offer only
        // the bytes of what(), which are read as UTF-8.
        const auto *own = dynamic_cast<const Exception *>(&e);
        setStatusText(QStringLiteral("Auto-save stopped: ") + (own ? own->message() : QString::fromUtf8(e.what())));
    }
}
