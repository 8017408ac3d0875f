#pragma once

#include <QStringList>

class QWidget;
class TAliasMngr;
class TZConnManager;

// Gives the alias manager its dialog: ShowAliasEditor then shows the alias
// list (modal, over the main form) on the manager's permanent aliases, its
// editor offering the tables of AConnManager's session. AConnManager is not
// owned and must outlive the manager's use of the dialog; null: no table list.
void InstallAliasDialogs(TAliasMngr &AManager, TZConnManager *AConnManager);

// The session's tables and views, each "schema.name" with no case change;
// empty without a connected session. A failure to read them is shown as a
// warning over AParent (the user may still type an object) and gives an
// empty list. Waits while a statement runs on the session.
QStringList SessionTablesWithSchema(TZConnManager *AConnManager, QWidget *AParent);
