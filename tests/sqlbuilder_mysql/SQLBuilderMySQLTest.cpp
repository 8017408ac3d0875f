// The SQL builder panel on the MariaDB test server, where catalogs (the
// server's databases) stand for schemas: the schema list, the tables of a
// chosen database, its name in front of a table's, and aliases stored under
// it.
#include "tests/db_access/EditingHelpers.h"
#include "tests/db_access_mysql/MySQLFixture.h"
#include "tests/sqlbuilder_gui/BuilderFixture.h"

namespace {

// Runs the builder panel against two databases that a second connection creates, one holding emp
// and the other pay. The profile logs in to the first, so the tests start from it and reach the
// second through the schema box. Panel actions then produce captions, aliases and statement text,
// which are compared with exact strings. The second connection also prepares extra tables, runs
// generated text to prove that it works, and drops both databases before and after each test.
class SQLBuilderMySQL : public WithServer<BuilderFixture, MySQLServer>
{
protected:
    void setUpOnServer() override
    {
        // Databases of the test's own, so that runs in parallel do not meet.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        own = server.database + QStringLiteral("_sba") + pid;
        second = server.database + QStringLiteral("_sbb") + pid;
        other = server.connection();
        other->connect();
        dropDatabases();
        // Filled by replace, not arg: arg fills the lowest number present, so "create database %2"
        // would take the first name given to it. With replace, %2 means the second database even
        // where %1 is absent.
        for (const QString &sql : {
                 QStringLiteral("create database %1"), QStringLiteral("create database %2"),
                 QStringLiteral("create table %1.emp (id int primary key, `Order Date` date)"),
                 QStringLiteral("create table %2.pay (amount int)"),
             })
            other->executeDirect(QString(sql).replace(QLatin1String("%1"), own).replace(QLatin1String("%2"), second));
        const QString profile =
            addProfile(QStringLiteral("My"), QStringLiteral("MySQL"),
                       QStringLiteral("//%1:%2/%3").arg(server.host).arg(server.port).arg(own), server.user, server.password);
        login(profile);
    }

    void TearDown() override
    {
        WithServer::TearDown();
        // The connection is null when setup stopped before making it, and unconnected when connect
        // failed; there is nothing to drop through it then.
        if (other && other->connected())
            dropDatabases();
        other.reset();
    }

    void dropDatabases()
    {
        other->executeDirect(QStringLiteral("drop database if exists %1").arg(own));
        other->executeDirect(QStringLiteral("drop database if exists %1").arg(second));
    }

    std::unique_ptr<TZConnection> other;
    QString own, second;
};

} // namespace

TEST_F(SQLBuilderMySQL, CatalogsStandForSchemas)
{
    makeBuilder();
    QStringList schemas;
    for (int i = 0; i < builder->ShowSchemaComboBox->count(); ++i)
        schemas.append(builder->ShowSchemaComboBox->itemText(i));
    // The first entry is blank. value(0) gives an empty string for an empty list too, but the two
    // checks below fail in that case.
    EXPECT_EQ(schemas.value(0), QString());
    EXPECT_TRUE(schemas.contains(own));
    EXPECT_TRUE(schemas.contains(second));
    EXPECT_EQ(builder->ShowSchemaComboBox->currentText(), own);
    EXPECT_EQ(objectCaptions(), (QStringList{"emp"}));

    // The list was filled in row order, so a position in it is also the row in the box.
    builder->ShowSchemaComboBox->setCurrentIndex(int(schemas.indexOf(second)));
    settle();
    EXPECT_EQ(objectCaptions(), (QStringList{"pay"}));
    builder->UseSchemaCheckBox->setChecked(true);
    EXPECT_EQ(objectCaptions(), (QStringList{second + QStringLiteral(".pay")}));

    builder->ShowSchemaComboBox->setCurrentIndex(int(schemas.indexOf(own)));
    settle();
    // "Use Schema" is still ticked, so the caption to select carries the database name.
    selectObject(own + QStringLiteral(".emp"));
    settle();
    // The space forces the backquotes; id needs none.
    EXPECT_EQ(detailNames(), (QStringList{"id", "`Order Date`"}));
    builder->AliasEdit->setText(QStringLiteral("e"));
    builder->AliasAcceptButton->trigger();
    EXPECT_EQ(GetAliasManager()->GetAliasFromObject(own, QStringLiteral("emp")), QStringLiteral("e"));
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 2).data().toString(), QStringLiteral("e"));

    menuItem(builder->BuildObjectPopup(), QStringLiteral("New Tab | Sample update"))->trigger();
    // The parameter drops the quotes and the space: `Order Date` becomes :OrderDate.
    EXPECT_EQ(tabInfo.current()->Text(),
              QStringLiteral("update %1.emp set\r\n  id = :id,\r\n  `Order Date` = :OrderDate\r\nwhere ...;").arg(own));
}

// A dot inside the server's quotes is part of a column's name, not the end
// of an alias: the query of the selected column names no alias and runs.
TEST_F(SQLBuilderMySQL, AQuotedDotOfASelectedColumnIsNoAlias)
{
    other->executeDirect(QStringLiteral("create table %1.dots (`x.y` int)").arg(own));
    other->executeDirect(QStringLiteral("insert into %1.dots values (7)").arg(own));
    builder.reset();
    makeBuilder();
    // With aliases on, a wrong split of x.y at its dot would show in the text.
    builder->UseAliasCheckBox->setChecked(true);
    settle();
    selectObject(QStringLiteral("dots"));
    settle();
    ASSERT_EQ(detailNames(), (QStringList{"`x.y`"}));
    builder->DetailsListView->topLevelItem(0)->setSelected(true);
    menuItem(builder->BuildDetailPopup(), QStringLiteral("New Tab | select [selectedcols]"))->trigger();
    const QString text = tabInfo.current()->Text();
    EXPECT_EQ(text, QStringLiteral("select\r\n  `x.y`\r\nfrom dots;"));
    // The statement names dots without a database, so this connection must have one selected.
    other->executeDirect(QStringLiteral("use %1").arg(own));
    // chopped(1) takes off the closing semicolon; the 7 inserted above must come back.
    EXPECT_EQ(OLTest::readRows(*other, text.chopped(1), [](const TZField &f) { return f.value().toString(); }),
              QStringList{QStringLiteral("7")});
}
