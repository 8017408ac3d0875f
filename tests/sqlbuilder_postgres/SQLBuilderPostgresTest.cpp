// The SQL builder panel on the PostgreSQL test server: a mixed-case table
// lists and shows its columns, statements quote its names, procedures show
// their parameters, and the database details name the server.
#include "tests/db_access/EditingHelpers.h"
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/sqlbuilder_gui/BuilderFixture.h"

namespace {

// Runs the builder panel against a schema made for each test, holding a mixed-case table, a
// commented table with a quoted column, and a function. The profile's script puts that schema on
// the search path, so it is the session's own and its tables can go by bare names. The tests
// choose a schema, an object kind and an object, then check the captions, details and pasted
// statements. A second connection creates the objects, runs some of the results as SQL to prove
// which table they reach, and drops the schemas before and after each test.
class SQLBuilderPostgres : public WithServer<BuilderFixture, PostgresServer>
{
protected:
    void setUpOnServer() override
    {
        // A schema of the test's own, so that runs in parallel do not meet.
        schema = QStringLiteral("sb_%1").arg(ownTestName());
        other = server.connection();
        other->connect();
        // Clears what an interrupted run may have left under the same name; create schema would
        // fail on it.
        dropSchema();
        // The schema comes first because the later statements create objects in it. Without its
        // quotes "Mixed" would be folded to mixed, and nothing would test the quoting.
        for (const QString &sql : {
                 QStringLiteral("create schema %1"),
                 QStringLiteral("create table %1.\"Mixed\" (\"X\" int primary key, y int default 3)"),
                 QStringLiteral("create table %1.emp (id int, \"Order Date\" date)"),
                 QStringLiteral("comment on table %1.emp is 'the staff'"),
                 QStringLiteral("create function %1.raise_pay(p int, q text) returns int language sql as "
                                "'select p + 1'"),
             })
            other->executeDirect(QString(sql).replace(QLatin1String("%1"), schema));
        const QString profile =
            addProfile(QStringLiteral("Pg"), QStringLiteral("PostgreSQL"),
                       server.address(), server.user, server.password);
        editProfile(profile, [&](TLoginItem &item) { item.AutoScript = QStringLiteral("set search_path to %1").arg(schema); });
        login(profile);
        // Comes after the login, as the search path belongs to the session; the tests expect the
        // box to start on this schema.
        manager->RefreshCurrentSchema();
    }

    void TearDown() override
    {
        WithServer::TearDown();
        // Without a live connection, because setup stopped early, there is nothing to drop
        // through.
        if (other && other->connected())
            dropSchema();
        other.reset();
    }

    // The test's schema and a second one some tests make.
    void dropSchema()
    {
        // Cascade takes the tables and the function along, and "if exists" lets the same three
        // lines serve tests that made only the first schema. A test that adds a schema must use
        // one of these names, or it stays on the server.
        other->executeDirect(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
        other->executeDirect(QStringLiteral("drop schema if exists %1_o cascade").arg(schema));
        other->executeDirect(QStringLiteral("drop schema if exists \"%1_o X\" cascade").arg(schema));
    }

    std::unique_ptr<TZConnection> other;
    QString schema;
};

} // namespace

TEST_F(SQLBuilderPostgres, AMixedCaseTableListsAndShowsItsColumns)
{
    makeBuilder();
    EXPECT_EQ(builder->ShowSchemaComboBox->currentText(), schema);
    // Not byte order, in which the capital M (77) would come before the small e (101).
    EXPECT_EQ(objectCaptions(), (QStringList{"emp", "\"Mixed\""}));
    // Row 0 is emp, the table that setup gave a comment.
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Comment: the staff"));

    selectObject(QStringLiteral("\"Mixed\""));
    settle();
    EXPECT_EQ(detailTitles(), (QStringList{"#", "Name", "Type", "Nullable", "PK", "Default"}));
    // Only the name with a capital needs quotes; y reads the same folded or not.
    EXPECT_EQ(detailNames(), (QStringList{"\"X\"", "y"}));

    menuItem(builder->BuildObjectPopup(), QStringLiteral("New Tab | Sample insert"))->trigger();
    // The column list keeps the quotes and the parameters lose them: "X" is filled from :X.
    EXPECT_EQ(tabInfo.current()->Text(),
              QStringLiteral("insert into \"Mixed\"\r\n  (\"X\", y)\r\nvalues\r\n  (:X, :y);"));

    builder->UseSchemaCheckBox->setChecked(true);
    EXPECT_EQ(objectCaptions().value(1), schema + QStringLiteral(".\"Mixed\""));
    // The caption changed with the check box, so the table is selected again by its new one.
    selectObject(schema + QStringLiteral(".\"Mixed\""));
    settle();
    builder->DetailsListView->topLevelItem(0)->setSelected(true);
    menuItem(builder->BuildDetailPopup(), QStringLiteral("New Tab | select [selectedcols]"))->trigger();
    // Schema and table are quoted separately: only the table's part has quotes.
    EXPECT_EQ(tabInfo.current()->Text(), QStringLiteral("select\r\n  \"X\"\r\nfrom %1.\"Mixed\";").arg(schema));
}

TEST_F(SQLBuilderPostgres, ProceduresSchemasAndDetails)
{
    makeBuilder();
    showKind("Stored Procedures");
    ASSERT_EQ(objectCaptions(), (QStringList{"raise_pay"}));
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 1).data().toString(), QStringLiteral("function"));
    selectObject(QStringLiteral("raise_pay"));
    settle();
    EXPECT_EQ(detailTitles(), (QStringList{"#", "Name", "DataType", "ParamType"}));
    QStringList params;
    // Joins columns 1 and 3, the name and the parameter's direction, into texts such as p:In.
    for (int r = 0; r < builder->DetailsListView->topLevelItemCount(); ++r)
        params.append(builder->DetailsListView->topLevelItem(r)->text(1) + QLatin1Char(':')
                      + builder->DetailsListView->topLevelItem(r)->text(3));
    // The function declares no direction, and PostgreSQL takes IN by default. Testing for
    // containment leaves room for further rows, such as one for the result.
    EXPECT_TRUE(params.contains(QStringLiteral("p:In"))) << params.join(u',').toStdString();
    EXPECT_TRUE(params.contains(QStringLiteral("q:In"))) << params.join(u',').toStdString();

    showKind("Schemas");
    EXPECT_EQ(objectTitle(0), QStringLiteral("Schema"));
    EXPECT_TRUE(objectCaptions().contains(schema));

    showKind("Database Details");
    ASSERT_GE(objectCaptions().size(), 6);
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 1).data().toString(), QStringLiteral("PostgreSQL"));
    EXPECT_TRUE(objectCaptions().contains(QStringLiteral("Client Version")));
    const int row = int(objectCaptions().indexOf(QStringLiteral("Identifier Case")));
    // PostgreSQL folds unquoted names to lower case.
    EXPECT_EQ(builder->ObjVListView->model()->index(row, 1).data().toString(), QStringLiteral("Insensitive"));
    // Read by position: the case in which names are stored must stay in the row right after
    // "Identifier Case".
    EXPECT_EQ(builder->ObjVListView->model()->index(row + 1, 1).data().toString(), QStringLiteral("Lower"));
}

TEST_F(SQLBuilderPostgres, ChoosingAnotherSchemaListsItsTables)
{
    makeBuilder();
    const int catalogAt = builder->ShowSchemaComboBox->findText(QStringLiteral("pg_catalog"));
    // findText gives -1 for a missing entry, and choosing that would clear the box instead of
    // failing here.
    ASSERT_GE(catalogAt, 0);
    builder->ShowSchemaComboBox->setCurrentIndex(catalogAt);
    settle();
    showKind("System Tables");
    EXPECT_TRUE(objectCaptions().contains(QStringLiteral("pg_class"))) << objectCaptions().size();
}

// A table of another schema than the session's is pasted with its schema
// even where "Use Schema" is off: its bare name would find the session's
// table of that name.
TEST_F(SQLBuilderPostgres, ATableOfAnotherSchemaIsPastedWithItsSchema)
{
    // One of the names dropSchema removes, so teardown needs no change.
    const QString second = schema + QStringLiteral("_o");
    other->executeDirect(QStringLiteral("create schema %1").arg(second));
    other->executeDirect(QStringLiteral("create table %1.emp (id int)").arg(second));
    // Both tables are called emp; the 42 here and the 1 below tell which of them a query read.
    other->executeDirect(QStringLiteral("insert into %1.emp values (42)").arg(second));
    other->executeDirect(QStringLiteral("insert into %1.emp (id) values (1)").arg(schema));
    manager->RefreshCurrentSchema();
    // The panel is made only after the second schema exists, so that its box can offer it.
    makeBuilder();
    builder->ShowSchemaComboBox->setCurrentIndex(builder->ShowSchemaComboBox->findText(second));
    settle();
    // The caption stays bare although the pasted statement will carry the schema.
    EXPECT_EQ(objectCaptions(), (QStringList{"emp"}));
    selectObject(QStringLiteral("emp"));
    settle();
    menuItem(builder->BuildObjectPopup(), QStringLiteral("New Tab | select * from"))->trigger();
    const QString text = tabInfo.current()->Text();
    EXPECT_EQ(text, QStringLiteral("select * from %1.emp").arg(second));
    // Gives this connection the panel session's path. A bare emp would now return 1, so the 42
    // proves that the schema in the text is what finds the table.
    other->executeDirect(QStringLiteral("set search_path to %1").arg(schema));
    EXPECT_EQ(OLTest::readRows(*other, text, [](const TZField &f) { return f.value().toString(); }),
              QStringList{QStringLiteral("42")});

    // The session's own schema: the bare name, as shown.
    builder->ShowSchemaComboBox->setCurrentIndex(builder->ShowSchemaComboBox->findText(schema));
    settle();
    selectObject(QStringLiteral("emp"));
    settle();
    menuItem(builder->BuildObjectPopup(), QStringLiteral("New Tab | select * from"))->trigger();
    // The same menu item now adds no schema, as the search path already leads to this table.
    EXPECT_EQ(tabInfo.current()->Text(), QStringLiteral("select * from emp"));
}

// An alias's object is the table's name as written in SQL, its schema
// quoted where it must be, so that the completion popup finds the table by
// it; the list shows the alias again.
TEST_F(SQLBuilderPostgres, AnAliasOfATableInAQuotedSchemaNamesItAsWritten)
{
    const QString second = schema + QStringLiteral("_o");
    // Two forms of one name: the box is searched for it without quotes, while SQL needs them for
    // the space and the capital X.
    const QString quoted = u'"' + second + QStringLiteral(" X\"");
    other->executeDirect(QStringLiteral("create schema %1").arg(quoted));
    other->executeDirect(QStringLiteral("create table %1.emp (id int)").arg(quoted));
    manager->RefreshCurrentSchema();
    makeBuilder();
    builder->ShowSchemaComboBox->setCurrentIndex(builder->ShowSchemaComboBox->findText(second + QStringLiteral(" X")));
    settle();
    selectObject(QStringLiteral("emp"));
    settle();
    builder->AliasEdit->setText(QStringLiteral("e"));
    builder->AliasAcceptButton->trigger();
    const QString object = GetAliasManager()->GetObjectFromAlias(QStringLiteral("e"));
    // Only the schema's part is quoted; emp is written bare.
    EXPECT_EQ(object, quoted + QStringLiteral(".emp"));
    // Runs the stored name as SQL. The table is empty, so 0 means it was found, while a name
    // quoted wrongly would make the query fail.
    EXPECT_EQ(OLTest::readRows(*other, QStringLiteral("select count(*) from ") + object,
                               [](const TZField &f) { return f.value().toString(); }),
              QStringList{QStringLiteral("0")});
    // emp is the only table of this schema, so its alias is in row 0.
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 2).data().toString(), QStringLiteral("e"));
}
