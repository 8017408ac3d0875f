// The completion popup on the MariaDB test server, where the server's
// databases stand for schemas: the tables of another database chosen in the
// popup, and the columns of a table there.
#include "tests/db_access_mysql/MySQLFixture.h"
#include "tests/popups/PopupFixture.h"

#include <QToolButton>

namespace {

class TypingPopupMySQL : public WithServer<PopupFixture, MySQLServer>
{
protected:
    void setUpOnServer() override
    {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        a = server.database + QStringLiteral("_pa") + pid;
        b = server.database + QStringLiteral("_pb") + pid;
        admin = server.connect();
        drop();
        for (const QString &sql : {
                 QStringLiteral("create database %1"),
                 QStringLiteral("create database %2"),
                 QStringLiteral("create table %1.emp (id int, name text)"),
                 QStringLiteral("create table %2.pay (amount int, emp_id int)"),
                 QStringLiteral("create table %2.bonus (b_id int)"),
             })
            admin->executeDirect(QString(sql).replace(QLatin1String("%1"), a).replace(QLatin1String("%2"), b));
        TestServer inA = server;
        inA.database = a;
        profile = logOnTo(inA, QStringLiteral("My"), QStringLiteral("MySQL"));
        ASSERT_TRUE(manager->Connected());
        bindAliases(profile);
    }

    void TearDown() override
    {
        if (manager)
            manager->Logout(false);
        drop();
        WithServer::TearDown();
    }

    void drop()
    {
        if (admin && admin->connected())
            for (const QString &name : {a, b})
                admin->executeDirect(QStringLiteral("drop database if exists %1").arg(name));
    }

    std::unique_ptr<TZConnection> admin;
    QString a, b, profile;
};

} // namespace

TEST_F(TypingPopupMySQL, TablesAndColumnsOfAnotherDatabase)
{
    setLine(QStringLiteral("select * from "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(popup()->SchemaStatusPane()->text(), a);
    EXPECT_EQ(shown(), (QStringList{"emp"}));

    key(Qt::Key_Left);
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Schemas"));
    choose(b);
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), (QStringList{"bonus", "pay"}));
    choose(QStringLiteral("pay"));
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), (QStringList{"amount", "emp_id"}));
    key(Qt::Key_Left);
    popup()->PopupVTree()->selectAll();
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select * from %1.bonus, %1.pay").arg(b));

    // A database's name before a dot lists its tables; an alias of a table
    // there lists its columns.
    expectOtherSchemaReachedByDotAndAlias(b);
}
