// The export on the PostgreSQL test server: rows read forward from a
// streamed result, exact numbers and binary values as the server sent them.
#include "tests/transfer_postgres/PostgresTransferFixture.h"

#include "core/format/NumberFormat.h"

using namespace Tranvex;

namespace {

// Export tests on the fixture's session: setUpSession() gives the options a plain starting point,
// each test fills in its own query and formats, and output() reads back the file that the run
// left.
class ExportPostgres : public PostgresTransferFixture
{
protected:
    void setUpSession() override
    {
        options.FImportTable.clear();
        options.FExportFileEncoding = QStringLiteral("UTF-8");
        // A bare line feed lets a test split the output at '\n' and get one element per record.
        // The cases of ExportPostgresBytes set their own encoding and delimiters over these
        // values.
        options.FRecordDelimiter = QStringLiteral("<lf>");
    }

    // Returns the whole file as raw bytes, with no text-mode conversion of line ends. A file that
    // cannot be opened gives "<missing>", so a failed comparison tells it apart from an export
    // that wrote an empty file.
    QByteArray output() const
    {
        QFile f(options.FExportFilename);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(ExportPostgres, WritesEveryRowOfAStreamedResultAsTheServerSentIt)
{
    // Each column checks one rule: price has a fixed scale of 2, b is NULL on even rows and two
    // bytes on odd ones, and t holds both a comma and quotes. The order by makes line g of the
    // output the row of g, which the checks by index below need. The field delimiter and qualifier
    // are not set here, so the expected lines also rely on the comma and double quote already in
    // the options.
    options.FExportSQL = QStringLiteral(
        "select g as n, (g * 1.25)::numeric(12,2) as price, case when g % 2 = 0 then null else '\\x00ff'::bytea end "
        "as b, 'r' || g || ', \"x\"' as t from generate_series(1, 3000) g order by g;");
    options.FExportFileHeader = QStringLiteral("ColumnNames");
    TTranvex engine;
    wire(engine);
    EXPECT_TRUE(engine.RunExport(*session, options));
    EXPECT_EQ(engine.FRecordsAffectedCount, 3000);
    const QList<QByteArray> lines = output().split('\n');
    ASSERT_EQ(lines.size(), 3002);   // header, rows, and the empty text after the last delimiter
    EXPECT_EQ(lines.at(0), QByteArray("n,price,b,t"));
    // Row 1: 1 * 1.25 stays 1.25, the bytes come out as upper-case hex without the \x prefix, and
    // the text is qualified because of its comma and quotes, with each inner quote doubled.
    EXPECT_EQ(lines.at(1), QByteArray("1,1.25,00FF,\"r1, \"\"x\"\"\""));
    // Row 2: 2 * 1.25 keeps its trailing zero as 2.50, and the NULL binary is nothing at all
    // between two commas, without qualifiers.
    EXPECT_EQ(lines.at(2), QByteArray("2,2.50,,\"r2, \"\"x\"\"\""));
    EXPECT_EQ(lines.at(3000), QByteArray("3000,3750.00,,\"r3000, \"\"x\"\"\""));
    // The expected count goes through FloatToStrF as well, so the check does not fix which
    // thousands separator is in force.
    EXPECT_EQ(infosStarting(QStringLiteral("Wrote")), QStringList{QStringLiteral("Wrote: ") + FloatToStrF(3000, ffNumber, 18, 0) + QStringLiteral(" Records")});
    // The session is free for the next statement.
    EXPECT_EQ(rowsOf(*session, QStringLiteral("select 1")), QStringList{QStringLiteral("1")});
}

} // namespace

namespace {

// Values of every kind the server sends, with the awkward ones: NULLs, exact
// decimals, floats at their edges, dates and times with and without
// fractions, non-ASCII texts, texts holding delimiters, qualifiers and line
// ends, empty texts and empty binaries.
const char *const kAwkwardColumns =
    "i2 int2, i4 int4, i8 int8, m numeric(20,6), n numeric, f4 real, f8 double precision, b boolean, d date, "
    "t time, tf time(6), ts timestamp, tsf timestamp(6), tz timestamptz, tx text, vc varchar(20), c char(4), "
    "by bytea, u uuid, iv interval, j json";

// Values stand in the order of kAwkwardColumns, so a new column needs a value in every row here
// and in kLatinRows. Row 2 holds 中 in tx, the 15th column, and the ansi_unencodable case expects
// exactly that position in its error. Doubled backslashes are for C++: the server receives
// '\x00ff10' and resolves the \r\n of the E'' texts itself.
const char *const kAwkwardRows =
    "(1, 100000, 9000000000, 1234.5, 0.000001, 1.5, 0.1, true, '2024-02-29', '13:45:00', '13:45:12.345678', "
    " '2024-02-29 13:45:00', '2024-02-29 23:59:59.999999', '2024-06-01 12:00:00+00', 'plain', 'a,b', 'x', "
    " '\\x00ff10', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '1 day 02:03:04', '{\"k\": [1, \"v\"]}'),"
    "(-32768, -2147483648, -9223372036854775808, -0.5, -12345678901234.123456789, -1e-7, 1e300, false, "
    " '0001-01-01', '00:00:00', '23:59:59.5', '1970-01-01 00:00:00', '9999-12-31 00:00:00.001', "
    " '1999-12-31 23:59:59.25+00', 'é中😀 ü€', 'say \"hi\"', 'é', '\\x', "
    " '00000000-0000-0000-0000-000000000000', '-3 mons', 'null'),"
    "(null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
    " null, null, null, null),"
    "(0, 0, 0, 0, 0, 'NaN', 'Infinity', true, '2000-01-01', '12:00:00.000001', '00:00:00.000999', "
    " '2000-01-01 00:00:00.0005', '2000-01-01 12:00:00.000001', '2000-01-01 00:00:00+00', "
    " E'line\\r\\nbreak\\nand\\rends', '', '\"', null, null, '0', '[]'),"
    "(32767, 2147483647, 9223372036854775807, 99999999999999.999999, 'NaN', '-Infinity', -0.0, false, "
    " '9999-12-31', '23:59:59.999999', '23:59:59.999999', '2038-01-19 03:14:07.123', "
    " '1900-02-28 01:02:03.4', '2100-03-01 00:00:00.5+00', E'tab\\there; semi::colon ~~tilde', "
    " ' spaced ', 'ab  ', '\\x22', null, '1 year', '\"q\"')";

// The same kinds with texts every single-byte code page of the cases holds.
const char *const kLatinRows =
    "(7, 8, 9, 10.25, 11, 12.5, 13.75, true, '2020-05-06', '07:08:09', '07:08:09.1', '2020-05-06 07:08:09', "
    " '2020-05-06 07:08:09.123456', '2020-05-06 07:08:09+00', 'plain, \"quoted\"', E'a\\r\\nb', '', "
    " '\\xdead', null, '2 days', '{}'),"
    "(null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
    " null, null, null, null)";

// One run of the byte comparison. The cases are initialised by position, so a field added or moved
// here changes the meaning of every line of kExportCases.
struct ExportCase
{
    const char *name;          // also the file with the bytes today's writer gave
    bool latinOnly;            // kLatinRows instead of kAwkwardRows
    const char *encoding;
    int codePage;
    const char *fieldDelimiter;
    const char *recordDelimiter;
    const char *qualifier;
    bool qualifyAll;
    bool header;
    int formats;               // 0 the default display formats; 1 a decimal comma and
                               // formats with names and AM/PM; 2 numbers only, with
                               // milliseconds, two-digit years and a non-ASCII literal
    const char *error;         // the export's error line, when it fails
};

// The ANSI cases that must succeed use the Latin rows; ansi_unencodable takes the awkward ones on
// purpose, to reach a character its code page lacks. A case without an error text needs a file
// export_<name>.bin in the test data.
const ExportCase kExportCases[] = {
    {"utf8_comma_quote_crlf", false, "UTF-8", 0, ",", "<crlf>", "\"", false, true, 0, nullptr},
    {"utf8_bom_tab_none_lf", false, "UTF-8 with BOM", 0, "<tab>", "<lf>", "<none>", false, true, 0, nullptr},
    {"utf8_qualify_all", false, "UTF-8", 0, ";", "<lf>", "'", true, true, 0, nullptr},
    {"utf8_long_delimiters", false, "UTF-8", 0, "::", "~~", "\"", false, false, 0, nullptr},
    {"utf8_non_ascii_delimiter", false, "UTF-8", 0, "¦", "<lf>", "\"", false, true, 0, nullptr},
    {"utf8_local_formats", false, "UTF-8", 0, ",", "<crlf>", "\"", false, true, 1, nullptr},
    {"utf8_numeric_formats", false, "UTF-8", 0, ";", "<crlf>", "'", false, true, 2, nullptr},
    {"utf16le", false, "UTF-16LE", 0, ",", "<crlf>", "\"", false, true, 0, nullptr},
    {"utf16be", false, "UTF-16BE", 0, "|", "<lf>", "\"", false, true, 1, nullptr},
    {"ansi", true, "ANSI", 0, ",", "<crlf>", "\"", false, true, 0, nullptr},
    {"codepage_1250", true, "ANSI", 1250, ";", "<lf>", "\"", true, true, 1, nullptr},
    {"ansi_unencodable", false, "ANSI", 0, ",", "<lf>", "\"", false, true, 0,
     "Export error: Row 2, column 15: the character \"中\" (U+4E2D) cannot be written in ANSI (Windows-1252). "
     "Choose a Unicode encoding."},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExportCase. Without it a failing case would be printed as the raw bytes of the struct, pointers
// included.
void PrintTo(const ExportCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a class that is already a test fixture through its
// base; TestWithParam would bring in a second ::testing::Test.
class ExportPostgresBytes : public ExportPostgres, public ::testing::WithParamInterface<ExportCase>
{
};

// The bytes each case wrote before the writer was reworked, kept as files;
// the export must give them unchanged.
TEST_P(ExportPostgresBytes, WritesTheBytesItAlwaysWrote)
{
    const ExportCase &c = GetParam();
    TZQuery make;
    make.setConnection(session.get());
    // The values are full of colons, as in 13:45:00 and semi::colon, so the search for parameters
    // is switched off before any SQL is set.
    make.setParamCheck(false);
    // A temporary table is visible only to the session that made it, so the export below has to
    // run on this same session.
    make.setSQL(QStringLiteral("create temporary table awkward (%1)").arg(QLatin1String(kAwkwardColumns)));
    make.execSQL();
    make.setSQL(QStringLiteral("insert into awkward values %1").arg(QString::fromUtf8(c.latinOnly ? kLatinRows
                                                                                                : kAwkwardRows)));
    make.execSQL();
    options.FExportSQL = QStringLiteral("select * from awkward");
    options.FExportFileEncoding = QString::fromUtf8(c.encoding);
    options.FAlternateCodepage = c.codePage;
    options.FFieldDelimiter = QString::fromUtf8(c.fieldDelimiter);
    options.FRecordDelimiter = QString::fromUtf8(c.recordDelimiter);
    options.FFieldQualifier = QString::fromUtf8(c.qualifier);
    options.FQualifyAllFields = c.qualifyAll;
    options.FExportFileHeader = c.header ? QStringLiteral("ColumnNames") : QStringLiteral("None");
    // A reference, and pointers in the loop below, so the changes reach the session's own formats
    // and not copies; they must be made before RunExport.
    TZFormats &f = session->formats();
    if (c.formats == 1) {
        for (TZFormatSettings *s : {&f.displayDate, &f.displayTime, &f.displayTimestamp})
            s->locale.DecimalSeparator = u',';
        f.displayDate.format = QStringLiteral("dd. mmm yyyy");
        f.displayTime.format = QStringLiteral("h:nn:ss.zzz am/pm");
        f.displayTimestamp.format = QStringLiteral("dddd d.m.yy hh:nn");
    } else if (c.formats == 2) {
        f.displayDate.format = QStringLiteral("yyyy-mm-dd");
        f.displayTime.format = QStringLiteral("hh:nn:ss.zzz");
        f.displayTimestamp.format = QStringLiteral("d.m.yy \u00e0 h:n:s.z");
    }
    TTranvex engine;
    wire(engine);
    // The failing case must throw, report one error line and leave no file behind, although row 1
    // could be encoded. It returns here because it has no stored bytes to compare with.
    if (c.error) {
        EXPECT_ANY_THROW(engine.RunExport(*session, options));
        EXPECT_EQ(infosStarting(QStringLiteral("Export error")), QStringList{QString::fromUtf8(c.error)});
        EXPECT_FALSE(QFile::exists(options.FExportFilename));
        return;
    }
    ASSERT_TRUE(engine.RunExport(*session, options)) << infos().join(u'\n').toStdString();
    // For the case utf16le this is export_utf16le.bin. A missing file ends the test at the next
    // line, so it is not mistaken for an empty expectation.
    QFile golden(OLTest::dataPath(QStringLiteral("export_%1.bin").arg(QLatin1String(c.name))));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    const QByteArray expected = golden.readAll();
    const QByteArray actual = output();
    // The sizes are compared on their own because two numbers are easier to read than a dump of
    // bytes; the content is still compared when they differ.
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportPostgresBytes, ::testing::ValuesIn(kExportCases),
                         [](const ::testing::TestParamInfo<ExportCase> &info) {
                             // The case name becomes the last part of the test's name, so it must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
