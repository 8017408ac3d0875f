/*
 * Pins down the text forms of a transfer specification: how delimiter and qualifier texts decode,
 * how the kind of a specification is found and checked, and how its values survive a trip through
 * an INI file. The file tests mostly follow one path: fill a TTranvexOptions, make a scratch file
 * with writeText, save over it with SaveToIniFile, read it back with CreateFromIniFile and compare
 * the fields. Many comparisons print the file's bytes on failure, so that a wrong writer can be
 * told from a wrong reader. Refusals are compared by their exact message through raised, and some
 * tests then check that the target file kept its old bytes.
 */
#include "transfer/TranvexOptions.h"

#include "core/format/ConvertError.h"
#include "core/io/FileErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "transfer/IniFile.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Tranvex;

namespace {

// The message of what `f` raises, or "<nothing>".
template<typename F>
QString raised(F f)
{
    // Catches the Exception family and nothing else: another type passes through to GoogleTest and
    // fails the test, instead of turning into a text that a comparison might accept.
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nothing>");
}

// Used by the decoding tests and by the save tests, because saving a rejected delimiter that holds
// a line break is refused with the same message as decoding it.
const QString kUnknownDelimiter = QStringLiteral("Unknown delimiter value.");

// Returns the path of a closed file: the QFile destructor flushes and closes it before the caller
// opens the path again. Empty bytes give an existing empty file for SaveToIniFile to replace. The
// open is checked with EXPECT_TRUE because the ASSERT macros return without a value and so do not
// compile in a function that returns one.
QString writeText(const QString &name, const QByteArray &bytes)
{
    const QString path = OLTest::makeTempDir() + u'/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives a visible marker, since an empty array would look the same as
// an empty file in a failed comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Three readings are tested. A known name in braces or angle brackets gives its character,
// whatever its case; a list of character codes gives those characters; other unbracketed text
// stands for itself. So "{tab}", "<TAB>" and "#9" end as one tab, while "colon" stays five
// letters. The bare word "none" is an exception to the literal rule and gives an empty delimiter.
TEST(TranvexDelimiterLanguage, DecodeDelimiterTable)
{
    struct Case
    {
        QString text;
        QString decoded;
    };
    // A code list has to parse as a whole: "#13#10" becomes CR LF, but "#13#x" stays the five
    // characters it is. "##" does pass as a list, one with empty parts, and yields an empty text.
    // Brackets need a closing partner and something between them, so "{pipe" and "{}" are
    // literals.
    const Case cases[] = {
        {"{tab}", "\t"},
        {"<TAB>", "\t"},
        {"#9", "\t"},
        {"\t", "\t"},
        {"{none}", ""},
        {"<none>", ""},
        {"none", ""},
        {"None", ""},
        {"", ""},
        {"colon", "colon"},
        {"#13#10", "\r\n"},
        {"#13#x", "#13#x"},
        {"#", "#"},
        {"#x", "#x"},
        {"##", ""},
        {"{}", "{}"},
        {"<>", "<>"},
        {"{pipe", "{pipe"},
        {"<pipe", "<pipe"},
        {"{pipe}", "|"},
        {"|", "|"},
        {"||", "||"},
        {"<semi-colon>", ";"},
        {"<semicolon>", ";"},
        {"<Comma>", ","},
        {"<space>", " "},
        {"<ascii us #31>", QString(QChar(31))},
        {"<ascii rs #30>", QString(QChar(30))},
        {"<crlf>", "\r\n"},
        {"<lfcr>", "\n\r"},
        {"{CR}", "\r"},
        {"<lf>", "\n"},
        {"<double quote>", "\""},
        {"<single quote>", "'"},
        {"AbC", "AbC"},
        {"#59#32", "; "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeDelimiter(c.text), c.decoded) << c.text.toStdString();

    // A closed pair of brackets around an unknown name raises instead of falling back to the
    // literal text. That is why "<colon>" fails here while the bare "colon" passes in the table
    // above.
    for (const char *name : {"<colon>", "{colon}", "<tabs>", "<<tab>>"})
        EXPECT_EQ(raised([&] { DecodeDelimiter(QString::fromLatin1(name)); }), kUnknownDelimiter) << name;
}

TEST(TranvexDelimiterLanguage, CharCodeLists)
{
    EXPECT_TRUE(IsCharCodeList("#9"));
    EXPECT_TRUE(IsCharCodeList("#13#10"));
    // Parts without digits are accepted once there are two number signs, but a lone "#" is not a
    // list. DecodeDelimiter depends on this difference: it turns "##" into an empty text and keeps
    // "#" as a literal.
    EXPECT_TRUE(IsCharCodeList("##"));
    EXPECT_FALSE(IsCharCodeList("#"));
    EXPECT_FALSE(IsCharCodeList("#x"));
    EXPECT_FALSE(IsCharCodeList("#13#x"));
    EXPECT_FALSE(IsCharCodeList("9"));
    EXPECT_EQ(CharCodeListToString("#13#10"), "\r\n");
    EXPECT_EQ(CharCodeListToString("#65#x#66"), "A");   // stops at the first part that is no number
    // The code 128512 lies above 65535, so a QString needs two 16-bit units for it. The comparison
    // with the four UTF-8 bytes fails if the code is cut down to a single QChar.
    EXPECT_EQ(CharCodeListToString("#128512"), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(TranvexDelimiterLanguage, DecodeQualifierTable)
{
    struct Case
    {
        QString text;
        QChar decoded;
    };
    const Case cases[] = {
        {"\"", u'"'},
        {"'", u'\''},
        {"<double quote>", u'"'},
        {"<Double Quote>", u'"'},
        {"<single quote>", u'\''},
        {"{double quote}", QChar()},
        {"{none}", QChar()},
        {"<none>", QChar()},
        {"", QChar()},
        {"`", QChar()},
        {"\"\"", QChar()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeQualifier(c.text), c.decoded) << c.text.toStdString();
}

// A named kind is matched whole, without regard to case and without trimming, and it wins over the
// contents: "Command" with a table set is still a command, and "Imports" with a table is an error,
// not a deduced import. With no name, the import table is looked at first, then the export file,
// then the command: the row with all three filled gives Import, the row with the last two gives
// Export.
TEST(TranvexSpecType, NamedKindsAndDeduction)
{
    struct Case
    {
        QString specType, table, exportFile, command;
        QString result;   // the kind's name or the message
    };
    const QString badName =
        "SpecType name in options file is not valid. It must be Import, Export, or Command.";
    const QString nothing = "Specification file is not valid.  Please check the spec file as it "
                            "appears to be missing settings.";
    const Case cases[] = {
        {"import", "", "", "", "Import"},
        {"EXPORT", "", "", "", "Export"},
        {"Command", "t", "", "", "Command"},
        {"Imports", "t", "", "", badName},
        {" Import", "", "", "", badName},
        {"", "t", "out.csv", "select 1", "Import"},
        {"", "", "out.csv", "select 1", "Export"},
        {"", "", "", "select 1", "Command"},
        {"", "", "", "", nothing},
    };
    for (const Case &c : cases) {
        TTranvexOptions o;
        o.FSpecType = c.specType;
        o.FImportTable = c.table;
        o.FExportFilename = c.exportFile;
        o.FCommandStatement = c.command;
        QString got;
        try {
            got = SpecTypeName(o.GetSpecType());
        } catch (const Exception &e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.result) << c.specType.toStdString() << '/' << c.table.toStdString();
    }
}

TEST(TranvexSpecType, CheckIfValidMessages)
{
    // The options are built anew for each call, so a message depends on nothing but the fields
    // that the given lambda sets.
    const auto check = [](const std::function<void(TTranvexOptions &)> &fill) {
        TTranvexOptions o;
        fill(o);
        return raised([&] { o.CheckIfValid(true); });
    };
    // Expected when a named kind meets contents that point to another one. Contents that point to
    // no other kind do not clash: "Export" with a query and no file gets the message about its
    // missing file instead.
    const QString mismatch = "The SpecType field of the specfile doesn't seem to match the contents.";
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FSpecType = "Export"; o.FImportTable = "t"; }), mismatch);
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FSpecType = "Command"; o.FExportFilename = "x"; }), mismatch);
    // No kind is named here, so it is deduced from the table as an import, and the check then
    // finds that import's file name missing.
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FImportTable = "t"; }), "Import Filename is not set.");
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FSpecType = "import"; o.FImportFilename = "f"; }),
              "Import Table is not set.");
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FExportFilename = "x"; }), "Export query is not set.");
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FSpecType = "Export"; o.FExportSQL = "select 1"; }),
              "Export file is not set.");
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FSpecType = "Command"; }), "Command statement is not set.");
    EXPECT_EQ(check([](TTranvexOptions &o) { o.FSpecType = "Run"; }),
              "SpecType name in options file is not valid. It must be Import, Export, or Command.");
    EXPECT_EQ(check([](TTranvexOptions &o) {
                  o.FImportFilename = "f";
                  o.FImportTable = "t";
              }),
              "<nothing>");
    EXPECT_EQ(check([](TTranvexOptions &o) {
                  o.FSpecType = "Export";
                  o.FExportSQL = "select 1";
                  o.FExportFilename = "x";
              }),
              "<nothing>");
}

TEST(TranvexSpecType, FixedWidthIsReservedOnly)
{
    TTranvexOptions o;
    EXPECT_FALSE(o.UseFixedWidth());
    // A single entry is enough to switch fixed width on; the column list is empty by default.
    o.FColumnStartPositionList = {"1"};
    EXPECT_TRUE(o.UseFixedWidth());
}

TEST(TranvexSpecFile, ExportSpecWritesItsSectionsOnly)
{
    TTranvexOptions o;
    o.FExportFilename = "/tmp/out.csv";
    o.FExportSQL = "select 1";
    // Set although the kind will be Export. The section list checked below then proves that a
    // leftover import value does not bring an [Import] section into the file.
    o.FImportFilename = "not written.csv";
    const QString path = writeText("export.ini", {});
    o.SaveToIniFile(path);
    const QByteArray bytes = fileBytes(path);
    // The UTF-8 byte order mark and the CR LF line ends belong to the expected format. SpecType is
    // written as the deduced kind, even though FSpecType was left empty.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[General]\r\nFileVersion=OlvarinTranvex_1\r\nSpecType=Export\r\n"))
        << bytes.toStdString();
    const TOLIniFile ini = TOLIniFile::LoadFromFile(path);
    EXPECT_EQ(ini.SectionNames(), QStringList({"General", "Delimiters", "Export"}));
    // Settings left at their defaults here are left out of the file, not written as 0.
    EXPECT_FALSE(ini.ValueExists("General", "RecordLimit"));
    EXPECT_FALSE(ini.ValueExists("General", "AlternateCodepage"));
    // The section and the key are asked for in another case than the file's, so this line also
    // checks that lookups ignore case.
    EXPECT_EQ(ini.ReadString("general", "LOGFILEAPPEND", "?"), "True");
    EXPECT_EQ(ini.ReadString("Delimiters", "RecordDelimiter", "?"), "<crlf>");
    EXPECT_EQ(ini.ReadString("Export", "ExportFileEncoding", "?"), "Ansi");
}

TEST(TranvexSpecFile, CommandSpecWritesNoDelimitersAndNoImport)
{
    TTranvexOptions o;
    o.FCommandStatement = "delete from t";
    // A limit above 0 is written for an import, as the round trip below shows. Setting one here
    // proves that it is the command kind, not an unset value, that keeps the key out.
    o.FRecordLimit = 5;
    const QString path = writeText("command.ini", {});
    o.SaveToIniFile(path);
    const TOLIniFile ini = TOLIniFile::LoadFromFile(path);
    EXPECT_EQ(ini.SectionNames(), QStringList({"General", "Command"}));
    EXPECT_FALSE(ini.ValueExists("General", "TransferArraySize"));
    EXPECT_FALSE(ini.ValueExists("General", "RecordLimit"));
}

TEST(TranvexSpecFile, UndeterminableKindWritesNothing)
{
    const QString path = writeText("old.ini", "[General]\r\nkept=1\r\n");
    // With no field set there is nothing to deduce a kind from. The save has to raise before it
    // opens the target for writing, or the old contents would be lost with nothing to replace
    // them.
    TTranvexOptions o;
    EXPECT_EQ(raised([&] { o.SaveToIniFile(path); }),
              "Specification file is not valid.  Please check the spec file as it appears to be missing settings.");
    EXPECT_EQ(fileBytes(path), "[General]\r\nkept=1\r\n");
}

TEST(TranvexSpecFile, RoundTripOfEveryKind)
{
    TTranvexOptions imp;
    imp.FSpecType = "Import";
    imp.FAlternateCodepage = 1251;
    imp.FLogFilename = "/var/log/run 1.log";
    imp.FLogAppend = false;
    imp.FDefaultDateFormat = "yyyy-mm-dd";
    imp.FDefaultTimeFormat = "hh:nn:ss";
    imp.FRecordDelimiter = "<lf>";
    imp.FFieldDelimiter = "{tab}";
    imp.FFieldQualifier = "'";
    imp.FQualifyAllFields = true;
    imp.FTransferArraySize = 7;
    imp.FImportFilename = "/data/in file.csv";
    imp.FImportFilenameEncoding = "UTF-16LE";
    imp.FImportFileIgnoreFirstLine = true;
    imp.FImportTable = "sales.\"Order Lines\"";
    imp.FImportTableTruncate = true;
    // The items are chosen to strain a comma-separated list: an inner blank, embedded quotes and
    // an empty last item, which a careless split would drop and so return four names instead of
    // five.
    imp.FColumnNameList = {"id", "first name", "-IGNORE-", "say \"hi\"", ""};
    // Deliberately shorter than the name list: three formats against five names. Both lists have
    // to keep their own length, empty items included.
    imp.FColumnFormatList = {"", "yyyy-mm-dd hh:nn", ""};
    imp.FRecordsBeforeCommit = 500;
    imp.FAllowErrors = true;
    imp.FRecordLimit = 1000;

    TTranvexOptions exp;
    // Statements may span lines, unlike file names and column names, which are refused when they
    // hold a line break. The tilde, both kinds of quotes and the final line break must come back
    // too.
    exp.FExportSQL = "select a, '~' as t\n  from x -- say \"hi\"\nwhere 1 = 1\n";
    exp.FExportFilename = "/tmp/out.csv";
    exp.FExportFileEncoding = "UTF-8";
    exp.FExportFileHeader = "ColumnNames";
    exp.FAlternateCodepage = -3;   // not above 0: not written

    TTranvexOptions cmd;
    cmd.FSpecType = "command";
    cmd.FCommandStatement = "  update t\r\n   set a = '~~'\r\n where b = \"x\"  ";

    for (const TTranvexOptions *o : {&imp, &exp, &cmd}) {
        const QString path = writeText("spec.ini", {});
        o->SaveToIniFile(path);
        const TTranvexOptions back = TTranvexOptions::CreateFromIniFile(path);
        const std::string file = fileBytes(path).toStdString();
        // The resolved kinds are compared, not the FSpecType texts: the export leaves that field
        // empty, while its file names the kind.
        EXPECT_EQ(SpecTypeName(back.GetSpecType()), SpecTypeName(o->GetSpecType())) << file;
        EXPECT_EQ(back.FFileVersion, o->FFileVersion) << file;
        EXPECT_EQ(back.FLogFilename, o->FLogFilename) << file;
        EXPECT_EQ(back.FLogAppend, o->FLogAppend) << file;
        EXPECT_EQ(back.FDefaultDateFormat, o->FDefaultDateFormat) << file;
        EXPECT_EQ(back.FDefaultTimeFormat, o->FDefaultTimeFormat) << file;
        if (o == &cmd) {
            // The one value that does not return exactly: CR LF inside the statement comes back as
            // LF. The blanks at both ends and the doubled tilde are kept, so the expected text is
            // spelled out instead of taken from cmd. The checks after this branch do not apply, as
            // a command file has no delimiters and no record limit.
            EXPECT_EQ(back.FCommandStatement, "  update t\n   set a = '~~'\n where b = \"x\"  ") << file;
            continue;
        }
        EXPECT_EQ(back.FRecordDelimiter, o->FRecordDelimiter) << file;
        EXPECT_EQ(back.FFieldDelimiter, o->FFieldDelimiter) << file;
        EXPECT_EQ(back.FFieldQualifier, o->FFieldQualifier) << file;
        EXPECT_EQ(back.FQualifyAllFields, o->FQualifyAllFields) << file;
        EXPECT_EQ(back.FTransferArraySize, o->FTransferArraySize) << file;
        // A value not above 0 reads back as 0. For the code page in the next check, the import's
        // 1251 returns as it was, and the export's -3 is left out and returns as 0.
        EXPECT_EQ(back.FRecordLimit, o->FRecordLimit > 0 ? o->FRecordLimit : 0) << file;
        EXPECT_EQ(back.FAlternateCodepage, o->FAlternateCodepage > 0 ? o->FAlternateCodepage : 0) << file;
        if (o == &imp) {
            EXPECT_EQ(back.FImportFilename, imp.FImportFilename) << file;
            EXPECT_EQ(back.FImportFilenameEncoding, imp.FImportFilenameEncoding) << file;
            EXPECT_EQ(back.FImportFileIgnoreFirstLine, true) << file;
            EXPECT_EQ(back.FImportTable, imp.FImportTable) << file;
            EXPECT_EQ(back.FImportTableTruncate, true) << file;
            EXPECT_EQ(back.FColumnNameList, imp.FColumnNameList) << file;
            EXPECT_EQ(back.FColumnFormatList, imp.FColumnFormatList) << file;
            EXPECT_EQ(back.FRecordsBeforeCommit, 500) << file;
            EXPECT_EQ(back.FAllowErrors, true) << file;
        } else {
            EXPECT_EQ(back.FExportSQL, exp.FExportSQL) << file;
            EXPECT_EQ(back.FExportFilename, exp.FExportFilename) << file;
            EXPECT_EQ(back.FExportFileEncoding, exp.FExportFileEncoding) << file;
            EXPECT_EQ(back.FExportFileHeader, exp.FExportFileHeader) << file;
            EXPECT_TRUE(back.FImportFilename.isEmpty()) << file;
        }
    }
}

// The window keeps decoded delimiters (a real tab, CR LF) in the
// specification; written as they are they would break the file's lines or be
// trimmed away.
TEST(TranvexSpecFile, DecodedDelimitersAreWrittenAsCharacterCodes)
{
    TTranvexOptions o;
    o.FImportTable = "t";
    o.FRecordDelimiter = "\r\n";
    o.FFieldDelimiter = "\t";
    const QString path = writeText("decoded.ini", {});
    o.SaveToIniFile(path);
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.contains("RecordDelimiter=#13#10\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("FieldDelimiter=#9\r\n")) << bytes.toStdString();
    // The reloaded fields hold what the file holds, so they are compared after decoding: a tab is
    // saved as "#9" and becomes a tab again through DecodeDelimiter.
    const TTranvexOptions back = TTranvexOptions::CreateFromIniFile(path);
    EXPECT_EQ(DecodeDelimiter(back.FRecordDelimiter), "\r\n");
    EXPECT_EQ(DecodeDelimiter(back.FFieldDelimiter), "\t");

    // A lone blank is the hardest case for a format that trims its lines, because trimming would
    // leave an empty delimiter.
    o.FFieldDelimiter = " ";
    o.SaveToIniFile(path);
    EXPECT_EQ(DecodeDelimiter(TTranvexOptions::CreateFromIniFile(path).FFieldDelimiter), " ");
}

TEST(TranvexSpecFile, ValuesReadBackWhole)
{
    // Blanks at either end were trimmed by the INI file before; a value that
    // itself stands in quotes must not lose them either.
    struct Case { const char *name; QString TTranvexOptions::*field; QString value; };
    // The quoted rows guard against a reader that takes a value's own quotes for a protective
    // wrapper. A file name that stands in quotes has to return with both of them, and the blank in
    // "\"a \"" must stay inside.
    const Case cases[] = {
        {"file name with blanks at both ends", &TTranvexOptions::FImportFilename, " /data/in.csv "},
        {"file name with a tab at the end", &TTranvexOptions::FImportFilename, "/data/in.csv\t"},
        {"file name in quotes", &TTranvexOptions::FImportFilename, "\"/data/in.csv\""},
        {"quoted name with an inner blank at its end", &TTranvexOptions::FImportFilename, "\"a \""},
        {"quoted quoted text", &TTranvexOptions::FImportFilename, "\"\"\" a \"\"\""},
        {"table with a leading blank", &TTranvexOptions::FImportTable, " Orders"},
        {"quoted table name", &TTranvexOptions::FImportTable, "\"Order Lines\""},
        {"table with a no-break space", &TTranvexOptions::FImportTable, "Orders\u00A0"},
        {"date format with a trailing blank", &TTranvexOptions::FDefaultDateFormat, "yyyy-mm-dd "},
        {"time format with a leading blank", &TTranvexOptions::FDefaultTimeFormat, " hh:nn"},
        {"log file name", &TTranvexOptions::FLogFilename, "  run.log"},
        {"encoding name", &TTranvexOptions::FImportFilenameEncoding, " UTF-8"},
        {"qualifier blank", &TTranvexOptions::FFieldQualifier, " "},
        {"delimiter literal in quotes", &TTranvexOptions::FFieldDelimiter, "\" x \""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTranvexOptions o;
        // Gives the specification a kind, without which the save would raise. A row aimed at
        // FImportTable replaces this value on the next line with another that is not empty, so the
        // kind stays Import.
        o.FImportTable = "t";
        o.*c.field = c.value;
        const QString path = writeText("whole.ini", {});
        o.SaveToIniFile(path);
        EXPECT_EQ(TTranvexOptions::CreateFromIniFile(path).*c.field, c.value) << fileBytes(path).toStdString();
    }

    TTranvexOptions exp;
    exp.FExportSQL = "select 1";
    exp.FExportFilename = " out.csv ";
    exp.FExportFileEncoding = "UTF-8 ";
    exp.FExportFileHeader = " ColumnNames";
    const QString path = writeText("export.ini", {});
    exp.SaveToIniFile(path);
    const TTranvexOptions back = TTranvexOptions::CreateFromIniFile(path);
    EXPECT_EQ(back.FExportFilename, exp.FExportFilename);
    EXPECT_EQ(back.FExportFileEncoding, exp.FExportFileEncoding);
    EXPECT_EQ(back.FExportFileHeader, exp.FExportFileHeader);

    TTranvexOptions lists;
    lists.FImportTable = "t";
    // U+00A0 counts as white space for Qt's trimming, so an item that begins or ends with it would
    // be shortened by a plain QString::trimmed, although it is not the ordinary blank.
    lists.FColumnNameList = {"\u00A0id", "name"};
    lists.FColumnFormatList = {"yyyy-mm-dd\u00A0"};
    lists.SaveToIniFile(path);
    EXPECT_EQ(TTranvexOptions::CreateFromIniFile(path).FColumnNameList, lists.FColumnNameList);
    EXPECT_EQ(TTranvexOptions::CreateFromIniFile(path).FColumnFormatList, lists.FColumnFormatList);
}

TEST(TranvexSpecFile, InvalidDelimiterStaysInvalid)
{
    // Before, a rejected text with a control character was written in the
    // character-code form, which reads back as a valid literal delimiter.
    for (const QString &text : {QString("<co\tlon>"), QString("<colon\x01>"), QString("{\x02}"), QString("<colon>")}) {
        SCOPED_TRACE(text.toStdString());
        // Checks the premise first: if the text were accepted as a delimiter, the comparisons
        // after the round trip would prove nothing about rejected ones.
        ASSERT_EQ(raised([&] { DecodeDelimiter(text); }), kUnknownDelimiter);
        TTranvexOptions o;
        o.FImportTable = "t";
        o.FFieldDelimiter = text;
        o.FRecordDelimiter = text;
        const QString path = writeText("invalid.ini", {});
        o.SaveToIniFile(path);
        const TTranvexOptions back = TTranvexOptions::CreateFromIniFile(path);
        // The text itself has to return, control character included, so that decoding still
        // refuses it and the user's mistake is still reported after a reload.
        EXPECT_EQ(back.FFieldDelimiter, text) << fileBytes(path).toStdString();
        EXPECT_EQ(raised([&] { DecodeDelimiter(back.FFieldDelimiter); }), kUnknownDelimiter);
        EXPECT_EQ(raised([&] { DecodeDelimiter(back.FRecordDelimiter); }), kUnknownDelimiter);
    }

    // No line of the file holds a line break: a rejected delimiter with one,
    // or a name with one, is refused and the file stays as it was.
    const QString path = writeText("kept.ini", "[General]\r\nSpecType=Import\r\n");
    TTranvexOptions o;
    o.FImportTable = "t";
    o.FFieldDelimiter = "<co\nlon>";
    EXPECT_EQ(raised([&] { o.SaveToIniFile(path); }), kUnknownDelimiter);
    // A valid delimiter lets the save get past the delimiter check, so that the file name is what
    // it refuses. Written as it is, that name would put "DestinationTable=other" on a line of its
    // own, where it reads as a separate key.
    o.FFieldDelimiter = "<comma>";
    o.FImportFilename = "in\nDestinationTable=other";
    EXPECT_EQ(raised([&] { o.SaveToIniFile(path); }),
              "The value of ImportFilename holds a line break and cannot be saved.");
    EXPECT_EQ(fileBytes(path), QByteArray("[General]\r\nSpecType=Import\r\n"));
    // An item of a list with one (a column named over two lines) would cut
    // the list at its break.
    o.FImportFilename = "in.csv";
    o.FColumnNameList = {"a", "b\r\nb", "c"};
    EXPECT_EQ(raised([&] { o.SaveToIniFile(path); }),
              "The value of ColumnNameList holds a line break and cannot be saved.");
    // Emptied so that the refusal comes from the format list and not from the names again. The
    // single CR in the format shows that it counts as a line break without an LF after it.
    o.FColumnNameList.clear();
    o.FColumnFormatList = {"yyyy-mm-dd\rhh:nn"};
    EXPECT_EQ(raised([&] { o.SaveToIniFile(path); }),
              "The value of ColumnFormatList holds a line break and cannot be saved.");
    EXPECT_EQ(fileBytes(path), QByteArray("[General]\r\nSpecType=Import\r\n"));
}

TEST(TranvexSpecFile, FilesWrittenBeforeReadAsBefore)
{
    // Quotes have two meanings in such a file. Around a single value, as in the delimiter and the
    // table name, they are part of the value and are kept; in a comma-separated list they enclose
    // an item and are removed, which preserves the leading blank of " a".
    const QString path = writeText("old.ini", "[General]\r\nSpecType=Import\r\n"
                                              "[Delimiters]\r\nFieldDelimiter=#9\r\nRecordDelimiter=\"|\"\r\n"
                                              "[Import]\r\nDestinationTable=\"My Table\"\r\n"
                                              "ImportFilename=\"a\".\"b\"\r\n"
                                              "ColumnNameList=\" a\",b\r\n");
    const TTranvexOptions o = TTranvexOptions::CreateFromIniFile(path);
    EXPECT_EQ(o.FFieldDelimiter, "#9");
    EXPECT_EQ(o.FRecordDelimiter, "\"|\"");
    EXPECT_EQ(o.FImportTable, "\"My Table\"");
    EXPECT_EQ(o.FImportFilename, "\"a\".\"b\"");
    EXPECT_EQ(o.FColumnNameList, (QStringList{" a", "b"}));
}

// The lookup goes through the listed sections from left to right, then [General], then [Options],
// and ends with the default. For RecordDelimiter, "Import,Delimiters" finds "<crlf>" in [import],
// while "Export,Delimiters" has no [Export] to look in and takes "<cr>" from [Delimiters]. An
// empty name in the list is passed over.
TEST(TranvexSpecFile, ReadSpecValueLookupRules)
{
    const TOLIniFile ini = TOLIniFile::FromText("[General]\n"
                                                "LogfileAppend=False\n"
                                                "RecordDelimiter=<lf>\n"
                                                "LogFilename=general.log\n"
                                                "OnlyInOptions=general\n"
                                                "[Delimiters]\n"
                                                "RecordDelimiter=<cr>\n"
                                                "FieldDelimiter=<pipe>\n"
                                                "[import]\n"
                                                "RecordDelimiter=<crlf>\n"
                                                "LogFilename=\n"
                                                "[Options]\n"
                                                "OnlyInOptions=options\n"
                                                "Extra=x\n");
    EXPECT_EQ(ReadSpecValue(ini, "Import", "LogFileAppend", "True"), "False");
    EXPECT_EQ(ReadSpecValue(ini, "Import,Delimiters", "RecordDelimiter", "?"), "<crlf>");
    EXPECT_EQ(ReadSpecValue(ini, "Export,Delimiters", "RecordDelimiter", "?"), "<cr>");
    EXPECT_EQ(ReadSpecValue(ini, ",Delimiters", "FieldDelimiter", "?"), "<pipe>");
    EXPECT_EQ(ReadSpecValue(ini, "Import", "LogFilename", "?"), "");   // present but empty wins
    EXPECT_EQ(ReadSpecValue(ini, "Command", "LogFilename", "?"), "general.log");
    EXPECT_EQ(ReadSpecValue(ini, "", "Extra", "?"), "x");
    // Both fallback sections hold this key, and [General] is asked first. Listing "Options" by
    // name, as in the next check, turns that order round.
    EXPECT_EQ(ReadSpecValue(ini, "Import", "OnlyInOptions", "?"), "general");
    EXPECT_EQ(ReadSpecValue(ini, "Options", "OnlyInOptions", "?"), "options");
    EXPECT_EQ(ReadSpecValue(ini, "Import", "Missing", "dflt"), "dflt");
}

TEST(TranvexSpecFile, ValuesAsTheFileHoldsThem)
{
    // A file as a person might type it: LF line ends, a comment line, blanks around keys and
    // values, and section names and boolean words in mixed case. It has to read like a saved one,
    // with 0 standing for False and the blank after a list comma dropped.
    const QString path = writeText("hand.ini", "\xEF\xBB\xBF"
                                               "; written by hand\n"
                                               "[GENERAL]\n"
                                               "  SpecType = import  \n"
                                               "LogFileAppend=0\n"
                                               "TransferArraySize=many\n"
                                               "AlternateCodepage= 1251\n"
                                               "[Import]\n"
                                               "DestinationTable=T\n"
                                               "IgnoreFirstLine=tRUE\n"
                                               "ColumnNameList=a, b,\"c d\"\n");
    const TTranvexOptions o = TTranvexOptions::CreateFromIniFile(path);
    EXPECT_EQ(o.FSpecType, "import");
    EXPECT_FALSE(o.FLogAppend);
    EXPECT_EQ(o.FTransferArraySize, 100);   // not an integer: the current value stays
    EXPECT_EQ(o.FAlternateCodepage, 1251);
    EXPECT_TRUE(o.FImportFileIgnoreFirstLine);
    EXPECT_EQ(o.FImportTable, "T");
    EXPECT_EQ(o.FColumnNameList, QStringList({"a", "b", "c d"}));
    // Neither this key nor the export header is in the file, so both fields keep the defaults of a
    // new TTranvexOptions.
    EXPECT_EQ(o.FRecordDelimiter, "<crlf>");
    EXPECT_EQ(o.FExportFileHeader, "None");
}

TEST(TranvexSpecFile, BadInputFailsClearly)
{
    // A bad boolean stops the load with a message, unlike a bad integer, which leaves the current
    // value in place.
    const QString badBool = writeText("bool.ini", "[General]\nSpecType=Import\n[Import]\nAllowErrors=yes\n");
    EXPECT_EQ(raised([&] { TTranvexOptions::CreateFromIniFile(badBool); }), "'yes' is not a valid boolean value");
    // Loads the file a second time to check the exception's type, because raised catches the base
    // class and passes on just the message. The last handler turns any other type into a failure
    // with a clear text.
    try {
        TTranvexOptions::CreateFromIniFile(badBool);
    } catch (const EConvertError &) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << "not a conversion error";
    }

    // The byte E9 opens a three-byte sequence in UTF-8, and the full stop after it cannot continue
    // one. The load must refuse the file, naming its path, and not replace the letter silently.
    const QString latin1 = writeText("latin1.ini", "[Import]\nImportFilename=caf\xE9.csv\n");
    EXPECT_EQ(raised([&] { TTranvexOptions::CreateFromIniFile(latin1); }),
              QString("The file \"%1\" is not valid UTF-8.").arg(latin1));

    const QString missing = OLTest::makeTempDir() + "/missing.ini";
    EXPECT_THROW(TTranvexOptions::CreateFromIniFile(missing), EFOpenError);

    TTranvexOptions o;
    // Without a kind the save would raise for the missing settings before it tried to create the
    // file, and the missing folder would go untested.
    o.FImportTable = "t";
    EXPECT_THROW(o.SaveToIniFile(OLTest::makeTempDir() + "/no/such/folder/x.ini"), EFCreateError);
}
