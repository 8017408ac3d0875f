#include "MainWindowFixture.h"

#include <QAction>
#include <QMenu>

using namespace OLTest;

// What a new user meets first in the window's menus.
TEST_F(MainWindowTest, ThemeChoicesOfferTheThreeThemes)
{
    useCommandLine(QStringLiteral("-u:LocalSQLite"));
    auto form = makeWindow();
    form->PostStartup();
    QMenu *themes = form->findChild<QMenu *>(QStringLiteral("ThemeChoicesSubmenu"));
    ASSERT_TRUE(themes);
    QStringList captions;
    for (QAction *a : themes->actions())
        captions.append(a->text());
    EXPECT_EQ(captions, QStringList({"Windows Default", "Light Theme", "Dark Theme"}));
    form->CloseAllTabs();
}
