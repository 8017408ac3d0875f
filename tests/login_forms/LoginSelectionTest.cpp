// The login dialog's fields and the log-on follow the highlighted row of the
// list, whichever way the row was reached (mouse, keys, type-ahead, the
// first show), in the set-up of each program: the dialog opens through the
// connection manager's login, and the session logs on to real SQLite files.
#include "tests/login_forms/LoginFormsFixture.h"

#include "db/access/ZConnection.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/LoginTreeManager.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

class LoginSelection : public LoginFormsFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    LoginSelection() { programDisplayName = QString::fromUtf8(GetParam()); }

    void SetUp() override
    {
        LoginFormsFixture::SetUp();
        dir = OLTest::makeTempDir();
        // Names, users and files all differ, so any mix-up shows.
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                                    QStringLiteral("delta")}) {
            TLoginItem *item = addProfile(name, QStringLiteral("SQLite"), QStringLiteral("user_") + name,
                                          QDir(dir).filePath(name + QStringLiteral(".db")));
            item->AutoCommit = false;
            list().SaveModifiedItem(item->KeyName(), item);
        }
        list().SortColumn = viKeyName;
        list().SortEx();
    }

    // The dialog the login opened (kept by the program from one login to the next).
    TKeyfoldFormEx &form() { return *shown; }
    QTreeView *tree() { return form().LoginListTree; }

    int rowOf(const QString &name) { return list().GetIndexOfLoginItem(name); }

    void clickRow(const QString &name)
    {
        const QModelIndex index = FindNodeByIndex(tree(), rowOf(name));
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
    }

    // The profile the list highlights, the one the dialog's fields show and
    // the one it would log on to must be one and the same.
    void expectShown(const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(GetSelectedIndexes(tree()), QList<int>{rowOf(name)});
        ASSERT_NE(form().CurrentLoginItem, nullptr);
        EXPECT_EQ(form().CurrentLoginItem->KeyName(), name);
        EXPECT_EQ(form().UserName->text(), QStringLiteral("user_") + name);
        EXPECT_EQ(form().Database->text(), QDir(dir).filePath(name + QStringLiteral(".db")));
    }

    // Opens the dialog as the program's login does, lets `act` use it (it
    // closes it with Login), and returns what the session logged on to.
    QString logOnThroughTheDialog(const std::function<void()> &act)
    {
        bool ran = false;
        OLTest::WhenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<TKeyfoldFormEx *>(w);
            ASSERT_NE(dialog, nullptr);
            shown = dialog;
            QApplication::setActiveWindow(dialog);   // as a window manager would
            ran = true;
            act();
        });
        manager->Login(QString());
        EXPECT_TRUE(ran);
        if (!manager->Connected())
            return QStringLiteral("<not connected>");
        // The program's rule for auto-commit went with the profile.
        EXPECT_EQ(manager->ZConn().autoCommit(), programDisplayName.startsWith(QLatin1String("Tranvex")));
        return manager->ZConn().database();
    }

    QString fileOf(const QString &name) const { return QDir(dir).filePath(name + QStringLiteral(".db")); }

    QString dir;
    TKeyfoldFormEx *shown = nullptr;
};

TEST_P(LoginSelection, MouseClicksShowTheClickedProfileAndLoginUsesIt)
{
    const QString database = logOnThroughTheDialog([&] {
        for (const QString &name : {QStringLiteral("charlie"), QStringLiteral("alpha"), QStringLiteral("delta"),
                                    QStringLiteral("bravo")}) {
            clickRow(name);
            expectShown(name);
        }
        QTest::mouseClick(form().LoginButton, Qt::LeftButton);
    });
    EXPECT_EQ(database, fileOf(QStringLiteral("bravo")));
}

TEST_P(LoginSelection, KeysAndTypeAheadShowTheHighlightedProfileAndEnterLogsOnToIt)
{
    struct Step
    {
        std::function<void()> act;
        QString shown;
    };
    const std::vector<Step> steps = {
        {[&] { clickRow(QStringLiteral("alpha")); }, QStringLiteral("alpha")},
        {[&] { QTest::keyClick(tree(), Qt::Key_Down); }, QStringLiteral("bravo")},
        {[&] { QTest::keyClick(tree(), Qt::Key_End); }, QStringLiteral("delta")},
        {[&] { QTest::keyClick(tree(), Qt::Key_Up); }, QStringLiteral("charlie")},
        {[&] { QTest::keyClick(tree(), Qt::Key_Home); }, QStringLiteral("alpha")},
        {[&] { QTest::keyClicks(tree(), QStringLiteral("del")); }, QStringLiteral("delta")},
        {[&] {
             QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new type-ahead word
             QTest::keyClicks(tree(), QStringLiteral("br"));
         },
         QStringLiteral("bravo")},
    };
    const QString database = logOnThroughTheDialog([&] {
        tree()->setFocus();
        for (const Step &step : steps) {
            step.act();
            expectShown(step.shown);
        }
        QTest::keyClick(tree(), Qt::Key_Return);
    });
    EXPECT_EQ(database, fileOf(QStringLiteral("bravo")));
}

TEST_P(LoginSelection, FirstShowHighlightsTheLastLoginAndAClickThenMovesBoth)
{
    // Logged on to charlie before: the dialog opens on it.
    TLoginItem last;
    last.SetAsString(list().GetLoginItem(QStringLiteral("charlie"))->AsString());
    app->WriteString(QStringLiteral("Login"), QStringLiteral("LastLogin"), last.AsString());

    QString databaseShownFirst;
    const QString database = logOnThroughTheDialog([&] {
        EXPECT_EQ(GetSelectedIndexes(tree()), QList<int>{rowOf(QStringLiteral("charlie"))});
        databaseShownFirst = form().Database->text();
        clickRow(QStringLiteral("alpha"));
        expectShown(QStringLiteral("alpha"));
        clickRow(QStringLiteral("charlie"));
        expectShown(QStringLiteral("charlie"));
        QTest::mouseClick(form().LoginButton, Qt::LeftButton);
    });
    EXPECT_EQ(databaseShownFirst, fileOf(QStringLiteral("charlie")));
    EXPECT_EQ(database, fileOf(QStringLiteral("charlie")));

    // The dialog is kept for the next login: it opens on the row just used.
    const QString again = logOnThroughTheDialog([&] {
        expectShown(QStringLiteral("charlie"));
        clickRow(QStringLiteral("delta"));
        expectShown(QStringLiteral("delta"));
        QTest::mouseClick(form().LoginButton, Qt::LeftButton);
    });
    EXPECT_EQ(again, fileOf(QStringLiteral("delta")));
}

TEST_P(LoginSelection, FirstShowWithoutALastLoginLogsOnToNoRowThatIsNotHighlighted)
{
    const QString database = logOnThroughTheDialog([&] {
        // Tabbing into the list gives it a current row, not a highlighted one:
        // the typed login stays what Login uses.
        QTest::keyClicks(form().UserName, QStringLiteral("someone"));
        QTest::keyClicks(form().Database->Edit(), fileOf(QStringLiteral("typed")));
        tree()->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(GetSelectedIndexes(tree()).isEmpty());
        EXPECT_EQ(form().CurrentLoginItem, nullptr);
        EXPECT_EQ(form().Database->text(), fileOf(QStringLiteral("typed")));
        // Space highlights that row, and the fields follow it.
        QTest::keyClick(tree(), Qt::Key_Space);
        expectShown(QStringLiteral("alpha"));
        QTest::keyClick(tree(), Qt::Key_Return);
    });
    EXPECT_EQ(database, fileOf(QStringLiteral("alpha")));
}

TEST_P(LoginSelection, TypingInAFieldLeavesNoProfileHighlighted)
{
    const QString database = logOnThroughTheDialog([&] {
        clickRow(QStringLiteral("bravo"));
        expectShown(QStringLiteral("bravo"));
        // The typed login is no profile of the list: no row stays marked.
        QLineEdit *edit = form().Database->Edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, fileOf(QStringLiteral("typed")));
        EXPECT_EQ(form().CurrentLoginItem, nullptr);
        EXPECT_TRUE(GetSelectedIndexes(tree()).isEmpty());
        QTest::mouseClick(form().LoginButton, Qt::LeftButton);
    });
    EXPECT_EQ(database, fileOf(QStringLiteral("typed")));
}

TEST_P(LoginSelection, APasswordTheProfileCannotStoreLogsOnAndLeavesTheStoredOne)
{
    TLoginItem *bravo = list().GetLoginItem(QStringLiteral("bravo"));
    bravo->SetPassword(QStringLiteral("stored"));
    list().SaveModifiedItem(bravo->KeyName(), bravo);
    // Outside Windows-1252, which the stored form holds.
    const QString typed = QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C \u0142");
    const QString database = logOnThroughTheDialog([&] {
        clickRow(QStringLiteral("bravo"));
        form().Password->setText(typed);
        QTest::mouseClick(form().LoginButton, Qt::LeftButton);
    });
    EXPECT_EQ(database, fileOf(QStringLiteral("bravo")));
    EXPECT_EQ(manager->LoginItem().Password(), typed);
    // Remembered where it can be: the profile keeps its password, the last
    // login is stored without one.
    EXPECT_EQ(storedList()->GetLoginItem(QStringLiteral("bravo"))->Password(), QStringLiteral("stored"));
    TLoginItem last;
    last.SetAsString(readProgram(QStringLiteral("LastLogin")));
    EXPECT_EQ(last.KeyName(), QStringLiteral("bravo"));
    EXPECT_EQ(last.EncryptedPassword(), QString());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LoginSelection, ::testing::Values("Skarvel2", "TranvexVuntal2"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

} // namespace
