#pragma once

#include "core/settings/StorageInterface.h"
#include "core/gui/ActionListHelper.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTreeView;
class TShortcutTreeManager;

// The "Keyboard Shortcuts" dialog (748 x 554, at least 400 x 400): every
// action with its shortcut, editing one (TShortcutEditForm), clearing one and
// resetting all. Changes take effect on the actions at once; OK also stores
// them (TOLShortcuts::SaveShortcuts), closing otherwise leaves them unstored.
// There is no Cancel. UI thread only.
class TShortcutListFormEx : public QDialog
{
    Q_OBJECT
public:
    explicit TShortcutListFormEx(QWidget *parent = nullptr);
    ~TShortcutListFormEx() override;

    void Setup(IOLStoragePtr storage, const TActionList &actions, const QString &regKeyFull);
    TShortcutTreeManager *TreeMngr() const { return FTreeMngr.get(); }

    QTreeView *ShortcutsTree;
    QPushButton *EditShortcutButton;
    QPushButton *ClearShortcutButton;
    QPushButton *ResetButton;
    QPushButton *OkButton;

    // The buttons' work.
    void EditShortcut();
    void ClearShortcut();
    void ResetAllShortcuts();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    IOLStoragePtr FStorage;
    TActionList FActionList;
    QString FRegKeyFull;
    std::unique_ptr<TShortcutTreeManager> FTreeMngr;
};
