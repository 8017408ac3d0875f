/*
 * Checks that TZStoredProc finds a routine's parameters, passes inputs and returns outputs without
 * losing digits. Each test creates its routines in a schema of its own, prepares the call to get
 * the parameter list, sets inputs by position and reads results from the same list after execProc.
 */
#include "tests/db_access_postgres/PostgresFixture.h"

#include "db/access/ZStoredProc.h"

namespace {

// Routines in a schema of their own per test (tests run side by side).
class PostgresStoredProc : public PostgresFixture
{
protected:
    void setUpSession() override
    {
        makeSchema(QStringLiteral("proc"));
    }

    // The name is qualified because this fixture, unlike the metadata one, leaves the search path
    // alone.
    std::unique_ptr<TZStoredProc> proc(const QString &name) { return storedProc(schema + u'.' + name); }
};

} // namespace

TEST_F(PostgresStoredProc, ProcedureInputOutputAndOutputParameters)
{
    exec(QStringLiteral("create procedure %1.bump(in step int, inout total numeric, out note text) "
                        "language plpgsql as $$ begin total := total + step; note := 'added ' || step; end $$")
             .arg(schema));
    auto p = proc(QStringLiteral("bump"));
    p->prepare();
    ASSERT_EQ(p->params().count(), 3);
    EXPECT_EQ(p->params()[0].paramType(), ptInput);
    EXPECT_EQ(p->params()[1].paramType(), ptInputOutput);
    EXPECT_EQ(p->params()[2].paramType(), ptOutput);
    p->params()[0].setValue(5);
    // Passed as text because a double cannot hold 22 digits; adding 5 must change only the last
    // integer digit.
    p->params()[1].setAsString(QStringLiteral("12345678901234567890.25"));
    p->execProc();
    // The exact number comes back exact.
    EXPECT_EQ(p->params()[1].value().toString(), QStringLiteral("12345678901234567895.25"));
    EXPECT_EQ(p->params()[2].value().toString(), QStringLiteral("added 5"));
}

TEST_F(PostgresStoredProc, FunctionResultComesFirstAndOverloadsArePickedByInputs)
{
    exec(QStringLiteral("create function %1.twice(n numeric) returns numeric language sql as 'select n * 2'")
             .arg(schema));
    exec(QStringLiteral("create function %1.twice(n numeric, m numeric) returns numeric language sql "
                        "as 'select (n + m) * 2'").arg(schema));
    auto p = proc(QStringLiteral("twice"));
    EXPECT_THROW(p->prepare(), EZDatabaseError);
    // The count covers inputs only; the result makes it three parameters.
    p->setArgumentCount(2);
    p->prepare();
    ASSERT_EQ(p->params().count(), 3);
    EXPECT_EQ(p->params()[0].paramType(), ptResult);
    p->params()[1].setAsString(QStringLiteral("0.1"));
    p->params()[2].setAsString(QStringLiteral("0.2"));
    p->execProc();
    // (0.1 + 0.2) * 2 in doubles would give 0.6000000000000001.
    EXPECT_EQ(p->params()[0].value().toString(), QStringLiteral("0.6"));
}
