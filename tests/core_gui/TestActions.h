#pragma once

#include "core/gui/ActionListHelper.h"

#include <QAction>
#include <QObject>

namespace OLTest {

// An action list like the main window's: named, categorised actions with
// their designed shortcuts.
struct TestActions
{
    QObject owner;
    TActionList list;

    QAction *add(const char *name, const char *category, const char *text, TShortCut sc = 0)
    {
        auto *a = new QAction(QString::fromUtf8(text), &owner);
        a->setObjectName(name);
        SetActionCategory(a, category);
        SetActionShortCut(a, sc);
        list.append(a);
        return a;
    }
};

} // namespace OLTest
