/*
 * Shows, hides and refreshes the SQL builder pane, hides the editor's popups and ends the database
 * session. The builder is made on the first showing and kept in FSQLBuilder, so code that uses it
 * must cope with null. RequestSQLBuilderRefresh posts an event that is handled later from the
 * event loop, while RefreshSQLBuilder works at once. A disconnect lets go of grids, builder and
 * popups first and logs out last.
 */
#include "app/MainFrm.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "querytab/TabFrm.h"
#include "querytab/sqlbuilder/gui/SQLBuilder.h"
#include "sql/editor/ArgPopupFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/TypingPopupFrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSplitter>
#include <QVBoxLayout>

// ---------------------------------------------------------------- SQL builder pane

TSQLBuilder *TMainForm::SQLBuilder() const
{
    return FSQLBuilder.data();
}

void TMainForm::ViewSQLBuilder()
{
    // The method is a toggle. isVisibleTo is true for a shown pane even while the main window
    // itself is still hidden, which isVisible would not be.
    if (SQLBuilderPanel->isVisibleTo(this)) {
        try {
            TTabForm *tab = GetCurrentTabForm(false);
            if (tab->ScriptText->isVisible())
                tab->ScriptText->setFocus();
        } catch (const std::exception &) {
            // No tab to give the focus to: the pane closes all the same.
        }
        SQLBuilderPanel->hide();
        return;
    }
    if (IsAnyTabBusy()) {
        ShowMessageDialog(QStringLiteral("A tab is currently running a script, please wait for it to finish."),
                          mtInformation, mbOK, mbOK, this);
        return;
    }
    SQLBuilderPanel->show();
    const QList<int> sizes = MainSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Widens a pane that would be next to invisible. Sizes 990 and 10 give 99, so they become 750
    // and 250; 980 and 20 give exactly 98 and stay as they are.
    if (total > 0 && sizes.value(0) * 100 / total > 98)
        MainSplitter->setSizes({total * 75 / 100, total - total * 75 / 100});
    if (!FSQLBuilder) {
        auto *builder = new TSQLBuilder(GetConnManager(), this, SQLBuilderPanel, GetAppOptionHandler());
        builder->setObjectName(QStringLiteral("SQLBuilder"));
        auto *layout = qobject_cast<QVBoxLayout *>(SQLBuilderPanel->layout());
        if (!layout) {
            layout = new QVBoxLayout(SQLBuilderPanel);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(builder);
        FSQLBuilder = builder;
        builder->show();
        // Posted rather than called, so the first refresh runs after this method has returned. The
        // event queue owns the event.
        QCoreApplication::postEvent(builder, new QEvent(TSQLBuilder::RefreshEventType()));
    }
}

void TMainForm::RefreshSQLBuilder()
{
    if (FSQLBuilder)
        FSQLBuilder->RefreshSQLBuilder();
}

void TMainForm::RequestSQLBuilderRefresh()
{
    if (FSQLBuilder)
        QCoreApplication::postEvent(FSQLBuilder, new QEvent(TSQLBuilder::RefreshEventType()));
}

void TMainForm::restoreSQLBuilder()
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    TOlvarinAppManager *app = GetAppManager();
    if (!options || !app || CLManager().CLParamExists(QStringLiteral("x")))
        return;
    if (options->GetBooleanOption(QStringLiteral("NoBuilder"))
        || !options->GetBooleanOption(QStringLiteral("RememberSQLBuilderOpen")))
        return;
    // The visibility test matters because ViewSQLBuilder toggles: called on a pane already open,
    // it would close it. With no stored value the pane stays closed.
    if (app->ReadBool(QStringLiteral("LocalSettings"), QStringLiteral("SQLBuilderShowing"), false)
        && !SQLBuilderPanel->isVisibleTo(this))
        ViewSQLBuilder();
}

// ---------------------------------------------------------------- popups

void TMainForm::HideAllPopups(const QString &Description, bool Force)
{
    if (IsTypingPopupVisible()) {
        TTypingPopupForm *popup = GetTypingPopupForm();
        // Without Force, a popup that is itself the active window stays open.
        if (Force || QApplication::activeWindow() != popup)
            popup->HidePopupForm(Description);
    }
    if (IsArgPopupVisible()) {
        TArgPopupForm *popup = GetArgPopupForm();
        if (Force || QApplication::activeWindow() != popup)
            popup->HidePopupForm(Description);
    }
}

// ---------------------------------------------------------------- disconnect

void TMainForm::DisconnectDatabase()
{
    // Refuses by exception where FileLogout shows a message, so the caller has to handle it.
    if (IsAnyTabEditing())
        throw Exception(QStringLiteral("Can't disconnect while any tab is in edit mode."));
    // The rows of every grid are let go before the session that holds them,
    // or with "DataGridRetainData" kept as the menu's disconnect keeps them.
    const bool retain = RetainGridDataOnDisconnect();
    for (int i = 0; i < TabCount(); ++i) {
        if (TTabForm *tab = TabFormAt(i); tab && tab->GridManager) {
            if (retain)
                tab->PutDataGridInCachedMode();
            else
                tab->ClearSpreadsheet();
        }
    }
    if (FSQLBuilder)
        FSQLBuilder->Disconnect();
    if (TypingPopupFormExists())
        GetTypingPopupForm()->Disconnect();
    if (ArgPopupFormExists())
        GetArgPopupForm()->Disconnect();
    TZConnManager *conn = GetConnManager();
    // A null manager counts as a failed logout. The caption changes only after a successful one.
    if (!conn || !conn->Logout(true))
        throw Exception(QStringLiteral("Disconnect failed."));
    UpdateMainCaption();
}
