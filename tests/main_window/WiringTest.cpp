// The main window's options, SQL builder pane, popups and disconnect.

#include "MainWindowFixture.h"

#include "app/options/OptionsDlgEx.h"
#include "core/gui/StyleMenu.h"
#include "querytab/sqlbuilder/gui/SQLBuilder.h"
#include "sql/editor/TypingPopupFrm.h"
#include "tests/core_gui/ModalHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QThread>
#include <QToolBar>

using namespace OLTest;

namespace OLTest {
bool TabGridHasData(TTabForm *Tab);
QString TabGridCellText(TTabForm *Tab, int Col, int Row);
}

namespace {

// Processes events until `done` holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return done();
}

} // namespace

// At start-up every option reaches the window: an empty workspace extension
// becomes "KWF", large icons give the toolbars 32 pixels (the option is
// written at once) while the menu bar keeps its own, the tab row goes below
// the pages, and the view toggles reach every editor.
TEST_F(MainWindowTest, StartUpOptionsReachTheWindow)
{
    setOption(QStringLiteral("WorkspaceExtension"), QString());
    setOption(QStringLiteral("IconSize"), QStringLiteral("2"));
    setOption(QStringLiteral("TabsOnTop"), QStringLiteral("0"));
    setOption(QStringLiteral("ShowLineNumbers"), QStringLiteral("1"));
    auto form = makeWindow();
    auto *extra = form->addToolBar(QStringLiteral("Extra"));
    form->CreateTab();
    form->CreateTab();
    form->ApplyOptions(true);

    EXPECT_EQ(form->WorkspaceExtension, QStringLiteral(".KWF"));
    EXPECT_EQ(GetAppOptionHandler()->GetOption(QStringLiteral("WorkspaceExtension")), QStringLiteral("KWF"));
    EXPECT_EQ(extra->iconSize(), QSize(32, 32));
    EXPECT_EQ(GetAppOptionHandler()->GetOption(QStringLiteral("IconSize")), QStringLiteral("2"));
    EXPECT_EQ(form->MainPageControl->tabPosition(), QTabWidget::South);
    EXPECT_EQ(form->FavoritesSetups, 1);
    EXPECT_EQ(form->FavoritesApplied.WorkspaceExtension, QStringLiteral(".KWF"));
    EXPECT_EQ(form->RecentEntriesApplied, 20);
    EXPECT_FALSE(form->FAutoSaveFile.isEmpty());

    form->ViewEditorToggle(QStringLiteral("ShowSpecialChars"), true);
    for (int i = 0; i < form->TabCount(); ++i) {
        TEditorControl *editor = tab(*form, i)->ScriptText;
        EXPECT_TRUE(editor->GutterBandVisible(gbLineNumbers)) << i;
        EXPECT_TRUE(editor->eolVisibility()) << i;
    }
    EXPECT_TRUE(GetAppOptionHandler()->GetBooleanOption(QStringLiteral("ShowSpecialChars")));
}

// Tools → Options: the dialog on the window; OK applies what changed (only
// "MaxMRUFiles" and "TabsOnTop" here: the favourites are left alone), Cancel
// applies nothing. The SQL builder's request opens its page.
TEST_F(MainWindowTest, TheOptionsDialogAppliesWhatChanged)
{
    auto form = makeWindow();
    form->CreateTab();
    form->ApplyOptions(true);
    const int favourites = form->FavoritesSetups;

    WhenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<TOptionsDlgEx *>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->parentWidget(), form.get());
        dialog->findChild<QSpinBox *>(QStringLiteral("MaxMRUFiles"))->setValue(12);
        dialog->findChild<QCheckBox *>(QStringLiteral("TabsOnTop"))->setChecked(false);
        dialog->OkButton->click();
    });
    form->ToolsAppOptionsAction->trigger();
    EXPECT_EQ(form->RecentEntriesApplied, 12);
    EXPECT_EQ(form->MainPageControl->tabPosition(), QTabWidget::South);
    EXPECT_EQ(form->FavoritesSetups, favourites);

    WhenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<TOptionsDlgEx *>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->CurrentPageName(), QStringLiteral("SQLBuilder"));
        dialog->findChild<QSpinBox *>(QStringLiteral("MaxMRUFiles"))->setValue(5);
        dialog->CancelButton->click();
    });
    form->ShowOptionsPage(true);
    EXPECT_EQ(form->RecentEntriesApplied, 12);
    EXPECT_EQ(GetAppOptionHandler()->GetOption(QStringLiteral("MaxMRUFiles")), QStringLiteral("12"));
}

// The theme menu refuses while a tab runs, with the exact text; otherwise
// the theme changes and the options are applied again.
TEST_F(MainWindowTest, ThemeChangesAreRefusedWhileATabRuns)
{
    auto form = makeWindow();
    form->CreateTab();
    const QString before = TOLStyleSimpleMenu::ActiveStyleName();
    current(*form)->BusyFlag = true;
    bool handled = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Theme can not be changed while a script is running.."));
        form->StyleClicked(QStringLiteral("Charcoal Dark Slate"), handled);
    }
    EXPECT_FALSE(handled);
    EXPECT_EQ(TOLStyleSimpleMenu::ActiveStyleName(), before);
    current(*form)->BusyFlag = false;
    form->StyleClicked(QStringLiteral("Charcoal Dark Slate"), handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(TOLStyleSimpleMenu::ThemeIsDark());
    TOLStyleSimpleMenu::ActivateStyle(before);
}

// The SQL builder pane: hidden at first; the first showing makes the builder
// and fills it for the session; hiding keeps it; a running tab refuses the
// showing. Its state is stored at exit and restored at the next start (not
// with "-x", not without "RememberSQLBuilderOpen").
namespace {

// Whether `call` opens a modal window; one that opens is closed at once.
bool opensModal(const std::function<void()> &call)
{
    bool opened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    watch.start(1);
    call();
    return opened;
}

} // namespace

// The administrator's "NoOptions" closes every way into the options dialogs:
// both actions (whatever menu, toolbar button or shortcut triggers them, and
// their handlers even when reached without the disabled action), the SQL
// builder's "Options..." item, and the window's call behind them.
TEST_F(MainWindowTest, NoOptionsPolicyClosesEveryWayIntoTheOptions)
{
    setOption(QStringLiteral("NoOptions"), QStringLiteral("1"));
    GetConnManager()->Login(QStringLiteral("LocalSQLite"));
    ASSERT_TRUE(GetConnManager()->Connected());
    auto form = makeWindow();
    form->show();
    form->CreateTab();
    form->ViewSQLBuilder();
    TSQLBuilder *builder = form->SQLBuilder();
    ASSERT_NE(builder, nullptr);
    EXPECT_FALSE(builder->OptionsItem->isEnabled());

    const std::pair<const char *, std::function<void()>> ways[] = {
        {"options action", [&] { form->ToolsAppOptionsAction->trigger(); }},
        {"options handler", [&] { emit form->ToolsAppOptionsAction->triggered(false); }},
        {"formatter action", [&] { form->EditSQLFormatOptionsAction->trigger(); }},
        {"formatter handler", [&] { emit form->EditSQLFormatOptionsAction->triggered(false); }},
        {"builder item", [&] { builder->OptionsItem->trigger(); }},
        {"builder handler", [&] { emit builder->OptionsItem->triggered(false); }},
        {"window call", [&] { form->ShowOptionsPage(false); }},
    };
    for (const auto &[way, call] : ways)
        EXPECT_FALSE(opensModal(call)) << way;
    form->close();
}

TEST_F(MainWindowTest, TheSQLBuilderPaneShowsHidesAndComesBack)
{
    GetConnManager()->Login(QStringLiteral("LocalSQLite"));
    ASSERT_TRUE(GetConnManager()->Connected());
    {
        auto form = makeWindow();
        form->show();
        form->CreateTab();
        EXPECT_FALSE(form->SQLBuilderPanel->isVisibleTo(form.get()));
        EXPECT_EQ(form->SQLBuilder(), nullptr);

        current(*form)->BusyFlag = true;
        {
            ScriptedDialogs dialogs;
            dialogs.AnswerMessage(mrOk,
                                  QStringLiteral("A tab is currently running a script, please wait for it to finish."));
            form->ViewSQLBuilder();
        }
        EXPECT_EQ(form->SQLBuilder(), nullptr);
        current(*form)->BusyFlag = false;

        form->ViewSQLBuilder();
        TSQLBuilder *builder = form->SQLBuilder();
        ASSERT_NE(builder, nullptr);
        EXPECT_TRUE(builder->isVisible());
        EXPECT_EQ(builder->parentWidget(), form->SQLBuilderPanel);
        const QList<int> sizes = form->MainSplitter->sizes();
        EXPECT_GT(sizes.value(1), 0);
        ASSERT_TRUE(waitFor([&] { return builder->Objects().Kind() == zolTables && builder->PendingRequests() == 0; }));

        form->ViewSQLBuilder();
        EXPECT_FALSE(form->SQLBuilderPanel->isVisibleTo(form.get()));
        EXPECT_EQ(form->SQLBuilder(), builder);
        form->ViewSQLBuilder();
        EXPECT_TRUE(form->SQLBuilderPanel->isVisibleTo(form.get()));
        form->close();
    }
    EXPECT_TRUE(GetAppManager()->ReadBool(QStringLiteral("LocalSettings"), QStringLiteral("SQLBuilderShowing"), false));

    setOption(QStringLiteral("RememberSQLBuilderOpen"), QStringLiteral("1"));
    {
        auto form = makeWindow();
        form->PostStartup();
        EXPECT_TRUE(form->SQLBuilderPanel->isVisibleTo(form.get()));
        EXPECT_NE(form->SQLBuilder(), nullptr);
    }
    useArguments({QStringLiteral("-x")});
    {
        auto form = makeWindow();
        form->PostStartup();
        EXPECT_FALSE(form->SQLBuilderPanel->isVisibleTo(form.get()));
    }
    useArguments({});
    setOption(QStringLiteral("RememberSQLBuilderOpen"), QStringLiteral("0"));
    {
        auto form = makeWindow();
        form->PostStartup();
        EXPECT_FALSE(form->SQLBuilderPanel->isVisibleTo(form.get()));
    }
}

// Disconnecting through the tab interface lets every grid's rows go, empties
// the SQL builder and logs out; the caption says so.
TEST_F(MainWindowTest, DisconnectDatabaseClearsTheGridsAndTheBuilder)
{
    GetConnManager()->Login(QStringLiteral("LocalSQLite"));
    ASSERT_TRUE(GetConnManager()->Connected());
    auto form = std::make_unique<TMainForm>(nullptr, TMainForm::TTabFactory{}, 30000);
    form->CreateTab();
    form->ViewSQLBuilder();
    TTabForm *tab = form->TabFormAt(0);
    tab->ScriptText->SetText(QStringLiteral("SELECT 1 AS a UNION ALL SELECT 2;"));
    tab->ScriptRunType = rtScript;
    tab->RunQuery();
    ASSERT_TRUE(waitFor([&] { return !tab->isBusy() && TabGridHasData(tab); }));

    form->DisconnectDatabase();
    EXPECT_FALSE(TabGridHasData(tab));
    EXPECT_FALSE(GetConnManager()->Connected());
    EXPECT_EQ(form->SQLBuilder()->Objects().Count(), 0);
    EXPECT_EQ(form->SQLBuilder()->Objects().Kind(), zolNone);
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Disconnected")));
}

// A script's DISCONNECT lets the grids' rows go as the menu's disconnect
// does: cleared, or with "DataGridRetainData" kept in every tab, the running
// one too.
TEST_F(MainWindowTest, ScriptDisconnectKeepsTheRowsWhenRetaining)
{
    for (const bool retain : {true, false}) {
        setOption(QStringLiteral("DataGridRetainData"), retain ? QStringLiteral("1") : QStringLiteral("0"));
        GetConnManager()->Login(QStringLiteral("LocalSQLite"));
        ASSERT_TRUE(GetConnManager()->Connected());
        auto form = std::make_unique<TMainForm>(nullptr, TMainForm::TTabFactory{}, 30000);
        TTabForm *other = form->CreateTab();
        TTabForm *empty = form->CreateTab();
        TTabForm *running = form->CreateTab();
        other->ScriptText->SetText(QStringLiteral("SELECT 'kept' AS a UNION ALL SELECT 'too';"));
        other->ScriptRunType = rtScript;
        other->RunQuery();
        ASSERT_TRUE(waitFor([&] { return !other->isBusy() && TabGridHasData(other); }));

        const QString emptyText = TabGridCellText(empty, 1, 1);
        running->ScriptText->SetText(QStringLiteral("SELECT 'mine' AS b;\nDISCONNECT;"));
        running->ScriptRunType = rtScript;
        running->RunQuery();
        ASSERT_TRUE(waitFor([&] { return !running->isBusy() && !GetConnManager()->Connected(); }));
        EXPECT_EQ(TabGridHasData(other), retain) << retain;
        EXPECT_EQ(TabGridHasData(running), retain) << retain;
        EXPECT_FALSE(TabGridHasData(empty));
        EXPECT_EQ(TabGridCellText(empty, 1, 1), emptyText) << retain;
        if (retain) {
            EXPECT_EQ(TabGridCellText(other, 1, 1), QStringLiteral("kept"));
            EXPECT_EQ(TabGridCellText(other, 1, 2), QStringLiteral("too"));
            EXPECT_EQ(TabGridCellText(running, 1, 1), QStringLiteral("mine"));
        }
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Disconnected")));

        // A DISCONNECT before any result leaves its grid as it was; a new run
        // after the next login shows its rows in place of the kept ones.
        GetConnManager()->Login(QStringLiteral("LocalSQLite"));
        ASSERT_TRUE(GetConnManager()->Connected());
        empty->ScriptText->SetText(QStringLiteral("DISCONNECT;"));
        empty->ScriptRunType = rtScript;
        empty->RunQuery();
        ASSERT_TRUE(waitFor([&] { return !empty->isBusy() && !GetConnManager()->Connected(); }));
        EXPECT_FALSE(TabGridHasData(empty));
        EXPECT_EQ(TabGridCellText(empty, 1, 1), emptyText) << retain;
        GetConnManager()->Login(QStringLiteral("LocalSQLite"));
        ASSERT_TRUE(GetConnManager()->Connected());
        running->ScriptText->SetText(QStringLiteral("SELECT 'again' AS c;"));
        running->RunQuery();
        EXPECT_TRUE(waitFor([&] {
            return !running->isBusy() && TabGridCellText(running, 1, 1) == QStringLiteral("again");
        })) << TabGridCellText(running, 1, 1).toStdString();
        EXPECT_TRUE(TabGridHasData(running));
        GetConnManager()->Logout(false);
    }
}

// Popups hide on a focus change unless they are the active window; forced,
// they hide in any case.
TEST_F(MainWindowTest, HideAllPopupsHidesTheCompletionPopup)
{
    auto form = makeWindow();
    TTypingPopupForm *popup = GetTypingPopupForm();
    popup->show();
    ASSERT_TRUE(IsTypingPopupVisible());
    form->HideAllPopups(QStringLiteral("Focus Change"), false);
    EXPECT_FALSE(IsTypingPopupVisible());
    popup->show();
    form->HideAllPopups(QStringLiteral("Test"), true);
    EXPECT_FALSE(IsTypingPopupVisible());
}

// Closing a tab while its statement runs on a real session: the run is
// stopped, the tab goes, and the late end of the statement finds nothing
// freed under it (run under ASan too).
TEST_F(MainWindowTest, ClosingABusyTabOnARealSessionIsClean)
{
    GetConnManager()->Login(QStringLiteral("LocalSQLite"));
    ASSERT_TRUE(GetConnManager()->Connected());
    auto form = std::make_unique<TMainForm>(nullptr, TMainForm::TTabFactory{}, 30000);
    form->CreateTab();
    TTabForm *tab = form->CreateTab();
    tab->ScriptText->SetText(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                            "WHERE x < 300000000) SELECT count(*) FROM c;"));
    tab->ScriptText->SetModified(false);
    tab->ScriptRunType = rtScript;
    tab->RunQuery();
    ASSERT_TRUE(waitFor([&] { return tab->isBusy(); }));
    QThread::msleep(50);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, QStringLiteral("The tab appears to be busy.  Do you still want to close it?"));
        EXPECT_EQ(form->CloseTab(false, false), mrYes);
    }
    EXPECT_EQ(form->TabCount(), 1);
    // The worker ends the statement and its result finds the tab gone; the
    // session is then free for the remaining tab (an unstopped statement
    // would hold it for minutes).
    EXPECT_TRUE(GetConnManager()->Connected());
    TTabForm *other = form->TabFormAt(0);
    other->ScriptText->SetText(QStringLiteral("SELECT 7;"));
    other->ScriptRunType = rtScript;
    other->RunQuery();
    EXPECT_TRUE(waitFor([&] { return !other->isBusy() && TabGridHasData(other); }));
}

// The actions of the table reach the wiring by name: the icon sizes (a radio
// group; the option written at once), the editor view toggles, the SQL
// builder pane.
TEST_F(MainWindowTest, TheTablesActionsRunTheWiring)
{
    auto form = makeWindow();
    form->CreateTab();
    form->CreateTab();
    QAction *large = form->Action(QStringLiteral("ViewLargeIconsAction"));
    ASSERT_NE(large, nullptr);
    large->trigger();
    EXPECT_TRUE(large->isChecked());
    EXPECT_FALSE(form->Action(QStringLiteral("ViewMediumIconsAction"))->isChecked());
    EXPECT_EQ(GetAppOptionHandler()->GetOption(QStringLiteral("IconSize")), QStringLiteral("2"));
    for (QToolBar *bar : form->findChildren<QToolBar *>()) {
        if (bar->property("Tag").toInt() != -1)
            EXPECT_EQ(bar->iconSize(), QSize(32, 32)) << bar->objectName().toStdString();
    }

    QAction *numbers = form->Action(QStringLiteral("ViewLineNumbersAction"));
    numbers->trigger();
    EXPECT_TRUE(GetAppOptionHandler()->GetBooleanOption(QStringLiteral("ShowLineNumbers")));
    EXPECT_TRUE(tab(*form, 0)->ScriptText->GutterBandVisible(gbLineNumbers));
    EXPECT_TRUE(tab(*form, 1)->ScriptText->GutterBandVisible(gbLineNumbers));
    numbers->trigger();
    EXPECT_FALSE(tab(*form, 1)->ScriptText->GutterBandVisible(gbLineNumbers));

    form->Action(QStringLiteral("ViewSQLBuilderAction"))->trigger();
    EXPECT_TRUE(form->SQLBuilderPanel->isVisibleTo(form.get()));
    EXPECT_NE(form->SQLBuilder(), nullptr);
}
