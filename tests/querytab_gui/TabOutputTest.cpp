/*
 * Drives a tab form that has no main window and checks what it writes: the log view, the text
 * view, the spool file and the values bound to a query's parameters. The fixture gives each test a
 * new SQLite file, one connection and one tab, and query() makes the result sets that the tests
 * hand to the tab. The log tests add lines, partly while another page is in front, and compare the
 * log's document and scroll position. The bind tests replace the prompt by a hook or answer the
 * real dialog from a callback set up before the call that opens it.
 */
#include "querytab/TabFrm.h"

#include "core/io/EncodingMngr.h"
#include "core/log/LogFile.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "grid/manager/GridManager.h"
#include "sql/editor/BindEditorExFrm.h"
#include "sql/editor/VarListFrm.h"
#include "sql/vars/GridStrings.h"
#include "sql/vars/VarMgr.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// A tab (built-in option defaults, no main window) and queries on a new
// SQLite file. The grid's headers and the editor's cannot meet in one source:
// this one sees the grid's.
class TabOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FDir = OLTest::makeTempDir();
        FConn = std::make_unique<TZConnection>();
        FConn->setProtocol(QStringLiteral("sqlite"));
        FConn->setDatabase(QDir(FDir).filePath(QStringLiteral("tab.db")));
        FConn->connect();
        FConn->executeDirect(QStringLiteral("create table t(id integer, name text, price real)"));
        // Row two shapes the expected layouts: 1234 makes the id column four wide, and the null
        // name must print as blanks.
        FConn->executeDirect(QStringLiteral("insert into t values (1, 'abc', 2.5), (1234, null, 10)"));
        Tab = std::make_unique<TTabForm>(nullptr);
        Tab->resize(800, 600);
        Tab->TabInitialize();
    }

    void TearDown() override
    {
        // Users go before what they use: the grid lets go of its data set, then the tab, the
        // queries and last the connection are freed. The test for a tab is needed because TearDown
        // also runs when SetUp failed before making one.
        if (Tab)
            Tab->GridManager->SetDataSet(nullptr);
        Tab.reset();
        FQueries.clear();
        FConn.reset();
    }

    TZQuery *query(const QString &Sql, bool Open = true)
    {
        // The fixture owns the query until TearDown, so callers get a plain pointer that they must
        // not delete. With Open false the query stays closed, for tests that bind parameters first
        // or want a result that is not open.
        auto q = std::make_unique<TZQuery>();
        q->setConnection(FConn.get());
        q->setSQL(Sql);
        if (Open)
            q->open();
        FQueries.push_back(std::move(q));
        return FQueries.back().get();
    }

    // Empty parts are kept: an empty view gives one empty string, and text that ends in a line
    // break gives an empty last entry, which the expected lists spell out.
    QStringList textView() const { return Tab->TextPageMemo->toPlainText().split(u'\n'); }

    // The log view stands at its end: the last line it holds is the one at
    // the bottom of the view.
    void expectLogAtItsEnd() const
    {
        const QScrollBar *bar = Tab->LogMemo->verticalScrollBar();
        // If all lines fitted into the view, the maximum would be 0 and the next check would hold
        // wherever the log stood.
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        const QWidget *view = Tab->LogMemo->viewport();
        // A point two pixels above the lower edge falls on the lowest line in view, so this checks
        // what is displayed and not only the scroll bar's number.
        EXPECT_EQ(Tab->LogMemo->cursorForPosition(QPoint(2, view->height() - 2)).block().text(),
                  Tab->LogMemo->document()->lastBlock().text());
    }

    QString path(const QString &Name) const { return QDir(FDir).filePath(Name); }

    std::unique_ptr<TTabForm> Tab;
    std::unique_ptr<TZConnection> FConn;

private:
    QString FDir;
    std::vector<std::unique_ptr<TZQuery>> FQueries;
};

QStringList fileLines(const QString &Path)
{
    QFile f(Path);
    // An unreadable file comes back as one line with its path, so the caller's comparison fails
    // with a message that tells why.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot read %1>").arg(Path)};
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark is no part of the first line's text and would spoil its comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only a carriage return with a line feed ends a line here. Lines parted by a bare line feed
    // would stay joined and fail the comparison.
    return text.split(QStringLiteral("\r\n"));
}

} // namespace

TEST_F(TabOutput, LogViewKeepsItsLimitPlusOneLines)
{
    for (int i = 1; i <= 1002; ++i)
        Tab->AddLogLine(QStringLiteral("line %1").arg(i));
    QTextDocument *log = Tab->LogMemo->document();
    EXPECT_EQ(log->blockCount(), 1001);
    EXPECT_EQ(log->firstBlock().text(), "line 2");
    EXPECT_EQ(log->lastBlock().text(), "line 1002");

    // Logged status messages count against the same limit.
    Tab->LogLineLimit = 3;
    Tab->LogMemo->clear();
    // A limit of 3 keeps four lines, so of six messages the first two are gone.
    for (int i = 1; i <= 6; ++i)
        Tab->SetStatusBarMessageText(QStringLiteral("status %1").arg(i), true);
    EXPECT_EQ(Tab->LogMemo->toPlainText(), "status 3\nstatus 4\nstatus 5\nstatus 6");
}

TEST_F(TabOutput, LinesLoggedWhileTheLogIsHiddenShowWhenItIsShown)
{
    // A script logs while the grid is in front; the log page shown later
    // stands at its last line, as one shown all along would.
    Tab->show();
    Tab->SetResultsPage(QStringLiteral("ShowPage"), true);
    QApplication::processEvents();
    // A log in view would take the lines in the ordinary way, and the test would then say nothing
    // about a hidden one.
    ASSERT_FALSE(Tab->LogMemo->isVisible());
    for (int i = 1; i <= 300; ++i)
        Tab->AddLogLine(QStringLiteral("line %1").arg(i));
    Tab->SetResultsPage(QStringLiteral("LogPage"), true);
    QApplication::processEvents();
    ASSERT_TRUE(Tab->LogMemo->isVisible());
    const QScrollBar *bar = Tab->LogMemo->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QWidget *view = Tab->LogMemo->viewport();
    EXPECT_EQ(Tab->LogMemo->cursorForPosition(QPoint(2, view->height() - 2)).block().text(), "line 300");
    // With the log now in view, a further line must scroll it along without a new page switch.
    Tab->AddLogLine(QStringLiteral("line 301"));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(Tab->LogMemo->cursorForPosition(QPoint(2, view->height() - 2)).block().text(), "line 301");
}

TEST_F(TabOutput, AHiddenLogOverItsLimitShowsItsLastLinesWhenShown)
{
    // A long script logs past the limit while the grid is in front: the log
    // keeps the newest lines and, shown later, stands at the last of them.
    Tab->show();
    Tab->SetResultsPage(QStringLiteral("ShowPage"), true);
    QApplication::processEvents();
    Tab->LogLineLimit = 50;
    for (int i = 1; i <= 400; ++i)
        Tab->AddLogLine(QStringLiteral("line %1").arg(i));
    // The document is read before the log page is shown, so the limit must already hold for the
    // hidden log: 400 lines with a limit of 50 leave 51, from 350 to 400.
    const QTextDocument *log = Tab->LogMemo->document();
    EXPECT_EQ(log->blockCount(), 51);
    EXPECT_EQ(log->firstBlock().text(), "line 350");
    EXPECT_EQ(log->lastBlock().text(), "line 400");
    Tab->SetResultsPage(QStringLiteral("LogPage"), true);
    QApplication::processEvents();
    expectLogAtItsEnd();
    // Shown, it goes on dropping its first line for each new one.
    Tab->AddLogLine(QStringLiteral("line 401"));
    QApplication::processEvents();
    EXPECT_EQ(log->blockCount(), 51);
    EXPECT_EQ(log->firstBlock().text(), "line 351");
    EXPECT_EQ(log->lastBlock().text(), "line 401");
    expectLogAtItsEnd();
}

TEST_F(TabOutput, TextViewLaysOutTheWholeResult)
{
    Tab->WriteDataSetToTextView(query(QStringLiteral("select id, name, price from t order by id")));
    // A column is as wide as its longest value or its heading: id takes 4 from 1234, name and
    // price take 4 and 5 from their headings. Numbers stand to the right, a blank follows each
    // cell, and the last empty entry is the line that closes the result.
    EXPECT_EQ(textView(), QStringList({
        "id   name price ",
        "---- ---- ----- ",
        "   1 abc    2.5 ",
        "1234         10 ",
        "",
    }));
}

TEST_F(TabOutput, TextViewFetchesRowsNotYetHeld)
{
    // Adds 300 rows, 10000 to 10299, which is more than the query fetches when it is opened.
    FConn->executeDirect(QStringLiteral("with recursive n(v) as (select 10000 union all select v + 1 from n "
                                        "where v < 10299) insert into t select v, 'n', 0 from n"));
    TZQuery *q = query(QStringLiteral("select id from t where id >= 10000 order by id"));
    // The test has a point only while rows are still to be fetched. Should opening fetch them all,
    // it stops here instead of passing for nothing.
    ASSERT_FALSE(q->lastRowFetched());
    Tab->WriteDataSetToTextView(q);
    const QStringList lines = textView();
    // Two heading lines, 300 rows and the closing empty entry make 303, so the rows have the
    // indexes 2 to 301.
    ASSERT_EQ(lines.size(), 2 + 300 + 1);
    EXPECT_EQ(lines[2], "10000 ");
    EXPECT_EQ(lines[301], "10299 ");
}

TEST_F(TabOutput, TextViewFollowsTheTabsSwitches)
{
    struct Case
    {
        bool heading, noSeparators, embedded;
        QStringList lines;
    };
    // Without the heading its widths still count: "abc" is padded to the four characters of
    // "name". Without separators the padding goes as well as the blanks between cells, so 1, abc
    // and 2.5 become "1abc2.5". An embedded result lacks the closing empty line.
    const Case cases[] = {
        {false, false, false, {"   1 abc    2.5 ", "1234         10 ", ""}},
        {false, true, false, {"1abc2.5", "123410", ""}},
        {true, false, true, {"id   name price ", "---- ---- ----- ", "   1 abc    2.5 ", "1234         10 "}},
    };
    for (const Case &c : cases) {
        // Each call adds to the text already there, so the view is emptied before the next case.
        Tab->TextPageMemo->clear();
        Tab->HeadingFlag = c.heading;
        Tab->NoSeparators = c.noSeparators;
        Tab->EmbeddedFlag = c.embedded;
        Tab->WriteDataSetToTextView(query(QStringLiteral("select id, name, price from t order by id")));
        EXPECT_EQ(textView(), c.lines) << c.heading << c.noSeparators << c.embedded;
    }
}

TEST_F(TabOutput, ClosedOrMissingResultGivesOnlyTheEmptyLine)
{
    Tab->AddTextViewLine(QStringLiteral("before"));
    Tab->WriteDataSetToTextView(query(QStringLiteral("select id from t"), false));
    Tab->WriteDataSetToTextView(nullptr);
    // Each of the two calls adds one empty line and leaves the earlier text alone.
    EXPECT_EQ(textView(), QStringList({"before", "", ""}));
}

TEST_F(TabOutput, ColumnSettingsApplyToTheBoundResultOnly)
{
    // The setting names only a column, and both queries below have that column. What decides is
    // which query the grid manager holds.
    Tab->VarManager->AddColumnSetting(QStringLiteral("name"), csNullText, QStringLiteral("<none>"));
    TZQuery *unbound = query(QStringLiteral("select id, name from t order by id"));
    Tab->WriteDataSetToTextView(unbound);
    TZQuery *bound = query(QStringLiteral("select id, name from t order by id"));
    Tab->GridManager->SetDataSet(bound);
    Tab->TextPageMemo->clear();
    Tab->WriteDataSetToTextView(bound);
    // The widths are measured without the column settings: a longer null
    // text runs past its column.
    EXPECT_EQ(textView(), QStringList({"id   name ", "---- ---- ", "   1 abc  ", "1234 <none> ", ""}));
    // The bound query stays in the grid here, so the unbound one must print its null as blanks
    // even while the setting is in force for the other.
    Tab->TextPageMemo->clear();
    Tab->WriteDataSetToTextView(unbound);
    EXPECT_EQ(textView()[3], "1234      ");
}

TEST_F(TabOutput, SpoolWritesTheTitleAndRowsWithoutTimeStamps)
{
    FConn->executeDirect(QStringLiteral("create table s(abcd text, efghij text)"));
    FConn->executeDirect(QStringLiteral("insert into s values ('x', 'y')"));
    const QString file = path(QStringLiteral("out.lst"));
    // No spool file: nothing happens.
    Tab->WriteDataSetToSpool(query(QStringLiteral("select * from s")));

    Tab->LogFile.reset(new TLogFile(file, false, false, TEncoding::UTF8NoBOM(), false));
    Tab->SpoolTitle = QStringLiteral("Sales!");
    Tab->SpoolTitleAlignment = QStringLiteral("CENTER");
    Tab->WriteDataSetToSpool(query(QStringLiteral("select * from s")));
    Tab->SpoolTitleAlignment = QStringLiteral("RIGHT");
    Tab->WriteDataSetToSpool(query(QStringLiteral("select * from s")));
    Tab->SpoolTitleAlignment.clear();
    Tab->WriteDataSetToSpool(nullptr);
    Tab->SpoolTitleAlignment = QStringLiteral("LEFT");
    Tab->WriteDataSetToSpool(nullptr);
    // The table is 4 + 1 + 6 = 11 wide without its last blank, and the title has 6 characters:
    // RIGHT puts 5 blanks before it, CENTER 2, half of 5 rounded down. With the alignment cleared
    // no title is written, though SpoolTitle is still set, and a null result gives one empty line.
    // The last entry comes from the final line break. The file is read while the tab still holds
    // it, so the lines must have reached it by then.
    EXPECT_EQ(fileLines(file), QStringList({
        "  Sales!", "", "abcd efghij ", "---- ------ ", "x    y      ", "",
        "     Sales!", "", "abcd efghij ", "---- ------ ", "x    y      ", "",
        "",
        "Sales!", "", "",
        "",
    }));
    // Spooling must not print into the text view as well.
    EXPECT_TRUE(Tab->TextPageMemo->toPlainText().isEmpty());
}

// ---------------------------------------------------------------- bind prompt

namespace {

// What the hook was given: the number of calls, and the rows of the latest call as they were
// before the hook changed a cell.
struct TPromptSeen
{
    int calls = 0;
    QList<QStringList> rows;
};

// Copies the cells into plain lists, one per row, so that later changes to the grid strings do not
// reach them. GetCell takes the column first and then the row.
QList<QStringList> rowsOf(const TGridStrings &Rows)
{
    QList<QStringList> out;
    for (int r = 0; r < Rows.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < Rows.ColCount(); ++c)
            row.append(Rows.GetCell(c, r));
        out.append(row);
    }
    return out;
}

} // namespace

TEST_F(TabOutput, BindPromptOffersTheInputVariablesAndStoresTheAnswers)
{
    TVarManager &vars = *Tab->VarManager;
    vars.AddBindVar(QStringLiteral("x"), QStringLiteral("NUMBER"), ptInput);
    vars.SetBindVarValue(QStringLiteral("x"), QStringLiteral("5"), ptInput);
    vars.AddBindVar(QStringLiteral("y"), QStringLiteral("NUMBER"), ptOutput);
    TPromptSeen seen;
    // The columns are name, direction, type and value, so cell (3, 1) is the value of the second
    // row, which is z. The rows are copied before that cell is changed.
    Tab->BindPromptHook = [&seen](TGridStrings &Rows, const auto &) {
        ++seen.calls;
        seen.rows = rowsOf(Rows);
        Rows.SetCell(3, 1, QStringLiteral("typed"));
        return int(mrOk);
    };
    Tab->ScriptPromptForBindVars = true;
    TZQuery *q = query(QStringLiteral("select :x as a, :y as b, :z as c"), false);
    Tab->PrepareQueryParams(q);
    EXPECT_FALSE(Tab->ExitFlag);
    EXPECT_EQ(seen.calls, 1);
    // x comes with its stored type and value. y is left out because it is output only. z is not
    // defined yet and is offered as an empty String input.
    EXPECT_EQ(seen.rows, QList<QStringList>({{"x", "In", "NUMBER", "5"}, {"z", "In", "String", ""}}));
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("z")), "typed");
    // The answers must be bound by now, since the query is opened without any further step.
    q->open();
    EXPECT_EQ(q->field(0).asString(), "5");
    EXPECT_EQ(q->field(2).asString(), "typed");
}

TEST_F(TabOutput, BindPromptCancelEndsTheRunAndChangesNothing)
{
    Tab->ScriptPromptForBindVars = true;
    // The hook types a value and then cancels, so the typed value must be dropped: z is not even
    // created as a variable.
    Tab->BindPromptHook = [](TGridStrings &Rows, const auto &) {
        Rows.SetCell(3, 0, QStringLiteral("typed"));
        return int(mrCancel);
    };
    TZQuery *q = query(QStringLiteral("select :z"), false);
    Tab->PrepareQueryParams(q);
    EXPECT_TRUE(Tab->ExitFlag);
    EXPECT_EQ(Tab->VarManager->GetBindVarObjectByName(QStringLiteral("z")), nullptr);
}

TEST_F(TabOutput, BindPromptIsSkippedWithoutRowsOrWhenOff)
{
    int calls = 0;
    // The hook would cancel if it were called, so a prompt that did appear would show both in the
    // count and in ExitFlag.
    Tab->BindPromptHook = [&calls](TGridStrings &, const auto &) { return ++calls, int(mrCancel); };
    TVarManager &vars = *Tab->VarManager;
    vars.AddBindVar(QStringLiteral("r"), QStringLiteral("NUMBER"), ptResult);
    vars.AddBindVar(QStringLiteral("x"), QStringLiteral("NUMBER"), ptInput);
    vars.SetBindVarValue(QStringLiteral("x"), QStringLiteral("7"), ptInput);

    Tab->ScriptPromptForBindVars = true;
    // Prompting is on, but a result variable gives no row to fill in and "select 1" has no
    // parameters, so the hook must stay uncalled.
    EXPECT_EQ(Tab->ShowBindEditor(query(QStringLiteral("select :r"), false)), mrOk);
    Tab->PrepareQueryParams(query(QStringLiteral("select 1"), false));

    // With prompting off, the stored 7 must still be bound; only the question is left out.
    Tab->ScriptPromptForBindVars = false;
    TZQuery *q = query(QStringLiteral("select :x"), false);
    Tab->PrepareQueryParams(q);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Tab->ExitFlag);
    q->open();
    EXPECT_EQ(q->field(0).asString(), "7");
}

TEST_F(TabOutput, BindPromptDialogValidatesByTheQuerysFormats)
{
    Tab->ScriptPromptForBindVars = true;
    TZQuery *q = query(QStringLiteral("select :n"), false);
    Tab->VarManager->AddBindVar(QStringLiteral("n"), QStringLiteral("INTEGER"), ptInput);
    Tab->VarManager->SetBindVarValue(QStringLiteral("n"), QStringLiteral("42"), ptInput);
    bool sawDialog = false;
    // The callback has to be in place before PrepareQueryParams, which does not return until the
    // dialog is closed. sawDialog proves that the callback ran and got as far as the right form.
    OLTest::WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<TBindEditorExForm *>(w);
        ASSERT_NE(form, nullptr);
        sawDialog = true;
        EXPECT_EQ(form->Sal().GetCell(3, 0), "42");
        form->OkButton->click();
    });
    Tab->PrepareQueryParams(q);
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(Tab->ExitFlag);

    QString error;
    // Twenty nines exceed even a 64-bit integer, so the value is refused, while "[NULL]" passes as
    // an Integer.
    EXPECT_FALSE(TTabForm::ValidateBindValue(*q, QStringLiteral("Integer"), QStringLiteral("99999999999999999999"), error));
    EXPECT_TRUE(TTabForm::ValidateBindValue(*q, QStringLiteral("Integer"), QStringLiteral("[NULL]"), error));
    // The date is checked against the format of the query passed in, and the error text names that
    // format.
    q->formats().editDate.format = QStringLiteral("yyyy-mm-dd");
    EXPECT_FALSE(TTabForm::ValidateBindValue(*q, QStringLiteral("Date"), QStringLiteral("31/12/2020"), error));
    EXPECT_EQ(error, "Format expected: yyyy-mm-dd");
}

TEST_F(TabOutput, NullTextOfBindValues)
{
    EXPECT_EQ(Tab->BindNullText(), "[null]");
    Tab->ResultsGrid->SetNullText(QStringLiteral("(nil)"));
    EXPECT_EQ(Tab->BindNullText(), "(nil)");
    Tab->VarManager->AddBindVar(QStringLiteral("x"), QStringLiteral("NUMBER"), ptInput);
    // The value differs from the grid's null text "(nil)" in case only and must still be bound as
    // null.
    Tab->VarManager->SetBindVarValue(QStringLiteral("x"), QStringLiteral("(NIL)"), ptInput);
    TZQuery *q = query(QStringLiteral("select :x"), false);
    Tab->PrepareQueryParams(q);
    q->open();
    EXPECT_TRUE(q->field(0).isNull());
}

// ---------------------------------------------------------------- hidden input and variables

TEST_F(TabOutput, HiddenInputIsMaskedAndLimited)
{
    OLTest::ScriptedDialogs dialogs;
    // The answers are used up in order: the first question gets the text, the second is cancelled.
    dialogs.AnswerInput(QStringLiteral("pw\"1"), QStringLiteral("Password")).CancelInput();
    QString value = QStringLiteral("default");
    EXPECT_TRUE(Tab->HiddenInputQuery(QStringLiteral("Accept"), QStringLiteral("Password"), value));
    EXPECT_EQ(value, "pw\"1");
    EXPECT_FALSE(Tab->HiddenInputQuery(QStringLiteral("Accept"), QStringLiteral("Password"), value));
    // Cancelling leaves the caller's value as the first answer set it.
    EXPECT_EQ(value, "pw\"1");
    ASSERT_EQ(dialogs.Asked().size(), 2);
    const TInputQueryRequest &r = dialogs.Asked()[0].Input();
    EXPECT_TRUE(r.Masked);
    EXPECT_EQ(r.MaxLength, 255);
    EXPECT_EQ(r.Caption, "Accept");
    EXPECT_EQ(r.Value, "default");
}

TEST_F(TabOutput, ScriptVarsEditsTheDefinedVariablesUnlessBusy)
{
    Tab->VarManager->AddCacheVar(QStringLiteral("who"), QStringLiteral("me"));
    bool defineMode = false;
    OLTest::WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<TVarListForm *>(w);
        ASSERT_NE(form, nullptr);
        defineMode = form->DefineEditMode();
        form->OkButton->click();
    });
    Tab->SetScriptVars();
    EXPECT_TRUE(defineMode);

    // A busy tab opens nothing (a dialog that did open is closed at once).
    bool opened = false;
    QTimer guard;
    // An open dialog would keep SetScriptVars from returning. The timer still fires inside the
    // dialog's event loop and rejects it, so a failure shows as a failed check and not as a test
    // that hangs.
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    guard.start(1);
    Tab->BusyFlag = true;
    Tab->SetScriptVars();
    Tab->BusyFlag = false;
    guard.stop();
    EXPECT_FALSE(opened);

    // Pressing OK in the unchanged dialog must have kept the one variable, or clearing the list
    // would prove nothing.
    ASSERT_EQ(Tab->VarManager->VarCacheList.Count(), 1);
    Tab->ClearDefinedVars();
    EXPECT_EQ(Tab->VarManager->VarCacheList.Count(), 0);
}

TEST_F(TabOutput, ARunLoggingBehindOtherPagesEndsWithTheLinesOfALogShownAllAlong)
{
    // A run holds the lines back while the log is out of sight; whether they
    // go in when the log is shown or when the run ends, the log then holds
    // what it would have held had every line gone in at once.
    struct Case
    {
        int Before;  // lines held before the run
        int During;  // lines the run logs
        int Limit;
    };
    // The cases lie around the point where lines start to drop. {8, 3, 10} makes 11 lines, just
    // the limit plus one, so none is lost. {11, 3, 10} starts full and loses three. {0, 30, 10}
    // holds back more than fits and ends with "during 20" to "during 30".
    const Case cases[] = {{0, 3, 10}, {4, 3, 10}, {8, 3, 10}, {11, 3, 10}, {11, 11, 10},
                          {5, 11, 10}, {0, 30, 10}, {11, 40, 10}, {1, 1, 1}, {2, 2, 1}};
    for (bool shownAtTheEnd : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "before " << c.Before << ", during " << c.During << ", limit "
                                            << c.Limit << (shownAtTheEnd ? ", log shown" : ", run ends"));
            // The reference tab gets the same limit and the same lines but is never busy. It is
            // new for each case.
            TTabForm shown(nullptr);
            shown.TabInitialize();
            Tab->SetResultsPage(QStringLiteral("ShowPage"), true);
            Tab->show();
            QApplication::processEvents();
            ASSERT_FALSE(Tab->LogMemo->isVisible());
            // Tab serves all the cases, so what the last one logged has to go first.
            Tab->ClearLog();
            for (TTabForm *tab : {Tab.get(), &shown})
                tab->LogLineLimit = c.Limit;
            for (int i = 1; i <= c.Before; ++i)
                for (TTabForm *tab : {Tab.get(), &shown})
                    tab->AddLogLine(QStringLiteral("before %1").arg(i));
            // Only the lines added while this flag is set belong to the run; the "before" lines
            // are logged ahead of it.
            Tab->BusyFlag = true;
            for (int i = 1; i <= c.During; ++i)
                for (TTabForm *tab : {Tab.get(), &shown})
                    tab->AddLogLine(QStringLiteral("during %1").arg(i));
            Tab->BusyFlag = false;
            // Lines held back can go in by two ways, showing the log page or an explicit FlushLog,
            // and both must give the same text.
            if (shownAtTheEnd) {
                Tab->SetResultsPage(QStringLiteral("LogPage"), true);
                QApplication::processEvents();
            } else {
                Tab->FlushLog();
            }
            EXPECT_EQ(Tab->LogMemo->toPlainText().toStdString(), shown.LogMemo->toPlainText().toStdString());
            if (shownAtTheEnd) {
                const QScrollBar *bar = Tab->LogMemo->verticalScrollBar();
                EXPECT_EQ(bar->value(), bar->maximum());
            }
        }
    }
}

TEST_F(TabOutput, ALogClearedDuringARunLosesTheLinesHeldBackToo)
{
    Tab->SetResultsPage(QStringLiteral("ShowPage"), true);
    Tab->show();
    QApplication::processEvents();
    Tab->BusyFlag = true;
    Tab->AddLogLine(QStringLiteral("gone"));
    // The first line is still held back at this point. If ClearLog emptied only the view, FlushLog
    // would bring "gone" back ahead of "kept".
    Tab->ClearLog();
    Tab->AddLogLine(QStringLiteral("kept"));
    Tab->BusyFlag = false;
    Tab->FlushLog();
    EXPECT_EQ(Tab->LogMemo->toPlainText(), "kept");
}
