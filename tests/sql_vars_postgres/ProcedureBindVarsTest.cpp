#include "sql/vars/VarMgr.h"

#include "db/ZConnTypes.h"
#include "db/access/ZParams.h"
#include "db/access/ZStoredProc.h"
#include "tests/db_access_postgres/PostgresFixture.h"

#include <gtest/gtest.h>

namespace {

// A schema of its own per test (tests run side by side on one database).
class ProcedureBindVars : public PostgresFixture
{
protected:
    void setUpSession() override
    {
        makeSchema(QStringLiteral("vars"));
    }

    // A prepared call of `name` on the test server.
    std::unique_ptr<TZStoredProc> call(const QString &name)
    {
        auto proc = storedProc(name);
        proc->prepare();
        return proc;
    }
};

TEST_F(ProcedureBindVars, AFunctionCallTakesAndGivesBindValues)
{
    // The arguments have the types the variables send (NUMBER a double,
    // INTEGER a 64-bit integer): the server picks a function by the types of
    // the values it is sent.
    exec(QStringLiteral("create function %1.scale(x double precision, f bigint) returns numeric "
                        "language sql as 'select (x * f)::numeric'")
             .arg(schema));
    TVarManager vars;
    vars.AddBindVar(QStringLiteral("amount"), QStringLiteral("number"), ptInput);
    vars.SetBindVarValue(QStringLiteral("amount"), QStringLiteral("2.5"), ptInput);
    vars.AddBindVar(QStringLiteral("factor"), QStringLiteral("integer"), ptInput);
    vars.SetBindVarValue(QStringLiteral("factor"), QStringLiteral("4"), ptInput);

    // The tab's call ":total := scale(:amount, :factor)": the procedure's
    // parameters are named after the server's arguments, so the call's
    // variables are matched by position.
    auto proc = call(schema + QStringLiteral(".scale"));
    TZParams &params = proc->params();
    ASSERT_EQ(params.count(), 3);
    ASSERT_EQ(params[0].paramType(), ptResult);
    TSProcInfo info;
    info.ProcName = proc->storedProcName();
    info.HasResult = true;
    info.ResultVarName = QStringLiteral(":total");
    info.ParamVarList = QStringList{":amount", ":factor"};
    // The pre-run matches parameters by name: here they take the names of
    // the call's variables.
    params[1].setName(QStringLiteral("amount"));
    params[2].setName(QStringLiteral("factor"));

    vars.ProcessParamsPreRun(params, QStringLiteral("[null]"));
    EXPECT_EQ(params[1].dataType(), ftFloat);
    proc->execProc();
    vars.ProcessParamsPostRun(params, &info);

    ASSERT_NE(vars.GetBindVarObjectByName(QStringLiteral("total")), nullptr);
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("total")).toDouble(), 10.0);
    EXPECT_EQ(vars.GetBindVarObjectByName(QStringLiteral("total"))->FParamType, ptResult);
}

TEST_F(ProcedureBindVars, ANullTextValueIsSentAsNull)
{
    exec(QStringLiteral("create function %1.isnull(x text) returns boolean language sql as 'select x is null'")
             .arg(schema));
    TVarManager vars;
    vars.SetBindVarValue(QStringLiteral("x"), QStringLiteral("[NULL]"), ptInput);
    auto proc = call(schema + QStringLiteral(".isnull"));
    TZParams &params = proc->params();
    ASSERT_EQ(params.count(), 2);
    params[1].setName(QStringLiteral("x"));
    vars.ProcessParamsPreRun(params, QStringLiteral("[null]"));
    proc->execProc();
    vars.ProcessParamsPostRun(params, nullptr);   // the result under its own name
    EXPECT_EQ(params[0].value().toBool(), true);
    EXPECT_EQ(vars.BindVarList.Count(), 2);
}

} // namespace
