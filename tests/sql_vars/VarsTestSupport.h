#pragma once

#include "core/dialogs/Dialogs.h"
#include "platform/Exception.h"
#include "sql/vars/VarMgr.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace VarsTest {

// The message of the Exception that f raises, or empty when it raises none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// What the variable editor does with a scanned statement, reduced to its
// contract: one input box per distinct name of VarList (in text order), the
// answer given to every entry of that name and remembered in
// VarCachePromptList, names written "&&" anywhere defined. False when the user cancels.
inline bool answerPrompts(TVarManager &vars)
{
    QStringList asked;
    for (int i = 0; i < vars.VarList.Count(); ++i) {
        TVarObj *var = vars.VarList.Object(i);
        const QString key = vars.VarList.Key(i);
        if (asked.contains(key))
            continue;
        asked.append(key);
        QString value;
        if (!ShowInputQuery(QStringLiteral("Substitution variable"), var->FName, value))
            return false;
        bool isDouble = false;
        for (int j = i; j < vars.VarList.Count(); ++j) {
            if (vars.VarList.Key(j) == key) {
                vars.VarList.Object(j)->FValue = value;
                isDouble = isDouble || vars.VarList.Object(j)->FDouble;
            }
        }
        vars.VarCachePromptList.append(var->FName + u'=' + value);
        if (isDouble)
            vars.AddCacheVar(var->FName, value);
    }
    return true;
}

} // namespace VarsTest
