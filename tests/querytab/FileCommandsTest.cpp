/*
 * Checks the parsers for the script commands that deal with files and the system shell: START and
 * @, EXPORT, and HOST and $. Each parser turns the text of one statement into a record of its
 * parts, and the tests compare those parts field by field. A bad START name is reported by a flag
 * in the record, while a bad EXPORT raises an exception with a message. The helpers that find the
 * script's full path and build the message texts are checked beside them.
 */
#include "querytab/script/FileCommands.h"
#include "querytab/script/ScriptError.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include "core/io/EncodingMngr.h"

#include <gtest/gtest.h>

namespace {

TEST(StartCommand, FileNameAndArguments)
{
    // Quotes around the file name are removed, but the arguments are kept as written, quotes
    // included: 'a b' c stays 'a b' c. An unquoted name ends at a blank or an opening bracket, so
    // x(1) gives the file x and the arguments (1).
    struct Case { const char16_t *statement; const char16_t *file; const char16_t *args; bool error; };
    const Case cases[] = {
        {u"@myScript", u"myScript", u"", false},               // the letter case is kept
        {u"@ myScript a b", u"myScript", u"a b", false},
        {u"@@\tx.sql 1", u"x.sql", u"1", false},
        {u"START sub/load.sql 'a b' c", u"sub/load.sql", u"'a b' c", false},
        {u"STA \"My Scripts/load\" one two", u"My Scripts/load", u"one two", false},
        {u"START \"unclosed a", u"", u"", true},
        {u"START x(1)", u"x", u"(1)", false},
        // Names with "/", "." and "-" are taken whole; a quote right after a
        // name would cut it short.
        {u"@/tmp/out/e2.sql", u"/tmp/out/e2.sql", u"", false},
        {u"@@../sub-dir/load.v2.sql a", u"../sub-dir/load.v2.sql", u"a", false},
        {u"START /tmp/a--b.sql", u"/tmp/a--b.sql", u"", false},
        {u"@it's.sql", u"", u"", true},
        {u"START x\"y\"", u"", u"", true},
    };
    for (const Case &c : cases) {
        const TStartCommand s = ParseStartCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(s.FileName, QString::fromUtf16(c.file)) << at;
        EXPECT_EQ(s.Arguments, QString::fromUtf16(c.args)) << at;
        // When the name is in error, the file name and the arguments both have to be empty, so a
        // caller can't pick up half a name.
        EXPECT_EQ(s.NameError, c.error) << at;
    }
}

TEST(StartCommand, FolderOfARelativeName)
{
    const QString cwd = QStringLiteral("/home/me");
    // The second argument is the first choice of folder, whatever the flag says. When it is empty,
    // the flag decides between the fourth argument (true) and the current directory (false).
    EXPECT_EQ(ResolveStartFileName("load", "/scripts", false, "/fav", cwd), QStringLiteral("/scripts/load.sql"));
    // A folder setting without its final delimiter still gets one.
    EXPECT_EQ(ResolveStartFileName("load", "/scripts/", false, "/fav", cwd), QStringLiteral("/scripts/load.sql"));
    // A name that has an extension keeps it, and the letter case and subfolder stay too; ".sql" is
    // added just to names without one.
    EXPECT_EQ(ResolveStartFileName("sub/Load.txt", "/scripts", true, "/fav", cwd),
              QStringLiteral("/scripts/sub/Load.txt"));
    EXPECT_EQ(ResolveStartFileName("load", "", true, "/fav", cwd), QStringLiteral("/fav/load.sql"));
    EXPECT_EQ(ResolveStartFileName("load", "", false, "/fav", cwd), QStringLiteral("/home/me/load.sql"));
    // An absolute name ignores all three folders but still gets the missing extension.
    EXPECT_EQ(ResolveStartFileName("/abs/load", "/scripts", true, "/fav", cwd), QStringLiteral("/abs/load.sql"));
    EXPECT_EQ(StartScriptNotFoundText("/x/y.sql"), QStringLiteral("Script \"/x/y.sql\" not found."));
    EXPECT_EQ(StartNameErrorText(), QStringLiteral("Error getting script filename."));
    EXPECT_EQ(StartInSelectionText(), QStringLiteral("Can't run START or @ commands inside a selection."));
}

TEST(ExportCommand, FormatsAndTheirArguments)
{
    // The second parameter is the name of the wanted encoding. When it is empty the default
    // depends on the format: ANSI for CSV here, UTF-8 without a byte order mark for TAB below.
    const TExportCommand csv = ParseExportCommand(QStringLiteral("EXPORT CSV '/tmp/out.csv'"), QString());
    EXPECT_EQ(csv.Format, ecCSV);
    EXPECT_EQ(csv.Filename, QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(csv.RequestedEncoding, TEncoding::ANSI());

    // A named encoding replaces the CSV default. The format word may be in lower case, and double
    // quotes are removed from the file name just like single ones.
    const TExportCommand utf = ParseExportCommand(QStringLiteral("EXPORT csv \"/tmp/out.csv\""), QStringLiteral("UTF-8"));
    EXPECT_EQ(utf.RequestedEncoding, TEncoding::UTF8NoBOM());
    EXPECT_EQ(utf.Filename, QStringLiteral("/tmp/out.csv"));

    const TExportCommand tab = ParseExportCommand(QStringLiteral("EXPORT TAB 'a.txt' NOHEADERS ALWAYSQUALIFY"), QString());
    EXPECT_EQ(tab.Format, ecTab);
    EXPECT_EQ(tab.RequestedEncoding, TEncoding::UTF8NoBOM());
    // NOHEADERS switches off something that is on by default, so this flag has to be false while
    // ALWAYSQUALIFY sets its flag to true.
    EXPECT_FALSE(tab.IncludeColumnHeaders);
    EXPECT_TRUE(tab.AlwaysQualifyFields);

    const TExportCommand xml = ParseExportCommand(QStringLiteral("EXPORT XML 'a.xml' NONE"), QString());
    EXPECT_EQ(xml.Format, ecXML);
    // NONE stands for an argument left out, so it must give an empty name and not the text "NONE";
    // any other word, such as ROWS below, is taken as the name.
    EXPECT_TRUE(xml.XMLRowSetName.isEmpty());
    EXPECT_EQ(ParseExportCommand(QStringLiteral("EXPORT XML 'a.xml' ROWS"), QString()).XMLRowSetName,
              QStringLiteral("ROWS"));

    const TExportCommand html = ParseExportCommand(
        QStringLiteral("EXPORT HTML 'a.html' 'My page' none NOBORDER TIMING"), QStringLiteral("UTF-16LE"));
    EXPECT_EQ(html.Format, ecHTML);
    // HTML takes its arguments by place: file, page title, style sheet. The lower-case none fills
    // the third place and leaves the style sheet empty, and the option words after it take no
    // place.
    EXPECT_EQ(html.HTMLPageTitle, QStringLiteral("My page"));
    EXPECT_TRUE(html.HTMLStyleSheet.isEmpty());
    EXPECT_FALSE(html.HTMLTableBorder);
    EXPECT_TRUE(html.DebugMode);
    EXPECT_EQ(html.RequestedEncoding, TEncoding::Unicode());

    // Option words may stand anywhere, also between the arguments.
    const TExportCommand book = ParseExportCommand(
        QStringLiteral("EXPORT EXCELFILE NONE CLOSE 'b.xlsx' SQLNEXTSHEET 'Data' B2 NOOVERWRITEWARNING"), QString());
    // With the option words CLOSE, SQLNEXTSHEET and NOOVERWRITEWARNING taken out, four arguments
    // remain in order: template NONE, file b.xlsx, worksheet Data and start cell B2. An option
    // word counted as an argument would shift all that follow it.
    EXPECT_EQ(book.Format, ecExcelFile);
    EXPECT_TRUE(book.SpreadTemplateFileName.isEmpty());
    EXPECT_EQ(book.Filename, QStringLiteral("b.xlsx"));
    EXPECT_EQ(book.SpreadWorksheetName, QStringLiteral("Data"));
    EXPECT_EQ(book.SpreadStartCell, QStringLiteral("B2"));
    EXPECT_TRUE(book.SpreadCloseApplication);
    EXPECT_FALSE(book.SpreadFileOverwriteWarning);
    // SQLNEXTSHEET is what sets this number.
    EXPECT_EQ(book.SpreadIncludeSQL, 3);
    // Without a fourth argument the start cell falls back to A1.
    EXPECT_EQ(ParseExportCommand(QStringLiteral("EXPORT EXCELFILE t 'b.xlsx'"), QString()).SpreadStartCell,
              QStringLiteral("A1"));

    EXPECT_EQ(ParseExportCommand(QStringLiteral("EXPORT OOCALC NONE 'c.ods'"), QString()).Format, ecCalc);
    // The spreadsheet formats without "FILE" in their word parse without a file name, whereas a
    // bare EXPORT CSV is an incomplete command.
    EXPECT_EQ(ParseExportCommand(QStringLiteral("EXPORT ocalc"), QString()).Format, ecCalc);
    EXPECT_EQ(ParseExportCommand(QStringLiteral("EXPORT excel"), QString()).Format, ecExcel);
}

TEST(ExportCommand, Errors)
{
    EXPECT_EQ(errorOf([] { ParseExportCommand(QStringLiteral("EXPORT"), QString()); }),
              QStringLiteral("Incomplete Export command:"));
    // A comment counts as nothing, so this fails in the same way as the bare word.
    EXPECT_EQ(errorOf([] { ParseExportCommand(QStringLiteral("EXPORT -- nothing"), QString()); }),
              QStringLiteral("Incomplete Export command:"));
    // The unknown word comes back in capitals in the message, although the statement has it in
    // lower case.
    EXPECT_EQ(errorOf([] { ParseExportCommand(QStringLiteral("EXPORT foo 'x'"), QString()); }),
              QStringLiteral("Export type \"FOO is not found.  Please check the EXPORT command syntax in the help file."));
    // errorOf hands back just the message, so the error type needs its own catch. The ADD_FAILURE
    // line makes the test fail if the parser raises nothing, which would otherwise pass unnoticed.
    try {
        ParseExportCommand(QStringLiteral("EXPORT foo"), QString());
        ADD_FAILURE() << "no error";
    } catch (const EScriptError &e) {
        EXPECT_EQ(e.errorType(), seError);
    }
}

TEST(ExportCommand, FileNamesAreTakenWhole)
{
    // An unquoted name with "/", "." or "-" is one word up to the next blank
    // or the end of the command (before, "/tmp/out/e2.csv" wrote "tmp").
    struct Case { const char16_t *statement; TExportCommandFormat format; const char16_t *file; const char16_t *second; };
    // The two dashes in a--b.csv belong to the name because no blank comes before them; after a
    // blank they start a comment. A closing semicolon is not part of the name, and a doubled quote
    // inside a quoted name stands for one.
    const Case cases[] = {
        {u"EXPORT CSV /tmp/out/e2.csv;", ecCSV, u"/tmp/out/e2.csv", u""},
        {u"EXPORT CSV /tmp/out/e2.csv NOHEADERS;", ecCSV, u"/tmp/out/e2.csv", u""},
        {u"EXPORT TAB ../my-data/out.v2.txt", ecTab, u"../my-data/out.v2.txt", u""},
        {u"EXPORT CSV a--b.csv -- a comment", ecCSV, u"a--b.csv", u""},
        {u"EXPORT CSV /* to */ 'it''s here.csv'", ecCSV, u"it's here.csv", u""},
        {u"EXPORT XML /tmp/x-1.xml rows;", ecXML, u"/tmp/x-1.xml", u"rows"},
        {u"EXPORT HTML\n/tmp/p.html\n'My page'", ecHTML, u"/tmp/p.html", u"My page"},
        {u"EXPORT EXCELFILE NONE /tmp/b-1.xlsx Data", ecExcelFile, u"/tmp/b-1.xlsx", u"Data"},
    };
    for (const Case &c : cases) {
        const QString statement = QString::fromUtf16(c.statement);
        const TExportCommand e = ParseExportCommand(statement, QString());
        EXPECT_EQ(e.Format, c.format) << statement.toStdString();
        EXPECT_EQ(e.Filename, QString::fromUtf16(c.file)) << statement.toStdString();
        // The argument after the file name lands in a different field for each format. CSV and TAB
        // have no such field, so they compare an empty text with the empty text of their rows.
        const QString second = c.format == ecXML ? e.XMLRowSetName
                               : c.format == ecHTML ? e.HTMLPageTitle
                               : c.format == ecExcelFile ? e.SpreadWorksheetName
                                                         : QString();
        EXPECT_EQ(second, QString::fromUtf16(c.second)) << statement.toStdString();
    }
}

TEST(ExportCommand, NameThatCannotBeTakenWholeIsAnError)
{
    // A missing name is "Incomplete", and a word that is left over is "Badly formed". In "my
    // file.csv" the name is my, and CSV has no place for file.csv; NOHEADER is not an option word,
    // so it is left over too. HTML has places for a file, a title and a style sheet, which makes
    // the fourth word one too many. Strings and comments that are never closed have messages of
    // their own.
    expectStatementErrors([](const QString &s) { ParseExportCommand(s, QString()); },
                          {
                              {u"EXPORT CSV", u"Incomplete Export command:"},
                              {u"EXPORT CSV;", u"Incomplete Export command:"},
                              {u"EXPORT XML NOHEADERS", u"Incomplete Export command:"},
                              {u"EXPORT CSV my file.csv", u"Badly formed Export command:"},
                              {u"EXPORT CSV out.csv NOHEADER", u"Badly formed Export command:"},
                              {u"EXPORT TAB it's.txt", u"Badly formed Export command:"},
                              {u"EXPORT CSV 'a'b.csv", u"Badly formed Export command:"},
                              {u"EXPORT HTML a.html t s extra", u"Badly formed Export command:"},
                              {u"EXPORT CSV 'open.csv", u"Unterminated single-quoted string"},
                              {u"EXPORT CSV /tmp/a.csv /* open", u"Unterminated /* */ style comment."},
                          });
}

TEST(HostCommand, CommandOrFolder)
{
    // The cd has to be a whole word in either letter case, so cdrecord is an ordinary command.
    // Quotes around the whole text are removed, a comment before the command is skipped, and a
    // bare HOST or $ gives an empty text and no error.
    struct Case { const char16_t *statement; bool cd; const char16_t *text; };
    const Case cases[] = {
        {u"$ls -l", false, u"ls -l"},
        {u"HOST ls -l /tmp", false, u"ls -l /tmp"},
        {u"HOST 'ls -l'", false, u"ls -l"},
        {u"HOST", false, u""},
        {u"$", false, u""},
        {u"HOST cd /tmp", true, u"/tmp"},
        {u"$CD \"/tmp/my dir\"", true, u"/tmp/my dir"},
        {u"HOST cdrecord x", false, u"cdrecord x"},
        {u"HOST /* c */ echo hi", false, u"echo hi"},
    };
    for (const Case &c : cases) {
        const THostCommand h = ParseHostCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(h.ChangeDirectory, c.cd) << at;
        EXPECT_EQ(h.Text, QString::fromUtf16(c.text)) << at;
    }
    // The message shows the first 20 characters of the command, so "a-command-longer-than-twenty"
    // ends after "tha"; the system's reason follows on a new line.
    EXPECT_EQ(HostErrorText(QStringLiteral("a-command-longer-than-twenty"), QStringLiteral("No such file")),
              QStringLiteral("Error running HOST command: a-command-longer-tha\nNo such file"));
    EXPECT_EQ(ChangeDirectoryErrorText(QStringLiteral("/nope"), QStringLiteral("gone")),
              QStringLiteral("Error setting current directory: /nope\ngone"));
}

} // namespace
