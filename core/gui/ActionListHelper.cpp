#include "core/gui/ActionListHelper.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/ShortcutUtils.h"

#include <QAction>
#include <QVariant>

namespace {
constexpr char CategoryProperty[] = "category";
}

QString ActionCategory(const QAction *action)
{
    return action ? action->property(CategoryProperty).toString() : QString();
}

void SetActionCategory(QAction *action, const QString &category)
{
    if (action)
        action->setProperty(CategoryProperty, category);
}

QString ActionCaption(const QAction *action)
{
    return action ? StripAccelerators(action->text()) : QString();
}

QString ActionHint(const QAction *action)
{
    if (!action)
        return {};
    return action->statusTip().isEmpty() ? action->toolTip() : action->statusTip();
}

QString ActionDisplayText(const QAction *action)
{
    if (!action)
        return {};
    return ActionCategory(action) + QStringLiteral(" | ") + ActionCaption(action);
}

TShortCut ActionShortCut(const QAction *action)
{
    return action ? KeySequenceToShortCut(action->shortcut()) : scNone;
}

void SetActionShortCut(QAction *action, TShortCut shortCut)
{
    if (action)
        action->setShortcut(ShortCutToKeySequence(shortCut));
}

QAction *FindActionByShortcut(const TActionList &actions, TShortCut shortCut)
{
    if (shortCut == scNone)
        return nullptr;
    for (QAction *a : actions)
        if (ActionShortCut(a) == shortCut)
            return a;
    return nullptr;
}

bool IsValidShortcut(TShortCut shortCut)
{
    if (shortCut == scNone)
        return true;
    const int vk = shortCut & 0xFF;
    if (vk >= VK_F1 && vk <= VK_F24)
        return true;
    return (shortCut & (scCtrl | scAlt)) != 0;
}

void AssignShortcut(const TActionList &actions, QAction *action, TShortCut shortCut)
{
    if (shortCut != scNone)
        for (QAction *a : actions)
            if (a != action && ActionShortCut(a) == shortCut)
                SetActionShortCut(a, scNone);
    SetActionShortCut(action, shortCut);
}

void ResetShortcuts(const TActionList &actions)
{
    for (QAction *a : actions) {
        if (!a || a->objectName().isEmpty())
            continue;
        const TShortCut builtIn = BuiltInShortcut(a->objectName());
        if (ActionShortCut(a) != builtIn)
            SetActionShortCut(a, builtIn);
    }
}
