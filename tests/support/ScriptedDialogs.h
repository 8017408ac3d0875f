#pragma once

#include "core/dialogs/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace OLTest {

// A scripted dialog service installed for one test (or fixture): queue the
// answers, run the code, read Asked(). When it goes out of scope the test
// fails for every question it could not answer and every answer left over.
class ScriptedDialogs : public TScriptedDialogService
{
public:
    ScriptedDialogs() : FPrevious(SetDialogService(this)) {}
    ~ScriptedDialogs() override
    {
        SetDialogService(FPrevious);
        for (const QString &line : Unexpected())
            ADD_FAILURE() << line.toStdString();
        EXPECT_EQ(PendingAnswers(), 0) << "scripted dialog answers were never asked for";
    }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

private:
    IDialogService *FPrevious;
};

} // namespace OLTest
