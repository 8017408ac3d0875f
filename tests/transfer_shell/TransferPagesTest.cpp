// The transfer pages of the import/export window on a SQLite session: the
// whole road of an import through the page and the mapping dialog, the export
// of the same table, the start checks, stored page settings, and bad input
// that must end with a clear message and an idle window.
#include "tests/transfer_shell/TransferPagesFixture.h"

#include "core/io/EncodingMngr.h"
#include "grid/DataGrid.h"
#include "grid/DateFormatFrm.h"
#include "transfer/TranvexOptions.h"
#include "transfer/gui/TablePickerFrm.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

using namespace Tranvex;

namespace {

// The steps build on each other: the export reads the rows the import wrote, and the second
// mapping relies on the format chosen in the first. The file's columns stand in another order than
// the table's, so a mapping by position would fail, and one name contains the delimiter.
TEST_F(TransferPages, ImportThroughThePageThenExportTheTable)
{
    exec(QStringLiteral("create table people (id integer, name text, born date)"));
    const QString csv = writeFile(QStringLiteral("people.csv"),
                                  "name,id,born,note\r\n\"Smith, John\",1,29.02.2024,x\r\nAnn,2,31.12.2023,y\r\n");
    TMainForm form;
    TImportPageFrame &page = *form.ImportFrame();
    page.ImportFilename->setText(csv);
    page.IgnoreFirstLine->setChecked(true);
    page.ImportTableName->setText(QStringLiteral("people"));
    form.PageControl()->setCurrentWidget(form.ImportPage());
    QList<int> progress;
    QObject::connect(page.ProgressBar, &QProgressBar::valueChanged, [&](int v) { progress.append(v); });

    // The mapping: names found by header, "note" has no column, and the
    // date column gets a format through the format dialog.
    QStringList proposed;
    // Registered before StartImport, which opens the dialog and does not return until it is
    // closed.
    whenMapping([&](TColMapForm *map) {
        proposed = rowsOf(map->GridStrings());
        // The grid counts one higher than GridStrings in both directions: column 4, row 3 here is
        // cell (3, 2) there, the format of "born".
        map->MapGrid->SetCol(4);
        map->MapGrid->SetRow(3);
        // EditFormat opens a second modal dialog on top of the mapping, so its handler has to be
        // in place before the call below.
        OLTest::WhenModal([](QWidget *f) {
            auto *formats = qobject_cast<TDateFormatForm *>(f);
            ASSERT_NE(formats, nullptr);
            formats->DateFormatCB()->setEditText(QStringLiteral("dd.mm.yyyy"));
            formats->accept();
        });
        map->EditFormat();
        map->accept();
    });
    form.StartImport();
    // Each row holds the file column with its header name, a sample from the first data record,
    // the proposed table column and the format. The format is still empty, as the rows were taken
    // before it was edited.
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("File Col 1(name)|Smith, John|name|"),
                                     QStringLiteral("File Col 2(id)|1|id|"),
                                     QStringLiteral("File Col 3(born)|29.02.2024|born|"),
                                     QStringLiteral("File Col 4(note)|x||")}));
    // These checks come before waitIdle runs the event loop, while the window still shows the
    // transfer as running.
    ASSERT_TRUE(form.Running);
    ASSERT_NE(form.Task(), nullptr);
    // The list keeps one entry for each file column, so an unmapped one needs a placeholder to
    // hold its position.
    EXPECT_EQ(form.Task()->Options().FColumnNameList,
              (QStringList{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("born"),
                           QStringLiteral("-IGNORE-")}));
    // Index 2 is the file's third column, "born"; formats are kept by file position, as the names
    // are.
    EXPECT_EQ(form.Task()->Options().FColumnFormatList.value(2), QStringLiteral("dd.mm.yyyy"));
    EXPECT_FALSE(page.ImportFilename->isEnabled());
    EXPECT_FALSE(page.StartImportButton->isEnabled());
    EXPECT_FALSE(page.ImportStatus->isEnabled());
    EXPECT_TRUE(page.CancelImportButton->isEnabled());
    // While a transfer runs, a switch to another page is undone.
    form.PageControl()->setCurrentWidget(form.OptionsPage());
    EXPECT_EQ(form.PageControl()->currentWidget(), form.ImportPage());

    waitIdle(form);
    EXPECT_TRUE(page.ImportFilename->isEnabled());
    EXPECT_TRUE(page.StartImportButton->isEnabled());
    EXPECT_FALSE(page.CancelImportButton->isEnabled());
    // If no progress came at all, value(-1) yields 0, so the check fails without reading outside
    // the list.
    EXPECT_EQ(progress.value(progress.size() - 1), 100);
    const QString status = page.ImportStatus->toPlainText();
    EXPECT_TRUE(status.contains(QStringLiteral("Importing Records into table people from file ") + csv))
        << status.toStdString();
    // The file has three lines; the header is not counted as a record.
    EXPECT_TRUE(status.contains(QStringLiteral("Records Read: 2"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Records Commited: 2"))) << status.toStdString();
    // The chosen format turned 29.02.2024 into 2024-02-29. The day 29 could not be read as a
    // month, so a wrong order of the parts would show.
    EXPECT_EQ(query(QStringLiteral("select id, name, born from people order by id")),
              (QStringList{QStringLiteral("1|Smith, John|2024-02-29"), QStringLiteral("2|Ann|2023-12-31")}));
    // The cache goes by the name of the table column, not by its position in the file.
    EXPECT_EQ(form.ColumnFormatCache.value(QStringLiteral("born")), QStringLiteral("dd.mm.yyyy"));

    // A second mapping of the same column proposes the format again.
    form.PageControl()->setCurrentWidget(form.ImportPage());
    QString proposedFormat;
    // Rejecting the dialog is enough here, because the proposal is already in the grid when it
    // opens.
    whenMapping([&](TColMapForm *map) {
        proposedFormat = map->GridStrings().GetCell(3, 2);
        map->reject();
    });
    form.StartImport();
    EXPECT_EQ(proposedFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_FALSE(form.Running);

    // The table goes back out to a file, its query built from the name.
    form.PageControl()->setCurrentWidget(form.ExportPage());
    TExportPageFrame &out = *form.ExportFrame();
    out.ExportTableName->setText(QStringLiteral("people"));
    form.BuildExportQueryFromTable();
    // The columns follow the order of the table, not that of the imported file.
    EXPECT_EQ(out.Script->toPlainText(), QStringLiteral("SELECT \n    id,\n    name,\n    born\nFROM people"));
    // SQL promises no row order without this clause, and the file is compared byte for byte below.
    out.Script->setPlainText(out.Script->toPlainText() + QStringLiteral("\norder by id"));
    const QString target = FDir + QStringLiteral("/people-out.csv");
    out.ExportFilename->setText(target);
    out.ExpColumnHeadersCheckBox->setChecked(true);
    form.StartExport();
    EXPECT_TRUE(form.Running);
    EXPECT_FALSE(out.StartExportButton->isEnabled());
    // The indicator's maximum is 0 while an export runs and 1 when the page is idle.
    EXPECT_EQ(out.ActivityIndicator->maximum(), 0);
    waitIdle(form);
    EXPECT_EQ(out.ActivityIndicator->maximum(), 1);
    // Only the value that contains the delimiter is qualified, and the dates leave in the form the
    // query returned, not in the import's dd.mm.yyyy.
    EXPECT_EQ(readFile(target), QByteArray("id,name,born\r\n1,\"Smith, John\",2024-02-29\r\n2,Ann,2023-12-31\r\n"));
    EXPECT_TRUE(out.ExportStatus->toPlainText().contains(QStringLiteral("Wrote: 2 Records")))
        << out.ExportStatus->toPlainText().toStdString();
}

// Starts that must stop before anything runs: each shows its message and
// leaves the window idle with nothing imported or exported.
TEST_F(TransferPages, StartChecksStopWithTheirMessages)
{
    exec(QStringLiteral("create table t (id integer, name text)"));
    const QString csv = writeFile(QStringLiteral("in.csv"), "1,a\r\n");
    const QString out = FDir + QStringLiteral("/out.csv");
    struct Case
    {
        const char *what;
        bool import;
        QString file;
        // Goes into the table name for an import and into the script for an export.
        QString tableOrSql;
        QString fieldDelimiter;
        QString arraySize;
        QStringList messages;
    };
    // Apart from the two cases that leave both inputs empty, each case has one thing wrong, so its
    // message can come from that check alone. Those two expect both messages from a single start.
    // An empty field delimiter is refused with the same text as {none}.
    const Case cases[] = {
        {"import without file and table", true, QString(), QString(), QStringLiteral("{comma}"),
         QStringLiteral("100"),
         {QStringLiteral("Please choose a source file."), QStringLiteral("Please choose a destination table.")}},
        {"import with {none}", true, csv, QStringLiteral("t"), QStringLiteral("{none}"), QStringLiteral("100"),
         {QStringLiteral("Field delimiter is not allowed to be {none} on import.")}},
        {"import with an empty field delimiter", true, csv, QStringLiteral("t"), QString(), QStringLiteral("100"),
         {QStringLiteral("Field delimiter is not allowed to be {none} on import.")}},
        {"import with an empty array size", true, csv, QStringLiteral("t"), QStringLiteral("{comma}"), QString(),
         {QStringLiteral("not a valid integer")}},
        {"import into a table without columns", true, csv, QStringLiteral("nosuch"), QStringLiteral("{comma}"),
         QStringLiteral("100"),
         {QStringLiteral("Could not load columns from table.  Please check the table name.")}},
        {"export without file and query", false, QString(), QString(), QStringLiteral("{comma}"),
         QStringLiteral("100"),
         {QStringLiteral("Please choose a destination file."), QStringLiteral("Please enter a query or pick a table.")}},
        {"export with an empty array size", false, out, QStringLiteral("select * from t"), QStringLiteral("{comma}"),
         QString(), {QStringLiteral("not a valid integer")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, with the answers queued before the window exists, so none
        // carries over to the next case.
        OLTest::ScriptedDialogs dialogs;
        for (const QString &m : c.messages)
            dialogs.AnswerMessage(mrOk, m);
        TMainForm form;
        form.OptionsGroup()->FieldDelimiterCBox->setEditText(c.fieldDelimiter);
        form.OptionsGroup()->ArraySizeSpinEdit->setText(c.arraySize);
        if (c.import) {
            form.PageControl()->setCurrentWidget(form.ImportPage());
            form.ImportFrame()->ImportFilename->setText(c.file);
            form.ImportFrame()->ImportTableName->setText(c.tableOrSql);
            form.StartImport();
        } else {
            form.PageControl()->setCurrentWidget(form.ExportPage());
            form.ExportFrame()->ExportFilename->setText(c.file);
            form.ExportFrame()->Script->setPlainText(c.tableOrSql);
            form.StartExport();
        }
        EXPECT_FALSE(form.Running);
        // The start stopped before a task was created, not after one had run and ended.
        EXPECT_EQ(form.Task(), nullptr);
        EXPECT_TRUE(form.ImportFrame()->StartImportButton->isEnabled());
        EXPECT_TRUE(form.ExportFrame()->StartExportButton->isEnabled());
        EXPECT_FALSE(form.ImportFrame()->CancelImportButton->isEnabled());
        EXPECT_EQ(form.ExportFrame()->ActivityIndicator->maximum(), 1);
    }
    // Several import cases name this table with a readable file, and one export case names a
    // target with a valid query, so either would have left a trace had it gone on.
    EXPECT_TRUE(query(QStringLiteral("select * from t")).isEmpty());
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(TransferPages, ReadOnlyRefusesImports)
{
    // The switches go in before the window is built, so that it comes up under them.
    startOptions(QStringLiteral("-ro"));
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Can't import in read only mode."));
    TMainForm form;
    // Hiding the tab is only half of the protection. The test goes on to fill the hidden page and
    // start the import directly, which has to be refused as well.
    EXPECT_FALSE(form.PageControl()->isTabVisible(form.PageControl()->indexOf(form.ImportPage())));
    form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("in.csv"), "1\r\n"));
    form.ImportFrame()->ImportTableName->setText(QStringLiteral("t"));
    // Table t does not exist in this test, so the refusal has to come before the columns are
    // loaded; otherwise the message about the table name would appear instead.
    form.StartImport();
    EXPECT_FALSE(form.Running);
}

// The delimiter texts reach the transfer settings as the engine's decoder reads
// them; the qualifier falls back to the double quote with a message, and the
// rest of the options page still counts.
TEST_F(TransferPages, CommonOptionsFromTheOptionsPage)
{
    TMainForm form;
    TTransferOptionsGroup &group = *form.OptionsGroup();
    struct Case { QString typed; bool import; QString field; };
    // {tab}, {semicolon} and {none} are already resolved when the options are built, while {pipe}
    // is passed on by name and left to the decoder. {none} is tried as an export only, since an
    // import does not accept it.
    const Case delimiters[] = {
        {QStringLiteral("|"), true, QStringLiteral("|")},
        {QStringLiteral("{pipe}"), true, QStringLiteral("{pipe}")},
        {QStringLiteral("{tab}"), true, QStringLiteral("\t")},
        {QStringLiteral("{semicolon}"), false, QStringLiteral(";")},
        {QStringLiteral("{none}"), false, QString()},
    };
    for (const Case &c : delimiters) {
        group.FieldDelimiterCBox->setEditText(c.typed);
        const auto options = group.BuildCommonOptions(c.import);
        EXPECT_EQ(options->FFieldDelimiter, c.field) << c.typed.toStdString();
        // Compares what the engine will split or join with, whichever of the two spellings the
        // options carry.
        EXPECT_EQ(DecodeDelimiter(options->FFieldDelimiter), DecodeDelimiter(c.field));
    }
    EXPECT_EQ(DecodeDelimiter(QStringLiteral("{pipe}")), QStringLiteral("|"));

    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Field qualifier is unspecified in Options"));
    group.FieldDelimiterCBox->setEditText(QStringLiteral("{comma}"));
    // An empty qualifier brings up the message scripted above. The values set after it show that
    // building the options goes on past that message.
    group.FieldQualifierCBox->setEditText(QString());
    group.RecordDelimiterCBox->setEditText(QStringLiteral("{lf}"));
    group.AlwaysQualifyCheckbox->setChecked(true);
    group.CommitSizeSpinEdit->setText(QStringLiteral("250"));
    const auto options = group.BuildCommonOptions(false);
    // Compared after decoding, so the check does not depend on how the fallback is spelled in the
    // options.
    EXPECT_EQ(DecodeQualifier(options->FFieldQualifier), QLatin1Char('"'));
    EXPECT_EQ(options->FRecordDelimiter, QStringLiteral("\n"));
    EXPECT_TRUE(options->FQualifyAllFields);
    EXPECT_EQ(options->FRecordsBeforeCommit, 250);
    // Nothing above touched these two: the limit is -1 when none was entered, and errors are not
    // allowed unless asked for.
    EXPECT_EQ(options->FRecordLimit, -1);
    EXPECT_FALSE(options->FAllowErrors);
}

// The row with id 9 is the witness: it has to survive a refusal and be gone after a consent.
TEST_F(TransferPages, DeleteExistingDataAsksAndFollowsThePolicy)
{
    exec(QStringLiteral("create table t (id integer, name text)"));
    exec(QStringLiteral("insert into t values (9, 'old')"));
    const QString csv = writeFile(QStringLiteral("in.csv"), "1,new\r\n");
    const QString warning = QStringLiteral("Delete existing data is checked.");
    {
        TMainForm form;
        TImportPageFrame &page = *form.ImportFrame();
        // The choice takes two steps: the options page has to enable it before the import page
        // lets the user tick it, and the label tells which state applies.
        EXPECT_FALSE(page.Truncate->isEnabled());
        EXPECT_EQ(page.Truncate->text(), QStringLiteral("Delete existing data (disabled on options page.)"));
        form.OptionsGroup()->EnableTruncateTable->setChecked(true);
        EXPECT_TRUE(page.Truncate->isEnabled());
        EXPECT_EQ(page.Truncate->text(), QStringLiteral("Delete existing data (with prompt)"));
        page.ImportFilename->setText(csv);
        page.ImportTableName->setText(QStringLiteral("t"));
        page.Truncate->setChecked(true);

        OLTest::ScriptedDialogs dialogs;
        // Answering no ends the start altogether; it does not go on to import without deleting.
        dialogs.AnswerMessage(mrNo, warning);
        form.StartImport();
        EXPECT_FALSE(form.Running);
        EXPECT_EQ(query(QStringLiteral("select * from t")), QStringList{QStringLiteral("9|old")});

        // After the yes the start continues to the mapping dialog, so both answers have to be in
        // place. The proposed mapping is accepted unchanged.
        dialogs.AnswerMessage(mrYes, warning);
        OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
        form.StartImport();
        waitIdle(form);
        // Only the new row is left, so the deletion and the import both took effect.
        EXPECT_EQ(query(QStringLiteral("select * from t")), QStringList{QStringLiteral("1|new")});
    }

    // Under the policy the choice is gone, and a stored checked value does
    // not bring it back.
    GetAppManager()->WriteBool(QStringLiteral("TranvexOptions"), QStringLiteral("EnableTruncateTable"), true);
    // Called after the setting was stored and before the window is made, so that window meets the
    // stored value and the policy together. The earlier window is already gone, as its block has
    // ended.
    startOptions(QStringLiteral("-rido"));
    TMainForm form;
    TImportPageFrame &page = *form.ImportFrame();
    EXPECT_TRUE(page.Truncate->isHidden());
    EXPECT_FALSE(page.Truncate->isEnabled());
    EXPECT_TRUE(form.OptionsGroup()->EnableTruncateTable->isHidden());
    EXPECT_FALSE(form.OptionsGroup()->EnableTruncateTable->isChecked());
    // A check box can be ticked from code even when hidden and disabled. The options built below
    // therefore have to follow the policy and not the state of the box.
    page.Truncate->setChecked(true);
    page.ImportFilename->setText(csv);
    page.ImportTableName->setText(QStringLiteral("t"));
    EXPECT_FALSE(form.BuildImportOptions()->FImportTableTruncate);
}

// Three windows in turn: the first is edited and closed, the second is edited and saved, the third
// shows what was kept.
TEST_F(TransferPages, SaveDefaultsStoresTheTaggedControlsOnly)
{
    const auto edit = [](TMainForm &form) {
        form.OptionsGroup()->FieldDelimiterCBox->setEditText(QStringLiteral("|"));
        form.OptionsGroup()->CommitSizeSpinEdit->setText(QStringLiteral("42"));
        form.OptionsGroup()->DefaultExportFileEncodingComboBox->setCurrentText(QStringLiteral("UTF-16LE"));
        form.ImportFrame()->ImportFilename->setText(QStringLiteral("/data/in.csv"));
        form.ImportFrame()->IgnoreFirstLine->setChecked(true);
        // This comes before the import page's own box, which is disabled until the choice is
        // enabled here.
        form.OptionsGroup()->EnableTruncateTable->setChecked(true);
        form.ImportFrame()->Truncate->setChecked(true);
        form.ExportFrame()->Script->setPlainText(QStringLiteral("select 1"));
    };
    // The order of these eight entries is the order of the expected lists below.
    const auto values = [](TMainForm &form) {
        return QStringList{form.OptionsGroup()->FieldDelimiterCBox->currentText(),
                           form.OptionsGroup()->CommitSizeSpinEdit->text(),
                           form.OptionsGroup()->DefaultExportFileEncodingComboBox->currentText(),
                           form.ImportFrame()->ImportFileEncodingComboBox->currentText(),
                           form.ImportFrame()->ImportFilename->text(),
                           form.ImportFrame()->IgnoreFirstLine->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                           form.ImportFrame()->Truncate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                           form.ExportFrame()->Script->toPlainText()};
    };
    const QStringList defaults = {QStringLiteral("{comma}"), QStringLiteral("5000"), QStringLiteral("UTF-8"),
                                  QStringLiteral("UTF-8"), QString(), QStringLiteral("0"), QStringLiteral("0"),
                                  QString()};
    {
        TMainForm form;
        EXPECT_EQ(values(form), defaults);
        edit(form);
        // Changing the default encoding is carried over to the import page at once, though edit
        // did not touch that box.
        EXPECT_EQ(form.ImportFrame()->ImportFileEncodingComboBox->currentText(), QStringLiteral("UTF-16LE"));
    }
    {
        TMainForm form;
        // The first window was closed without saving, so its edits must not turn up here.
        EXPECT_EQ(values(form), defaults);
        edit(form);
        form.SaveDefaults();
    }
    TMainForm form;
    // The file name, the header flag and the encodings come back. The delete choice and the script
    // do not, although both were set when the defaults were saved.
    EXPECT_EQ(values(form), (QStringList{QStringLiteral("|"), QStringLiteral("42"), QStringLiteral("UTF-16LE"),
                                         QStringLiteral("UTF-16LE"), QStringLiteral("/data/in.csv"),
                                         QStringLiteral("1"), QStringLiteral("0"), QString()}));
    // Reading with a default that no script would hold tells a missing entry from one stored
    // empty, which the empty text box above could not show.
    EXPECT_EQ(GetAppManager()->ReadString(QStringLiteral("TranvexOptions"), QStringLiteral("Script"),
                                          QStringLiteral("<none>")),
              QStringLiteral("<none>"));
}

// The mark in the file outranks the encoding picked in the dialog; without a mark, the pick
// stands.
TEST_F(TransferPages, ImportBrowseTakesTheEncodingOfAByteOrderMark)
{
    // The literal is split because a hex escape would take the following "a" as a further digit.
    // The length is given since the text contains zero bytes: two for the mark and two for each of
    // "a,b" make 8.
    const QString marked = writeFile(QStringLiteral("marked.csv"), QByteArray("\xFF\xFE" "a\0,\0b\0", 8));
    const QString plain = writeFile(QStringLiteral("plain.csv"), "a,b\r\n");
    TMainForm form;
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerOpenFile({marked}, {}, 0);   // the dialog says ANSI
    form.BrowseImportFile();
    EXPECT_EQ(form.ImportFrame()->ImportFilename->text(), marked);
    EXPECT_EQ(form.ImportFrame()->ImportFileEncodingComboBox->currentText(), QStringLiteral("UTF-16LE"));
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().at(0).File().EncodingList, TransferEncodingNames());
    // This is what the dialog was opened with, before the scripted answer replaced it.
    EXPECT_EQ(dialogs.Asked().at(0).File().EncodingIndex, 1);   // the default encoding, UTF-8

    // Index 2 differs from the dialog's default and from the UTF-16LE left by the first file, so
    // the result can only come from this answer.
    dialogs.AnswerOpenFile({plain}, {}, 2);
    form.BrowseImportFile();
    EXPECT_EQ(form.ImportFrame()->ImportFileEncodingComboBox->currentText(), QStringLiteral("UTF-8 with BOM"));
}

// A table whose name needs quotes: the picker gives it quoted after the
// unquoted schema, the mapping loads its columns under that name, and the
// import fills the same table.
TEST_F(TransferPages, PickedQuotedTableIsMappedAndImported)
{
    // Both the table name and one of the columns contain a space, so each needs quotes in SQL.
    exec(QStringLiteral("create table \"My Table\" (id integer, \"Full Name\" text)"));
    exec(QStringLiteral("create table other (x integer)"));
    TMainForm form;
    QStringList listed;
    OLTest::WhenModal([&](QWidget *w) {
        auto *picker = qobject_cast<TTablePickerForm *>(w);
        ASSERT_NE(picker, nullptr);
        // The schema is typed before the list is read, so that the entries belong to it and the
        // picked name carries it as a prefix.
        picker->SchemaCombo->setEditText(QStringLiteral("main"));
        for (int i = 0; i < picker->TableList->count(); ++i)
            listed << picker->TableList->item(i)->text();
        // The list shows the bare name without quotes; they are added when the name is handed to
        // the import page.
        const auto items = picker->TableList->findItems(QStringLiteral("My Table"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        picker->TableList->setCurrentItem(items.at(0));
        picker->accept();
    });
    form.PickImportTable();
    EXPECT_TRUE(listed.contains(QStringLiteral("other")));
    EXPECT_EQ(form.ImportFrame()->ImportTableName->text(), QStringLiteral("main.\"My Table\""));

    form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("in.csv"), "7,Seven\r\n"));
    QStringList proposed;
    acceptMapping(proposed);
    form.StartImport();
    waitIdle(form);
    // The first line is data here, so the file columns carry no header name and are matched by
    // position. The column name is proposed without quotes.
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("File Col 1|7|id|"), QStringLiteral("File Col 2|Seven|Full Name|")}));
    EXPECT_EQ(query(QStringLiteral("select * from \"My Table\"")), QStringList{QStringLiteral("7|Seven")});

    // The export query quotes the column that needs it.
    form.ExportFrame()->ExportTableName->setText(QStringLiteral("main.\"My Table\""));
    form.BuildExportQueryFromTable();
    // Only "Full Name" is quoted; id goes in as it is.
    EXPECT_EQ(form.ExportFrame()->Script->toPlainText(),
              QStringLiteral("SELECT \n    id,\n    \"Full Name\"\nFROM main.\"My Table\""));
}

// The picker opens in its table list: typing a table's first letters and
// Enter picks it.
TEST_F(TransferPages, PickerOpensInTheTableList)
{
    // Two tables with different first letters, so that picking the second proves the typed letters
    // were used and not just the first entry.
    exec(QStringLiteral("create table alpha (x integer)"));
    exec(QStringLiteral("create table omega (x integer)"));
    TMainForm form;
    QString focused;
    OLTest::WhenModal([&](QWidget *w) {
        auto *picker = qobject_cast<TTablePickerForm *>(w);
        ASSERT_NE(picker, nullptr);
        // Qt reports a focus widget only for an active window, so the keys have to wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        focused = focus->objectName();
        QTest::keyClicks(focus, QStringLiteral("om"));
        // The focus is asked for again, so Enter goes wherever the typing has left it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.PickImportTable();
    EXPECT_EQ(focused.toStdString(), "TableList");
    // No schema was entered this time, so the name comes without a prefix.
    EXPECT_EQ(form.ImportFrame()->ImportTableName->text(), QStringLiteral("omega"));
}

// The mapping dialog reads the file as the import does: a delimiter given by
// name splits the same way, a header of another width is dropped, long
// samples are cut, and an empty pick ignores the column.
TEST_F(TransferPages, MappingDialogProposalsAndPicks)
{
    exec(QStringLiteral("create table t (a text, b text, c text)"));
    // Longer than the 30 characters a sample may have, so the cut is visible.
    const QString longValue = QString(40, QLatin1Char('x'));
    struct Case
    {
        const char *what;
        QByteArray file;
        QString delimiter;
        bool header;
        QStringList rows;
    };
    // In the first case the header has as many fields as the record, so c and b are matched by
    // name. In the second, three header names face two fields; the names are dropped and the
    // fields go to a and b by position. In the third, the fourth field finds no column left and
    // its proposal stays empty.
    const Case cases[] = {
        {"{pipe} and a long sample", "c|b\r\n1|" + longValue.toUtf8() + "\r\n", QStringLiteral("{pipe}"), true,
         {QStringLiteral("File Col 1(c)|1|c|"), QStringLiteral("File Col 2(b)|") + longValue.left(30) + QStringLiteral("|b|")}},
        {"header of another width", "c,b,a\r\n1,2\r\n", QStringLiteral("{comma}"), true,
         {QStringLiteral("File Col 1|1|a|"), QStringLiteral("File Col 2|2|b|")}},
        {"more fields than columns", "1,2,3,4\r\n", QStringLiteral("{comma}"), false,
         {QStringLiteral("File Col 1|1|a|"), QStringLiteral("File Col 2|2|b|"), QStringLiteral("File Col 3|3|c|"),
          QStringLiteral("File Col 4|4||")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMainForm form;
        form.OptionsGroup()->FieldDelimiterCBox->setEditText(c.delimiter);
        form.ImportFrame()->IgnoreFirstLine->setChecked(c.header);
        form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("in.csv"), c.file));
        form.ImportFrame()->ImportTableName->setText(QStringLiteral("t"));
        QStringList rows;
        QStringList picks;
        whenMapping([&](TColMapForm *map) {
            rows = rowsOf(map->GridStrings());
            // The picks do not depend on the file: they are the table's columns, led by an empty
            // entry for ignoring the file column.
            picks = map->ColNameList();
            map->GridStrings().SetCell(2, 0, QString());   // the empty pick
            map->reject();
        });
        // Rejecting the dialog ends the start, so the cases leave the table empty for the import
        // further down.
        form.StartImport();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(picks, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        EXPECT_FALSE(form.Running);
    }

    TMainForm form;
    form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("in.csv"), "1,2,3\r\n"));
    form.ImportFrame()->ImportTableName->setText(QStringLiteral("t"));
    whenMapping([&](TColMapForm *map) {
        // Column 2 of the grid strings holds the target and row 1 is the second file column, so b
        // is the one that gets no value.
        map->GridStrings().SetCell(2, 1, QString());
        map->accept();
    });
    form.StartImport();
    // Checked fatally, because the next statement reads through the pointer.
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->Options().FColumnNameList,
              (QStringList{QStringLiteral("a"), QStringLiteral("-IGNORE-"), QStringLiteral("c")}));
    waitIdle(form);
    // The ignored column leaves b as null, and the third value still lands in c, not shifted into
    // the gap.
    EXPECT_EQ(query(QStringLiteral("select * from t")), QStringList{QStringLiteral("1|<null>|3")});
}

// Bad input through the page: each gives a message naming the line (a box
// before the import, a status line during it) and the window returns to idle.
TEST_F(TransferPages, BadInputNamesTheLineAndEndsIdle)
{
    // All cases share this table. The three that stop at a box add nothing; the short record and
    // the unconvertible value each come after one good record, which makes the two rows counted at
    // the end.
    exec(QStringLiteral("create table t (id integer, name text)"));
    struct Case
    {
        const char *what;
        QByteArray file;
        QString boxText;      // shown before the import; empty: the import runs
        QString statusText;   // a line of the status
    };
    // The byte E9 is an accented letter in Latin-1 but starts an incomplete sequence in UTF-8. The
    // file with only a line break counts as having no records, not as one empty record.
    const Case cases[] = {
        {"unclosed qualifier", "1,\"open\r\n", QStringLiteral("Line 1: a field opened with \" is not closed."), QString()},
        {"another encoding", "1,caf\xE9\r\n", QStringLiteral("Line 1: the text is not valid UTF-8."), QString()},
        {"no records", "\r\n", QStringLiteral("in.csv has no records."), QString()},
        {"short record", "1,a\r\n2\r\n", QString(), QStringLiteral("Import Error at record 2 (line 2)")},
        {"unconvertible value", "1,a\r\nx,b\r\n", QString(),
         QStringLiteral("Import Error at record 2 (line 2): Could not convert data.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OLTest::ScriptedDialogs dialogs;
        // With a box text, a message is expected in place of the mapping dialog. Otherwise the
        // mapping opens and is accepted as proposed, so that the import itself meets the bad
        // record.
        if (!c.boxText.isEmpty())
            dialogs.AnswerMessage(mrOk, c.boxText);
        else
            OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
        TMainForm form;
        form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("in.csv"), c.file));
        form.ImportFrame()->ImportTableName->setText(QStringLiteral("t"));
        form.StartImport();
        // Cases that stop at a box have started nothing, so Running has to be false without any
        // waiting.
        if (!c.statusText.isEmpty())
            waitIdle(form);
        EXPECT_FALSE(form.Running);
        EXPECT_TRUE(form.ImportFrame()->StartImportButton->isEnabled());
        if (!c.statusText.isEmpty())
            EXPECT_TRUE(form.ImportFrame()->ImportStatus->toPlainText().contains(c.statusText))
                << form.ImportFrame()->ImportStatus->toPlainText().toStdString();
    }
    // Without errors allowed the failing record ends the import and what
    // came before it is committed.
    EXPECT_EQ(query(QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("2")});
}

// The cancel is clicked from within a progress report, so it arrives while the import is under way
// and not before or after it.
TEST_F(TransferPages, CancelStopsTheImportAndTheWindowReturnsToIdle)
{
    exec(QStringLiteral("create table t (n integer)"));
    QByteArray file;
    // Large enough that a report between 1 and 99 is expected before the import is through.
    for (int i = 1; i <= 1000000; ++i)
        file += QByteArray::number(i) + "\n";
    TMainForm form;
    form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("big.csv"), file));
    form.ImportFrame()->ImportTableName->setText(QStringLiteral("t"));
    bool cancelled = false;
    QObject::connect(form.ImportFrame()->ProgressBar, &QProgressBar::valueChanged, [&](int v) {
        if (v > 0 && v < 100 && !cancelled) {
            // Set before the click, so a further progress report cannot click a second time.
            cancelled = true;
            form.ImportFrame()->CancelImportButton->click();
        }
    });
    OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
    form.StartImport();
    waitIdle(form);
    // Without this the checks below would judge an import that nobody cancelled.
    ASSERT_TRUE(cancelled) << "the import ended before its first progress report";
    EXPECT_TRUE(form.ImportFrame()->ImportStatus->toPlainText().contains(QStringLiteral("Import canceled by user.")))
        << form.ImportFrame()->ImportStatus->toPlainText().toStdString();
    // Only fewer than all rows is asked for: how many were in when the cancel took hold depends on
    // timing.
    EXPECT_LT(query(QStringLiteral("select count(*) from t")).value(0).toInt(), 1000000);
    EXPECT_TRUE(form.ImportFrame()->StartImportButton->isEnabled());
}

// The progress bar ends at 100 only for an import that got through its file;
// one that failed stays where it stopped and its status says it failed.
TEST_F(TransferPages, AFailedImportDoesNotEndAtAHundredPercent)
{
    exec(QStringLiteral("create table t (n integer not null)"));
    struct Case
    {
        const char *what;
        QByteArray file;
        int progress;
        bool failed;
    };
    // In the first file the field meant for the not null column is empty, so the very first record
    // fails and the bar has to stay at 0, although two good records follow.
    const Case cases[] = {
        {"first record fails", ",\n2\n3\n", 0, true},
        {"every record in", "1\n2\n3\n", 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMainForm form;
        TImportPageFrame &page = *form.ImportFrame();
        page.ImportFilename->setText(writeFile(QStringLiteral("in.csv"), c.file));
        page.ImportTableName->setText(QStringLiteral("t"));
        // Set before the signal is connected, so 37 is not among the recorded values. A start that
        // did not reset the bar would leave it there for the failing case.
        page.ProgressBar->setValue(37);   // left from an earlier run
        QList<int> progress;
        QObject::connect(page.ProgressBar, &QProgressBar::valueChanged, [&](int v) { progress.append(v); });
        OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
        form.StartImport();
        waitIdle(form);
        EXPECT_EQ(page.ProgressBar->value(), c.progress);
        if (c.failed) {
            // The whole history is searched, since a bar that jumped to 100 and back would pass
            // the check of its final value.
            EXPECT_FALSE(progress.contains(100)) << testing::PrintToString(progress);
        }
        const QStringList status = page.ImportStatus->toPlainText().split(u'\n');
        // Holds both ways: the failure line closes the status of the failed import and must not
        // close that of the complete one.
        EXPECT_EQ(status.last() == QStringLiteral("Import failed."), c.failed) << status.join(u'\n').toStdString();
    }
}

// Feedback of one event-loop turn: the status lines arrive together and in
// order, the error box comes after the event that brought it.
TEST_F(TransferPages, FeedbackLinesInOneBatchAndErrorsAfterTheEvent)
{
    // The events are posted by hand, with no transfer running, so the test decides exactly what
    // falls into one turn.
    TMainForm form;
    form.PageControl()->setCurrentWidget(form.ImportPage());
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("first failure"));
    dialogs.AnswerMessage(mrOk, QStringLiteral("second failure"));
    // Qt takes ownership of a posted event and deletes it after delivery. No task name is passed
    // here, and the lines are looked for on the import page, which is the current one.
    const auto post = [&](TFeedbackType type, const QString &text, quint32 tag = 0) {
        QCoreApplication::postEvent(&form, new TFeedbackEvent(std::make_unique<TFeedback>(type, text, tag)));
    };
    post(fbInfo, QStringLiteral("one"));
    post(fbError, QStringLiteral("first failure"));
    post(fbWarning, QStringLiteral("two"));
    post(fbProgress, QString(), 40);
    post(fbError, QStringLiteral("second failure"));
    post(fbInfo, QStringLiteral("three"));
    // Delivers the feedback events alone. Whatever the window puts off while handling them stays
    // queued, so the state in between can be looked at.
    QCoreApplication::sendPostedEvents(&form, TFeedbackEvent::EventType);
    EXPECT_TRUE(dialogs.Asked().isEmpty());
    EXPECT_TRUE(form.ImportFrame()->ImportStatus->toPlainText().isEmpty());
    // Progress is shown at once, while the text and the boxes wait for the next turn.
    EXPECT_EQ(form.ImportFrame()->ProgressBar->value(), 40);
    QCoreApplication::processEvents();
    // The three lines keep their order although errors and progress were posted between them, and
    // the error texts are not among them.
    EXPECT_EQ(form.ImportFrame()->ImportStatus->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(dialogs.Asked().size(), 2);
}

// A flood of status lines from a transfer's task keeps every line on that
// transfer's page, in order, also when another page comes up while the flood
// is being taken in (the post-start-up step shows the options page).
TEST_F(TransferPages, FloodOfStatusLinesKeepsEveryLine)
{
    // The events name the import task, so their lines belong on the import page whichever page is
    // in front.
    TMainForm form;
    form.PageControl()->setCurrentWidget(form.ImportPage());
    QPlainTextEdit *status = form.ImportFrame()->ImportStatus;
    constexpr int kLines = 60000;
    QObject::connect(status, &QPlainTextEdit::blockCountChanged, &form, [&form](int blocks) {
        // The switch comes after 20000 of the 60000 lines, in the middle of the flood, and
        // repeating it for later lines changes nothing.
        if (blocks > kLines / 3)
            form.PageControl()->setCurrentWidget(form.OptionsPage());
    });
    // postEvent may be called from any thread. The worker only queues events; the widgets are
    // touched by the test's own thread.
    std::unique_ptr<QThread> worker(QThread::create([&form] {
        for (int i = 1; i <= kLines; ++i)
            QCoreApplication::postEvent(&form, new TFeedbackEvent(std::make_unique<TFeedback>(
                                                   fbInfo, QStringLiteral("line %1").arg(i)), kImportTaskName));
    }));
    // Waiting for the worker before any event is handled puts the whole flood in the queue at
    // once.
    worker->start();
    worker->wait();
    QElapsedTimer timer;
    timer.start();
    // Each status line is one block, so the count tells when the last one is in; the time limit
    // keeps a lost line from hanging the test.
    while (status->blockCount() < kLines && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Confirms that the switch really took place, without which the lines would not have been put
    // to the test.
    EXPECT_EQ(form.PageControl()->currentWidget(), form.OptionsPage());
    const QStringList lines = status->toPlainText().split(u'\n');
    // The size is checked fatally first, because the loop below indexes up to it.
    ASSERT_EQ(lines.size(), kLines);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[i], QStringLiteral("line %1").arg(i + 1));
    EXPECT_TRUE(form.ExportFrame()->ExportStatus->toPlainText().isEmpty());
}

TEST_F(TransferPages, DefaultFormatButtonsUseTheFormatDialog)
{
    TMainForm form;
    // The button opens a modal dialog, so the handler is registered before the button is
    // triggered.
    OLTest::WhenModal([](QWidget *w) {
        auto *formats = qobject_cast<TDateFormatForm *>(w);
        ASSERT_NE(formats, nullptr);
        // The dialog opens with the page's current format, not with an empty field.
        EXPECT_EQ(formats->DateFormatCB()->currentText(), QStringLiteral("YYYY-MM-DD"));
        formats->DateFormatCB()->setEditText(QStringLiteral("dd/mm/yyyy"));
        formats->accept();
    });
    form.OptionsGroup()->DefaultDateFormatButton->trigger();
    EXPECT_EQ(form.OptionsGroup()->DefaultDateFormat->text(), QStringLiteral("dd/mm/yyyy"));

    // The session takes the page's formats; minutes written as months are
    // put right.
    form.OptionsGroup()->DefaultTimeFormat->setText(QStringLiteral("hh:mm:ss"));
    // In Delphi-style formats mm is the month and nn the minute, so hh:mm:ss has to become
    // hh:nn:ss. The separator is taken from the date format itself: dd/mm/yyyy gives the slash.
    form.SetSessionFormats();
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(FormatSettings().LongTimeFormat, QStringLiteral("hh:nn:ss"));
    // The open connection has formats of its own, which have to follow as well as the process-wide
    // ones.
    EXPECT_EQ(GetConnManager()->ZConn().formats().editDate.format, QStringLiteral("dd/mm/yyyy"));
}

// The key is sent to the widget inside the dialog and not to the dialog itself, so the test fails
// if the grid keeps Escape to itself.
TEST_F(TransferPages, EscapeInTheMappingGridCancelsTheStart)
{
    exec(QStringLiteral("create table t (a text)"));
    TMainForm form;
    form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("in.csv"), "1\r\n"));
    form.ImportFrame()->ImportTableName->setText(QStringLiteral("t"));
    bool closed = false;
    whenMapping([&](TColMapForm *map) {
        // There may be no focus widget, for instance when the window is not active; the grid then
        // takes the key directly.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : map->MapGrid;
        QTest::keyClick(target, Qt::Key_Escape);
        // Read inside the handler, right after the key, while the dialog object still exists.
        closed = !map->isVisible();
    });
    form.StartImport();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form.Running);
    EXPECT_EQ(form.Task(), nullptr);
}

} // namespace
