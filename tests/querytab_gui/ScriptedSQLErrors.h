#pragma once

#include "querytab/SQLErrorDlg.h"

#include <QList>

#include <gtest/gtest.h>

#include <deque>

namespace OLTest {

// Answers the SQL error dialog from a queue for one test (or fixture) and
// records every showing. A showing with no answer left fails the test and
// stops the run; answers never asked for fail it when this goes out of scope.
class ScriptedSQLErrors
{
public:
    ScriptedSQLErrors() : FScope([this](const TSQLErrorRequest &Request) { return answer(Request); }) {}
    ~ScriptedSQLErrors() { EXPECT_TRUE(FAnswers.empty()) << "SQL error dialog answers were never asked for"; }
    ScriptedSQLErrors(const ScriptedSQLErrors &) = delete;
    ScriptedSQLErrors &operator=(const ScriptedSQLErrors &) = delete;

    ScriptedSQLErrors &Continue(bool IgnoreAllErrors = false)
    {
        FAnswers.push_back({true, IgnoreAllErrors});
        return *this;
    }
    ScriptedSQLErrors &Stop()
    {
        FAnswers.push_back({false, false});
        return *this;
    }

    QList<TSQLErrorRequest> Asked;

private:
    TSQLErrorResult answer(const TSQLErrorRequest &Request)
    {
        Asked.append(Request);
        if (FAnswers.empty()) {
            ADD_FAILURE() << "unexpected SQL error dialog: " << Request.ErrorMessage.toStdString();
            return {};
        }
        const TSQLErrorResult result = FAnswers.front();
        FAnswers.pop_front();
        return result;
    }

    std::deque<TSQLErrorResult> FAnswers;
    TSQLErrorDialogHookScope FScope;
};

} // namespace OLTest
