#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class TEditorControl;
class TGridMgr;

// What the query tabs, the SQL builder and the scratch window ask of the main
// window. The main window implements it; holders get a plain pointer (a
// constructor argument or a property) and never free it: the main window
// outlives every holder.
//
// Threads: UI thread only.
// Errors: GetCurrentEditor and GetCurrentGridManager raise Exception "The Tab
// is busy running a statement." when the current tab is busy; DisconnectDatabase
// raises "Can't disconnect while any tab is in edit mode." or "Disconnect
// failed."; callers let these messages reach the user.
class ITabInfoInterface
{
public:
    virtual ~ITabInfoInterface() = default;

    // Whether the main window's stop action is enabled; a tab enables it when
    // its run starts and disables it when the run ends.
    virtual bool GetStopEnabled() = 0;
    virtual void SetStopEnabled(bool Value) = 0;
    // Any tab runs a script / any tab's grid edits a row.
    virtual bool IsAnyTabBusy() = 0;
    virtual bool IsAnyTabEditing() = 0;
    // The current tab's editor; with ACreate a new empty tab is made first.
    virtual TEditorControl *GetCurrentEditor(bool ACreate) = 0;
    virtual TGridMgr *GetCurrentGridManager() = 0;
    // The open workspace file, empty when none.
    virtual QString GetWorkspaceFileName() = 0;
    // The main window's icons by image index: 32 and 24 pixel sets for those
    // sizes, the 16 pixel set for any other size.
    virtual QList<QIcon> GetImageList(int Size) = 0;
    // Runs the options dialog, on its page "SQLBuilder" when asked.
    virtual void ShowOptionsPage(bool OnSQLBuilderPage) = 0;
    // Asks the SQL builder, when it exists, to rebuild its lists (posted).
    virtual void RequestSQLBuilderRefresh() = 0;
    // Logs in with a profile key and password; an empty key shows the login dialog.
    virtual void LoginWith(const QString &LoginKey, const QString &Password) = 0;
    virtual void DisconnectDatabase() = 0;
    // Marks an open, clean workspace dirty when the editor is modified.
    virtual void MarkWorkspaceModified(TEditorControl *Editor) = 0;
    // The text formatted by the program's formatter options; the input itself
    // when the result does not validate.
    virtual QString FormatSQLText(const QString &Text) = 0;
};
