#pragma once

#include "db/gui/AliasEditorFrm.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class TOLPairList;

// The "Alias List": the permanent aliases of the session's profile, one row
// per alias with the object it stands for, sorted, several rows selectable.
// Add, edit and delete go straight into the pair list, which stores each
// change at once; there is nothing to confirm, and OK (also Esc) closes.
//
// When a change cannot be stored (another program held the settings lock
// too long) a warning says so; the change is kept in memory for this login.
//
// The editor runs modally over the list (tests answer it as a modal window).
// UI thread only. The pair list is not owned and must outlive the dialog.
class TAliasListForm : public QDialog
{
    Q_OBJECT

public:
    TAliasListForm(TOLPairList &APairList, TAliasEditorForm::TTableListSource ATableListSource,
                   QWidget *AParent = nullptr);

    void FillList();
    void AddAliasClick();
    void EditSelectedClick();
    void DeleteSelectedClick();

    QTreeWidget *AliasListView;
    QPushButton *AddAliasButton;
    QPushButton *EditSelectedButton;
    QPushButton *DeleteSelectedButton;
    QPushButton *OkButton;

private:
    void runEditor(const QString &AAlias, const QString &AObject, const TOLPairList *APairList);
    void reportStored(bool AStored);

    TOLPairList &FPairList;
    TAliasEditorForm::TTableListSource FTableListSource;
};

// The warning shown when an alias change could not be stored.
QString AliasNotStoredMessage();
