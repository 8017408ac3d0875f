// The login dialog: first start, the list's sort, filters, moves, find, pin,
// profile editing, policies and what a good login stores.
#include "tests/login_forms/LoginFormsFixture.h"

#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldEditFrm.h"
#include "db/gui/KeyfoldOptionsFrm.h"
#include "db/gui/LoginListModel.h"
#include "db/gui/LoginTreeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

using LoginDialog = LoginFormsFixture;

// Compares the raw action text, so a caption with an ampersand has to be passed doubled, as in
// "R&&D". When two entries share a caption the first one wins, and a caption that is not in the
// menu gives null.
QAction *entry(QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Keeps the menu's order, so value(0) of the result is the topmost entry. Ampersands stay doubled
// as the actions hold them.
QStringList captions(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts.append(a->text());
    return texts;
}

// No sort settings are stored, so this checks the defaults. The profiles go in as b, a, c and only
// a is pinned, so a has to rise above b.
TEST_F(LoginDialog, FirstStartSortsByThePinColumnAndShowsTheEmptyLastLogin)
{
    addProfile(QStringLiteral("b"), QStringLiteral("SQLite"), QStringLiteral("u1"), QStringLiteral("/x.db"));
    TLoginItem *pinned = addProfile(QStringLiteral("a"), QStringLiteral("SQLite"), QStringLiteral("u2"), QStringLiteral("/y.db"));
    pinned->Favorite = 1;
    list().SaveModifiedItem(pinned->KeyName(), pinned);
    addProfile(QStringLiteral("c"), QStringLiteral("SQLite"), QStringLiteral("u3"), QStringLiteral("/z.db"));

    TKeyfoldFormEx &form = openDialog();
    EXPECT_EQ(form.LoginGroupBox->title(), "Login: ");
    EXPECT_EQ(form.LoginListGroupBox->title(), "&Login List");
    EXPECT_EQ(list().SortColumn, viFavorite);
    // The list keeps its direction as 1 for ascending and -1 for descending; the header's Qt sort
    // order has to agree with it.
    EXPECT_EQ(list().SortDirection, 1);
    QHeaderView *header = form.LoginListTree->header();
    EXPECT_EQ(header->sortIndicatorSection(), int(viFavorite));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(form.Model()->rowCount(), 3);
    // Pinned profiles come first; the pin column shows an icon and no text.
    EXPECT_EQ(column(viKeyName), QStringList({"a", "b", "c"}));
    EXPECT_EQ(form.Model()->index(0, viFavorite).data().toString(), QString());
    EXPECT_FALSE(form.Model()->index(0, viFavorite).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(form.Model()->index(1, viFavorite).data(Qt::DecorationRole).isNull());
    // Auto-sized: each column between its caption-based minimum and 200.
    const QFontMetrics metrics(header->font());
    // The last column is left out of the bounds. For the others the minimum is the caption's width
    // in the header font plus 30 pixels: a caption 60 pixels wide needs a column of at least 90.
    for (int c = 0; c < kViewItemCount - 1; ++c) {
        EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(ViewItemCaption(TViewItem(c))) + 30) << c;
        EXPECT_LE(header->sectionSize(c), 200) << c;
    }
    EXPECT_TRUE(form.AutoCommitCheckBox->isChecked());
    // With an empty last login there is no user name yet, so typing starts there. The next test
    // has a stored user and expects the focus in the password field instead.
    EXPECT_TRUE(form.UserName->hasFocus());
}

// The settings have to be in the store before openDialog, since they are read when the dialog is
// first shown. Sorting by user name downwards puts v before u, so "two" comes before "one".
TEST_F(LoginDialog, StoredSettingsAreReadOnTheFirstShowAndABadWidthListFallsBack)
{
    addProfile(QStringLiteral("one"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/1.db"));
    addProfile(QStringLiteral("two"), QStringLiteral("SQLite"), QStringLiteral("v"), QStringLiteral("/2.db"));
    app->WriteInteger(QStringLiteral("Login"), QStringLiteral("SortColumn"), int(viUsername));
    app->WriteInteger(QStringLiteral("Login"), QStringLiteral("SortDirection"), -1);
    // Not a number: the widths fall back to fitted ones instead of failing
    // every show of the dialog.
    app->WriteString(QStringLiteral("Login"), QStringLiteral("ColWidths"), QStringLiteral("50,x,50,50,50,50,50"));
    // The last login is kept as one string holding a whole login item. Its name and fields match
    // the profile "two", so the dialog is expected to select that profile's row, which is row 0
    // under the descending sort, and to show its name in the title.
    TLoginItem last;
    last.SetKeyName(QStringLiteral("two"));
    last.Protocol = QStringLiteral("SQLite");
    last.Username = QStringLiteral("v");
    last.Database = QStringLiteral("/2.db");
    app->WriteString(QStringLiteral("Login"), QStringLiteral("LastLogin"), last.AsString());

    TKeyfoldFormEx &form = openDialog();
    EXPECT_EQ(column(viKeyName), QStringList({"two", "one"}));
    EXPECT_EQ(form.LoginListTree->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The first entry of the bad list is a valid 50, yet it must not be used: one unreadable entry
    // makes the whole list count as bad.
    EXPECT_NE(form.LoginListTree->header()->sectionSize(0), 50);
    EXPECT_EQ(form.LoginGroupBox->title(), "Login: two");
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{0});
    EXPECT_EQ(form.UserName->text(), "v");
    EXPECT_TRUE(form.Password->hasFocus());

    // Good widths are taken (at most 1000) and written back on close.
    form.reject();
    // Written after reject, because closing the dialog stores its own widths and would overwrite
    // this list.
    app->WriteString(QStringLiteral("Login"), QStringLiteral("ColWidths"), QStringLiteral("40,41,42,43,44,45,5000"));
    // Destroying the dialog makes openDialog build a new one, which reads the stored settings
    // afresh.
    dialog.reset();
    TKeyfoldFormEx &again = openDialog();
    EXPECT_EQ(again.LoginListTree->header()->sectionSize(0), 40);
    EXPECT_EQ(again.LoginListTree->header()->sectionSize(4), 44);
    again.reject();
    EXPECT_EQ(readProgram(QStringLiteral("SortColumn")), QString::number(viUsername));
    // The stored list has one width for each column, whatever was read before.
    EXPECT_EQ(readProgram(QStringLiteral("ColWidths")).split(u',').size(), kViewItemCount);
}

// The dialog starts out sorted by the pin column, so the first click on the user name column sorts
// upwards: y belongs to b and z to a, giving b, a. A second click on the same column turns the
// order round, and a click on another column begins upwards again.
TEST_F(LoginDialog, HeaderClicksSortAndFlipTheDirection)
{
    addProfile(QStringLiteral("a"), QStringLiteral("SQLite"), QStringLiteral("z"), QStringLiteral("/1.db"));
    addProfile(QStringLiteral("b"), QStringLiteral("SQLite"), QStringLiteral("y"), QStringLiteral("/2.db"));
    TKeyfoldFormEx &form = openDialog();
    struct Step { int column; int direction; QStringList names; };
    const Step steps[] = {
        {viUsername, 1, {"b", "a"}},
        {viUsername, -1, {"a", "b"}},
        {viKeyName, 1, {"a", "b"}},
        {viKeyName, -1, {"b", "a"}},
    };
    for (const Step &s : steps) {
        form.HeaderClicked(s.column);
        EXPECT_EQ(list().SortDirection, s.direction);
        EXPECT_EQ(column(viKeyName), s.names);
        EXPECT_EQ(form.LoginListTree->header()->sortIndicatorOrder(),
                  s.direction == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // Under custom sorting a click always starts ascending.
    list().CustomSorting = true;
    form.HeaderClicked(viKeyName);
    EXPECT_EQ(list().SortDirection, 1);
    EXPECT_FALSE(list().CustomSorting);
}

TEST_F(LoginDialog, FilterMenusOfferDistinctValuesAndFilterByThem)
{
    // The value is 40 characters long. The second profile shares its first 36 and ends in "zzzz",
    // so both shorten to the same caption and one entry has to stand for the two.
    const QString longCategory = QStringLiteral("0123456789012345678901234567890123456789");
    addProfile(QStringLiteral("p1"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/1.db"), longCategory);
    addProfile(QStringLiteral("p2"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/2.db"),
               longCategory.left(36) + QStringLiteral("zzzz"));
    addProfile(QStringLiteral("p3"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/3.db"), QStringLiteral("R&D"));
    addProfile(QStringLiteral("p4"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/4.db"), QStringLiteral("-"));
    addProfile(QStringLiteral("p5"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/5.db"), QStringLiteral("-Empty-"));
    addProfile(QStringLiteral("p6"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/6.db"));

    TKeyfoldFormEx &form = openDialog();
    // Clearing the selection leaves the current index in place in Qt, so both are cleared.
    // Otherwise a row could still count as selected and bring "-Selected-" into the menu.
    form.LoginListTree->selectionModel()->clearSelection();
    form.LoginListTree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    form.FillFilterMenus();
    QMenu *categories = form.FilterMenu(viCategory);
    ASSERT_NE(categories, nullptr);
    const QString shortened = longCategory.left(36) + QStringLiteral("...");
    EXPECT_FALSE(captions(categories).contains(QStringLiteral("-Selected-")));
    EXPECT_TRUE(captions(categories).contains(QStringLiteral("-Empty-")));
    EXPECT_TRUE(captions(categories).contains(shortened));
    // In a menu caption a single ampersand marks the shortcut letter, so a literal one is doubled.
    // The group box title follows the same rule, which is why the titles expected below keep
    // "R&&D".
    EXPECT_TRUE(captions(categories).contains(QStringLiteral("R&&D")));

    struct Case { QString caption; QStringList names; QString title; };
    const Case cases[] = {
        // A shortened value filters by its first 36 characters.
        {shortened, {"p1", "p2"}, "Login List (Filtered by Category = " + shortened + ")"},
        // A value with "&", "-" or a special-looking name filters as typed.
        {"R&&D", {"p3"}, "Login List (Filtered by Category = R&&D)"},
        {"-", {"p4"}, "Login List (Filtered by Category = -)"},
    };
    // The filter is not cleared between the cases, so each one has to replace the one before: if
    // they added up, "R&&D" after the shortened value would leave no rows.
    for (const Case &c : cases) {
        QAction *action = entry(categories, c.caption);
        ASSERT_NE(action, nullptr) << c.caption.toStdString();
        // Emitting the menu's signal runs the filter without popping up the menu.
        categories->triggered(action);
        QStringList names = column(viKeyName);
        names.sort();
        EXPECT_EQ(names, c.names) << c.caption.toStdString();
        EXPECT_EQ(form.LoginListGroupBox->title(), c.title);
    }
    // "-Empty-" the entry and "-Empty-" the value are told apart.
    QList<QAction *> empties;
    // The two entries have the same text, so entry would return the first one both times. They are
    // collected here and told apart by their actions.
    for (QAction *a : categories->actions())
        if (a->text() == u"-Empty-")
            empties.append(a);
    ASSERT_EQ(empties.size(), 2);
    QStringList seen;
    for (QAction *a : empties) {
        categories->triggered(a);
        seen.append(column(viKeyName).join(u','));
    }
    // Sorted because it does not matter which of the two comes first in the menu, as long as one
    // finds the profile with the literal value and the other the profile without a category.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"p5", "p6"}));

    form.ClearFilter();
    EXPECT_EQ(form.LoginListGroupBox->title(), "Login List");
    EXPECT_EQ(form.Model()->rowCount(), 6);

    // "-Selected-" appears with a selected row and takes that row's value.
    SelectIndex(form.LoginListTree, list().GetIndexOfLoginItem(QStringLiteral("p3")), true, false);
    // The menus are filled from the state at the time of the call, so they have to be filled again
    // after the selection changed.
    form.FillFilterMenus();
    QMenu *databases = form.FilterMenu(viDatabase);
    // Unlike first(), value(0) gives an empty string for an empty list, so an empty menu fails the
    // check instead of crashing.
    ASSERT_EQ(captions(databases).value(0), "-Selected-");
    databases->triggered(databases->actions().first());
    EXPECT_EQ(column(viKeyName), QStringList{"p3"});
}

// The two profiles cover both ways to write an ODBC value. In the first the braces enclose a
// semicolon, so masking that stopped at the first semicolon would leave "x}" in view; the second
// has no braces and ends with the string.
TEST_F(LoginDialog, APasswordTypedIntoTheDatabaseFieldIsNotShownInTheListOrItsFilters)
{
    const QString secret = QStringLiteral("Hunter2");
    addProfile(QStringLiteral("odbc"), QStringLiteral("ODBC"), QStringLiteral("u"),
               QStringLiteral("DSN=sales;PWD={%1;x}").arg(secret));
    addProfile(QStringLiteral("long"), QStringLiteral("ODBC"), QStringLiteral("u"),
               QStringLiteral("Driver=PG;Server=db.example;PWD=%1").arg(secret));
    TKeyfoldFormEx &form = openDialog();
    QStringList shown = column(viDatabase);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("DSN=sales;PWD=***"), QStringLiteral("Driver=PG;Server=db.example;PWD=***")}));
    const QModelIndex cell = form.Model()->index(0, viDatabase);
    EXPECT_FALSE(cell.data(Qt::ToolTipRole).toString().contains(secret));

    SelectIndex(form.LoginListTree, list().GetIndexOfLoginItem(QStringLiteral("odbc")), true, false);
    // In the longer string 32 characters come before the password. Cutting the caption to 36
    // before masking it would leave "Hunt" visible, so the loop looks for that piece as well as
    // for the whole word.
    form.FillFilterMenus();
    QMenu *databases = form.FilterMenu(viDatabase);
    ASSERT_NE(databases, nullptr);
    for (const QString &caption : captions(databases))
        EXPECT_FALSE(caption.contains(secret) || caption.contains(QStringLiteral("Hunt"))) << caption.toStdString();
    // Each filter still finds its profile; the title shows no password.
    for (QAction *action : databases->actions()) {
        // The row of "odbc" is selected, so an entry for the selected value has to pass here too.
        // Filtering must work with the real value behind the masked caption, and clearing
        // afterwards lets the next entry start from the full list.
        databases->triggered(action);
        EXPECT_EQ(form.Model()->rowCount(), 1) << action->text().toStdString();
        EXPECT_FALSE(form.LoginListGroupBox->title().contains(QStringLiteral("Hunt")))
            << form.LoginListGroupBox->title().toStdString();
        form.ClearFilter();
    }
}

// Profile c gets a category of its own, so filtering by "cat" hides it and leaves two rows. Moving
// a row in such a view is refused, because its place among the hidden rows would be unclear.
TEST_F(LoginDialog, MovesNeedAnUnfilteredListAndStoreTheOrderOnClose)
{
    for (const char *name : {"a", "b", "c"})
        addProfile(QString::fromLatin1(name), QStringLiteral("SQLite"), QStringLiteral("u"),
                   QStringLiteral("/%1.db").arg(QLatin1String(name)),
                   QLatin1String(name) == u"c" ? QStringLiteral("other") : QStringLiteral("cat"));
    TKeyfoldFormEx &form = openDialog();
    // Sorting by name gives the moves a known starting order of a, b, c.
    form.HeaderClicked(viKeyName);
    ASSERT_EQ(column(viKeyName), QStringList({"a", "b", "c"}));

    form.FillFilterMenus();
    QMenu *categories = form.FilterMenu(viCategory);
    categories->triggered(entry(categories, QStringLiteral("cat")));
    ASSERT_EQ(form.Model()->rowCount(), 2);
    SelectIndex(form.LoginListTree, 1, true, false);
    // The answer is queued before the action runs, since the message comes up while trigger is
    // still under way.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Please clear filter first."));
    form.MoveDownAction->trigger();
    form.ClearFilter();

    // Row 2 is c. The selection follows it to row 1, so the second trigger moves the same profile
    // on to row 0 without selecting it again.
    SelectIndex(form.LoginListTree, 2, true, false);
    form.MoveUpAction->trigger();
    EXPECT_EQ(column(viKeyName), QStringList({"a", "c", "b"}));
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{1});
    form.MoveUpAction->trigger();
    EXPECT_EQ(column(viKeyName), QStringList({"c", "a", "b"}));
    // Once rows are moved by hand no column describes the order, so the header shows no sort
    // arrow.
    EXPECT_EQ(form.LoginListTree->header()->sortIndicatorSection(), -1);
    form.reject();

    // The order is stored as one value per position, named with four digits from 0000 up, each
    // holding a profile name. The flag in the options key is stored along with it.
    const QString key = kCommonKey + QStringLiteral("\\CustomSort");
    EXPECT_EQ(commonStorage()->ReadString(key, QStringLiteral("0000"), {}), "c");
    EXPECT_EQ(commonStorage()->ReadString(key, QStringLiteral("0001"), {}), "a");
    EXPECT_EQ(commonStorage()->ReadString(key, QStringLiteral("0002"), {}), "b");
    EXPECT_EQ(readCommon(QStringLiteral("Options"), QStringLiteral("CustomSorting")), "1");
}

TEST_F(LoginDialog, FindWalksDownFromTheTopVisibleRowAndStartsAgainAfterTheEnd)
{
    for (int i = 0; i < 5; ++i)
        addProfile(QStringLiteral("p%1").arg(i), QStringLiteral("SQLite"), QStringLiteral("user%1").arg(i),
                   QStringLiteral("/db%1").arg(i), i == 4 ? QStringLiteral("needle") : QString());
    addProfile(QStringLiteral("p9"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/x"),
               QStringLiteral("Needle2"));
    TKeyfoldFormEx &form = openDialog();
    // Sorted by name, p0 to p4 take rows 0 to 4 and p9 takes row 5. So "needle" matches rows 4 and
    // 5, while "needle2" matches row 5 alone.
    form.HeaderClicked(viKeyName);

    form.SearchAction->trigger();
    EXPECT_TRUE(form.FindPanel->isVisible());
    EXPECT_TRUE(form.FindEdit->hasFocus());
    // While the find field has the focus, Enter searches instead of logging on.
    EXPECT_FALSE(form.LoginButton->isDefault());
    // Typed in capitals while the category is "Needle2", so the hit shows that case is ignored.
    QTest::keyClicks(form.FindEdit, QStringLiteral("NEEDLE2"));
    QTest::keyClick(form.FindEdit, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{5});   // the last row

    // The last hit was row 5. The search for the new text starts over instead of going on from
    // there, so it reaches row 4 first.
    form.FindEdit->setText(QStringLiteral("needle"));
    QTest::keyClick(form.FindEdit, Qt::Key_Down);
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{4});
    QTest::keyClick(form.FindEdit, Qt::Key_Up);   // swallowed
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{4});
    // The text is unchanged this time, so F3 goes on below the hit in row 4 and finds row 5.
    QTest::keyClick(form.FindEdit, Qt::Key_F3);
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{5});
    // Past the end nothing is found and the hit is forgotten ...
    form.FindNext();
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{5});
    // ... so the next search starts at the top visible row again.
    form.FindNext();
    EXPECT_EQ(GetSelectedIndexes(form.LoginListTree), QList<int>{4});

    // Escape closes the find panel and not the dialog, and Enter belongs to the login button
    // again.
    QTest::keyClick(form.FindEdit, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.FindPanel->isVisible());
    EXPECT_TRUE(form.LoginButton->isDefault());
}

TEST_F(LoginDialog, PinToggleStoresTheFavouriteAndGroupCaptionShowsAmpersandsOnce)
{
    TLoginItem *item = addProfile(QStringLiteral("A&B"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/1.db"));
    // The toggle starts from -1, which is neither of the two values it stores. It counts as not
    // pinned, so the first toggle has to give 1 and the following ones 0 and 1.
    item->Favorite = -1;
    TKeyfoldFormEx &form = openDialog();
    SelectIndex(form.LoginListTree, 0, true, false);
    EXPECT_EQ(form.LoginGroupBox->title(), "Login: A&&B");

    for (int expected : {1, 0, 1}) {
        form.PinToggle();
        // Read from the stored list, so a change made just in the open dialog would not pass.
        EXPECT_EQ(storedList()->GetLoginItem(QStringLiteral("A&B"))->Favorite, expected);
        // The next pass needs a selected row for the toggle to act on, so the row is selected
        // again after each change.
        SelectIndex(form.LoginListTree, 0, true, false);
    }
}

// A shown profile and the fields belong together only until the user edits one of them. From then
// on the fields describe a login without a profile, and the profile's title and tab colour must
// go.
TEST_F(LoginDialog, EditingADetachedFieldOrSelectingARowChangesTheSimpleLogin)
{
    TLoginItem *item = addProfile(QStringLiteral("prof"), QStringLiteral("PostgreSQL"), QStringLiteral("ann"),
                                  QStringLiteral("//h/db"), QString(), QStringLiteral("pw"));
    item->SetBGColor(QStringLiteral("Light Blue"));
    list().SaveModifiedItem(item->KeyName(), item);
    TKeyfoldFormEx &form = openDialog();
    SelectIndex(form.LoginListTree, 0, true, false);
    // Compares addresses: selecting a row shows the list's own item and not a copy of it.
    EXPECT_EQ(form.CurrentLoginItem, item);
    EXPECT_EQ(form.ProtocolComboBox->currentText(), "PostgreSQL");
    EXPECT_EQ(form.Password->text(), "pw");
    EXPECT_TRUE(form.ColorPanel->isVisible());
    EXPECT_EQ(form.ColorPanel->text(), "Tab Color: Light Blue");

    form.UserName->setFocus();
    // The key is really typed, because QLineEdit signals textEdited for user input and not for
    // setText.
    QTest::keyClick(form.UserName, Qt::Key_X);
    EXPECT_EQ(form.CurrentLoginItem, nullptr);
    EXPECT_EQ(form.LoginGroupBox->title(), "Simple Login");
    EXPECT_FALSE(form.ColorPanel->isVisible());
}

TEST_F(LoginDialog, DoubleClickLogsOnOnlyWithAPassword)
{
    addProfile(QStringLiteral("nopw"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/n.db"));
    addProfile(QStringLiteral("withpw"), QStringLiteral("SQLite"), QStringLiteral("v"), QStringLiteral("/w.db"),
               QString(), QStringLiteral("pw"));
    TKeyfoldFormEx &form = openDialog();
    form.HeaderClicked(viKeyName);
    // Selects the row and then emits the view's signal by hand, so no mouse position has to be
    // worked out. The row number is turned into the model index that the signal carries.
    const auto doubleClick = [&](int row) {
        SelectIndex(form.LoginListTree, row, true, false);
        emit form.LoginListTree->doubleClicked(FindNodeByIndex(form.LoginListTree, row));
    };
    // Row 0 has no saved password, so the dialog stays open and asks for one by moving the focus.
    // Row 1 has one and closes the dialog as accepted.
    doubleClick(0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Password->hasFocus());
    doubleClick(1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(LoginDialog, NewAndEditGoThroughTheProfileEditor)
{
    // Custom sorting is switched on in the store before the dialog opens, so that the rename
    // further down has a stored order to keep up to date.
    commonStorage()->WriteString(kCommonKey + QStringLiteral("\\Options"), QStringLiteral("CustomSorting"),
                                 QStringLiteral("1"));
    addProfile(QStringLiteral("taken"), QStringLiteral("SQLite"), QStringLiteral("x"), QStringLiteral("/t.db"),
               QStringLiteral("Cat"));
    TKeyfoldFormEx &form = openDialog();
    ASSERT_TRUE(list().CustomSorting);
    form.ProtocolComboBox->setCurrentText(QStringLiteral("SQLite"));
    form.UserName->setText(QStringLiteral("bob"));
    form.Password->setText(QStringLiteral("pw"));
    form.Database->setText(QStringLiteral("/b.db"));

    // The runner takes the place of showing the editor: it receives the form already filled and
    // returns true to accept it. The expectations inside it run during NewLoginItem, and show that
    // the editor starts with the values typed into the dialog.
    form.SetEditorRunner([](TKeyfoldEditForm &editor) {
        EXPECT_TRUE(editor.windowTitle().endsWith(QStringLiteral(" - New Login Item")));
        EXPECT_EQ(editor.ProtocolComboBox->currentText(), "SQLite");
        EXPECT_EQ(editor.UsernameEdit->text(), "bob");
        EXPECT_EQ(editor.PasswordEdit->text(), "pw");
        EXPECT_EQ(editor.ColorComboBox->currentText(), "Default");
        EXPECT_EQ(editor.IsolationLevelComboBox->currentText(), "ReadCommitted");
        EXPECT_TRUE(editor.AutoCommitCheckBox->isChecked());
        // The category list offers what other profiles already use, here that of "taken".
        EXPECT_NE(editor.CategoryComboBox->findText(QStringLiteral("Cat")), -1);
        editor.NameEdit->clear();   // the name comes from the type and the user
        return true;
    });
    form.NewLoginItem();
    // The emptied name is replaced by protocol and user name, giving "SQLite bob".
    TLoginItem *added = list().GetLoginItem(QStringLiteral("SQLite bob"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(form.CurrentLoginItem, added);
    EXPECT_EQ(storedList()->GetLoginItem(QStringLiteral("SQLite bob"))->Password(), "pw");

    // A rename under custom sorting renames the stored order entry, to the
    // name the profile really got.
    SelectIndex(form.LoginListTree, list().GetIndexOfLoginItem(added), true, false);
    // The move puts the new profile into the custom order, and SaveLoginSettings writes that order
    // while the dialog stays open. Two profiles take the values 0000 and 0001, so 0001 must exist.
    form.MoveUpAction->trigger();
    form.SaveLoginSettings();
    ASSERT_TRUE(commonStorage()->ValueExists(kCommonKey + QStringLiteral("\\CustomSort"), QStringLiteral("0001")));
    form.SetEditorRunner([](TKeyfoldEditForm &editor) {
        EXPECT_TRUE(editor.windowTitle().endsWith(QStringLiteral(" - Editing existing Login Item")));
        EXPECT_EQ(editor.NameEdit->text(), "SQLite bob");
        // This name is in use by the other profile, so the renamed one has to end up as "taken_1".
        editor.NameEdit->setText(QStringLiteral("taken"));
        return true;
    });
    form.EditLoginItem();
    EXPECT_EQ(list().GetLoginItem(QStringLiteral("SQLite bob")), nullptr);
    ASSERT_NE(list().GetLoginItem(QStringLiteral("taken_1")), nullptr);
    QStringList order;
    const QString key = kCommonKey + QStringLiteral("\\CustomSort");
    QStringList names;
    // The values are gathered from the whole key because the position of the renamed entry does
    // not matter here, only that the new name is present and the old one gone.
    commonStorage()->GetValueNames(key, names);
    for (const QString &n : names)
        order.append(commonStorage()->ReadString(key, n, {}));
    EXPECT_TRUE(order.contains(QStringLiteral("taken_1"))) << order.join(u',').toStdString();
    EXPECT_FALSE(order.contains(QStringLiteral("SQLite bob")));
    EXPECT_EQ(storedList()->GetLoginItem(QStringLiteral("SQLite bob")), nullptr);

    // Nothing selected: a message, no editor.
    form.LoginListTree->selectionModel()->clearSelection();
    form.LoginListTree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    dialogs.AnswerMessage(mrOk, QStringLiteral("Please select a login item first."));
    form.EditLoginItem();
}

// The two profiles differ in user, password, category and read-only state. An edit of both may
// overwrite what was changed in the editor, and everything else has to stay different.
TEST_F(LoginDialog, MultiEditAppliesOnlyChangedFields)
{
    TLoginItem *a = addProfile(QStringLiteral("a"), QStringLiteral("SQLite"), QStringLiteral("ua"), QStringLiteral("/a.db"),
                               QStringLiteral("ca"), QStringLiteral("pa"));
    TLoginItem *b = addProfile(QStringLiteral("b"), QStringLiteral("SQLite"), QStringLiteral("ub"), QStringLiteral("/b.db"),
                               QStringLiteral("cb"), QStringLiteral("pb"));
    b->ReadOnly = true;
    list().SaveModifiedItem(b->KeyName(), b);
    TKeyfoldFormEx &form = openDialog();
    form.HeaderClicked(viKeyName);
    // Selecting two rows is what makes EditLoginItem open the editor for multiple items.
    SelectIndexes(form.LoginListTree, {0, 1});

    form.SetEditorRunner([](TKeyfoldEditForm &editor) {
        EXPECT_TRUE(editor.windowTitle().endsWith(QStringLiteral(" - Editing Multiple Items")));
        EXPECT_FALSE(editor.TestConnectButton->isEnabled());
        EXPECT_TRUE(editor.NameEdit->isHidden());
        EXPECT_TRUE(editor.ProtocolComboBox->isHidden());
        // Texts show "No change" and the check box its third state, which keeps an untouched field
        // apart from one set to a real value. Name and protocol are hidden in this mode.
        EXPECT_EQ(editor.UsernameEdit->text(), "No change");
        EXPECT_EQ(editor.ColorComboBox->currentText(), "No change");
        EXPECT_EQ(editor.ReadOnlyCheckBox->checkState(), Qt::PartiallyChecked);
        EXPECT_FALSE(editor.IsolationLevelComboBox->isEnabled());
        EXPECT_FALSE(editor.AutoScriptEdit->isEnabled());
        EXPECT_FALSE(editor.AutoCommitCheckBox->isEnabled());
        // Comment and colour are the two fields changed, so they are the two that may reach both
        // profiles.
        editor.CommentEdit->setText(QStringLiteral("shared"));
        editor.ColorComboBox->setCurrentText(QStringLiteral("Light Red"));
        return true;
    });
    dialogs.AnswerMessage(mrYes, QStringLiteral("Change multiple login items?"));
    form.EditLoginItem();

    const auto stored = storedList();
    // The expected values are built from the name: for "b" the user is "ub", the password "pb" and
    // the category "cb".
    for (const char *name : {"a", "b"}) {
        const TLoginItem *item = stored->GetLoginItem(QString::fromLatin1(name));
        EXPECT_EQ(item->Comment, "shared");
        EXPECT_EQ(item->BGColor(), "Light Red");
        EXPECT_EQ(item->Username, QStringLiteral("u") + QLatin1String(name));
        EXPECT_EQ(item->Password(), QStringLiteral("p") + QLatin1String(name));
        EXPECT_EQ(item->Category, QStringLiteral("c") + QLatin1String(name));
    }
    // The partly checked box was left alone, so a stays writable and b stays read-only. Taking it
    // as checked or unchecked would change one of them.
    EXPECT_FALSE(stored->GetLoginItem(QStringLiteral("a"))->ReadOnly);
    EXPECT_TRUE(stored->GetLoginItem(QStringLiteral("b"))->ReadOnly);
    Q_UNUSED(a);
}

TEST_F(LoginDialog, DeleteAsksWithTheCountAndDetachesTheShownProfile)
{
    for (const char *name : {"a", "b", "c"})
        addProfile(QString::fromLatin1(name), QStringLiteral("SQLite"), QStringLiteral("u"),
                   QStringLiteral("/%1.db").arg(QLatin1String(name)));
    TKeyfoldFormEx &form = openDialog();
    form.HeaderClicked(viKeyName);
    SelectIndexes(form.LoginListTree, {0, 1});
    // The first of the two selected profiles is shown in the fields, so the deletion also hits the
    // one the dialog points at.
    form.ShowLoginItem(list().GetLoginItem(0));

    dialogs.AnswerMessage(mrNo, QStringLiteral("Delete 2 selected items?"));
    form.DeleteLoginItems();
    EXPECT_EQ(form.Model()->rowCount(), 3);
    // No is the default button, so pressing Enter on the question deletes nothing.
    EXPECT_EQ(dialogs.Asked().last().Message().DefaultButton, mbNo);

    dialogs.AnswerMessage(mrYes, QStringLiteral("Delete 2 selected items?"));
    form.DeleteLoginItems();
    EXPECT_EQ(column(viKeyName), QStringList{"c"});
    // The dialog must not keep pointing at a profile that has left the list, so it falls back to a
    // login without one.
    EXPECT_EQ(form.CurrentLoginItem, nullptr);
    EXPECT_EQ(form.LoginGroupBox->title(), "Simple Login");
    EXPECT_EQ(storedList()->ItemCount(), 1);

    SelectIndex(form.LoginListTree, 0, true, false);
    // For a single row the question drops the number.
    dialogs.AnswerMessage(mrYes, QStringLiteral("Delete selected item?"));
    form.DeleteLoginItems();
    EXPECT_EQ(form.Model()->rowCount(), 0);
}

// The existing profile already has the name that would be made from protocol and user, but another
// user and database. So the login counts as new and is stored as "SQLite bob_1".
TEST_F(LoginDialog, GoodLoginAutoAddsNamesTheProfileAndRemembersTheLastLogin)
{
    addProfile(QStringLiteral("SQLite bob"), QStringLiteral("SQLite"), QStringLiteral("other"), QStringLiteral("/o.db"));
    TKeyfoldFormEx &form = openDialog();
    form.ProtocolComboBox->setCurrentText(QStringLiteral("SQLite"));
    form.UserName->setFocus();
    QTest::keyClicks(form.UserName, QStringLiteral("bob"));   // a typed login: no profile
    ASSERT_EQ(form.CurrentLoginItem, nullptr);
    form.Password->setText(QStringLiteral("pw"));
    form.Database->setText(QStringLiteral("/b.db"));
    form.NotifyGoodLogin();

    const auto stored = storedList();
    const TLoginItem *added = stored->GetLoginItem(QStringLiteral("SQLite bob_1"));
    ASSERT_NE(added, nullptr);
    // The comment marks a profile that was added by a login and not by hand.
    EXPECT_EQ(added->Comment, "Auto");
    EXPECT_EQ(added->Username, "bob");
    EXPECT_EQ(added->Database, "/b.db");
    EXPECT_EQ(added->Password(), "pw");
    ASSERT_NE(form.CurrentLoginItem, nullptr);
    EXPECT_EQ(form.CurrentLoginItem->KeyName(), "SQLite bob_1");

    TLoginItem last;
    // The last login is read back through the same string form that stores it, so its password and
    // the name of the new profile have to survive that trip.
    last.SetAsString(readProgram(QStringLiteral("LastLogin")));
    EXPECT_EQ(last.Username, "bob");
    EXPECT_EQ(last.Password(), "pw");
    EXPECT_EQ(last.KeyName(), "SQLite bob_1");

    // The same user and database again: nothing new is added.
    form.UserName->setFocus();
    // Removing the last letter and typing it again leaves "bob" as it was, but counts as an edit
    // and detaches the profile. The next login then has to be recognised by its values. Moving to
    // the end first makes the backspace hit that letter.
    QTest::keyClick(form.UserName, Qt::Key_End);
    QTest::keyClick(form.UserName, Qt::Key_Backspace);
    QTest::keyClick(form.UserName, Qt::Key_B);
    form.NotifyGoodLogin();
    EXPECT_EQ(storedList()->ItemCount(), 2);
}

TEST_F(LoginDialog, WithPasswordSavingForbiddenNoPasswordIsStoredAnywhere)
{
    // The policy has to be set before the dialog is opened, since it is checked right after that.
    options->Set(QStringLiteral("NoPasswordSaving"), QStringLiteral("1"));
    TKeyfoldFormEx &form = openDialog();
    EXPECT_TRUE(form.ForceNoPasswords);
    EXPECT_FALSE(list().AllowPasswordSaving());

    // ShowOptions does not return until the options form is closed, so what to do with that form
    // is arranged beforehand.
    OLTest::WhenModal([](QWidget *w) {
        auto *options = qobject_cast<TKeyfoldOptionsForm *>(w);
        ASSERT_NE(options, nullptr);
        EXPECT_FALSE(options->AllowPasswordSaving->isChecked());
        EXPECT_FALSE(options->AllowPasswordSaving->isEnabled());
        // The box is enabled and checked by force to show that the policy decides when the options
        // are stored, and not merely the disabled control.
        options->AllowPasswordSaving->setEnabled(true);
        options->AllowPasswordSaving->setChecked(true);   // a forced policy ignores the box
        options->OkButton->click();
    });
    form.ShowOptions();
    EXPECT_FALSE(form.LoginOptions.AllowPasswordSaving);
    EXPECT_EQ(readCommon(QStringLiteral("Options"), QStringLiteral("AllowPasswordSaving")), "0");

    form.ProtocolComboBox->setCurrentText(QStringLiteral("SQLite"));
    form.UserName->setFocus();
    QTest::keyClicks(form.UserName, QStringLiteral("eve"));
    form.Password->setText(QStringLiteral("secret"));
    form.Database->setText(QStringLiteral("/e.db"));
    form.SetEditorRunner([](TKeyfoldEditForm &editor) {
        EXPECT_FALSE(editor.PasswordEdit->isEnabled());
        EXPECT_EQ(editor.PasswordEdit->text(), QString());
        EXPECT_EQ(editor.PasswordComment->text(), "(Disabled)");
        editor.NameEdit->setText(QStringLiteral("manual"));
        return true;
    });
    form.NewLoginItem();
    form.UserName->setFocus();
    // Typing "2" turns the user into "eve2" and detaches the profile "manual". The good login
    // therefore adds a second profile, and the checks below cover one stored through the editor
    // and one stored by a login.
    QTest::keyClicks(form.UserName, QStringLiteral("2"));
    form.NotifyGoodLogin();

    const auto stored = storedList();
    ASSERT_EQ(stored->ItemCount(), 2);
    for (int i = 0; i < stored->Count(); ++i)
        EXPECT_EQ(stored->GetLoginItem(i)->EncryptedPassword(), QString()) << i;
    TLoginItem last;
    last.SetAsString(readProgram(QStringLiteral("LastLogin")));
    EXPECT_EQ(last.Username, "eve2");
    EXPECT_EQ(last.EncryptedPassword(), QString());
}

// The stored last login is a copy of the profile with its own read-only and auto-commit choices. A
// login from it may pass the new password on to the profile, but not those choices.
TEST_F(LoginDialog, GoodLoginFromTheLastLoginUpdatesOnlyThePasswordOfItsProfile)
{
    TLoginItem *profile = addProfile(QStringLiteral("prof"), QStringLiteral("SQLite"), QStringLiteral("u"),
                                     QStringLiteral("/p.db"), QStringLiteral("cat"), QStringLiteral("old"));
    TLoginItem last;
    last.SetAsString(profile->AsString());
    last.ReadOnly = true;   // this login's own choice
    last.AutoCommit = false;
    app->WriteString(QStringLiteral("Login"), QStringLiteral("LastLogin"), last.AsString());

    TKeyfoldFormEx &form = openDialog();
    form.LoginListTree->selectionModel()->clearSelection();
    ASSERT_NE(form.CurrentLoginItem, nullptr);
    // The current item carries the profile's name but is another object, so the password has to
    // find its way to the profile by name.
    ASSERT_NE(form.CurrentLoginItem, profile);   // the last-login copy
    form.Password->setText(QStringLiteral("new"));
    form.NotifyGoodLogin();

    const auto stored = storedList();
    ASSERT_EQ(stored->ItemCount(), 1);
    const TLoginItem *saved = stored->GetLoginItem(QStringLiteral("prof"));
    EXPECT_EQ(saved->Password(), "new");
    // The copy had read-only on and auto-commit off; the profile keeps its own opposite values.
    EXPECT_FALSE(saved->ReadOnly);
    EXPECT_TRUE(saved->AutoCommit);
    // The item in the open list has to change along with the store, or a later save could bring
    // the old password back.
    EXPECT_EQ(profile->Password(), "new");
}

// Automatic adding is switched off, so the login may not create a profile. The current item is not
// null here, though it has no name, so saving it without a look at the name would store an entry
// under an empty one.
TEST_F(LoginDialog, GoodSimpleLoginStoresNoNamelessProfile)
{
    commonStorage()->WriteString(kCommonKey + QStringLiteral("\\Options"), QStringLiteral("AutoAddLogins"),
                                 QStringLiteral("0"));
    TKeyfoldFormEx &form = openDialog();
    ASSERT_NE(form.CurrentLoginItem, nullptr);   // the empty last login
    form.ProtocolComboBox->setCurrentText(QStringLiteral("SQLite"));
    form.Password->setText(QStringLiteral("pw"));
    form.Database->setText(QStringLiteral("/s.db"));
    form.NotifyGoodLogin();
    QStringList names;
    // Looks at the raw value names as well as the loaded list, so an entry without a name would be
    // noticed even if loading passed over it.
    commonStorage()->GetValueNames(kCommonKey + QStringLiteral("\\List"), names);
    EXPECT_TRUE(names.isEmpty()) << names.join(u',').toStdString();
    EXPECT_EQ(storedList()->ItemCount(), 0);
}

// The three policies are set before the dialog opens. They disable the options and import/export
// buttons, and hold the read-only box checked and out of the user's reach.
TEST_F(LoginDialog, PoliciesDisableOptionsImportExportAndTheReadOnlyBox)
{
    options->Set(QStringLiteral("NoOptions"), QStringLiteral("1"));
    options->Set(QStringLiteral("limit"), QStringLiteral("1"));
    options->Set(QStringLiteral("ReadOnly"), QStringLiteral("1"));
    TLoginItem *item = addProfile(QStringLiteral("p"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/p.db"));
    TKeyfoldFormEx &form = openDialog();
    EXPECT_FALSE(form.OptionsButton->isEnabled());
    EXPECT_FALSE(form.LoadSaveButton->isEnabled());
    EXPECT_TRUE(form.ReadOnlyCheckbox->isChecked());
    EXPECT_FALSE(form.ReadOnlyCheckbox->isEnabled());
    form.ShowLoginItem(item);   // a profile without read-only leaves the box
    EXPECT_TRUE(form.ReadOnlyCheckbox->isChecked());
}

// An exported list that holds a saved password says who can read it; one
// without passwords says nothing.
TEST_F(LoginDialog, ExportOfSavedPasswordsSaysWhoCanReadThem)
{
    const QString dir = OLTest::makeTempDir();
    TLoginItem *item = addProfile(QStringLiteral("p"), QStringLiteral("SQLite"), QStringLiteral("u"), QStringLiteral("/p.db"));
    TKeyfoldFormEx &form = openDialog();
    // The export action sits in a submenu, so the entry is looked up first and its own menu is
    // then searched.
    QMenu *listIO = entry(form.LoadSaveButton->menu(), QStringLiteral("Login List Import/Export"))->menu();
    QAction *exportList = entry(listIO, QStringLiteral("Export Login List to File..."));
    ASSERT_NE(exportList, nullptr);
    {
        // This local object hides the fixture's one of the same name. It has an answer for the
        // file dialog and none for a message, since a list without passwords should not bring one
        // up.
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(dir + QStringLiteral("/plain.csv"));
        exportList->trigger();
    }
    // The password is the one thing that differs between the two exports, so the message in the
    // second can come from nothing else.
    item->SetPassword(QStringLiteral("pw"));
    list().SaveModifiedItem(item->KeyName(), item);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(dir + QStringLiteral("/withpw.csv"));
        dialogs.AnswerMessage(mrOk, QStringLiteral("The file holds saved passwords: they can be read by anyone who "
                                                   "can read the file.\r\n") + dir + QStringLiteral("/withpw.csv"));
        exportList->trigger();
    }
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/withpw.csv")));
}

// Both options start out on. They are changed through the options form first and then directly in
// the store, to cover writing as well as reading.
TEST_F(LoginDialog, OptionsAreWrittenToTheCommonKeyAndReadOnEveryShow)
{
    TKeyfoldFormEx &form = openDialog();
    EXPECT_TRUE(form.LoginOptions.AllowPasswordSaving);
    EXPECT_TRUE(form.LoginOptions.AutoAddLogins);
    OLTest::WhenModal([](QWidget *w) {
        auto *options = qobject_cast<TKeyfoldOptionsForm *>(w);
        ASSERT_NE(options, nullptr);
        options->FocusUsername->setChecked(true);
        options->AutoAddLogins->setChecked(false);
        options->AllowPasswordSaving->setChecked(false);
        options->OkButton->click();
    });
    form.ShowOptions();
    EXPECT_EQ(readCommon(QStringLiteral("Options"), QStringLiteral("SetFocusToUsername")), "1");
    EXPECT_EQ(readCommon(QStringLiteral("Options"), QStringLiteral("AutoAddLogins")), "0");
    EXPECT_EQ(readCommon(QStringLiteral("Options"), QStringLiteral("AllowPasswordSaving")), "0");
    // The list has its own switch for saving passwords, which must follow the option at once.
    EXPECT_FALSE(list().UserPasswordSaving);

    // Changed behind the open dialog's back: it still holds the value 0 from the options form, so
    // seeing 1 after the next show proves that the options were read again.
    commonStorage()->WriteString(kCommonKey + QStringLiteral("\\Options"), QStringLiteral("AutoAddLogins"),
                                 QStringLiteral("1"));
    form.hide();
    form.show();
    // Qt gives the keyboard focus to widgets of the active window, so the form is activated and
    // pending events are handled before the focus is checked. The user name gets it because that
    // option was ticked above.
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.LoginOptions.AutoAddLogins);
    EXPECT_TRUE(form.UserName->hasFocus());
}

} // namespace
