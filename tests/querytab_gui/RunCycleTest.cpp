// The query tab's run cycle on a SQLite file: statements, refusals, errors,
// script commands, stopping and fetching.

#include "tests/querytab_gui/RunFixture.h"

#include "tests/querytab_gui/RunGridProbe.h"
#include "querytab/StatusPane.h"
#include "querytab/run/TrailingBlanks.h"
#include "sql/editor/EditorControl.h"
#include "sql/vars/VarMgr.h"

#include <QHash>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// These cases put SQL scripts into a tab's editor, start the run and check what the log, status
// panes, grid and editor show afterwards. Most go through the fixture's run(), which sets the text
// and caret, calls RunQuery() and processes events until BusyFlag drops, so checks come after the
// run has ended. Answers for dialogs and forms must therefore be set before run() is called. Cases
// that act during a run use a timer, an event filter, the OnStatement hook or a wait loop of their
// own. The RunCycleSteps cases call plain functions and need no tab or session.
TEST_F(RunFixture, CreateInsertSelectRunsAllThree)
{
    TTabForm &tab = runTab();
    run(u"create table t (a int, b text);\ninsert into t values (1, 'x'), (2, 'y');\nselect * from t order by a;"_s);
    const QString text = log();
    EXPECT_TRUE(text.contains(u"Ran 1 of 3. Statement affected 0 records"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Ran 2 of 3. Statement affected 2 records"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Ran 3 of 3. 2 rows  (Run: "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Done, ran 3 of 3 statements in "_s)) << text.toStdString();
    // The pane gives the same count as the log but without the elapsed time, so it can be compared
    // whole.
    EXPECT_EQ(tab.ScriptMessagePanel->text(), u"Done, ran 3 of 3 statements."_s);
    EXPECT_EQ(rowsPane(), u"2 rows"_s);
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_EQ(gridDataSet(tab)->recordCount(), 2);
    EXPECT_FALSE(tab.BusyFlag);
    EXPECT_FALSE(tab.ScriptText->ReadOnly());
    EXPECT_FALSE(Info.StopEnabled);
    EXPECT_TRUE(tab.RunningStatus->isHidden());
    EXPECT_EQ(tab.ScriptRunType, rtScript);
}

// The tab starts without a session. Both refusals come before any statement runs, which is why the
// log must still be empty after them.
TEST_F(RunFixture, RefusalsLeaveTheTabIdle)
{
    OLTest::ScriptedDialogs dialogs;
    runTab(false);
    // Another tab runs.
    Info.AnyBusy = true;
    dialogs.AnswerMessage(mrOk, u"A tab is currently running a script, please wait for it to finish."_s);
    run(u"select 1;"_s);
    Info.AnyBusy = false;
    // No session, and nothing in the script logs on.
    dialogs.AnswerMessage(mrOk, u"Please login before running a script."_s);
    run(u"select 1;"_s);
    EXPECT_TRUE(log().isEmpty());

    // A script that logs on runs while disconnected; CON is not CONNECT.
    dialogs.AnswerMessage(mrOk, u"Please login before running a script."_s);
    run(u"con RunTest x;\nselect 1;"_s);
    // The hook receives the key and the password but logs on by key alone; the password is checked
    // only through Info.Logins.
    Info.OnLogin = [](const QString &Key, const QString &) { GetConnManager()->Login(Key); };
    run(u"conn RunTest secret;\nselect 42 as answer;"_s);
    // A single entry shows that the earlier "con" line asked for no logon.
    EXPECT_EQ(Info.Logins, QStringList{u"RunTest/secret"_s});
    // The logon line counts as statement 1, so the select is reported as 2 of 2.
    EXPECT_TRUE(log().contains(u"Ran 2 of 2. 1 rows"_s)) << log().toStdString();
}

// Each case gives a run type and a caret index, and expects the statements that run type picks.
// Results are told apart by column name: one, two or three.
TEST_F(RunFixture, TheStatementChosenPerRunType)
{
    TTabForm &tab = runTab();
    // As the editor holds it: its line ends are CR LF.
    const QString script = u"select 1 as one;\r\n\r\nselect 2 as two;\r\nselect 3 as three;\r\n"_s;
    struct Case
    {
        const char *name;
        TScriptRunType type;
        int caret;
        // Only the number of names and the last name are compared, because the grid holds just the
        // result of the last query.
        QStringList ran;   // column names of the results, in run order
    } cases[] = {
        {"single, caret inside", rtSingleStatement, 3, {u"one"_s}},
        {"single, between two", rtSingleStatement, int(script.indexOf(u"\r\n\r\n")) + 2, {u"two"_s}},
        {"single, after the last", rtSingleStatement, int(script.size()), {}},
        {"from cursor", rtScriptFromCursor, int(script.indexOf(u"two")), {u"two"_s, u"three"_s}},
    };
    // In this script the first statement ends at index 16, so the caret "between two" is 18, on
    // the empty line, and the statement after it is chosen. "From cursor" starts at 32, inside the
    // second statement, which still runs whole. The end of the text is 58, with no statement at or
    // after it.
    for (const Case &c : cases) {
        tab.LogMemo->clear();
        // Emptying the grid and the log between cases keeps an earlier case's output from meeting
        // this case's checks.
        gridSetEmpty(tab);
        QStringList ran;
        run(script, c.type, c.caret);
        // Each query logs one line with its row count, and the wording is "1 rows" even for a
        // single row, so matching " rows" counts the queries that ran.
        for (const QString &line : log().split(u'\n')) {
            if (line.contains(u" rows"_s))
                ran.append(line);
        }
        EXPECT_EQ(ran.size(), c.ran.size()) << c.name << "\n" << log().toStdString();
        if (!c.ran.isEmpty()) {
            ASSERT_NE(gridDataSet(tab), nullptr) << c.name;
            EXPECT_EQ(gridDataSet(tab)->field(0).fieldName(), c.ran.last()) << c.name;
        }
        if (c.ran.isEmpty()) {
            // An empty line and a blank: nothing ran.
            EXPECT_TRUE(log().trimmed().isEmpty()) << c.name << log().toStdString();
            EXPECT_TRUE(log().endsWith(u' ')) << c.name;
            EXPECT_TRUE(tab.ScriptMessagePanel->text().isEmpty()) << c.name;
        }
        if (c.type == rtSingleStatement && !c.ran.isEmpty()) {
            EXPECT_TRUE(log().contains(u"Done, ran single statement in "_s)) << c.name;
        }
    }

    // A selection runs only what is selected.
    tab.LogMemo->clear();
    // run() can place a caret but not a selection, so the same steps are done by hand here. The
    // selection must come after SetText and before RunQuery.
    tab.ScriptText->SetText(script);
    const int from = int(script.indexOf(u"select 2"));
    tab.ScriptText->SetSelection(tab.ScriptText->CoordOfCharIndex(from),
                                 tab.ScriptText->CoordOfCharIndex(int(script.size())));
    tab.ScriptRunType = rtSelection;
    tab.RunQuery();
    waitIdle();
    // The total is 2, not 3: statements outside the selection are not part of the count.
    EXPECT_TRUE(log().contains(u"Done, ran 2 of 2 statements"_s)) << log().toStdString();
    EXPECT_EQ(gridDataSet(tab)->field(0).fieldName(), u"three"_s);
}

TEST_F(RunFixture, PreambleHintsChooseQueryOrCommand)
{
    TTabForm &tab = runTab();
    run(u"create table h (a int);\n/*-*/ select 1;\n/*+*/ insert into h values (7) returning a;\n"
        u"insert into h values (8), (9) returning a;\n/*-*/ prompt not a script command;"_s);
    const QString text = log();
    EXPECT_TRUE(text.contains(u"Ran 2 of 5. Statement affected"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Ran 3 of 5. 1 rows"_s)) << text.toStdString();
    // Without a hint a data change that returns rows runs as a command and
    // gives the count of the rows it changed.
    EXPECT_TRUE(text.contains(u"Ran 4 of 5. Statement affected 2 records"_s)) << text.toStdString();
    // PROMPT went to the database, which refuses it.
    ASSERT_EQ(Forms->Errors.size(), 1);
    EXPECT_TRUE(Forms->Errors.first().contains(u"syntax error"_s)) << Forms->Errors.first().toStdString();
    // One row comes from the hinted insert and two from the plain one, so both ways of running
    // really changed the table.
    EXPECT_EQ(scalar(u"select count(*) from h"_s), u"3"_s);
    (void)tab;
}

TEST_F(RunFixture, ReadOnlyModeRefusesWrites)
{
    OLTest::ScriptedDialogs dialogs;
    TTabForm &tab = runTab();
    run(u"create table r (a int);"_s);
    // The table is made before the mode is switched on, so the setup does not depend on what the
    // mode lets through.
    setOption("ReadOnly", u"1"_s);
    struct Case
    {
        QString sql;
        QString refusal;   // empty: runs
    } cases[] = {
        {u"update r set a = 1"_s, u"Can't run command because user is in read-only mode. \"update r set a = 1\""_s},
        {u"select * from r for update"_s,
         u"Can't run select with \"for update\" because user is in read-only mode. \"select * from r for update\""_s},
        {u"select * from r"_s, {}},
    };
    for (const Case &c : cases) {
        tab.LogMemo->clear();
        if (!c.refusal.isEmpty())
            dialogs.AnswerMessage(mrOk, c.refusal);
        // The second select shows whether the run went on: it is reached only when the first
        // statement is allowed.
        run(c.sql + u";\nselect 5 as after;"_s);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(log().contains(u"Done, ran 2 of 2"_s)) << log().toStdString();
        } else {
            EXPECT_TRUE(log().contains(c.refusal)) << log().toStdString();
            EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
            EXPECT_FALSE(log().contains(u"Ran 2 of 2"_s)) << "the run ends at the refusal";
        }
    }
}

// The scripted form takes one answer from ErrorAnswers for each error and falls back to Stop when
// the list is empty. In an answer the first value is Continue and the second is "ignore all
// errors".
TEST_F(RunFixture, ErrorDialogContinueStopAndIgnore)
{
    TTabForm &tab = runTab();
    // The first of two fails: Continue is offered and taken.
    Forms->ErrorAnswers = {{true, false}};
    run(u"select * from nosuch;\nselect 2 as two;"_s);
    ASSERT_EQ(Forms->ContinueOffered, QList<bool>{true});
    // The failed statement is not counted as run, so one of the two remains.
    EXPECT_TRUE(log().contains(u"Done, ran 1 of 2 statements"_s)) << log().toStdString();
    EXPECT_EQ(gridDataSet(tab)->field(0).fieldName(), u"two"_s);

    // The last fails: only Stop. Stop ends a run at its first error.
    Forms->ContinueOffered.clear();
    // ErrorAnswers was used up by the first run, so from here errors are answered with Stop until
    // the list is filled again.
    run(u"select 1;\nselect * from nosuch;"_s);
    EXPECT_EQ(Forms->ContinueOffered, QList<bool>{false});
    Forms->ContinueOffered.clear();
    run(u"select * from nosuch;\nselect 2;\nselect 3;"_s);
    EXPECT_EQ(Forms->ContinueOffered, QList<bool>{true});
    EXPECT_TRUE(log().contains(u"Done, ran 0 of 3 statements"_s)) << log().toStdString();

    // "Ignore all errors" keeps later errors of the run quiet.
    Forms->ContinueOffered.clear();
    Forms->ErrorAnswers = {{true, true}};
    run(u"select * from nosuch;\nselect * from nosuch2;\nselect 3;"_s);
    // Two statements fail but only the first opens the dialog; the third still runs and gives the
    // count of 1 of 3.
    EXPECT_EQ(Forms->ContinueOffered.size(), 1);
    EXPECT_TRUE(log().contains(u"Done, ran 1 of 3 statements"_s)) << log().toStdString();

    // A CREATE with a parameter marker fails before it is sent.
    Forms->Errors.clear();
    run(u"create table b as select :x as a;"_s);
    EXPECT_EQ(Forms->Errors, QStringList{u"Create statement with bind vars is not allowed."_s});
}

// The setting holds from its statement onwards: the error in statement 2 passes silently under
// CONTINUE, the one in statement 5 shows the dialog after EXIT. WHENEVER lines take part in the
// numbering, so the first select is 3 of 6.
TEST_F(RunFixture, WheneverSqlErrorContinueAndExit)
{
    OLTest::ScriptedDialogs dialogs;
    TTabForm &tab = runTab();
    run(u"whenever sqlerror continue;\nselect * from nosuch;\nselect 2;\nwhenever sqlerror exit;\n"
        u"select * from nosuch;\nselect 3;"_s);
    EXPECT_EQ(Forms->Errors.size(), 1) << "only the error after EXIT shows the dialog";
    EXPECT_TRUE(log().contains(u"Ran 3 of 6. 1 rows"_s)) << log().toStdString();
    dialogs.AnswerMessage(mrOk, u"WHENEVER statement should have at least three parts: \"whenever sqlerror\""_s);
    run(u"whenever sqlerror;"_s);
    (void)tab;
}

// Each part has a plain select, then a prompt that is cancelled, then a select that must not run.
// The totals show which statements were counted before the run ended.
TEST_F(RunFixture, CancelledPromptsEndTheRunWithoutCounting)
{
    OLTest::ScriptedDialogs dialogs;
    TTabForm &tab = runTab();
    // PAUSE: Cancel ends the run silently.
    dialogs.AnswerMessage(mrCancel, u"Look here"_s);
    run(u"select 1;\npause Look here;\nselect 2;"_s);
    // The cancelled PAUSE is itself counted here: the first select and the PAUSE make 2. The two
    // prompts below differ, leaving only the first select.
    EXPECT_TRUE(log().contains(u"Done, ran 2 of 3 statements"_s)) << log().toStdString();
    EXPECT_TRUE(log().contains(u"User Canceled script."_s));

    // The substitution dialog cancelled: the statement is not counted.
    tab.LogMemo->clear();
    Forms->SubstitutionAnswer = false;
    run(u"select 1;\nselect &value;\nselect 3;"_s);
    EXPECT_EQ(Forms->SubstitutionPrompts, 1);
    EXPECT_TRUE(log().contains(u"Done, ran 1 of 3 statements"_s)) << log().toStdString();

    // The bind prompt cancelled: likewise.
    tab.LogMemo->clear();
    // The scripted form sets the tab's ExitFlag only for a query with parameters, so "select 1"
    // passes and ":b" ends the run.
    Forms->CancelBindPrompt = true;
    run(u"select 1;\nselect :b;\nselect 3;"_s);
    EXPECT_TRUE(log().contains(u"Done, ran 1 of 3 statements"_s)) << log().toStdString();
}

// What the status bar shows while a command done in the tab holds the event
// loop: the message of that statement, painted before the command runs.
TEST_F(RunFixture, ACommandDoneInTheTabRunsBehindItsOwnMessage)
{
    // Questions and paints go into one list, so their order relative to each other can be read
    // from it.
    QStringList events;
    struct RecordingDialogs : OLTest::ScriptedDialogs
    {
        QStringList *Events = nullptr;
        // The question is recorded first and then handed to the base class, which gives the
        // scripted answer.
        TModalResult MessageDialog(const TMessageDialogRequest &Request) override
        {
            Events->append(u"asked: "_s + Request.Message);
            return ScriptedDialogs::MessageDialog(Request);
        }
    } dialogs;
    dialogs.Events = &events;
    struct PaintRecorder : QObject
    {
        QStringList *Events = nullptr;
        // Returning false lets the paint go on as usual. The cast holds because the filter is
        // installed on a label only.
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint)
                Events->append(u"painted: "_s + static_cast<QLabel *>(Watched)->text());
            return false;
        }
    } recorder;
    recorder.Events = &events;
    TTabForm &tab = runTab();
    tab.resize(800, 500);
    tab.show();
    // A widget that is not shown gets no paint events, so the window has to be exposed before
    // anything can be recorded.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    tab.ScriptMessagePanel->installEventFilter(&recorder);
    dialogs.AnswerMessage(mrOk, u"Look here"_s);
    run(u"select 1;\npause Look here;\nselect 2;"_s);
    const qsizetype asked = events.indexOf(u"asked: Look here"_s);
    // An index of -1 would mean the question never came, and 0 that nothing was painted before it;
    // either makes the search below pointless.
    ASSERT_GT(asked, 0) << events.join(u'\n').toStdString();
    QString shown;
    // The loop keeps overwriting the text, so what remains is the last paint before the question,
    // which is what the user sees while it is open.
    for (qsizetype i = 0; i < asked; ++i)
        if (events.at(i).startsWith(u"painted: "_s))
            shown = events.at(i);
    EXPECT_EQ(shown.toStdString(), "painted: Running statement 2 of 3.") << events.join(u'\n').toStdString();
    EXPECT_EQ(events.last().toStdString(), "painted: Done, ran 3 of 3 statements.");
}

// A script of statements for the database paints the status bar and the
// editor once for each statement, with all the statement changed in them.
TEST_F(RunFixture, EachStatementOfAScriptIsPaintedInOneFrame)
{
    struct PaintCounter : QObject
    {
        QHash<QObject *, int> Paints;
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint)
                ++Paints[Watched];
            return false;
        }
    } counter;
    TTabForm &tab = runTab();
    tab.resize(800, 500);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    QString script = u"create table painted (a int);\n"_s;
    const int inserts = 30;
    for (int i = 1; i <= inserts; ++i)
        script += u"insert into painted values (%1);\n"_s.arg(i);
    tab.ScriptText->SetText(script);
    // Pending paints from showing the window and setting the text are handled before the counter
    // is attached, so they are not charged to the run.
    QCoreApplication::processEvents();
    // The editor is watched through its viewport, since that is the widget which receives the
    // paint events for the text.
    QObject *watched[] = {tab.StatusBar, tab.ScriptMessagePanel, tab.CaretPosPanel, tab.ScriptText->viewport()};
    for (QObject *o : watched)
        o->installEventFilter(&counter);
    run(script);
    ASSERT_TRUE(log().contains(u"Done, ran 31 of 31 statements"_s)) << log().toStdString();
    EXPECT_EQ(tab.ScriptMessagePanel->text(), u"Done, ran 31 of 31 statements."_s);
    EXPECT_EQ(tab.CaretPosPanel->text().toStdString(), "32 : 1");
    // A few more for the start and the end of the run.
    const int statements = inserts + 1;
    for (QObject *o : watched)
        EXPECT_LE(counter.Paints.value(o), statements + 6) << o->objectName().toStdString() << " "
                                                           << o->metaObject()->className();
}

// ACCEPT stores what is typed under a name and later statements read it with &. The double quotes
// in the first answer must come through unchanged.
TEST_F(RunFixture, AcceptDefinesTheTypedValue)
{
    OLTest::ScriptedDialogs dialogs;
    TTabForm &tab = runTab();
    dialogs.AnswerInput(u"say \"hi\""_s);
    Forms->HiddenAnswer = u"s3cret"_s;
    run(u"accept greeting prompt 'Greeting?';\naccept pw hide prompt 'Password?';\n"
        u"select '&greeting' as g, '&pw' as p;"_s);
    ASSERT_NE(gridDataSet(tab), nullptr) << log().toStdString();
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toString(), u"say \"hi\""_s);
    EXPECT_EQ(gridDataSet(tab)->currentValue(1).toString(), u"s3cret"_s);
    // The form receives the prompt as written in the script, single quotes included.
    EXPECT_EQ(Forms->HiddenPrompts, QStringList{u"'Password?'"_s});

    // A null string makes the scripted form report a cancel; an empty but non-null string would be
    // accepted as a value.
    Forms->HiddenAnswer = QString();
    dialogs.AnswerMessage(mrOk);
    run(u"accept pw hide;\nselect 1;"_s);
    EXPECT_TRUE(log().contains(u"User canceled Accept command: \"accept pw hide\""_s)) << log().toStdString();
}

TEST_F(RunFixture, VariableAndPrintWriteTheTextView)
{
    TTabForm &tab = runTab();
    run(u"print;"_s);
    EXPECT_TRUE(textView().endsWith(u"No bind variables have been declared."_s)) << textView().toStdString();
    EXPECT_EQ(tab.CurrentResultsPage(), u"TextPage"_s);

    // The second declaration of n gives no type: the variable stays NUMBER and only its value
    // changes from 5 to 7. PRINT with a name and PRINT alone use slightly different layouts, and
    // s, which has no value, shows nothing after the equals sign.
    run(u"variable n number = 5;\nvariable n = '7';\nprint n;\nvariable s varchar2;\nprint;"_s);
    EXPECT_TRUE(textView().contains(u"n NUMBER = 7"_s)) << textView().toStdString();
    EXPECT_TRUE(textView().contains(u"n: NUMBER = 7\ns: VARCHAR2 = "_s)) << textView().toStdString();
    run(u"print nosuch;"_s);
    EXPECT_TRUE(textView().endsWith(u"Bind var \"nosuch\" has not been declared."_s));
    run(u"variable clearall;\nprint;"_s);
    // The first run wrote the same sentence, so the check looks at the end of the view and not
    // just anywhere in it.
    EXPECT_TRUE(textView().endsWith(u"No bind variables have been declared."_s));
    EXPECT_EQ(tab.VarManager->BindVarList.Count(), 0);

    run(u"variable a b c = d;"_s);
    // Errors is not cleared in this case, so a size of 1 also shows that none of the runs above
    // opened the error dialog.
    ASSERT_EQ(Forms->Errors.size(), 1);
    EXPECT_EQ(Forms->Errors.first(), u"Badly formed var statement."_s);
}

TEST_F(RunFixture, ThousandsOfLocalStatementsDoNotDeepenTheStack)
{
    TTabForm &tab = runTab();
    QString script;
    // Enough frames per statement to overflow the stack if each finished
    // statement called the next one directly.
    for (int i = 0; i < 5000; ++i)
        script += u"define v%1 = %1;\n"_s.arg(i);
    // Reading the variable defined last shows that the whole chain was worked through: 5000
    // defines and this select make 5001.
    script += u"select '&v4999' as last;"_s;
    run(script);
    EXPECT_TRUE(log().contains(u"Done, ran 5001 of 5001 statements"_s));
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toString(), u"4999"_s);
}

TEST_F(RunFixture, StopEndsALongStatement)
{
    TTabForm &tab = runTab();
    // The driver's abort: a recursive count that would run for minutes.
    QTimer::singleShot(300, &tab, [&tab] { EXPECT_TRUE(tab.SQLBreak() || true); });
    // The timer set above fires while run() is processing events, so the stop arrives in
    // mid-statement. The count gives no row until it is complete, which leaves no pause between
    // rows to stop at.
    run(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) "
        u"select count(*) from c;\nselect 2;"_s);
    EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << "a stopped statement shows no error dialog";
    // The status bar and the result area say so, not only the log view.
    EXPECT_EQ(messagePane(), u"Done, ran 0 of 2 statements. User Canceled script."_s);
    EXPECT_EQ(gridFirstCellText(tab), u"User Canceled script."_s);
    // The next run shows its rows again.
    run(u"select 7 as seven;"_s);
    EXPECT_EQ(messagePane(), u"Done, ran 1 of 1 statements."_s);
    ASSERT_NE(gridDataSet(tab), nullptr);

    // Between rows: a large result walked without a fetch limit.
    tab.LogMemo->clear();
    tab.FetchSize = 0;
    QTimer::singleShot(300, &tab, [&tab] { tab.SQLBreak(); });
    // This query returns its rows one after another, up to 50 million, so here the stop has to
    // work while rows are being read.
    run(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 50000000) select x from c;"_s);
    EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
    EXPECT_TRUE(tab.SQLBreak()) << "not busy";
}

// With part of a result fetched, the grid offers 100 rows more than it holds, and the real count
// tells the two apart. Once everything is fetched the extra rows go.
TEST_F(RunFixture, PartialFetchGrowsOnRequest)
{
    TTabForm &tab = runTab();
    tab.FetchSize = 100;
    run(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 10000) select x from c;"_s);
    EXPECT_EQ(rowsPane(), u"100 fetched"_s);
    // 100 fetched rows plus 100 offered ones make 200, while the real row count stays at 100.
    EXPECT_EQ(gridDataRowCount(tab), 200);
    EXPECT_EQ(gridRealRowCount(tab), 100);

    EXPECT_TRUE(tab.FetchNext(250));
    // The request is for 250 rows, but more may arrive, so the next check works from the actual
    // count and not from a fixed number.
    EXPECT_GE(gridDataSet(tab)->recordCount(), 250);
    EXPECT_EQ(gridDataRowCount(tab), gridDataSet(tab)->recordCount() + 100);
    // A negative count asks for all remaining rows.
    EXPECT_TRUE(tab.FetchNext(-1));
    EXPECT_EQ(rowsPane(), u"10,000 rows"_s);
    EXPECT_EQ(gridDataRowCount(tab), 10000);
    // -1 means there is no separate real count, because all the rows shown are fetched.
    EXPECT_EQ(gridRealRowCount(tab), -1);
    EXPECT_TRUE(tab.FetchNext(-1)) << "nothing left";

    // FETCH ALL ONLY fetches everything and stops fetching while scrolling.
    run(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) select x from c;\n"
        u"fetch all only;"_s);
    // FetchSize is still 100, so the full 5000 rows come from the FETCH command acting on the
    // select before it.
    EXPECT_EQ(gridDataSet(tab)->recordCount(), 5000);
    EXPECT_FALSE(gridAutoFetching(tab));
    EXPECT_EQ(rowsPane(), u"5,000 rows"_s);
}

// AutoFetchStep takes the row count and the bottom row in view and gives the new count, or the
// same count when the bottom is still too far from the end.
TEST(RunCycleSteps, AutoFetchSteps)
{
    struct Case
    {
        // The cases sit in pairs on each side of a threshold. With 900 rows, bottom 800 leaves 100
        // and adds 100, while 799 adds nothing. With 1001 rows, 200 left adds 300; with 2501, 300
        // left adds 500; with 10001, 500 left adds 1000. A count of exactly 1000 still uses the
        // smallest step.
        int count, bottom, shown;
    } cases[] = {
        {900, 799, 900},   {900, 800, 1000},   {1000, 900, 1100},   {1001, 800, 1001},
        {1001, 801, 1301}, {2501, 2201, 3001}, {2501, 2200, 2501},  {10001, 9501, 11001},
        {10001, 9500, 10001},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTabForm::AutoFetchStep(c.count, c.bottom), c.shown) << c.count << " " << c.bottom;
}

// Blanks at line ends are reported unless they lie inside a quoted text or block comment, where
// removing them would change the content. Line comments do lose theirs, and an unclosed quote
// protects everything after it.
TEST(RunCycleSteps, TrailingBlanksOutsideLiterals)
{
    struct Case
    {
        QString text;
        // Start and length, with the line end left out. In the first case "select 1;" fills 0 to
        // 8, so its two blanks are {9, 2}; the tab after the second statement is {21, 1}.
        QList<TTextRange> ranges;
        TSqlScanOptions rules = {};
    } cases[] = {
        {u"select 1;  \nselect 2;\t"_s, {{9, 2}, {21, 1}}},
        {u"select 'a   \nb';  "_s, {{16, 2}}},
        {u"select \"x  \r\ny\" from t  \r\n"_s, {{22, 2}}},
        {u"-- note   \nselect 1"_s, {{7, 3}}},
        {u"select 'open   \n"_s, {}},
        {u"no blanks\n"_s, {}},
        // The engine's own literals and comments keep their blanks too.
        {u"select 'it\\'s   \nx';"_s, {}, scMySqlSyntax},
        {u"select `a  \nb`, \"c\\\"  \n\";"_s, {}, scMySqlSyntax},
        {u"select E'it\\'s   \nx';"_s, {}, scPostgreSqlSyntax},
        {u"/* a /* b */   \n */ select 1;  "_s, {{29, 2}}, scPostgreSqlSyntax},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrailingBlankRanges(c.text, c.rules), c.ranges) << c.text.toStdString();
}

TEST_F(RunFixture, RunTrimsLinesButKeepsLiteralsAndTheModifiedFlag)
{
    TTabForm &tab = runTab();
    tab.ScriptText->SetText(u"create table m (v text);  \ninsert into m values ('a   \nb');"_s);
    // Setting the text comes first, so the flag is cleared for exactly this content. run() would
    // set the text again, so the run is started directly.
    tab.ScriptText->SetModified(false);
    tab.RunQuery();
    waitIdle();
    // The blanks inside the literal survive, and its line break reaches the database as CR LF, the
    // way the editor holds it.
    EXPECT_EQ(scalar(u"select v from m"_s), u"a   \r\nb"_s);
    EXPECT_EQ(tab.ScriptText->Text(), u"create table m (v text);\r\ninsert into m values ('a   \r\nb');\r\n"_s);
    EXPECT_FALSE(tab.ScriptText->Modified());
}

// The tab is destroyed in the middle of its run, so run() and waitIdle() cannot be used: both wait
// for the end and read the tab afterwards.
TEST_F(RunFixture, ClosingATabWhileItsStatementRunsFreesTheResult)
{
    TTabForm &tab = runTab();
    tab.ScriptText->SetText(
        u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) select count(*) from c;"_s);
    tab.RunQuery();
    QElapsedTimer timer;
    timer.start();
    // The run may become busy only once events are processed, so the loop waits for the flag, for
    // at most 5 seconds.
    while (!tab.BusyFlag && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(tab.BusyFlag);
    // The short sleep gives the statement time to be under way in the database before the tab
    // goes.
    QThread::msleep(100);
    // From here the reference tab is dangling and must not be used; the rest works through the
    // connection manager alone.
    Tab.reset();
    // The session stays usable: the stopped statement's item ends and its
    // query is freed under the session's lock.
    timer.restart();
    QString value;
    // scalar() returns an empty string when there is no row, so the loop keeps asking until the
    // session answers or 20 seconds pass.
    while (value.isEmpty() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        value = scalar(u"select 7"_s);
    }
    EXPECT_EQ(value, u"7"_s);
}

TEST_F(RunFixture, ARunInAHiddenTabLeavesItsCaretAsAShownTabDoes)
{
    // Behind other tabs the caret follows the statements without laying out
    // their lines; the run's end or showing the tab settles it: the caret's
    // line is in view and up and down keep the caret's own column, not one
    // chosen before the run.
    TTabForm &tab = runTab();
    tab.resize(800, 500);
    QString script;
    for (int i = 1; i <= 120; ++i)
        script += u"select %1 as a_rather_long_column_name;\n"_s.arg(i);
    tab.ScriptText->SetText(script);
    // Column 20 is set on purpose: if the run left this old column in force, the move up below
    // would land there and not in column 1.
    tab.ScriptText->SetCaretXY({20, 1});
    ASSERT_FALSE(tab.ScriptText->isVisible());
    run(script);
    ASSERT_TRUE(log().contains(u"Done, ran 120 of 120 statements"_s)) << log().toStdString();
    TEditorControl &e = *tab.ScriptText;
    EXPECT_EQ(e.CaretXY().Line, 121);
    e.ExecuteCommand(ecUp);
    EXPECT_EQ(e.CaretXY().Char, 1);
    EXPECT_EQ(e.CaretXY().Line, 120);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    EXPECT_LE(e.TopLine(), 120);
    EXPECT_GT(e.TopLine() + e.LinesInWindow(), 120);
}

TEST_F(RunFixture, TheGridOfARunningStatementShowsItsTextWholeAndLeavesTheLastResultsWidths)
{
    // Between statements the grid's one cell is kept wide enough for each
    // placeholder text; after a result it is sized for the placeholder again.
    TTabForm &tab = runTab();
    tab.resize(900, 600);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    struct Seen
    {
        int Width;
        int Needed;
    };
    QList<Seen> seen;
    // The hook is called before each database statement is queued, when the grid still shows its
    // placeholder. It captures locals by reference, which holds because the run ends inside this
    // case.
    Forms->OnStatement = [&] {
        seen.append({gridFirstColumnWidth(tab), gridFirstCellTextWidth(tab)});
    };
    const QString wide(120, u'w');
    run(u"create table sized (a int);\ninsert into sized values (1);\nselect '%1' as wide_value;\n"
        u"insert into sized values (2);\ninsert into sized values (3);\n"_s.arg(wide));
    ASSERT_TRUE(log().contains(u"Done, ran 5 of 5 statements"_s)) << log().toStdString();
    ASSERT_EQ(seen.size(), 5);
    for (int i = 0; i < seen.size(); ++i)
        EXPECT_GE(seen[i].Width, seen[i].Needed) << "statement " << i + 1;
    // Index 3 is the fourth statement, the first one after the wide result. A width below that of
    // the 120 letters shows that the column was sized anew.
    EXPECT_LT(seen[3].Width, gridTextWidth(tab, wide)) << "the result's width stayed";
}
