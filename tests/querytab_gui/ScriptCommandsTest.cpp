// The script commands for settings, files and export, carried out by a run
// on a SQLite file: SET, SPOOL, TTITLE, COLUMN, CLEAR, START, EXPORT, HOST.

#include "tests/querytab_gui/RunFixture.h"
#include "tests/querytab_gui/RunGridProbe.h"
#include "tests/support/TestEnvironment.h"

#include "core/io/EncodingMngr.h"
#include "export/ExportOptions.h"
#include "sql/editor/EditorControl.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A run fixture that gives the process's current folder back and records
// the export requests of the EXPORT command.
class ScriptCommandsFixture : public RunFixture
{
protected:
    ScriptCommandsFixture() : FSavedCurrent(QDir::currentPath()) {}
    ~ScriptCommandsFixture() override { QDir::setCurrent(FSavedCurrent); }

    // The tab's export, each request recorded first.
    TTabForm &commandTab()
    {
        TTabForm &tab = runTab();
        tab.ExportAdvancedHook = [this, t = &tab](const TExportOptions &Options) {
            Exports.append(Options);
            t->ExportAdvanced(Options);
        };
        return tab;
    }

    QString path(const QString &Name) const { return QDir(Dir).filePath(Name); }

    QList<TExportOptions> Exports;

private:
    QString FSavedCurrent;
};

}  // namespace

TEST_F(ScriptCommandsFixture, SpoolStartAndExportWriteTheirFiles)
{
    // The option without a trailing delimiter still names the folder.
    setOption("DefaultScriptDir", Dir);
    setOption("DefaultSpoolDir", Dir);
    TTabForm &tab = commandTab();
    OLTest::writeFileBytes(path(u"sub.sql"_s), "insert into t values (&1, '&2');\n");

    const QString script = u"create table t (a int, b text);\n"
                           u"insert into t values (1, 'é');\n"
                           u"host cd %1;\n"
                           u"set encoding utf-8;\n"
                           u"spool result;\n"
                           u"select a, b from t order by a;\n"
                           u"spool off;\n"
                           u"@sub 2 zz;\n"
                           u"select a, b from t order by a;\n"
                           u"export csv out.csv;\n"_s.arg(Dir);
    run(script);
    EXPECT_TRUE(log().contains(u"Done, ran 11 of 11 statements"_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(Dir).canonicalFilePath());
    EXPECT_EQ(tab.SetEncodingName, u"UTF-8"_s);

    // The spool file: the header line with its time stamp, then the result
    // in UTF-8 (no byte-order mark), CR LF line ends.
    const QByteArray spool = OLTest::readFileBytes(path(u"result.lst"_s));
    const qsizetype headerEnd = spool.indexOf("\r\n");
    ASSERT_GT(headerEnd, 0) << spool.toStdString() << QDir(Dir).entryList().join(u' ').toStdString();
    EXPECT_TRUE(spool.left(headerEnd).endsWith(" Spool File")) << spool.toStdString();
    EXPECT_EQ(spool.mid(headerEnd), QByteArray("\r\n\r\n"
                                               "a b \r\n"
                                               "- - \r\n"
                                               "1 \xC3\xA9 \r\n"
                                               "\r\n"
                                               "1 rows\r\n"
                                               "\r\n"))
        << spool.toStdString();
    EXPECT_EQ(tab.LogFile, nullptr);

    // The started script ran with its arguments, and the export wrote both rows.
    EXPECT_EQ(OLTest::readFileBytes(path(u"out.csv"_s)), QByteArray("a,b\r\n1,\xC3\xA9\r\n2,zz\r\n"));
    ASSERT_EQ(Exports.size(), 1);
    EXPECT_EQ(Exports[0].Filename, u"out.csv"_s);

    // The editor shows the script as it was.
    EXPECT_EQ(tab.ScriptText->Text(), QString(script).replace(u"\n"_s, tab.ScriptText->LineBreak()));
}

TEST_F(ScriptCommandsFixture, SpoolModesAndFailures)
{
    OLTest::ScriptedDialogs dialogs;
    setOption("DefaultSpoolDir", Dir + u'/');
    TTabForm &tab = commandTab();
    run(u"create table t (a int);\ninsert into t values (7);\n"_s);

    // APPEND keeps what the file held; without FEEDBACK no header and no
    // row count; a second SPOOL closes the first file.
    OLTest::writeFileBytes(path(u"keep.lst"_s), "earlier\r\n");
    run(u"set feedback off;\nspool keep append;\nselect a from t;\nspool second.txt;\nselect a from t;\n"_s);
    EXPECT_EQ(OLTest::readFileBytes(path(u"keep.lst"_s)), QByteArray("earlier\r\na \r\n- \r\n7 \r\n\r\n"));
    EXPECT_EQ(tab.CurrentSpoolFilename, path(u"second.txt"_s));
    EXPECT_EQ(OLTest::readFileBytes(path(u"second.txt"_s)), QByteArray("a \r\n- \r\n7 \r\n\r\n"));

    // CREATE on an existing file ends the run and leaves the file alone.
    dialogs.AnswerMessage(mrOk, u"CREATE specified for spool file but file exists. \"spool keep.lst create\""_s);
    run(u"spool keep.lst create;\nselect a from t;\n"_s);
    EXPECT_TRUE(log().contains(u"CREATE specified for spool file but file exists."_s)) << log().toStdString();
    EXPECT_EQ(OLTest::readFileBytes(path(u"keep.lst"_s)), QByteArray("earlier\r\na \r\n- \r\n7 \r\n\r\n"));
    EXPECT_EQ(tab.LogFile, nullptr);

    // REPLACE starts the file anew; a folder that cannot be made fails.
    run(u"spool keep replace;\nselect a from t;\nspool off;\n"_s);
    EXPECT_EQ(OLTest::readFileBytes(path(u"keep.lst"_s)), QByteArray("a \r\n- \r\n7 \r\n\r\n"));
    OLTest::writeFileBytes(path(u"plain"_s), "x");
    dialogs.AnswerMessage(mrOk, u"Could not create spool file:\n"_s);
    run(u"spool plain/sub/x.lst;\n"_s);
    EXPECT_EQ(tab.LogFile, nullptr);
}

TEST_F(ScriptCommandsFixture, SetAndTitleSwitches)
{
    OLTest::ScriptedDialogs dialogs;
    TTabForm &tab = commandTab();
    struct Case
    {
        QString Statement;
        std::function<bool(TTabForm &)> Holds;
    };
    const Case cases[] = {
        {u"set scan off"_s, [](TTabForm &t) { return !t.ScriptScanForVarsFlag; }},
        {u"set def on"_s, [](TTabForm &t) { return t.ScriptScanForVarsFlag; }},
        {u"set bindprompting on"_s, [](TTabForm &t) { return t.ScriptPromptForBindVars; }},
        {u"set serverout on"_s, [](TTabForm &t) { return t.ServerOutputFlag; }},
        {u"set echo on"_s, [](TTabForm &t) { return t.EchoFlag; }},
        {u"set bind off"_s, [](TTabForm &t) { return !t.BindingFlag; }},
        {u"set head off"_s, [](TTabForm &t) { return !t.HeadingFlag; }},
        {u"set embedded on"_s, [](TTabForm &t) { return t.EmbeddedFlag; }},
        {u"set nosep on"_s, [](TTabForm &t) { return t.NoSeparators; }},
        {u"set recordlimit 25"_s, [](TTabForm &t) { return t.QuerySelectLimit == 25; }},
        {u"set recordlimit abc"_s, [](TTabForm &t) { return t.QuerySelectLimit == -1; }},
        {u"set arraysize 50"_s, [](TTabForm &t) { return t.QueryArraySize == 50; }},
        {u"set errors off"_s, [](TTabForm &t) { return t.ScriptIgnoreErrorsTempFlag; }},
        {u"set transposed on"_s, [](TTabForm &t) { return gridTransposed(t); }},
        {u"set transposed off"_s, [](TTabForm &t) { return !gridTransposed(t); }},
        {u"set encoding 'utf-16le'"_s, [](TTabForm &t) { return t.SetEncodingName == u"UTF-16LE"_s; }},
        {u"ttitle center 'Sales report'"_s,
         [](TTabForm &t) { return t.SpoolTitle == u"Sales report"_s && t.SpoolTitleAlignment == u"CENTER"_s; }},
        {u"ttitle off"_s, [](TTabForm &t) { return t.SpoolTitleAlignment.isEmpty(); }},
    };
    for (const Case &c : cases) {
        tab.LogMemo->clear();
        run(c.Statement + u";\n"_s);
        EXPECT_TRUE(c.Holds(tab)) << c.Statement.toStdString();
        EXPECT_TRUE(log().contains(u"Local statement"_s)) << c.Statement.toStdString() << "\n" << log().toStdString();
    }
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();

    // An option the tab does not know goes to the database (SCAN needs the
    // whole word); a bad encoding is an error of the statement; a bad ON/OFF
    // value ends the run.
    run(u"set sca off;\n"_s);
    ASSERT_EQ(Forms->Errors.size(), 1);
    EXPECT_TRUE(tab.ScriptScanForVarsFlag);
    run(u"set encoding foo;\n"_s);
    ASSERT_EQ(Forms->Errors.size(), 2);
    EXPECT_EQ(Forms->Errors[1], u"Encoding foo not found."_s);
    EXPECT_EQ(tab.SetEncodingName, u"UTF-16LE"_s);
    dialogs.AnswerMessage(mrOk, u"Unhandled SET statement: \"set echo maybe\""_s);
    run(u"set echo maybe;\nselect 1;\n"_s);
    EXPECT_FALSE(log().contains(u"Ran 2 of 2"_s)) << log().toStdString();
}

TEST_F(ScriptCommandsFixture, ColumnSettingsAndClear)
{
    TTabForm &tab = commandTab();
    run(u"column a heading \"Nice name\" format 999;\nselect 1 as a, 2 as b;\n"_s);
    EXPECT_EQ(gridHeading(tab, 1), u"Nice name"_s);
    EXPECT_EQ(gridHeading(tab, 2), u"b"_s);

    run(u"column a clear;\nselect 1 as a, 2 as b;\n"_s);
    EXPECT_EQ(gridHeading(tab, 1), u"a"_s);

    run(u"col b heading Second;\ncol a heading First;\nclear col;\nselect 1 as a, 2 as b;\n"_s);
    EXPECT_EQ(gridHeading(tab, 1), u"a"_s);
    EXPECT_EQ(gridHeading(tab, 2), u"b"_s);

    // CLEAR SCREEN empties the grid; CLEAR LOG the log view (the end of the
    // run writes its own lines again).
    ASSERT_NE(gridDataSet(tab), nullptr);
    run(u"select 1 as a;\nclear scr log;\n"_s);
    EXPECT_EQ(gridDataSet(tab), nullptr);
    EXPECT_FALSE(log().contains(u"Ran 1 of 2"_s)) << log().toStdString();
    EXPECT_TRUE(log().contains(u"Ran 2 of 2"_s)) << log().toStdString();
}

TEST_F(ScriptCommandsFixture, StartFindsRestoresAndRefuses)
{
    OLTest::ScriptedDialogs dialogs;
    TTabForm &tab = commandTab();
    QDir::setCurrent(Dir);
    OLTest::writeFileBytes(path(u"My Script.sql"_s), "create table s (a int, b text);\r\ninsert into s values (&1, '&2');\r\n");
    OLTest::writeFileBytes(path(u"Upper.SQL"_s), "insert into s values (3, 'upper');\n");

    // A quoted name with a blank, arguments, CR LF lines into an LF editor;
    // the file name keeps its letter case.
    tab.ScriptText->LoadFromText(u"select 0;\n@\"My Script\" 1 'a b';\n@Upper.SQL;\nselect count(*) from s;\n"_s);
    tab.ScriptText->SetModified(true);
    const QString original = tab.ScriptText->Text();
    tab.ScriptRunType = rtScript;
    tab.RunQuery();
    waitIdle();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    EXPECT_EQ(scalar(u"select group_concat(a || ':' || b, ',') from s"_s), u"1:a b,3:upper"_s);
    EXPECT_EQ(tab.ScriptText->Text(), original);
    EXPECT_TRUE(tab.ScriptText->Modified());

    // In a single-statement run the file's text stays in the editor, in the
    // editor's line ends, and only the START statement runs.
    tab.ScriptText->LoadFromText(u"@Upper.SQL;\nselect 9;\n"_s);
    tab.ScriptRunType = rtSingleStatement;
    tab.RunQuery();
    waitIdle();
    EXPECT_EQ(tab.ScriptText->Text().toStdString(), "@Upper.SQL;\ninsert into s values (3, 'upper');\nselect 9;\n");
    EXPECT_FALSE(tab.ScriptText->Modified());
    EXPECT_EQ(scalar(u"select count(*) from s"_s), u"2"_s);

    // A missing file ends the run.
    dialogs.AnswerMessage(mrOk, u"Script \"%1\" not found."_s.arg(QDir::current().filePath(u"upper.sql"_s)));
    run(u"@upper;\ninsert into s values (4, 'no');\n"_s);
    EXPECT_EQ(scalar(u"select count(*) from s"_s), u"2"_s);

    // A name that cannot be read is reported and the run goes on.
    dialogs.AnswerMessage(mrOk, u"Error getting script filename."_s);
    run(u"start;\ninsert into s values (5, 'yes');\n"_s);
    EXPECT_EQ(scalar(u"select count(*) from s"_s), u"3"_s);

    // Not inside a selection.
    tab.ScriptText->SetText(u"@Upper;\n"_s);
    tab.ScriptText->SetSelection({1, 1}, {8, 1});
    tab.ScriptRunType = rtSelection;
    tab.RunQuery();
    waitIdle();
    ASSERT_EQ(Forms->Errors.size(), 1);
    EXPECT_EQ(Forms->Errors[0], u"Can't run START or @ commands inside a selection."_s);

    // A script that starts itself stops at a depth of 100 with its name.
    OLTest::writeFileBytes(path(u"self.sql"_s), "@self;\n");
    dialogs.AnswerMessage(mrOk, u"Script \"%1\" is started more than 100 levels deep."_s.arg(QDir::current().filePath(u"self.sql"_s)));
    run(u"@self;\n"_s);
    EXPECT_EQ(tab.ScriptText->Text(), u"@self;\n"_s);
}

// Without the office suite a workbook template and an .xls target are
// handled by the workbook writer alone, which says what it did instead.
TEST_F(ScriptCommandsFixture, ExcelFileWithoutTheOfficeSaysWhatItDid)
{
    OLTest::ScriptedDialogs dialogs;
    commandTab();
    QDir::setCurrent(Dir);
    const OLTest::ScopedEnv noOffice("PATH", OLTest::makeTempDir());
    dialogs.AnswerMessage(mrOk, u"The template base.xlsx was not used: templates cannot be opened on this platform."_s);
    dialogs.AnswerMessage(mrOk, u"Excel 97-2003 (.xls) workbooks cannot be written on this platform; the workbook was "
                                u"saved as book.xlsx."_s);
    run(u"select 1 as a;\nexport excelfile base.xlsx book.xls Data A1;\n"_s);
    ASSERT_EQ(Exports.size(), 1);
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    EXPECT_TRUE(OLTest::readFileBytes(path(u"book.xlsx"_s)).startsWith("PK"));
    EXPECT_FALSE(QFileInfo::exists(path(u"book.xls"_s)));
}

TEST_F(ScriptCommandsFixture, ExportFillsTheRequest)
{
    OLTest::ScriptedDialogs dialogs;
    commandTab();
    QDir::setCurrent(Dir);

    dialogs.AnswerMessage(mrOk, u"No current data to export. \"export csv x.csv\""_s);
    run(u"export csv x.csv;\n"_s);
    EXPECT_TRUE(Exports.isEmpty());

    run(u"select 'é' as a, 'x\"y' as b;\nexport csv x.csv alwaysqualify;\n"
        u"export tab \"t.txt\" noheaders;\n"
        u"export html page.html 'My title' NONE noborder usegridalignment;\n"
        u"export xml rows.xml NONE;\n"
        u"export excelfile NONE book.xlsx Data B2 close sqlbelowdata nooverwritewarning;\n"_s);
    ASSERT_EQ(Exports.size(), 5);
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();

    const TExportOptions &csv = Exports[0];
    EXPECT_EQ(csv.CurrentExportFormat, TExportOptions::efCSV);
    EXPECT_EQ(csv.RequestedEncoding, TEncoding::ANSI());
    EXPECT_TRUE(csv.AlwaysQualifyFields);
    EXPECT_EQ(OLTest::readFileBytes(path(u"x.csv"_s)), QByteArray("\"a\",\"b\"\r\n\"\xE9\",\"x\"\"y\"\r\n"));

    const TExportOptions &tabbed = Exports[1];
    EXPECT_EQ(tabbed.CurrentExportFormat, TExportOptions::efDelimited);
    EXPECT_EQ(tabbed.FieldDelimiter, u"\t"_s);
    EXPECT_EQ(tabbed.FieldQualifier, u"\""_s);
    EXPECT_EQ(tabbed.RecordDelimiter, u"\r\n"_s);
    EXPECT_FALSE(tabbed.IncludeColumnHeaders);
    EXPECT_EQ(tabbed.RequestedEncoding, TEncoding::UTF8NoBOM());
    EXPECT_EQ(OLTest::readFileBytes(path(u"t.txt"_s)), QByteArray("\xC3\xA9\t\"x\"\"y\"\r\n"));

    const TExportOptions &html = Exports[2];
    EXPECT_EQ(html.CurrentExportFormat, TExportOptions::efHTML);
    EXPECT_EQ(html.Filename, u"page.html"_s);
    EXPECT_EQ(html.HTMLPageTitle, u"My title"_s);
    EXPECT_TRUE(html.HTMLStyleSheet.isEmpty());
    EXPECT_FALSE(html.HTMLTableBorder);
    EXPECT_TRUE(html.HTMLUseGridAlignment);

    EXPECT_EQ(Exports[3].CurrentExportFormat, TExportOptions::efXML);
    EXPECT_TRUE(Exports[3].XMLRowSetName.isEmpty());

    const TExportOptions &book = Exports[4];
    EXPECT_EQ(book.CurrentExportFormat, TExportOptions::efDirectExcel);
    EXPECT_TRUE(book.SpreadTemplateFileName.isEmpty());
    EXPECT_EQ(book.Filename, u"book.xlsx"_s);
    EXPECT_EQ(book.SpreadWorksheetName, u"Data"_s);
    EXPECT_EQ(book.SpreadStartCell, u"B2"_s);
    EXPECT_TRUE(book.SpreadCloseApplication);
    EXPECT_FALSE(book.SpreadFileOverwriteWarning);
    EXPECT_EQ(book.SpreadIncludeSQL, isBelowData);

    // After SET ENCODING, CSV takes that encoding too.
    run(u"set encoding 'UTF-8 with BOM';\nexport csv y.csv;\n"_s);
    ASSERT_EQ(Exports.size(), 6);
    EXPECT_EQ(Exports[5].RequestedEncoding, TEncoding::UTF8());
    EXPECT_EQ(OLTest::readFileBytes(path(u"y.csv"_s)), QByteArray("\xEF\xBB\xBF" "a,b\r\n\xC3\xA9,\"x\"\"y\"\r\n"));

    // Unknown formats and an empty command end the run with their texts.
    dialogs.AnswerMessage(mrOk, u"Export type \"FOO is not found.  Please check the EXPORT command syntax in the help "
                              u"file. \"export foo x\""_s);
    run(u"export foo x;\nexport csv z.csv;\n"_s);
    dialogs.AnswerMessage(mrOk, u"Incomplete Export command: \"export\""_s);
    run(u"export;\n"_s);
    EXPECT_EQ(Exports.size(), 6);
    EXPECT_FALSE(QFileInfo::exists(path(u"z.csv"_s)));

    // Live Excel is not on this platform: the statement fails and the run
    // stops at the error dialog.
    run(u"export excel;\nexport csv z.csv;\n"_s);
    ASSERT_EQ(Forms->Errors.size(), 1);
    EXPECT_TRUE(Forms->Errors[0].startsWith(u"Live export to Excel is not available on this platform."_s))
        << Forms->Errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(u"z.csv"_s)));
}

TEST_F(ScriptCommandsFixture, ExportAndSpoolWriteTheFileTheyNameOrStop)
{
    OLTest::ScriptedDialogs dialogs;
    commandTab();
    const QString out = path(u"out"_s);
    const QString current = path(u"current"_s);
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QDir().mkpath(current));
    QDir::setCurrent(current);

    // Unquoted absolute names with "/", "." and "-" are the files written.
    run(u"select 1 as a;\nexport csv %1/e2.csv;\nspool %1/s-1.v2.lst;\nselect 2 as b;\nspool off;\n"_s.arg(out));
    EXPECT_TRUE(log().contains(u"Done, ran 5 of 5 statements"_s)) << log().toStdString();
    EXPECT_EQ(OLTest::readFileBytes(path(u"out/e2.csv"_s)), QByteArray("a\r\n1\r\n"));
    EXPECT_TRUE(OLTest::readFileBytes(path(u"out/s-1.v2.lst"_s)).contains("2 \r\n"));
    EXPECT_EQ(QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // A name the command cannot take whole, or none, ends the run with the
    // statement's error and writes nothing anywhere.
    struct Case { QString statement; QString message; };
    const Case cases[] = {
        {u"export csv my file.csv"_s, u"Badly formed Export command: \"export csv my file.csv\""_s},
        {u"export csv"_s, u"Incomplete Export command: \"export csv\""_s},
        {u"spool"_s, u"Incomplete SPOOL command: \"spool\""_s},
        {u"spool my report"_s, u"Badly formed SPOOL command: \"spool my report\""_s},
    };
    for (const Case &c : cases) {
        Tab->LogMemo->clear();
        dialogs.AnswerMessage(mrOk, c.message);
        run(c.statement + u";\nselect 3;\n"_s);
        EXPECT_TRUE(log().contains(c.message)) << log().toStdString();
        EXPECT_FALSE(log().contains(u"ran 2 of 2"_s)) << log().toStdString();
    }
    EXPECT_EQ(QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{u"e2.csv"_s, u"s-1.v2.lst"_s}));
}

TEST_F(ScriptCommandsFixture, HostAndCdFailuresDoNotEndTheRun)
{
    OLTest::ScriptedDialogs dialogs;
    commandTab();
    const QString missing = path(u"no/such/folder"_s);
    dialogs.AnswerMessage(mrOk, u"Error setting current directory: %1\nNo such file or directory"_s.arg(missing));
    run(u"host cd '%1';\n$cd %2;\nhost touch made-by-host;\nselect 1;\n"_s.arg(missing, Dir));
    EXPECT_TRUE(log().contains(u"Done, ran 4 of 4 statements"_s)) << log().toStdString();
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(Dir).canonicalFilePath());
    // The command runs detached in the current folder.
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path(u"made-by-host"_s)) && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(path(u"made-by-host"_s)));

    // A shell that cannot be started is reported with the command's first
    // 20 characters; an empty HOST needs a terminal emulator.
    const QByteArray savedShell = qgetenv("SHELL");
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("SHELL", QFile::encodeName(path(u"no-shell"_s)));
    qputenv("PATH", QFile::encodeName(Dir));
    dialogs.AnswerMessage(mrOk, u"Error running HOST command: echo 123456789012345\n"_s);
    dialogs.AnswerMessage(mrOk, u"Error running HOST command: \nNo terminal emulator is available."_s);
    run(u"host echo 12345678901234567890;\nhost;\nselect 2;\n"_s);
    qputenv("SHELL", savedShell);
    qputenv("PATH", savedPath);
    EXPECT_TRUE(log().contains(u"Done, ran 3 of 3 statements"_s)) << log().toStdString();
}

// The free text of PROMPT, PAUSE and HOST holds apostrophes, not literals:
// the commands run with their text as written and the script goes on.
TEST_F(ScriptCommandsFixture, ApostrophesInFreeTextOpenNoLiteral)
{
    OLTest::ScriptedDialogs dialogs;
    commandTab();
    QDir::setCurrent(Dir);
    dialogs.AnswerMessage(mrOk, u"Don't forget"_s); // &it prompted, answered empty
    dialogs.AnswerMessage(mrOk, u"it's slow"_s);
    run(u"prompt Don't forget &it;\npause it's slow\n;\nhost touch made-it\\'s;\nselect 1;\n"_s);
    EXPECT_TRUE(log().contains(u"Done, ran 4 of 4 statements"_s)) << log().toStdString();
    EXPECT_EQ(Forms->SubstitutionPrompts, 1) << "the reference after the apostrophe is live";
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path(u"made-it's"_s)) && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(path(u"made-it's"_s)));
}
