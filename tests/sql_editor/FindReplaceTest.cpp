#include "sql/editor/FindReplace.h"

#include "core/settings/RegistryStorage.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(storage.ReadString(key, "FindOptions", {}), "frucDown,frucWrap,frucMatchCase");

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

    for (const char *text : {"abc", "xyz", "abc"}) {
        find.SetSearchText(text);
        find.FindNextClick();
    }
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(find.SearchHistory(), (QStringList{"abc", "xyz"}));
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

TEST(FindReplaceDialog, PlacedOncePerScreen)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TFind find(&owner);
    find.SetPosition(&owner);
    const QPoint first = find.pos();
    EXPECT_EQ(first.y(), owner.mapToGlobal(QPoint(0, 0)).y() + 20);
    find.move(5, 5);
    find.SetPosition(&owner);  // same screen: stays where the user put it
    EXPECT_EQ(find.pos(), QPoint(5, 5));
}
