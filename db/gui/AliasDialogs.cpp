/*
 * Gives the alias manager a callback that builds a new alias list form each time it is called,
 * with a table source that reads the session only when the form asks for it.
 */
#include "db/gui/AliasDialogs.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "db/gui/AliasListFrm.h"

#include <exception>

QStringList SessionTablesWithSchema(TZConnManager *AConnManager, QWidget *AParent)
{
    if (!AConnManager || !AConnManager->Connected())
        return {};
    try {
        return AConnManager->GetTableListWithSchema(QString(), QString(), ccUnchanged);
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtWarning, mbOK, mbOK, AParent);
        return {};
    }
}

void InstallAliasDialogs(TAliasMngr &AManager, TZConnManager *AConnManager)
{
    // The lambdas hold the bare pointer, even a null one, and SessionTablesWithSchema() tests it
    // at each call, so a session connected later still supplies its tables.
    AManager.SetAliasEditorProc([AConnManager](TAliasMngr &AMngr) {
        // Null parent for the warning: the active form, which is the editor
        // asking for its list.
        TAliasListForm form(AMngr.PairList(), [AConnManager] { return SessionTablesWithSchema(AConnManager, nullptr); },
                            MainForm());
        form.exec();
    });
}
