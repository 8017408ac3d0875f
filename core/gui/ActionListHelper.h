#pragma once

#include "core/gui/ShortcutCodes.h"

#include <QList>
#include <QString>

class QAction;

// Operations on the program's action list. An action's stored name is its
// objectName (stable: stored shortcuts are keyed by it), its category a
// dynamic property, its caption the text with "&" markers removed.
// UI thread only.

using TActionList = QList<QAction *>;

QString ActionCategory(const QAction *action);
void SetActionCategory(QAction *action, const QString &category);
// The caption as shown: "&" markers removed ("&&" gives "&").
QString ActionCaption(const QAction *action);
// The action's long hint (status tip), else its short one (tool tip).
QString ActionHint(const QAction *action);

// "Category | Caption"; empty for no action.
QString ActionDisplayText(const QAction *action);

TShortCut ActionShortCut(const QAction *action);
void SetActionShortCut(QAction *action, TShortCut shortCut);

// The first action with that shortcut; null for 0 or when none has it.
QAction *FindActionByShortcut(const TActionList &actions, TShortCut shortCut);

// 0 (no shortcut), a function key F1..F24 with any modifiers, or any key with
// Ctrl or Alt; not a plain key nor Shift with a key that is not a function key.
bool IsValidShortcut(TShortCut shortCut);

// Takes the shortcut away from every action that has it, then gives it to
// `action`.
void AssignShortcut(const TActionList &actions, QAction *action, TShortCut shortCut);

// Gives every named action whose shortcut differs from its built-in one
// (BuiltInShortcuts, core/gui/ShortcutUtils.h) the built-in one back.
void ResetShortcuts(const TActionList &actions);
