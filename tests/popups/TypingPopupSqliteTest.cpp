// The completion popup in a shown SQL editor on a SQLite file: the delay,
// the lists after a dot, filtering and accepting from the keyboard.
#include "tests/popups/PopupFixture.h"

#include <QToolButton>

namespace {

// Exercises the completion popup from the keyboard against a real SQLite session. SetUp creates
// three tables, one with a name that needs quotes, and a view, so the table list has four entries.
// A typical test puts a line in the editor, sends the key that makes a request, waits with settle
// until no request is pending, and then compares the popup's list, its selection and the editor's
// text. Keys go to the editor even while the popup is open, so narrowing, moving and accepting
// depend on the editor side passing them on.
class TypingPopupSqlite : public PopupFixture
{
protected:
    void SetUp() override
    {
        PopupFixture::SetUp();
        profile = addProfile(QStringLiteral("Lite"), QStringLiteral("SQLite"),
                             QDir(dir).filePath(QStringLiteral("popup.db")));
        login();
        for (const char *sql : {"create table emp (id int, name text, dept_id int)",
                                "create table dept (id int, dname text)",
                                "create table \"Order Lines\" (line_no int, qty int)",
                                "create view emp_v as select id, name from emp"})
            manager->ZConn().executeDirect(QString::fromLatin1(sql));
        // The statements ran directly on the connection, so the schema is refreshed before the
        // first popup reads its names.
        manager->RefreshCurrentSchema();
    }

    // Kept apart from SetUp because tests call it again: to reconnect after a logout, and to see
    // what a new login makes the popup forget.
    void login()
    {
        manager->Login(profile);
        processEvents();
        ASSERT_TRUE(manager->Connected());
        bindAliases(profile);
    }

    QString profile;
};

} // namespace

TEST_F(TypingPopupSqlite, ADotAfterAnAliasListsItsColumnsOnceTheDelayHasPassed)
{
    GetAliasManager()->AddAlias(QStringLiteral("e"), QStringLiteral("emp"));
    // Raises the fixture's 30 ms to 300 ms, which leaves time to see the request pending and the
    // popup still closed.
    appOptions->SetOption(QStringLiteral("TypingPopupDelay"), 300);
    setLine(QStringLiteral("select e"));
    type(QStringLiteral("."));
    EXPECT_EQ(trigger->PendingCount(), 1);
    EXPECT_FALSE(IsTypingPopupVisible());   // nothing is asked before the delay
    ASSERT_TRUE(settle());
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Columns"));
    EXPECT_EQ(shown(), (QStringList{"id", "name", "dept_id"}));
    EXPECT_EQ(popup()->ObjectStatusPane()->text(), QStringLiteral("emp"));

    // Typing narrows (prefix, then contents); Backspace widens again.
    type(QStringLiteral("d"));
    EXPECT_EQ(shown(), (QStringList{"dept_id"}));
    // The filter is now "dn", which no column holds, yet the popup stays open with an empty list
    // so that Backspace can bring entries back.
    type(QStringLiteral("n"));
    EXPECT_TRUE(shown().isEmpty());
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown(), (QStringList{"dept_id"}));
    // Removes the last filter letter but not the dot, so all three columns return and the popup
    // stays.
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown().size(), 3);
    EXPECT_EQ(text(), QStringLiteral("select e."));
    type(QStringLiteral("am"));
    EXPECT_EQ(shown(), (QStringList{"name"}));   // no prefix match: contents
    key(Qt::Key_Return);
    EXPECT_FALSE(IsTypingPopupVisible());
    EXPECT_EQ(text(), QStringLiteral("select e.name"));
}

TEST_F(TypingPopupSqlite, MovingTheCaretDuringTheDelayOpensNothing)
{
    appOptions->SetOption(QStringLiteral("TypingPopupDelay"), 200);
    setLine(QStringLiteral("select emp"));
    type(QStringLiteral("."));
    // The caret leaves the place the request was made for before the 200 ms are over, so the
    // request ends without a popup.
    key(Qt::Key_Left);
    EXPECT_FALSE(settle());

    // The focus moved to another window while the delay ran.
    QWidget other;
    other.show();
    setLine(QStringLiteral("select emp"));
    type(QStringLiteral("."));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(settle());
}

TEST_F(TypingPopupSqlite, ItsEdgesResizeItWithinItsLimits)
{
    struct Case
    {
        const char *name;
        QPoint press, by;
        QRect expected;   // relative to where it started
    };
    // The form starts 250 wide and 260 high, and the drag is added to the pulled edge. 250 + 400
    // stops at the widest, 500, and 250 - 400 at the narrowest, 192. Pulling the left edge by 30
    // moves it to 30 and leaves 220. Pulling the top by -300 would give 560, but the height stops
    // at 400, so the top moves by -140 and the bottom stays where it was.
    const Case cases[] = {
        {"right edge", {248, 100}, {400, 0}, {0, 0, 500, 260}},
        {"right edge inwards", {248, 100}, {-400, 0}, {0, 0, 192, 260}},
        {"bottom edge", {100, 258}, {0, 30}, {0, 0, 250, 290}},
        {"bottom right corner", {248, 258}, {500, 500}, {0, 0, 500, 400}},
        {"left edge", {1, 100}, {30, 0}, {30, 0, 220, 260}},
        {"top edge", {100, 1}, {0, -300}, {0, -140, 250, 400}},
    };
    TTypingPopupForm *p = popup();
    p->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same rectangle; otherwise the sizes would build on the case
        // before.
        p->setGeometry(100, 300, 250, 260);
        QTest::mousePress(p, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(p, c.press + c.by);
        QTest::mouseRelease(p, Qt::LeftButton, {}, c.press + c.by);
        EXPECT_EQ(p->geometry(), c.expected.translated(100, 300));
    }
}

TEST_F(TypingPopupSqlite, RequestsThatMustNotOpen)
{
    struct Case
    {
        const char *name;
        const char *line;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"option off", "select emp", [&] { appOptions->SetOption(QStringLiteral("UseTypingPopup"), false); }},
        {"builder suppressed", "select emp", [&] { appOptions->SetOption(QStringLiteral("NoBuilder"), true, true); }},
        {"read-only editor", "select emp", [&] { editor->SetReadOnly(true); }},
        {"inside a string", "select 'emp", [] {}},
        {"inside a comment", "select -- emp", [] {}},
        {"after a number", "select 1", [] {}},
        {"after a dotted name", "select main.emp", [] {}},
        {"no session", "select emp", [&] { manager->Logout(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier case arranged, so that each one is blocked by its own cause and
        // not by a leftover setting or a missing session.
        appOptions->SetOption(QStringLiteral("UseTypingPopup"), true);
        appOptions->SetOption(QStringLiteral("NoBuilder"), false, true);
        editor->SetReadOnly(false);
        if (!manager->Connected())
            login();
        setLine(QString::fromLatin1(c.line));
        // Runs after the line is set and before the dot, so the condition holds when the request
        // is made.
        c.arrange();
        type(QStringLiteral("."));
        EXPECT_FALSE(settle());
    }
}

TEST_F(TypingPopupSqlite, AnUnknownWordBecomesATemporaryAliasOfTheTableChosenWithRight)
{
    setLine(QStringLiteral("select x"));
    type(QStringLiteral("."));
    ASSERT_TRUE(settle());
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Tables"));
    EXPECT_EQ(shown(), (QStringList{"\"Order Lines\"", "dept", "emp", "emp_v  -- {view}"}));
    // The selection starts on the first entry, the quoted name; two steps down reach "emp", and
    // Right opens its columns.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Columns"));
    EXPECT_EQ(shown(), (QStringList{"id", "name", "dept_id"}));
    // One step from "id" to "name". Accepting adds just the column, since "x." is already in the
    // text.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select x.name"));
    EXPECT_EQ(GetAliasManager()->GetObjectFromAlias(QStringLiteral("x")), QStringLiteral("emp"));

    // The last dot makes a new request, and "x" now resolves through the temporary alias, so the
    // columns come up directly instead of the tables.
    type(QStringLiteral(", x."));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), (QStringList{"id", "name", "dept_id"}));

    // Left goes back to the tables; a quoted name keeps its quotes.
    key(Qt::Key_Left);
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Tables"));
    EXPECT_EQ(selected(), (QStringList{"emp"}));   // the table it came from
    // Home selects the first entry, "Order Lines" in quotes, and Right must find its columns by
    // that quoted name.
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), (QStringList{"line_no", "qty"}));
}

TEST_F(TypingPopupSqlite, CommaAcceptsAndFollowsAndDotAcceptsAndOpensTheNextList)
{
    setLine(QStringLiteral("select "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(popup()->ListTypeButton()->text(), QStringLiteral("Tables"));
    type(QStringLiteral("de"));
    EXPECT_EQ(shown(), (QStringList{"dept"}));
    // One key does two things: it accepts "dept", completing the typed "de", and its dot then
    // starts a request for that table's columns.
    type(QStringLiteral("."));
    EXPECT_EQ(text(), QStringLiteral("select dept."));
    ASSERT_TRUE(settle());   // the dot asked for the next popup
    EXPECT_EQ(shown(), (QStringList{"id", "dname"}));
    // "dn" leaves "dname", and the comma accepts it and is itself written after it.
    type(QStringLiteral("dn,"));
    EXPECT_FALSE(IsTypingPopupVisible());
    EXPECT_EQ(text(), QStringLiteral("select dept.dname,"));
}

TEST_F(TypingPopupSqlite, SeveralColumnsAreJoinedAfterTheContextWord)
{
    GetAliasManager()->AddAlias(QStringLiteral("e"), QStringLiteral("emp"));
    setLine(QStringLiteral("select e"));
    type(QStringLiteral("."));
    ASSERT_TRUE(settle());
    popup()->PopupVTree()->selectAll();
    // The first column follows the "e." already typed; the other two get the "e." written before
    // them.
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select e.id, e.name, e.dept_id"));
}

TEST_F(TypingPopupSqlite, KeyboardRequestSelectsTheWordAndPreselectsItsTable)
{
    setLine(QStringLiteral("select * from em where 1 = 1"));
    // "select * from " takes 14 columns, so "e" is column 15 and 16 lies between the two letters
    // of "em".
    editor->SetCaretXY(TBufferCoord{16, 1});   // inside "em"
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(editor->SelText(), QStringLiteral("em"));
    EXPECT_EQ(selected(), (QStringList{"emp"}));
    // Moves from the preselected "emp" to "emp_v"; Tab then accepts it in place of the selected
    // word, and the rest of the line stays.
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_FALSE(IsTypingPopupVisible());
    EXPECT_TRUE(text().startsWith(QStringLiteral("select * from emp_v"))) << text().toStdString();
    EXPECT_TRUE(text().endsWith(QStringLiteral(" where 1 = 1"))) << text().toStdString();
}

TEST_F(TypingPopupSqlite, EscapeBackspaceAndClicksHideIt)
{
    setLine(QStringLiteral("select emp"));
    type(QStringLiteral("."));
    ASSERT_TRUE(settle());
    key(Qt::Key_Escape);
    EXPECT_FALSE(IsTypingPopupVisible());

    setLine(QStringLiteral("select emp"));
    type(QStringLiteral("."));
    ASSERT_TRUE(settle());
    // A filter letter comes first so that the two Backspaces differ: one takes back the letter and
    // keeps the popup, the next deletes the dot that opened it and closes it.
    type(QStringLiteral("i"));
    key(Qt::Key_Backspace);
    EXPECT_TRUE(IsTypingPopupVisible());
    key(Qt::Key_Backspace);   // back past where it opened
    EXPECT_FALSE(IsTypingPopupVisible());
    EXPECT_EQ(text(), QStringLiteral("select emp"));

    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    EXPECT_FALSE(IsTypingPopupVisible());
}

TEST_F(TypingPopupSqlite, OtherListsAndANewLogin)
{
    setLine(QStringLiteral("select "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    // Changes the list of the popup that is already open, without a new request or delay.
    ASSERT_TRUE(popup()->SetListType(pltKeywords));
    EXPECT_EQ(shown().size(), 64);
    EXPECT_EQ(shown().front(), QStringLiteral("ADD"));
    type(QStringLiteral("wh"));
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select WHERE"));

    appOptions->SetOption(QStringLiteral("KeywordCasePastes"), QStringLiteral("Lowercase"));
    // The keyword list is set again after the option has changed, which loads it in the new case.
    ASSERT_TRUE(popup()->SetListType(pltKeywords));
    EXPECT_EQ(shown().front(), QStringLiteral("add"));
    EXPECT_TRUE(popup()->SetListType(pltCatalogs));
    EXPECT_TRUE(popup()->SetListType(pltStoredProcedures));   // SQLite has none
    EXPECT_TRUE(shown().isEmpty());

    // The last table is remembered until the next login.
    setLine(QStringLiteral("select * from "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    // The keyword accepted earlier does not count as a last table, so the first entry is selected
    // here.
    EXPECT_EQ(selected(), (QStringList{"\"Order Lines\""}));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("select * from emp"));
    setLine(QStringLiteral("select * from "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(selected(), (QStringList{"emp"}));
    key(Qt::Key_Escape);
    // A second login with the same profile is enough to drop the remembered "emp"; the selection
    // falls back to the first entry.
    login();
    setLine(QStringLiteral("select * from "));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(settle());
    EXPECT_EQ(selected(), (QStringList{"\"Order Lines\""}));
}

TEST_F(TypingPopupSqlite, TheArgumentPopupIsPlacedUnderTheOpenParenthesisButNotShown)
{
    setLine(QStringLiteral("select max(a, (b) "));
    key(Qt::Key_Space, Qt::ShiftModifier | Qt::ControlModifier);
    // The result is ignored: the call just lets the pending request finish, and the popup form is
    // then expected to exist but stay hidden.
    settle();
    ASSERT_TRUE(ArgPopupFormExists());
    TArgPopupForm *arg = GetArgPopupForm();
    // "select " fills columns 1 to 7 and "max" 8 to 10, so its parenthesis is at 11. The one
    // before "b" is closed again and is passed over.
    EXPECT_EQ(arg->BeginParenPos, 11);
    EXPECT_EQ(arg->EditorLine, 1);
    EXPECT_FALSE(IsArgPopupVisible());

    // Once shown, its keys: Right at the line end hides it, ")" too.
    arg->SetSourceItemsList({QStringLiteral("x"), QStringLiteral("y")});
    arg->show();
    arg->SelectNext();
    arg->SelectNext();
    EXPECT_EQ(arg->GetSelectedText(), QStringLiteral("y"));
    key(Qt::Key_Right);
    EXPECT_FALSE(IsArgPopupVisible());
    arg->show();
    type(QStringLiteral(")"));
    EXPECT_FALSE(IsArgPopupVisible());
}
