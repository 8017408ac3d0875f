#include "MainWindowFixture.h"

#include "core/gui/StyleMenu.h"

#include <QAction>
#include <QApplication>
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

// An editor open before the theme changes takes the new theme's colours, so
// the dark theme's light syntax colours never land on a white page.
TEST_F(MainWindowTest, AnOpenEditorFollowsAThemeChange)
{
    auto form = makeWindow();
    form->CreateTab();
    const QString before = TOLStyleSimpleMenu::ActiveStyleName();
    bool handled = false;
    form->StyleClicked(QStringLiteral("Charcoal Dark Slate"), handled);
    ASSERT_TRUE(handled);
    const QColor dark = current(*form)->ScriptText->EditorColor();
    EXPECT_EQ(dark, QApplication::palette().color(QPalette::Base));
    EXPECT_LT(dark.lightness(), 128);
    form->StyleClicked(QStringLiteral("Luna"), handled);
    EXPECT_GE(current(*form)->ScriptText->EditorColor().lightness(), 128);
    TOLStyleSimpleMenu::ActivateStyle(before);
}
