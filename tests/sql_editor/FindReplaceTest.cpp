/*
 * Tests the TFind dialog with no editor behind it: the tests set its boxes by object name, call
 * its click methods and watch the callbacks it fires. A click records the state of the boxes in
 * UserChoices and calls OnFind or OnReplaceAll, where the tests count the requests. The rest
 * covers options kept in a registry-style storage, placement beside an owner window, and the
 * running state that turns Escape into a cancel.
 */
#include "sql/editor/FindReplace.h"

#include "core/settings/RegistryStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// EXPECT_NE records a failure but does not stop, so a name that no widget of type T carries still
// comes back to the caller as null.
template <typename T>
T *child(TFind &f, const char *name)
{
    T *w = f.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

TEST(FindReplaceDialog, ChoicesAreStoredAndLoadedDirectionDown)
{
    TRegStorage storage;
    const QString key = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\LocalSettings");
    TFind find(nullptr);
    child<QCheckBox>(find, "MatchCaseCheckBox")->setChecked(true);
    child<QCheckBox>(find, "WrapCheckBox")->setChecked(true);
    child<QRadioButton>(find, "DownDirectionRadioButton")->setChecked(true);
    find.SaveOptionsToReg(storage, key, "FindOptions");
    // The order in the text does not follow the clicks: match case was ticked first and yet comes
    // last.
    EXPECT_EQ(storage.ReadString(key, "FindOptions", {}), "frucDown,frucWrap,frucMatchCase");

    // The stored direction is Up, but after loading the Down button is checked; regular
    // expressions are taken over as stored.
    storage.WriteString(key, "FindOptions", "frucUp,frucRegEx");
    TFind other(nullptr);
    other.LoadOptionsFromReg(storage, key, "FindOptions");
    EXPECT_TRUE(child<QRadioButton>(other, "DownDirectionRadioButton")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(other, "RegularExpressionsCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(other, "WrapCheckBox")->isChecked());

    // Missing names do nothing.
    other.SaveOptionsToReg(storage, key, "");
    other.LoadOptionsFromReg(storage, key, "NoSuchValue");
    EXPECT_TRUE(child<QCheckBox>(other, "RegularExpressionsCheckBox")->isChecked());
}

TEST(FindReplaceDialog, ButtonsRecordChoicesAndHistory)
{
    TFind find(nullptr);
    int finds = 0;
    int replaceAlls = 0;
    find.OnFind = [&](TFind *sender) {
        EXPECT_EQ(sender, &find);
        ++finds;
    };
    find.OnReplaceAll = [&](TFind *) { ++replaceAlls; };
    find.ShowFind({});

    find.FindNextClick();  // empty search text: nothing
    EXPECT_EQ(finds, 0);

    // The second abc adds no duplicate: three searches leave two history entries.
    for (const char *text : {"abc", "xyz", "abc"}) {
        find.SetSearchText(text);
        find.FindNextClick();
    }
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(find.SearchHistory(), (QStringList{"abc", "xyz"}));
    // Down and wrap were not set by this test, so they are the choices a new dialog starts with.
    EXPECT_EQ(find.UserChoices(), (TFindUserChoices{frucDown, frucWrap, frucFindAction}));

    find.ShowReplace("sel");
    EXPECT_EQ(find.SearchText(), "sel");
    child<QCheckBox>(find, "MatchCaseCheckBox")->setChecked(true);
    find.ReplaceAllClick();
    EXPECT_EQ(replaceAlls, 1);
    EXPECT_TRUE(find.UserChoices().contains(frucReplaceAllAction));
    EXPECT_TRUE(find.UserChoices().MatchCase());
    EXPECT_TRUE(child<QLabel>(find, "ResultsLabel")->text().endsWith("Searching..."));

    // Hidden across-tabs box is unchecked, so the choices never hold it.
    find.SetUserChoices({frucAcrossTabs, frucDown});
    find.ShowFind({});
    EXPECT_FALSE(child<QCheckBox>(find, "AcrossTabsCheckBox")->isVisible());
    find.FindNextClick();
    EXPECT_FALSE(find.UserChoices().AcrossTabs());
    // The box is now shown, so the same choice survives the click. Wrap is hidden under this set
    // of options.
    find.SetDisplayOptions({frdoShowAcrossTabs, frdoShowResults});
    find.SetUserChoices({frucAcrossTabs, frucDown});
    find.ShowFind({});
    find.FindNextClick();
    EXPECT_TRUE(find.UserChoices().AcrossTabs());
    EXPECT_FALSE(child<QCheckBox>(find, "WrapCheckBox")->isVisible());

    bool closed = false;
    find.OnClose = [&](TFind *) { closed = true; };
    find.CloseClick();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(find.isVisible());
}

TEST(FindReplaceDialog, PlacedOncePerMonitor)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TFind find(&owner);
    // Two monitors side by side; the owner lies on the one its x falls on.
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1920, 1080);
    // A made-up monitor layout keeps the test independent of the real screens.
    find.MonitorOf = [&](const QWidget *w) { return w->x() < 1920 ? left : right; };

    find.SetPosition(&owner);
    const QPoint topRight = owner.mapToGlobal(QPoint(owner.width(), 0));
    // With a frameless owner at (100,100), 800 wide, the top right corner is (900,100): the dialog
    // sits at y 120 and its x is at most 880 less its preferred width.
    EXPECT_EQ(find.y(), topRight.y() + 20);
    EXPECT_LE(find.x(), topRight.x() - 20 - find.sizeHint().width());
    find.move(5, 5);
    find.SetPosition(&owner);  // same monitor: stays where the user put it
    EXPECT_EQ(find.pos(), QPoint(5, 5));

    owner.move(2000, 100);  // to the other monitor: placed again
    find.SetPosition(&owner);
    EXPECT_NE(find.pos(), QPoint(5, 5));
    EXPECT_EQ(find.y(), owner.mapToGlobal(QPoint(0, 0)).y() + 20);
    find.move(7, 7);
    find.SetPosition(&owner);
    EXPECT_EQ(find.pos(), QPoint(7, 7));
}

TEST(FindReplaceDialog, EscapeStopsARunningReplaceAll)
{
    TFind find(nullptr);
    find.ShowReplace("a");
    int replaceAlls = 0;
    find.OnReplaceAll = [&](TFind *) { ++replaceAlls; };

    find.SetRunning(true);
    EXPECT_FALSE(find.CancelRequested());
    find.ReplaceAllClick();  // no second request while one runs
    EXPECT_EQ(replaceAlls, 0);
    // The key goes to the search box, since a child widget can take Escape before the dialog sees
    // it.
    QTest::keyClick(find.findChild<QComboBox *>("SearchComboBox"), Qt::Key_Escape);
    EXPECT_TRUE(find.CancelRequested());
    EXPECT_TRUE(find.isVisible());  // the key stopped the run, not the dialog
    find.SetRunning(false);

    find.ReplaceAllClick();
    EXPECT_EQ(replaceAlls, 1);
    find.SetRunning(true);  // a new run forgets the old cancel
    EXPECT_FALSE(find.CancelRequested());
    find.SetRunning(false);
    QTest::keyClick(&find, Qt::Key_Escape);  // idle: Escape closes
    EXPECT_FALSE(find.isVisible());
}
