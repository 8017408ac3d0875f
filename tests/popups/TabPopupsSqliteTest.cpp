// A query tab's completion popup is the program's shared window, reading the
// session's names from a SQLite file.
#include "tests/popups/PopupFixture.h"

#include "querytab/TabFrm.h"
#include "querytab/TabPopupWindows.h"

#include <QToolButton>

namespace {

// Drives completion from inside a real query tab instead of the base fixture's bare editor. SetUp
// installs a program-wide option handler, logs in to a SQLite file holding the table emp with the
// alias e, and only then builds and activates the tab. Keys sent to the tab's ScriptText start
// delayed requests, settleTab waits for them, and the results are read from the same popup form
// the base helpers use.
class TabPopupsSqlite : public PopupFixture
{
protected:
    void SetUp() override
    {
        PopupFixture::SetUp();
        // The base fixture hands its own handler straight to its manager and trigger. This second
        // one, with the same settings, goes in as the program's handler before the tab is made,
        // and the one it replaces is kept for TearDown.
        auto options = std::make_unique<TAppOptionHandler>(storage, kAppKey, QStringLiteral("Options"));
        options->SetupOptions();
        options->SetOption(QStringLiteral("UseTypingPopup"), true);
        options->SetOption(QStringLiteral("TypingPopupDelay"), 30);
        previousOptions = SetAppOptionHandler(std::move(options));

        const QString profile = addProfile(QStringLiteral("Lite"), QStringLiteral("SQLite"),
                                           QDir(dir).filePath(QStringLiteral("tab.db")));
        manager->Login(profile);
        processEvents();
        ASSERT_TRUE(manager->Connected());
        bindAliases(profile);
        manager->ZConn().executeDirect(QStringLiteral("create table emp (id int, name text, dept_id int)"));
        // The table is created directly on the connection after the login, so the schema is
        // refreshed before names are asked for.
        manager->RefreshCurrentSchema();
        GetAliasManager()->AddAlias(QStringLiteral("e"), QStringLiteral("emp"));

        tab = std::make_unique<TTabForm>(nullptr);
        tab->resize(800, 600);
        tab->TabInitialize();
        tab->show();
        tab->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
        tab->ScriptText->setFocus();
    }

    void TearDown() override
    {
        // The tab goes first, while the option handler it was made under and the popup forms still
        // exist; the base TearDown destroys those forms.
        tab.reset();
        SetAppOptionHandler(std::move(previousOptions));
        PopupFixture::TearDown();
    }

    void typeInTab(const QString &text) { QTest::keyClicks(tab->ScriptText, text); }
    void keyInTab(Qt::Key k) { QTest::keyClick(tab->ScriptText, k); }

    bool settleTab()
    {
        QElapsedTimer timer;
        timer.start();
        // Watches the tab's own counter, not the base trigger's. After ten seconds the wait gives
        // up, so false can also mean a request that is still pending.
        while (tab->PendingPopupActivations() > 0 && timer.elapsed() < 10000)
            QTest::qWait(5);
        QApplication::processEvents();
        return IsTypingPopupVisible();
    }

    std::unique_ptr<TAppOptionHandler> previousOptions;
    std::unique_ptr<TTabForm> tab;
};

} // namespace

TEST_F(TabPopupsSqlite, ATabShowsTheSharedCompletionPopupAndTakesItsChoice)
{
    ASSERT_EQ(tab->Popups, ProgramTabPopups());
    tab->ScriptText->SetText(QStringLiteral("select e"));
    // Columns count from 1: "select e" has 8 characters, so 9 is just behind the last one.
    tab->ScriptText->SetCaretXY({9, 1});
    typeInTab(QStringLiteral("."));
    EXPECT_EQ(tab->PendingPopupActivations(), 1);
    ASSERT_TRUE(settleTab());
    EXPECT_EQ(popup()->CallingEditor(), tab->ScriptText);
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Columns"));
    EXPECT_EQ(shown(), (QStringList{"id", "name", "dept_id"}));
    // Below the caret line, inside the tab's window.
    const QPoint caret = tab->ScriptText->viewport()->mapToGlobal(tab->ScriptText->PointOfCoord({9, 1}));
    EXPECT_GT(popup()->pos().y(), caret.y());

    // The tab passes its keys on: typing narrows, Enter accepts.
    typeInTab(QStringLiteral("d"));
    EXPECT_EQ(shown(), (QStringList{"dept_id"}));
    keyInTab(Qt::Key_Return);
    EXPECT_FALSE(IsTypingPopupVisible());
    EXPECT_EQ(tab->ScriptText->Text(), QStringLiteral("select e.dept_id"));

    // Ctrl+Space on a word opens the tables.
    tab->ScriptText->SetText(QStringLiteral("select * from em"));
    tab->ScriptText->SetCaretXY({17, 1});
    QTest::keyClick(tab->ScriptText, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settleTab());
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Tables"));
    EXPECT_TRUE(shown().contains(QStringLiteral("emp")));
    keyInTab(Qt::Key_Escape);
    EXPECT_FALSE(IsTypingPopupVisible());
}

TEST_F(TabPopupsSqlite, PopupWindowsThatWereNeverMadeCountAsHidden)
{
    // The base SetUp has already made the typing popup by giving it a source, so both forms are
    // destroyed to get the state under test.
    DestroyTypingPopupForm();
    DestroyArgPopupForm();
    TTabPopupWindows popups;
    EXPECT_FALSE(popups.IsVisible(TTabPopupKind::Typing));
    EXPECT_FALSE(popups.IsVisible(TTabPopupKind::Arg));
    popups.Hide(TTabPopupKind::Typing, QStringLiteral("test"));
    popups.Hide(TTabPopupKind::Arg, QStringLiteral("test"));
    // Asking for visibility and hiding must not create a form as a side effect.
    EXPECT_FALSE(TypingPopupFormExists());
    EXPECT_FALSE(ArgPopupFormExists());
}
