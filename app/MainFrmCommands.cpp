// The handlers of the main window's commands that act on the current tab,
// the connection, the editor and the window itself.

#include "app/MainFrm.h"

#include "app/FocusedEditCommand.h"
#include "app/MainFrmOptionFlag.h"
#include "core/app/AppManager.h"
#include "core/app/EbookHelpViewer.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/MenuUtils.h"
#include "core/gui/ScreenUtils.h"
#include "core/gui/ShellExecute.h"
#include "core/gui/ShortcutUtils.h"
#include "core/gui/ToolBars.h"
#include "core/options/AppOptionHandler.h"
#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "querytab/TabFrm.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/SQLUtils.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/LangCopyOptionHand.h"
#include "sql/editor/SQLFormatterOptionsFrm.h"
#include "sql/editor/SynEditHelper.h"
#include "sql/vars/VarMgr.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSplitter>
#include <QToolBar>
#include <QUrl>

namespace {

// Shared by the commands here that refuse to run beside a script.
const QString kBusyMessage = QStringLiteral("A tab is currently running a script, please wait for it to finish.");

// Shows a plain information box with a single OK button.
void inform(const QString &text, QWidget *parent)
{
    ShowMessageDialog(text, mtInformation, mbOK, mbOK, parent);
}

} // namespace

// ---------------------------------------------------------------- transactions

bool TMainForm::RefuseTransactionCommand(bool Start)
{
    // Returns true when the command must not run, after telling the user why, so callers just
    // stop. The tests run in order and the first that applies gives the one message shown. A null
    // connection manager passes the read-only test, which is why each caller checks the manager
    // again before using it.
    TZConnManager *conn = GetConnManager();
    if (!AllowEditing || (conn && conn->ReadOnly())) {
        inform(QStringLiteral("User is in read only mode."), this);
        return true;
    }
    if (IsAnyTabBusy()) {
        inform(kBusyMessage, this);
        return true;
    }
    if (IsAnyTabEditing()) {
        // Start changes nothing but the wording; an edit in progress blocks start, commit and
        // rollback alike.
        inform(Start ? QStringLiteral("A record is currently being edited.  Please finish editing first.")
                     : QStringLiteral("A tab's datagrid is currently in Edit mode.  Please finish editing first."),
               this);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- login

void TMainForm::LoginCommand()
{
    // Looks for the first tab that stands in the way of a new login, brings it to the front so the
    // user sees which one is meant, and stops there. With tabs 0 and 2 both busy, tab 0 is shown
    // and tab 2 comes up at the next try. LoginWith is reached only when no tab is running or
    // editing.
    for (int i = 0; i < TabCount(); ++i) {
        TTabForm *tab = TabFormAt(i);
        if (!tab)
            continue;
        const bool busy = tab->isBusy();
        // A tab without a grid manager cannot block by editing, but it still blocks while busy.
        if (!busy && !(tab->GridManager && tab->isEditingData()))
            continue;
        MainPageControl->setCurrentIndex(i);
        // When a tab is both busy and editing, the running query is the reason given.
        ShowMessageDialog(busy ? QStringLiteral("The database connection can't be changed while a query is running.")
                               : QStringLiteral("Changing your login will close your current session.  Please finish "
                                                "editing first."),
                          mtWarning, mbOK, mbOK, this);
        return;
    }
    LoginWith(QString(), QString());
}

// ---------------------------------------------------------------- editor

void TMainForm::SQLFormatCaseOnly()
{
    // The returned object has to stay alive until the method ends, as it holds the wait cursor.
    const auto wait = TempCursor();
    TTabForm *tab = GetCurrentTabForm(true);
    TEditorControl *editor = tab->ScriptText;
    // Without formatter options both settings are ccUnchanged.
    const TCaseChange keywordCase = FFormatterOptions ? FFormatterOptions->KeywordCaseChange : ccUnchanged;
    const TCaseChange otherCase = FFormatterOptions ? FFormatterOptions->OtherCaseChange : ccUnchanged;
    // The view is recorded before any text is replaced, since SetSelText and selectAll below
    // disturb the caret, the selections and possibly the scroll position.
    const int topLine = editor->TopLine();
    const TBufferCoord caret = editor->CaretXY();
    const QList<TEditorSelection> selections = editor->Selections();
    // With a selection only the selected text is converted; otherwise the whole script is.
    if (editor->SelAvail()) {
        editor->SetSelText(ChangeSQLCase(editor->SelText(), keywordCase, otherCase));
    } else {
        // The case change never changes the length, so the view can be put
        // back as it was; one undo step takes the whole change back.
        const QString changed = ChangeSQLCase(editor->Text(), keywordCase, otherCase);
        // The update and undo brackets must stay paired. ChangeSQLCase is called before they open,
        // so an exception from it cannot leave either of them open.
        editor->BeginUpdate();
        editor->BeginUndoBlock();
        editor->selectAll();
        editor->SetSelText(changed);
        editor->EndUndoBlock();
        editor->EndUpdate();
    }
    editor->SetSelections(selections);
    editor->SetCaretXY(caret);
    editor->SetTopLine(topLine);
    // Setting the caret can collapse a selection, so the selections are put back once more when
    // the first one spans text. If its anchor equals its caret there is nothing to restore and the
    // caret position stands.
    if (!selections.isEmpty() && selections.first().Anchor != selections.first().Caret)
        editor->SetSelections(selections);
}

void TMainForm::GotoLineNumber()
{
    TTabForm *tab = GetCurrentTabForm(false);
    // The box starts with the current line number. Cancelling leaves the caret where it is;
    // otherwise GotoLineFromText gets the text as typed.
    QString text = QString::number(tab->ScriptText->CaretXY().Line);
    if (ShowInputQuery(QStringLiteral("Goto Line Number"), QStringLiteral("Enter the line number to goto:"), text, this))
        GotoLineFromText(*tab->ScriptText, text);
}

void TMainForm::SuperSelect(bool All)
{
    TEditorControl *editor = GetCurrentTabForm(false)->ScriptText;
    if (All) {
        // Scintilla's "add each" needs a selected text to search for. With a bare caret it would
        // just select the word there, so that step is done first. For a word found three times,
        // one press then selects all three.
        if (!editor->SelAvail())
            editor->SendScintilla(QsciScintillaBase::SCI_MULTIPLESELECTADDNEXT);
        // Scintilla searches for further occurrences within its target range, so the target is
        // widened to the whole document; a range left by an earlier search would hide matches
        // outside it.
        editor->SendScintilla(QsciScintillaBase::SCI_TARGETWHOLEDOCUMENT);
        editor->SendScintilla(QsciScintillaBase::SCI_MULTIPLESELECTADDEACH);
    } else {
        // The first press takes the word at the caret, each further one adds
        // the next occurrence of the selected text.
        editor->SendScintilla(QsciScintillaBase::SCI_TARGETWHOLEDOCUMENT);
        editor->SendScintilla(QsciScintillaBase::SCI_MULTIPLESELECTADDNEXT);
    }
}

void TMainForm::FocusResults()
{
    TTabForm *tab = GetCurrentTabForm(false);
    // FocusedWidget is a replaceable function and may be unset. That counts as no focus, which
    // sends the focus to the editor.
    QWidget *focus = FocusedWidget ? FocusedWidget() : nullptr;
    // Focus on a child widget of the editor counts as being in the editor.
    const bool inEditor = focus && (focus == tab->ScriptText || tab->ScriptText->isAncestorOf(focus));
    if (!inEditor) {
        tab->ScriptText->setFocus();
        return;
    }
    // The grid's page is brought up first, because a widget on a hidden page cannot show the
    // focus.
    tab->SetResultsPage(QStringLiteral("ShowPage"), true);
    focusResultsGrid(*tab);
}

// ---------------------------------------------------------------- view

void TMainForm::ToggleSQLPosition()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (!tab->TabSplitter)
        return;
    // Qt::Vertical puts the panes one above the other, Qt::Horizontal side by side. A tab without
    // a splitter is left alone above.
    tab->TabSplitter->setOrientation(tab->TabSplitter->orientation() == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
}

// ---------------------------------------------------------------- binding

void TMainForm::bindCommandActions()
{
    // Takes each action by its name and hands the handler over to BindAction. A misspelt name is
    // not caught by the compiler.
    auto bind = [this](const char *name, std::function<void()> handler) {
        BindAction(QLatin1String(name), std::move(handler));
    };
    // The tab is looked up when a command runs, not when it is bound, so each handler acts on the
    // tab that is current at that moment. The handlers use the result unchecked and count on
    // GetCurrentTabForm to throw when there is no tab, the case ViewSQLBuilder catches.
    auto current = [this](bool busyCheck) { return GetCurrentTabForm(busyCheck); };

    // Transactions.
    bind("ScriptStartTransactionAction", [this] {
        // The refusal comes before the manager is touched, as it has already told the user the
        // reason. A null manager then makes the command do nothing.
        if (!RefuseTransactionCommand(true))
            if (TZConnManager *conn = GetConnManager())
                conn->TransactionStart();
    });
    bind("ScriptCommitAction", [this] {
        if (!RefuseTransactionCommand(false))
            if (TZConnManager *conn = GetConnManager())
                conn->TransactionCommit();
    });
    bind("ScriptRollbackAction", [this] {
        if (!RefuseTransactionCommand(false))
            if (TZConnManager *conn = GetConnManager())
                conn->TransactionRollback();
    });

    // The grid's own commands are bound separately, together with these.
    bindGridActions();

    // Editor commands of the current tab.
    bind("EditLangAction", [this] {
        if (TLangCopyManager *m = GetLangCopyManager())
            m->ShowOptionWindow(this);
    });
    bind("EditLangCopyAction", [current] { current(false)->LanguageCopy(); });
    bind("EditLangPasteAction", [current] { current(false)->LanguagePaste(); });
    bind("EditBlockIndentAction", [current] { current(false)->BlockIndent(); });
    bind("EditBlockUnindentAction", [current] { current(false)->BlockUnindent(); });
    bind("EditCommentAction", [current] { current(false)->BlockComment(); });
    bind("EditUncommentAction", [current] { current(false)->BlockUnComment(); });
    bind("EditToggleCaseAction", [current] { current(false)->ToggleSelectedCase(); });
    bind("FocusPrevMatchAction", [current] { current(false)->FindPrevCharMatch(); });
    bind("FocusNextMatchAction", [current] { current(false)->FindNextCharMatch(); });
    bind("FocusMatchingBracketAction", [current] { current(false)->FindMatchingBracket(); });
    bind("EditReformatSQLAction", [current] { current(false)->ReformatSQL(); });
    bind("EditSQLFormatCaseOnlyAction", [this] { SQLFormatCaseOnly(); });
    bind("EditSQLFormatOptionsAction", [this] {
        // The options window stays closed when there are no options to edit or when "NoOptions" is
        // set.
        if (FFormatterOptions && !boolOption("NoOptions", false))
            ShowSQLFormatterOptions(*FFormatterOptions, this);
    });
    bind("EditGotoLineNumberAction", [this] { GotoLineNumber(); });
    bind("FocusSuperSelectAction", [this] { SuperSelect(false); });
    bind("FocusSuperSelectAllAction", [this] { SuperSelect(true); });
    bind("FocusPasteCSVAction", [this] { PasteCSVIntoGrid(FocusedWidget ? FocusedWidget() : nullptr); });
    bind("FocusChangeCaptionAction", [this] {
        // The box is filled with the present title, and cancelling keeps it.
        QString caption = windowTitle();
        if (ShowInputQuery(QStringLiteral("New Caption"), QStringLiteral("Please enter a new caption for the main window:"),
                           caption, this))
            setWindowTitle(caption);
    });
    bind("FocusResultsAction", [this] { FocusResults(); });

    // Results.
    bind("ResultsFetchAllAction", [current] { current(true)->FetchNext(-1); });
    // Clearing and fetching pass true for the busy check, unlike the editor and view commands,
    // because they change the rows a running script may be using.
    bind("ResultsGridClearAction", [current] { current(true)->ClearSpreadsheet(); });

    // View.
    bind("ViewDBOutputAction", [] {
        if (TZConnManager *conn = GetConnManager())
            conn->DBOutputFormToggle();
    });
    bind("ViewToggleGridViewAction", [current] { current(false)->ToggleBottomPaneView(); });
    bind("ViewGridAction", [current] { current(false)->SetResultsPage(QStringLiteral("ShowPage"), true); });
    bind("ViewTextAction", [current] { current(false)->SetResultsPage(QStringLiteral("TextPage"), true); });
    bind("ViewLogAction", [current] { current(false)->SetResultsPage(QStringLiteral("LogPage"), true); });
    bind("ViewToggleSQLPositionAction", [this] { ToggleSQLPosition(); });

    // Script toggles and variables.
    bind("ScriptScanToggleAction", [this, current] {
        // The flag lives in the tab, so the action's checked state is copied to the current tab
        // alone; other tabs keep their own setting.
        current(false)->ScriptScanForVarsFlag = Action(QStringLiteral("ScriptScanToggleAction"))->isChecked();
    });
    bind("ScriptBindPromptingToggleAction", [this, current] {
        current(false)->ScriptPromptForBindVars = Action(QStringLiteral("ScriptBindPromptingToggleAction"))->isChecked();
    });
    bind("ScriptIgnoreErrorsAction", [this, current] {
        current(false)->ScriptIgnoreErrorsFlag = Action(QStringLiteral("ScriptIgnoreErrorsAction"))->isChecked();
    });
    bind("ScriptPromptVarsEditAction", [current] { current(false)->SetScriptVars(); });
    bind("ScriptPromptVarsClearAction", [current] { current(false)->ClearDefinedVars(); });
    bind("ScriptBindVarsClearAction", [current] {
        if (TTabForm *tab = current(false); tab->VarManager)
            tab->VarManager->ClearAllBindVars();
    });
    bind("ScriptAliasListAction", [this] {
        if (TAliasMngr *aliases = GetAliasManager())
            aliases->ShowAliasEditor();
        // Posted even when there is no alias manager. It does nothing until the builder has been
        // opened once.
        RequestSQLBuilderRefresh();
    });

    // Printing.
    bind("FilePageSettingsAction", [this] { PageSettings(); });
    // Preview and printing share one routine; true asks for the preview.
    bind("FilePrintPreviewAction", [this] { PrintSQL(true); });
    bind("FilePrintSQLAction", [this] { PrintSQL(false); });
    bind("PrintPreviewResultsAction", [this] { PrintResults(true); });
    bind("FilePrintResultsAction", [this] { PrintResults(false); });

    // Tabs by keyboard.
    bind("FocusPrevTabAction", [this] { SelectNextTab(false); });
    bind("FocusNextTabAction", [this] { SelectNextTab(true); });

    // Files, tools, favourites, help.
    bind("FileLoginAction", [this] { LoginCommand(); });
    // Two actions lead to the same login, so both get the same checks for busy and editing tabs.
    bind("FocusLogin2Action", [this] { LoginCommand(); });
    bind("FileClearRecentFilesAction", [] {
        if (MRUMenuHandler().Ready())
            MRUMenuHandler().Clear();
    });
    bind("FileClearRecentWorkspacesAction", [this] {
        if (FWorkspaceMRU && FWorkspaceMRU->Ready())
            FWorkspaceMRU->Clear();
    });
    bind("ToolsEditShortcutsAction", [this] {
        TOlvarinAppManager *app = GetAppManager();
        // The shortcuts are kept in the application's storage, in a "ShortCuts" key below its own,
        // so without a storage there is nothing to show.
        if (app && app->Storage())
            TOLShortcuts::ShowShortcutList(app->Storage(), MainActionList, app->RegKey() + QStringLiteral("\\ShortCuts"));
    });
    bind("HelpAction", [] { HelpViewer().ShowTableOfContents(); });
    bind("HelpShowCommandsAction", [] { HelpViewer().DisplayTopic(QStringLiteral("ScriptCommands")); });
}
