// The connection manager's identifiers and schema and table lists on the
// PostgreSQL test server: a lower-storing server with schemas.
#include "tests/db/ConnMngrFixture.h"
#include "tests/db_access_postgres/PostgresFixture.h"

namespace {

// Two connections work together: own.admin creates the objects, and the manager's session is the
// one whose answers are tested.
class ConnMngrNamesPostgres : public WithServer<ConnMngrFixture, PostgresServer>
{
protected:
    void setUpOnServer() override
    {
        // Schemas of the test's own, so that runs in parallel do not meet.
        schema = QStringLiteral("nm_") + ownTestName();
        own.make(server, {schema + QStringLiteral("_a"), schema + QStringLiteral("_b")});
        // QString::arg fills in each %1, so the view's statement gets the prefix twice. The order
        // matters: emp must exist before its view and dup before its comment. "Mixed" and "order"
        // need quotes for their capital and for being a reserved word, dup exists in both schemas,
        // and the sequence is a relation that is no table.
        for (const QString &sql : {
                 QStringLiteral("create table %1_a.emp (id int)"),
                 QStringLiteral("create table %1_a.\"Mixed\" (id int)"),
                 QStringLiteral("create table %1_a.\"order\" (id int)"),
                 QStringLiteral("create table %1_a.dup (id int)"),
                 QStringLiteral("comment on table %1_a.dup is 'first'"),
                 QStringLiteral("create table %1_b.dup (id int)"),
                 QStringLiteral("create view %1_a.emp_v as select * from %1_a.emp"),
                 QStringLiteral("create sequence %1_a.emp_seq"),
             })
            own.admin->executeDirect(sql.arg(schema));
        // Logs on after the objects exist, with the "_a" schema made the current one.
        key = logOnTo(server, QStringLiteral("Pg"), QStringLiteral("PostgreSQL"),
                      QStringLiteral("set search_path to %1_a").arg(schema));
        ASSERT_TRUE(manager->Connected());
    }

    void TearDown() override
    {
        // Set-up may have ended before there was a manager, hence the check.
        if (manager)
            manager->Logout(false);
        WithServer::TearDown();
    }

    // Kept so that a test can log in again with the same profile.
    QString key;
    // Only the common prefix: the schemas are this name with "_a" and "_b" added.
    QString schema;
    OwnSchemas own;
};

} // namespace

TEST_F(ConnMngrNamesPostgres, QuotesByTheLowerCaseRules)
{
    EXPECT_TRUE(manager->DBStoresLower());
    EXPECT_FALSE(manager->DBCaseSensitive());
    struct Case { const char *input, *expected; };
    // PostgreSQL folds unquoted names to lower case, so a capital needs quotes, as do a reserved
    // word and a blank. A name that comes quoted is not quoted again.
    const Case cases[] = {
        {"emp", "emp"}, {"EMP", "\"EMP\""}, {"Emp", "\"Emp\""}, {"order", "\"order\""},
        {"select", "\"select\""}, {"a b", "\"a b\""}, {"\"Mixed\"", "\"Mixed\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(manager->IdentQuote(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;

    // What quoting gives names the same tables on the server.
    for (const QString &name : {QStringLiteral("emp"), QStringLiteral("Mixed"), QStringLiteral("order")}) {
        // The query names no schema, so it opens only if the quoted name is found through the
        // session's search path.
        TZQuery q;
        q.setConnection(&manager->ZConn());
        q.setSQL(QStringLiteral("select count(*) from ") + manager->IdentQuote(name));
        EXPECT_NO_THROW(q.open()) << name.toStdString();
    }
}

TEST_F(ConnMngrNamesPostgres, SchemaAndTableLists)
{
    EXPECT_EQ(manager->Schema(), schema + QStringLiteral("_a"));
    const QStringList schemas = manager->GetSchemaList();
    EXPECT_TRUE(schemas.contains(QStringLiteral("public")));
    EXPECT_TRUE(schemas.contains(schema + QStringLiteral("_b")));
    // The name is given in upper case although the server stores it in lower case: the lookup
    // ignores case.
    EXPECT_TRUE(manager->IsIdentASchema(schema.toUpper() + QStringLiteral("_A")));

    const QString s = schema + QStringLiteral("_a.");
    // Empty arguments ask for the current schema, so the dup of "_b" is missing, and so is the
    // sequence. The order is that of the stored names, capitals first: Mixed, dup, emp, emp_v,
    // order. The quotes play no part in it.
    EXPECT_EQ(manager->GetTableListWithSchema(QString(), QString()),
              (QStringList{s + "\"Mixed\"", s + "dup", s + "emp", s + "emp_v", s + "\"order\""}));
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("EMP_V")));
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("mixed")));
    EXPECT_FALSE(manager->IsIdentATable(QStringLiteral("emp_seq")));
    const TSchemaListEntry &first = manager->TableList().first();
    // Fatal, because the next lines go through Object.
    ASSERT_TRUE(first.Object);
    EXPECT_EQ(first.Object->Schema, schema + QStringLiteral("_a"));
    EXPECT_EQ(first.Object->Catalog, server.database);

    // A pattern request answers apart from the cache, with every kind of
    // relation the driver lists by name.
    EXPECT_EQ(manager->GetTableListWithSchema(QString(), QStringLiteral("emp%")),
              (QStringList{s + "emp", s + "emp_seq", s + "emp_v"}));
    // Still the five relations of the full list: the three found by the pattern were not put into
    // it.
    EXPECT_EQ(manager->TableList().size(), 5);

    // Emptied at every connect.
    own.admin->executeDirect(QStringLiteral("create table %1_a.later (id int)").arg(schema));
    // The table exists on the server, but the list was read before it was made.
    EXPECT_FALSE(manager->IsIdentATable(QStringLiteral("later")));
    manager->Logout(false);
    manager->Login(key);
    processEvents();
    ASSERT_TRUE(manager->Connected());
    // Both lists must be looked at before the lookup below, which has to read the tables anew to
    // find "later".
    EXPECT_TRUE(manager->TableList().isEmpty());
    EXPECT_TRUE(manager->SchemaList().isEmpty());
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("later")));
}

TEST_F(ConnMngrNamesPostgres, TableDictionaryOverTwoSchemas)
{
    std::unique_ptr<TZTableDictionary> dict = manager->GetZTableDictionary(QString(), schema + QStringLiteral("_%"));
    // Six relations give five keys, because dup is in both schemas and the one from "_a" is kept,
    // as its schema and comment show. Here the quotes belong to the key and sort before letters.
    EXPECT_EQ(dict->Keys(), (QStringList{"\"Mixed\"", "\"order\"", "dup", "emp", "emp_v"}));
    ASSERT_NE(dict->Find(QStringLiteral("DUP")), nullptr);
    EXPECT_EQ(dict->Find(QStringLiteral("DUP"))->Schema(), schema + QStringLiteral("_a"));
    EXPECT_EQ(dict->Find(QStringLiteral("dup"))->TableComment(), QStringLiteral("first"));
    EXPECT_EQ(dict->Find(QStringLiteral("emp_v"))->TableType(), QStringLiteral("VIEW"));

    dict = manager->GetZTableDictionary(QString(), schema + QStringLiteral("_%"), tloKeyIncludesSchema);
    const QString a = schema + QStringLiteral("_a."), b = schema + QStringLiteral("_b.");
    // With the schema in the key both dup tables fit, so there are six. These keys carry no
    // quotes, and Mixed sorts between emp_v and order without regard to case.
    EXPECT_EQ(dict->Keys(), (QStringList{a + "dup", a + "emp", a + "emp_v", a + "Mixed", a + "order", b + "dup"}));

    // System tables are left out unless asked for, even when their schema is named.
    EXPECT_EQ(manager->GetZTableDictionary(QString(), QStringLiteral("pg_catalog"))->Count(), 0);
    dict = manager->GetZTableDictionary(QString(), QStringLiteral("pg_catalog"), tloIncludeSys);
    EXPECT_TRUE(dict->ContainsKey(QStringLiteral("pg_class")));
    EXPECT_TRUE(dict->Find(QStringLiteral("pg_class"))->TableType().contains(QStringLiteral("SYSTEM")));
}

// The tables of a current schema whose name must be quoted are listed with
// it quoted, as SQL names them.
TEST_F(ConnMngrNamesPostgres, TablesOfAQuotedSchemaNameItQuoted)
{
    const QString quoted = QStringLiteral("\"%1_a Mixed\"").arg(schema);
    own.names.append(quoted);
    own.admin->executeDirect(QStringLiteral("create schema %1").arg(quoted));
    own.admin->executeDirect(QStringLiteral("create table %1.t (id int)").arg(quoted));
    // A search path belongs to one session, so it is set through the manager's own connection, and
    // the manager must then read the current schema again.
    manager->ZConn().executeDirect(QStringLiteral("set search_path to %1").arg(quoted));
    manager->RefreshCurrentSchema();
    const QStringList tables = manager->GetTableListWithSchema(QString(), QString());
    EXPECT_EQ(tables, QStringList{quoted + QStringLiteral(".t")});
    TZQuery q;
    q.setConnection(&manager->ZConn());
    // value(0) gives an empty string for an empty list, which matters because the check above does
    // not end the test.
    q.setSQL(QStringLiteral("select count(*) from ") + tables.value(0));
    EXPECT_NO_THROW(q.open());
}
