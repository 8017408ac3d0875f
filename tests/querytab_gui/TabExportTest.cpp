/*
 * Exports the rows of a result tab into files and compares the bytes written. SetUp builds the
 * table, binds a query to the grid, and the tests then go in by one of three ways: the options
 * dialog through ExportDialogHook, ExportAdvanced with options filled in by hand, or ExportQuick
 * with just a format. The files are read back with bytes or lines, which do not decode UTF-8, so
 * encoding differences stay visible. The grid and the options only borrow the query and the cell
 * range, so both must be released before their owners go.
 */
#include "querytab/TabFrm.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "export/BaseExport.h"
#include "export/gui/AdvExportOptionsFrm.h"
#include "grid/DataGrid.h"
#include "grid/DataGridUtils.h"
#include "grid/manager/GridManager.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace {

// A tab without a main window whose grid shows a query on a new SQLite file:
// four columns (the last a BLOB) and three rows. The grid's headers and the
// editor's cannot meet in one source: this one sees the grid's.
class TabExport : public ::testing::Test
{
protected:
    // The tab is initialized before bind, because bind reaches into its grid manager.
    void SetUp() override
    {
        FDir = OLTest::makeTempDir();
        FConn = std::make_unique<TZConnection>();
        FConn->setProtocol(QStringLiteral("sqlite"));
        FConn->setDatabase(path(QStringLiteral("tab.db")));
        FConn->connect();
        FConn->executeDirect(QStringLiteral("create table t(a integer, b text, c real, d blob)"));
        // The rows are chosen for their edges: row 2 has a NULL number and a NULL blob, row 3 a
        // whole number in a real column and a letter outside ASCII that tells the encodings apart.
        FConn->executeDirect(QStringLiteral(
            "insert into t values (1, 'one', 1.5, x'CAFE'), (2, 'two', null, null), (3, 'thr\u00e9e', 3, x'01')"));
        Tab = std::make_unique<TTabForm>(nullptr);
        Tab->resize(800, 600);
        Tab->TabInitialize();
        bind(QStringLiteral("select * from t order by a"));
    }

    // Expects the tab to exist still, so a test must not destroy it. The grid is detached first,
    // then tab, queries and connection go in that order.
    void TearDown() override
    {
        Tab->GridManager->SetDataSet(nullptr);
        Tab.reset();
        FQueries.clear();
        FConn.reset();
    }

    // Shows another query in the same tab. Tests also call it after changing the table, because
    // the grid keeps the rows fetched earlier.
    void bind(const QString &Sql)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(FConn.get());
        q->setSQL(Sql);
        q->open();
        q->fetchUpTo(-1);
        Tab->GridManager->SetDataSet(q.get());
        // The replaced query stays in the list until TearDown, and the new one keeps its address
        // when its pointer is moved.
        FQueries.push_back(std::move(q));
    }

    QString path(const QString &Name) const { return QDir(FDir).filePath(Name); }

    // A file that cannot be opened gives a marker text, so a failed comparison says so instead of
    // showing an empty value.
    static QByteArray bytes(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // CSV lines of a UTF-8 or ANSI file of ASCII text.
    static QStringList lines(const QString &Path)
    {
        // Latin-1 turns each byte into one character, so a letter stored as two UTF-8 bytes shows
        // up as two characters.
        QStringList result = QString::fromLatin1(bytes(Path)).split(QStringLiteral("\r\n"));
        // A file ending in CR LF leaves an empty piece after the last split, which is not a line.
        // An empty file gives an empty list.
        if (result.value(result.size() - 1).isEmpty())
            result.removeLast();
        return result;
    }

    std::unique_ptr<TTabForm> Tab;
    std::unique_ptr<TZConnection> FConn;

private:
    QString FDir;
    std::vector<std::unique_ptr<TZQuery>> FQueries;
};

// Goes through the real dialog and its OK handler, with a hook making the user's choices.
TEST_F(TabExport, AdvancedExportCoversTheChosenCells)
{
    // For dataToExport, 0 takes all cells and 1 the current selection.
    struct Case
    {
        const char *name;
        std::function<void(TDataGrid &)> select;
        int dataToExport;
        QStringList expected;
    };
    // NULL is written as an empty field, so row 2 ends in two commas. The range from column 2, row
    // 2 to column 3, row 3 gives the headers b,c and then the last two records.
    const std::vector<Case> cases = {
        {"all", [](TDataGrid &) {}, 0,
         {"a,b,c,d", "1,one,1.5,CAFE", "2,two,,", "3,thr\u00e9e,3,01"}},
        {"columns 2 and 4", [](TDataGrid &g) {
             g.SelectCols(2, false, true, false);
             // The second argument is true here so that column 4 joins column 2 in the selection;
             // the rows below are combined the same way.
             g.SelectCols(4, true, true, false);
         }, 1, {"b,d", "one,CAFE", "two,", "thr\u00e9e,01"}},
        {"rows 1 and 3", [](TDataGrid &g) {
             g.SelectRows(1, false, true, false);
             g.SelectRows(3, true, true, false);
         }, 1, {"a,b,c,d", "1,one,1.5,CAFE", "3,thr\u00e9e,3,01"}},
        {"a range", [](TDataGrid &g) { g.SetSelection(TGridRect(2, 2, 3, 3)); }, 1,
         {"b,c", "two,", "thr\u00e9e,3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one grid, so a selection left by the previous case would be exported
        // too.
        Tab->ResultsGrid->ClearSelections(true, true, true);
        c.select(*Tab->ResultsGrid);
        const QString file = path(QStringLiteral("%1.csv").arg(QString::fromLatin1(c.name).replace(u' ', u'_')));
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(file);
        bool selectionEnabled = false;
        Tab->ExportDialogHook = [&](TExportOptionsForm &Dialog) {
            // Read before the hook changes anything, so it shows how the dialog set itself up from
            // the grid's selection.
            selectionEnabled = Dialog.CurrentSelectionRadioButton->isEnabled();
            Dialog.SetExportFormat(TExportOptions::efCSV);
            Dialog.SetDataToExport(c.dataToExport);
            return Dialog.OKButtonClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        Tab->ExportAdvancedButtonClick();
        // The choice is offered exactly in the cases that selected something; the first case did
        // not.
        EXPECT_EQ(selectionEnabled, c.dataToExport == 1);
        // The dialog proposes the last encoding (ANSI at first): read as
        // Latin-1, "é" compares equal only when it is the one ANSI byte.
        const QByteArray written = bytes(file);
        // Splitting leaves an empty piece after the last CR LF, so the comparison takes as many
        // lines as are expected.
        EXPECT_EQ(QString::fromLatin1(written).split(QStringLiteral("\r\n")).mid(0, c.expected.size()), c.expected);
        // The tab keeps its options after the export, so the pointer to the range must be cleared
        // again.
        EXPECT_EQ(Tab->ExportOptions->GridRangeInfo, nullptr);
    }
}

// Transposed, each record becomes a column and each field a row. Three records and the captions
// make four columns.
TEST_F(TabExport, RangeOfATransposedGridHasTheCaptionColumn)
{
    TExportOptions options;
    options.DataToExport = 0;
    Tab->GridManager->SetTransposed(true);
    const std::unique_ptr<TGridRangeInfo> range = Tab->ExportRangeOf(options);
    ASSERT_EQ(range->GetNumColumnRanges(), 1);
    int first = 0, last = 0;
    // Ranges are counted from 1, and the bounds come back through the last two arguments.
    range->GetColumnRange(1, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4) << "the caption column and one column per record";

    // The file holds the captions and the three records, no column more,
    // with the range of all cells and without a range (a quick export).
    options.CurrentExportFormat = TExportOptions::efCSV;
    options.RequestedEncoding = TEncoding::UTF8NoBOM();
    options.Filename = path(QStringLiteral("transposed.csv"));
    // The cast gives both list entries the same type, which the loop needs to deduce one.
    for (TGridRangeInfo *cells : {range.get(), static_cast<TGridRangeInfo *>(nullptr)}) {
        options.GridRangeInfo = cells;
        Tab->ExportAdvanced(options);
        // The options only borrow the range, so the pointer is dropped before the next pass and
        // before the range dies.
        options.GridRangeInfo = nullptr;
        // The first line starts with an empty caption and then numbers the records. The letter é
        // appears as two characters because lines reads the bytes C3 A9 one by one.
        EXPECT_EQ(lines(options.Filename).join(u'|'),
                  QStringLiteral(",1,2,3|a,1,2,3|b,one,two,thr\u00c3\u00a9e|c,1.5,,3|d,CAFE,,01"))
            << (cells ? "range" : "no range");
    }

    // The value 2 takes the columns and rows given below. They come back unchanged, 2 to 3 and 1
    // to 2, so the caption column counts as column 1 and nothing is shifted.
    options.DataToExport = 2;
    options.SpecificRangeStartColumn = 2;
    options.SpecificRangeEndColumn = 3;
    options.SpecificRangeStartRow = 1;
    options.SpecificRangeEndRow = 2;
    const std::unique_ptr<TGridRangeInfo> specific = Tab->ExportRangeOf(options);
    specific->GetColumnRange(1, first, last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 3));
    specific->GetRowRange(1, first, last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 2));
}

// An export to text switches blob reading and hex display on for its own use. Both must be back at
// the caller's values afterwards, whether it threw or not.
TEST_F(TabExport, TextExportsReadBlobsAndRestoreTheSwitchesAfterAFailure)
{
    TGridMgr &manager = *Tab->GridManager;
    // Both start as false, so a switch left on by an export would be noticed.
    manager.FetchBlobs = false;
    manager.BlobsAsHex = false;
    TExportOptions options;
    options.CurrentExportFormat = TExportOptions::efCSV;
    options.RequestedEncoding = TEncoding::UTF8NoBOM();
    // The folder does not exist, so the file cannot be created.
    options.Filename = path(QStringLiteral("no such folder/out.csv"));
    EXPECT_THROW(Tab->ExportAdvanced(options), Exception);
    EXPECT_FALSE(manager.FetchBlobs);
    EXPECT_FALSE(manager.BlobsAsHex);

    // Text ANSI cannot hold stops the export; the switches come back too.
    FConn->executeDirect(QStringLiteral("update t set b = 'caf\u00e9 \u4e2d' where a = 2"));
    // Bound again so that the grid holds the changed text, not the rows fetched before the update.
    bind(QStringLiteral("select * from t order by a"));
    // Set once more after the new query is bound, so the checks below start from a known value.
    manager.FetchBlobs = false;
    options.RequestedEncoding = TEncoding::ANSI();
    options.Filename = path(QStringLiteral("ansi.csv"));
    EXPECT_THROW(Tab->ExportAdvanced(options), Exception);
    // The failed export must not leave a partly written file behind.
    EXPECT_FALSE(QFile::exists(options.Filename));
    EXPECT_FALSE(manager.FetchBlobs);

    // The same options and file name now succeed, so it was the encoding alone that stopped the
    // export.
    options.RequestedEncoding = TEncoding::UTF8NoBOM();
    Tab->ExportAdvanced(options);
    EXPECT_EQ(lines(options.Filename).value(1), QStringLiteral("1,one,1.5,CAFE"));
    EXPECT_FALSE(manager.FetchBlobs);
    EXPECT_FALSE(manager.BlobsAsHex);
}

// Checks that the settings in the options reach the writer of each format; it looks for a telling
// fragment and not the whole file.
TEST_F(TabExport, AdvancedExportHandsEachFormatItsOptions)
{
    struct Case
    {
        const char *name;
        TExportOptions::TExportFormat format;
        std::function<void(TExportOptions &)> set;
        QByteArray expected;
    };
    // In the delimited case the qualifier is given as two characters but only the first, the
    // quote, is written around the fields. In the INSERT case row 2 is looked for because its two
    // NULL values must become DEFAULT.
    const std::vector<Case> cases = {
        {"semicolon CSV", TExportOptions::efCSV, [](TExportOptions &o) { o.CSVUseSemiColon = true; },
         "1;one;1.5;CAFE\r\n"},
        {"always qualified CSV", TExportOptions::efCSV, [](TExportOptions &o) { o.AlwaysQualifyFields = true; },
         "\"1\",\"one\",\"1.5\",\"CAFE\"\r\n"},
        {"delimited", TExportOptions::efDelimited,
         [](TExportOptions &o) {
             o.FieldDelimiter = QStringLiteral("|");
             o.RecordDelimiter = QStringLiteral("\n");
             o.FieldQualifier = QStringLiteral("'x");
             o.AlwaysQualifyFields = true;
         },
         "'1'|'one'|'1.5'|'CAFE'\n"},
        {"HTML", TExportOptions::efHTML,
         [](TExportOptions &o) {
             o.HTMLTableClassName = QStringLiteral("Cls");
             o.HTMLTableBorder = false;
         },
         "<table class=\"Cls\" >"},
        {"XML", TExportOptions::efXML, [](TExportOptions &o) { o.XMLRowSetName = QStringLiteral("RS"); },
         "RS"},
        {"INSERT", TExportOptions::efInsertStmts,
         [](TExportOptions &o) {
             o.InsertTableName = QStringLiteral("tgt");
             o.InsertUseDefaultForNull = true;
             o.InsertUppercaseKeywords = true;
         },
         "INSERT INTO tgt (a,b,c,d) VALUES (2,'two',DEFAULT,DEFAULT);"},
        {"no headers", TExportOptions::efCSV, [](TExportOptions &o) { o.IncludeColumnHeaders = false; },
         "1,one,1.5,CAFE\r\n2,two,,\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New options for each case, so a setting made by one cannot reach the next.
        TExportOptions options;
        options.CurrentExportFormat = c.format;
        options.RequestedEncoding = TEncoding::UTF8NoBOM();
        options.Filename = path(QString::fromLatin1(c.name).replace(u' ', u'_'));
        // Runs after the common settings, so a case has the last word.
        c.set(options);
        Tab->ExportAdvanced(options);
        const QByteArray written = bytes(options.Filename);
        EXPECT_TRUE(written.contains(c.expected)) << written.toStdString();
        // The header line follows the same rules as the data: separated by semicolons in one case
        // and quoted in another.
        if (c.format == TExportOptions::efCSV && options.IncludeColumnHeaders)
            EXPECT_TRUE(written.startsWith(options.CSVUseSemiColon ? "a;b" : options.AlwaysQualifyFields ? "\"a\"" : "a,b"));
    }
}

// A quick export takes no options, so the encoding comes from the format unless the tab has one
// set by name.
TEST_F(TabExport, QuickExportEncodingsAndRefusals)
{
    struct Case
    {
        const char *name;
        TExportOptions::TExportFormat format;
        QString setEncoding;
        QByteArray start;
    };
    // Without a name set, CSV is written in ANSI and HTML in UTF-8 with its byte order mark. A set
    // name wins over that: UTF-16LE starts with the mark FF FE.
    const std::vector<Case> cases = {
        {"CSV in ANSI", TExportOptions::efCSV, {}, "a,b,c,d\r\n1,one,1.5,CAFE\r\n"},
        {"HTML in UTF-8 with BOM", TExportOptions::efHTML, {}, "\xEF\xBB\xBF<"},
        {"CSV after SET ENCODING", TExportOptions::efCSV, QStringLiteral("UTF-16LE"), "\xFF\xFE" "a\0,\0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name leaves the choice to the format, which also undoes what an earlier case
        // set.
        Tab->SetEncodingName = c.setEncoding;
        const QString file = path(QString::fromLatin1(c.name).replace(u' ', u'_'));
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(file);
        Tab->ExportQuick(c.format);
        const QByteArray written = bytes(file);
        EXPECT_TRUE(written.startsWith(QByteArray(c.start.constData(), c.start.size()))) << written.toHex().toStdString();
        // In ANSI the é is the single byte E9. The literal is split because the following e would
        // otherwise be read as part of the hex escape.
        if (c.setEncoding.isEmpty() && c.format == TExportOptions::efCSV)
            EXPECT_TRUE(written.contains("thr\xe9" "e"));
    }
    Tab->SetEncodingName.clear();

    {
        // A cancelled file prompt writes nothing and says nothing.
        OLTest::ScriptedDialogs dialogs;
        dialogs.CancelFile(TFileDialogKind::Save);
        Tab->ExportQuick(TExportOptions::efXML);
    }
    // Live Excel does not exist here: the export fails with its message.
    try {
        Tab->ExportQuick(TExportOptions::efExcel);
        // Recording a failure does not leave the try block by an exception, so the handler below
        // is reached only by the export's own error.
        ADD_FAILURE() << "live Excel export did not fail";
    } catch (const EExportError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Live export to Excel is not available on this platform.")))
            << e.message().toStdString();
    }

    // The query is taken away before the grid is put into its empty state, leaving nothing to
    // export.
    Tab->GridManager->SetDataSet(nullptr);
    Tab->GridManager->SetEmptyMode();
    OLTest::ScriptedDialogs dialogs;
    // Only the message gets an answer here and no file name, as the refusal is expected before a
    // file is asked for.
    dialogs.AnswerMessage(mrOk, QStringLiteral("No data to export."));
    Tab->ExportQuick(TExportOptions::efCSV);
}

} // namespace

// SQLite keeps any value in a column of any type: an INSERT script of a
// number column holding texts gives back its numbers and its texts.
TEST_F(TabExport, InsertScriptOfANumberColumnHoldingTexts)
{
    // Two tables of the same shape: m is exported and m2 receives the script, so both can be
    // compared afterwards.
    FConn->executeDirect(QStringLiteral("create table m(id integer, n integer, f real)"));
    FConn->executeDirect(QStringLiteral("create table m2(id integer, n integer, f real)"));
    // The values cover a plain number, texts, a text with a quote in it, empty texts, negative
    // numbers and NULL.
    FConn->executeDirect(QStringLiteral(
        "insert into m values (1, 7, 1.5), (2, 'n/a', 'x''y'), (3, '', ''), (4, -2, -0.25), (5, null, null)"));
    bind(QStringLiteral("select * from m order by id"));
    TExportOptions options;
    options.CurrentExportFormat = TExportOptions::efInsertStmts;
    options.RequestedEncoding = TEncoding::UTF8NoBOM();
    // The script names m2 although the rows come from m, so running it does not add rows to the
    // source.
    options.InsertTableName = QStringLiteral("m2");
    options.Filename = path(QStringLiteral("m.sql"));
    Tab->ExportAdvanced(options);
    const QString script = QString::fromUtf8(bytes(options.Filename));
    for (const QString &statement : script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        try {
            FConn->executeDirect(statement);
        } catch (const std::exception &e) {
            // A failing statement is reported with its text and the loop goes on, so one run shows
            // all the bad statements.
            ADD_FAILURE() << e.what() << "\n" << statement.toStdString();
        }
    }
    const auto rows = [this](const QString &table) {
        TZQuery q;
        q.setConnection(FConn.get());
        // The function quote keeps the type visible: the number 7 gives 7, a text 7 would come
        // with quotes, and an empty text differs from NULL. It gives a text even for NULL, so the
        // joined value is never NULL itself.
        q.setSQL(QStringLiteral("select quote(n) || ' ' || quote(f) from %1 order by id").arg(table));
        q.open();
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values.append(q.field(0).value().toString());
        return values.join(u'|');
    };
    EXPECT_EQ(rows(QStringLiteral("m2")), rows(QStringLiteral("m"))) << script.toStdString();
}
