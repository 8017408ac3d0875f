// The main window's side of the connection manager's connect and disconnect,
// and the menu's disconnect.

#include "app/MainFrm.h"

#include "app/MainTabBar.h"
#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/options/AppOptionHandler.h"
#include "db/AliasManager.h"
#include "db/LoginItem.h"
#include "db/ZConnMngr.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"
#include "querytab/sqlbuilder/gui/SQLBuilder.h"

void TMainForm::OnDBConnect()
{
    UpdateTransactionActions();
    UpdateMainCaption();
    TZConnManager *conn = GetConnManager();
    TOlvarinAppManager *app = GetAppManager();
    if (TAliasMngr *aliases = GetAliasManager(); aliases && conn && app)
        aliases->Setup(app->RegKey(), conn->LoginItem().KeyName());
    RequestSQLBuilderRefresh();
    update();
    MainTabBar->update();
}

void TMainForm::OnDBDisconnect()
{
    if (FClosing || !MainPageControl)
        return;
    TZConnManager *conn = GetConnManager();
    // Rows can be let go only while the connection still stands; after a
    // lost connection the grids keep what they show.
    if (conn && conn->Connected()) {
        if (SQLBuilder())
            SQLBuilder()->Disconnect();
        for (int i = 0; i < TabCount(); ++i) {
            TTabForm *tab = TabFormAt(i);
            if (tab && tab->GridManager && !tab->GridManager->IsGridRetainingData())
                Guarded([tab] { tab->ClearSpreadsheet(); });
        }
    }
    UpdateMainCaption();
    UpdateTransactionActions();
    MainTabBar->update();
}

void TMainForm::FileLogout()
{
    if (IsAnyTabBusy() || IsAnyTabEditing()) {
        ShowMessageDialog(QStringLiteral("Can't disconnect while a tab is currently running or in edit mode."),
                          mtInformation, mbOK, mbOK, this);
        return;
    }
    TZConnManager *conn = GetConnManager();
    if (!conn)
        return;
    if (!RetainGridDataOnDisconnect()) {
        for (int i = 0; i < TabCount(); ++i)
            if (TTabForm *tab = TabFormAt(i); tab && tab->GridManager)
                tab->ClearSpreadsheet();
    }
    // A refused logout (the transaction question cancelled) changes nothing
    // more and says nothing.
    if (conn->Logout(true))
        UpdateMainCaption();
}

