// Copying a tab's SQL as program source reads it as the session's engine
// does: the lines joined into one string keep the statement's meaning.

#include "tests/querytab_gui/RunFixture.h"

#include "db/access/fake/ZFakeServer.h"
#include "sql/editor/LangCopyOptionHand.h"
#include "tests/db/TaskFixture.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

class TabLangCopy : public RunFixture
{
protected:
    TabLangCopy()
    {
        Server = TZFakeServer::create(Name);
        Server->handler = [](const QString &, const QList<TZBindValue> &) -> QList<TZFakeResult> {
            TZFakeResult none;
            return {none};
        };
        addProfile(u"Engine"_s, u"LangCopyEngine"_s, Name, u"tester"_s);
        auto manager = std::make_unique<TLangCopyManager>();
        manager->Initialize(nullptr, u"\\Software\\OlvarinTest"_s, u"LangCopy"_s);
        manager->SetCurrentLangName(u"Javascript/C"_s);
        FSavedManager = SetLangCopyManager(std::move(manager));
    }
    ~TabLangCopy() override { SetLangCopyManager(std::move(FSavedManager)); }

    ScopedFakeProtocol Served{u"LangCopyEngine"_s};
    const QString Name = u"TabLangCopy"_s;
    std::shared_ptr<TZFakeServer> Server;

private:
    std::unique_ptr<TLangCopyManager> FSavedManager;
};

} // namespace

// A comment that standard rules would not see, or would see where the engine
// sees none, goes as a block comment where the engine ends it.
TEST_F(TabLangCopy, CommentsAreReadByTheSessionsEngine)
{
    struct Case
    {
        TZServerProvider engine;
        QString sql;
        QString copied;
    };
    const Case cases[] = {
        {spMySQL, u"delete from t # old\nwhere id = 1"_s, u"\"delete from t /* old*/ \" +\n\"where id = 1\"\n"_s},
        {spMySQL, u"update t set n = 'O\\'Brien' -- fix\nwhere id = 1"_s,
         u"\"update t set n = 'O\\\\'Brien' /* fix*/ \" +\n\"where id = 1\"\n"_s},
        {spPostgreSQL, u"update t set n = E'O\\'Brien' -- fix\nwhere id = 1"_s,
         u"\"update t set n = E'O\\\\'Brien' /* fix*/ \" +\n\"where id = 1\"\n"_s},
        // Not a comment in MySQL: "--" without a blank after it.
        {spMySQL, u"select 1--2\nfrom t"_s, u"\"select 1--2 \" +\n\"from t\"\n"_s},
        // Not a comment where block comments nest: the "--" is inside one.
        {spPostgreSQL, u"select 1 /* a /* b */ -- c */\nfrom t"_s,
         u"\"select 1 /* a /* b */ -- c */ \" +\n\"from t\"\n"_s},
        {spSQLite, u"delete from t # old\nwhere id = 1"_s, u"\"delete from t # old \" +\n\"where id = 1\"\n"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        if (GetConnManager()->Connected())
            GetConnManager()->Logout(false);
        Server->serverProvider = c.engine;
        login(u"Engine"_s);
        TTabForm &tab = runTab();
        tab.ScriptText->SetText(c.sql);
        tab.LanguageCopy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
}
