#include "MainWindowFixture.h"

#include "app/FavMenuMgr.h"
#include "app/options/ApplyOptions.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace OLTest;

namespace {

// The menu as text: a submenu as "[Caption]" with its entries indented below,
// separators left out.
QStringList mirror(const QMenu &menu, const QString &indent = {})
{
    QStringList lines;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu *sub = action->menu()) {
            lines.append(indent + u'[' + action->text() + u']');
            lines += mirror(*sub, indent + QStringLiteral("  "));
        } else {
            lines.append(indent + action->text());
        }
    }
    return lines;
}

QAction *findItem(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *found = findItem(*action->menu(), text))
                return found;
    }
    return nullptr;
}

// A folder tree with matching and other files, an empty branch, folders that
// are never read, a link to a folder outside and a link back to the root.
struct TFavTree
{
    explicit TFavTree(const QString &base)
        : Root(base + QStringLiteral("/fav")), Outside(base + QStringLiteral("/outside"))
    {
        writeFile(Root + QStringLiteral("/b_scripts/one.sql"), "select 1;\n");
        writeFile(Root + QStringLiteral("/REPORTS/MONTHLY.SQL"), "select 1;\n");
        writeFile(Root + QStringLiteral("/a_dir/two.sql"), "select 1;\n");
        writeFile(Root + QStringLiteral("/a_dir/sub/three.sql"), "select 1;\n");
        writeFile(Root + QStringLiteral("/a_dir/notes.txt"), "select 1;\n");
        writeFile(Root + QStringLiteral("/only_text/readme.txt"), "select 1;\n");
        writeFile(Root + QStringLiteral("/.git/hidden.sql"), "select 1;\n");
        writeFile(Root + QStringLiteral("/zeta.sql"), "select 1;\n");
        writeFile(Root + QStringLiteral("/Alpha.sql"), "select 1;\n");
        writeFile(Root + QStringLiteral("/daily.kwf"), "select 1;\n");
        writeFile(Outside + QStringLiteral("/far.sql"), "select 1;\n");
        QFile::link(Outside, Root + QStringLiteral("/linked"));
        QFile::link(Root, Root + QStringLiteral("/a_dir/loop"));
    }
    QString Root;
    QString Outside;
};

} // namespace

TEST_F(MainWindowTest, FavoritesMenuMirrorsTheFolderTree)
{
    const TFavTree tree(FDir);
    QMenu menu;
    QAction *own = menu.addAction(QStringLiteral("Refresh Favorites"));
    TFavMenuMgr manager;
    manager.SetFavMenuItem(&menu);
    QList<QIcon> icons;
    for (int i = 0; i < 64; ++i) {
        QPixmap pixmap(8, 8);
        pixmap.fill(QColor::fromHsv(i * 5, 200, 200));
        icons.append(QIcon(pixmap));
    }
    manager.ImageFor = [&](int index) { return icons.value(index); };
    QStringList ran;
    manager.FavRunProc = [&](const QString &file) { ran.append(file); };
    manager.SetFavRoot(tree.Root);
    manager.SetFilters(QStringLiteral("sql,.KWF"));
    QSignalSpy built(&manager, &TFavMenuMgr::MenuBuilt);
    manager.RefreshFavMenu();
    ASSERT_TRUE(built.wait(10000));

    // Folders first, then files, each sorted by name; all-capital names are
    // prettified; empty and version-control folders are left out; the link
    // outside is a folder, the link back to the root is not followed.
    EXPECT_EQ(mirror(menu).join(u'\n').toStdString(), (QStringList{
                                QStringLiteral("Refresh Favorites"),
                                QStringLiteral("[a_dir]"),
                                QStringLiteral("  [sub]"),
                                QStringLiteral("    three.sql"),
                                QStringLiteral("  two.sql"),
                                QStringLiteral("[b_scripts]"),
                                QStringLiteral("  one.sql"),
                                QStringLiteral("[linked]"),
                                QStringLiteral("  far.sql"),
                                QStringLiteral("[Reports]"),
                                QStringLiteral("  Monthly.sql"),
                                QStringLiteral("Alpha.sql"),
                                QStringLiteral("daily.kwf"),
                                QStringLiteral("zeta.sql"),
                            }.join(u'\n').toStdString()));
    EXPECT_TRUE(menu.menuAction()->isVisible());

    // Images: folders, scripts and (extension in any case) workspaces.
    EXPECT_EQ(findItem(menu, QStringLiteral("a_dir"))->icon().cacheKey(), icons.at(12).cacheKey());
    EXPECT_EQ(findItem(menu, QStringLiteral("zeta.sql"))->icon().cacheKey(), icons.at(63).cacheKey());
    EXPECT_EQ(findItem(menu, QStringLiteral("daily.kwf"))->icon().cacheKey(), icons.at(28).cacheKey());

    // An item runs its file by full path; its hint is that path.
    QAction *three = findItem(menu, QStringLiteral("three.sql"));
    EXPECT_EQ(three->statusTip(), tree.Root + QStringLiteral("/a_dir/sub/three.sql"));
    three->trigger();
    findItem(menu, QStringLiteral("far.sql"))->trigger();
    // A linked folder's files are found at the link's target.
    EXPECT_EQ(ran.join(u'|').toStdString(),
              (tree.Root + QStringLiteral("/a_dir/sub/three.sql|") + tree.Outside + QStringLiteral("/far.sql")).toStdString());

    // A root of one character (or none) hides the menu and takes out only
    // the items made for it.
    for (const QString &root : {QStringLiteral("/"), QString()}) {
        manager.SetFavRoot(root);
        manager.RefreshFavMenu();
        EXPECT_FALSE(menu.menuAction()->isVisible());
        EXPECT_EQ(menu.actions(), QList<QAction *>{own});
        EXPECT_TRUE(manager.MenuItems().isEmpty());
    }
}

TEST_F(MainWindowTest, FavoritesRefreshDuringAScanShowsTheSecondTree)
{
    // A first root big enough that its scan is still running at the refresh.
    const QString big = FDir + QStringLiteral("/big");
    for (int d = 0; d < 200; ++d)
        writeFile(big + QStringLiteral("/dir%1/file%1.sql").arg(d), "select 1;\n");
    writeFile(FDir + QStringLiteral("/small/only.sql"), "select 1;\n");

    QMenu menu;
    TFavMenuMgr manager;
    manager.SetFavMenuItem(&menu);
    manager.SetFilters(QStringLiteral("SQL"));
    QSignalSpy built(&manager, &TFavMenuMgr::MenuBuilt);
    manager.SetFavRoot(big);
    manager.RefreshFavMenu();
    manager.SetFavRoot(FDir + QStringLiteral("/small"));
    manager.RefreshFavMenu();
    ASSERT_TRUE(built.wait(10000));
    QTest::qWait(200);
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(mirror(menu).join(u'\n').toStdString(), "only.sql");
}

TEST_F(MainWindowTest, FavoritesMenuOfTheWindowOpensItsFiles)
{
    const TFavTree tree(FDir);
    setOption(QStringLiteral("FavoritesRoot"), tree.Root);
    setOption(QStringLiteral("FavoritesFilters"), QStringLiteral("SQL"));
    auto form = makeWindow();
    form->Action(QStringLiteral("FavRefreshAction"))->trigger();
    ASSERT_TRUE(form->FavMenuMgr);
    QSignalSpy built(form->FavMenuMgr, &TFavMenuMgr::MenuBuilt);
    ASSERT_TRUE(built.wait(10000));
    QMenu *menu = form->FavMenuMgr->FavMenuItem();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(form->menuBar()->actions().contains(menu->menuAction()));
    EXPECT_TRUE(menu->menuAction()->isVisible());

    // Auto-run off: the file opens in a tab of its own and does not run.
    form->FavAutoRunAction->setChecked(false);
    findItem(*menu, QStringLiteral("zeta.sql"))->trigger();
    ASSERT_EQ(form->TabCount(), 1);
    EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("zeta.sql"));
    EXPECT_EQ(tab(*form, 0)->Runs, 0);
    // Auto-run on: the file opens and its script runs.
    form->FavAutoRunAction->setChecked(true);
    findItem(*menu, QStringLiteral("Alpha.sql"))->trigger();
    ASSERT_EQ(form->TabCount(), 2);
    TRecordingTab *alpha = current(*form);
    EXPECT_EQ(form->MainPageControl->tabText(form->MainPageControl->currentIndex()), QStringLiteral("Alpha.sql"));
    EXPECT_EQ(alpha->Runs, 1);
    EXPECT_TRUE(alpha->RunningFromFavoritesFlag);
    form->CloseAllTabs();
}
