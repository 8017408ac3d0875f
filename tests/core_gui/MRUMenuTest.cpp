#include "core/settings/RegistryStorage.h"
#include "core/gui/MenuUtils.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\MRUFiles");
const QString Item = QStringLiteral("Filelist");

QStringList menuTexts(QMenu &menu)
{
    QStringList texts;
    for (QAction *a : menu.actions())
        texts.append(a->text());
    return texts;
}

class MRUMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { store->DeleteKey(Key); }
    void TearDown() override { store->DeleteKey(Key); }

    IOLStoragePtr store = std::make_shared<TRegStorage>();
};

} // namespace

TEST_F(MRUMenuTest, TheListIsStoredMostRecentFirstAndSurvivesARestartOfTheStore)
{
    {
        QMenu menu;
        QAction *clear = menu.addAction("Clear list");
        TMruMenu mru(&menu);
        mru.SetMaxItems(3);
        QStringList clicked;
        TOLMRUMenuHandler handler;
        handler.Initialize(store, &mru, Key, Item, [&](const QString &f) { clicked.append(f); });
        for (const char *f : {"/s/a.sql", "/s/b,c.sql", "/s/d & e.sql", "/s/f.sql"})
            handler.AddMRUFilename(f);
        handler.AddMRUFilename("/s/b,c.sql");
        EXPECT_EQ(store->ReadString(Key, Item, {}), "\"/s/b,c.sql\",/s/f.sql,/s/d & e.sql");
        EXPECT_EQ(menuTexts(menu), QStringList({"&1 /s/b,c.sql", "&2 /s/f.sql", "&3 /s/d && e.sql",
                                                "Clear list"}));
        menu.actions()[2]->trigger();
        EXPECT_EQ(clicked, QStringList{"/s/d & e.sql"});
        clear->setEnabled(false);

        handler.RemoveMRUFilename("/s/f.sql");
        EXPECT_EQ(store->ReadString(Key, Item, {}), "\"/s/b,c.sql\",/s/d & e.sql");
    }
    // A new store object and a new menu, as at the next start.
    IOLStoragePtr again = std::make_shared<TRegStorage>();
    QMenu menu;
    TMruMenu mru(&menu);
    TOLMRUMenuHandler handler;
    handler.Initialize(again, &mru, Key, Item, nullptr);
    EXPECT_EQ(mru.Items(), QStringList({"/s/b,c.sql", "/s/d & e.sql"}));
    handler.Clear();
    EXPECT_TRUE(mru.Items().isEmpty());
    EXPECT_EQ(again->ReadString(Key, Item, "missing"), "");
}

TEST_F(MRUMenuTest, AHandlerThatIsNotReadyDoesNothing)
{
    QMenu menu;
    TMruMenu mru(&menu);
    TOLMRUMenuHandler handler;
    handler.AddMRUFilename("/s/a.sql");
    handler.Initialize(store, &mru, Key, QString(), nullptr);
    EXPECT_FALSE(handler.Ready());
    handler.AddMRUFilename("/s/a.sql");
    EXPECT_TRUE(mru.Items().isEmpty());
    EXPECT_FALSE(store->KeyExists(Key));
}

TEST_F(MRUMenuTest, ABusyLockLeavesTheStoredListAndARefreshShowsNothing)
{
    store->WriteString(Key, Item, "/s/old.sql");
    QMenu menu;
    TMruMenu mru(&menu);
    TOLMRUMenuHandler handler;
    handler.LockWaitMs = 200;
    handler.Initialize(store, &mru, Key, Item, nullptr);
    ASSERT_EQ(mru.Items(), QStringList{"/s/old.sql"});

    OLTest::HelperProcess holder({"lock", "OlvarinRegWrite", "0"});
    ASSERT_EQ(holder.nextLine(), "locked");
    handler.AddMRUFilename("/s/new.sql");
    EXPECT_EQ(store->ReadString(Key, Item, {}), "/s/old.sql");
    handler.RefreshMRUMenu();
    EXPECT_TRUE(mru.Items().isEmpty());
    holder.send("release");
    EXPECT_EQ(holder.nextLine(), "released");
}

TEST_F(MRUMenuTest, ProcessWideForwardersUseTheOneHandler)
{
    QMenu menu;
    TMruMenu mru(&menu);
    AddToMRUMenu("/s/ignored.sql");   // not initialised yet: nothing
    InitializeMRUMenu(store, &mru, Key, Item, nullptr);
    AddToMRUMenu("/s/a.sql");
    AddToMRUMenu("/s/b.sql");
    RemoveFromMRUMenu("/s/a.sql");
    EXPECT_EQ(store->ReadString(Key, Item, {}), "/s/b.sql");
    EXPECT_EQ(mru.Items(), QStringList{"/s/b.sql"});
}
