// The completion popup on the PostgreSQL test server: schemas, tables of
// another schema, quoted names, aliases with a schema, procedures.
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/popups/PopupFixture.h"

#include <QToolButton>

namespace {

class TypingPopupPostgres : public WithServer<PopupFixture, PostgresServer>
{
protected:
    void setUpOnServer() override
    {
        // Schemas of the test's own, so that runs in parallel do not meet.
        a = QStringLiteral("pp_%1_a").arg(ownTestName());
        b = QStringLiteral("pp_%1_b").arg(ownTestName());
        own.make(server, {a, b});
        for (const QString &sql : {
                 QStringLiteral("create table %1.emp (id int, name text)"),
                 QStringLiteral("create table %1.\"Mixed\" (\"X\" int, y int)"),
                 QStringLiteral("create view %1.emp_v as select id from %1.emp"),
                 QStringLiteral("create table %2.pay (amount numeric, emp_id int)"),
                 QStringLiteral("create table %2.bonus (b_id int)"),
                 QStringLiteral("create function %1.raise_pay(p int) returns int language sql as 'select p + 1'"),
                 QStringLiteral("create procedure %1.audit_log() language sql as 'select 1'"),
             })
            own.admin->executeDirect(QString(sql).replace(QLatin1String("%1"), a).replace(QLatin1String("%2"), b));
        profile = logOnTo(server, QStringLiteral("Pg"), QStringLiteral("PostgreSQL"),
                          QStringLiteral("set search_path to %1").arg(a));
        ASSERT_TRUE(manager->Connected());
        bindAliases(profile);
    }

    void TearDown() override
    {
        if (manager)
            manager->Logout(false);
        WithServer::TearDown();
    }

    OwnSchemas own;
    QString a, b, profile;
};

} // namespace

TEST_F(TypingPopupPostgres, TablesOfAnotherSchemaChosenThroughLeftArePrefixed)
{
    setLine(QStringLiteral("select * from "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(popup()->SchemaStatusPane()->text(), a);
    EXPECT_EQ(shown(), (QStringList{"\"Mixed\"", "emp", "emp_v  -- {view}"}));

    key(Qt::Key_Left);
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Schemas"));
    EXPECT_TRUE(shown().contains(a));
    EXPECT_TRUE(shown().contains(QStringLiteral("pg_catalog")));
    EXPECT_EQ(selected(), (QStringList{a}));   // the current schema is preselected
    choose(b);
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), (QStringList{"bonus", "pay"}));
    popup()->PopupVTree()->selectAll();
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select * from %1.bonus, %1.pay").arg(b));

    // The next popup without context starts from that schema.
    setLine(QStringLiteral("select * from "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(popup()->SchemaStatusPane()->text(), b);
    EXPECT_EQ(selected(), (QStringList{"pay"}));
}

TEST_F(TypingPopupPostgres, SchemaDotListsItsTablesAndAliasesReachOtherSchemas)
{
    expectOtherSchemaReachedByDotAndAlias(b);
    if (HasFatalFailure())
        return;

    // A quoted table and a quoted column keep their letter case. A quoted
    // name is drawn like a string, so only the keyboard asks after it.
    setLine(QStringLiteral("select \"Mixed\""));
    type(QStringLiteral("."));
    EXPECT_FALSE(settle());
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), (QStringList{"\"X\"", "y"}));

    // A word that names nothing, then a table of another schema: the
    // temporary alias finds that table again.
    setLine(QStringLiteral("select q"));
    type(QStringLiteral("."));
    ASSERT_TRUE(settle());
    key(Qt::Key_Left);
    choose(b);
    key(Qt::Key_Right);
    choose(QStringLiteral("bonus"));
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), (QStringList{"b_id"}));
    key(Qt::Key_Escape);
    setLine(QStringLiteral("select q"));
    type(QStringLiteral("."));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), (QStringList{"b_id"}));
}

TEST_F(TypingPopupPostgres, ProceduresAndKeywords)
{
    setLine(QStringLiteral("call "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(popup()->SetListType(pltStoredProcedures));
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Stored Procedures"));
    EXPECT_EQ(shown(), (QStringList{"audit_log", "raise_pay"}));
    type(QStringLiteral("ra"));
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("call raise_pay"));

    setLine(QStringLiteral("select 1 "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(popup()->SetListType(pltKeywords));
    type(QStringLiteral("un"));
    EXPECT_EQ(shown(), (QStringList{"UNION", "UNIQUE"}));
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select 1 UNION"));
}
