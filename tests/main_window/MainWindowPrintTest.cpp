/*
 * Drives the main window's print, preview, page settings and export actions and checks what comes
 * out of them. The fixture points the shared printer at a PDF file, and a test replaces the
 * window's dialog and preview callbacks before it triggers an action, so a run needs no user.
 * Those callbacks are also where a test reads state that lives only during a run, such as the grid
 * printer. Afterwards the PDF is read back through the tools pdfinfo and pdftotext, and an export
 * through its CSV lines. The grid tests fill an SQLite table first and bind it to a tab fully or
 * partly fetched.
 */
#include "MainWindowFixture.h"

#include "TabGridSupport.h"
#include "db/access/ZConnection.h"
#include "db/access/ZAbstractRODataset.h"
#include "export/ExportOptions.h"
#include "export/gui/AdvExportOptionsFrm.h"
#include "print/OlvarinPageOptions.h"
#include "print/PrintPreviewFrm.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"
#include "printout/GridPrinter.h"

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

using namespace OLTest;

namespace {

// The page count pdfinfo reports; -1 when it cannot read the file.
int pdfPageCount(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    // A tool that could not be started ends here too, because waitForFinished() returns false when
    // no process is running.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    // The multiline option lets ^ match at the start of each line, since the page count stands
    // somewhere inside the report.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Returns the text of the whole document. A tool that fails gives no error here, only an empty or
// short text, so it shows up as a failed text check in the test.
QString pdfText(const QString &pdf)
{
    QProcess p;
    // The layout option keeps the cells of a grid row together on one line; the final dash sends
    // the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Prints go to a PDF file of the test's folder; the print dialog says yes.
class MainWindowPrintTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // This is a reference to the shared printer, so the settings reach the later print runs.
        // The fixed paper size keeps page counts independent of the machine's default.
        QPrinter &printer = GetPrinterInfo().Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdf);
    }

    // Accepts each print dialog of this window and notes, in order, whether it offered to print a
    // selection. The callback belongs to the window's own printing system, so a test calls this
    // once for the window it makes.
    void answerPrintDialog(TMainForm &form)
    {
        form.PrintingSystem().PrintDialog = [this](QPrinter &, const TPrintDialogRequest &request) {
            offeredSelection.append(request.AllowSelection);
            TPrintDialogAnswer a;
            a.Accepted = true;
            return a;
        };
    }

    // FDir belongs to the base class and is therefore already set when this initializer runs.
    QString pdf = FDir + QStringLiteral("/out.pdf");
    QList<bool> offeredSelection;
};

} // namespace

TEST_F(MainWindowPrintTest, PrintPreviewSQLPrintsTheTextOverItsPages)
{
    auto form = makeWindow();
    answerPrintDialog(*form);
    TTabForm *tab = form->CreateTab();
    QStringList lines;
    for (int i = 1; i <= 400; ++i)
        lines.append(QStringLiteral("select %1 from dual;").arg(i));
    tab->ScriptText->SetText(lines.join(u'\n'));

    int previewPages = 0;
    // Runs inside trigger(), so its results can be checked right after. It stays installed for the
    // later print actions of this test and presses Print for them as well.
    form->PrintingSystem().ShowPreviewForm = [&](TOlvarinPViewForm &preview) {
        previewPages = form->PrintingSystem().NumPages;
        EXPECT_EQ(form->PrintingSystem().PrintUsername, QStringLiteral("Olvarin"));
        preview.PrintButton->click();
    };
    form->Action(QStringLiteral("FilePrintPreviewAction"))->trigger();
    // The 400 lines must fill at least four pages, so the first and last statements looked up
    // below lie on different pages.
    EXPECT_GT(previewPages, 3);
    EXPECT_EQ(pdfPageCount(pdf), previewPages);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("select 1 from dual;")));
    EXPECT_TRUE(text.contains(QStringLiteral("select 400 from dual;")));
    EXPECT_EQ(form->OzSynEditPrinter, nullptr) << "freed after the run";
    EXPECT_EQ(form->PrintingSystem().PrintJobName, QStringLiteral("%1 - %2")
                                                      .arg(GetAppManager()->AppDisplayName(), tab->GetTabCaption()));

    // One short statement is one page; "Print SQL..." also goes through the
    // preview; the dialog offers the selection only when there is one.
    tab->ScriptText->SetText(QStringLiteral("select 1 from dual;"));
    form->Action(QStringLiteral("FilePrintSQLAction"))->trigger();
    // The same output file is written again, so one page also shows that the earlier long printout
    // was replaced.
    EXPECT_EQ(pdfPageCount(pdf), 1);
    tab->ScriptText->selectAll();
    form->Action(QStringLiteral("FilePrintSQLAction"))->trigger();
    // One entry for each of the three printouts: the long text and the short one without a
    // selection, then the short one after selectAll().
    EXPECT_EQ(offeredSelection, (QList<bool>{false, false, true}));
}

TEST_F(MainWindowPrintTest, PrintResultsPrintsTheGridOrSaysThereIsNoData)
{
    auto form = makeWindow();
    answerPrintDialog(*form);
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    TTabForm *tab = form->CreateTab();
    bool previewShown = false;
    form->PrintingSystem().ShowPreviewForm = [&](TOlvarinPViewForm &) { previewShown = true; };
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("No data to print"));
        // The answer has to be queued beforehand, because the message appears while trigger() is
        // still running.
        form->Action(QStringLiteral("PrintPreviewResultsAction"))->trigger();
        dialogs.AnswerMessage(mrOk, QStringLiteral("No data to print"));
        form->Action(QStringLiteral("FilePrintResultsAction"))->trigger();
    }
    EXPECT_FALSE(previewShown);
    // Must be checked before the table is printed below, which creates this very file.
    EXPECT_FALSE(QFile::exists(pdf));

    TZConnection &conn = GetConnManager()->ZConn();
    conn.executeDirect(QStringLiteral("create table t (id integer primary key, name text)"));
    // The recursion starts at 1 and stops adding once i reaches 300, giving the names "row 1" to
    // "row 300".
    conn.executeDirect(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                                      "insert into t select i, 'row ' || i from n"));
    BindTabGrid(*tab, QStringLiteral("select id, name from t order by id"), false);
    // Prints without going through the preview: the callback installed above never presses Print,
    // yet the PDF is written.
    form->Action(QStringLiteral("FilePrintResultsAction"))->trigger();
    const int pages = pdfPageCount(pdf);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pages, form->PrintingSystem().NumPages);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("row 300")));
    EXPECT_EQ(form->OLGPrinter, nullptr) << "freed after the run";
}

TEST_F(MainWindowPrintTest, APartlyFetchedGridPrintsEveryRowOnce)
{
    // The run binds a partly fetched result with room for 100 rows more; the
    // printout counted rows by that room (a 150-row result with 100 fetched
    // printed 200 ruled rows, the last 50 blank).
    auto form = makeWindow();
    answerPrintDialog(*form);
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    TZConnection &conn = GetConnManager()->ZConn();
    conn.executeDirect(QStringLiteral("create table t (id integer primary key, name text)"));
    conn.executeDirect(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 150) "
                                      "insert into t select i, 'row ' || i from n"));
    // Adds up the rows the layout spreads over its vertical pages. For example, 4 pages with 40
    // rows on the first, 45 on each middle page and 20 on the last give 40 + 2 * 45 + 20 = 150. A
    // single page needs its own case, as the sum would count it as both first and last and
    // subtract a middle page.
    const auto printedRows = [](const TGridPageLayout &l) {
        return l.NumVPages == 1 ? l.FNumRecsOnLastPage
                                : l.FNumRecsOnFirstPage + (l.NumVPages - 2) * l.FNumRecsPerPage + l.FNumRecsOnLastPage;
    };

    // The rest is still to fetch, or was read to its end while the grid was
    // painted (the room for more rows is still there).
    for (const bool readToTheEnd : {false, true}) {
        SCOPED_TRACE(readToTheEnd);
        TTabForm *tab = form->CreateTab();
        tab->FetchSize = 100;
        TZAbstractRODataset *dataSet = BindTabGridPartly(*tab, QStringLiteral("select id, name from t order by id"), 100);
        // These asserts secure the starting point: had the binding read all 150 rows, the test
        // would pass without trying a partly fetched result.
        ASSERT_EQ(dataSet->recordCount(), 100);
        ASSERT_FALSE(dataSet->lastRowFetched());
        if (readToTheEnd) {
            // Asking for a cell beyond the 100 fetched rows makes the dataset read on to its end.
            TabGridCellText(*tab, 1, 151);
            ASSERT_TRUE(dataSet->lastRowFetched());
        }
        // 100 fetched rows plus room for 100 more, in both passes: reading to the end does not
        // shrink the grid by itself.
        ASSERT_EQ(TabGridInterfaceRows(*tab), 200);

        // Stays -1 if the preview never opens or has no grid printer, so the check for 150 fails
        // in those cases too.
        int previewRows = -1;
        form->PrintingSystem().ShowPreviewForm = [&](TOlvarinPViewForm &) {
            ASSERT_NE(form->OLGPrinter, nullptr);
            previewRows = printedRows(form->OLGPrinter->Layout());
        };
        form->Action(QStringLiteral("PrintPreviewResultsAction"))->trigger();
        EXPECT_EQ(previewRows, 150);
        // The preview itself has to fetch the missing rows and cut the grid's row count from 200
        // to the real 150.
        EXPECT_TRUE(dataSet->lastRowFetched());
        EXPECT_EQ(TabGridDataRows(*tab), 150);

        // Without this, the second pass could read the PDF left by the first and pass although
        // nothing was printed.
        QFile::remove(pdf);
        form->Action(QStringLiteral("FilePrintResultsAction"))->trigger();
        const QString text = pdfText(pdf);
        // Each match takes a whole number, so "row 15" and "row 150" count once each; a lost or
        // repeated row changes the total.
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\brow \\d+\\b"))), 150);
        EXPECT_TRUE(text.contains(QStringLiteral("row 150")));
    }
}

TEST_F(MainWindowPrintTest, APageTitleStaysWithItsTab)
{
    auto form = makeWindow();
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    GetConnManager()->ZConn().executeDirect(QStringLiteral("create table t (id integer)"));
    GetConnManager()->ZConn().executeDirect(QStringLiteral("insert into t values (1)"));
    TTabForm *first = form->CreateTab();
    TTabForm *second = form->CreateTab();
    BindTabGrid(*first, QStringLiteral("select id from t"), false);
    BindTabGrid(*second, QStringLiteral("select id from t"), false);

    // The page options dialog gives the title its user typed.
    form->MainPageControl->setCurrentIndex(0);
    QString seenTitle;
    form->PrintingSystem().OnPageOptions = [](QObject *) { GetPageOptions().FTitleText = QStringLiteral("Monthly"); };
    form->Action(QStringLiteral("FilePageSettingsAction"))->trigger();
    EXPECT_EQ(first->PrintTitle, QStringLiteral("Monthly"));
    EXPECT_TRUE(second->PrintTitle.isEmpty());

    form->PrintingSystem().ShowPreviewForm = [&](TOlvarinPViewForm &) {
        ASSERT_NE(form->OLGPrinter, nullptr);
        // The title is copied out here because the grid printer is gone once the action returns.
        seenTitle = form->OLGPrinter->Title;
    };
    form->Action(QStringLiteral("PrintPreviewResultsAction"))->trigger();
    EXPECT_EQ(seenTitle, QStringLiteral("Monthly"));
    form->MainPageControl->setCurrentIndex(1);
    form->Action(QStringLiteral("PrintPreviewResultsAction"))->trigger();
    // A tab without a title of its own prints its caption, not the title last entered for another
    // tab.
    EXPECT_EQ(seenTitle, second->GetTabCaption());
    // Going back shows that printing the second tab did not overwrite the first one's title.
    form->MainPageControl->setCurrentIndex(0);
    form->Action(QStringLiteral("PrintPreviewResultsAction"))->trigger();
    EXPECT_EQ(seenTitle, QStringLiteral("Monthly"));
}

TEST_F(MainWindowPrintTest, AnExportOfAPartlyFetchedGridWritesEveryRowOnce)
{
    // The grid of a partly fetched result shows room for 100 rows more: an
    // export of the whole grid wrote that room as blank rows (150 rows with
    // 100 fetched gave 200 lines) or left rows out (250 rows gave 200).
    auto form = makeWindow();
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    TZConnection &conn = GetConnManager()->ZConn();
    conn.executeDirect(QStringLiteral("create table t (id integer primary key, name text)"));
    conn.executeDirect(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
                                      "insert into t select i, 'row ' || i from n"));
    const QString file = FDir + QStringLiteral("/rows.csv");
    struct Case { int rows; bool advancedDialog; };
    // The row counts lie on either side of the 200 rows the grid shows, and both export paths run
    // with each. The table holds 250 rows; the query's limit on id makes the smaller result.
    for (const Case c : {Case{150, false}, Case{250, false}, Case{150, true}, Case{250, true}}) {
        SCOPED_TRACE(testing::Message() << c.rows << (c.advancedDialog ? " rows, advanced export" : " rows, whole grid"));
        TTabForm *tab = form->CreateTab();
        tab->FetchSize = 100;
        BindTabGridPartly(*tab, QStringLiteral("select id, name from t where id <= %1 order by id").arg(c.rows), 100);
        ASSERT_EQ(TabGridInterfaceRows(*tab), 200);
        QFile::remove(file);
        if (c.advancedDialog) {
            ScriptedDialogs dialogs;
            dialogs.AnswerSaveFile(file);
            // Takes the place of the user in the options dialog: picks CSV and presses OK, and
            // reports acceptance only if the form itself agrees to close that way.
            tab->ExportDialogHook = [](TExportOptionsForm &Dialog) {
                Dialog.SetExportFormat(TExportOptions::efCSV);
                Dialog.SetDataToExport(0);
                return Dialog.OKButtonClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
            };
            tab->ExportAdvancedButtonClick();
        } else {
            // The path of the quick exports and the script's EXPORT.
            TExportOptions options;
            options.CurrentExportFormat = TExportOptions::efCSV;
            options.Filename = file;
            // Without a header the file's line count equals the row count.
            options.IncludeColumnHeaders = false;
            tab->ExportAdvanced(options);
        }
        QStringList lines = QString::fromUtf8(readFile(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The first data line is "1,row 1", so a first line that starts otherwise is the header.
        // The check for an empty list comes before first(), which needs an element.
        if (c.advancedDialog && !lines.isEmpty() && !lines.first().startsWith(u'1'))
            lines.removeFirst(); // the header line
        ASSERT_EQ(lines.size(), c.rows);
        // Both %1 marks take the same number, as in "250,row 250"; together with the line count
        // this shows that the export reached the true last row.
        EXPECT_EQ(lines.last(), QStringLiteral("%1,row %1").arg(c.rows));
        EXPECT_EQ(TabGridDataRows(*tab), c.rows);
    }
}
