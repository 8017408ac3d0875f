/*
 * Checks the database output window and the manager code that owns it, with a queue standing in
 * for the session. A test puts text in the fake source, calls for a fetch, and compares the
 * editor's lines, the session label and the log of source calls. Calls pile up in the log until
 * they are taken, so a test empties it before the step it wants to judge. The later tests let a
 * connection manager make, show, hide and destroy the window. Message and file dialogs are
 * answered by a script that must be filled before the action that opens them.
 */
#include "db/gui/DBOutputFrm.h"

#include "core/app/AppManager.h"
#include "core/gui/FormPlacement.h"
#include "db/ZConnMngr.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/FindReplace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrinter>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace {

// The session's output calls, answered from a queue; every call is logged.
class FakeOutputSource : public IDBOutputSource
{
public:
    void DBOutputOpen() override { calls << QStringLiteral("open"); }
    void DBOutputClose() override { calls << QStringLiteral("close"); }
    // The call is logged before it can fail, so a failed fetch shows in the log too. The error is
    // looked at before the queue and stays set, so each further fetch throws until a test clears
    // it. An empty queue answers with a null string, not an error.
    QString DBOutputUpdate() override
    {
        calls << QStringLiteral("update");
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        if (pending.empty())
            return QString();
        const QString text = pending.front();
        pending.pop_front();
        return text;
    }
    QString GetConnectedSchema() override { return schema; }

    // The calls since the last look, then forgets them.
    QStringList take()
    {
        const QStringList out = calls;
        calls.clear();
        return out;
    }

    // One entry answers one fetch: three entries need three calls of DBOutputUpdate.
    std::deque<QString> pending;
    QString schema = QStringLiteral("HR");
    QString error;
    QStringList calls;
};

// The editor counts lines from 1, so the loop runs up to and including LineCount.
QStringList lines(TEditorControl &editor)
{
    QStringList out;
    for (int i = 1; i <= editor.LineCount(); ++i)
        out << editor.LineText(i);
    return out;
}

// Opened without text mode, so line breaks and UTF-8 bytes are compared as they are on disk. A
// file that cannot be opened gives "<missing>", which keeps it apart from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test gets a new fixture and so an empty queue and log. A form made in a test body is
// destroyed before FSource, which it was built on.
class DBOutputForm : public ::testing::Test
{
protected:
    FakeOutputSource FSource;
};

TEST(DBOutputLinesTest, TrailingBreaksAndBlankOutputAddNoLines)
{
    struct Case { const char *text; QStringList lines; };
    // Blank lines at the end go, while indentation, a leading empty line and gaps between lines
    // stay. A lone CR, a lone LF and the pair CR LF each count as one break: "\r\nlead\rcr\nlf"
    // gives four lines, the first of them empty.
    const Case cases[] = {
        {"", {}},
        {" \r\n\r\n\t \n", {}},
        {"one\r\n", {"one"}},
        {"one\r\ntwo\r\n\r\n", {"one", "two"}},          // the source's closing empty line
        {"  indented\r\n\r\nafter gap\n", {"  indented", "", "after gap"}},
        {"\r\nlead\rcr\nlf", {"", "lead", "cr", "lf"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DBOutputLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST_F(DBOutputForm, FetchAppendsLinesAndShowsTheSession)
{
    TDBOutputForm form(FSource);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Database Output"));
    EXPECT_TRUE(form.EnabledCheckBox->isChecked());
    form.show();
    // Building and showing the form together make a single call: output is switched on, and
    // nothing is fetched until asked for.
    EXPECT_EQ(FSource.take(), QStringList{QStringLiteral("open")});

    FSource.pending = {QStringLiteral("line 1\r\n  line 2\r\n\r\n"), QStringLiteral(" \r\n\r\n"),
                       QStringLiteral("line 3\r\n\r\n")};
    form.UpdateDBOutput();
    EXPECT_EQ(form.SessionLabel1->text(), QStringLiteral("Session: HR"));
    EXPECT_EQ(lines(*form.OutputMemo), (QStringList{QStringLiteral("line 1"), QStringLiteral("  line 2")}));
    form.GetOutputAction->trigger();   // blanks only: nothing
    EXPECT_EQ(form.OutputMemo->LineCount(), 2);
    FSource.schema = QStringLiteral("SCOTT");
    form.UpdateDBOutput();
    EXPECT_EQ(lines(*form.OutputMemo),
              (QStringList{QStringLiteral("line 1"), QStringLiteral("  line 2"), QStringLiteral("line 3")}));
    EXPECT_EQ(form.OutputMemo->CaretXY(), (TBufferCoord{1, 3}));
    // Collected output is not an edit: no change marks (they would paint the
    // lines, the editor having no gutter).
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(form.OutputMemo->LineChange(line), lcNone) << line;
    EXPECT_EQ(form.SessionLabel1->text(), QStringLiteral("Session: SCOTT"));

    form.CopyAllAction->trigger();
    // Copied lines are joined with CR LF and no break follows the last one.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line 1\r\n  line 2\r\nline 3"));

    form.ClearAction->trigger();
    EXPECT_EQ(form.OutputMemo->Text(), QString());
}

TEST_F(DBOutputForm, OutputIsOnExactlyWhileShownAndEnabled)
{
    TDBOutputForm form(FSource);
    form.show();
    FSource.pending = {QStringLiteral("kept\r\n")};
    form.UpdateDBOutput();
    // Drops the "open" and "update" logged so far, so the next look sees only what the click
    // causes.
    FSource.take();

    // Two clicks on "Enabled" reset the server's buffer.
    form.EnabledCheckBox->click();
    EXPECT_EQ(FSource.take(), QStringList{QStringLiteral("close")});
    // Schema and queue both change here, so a fetch that went through in spite of the unchecked
    // box would show in the label and in the text.
    FSource.schema = QStringLiteral("OTHER");
    FSource.pending = {QStringLiteral("not fetched\r\n")};
    form.UpdateDBOutput();
    EXPECT_EQ(FSource.take(), QStringList());   // while unchecked nothing is asked
    EXPECT_EQ(form.SessionLabel1->text(), QStringLiteral("Session: HR"));
    EXPECT_EQ(lines(*form.OutputMemo), QStringList{QStringLiteral("kept")});
    form.EnabledCheckBox->click();
    EXPECT_EQ(FSource.take(), QStringList{QStringLiteral("open")});

    // Hiding switches output off and keeps the text; showing switches it on.
    form.hide();
    EXPECT_EQ(FSource.take(), QStringList{QStringLiteral("close")});
    form.show();
    EXPECT_EQ(FSource.take(), QStringList{QStringLiteral("open")});
    EXPECT_EQ(lines(*form.OutputMemo), QStringList{QStringLiteral("kept")});

    // Close (Esc) hides; shown again without "Enabled", output stays off.
    form.CloseAction->trigger();
    EXPECT_FALSE(form.isVisible());
    form.EnabledCheckBox->setChecked(false);
    // Drops what closing and unchecking logged; only the show that follows is judged.
    FSource.take();
    form.show();
    EXPECT_EQ(FSource.take(), QStringList());
}

TEST_F(DBOutputForm, FetchErrorIsShownAndTheTextKept)
{
    TDBOutputForm form(FSource);
    form.show();
    FSource.pending = {QStringLiteral("first\r\n")};
    form.UpdateDBOutput();

    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    FSource.error = QStringLiteral("ORA-03113: end-of-file on communication channel");
    // The source's exception must end inside UpdateDBOutput and turn into a warning; if it came
    // out of the call, the test would fail here.
    form.UpdateDBOutput();
    // Fatal, because the next line reads the first request and needs the list to have one.
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().at(0).Message().DlgType, mtWarning);
    EXPECT_EQ(lines(*form.OutputMemo), QStringList{QStringLiteral("first")});
}

TEST_F(DBOutputForm, SaveWritesAllLinesAsUtf8)
{
    TDBOutputForm form(FSource);
    form.show();
    FSource.pending = {QStringLiteral("Grüße\r\nzwei\r\n")};
    form.UpdateDBOutput();
    const QString dir = OLTest::makeTempDir();
    const QString path = dir + QStringLiteral("/out.txt");

    OLTest::ScriptedDialogs dialogs;
    // Two answers in order: the path serves the action below, the cancel serves the direct
    // SaveOutput call further down, which then returns false.
    dialogs.AnswerSaveFile(path).CancelFile(TFileDialogKind::Save);
    form.SaveAction->trigger();
    // The bytes c3 bc and c3 9f are the two umlaut-bearing and sharp letters in UTF-8. The literal
    // is split before "e" because a hex escape swallows every hex digit after it. No byte order
    // mark comes first and no line break last.
    EXPECT_EQ(fileBytes(path), QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\nzwei"));
    const TFileDialogRequest &request = dialogs.Asked().at(0).File();
    EXPECT_EQ(request.DefaultExtension, QStringLiteral("txt"));
    ASSERT_EQ(request.FileTypes.size(), 2);
    EXPECT_EQ(request.FileTypes.at(0).first, QStringLiteral("Text Files (*.txt)"));
    EXPECT_EQ(request.FileTypes.at(1).second, QStringLiteral("*.*"));
    EXPECT_FALSE(form.SaveOutput());

    // A file that cannot be written is reported; nothing else is touched.
    dialogs.AnswerSaveFile(dir + QStringLiteral("/missing/out.txt")).AnswerMessage(mrOk);
    // SaveOutput returns false for a cancel and for a failed write alike; the error message is
    // what tells them apart.
    EXPECT_FALSE(form.SaveOutput());
    EXPECT_EQ(dialogs.Asked().last().Message().DlgType, mtError);
}

TEST_F(DBOutputForm, FindSearchesTheOutputAndWordWrapFollowsTheEditor)
{
    TDBOutputForm form(FSource);
    form.show();
    FSource.pending = {QStringLiteral("alpha\r\nbeta needle\r\ngamma\r\n")};
    form.UpdateDBOutput();
    // A fetch moves the caret down to the last line, so it is put back to the top to have the
    // match ahead of it.
    form.OutputMemo->SetCaretXY({1, 1});

    form.FindAction->trigger();
    EXPECT_TRUE(form.FindDlg->isVisible());
    EXPECT_EQ(form.FindDlg->Mode(), frmFind);
    form.FindDlg->SetSearchText(QStringLiteral("NEEDLE"));
    form.FindDlg->FindNextClick();
    EXPECT_EQ(form.OutputMemo->SelText(), QStringLiteral("needle"));
    EXPECT_EQ(form.OutputMemo->CaretXY(), (TBufferCoord{12, 2}));

    form.WordWrapAction->trigger();
    EXPECT_NE(form.OutputMemo->wrapMode(), QsciScintilla::WrapNone);
    // Wrapping is switched off in the editor itself, past the action. UpdateContextMenu then has
    // to bring the action's check mark in line.
    form.OutputMemo->SetWordWrap(false);
    form.UpdateContextMenu();
    EXPECT_FALSE(form.WordWrapAction->isChecked());
}

TEST_F(DBOutputForm, PrintGoesLineByLineOverPages)
{
    TDBOutputForm form(FSource);
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("output line %1\r\n").arg(i);
    FSource.pending = {text};
    form.show();
    form.UpdateDBOutput();

    const QString pdf = OLTest::makeTempDir() + QStringLiteral("/out.pdf");
    int dialogs = 0;
    // Takes the place of the print dialog: it sends the printer's output to a PDF file and returns
    // whether to print.
    form.PrintDialogProc = [&](QPrinter &printer, QWidget *) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return dialogs == 1;   // the second time the user cancels
    };
    form.PrintAction->trigger();
    const QByteArray bytes = fileBytes(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF")) << bytes.left(20).toStdString();
    // Counts page objects. The character after "/Page" is part of the pattern so that the "/Pages"
    // tree node is not counted; 150 lines must fill at least two pages.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);

    // With the first file gone, one found after the cancelled run could only come from that run.
    QFile::remove(pdf);
    form.PrintOutput();
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(DBOutputForm, ConnectionManagerKeepsOneWindow)
{
    OLTest::ScriptedDialogs dialogs;
    auto mngr = std::make_unique<TZConnManager>();
    mngr->DBOutputFormToggle();   // no window layer installed: nothing
    EXPECT_EQ(mngr->DBOutputForm(), nullptr);

    int made = 0;
    // A QPointer becomes null when its window is destroyed, which lets the test see who deleted it
    // and when.
    QPointer<TDBOutputForm> form;
    mngr->SetDBOutputFormFactory([&](TZConnManager &) -> IDBOutputForm * {
        ++made;
        form = new TDBOutputForm(FSource);
        return form;
    });
    mngr->DBOutputFormUpdate();   // before the first toggle: nothing
    mngr->DBOutputFormToggle();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    FSource.pending = {QStringLiteral("x\r\n")};
    mngr->DBOutputFormUpdate();
    EXPECT_EQ(lines(*form->OutputMemo), QStringList{QStringLiteral("x")});

    mngr->DBOutputFormToggle();
    EXPECT_FALSE(form->isVisible());
    mngr->DBOutputClear();         // hidden: nothing
    // The entry stays in the queue, as an update does not reach a hidden window; the text is still
    // "x" afterwards.
    FSource.pending = {QStringLiteral("y\r\n")};
    mngr->DBOutputFormUpdate();
    EXPECT_EQ(lines(*form->OutputMemo), QStringList{QStringLiteral("x")});
    mngr->DBOutputFormToggle();
    mngr->DBOutputClear();
    EXPECT_EQ(form->OutputMemo->Text(), QString());
    // The toggles since the first hid and showed the same window, so the factory ran once.
    EXPECT_EQ(made, 1);

    // A window its owner destroyed is made again on the next toggle.
    delete form.data();
    EXPECT_EQ(mngr->DBOutputForm(), nullptr);
    mngr->DBOutputFormToggle();
    EXPECT_EQ(made, 2);

    // The manager does not leave its window behind.
    mngr.reset();
    EXPECT_EQ(form, nullptr);
}

TEST_F(DBOutputForm, WindowKeepsItsPlacementAcrossRuns)
{
    const QString key = QStringLiteral("\\Software\\OlvarinTest\\DBOutputFormTest");
    TAppRequiredParams params;
    params.FAppType = batOracle;
    params.FAppName = QStringLiteral("Skarvel2");
    params.FRegKey = key;
    // The previous manager is kept and put back at the end, so tests that follow find the
    // application state they expect.
    auto previousApp = SetAppManager(std::make_unique<TOlvarinAppManager>(params));
    SetPlacementSkipQuery([] { return false; });
    {
        TDBOutputForm form(FSource);
        form.show();
        form.resize(640, 410);
    }
    // The form has been destroyed by now, at the end of its block, and its placement must be in
    // the storage.
    EXPECT_TRUE(GetAppManager()->Storage()->ValueExists(key + QStringLiteral("\\Placements"),
                                                        QStringLiteral("DBOutputForm")));
    {
        TDBOutputForm again(FSource);
        // The size is already there after construction, before any show.
        EXPECT_EQ(again.size(), QSize(640, 410));
    }
    // The key must go while this test's manager is still installed, since its storage holds the
    // key.
    GetAppManager()->Storage()->DeleteKey(key);
    SetPlacementSkipQuery({});
    SetAppManager(std::move(previousApp));
}

TEST_F(DBOutputForm, InstalledWindowWorksOnTheSession)
{
    TZConnManager mngr;
    InstallDBOutputForm(mngr);
    mngr.DBOutputFormToggle();
    // The manager hands out the interface; the cast gives null for no window as well as for one of
    // another type.
    auto *form = dynamic_cast<TDBOutputForm *>(mngr.DBOutputForm());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // Without a session (or with one that has no server output) a fetch
    // appends nothing and shows no schema.
    mngr.DBOutputFormUpdate();
    EXPECT_EQ(form->OutputMemo->Text(), QString());
    EXPECT_EQ(form->SessionLabel1->text(), QStringLiteral("Session: "));
    mngr.DBOutputFormToggle();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
