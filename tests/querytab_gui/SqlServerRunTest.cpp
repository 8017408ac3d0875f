// The query tab's run under SQL Server's rules, on the fake engine serving
// the protocol: the ";" a statement is sent with, the automatic split at GO
// lines, and USE refreshing the SQL builder.

#include "tests/querytab_gui/RunFixture.h"

#include "db/access/fake/ZFakeServer.h"
#include "tests/db/TaskFixture.h"
#include "tests/support/QtPrinters.h"

using namespace Qt::StringLiterals;

namespace {

class SqlServerRun : public RunFixture
{
protected:
    SqlServerRun()
    {
        // A name with "=" reaches the driver as it stands (a bare one would
        // become a data-link string).
        Server = TZFakeServer::create(Name);
        Server->serverProvider = spMSSQL;
        Server->handler = [](const QString &Sql, const QList<TZBindValue> &) -> QList<TZFakeResult> {
            if (Sql.contains(u"as CURRENT_SCHEMA"_s)) {
                // Asked at the login.
                TZFakeResult schema;
                TZColumnDesc column;
                column.label = u"CURRENT_SCHEMA"_s;
                column.sqlType = stString;
                column.fieldType = ftString;
                schema.columns = {column};
                schema.rows = {{u"dbo"_s}};
                return {schema};
            }
            if (Sql.trimmed().startsWith(u"select"_s, Qt::CaseInsensitive))
                return {TZFakeServer::numbers(1)};
            TZFakeResult none;
            none.rowsAffected = 1;
            return {none};
        };
        addProfile(u"SqlServer"_s, u"SQLServer"_s, Name, u"sa"_s);
        // The same server under a protocol of other rules.
        addProfile(u"Other"_s, u"fake"_s, Name, u"sa"_s);
    }

    // The texts the server was sent since the last call.
    QStringList executed()
    {
        QStringList out;
        for (const QString &entry : Server->journal()) {
            if (entry.startsWith(u"execute "_s))
                out.append(entry.mid(8));
        }
        Server->clearJournal();
        return out;
    }

    ScopedFakeProtocol Served{u"OleDB"_s};
    const QString Name = u"Server=fake;Database=RunSqlServer"_s;
    std::shared_ptr<TZFakeServer> Server;
};

}  // namespace

TEST_F(SqlServerRun, SemicolonsAndGoLines)
{
    const QString goScript = u"select 1;\nselect 2;\nGO\ninsert into t values (1)\ngo\n"_s;
    struct Case
    {
        const char *what;
        QString profile;
        const char *autoGo;   // the option "AutoGoMode"
        QString script;
        QStringList sent;
    } cases[] = {
        {"statements end with their semicolon", u"SqlServer"_s, "0",
         u"select 1;\ninsert into t values (1)  ;\nselect 2"_s,
         {u"select 1;"_s, u"insert into t values (1)  ;"_s, u"select 2\r\n;"_s}},
        {"a GO script is sent in batches as written", u"SqlServer"_s, "1", goScript,
         {u"select 1;\r\nselect 2;"_s, u"insert into t values (1)"_s}},
        {"the word DELIMITER makes it no GO script", u"SqlServer"_s, "1", u"select 1;\nGO\nselect 2 as delimiter;"_s,
         {u"select 1;"_s, u"GO\r\nselect 2 as delimiter;"_s}},
        {"other engines split at semicolons and add none", u"Other"_s, "1", goScript,
         {u"select 1"_s, u"select 2"_s, u"GO\r\ninsert into t values (1)\r\ngo"_s}},
    };
    for (const Case &c : cases) {
        if (GetConnManager()->Connected())
            GetConnManager()->Logout(false);
        Server->serverProvider = c.profile == u"SqlServer"_s ? spMSSQL : spOther;
        login(c.profile);
        setOption("AutoGoMode", QString::fromLatin1(c.autoGo));
        runTab();
        (void)executed();
        run(c.script);
        EXPECT_EQ(executed(), c.sent) << c.what << "\n" << log().toStdString();
        EXPECT_TRUE(log().contains(u"Done, ran %1 of %1 statements"_s.arg(c.sent.size()))) << c.what << "\n"
                                                                                          << log().toStdString();
    }
}

TEST_F(SqlServerRun, UseGoesToTheServerAndRefreshesTheBuilder)
{
    login(u"SqlServer"_s);
    runTab();
    (void)executed();
    run(u"use sales;\nselect 1;"_s);
    EXPECT_EQ(executed(), (QStringList{u"use sales;"_s, u"select 1;"_s}));
    EXPECT_EQ(Info.BuilderRefreshes, 1);

    // A run that fails asks no refresh.
    TZFakeResult failure;
    failure.error = u"Database 'nosuch' does not exist."_s;
    Server->setResult(u"use nosuch;"_s, failure);
    run(u"use nosuch;"_s);
    EXPECT_EQ(Forms->Errors.size(), 1);
    EXPECT_EQ(Info.BuilderRefreshes, 1);

    // USE is SQL Server's: elsewhere it asks nothing of the builder.
    GetConnManager()->Logout(false);
    Server->serverProvider = spOther;
    login(u"Other"_s);
    runTab();
    run(u"use sales;"_s);
    EXPECT_EQ(Info.BuilderRefreshes, 1);
}
