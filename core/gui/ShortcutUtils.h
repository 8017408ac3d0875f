#pragma once

#include "core/settings/MutexUtils.h"
#include "core/settings/StorageInterface.h"
#include "core/gui/ActionListHelper.h"
#include "core/gui/VTreeManager.h"

#include <QHash>
#include <QString>

class QAction;
class QTreeView;
class QWidget;

// User keyboard shortcuts: the built-in set, the stored differences from it,
// the sort keys of the shortcut list and the list's tree manager.
// UI thread only.

// The shortcut every action had before any stored one was applied, by action
// name (exact). Filled once per process by the first RecordBuiltInShortcuts;
// a name not in it has no built-in shortcut.
QHash<QString, TShortCut> &BuiltInShortcuts();
void RecordBuiltInShortcuts(const TActionList &actions);   // only when empty
TShortCut BuiltInShortcut(const QString &actionName);

// Applies stored shortcuts (action name -> stored text; names matched without
// regard to case, as the stores keep them): an empty text removes the
// action's shortcut, a decimal number that IsValidShortcut accepts becomes it,
// anything else leaves the action as it is.
void ApplyStoredShortcuts(const TActionList &actions, const QHash<QString, QString> &stored);

// The values to store: (action name, decimal code) for every named action
// whose shortcut differs from its built-in one ("0" for a removed one).
QList<QPair<QString, QString>> ShortcutDifferences(const TActionList &actions);

// Loading and saving the user's shortcuts under one settings key (the main
// window's "ShortCuts" section). Both wait at most `lockWaitMs` for the
// storage lock and do nothing when the wait fails; storage errors go to the
// caller.
class TOLShortcuts
{
public:
    // Records the built-in set (first call of the process), then applies
    // the stored values (ApplyStoredShortcuts). Nothing is applied for an
    // empty key.
    static bool LoadShortcuts(IOLStorage &storage, const TActionList &actions,
                              const QString &keyFull,
                              int lockWaitMs = kRegWriteLockDefaultWaitMs);
    // Replaces the key's values by ShortcutDifferences.
    static bool SaveShortcuts(IOLStorage &storage, const TActionList &actions,
                              const QString &keyFull,
                              int lockWaitMs = kRegWriteLockDefaultWaitMs);
    // Shows the "Keyboard Shortcuts" dialog modally; its OK stores the
    // shortcuts.
    static void ShowShortcutList(IOLStoragePtr storage, const TActionList &actions,
                                 const QString &keyFull);
};

// Sort key of a menu category ("File" "AA", "Edit" "BB", ..., others "ZZ"),
// case ignored.
QString MenuCategorySortKey(const QString &category);

// Splits a shortcut text into its key and its modifiers with their trailing
// "+" ("Ctrl+Shift+F5" gives "F5" and "Ctrl+Shift+"). A text ending in "+"
// has the key "+" ("Ctrl++" gives "+" and "Ctrl+").
void SplitShortcutText(const QString &text, QString &key, QString &modifiers);

// Orders shortcuts: letter and digit keys, then F1..F24 in number order, then
// named keys, then no shortcut ("~~~"); equal keys by their modifiers.
QString ShortcutSortKey(const QAction *action);

// The two-column list ("Caption", "Shortcut") of the shortcut dialog over an
// action list. Actions of the categories "Focus", "Datagrid" and "Favorites"
// are never listed. Clicking a column header sorts by it.
class TShortcutTreeManager
{
public:
    TShortcutTreeManager(QWidget *ownerForm, QTreeView *tree, const TActionList &actions);

    void Clear();
    void OnFormShow();
    // Rebuilds and sorts the list, keeping the selected action selected.
    void RefreshView(bool autoResize);
    QAction *GetSelectedAction() const;
    void SetSelectedAction(QAction *action);
    // Repaints the texts (after a shortcut changed in place).
    void RefreshTexts();

    TBaseVTreeManager<QAction *> &TreeManager() { return FVTreeMgr; }

    // The comparison of the list: true when `a` sorts before `b` by `column`.
    static bool Less(const QAction *a, const QAction *b, int column);

private:
    void SetupColumns();
    static QString GetText(const QAction *action, int column);

    TActionList FActionList;
    TBaseVTreeManager<QAction *> FVTreeMgr;
};
