// The export and the command run on SQLite files: quoting, binary values,
// encodings and their preambles, a target that only a complete export
// replaces, and the command text rules.
#include "tests/transfer/TransferFixture.h"

#include "tests/support/DelimitedRoundTrip.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "transfer/DelimUtils.h"

#include <cerrno>
#include <cstring>

using namespace Tranvex;

namespace {

// Each test works on a connection of its own to test.db, sets the shared options, calls runExport
// and then compares the target's bytes, the raised text or the feedback held by the base fixture.
// Options and feedback live as long as the test, so what one case of a loop sets is still there
// for the next case unless that case sets it again.
class ExportSqlite : public TransferFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because dir and options belong to the base class, and the
        // lines below read the one and change the other.
        TransferFixture::SetUp();
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(QDir(dir).filePath(QStringLiteral("test.db")));
        conn->connect();
        options.FImportTable.clear();
        options.FExportFileEncoding = QStringLiteral("UTF-8");
    }

    void TearDown() override { conn.reset(); }

    void exec(const QString &sql) { conn->executeDirect(sql); }

    // Runs the export; an exception it raises is kept as its text.
    bool runExport()
    {
        // A new engine for every run, so the message and the count copied below cannot stem from
        // an earlier case.
        TTranvex engine;
        wire(engine);
        // Emptied here, so an empty text after the call means that this run raised nothing. The
        // feedback is not emptied here; loops that check lines clear it themselves.
        raised.clear();
        bool ok = false;
        try {
            ok = engine.RunExport(*conn, options);
        } catch (const Exception &e) {
            // ok is still false at this point, so a run that raises also returns false. Tests tell
            // it from a plain failure by looking at raised.
            raised = e.message();
        }
        // Copied after the catch, so both values are kept when the export raised as well; the
        // engine is gone once this method returns.
        errorMessage = engine.FErrorMessage;
        inserted = engine.FRecordsAffectedCount;
        return ok;
    }

    // Opened without text mode, so line ends are compared byte for byte. A file that cannot be
    // opened gives "<missing>", which keeps an absent target apart from an empty one.
    QByteArray output() const
    {
        QFile f(options.FExportFilename);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper only,
    // not the calling test. The file is closed on return, so the bytes are in place before the
    // export starts.
    void writeTarget(const QByteArray &bytes)
    {
        QFile f(options.FExportFilename);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The records the import's reader reads from the export file.
    QList<QStringList> readBack() const
    {
        // The copy carries over the delimiters and the qualifier that the export used, so both
        // directions work from the same settings while options itself stays unchanged.
        TTranvexOptions back = options;
        back.FImportFilename = options.FExportFilename;
        // Fixed to UTF-8 as in SetUp; a test that exports in another encoding cannot read its file
        // back with this helper.
        back.FImportFilenameEncoding = QStringLiteral("UTF-8");
        TDelimRecordReader reader(back, 4096);
        QList<QStringList> read;
        // The reader already stands on the first record once it is built, so the fields are taken
        // before NextRecord moves on.
        for (; !reader.Eof(); reader.NextRecord())
            read << reader.Fields();
        return read;
    }

    std::unique_ptr<TZConnection> conn;
    QString raised;
    // The text from the engine's own FErrorMessage, kept apart from raised, which holds the text
    // of the exception.
    QString errorMessage;
};

TEST_F(ExportSqlite, QuotesOnlyWhatNeedsIt)
{
    // One row covers the awkward kinds: the field delimiter, the qualifier, a line break made with
    // char(13, 10), a plain value and a null. Two column names hold a line break and a comma, so
    // the header is tested in the same way.
    options.FExportSQL = QStringLiteral("select 'a,b' as x, 'say \"hi\"' as y, 'l1' || char(13, 10) || 'l2' as z, "
                                        "'plain' as \"c\r\nd\", null as \"e,f\";");
    options.FExportFileHeader = QStringLiteral("FieldNames");
    struct Case
    {
        const char *name;
        QString field, qualifier;
        // Goes into FQualifyAllFields. With it plain becomes "plain" and the null becomes "";
        // without it the null leaves nothing between the delimiters. The third case sets it
        // together with no qualifier, and the values still come out bare.
        bool all;
        QByteArray expected;
    };
    const Case cases[] = {
        // A column name holding a line break is qualified as a value is: bare,
        // it would end the header record early.
        {"double quote", QStringLiteral("<comma>"), QStringLiteral("<double quote>"), false,
         "x,y,z,\"c\r\nd\",\"e,f\"\r\n\"a,b\",\"say \"\"hi\"\"\",\"l1\r\nl2\",plain,\r\n"},
        {"always", QStringLiteral("<comma>"), QStringLiteral("\""), true,
         "\"x\",\"y\",\"z\",\"c\r\nd\",\"e,f\"\r\n\"a,b\",\"say \"\"hi\"\"\",\"l1\r\nl2\",\"plain\",\"\"\r\n"},
        {"no qualifier", QStringLiteral("<comma>"), QStringLiteral("<none>"), true,
         "x,y,z,c\r\nd,e,f\r\na,b,say \"hi\",l1\r\nl2,plain,\r\n"},
        {"no field delimiter", QStringLiteral("<none>"), QStringLiteral("<none>"), false,
         "xyzc\r\nde,f\r\na,bsay \"hi\"l1\r\nl2plain\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.FFieldDelimiter = c.field;
        options.FFieldQualifier = c.qualifier;
        options.FQualifyAllFields = c.all;
        // Without this the check after the loop would find one "Wrote" line for each case instead
        // of the last run's alone.
        feedback.clear();
        EXPECT_TRUE(runExport()) << raised.toStdString();
        EXPECT_EQ(output(), c.expected);
    }
    // The header line is not counted: the file has a header and one row, and the report says 1.
    EXPECT_EQ(infosStarting(QStringLiteral("Wrote")), QStringList{QStringLiteral("Wrote: 1 Records")});
}

// What the export writes, the import's reader reads back as the same cells
// (column names first), whatever the delimiters; the comma form reads back so
// with an independent CSV reader too.
TEST_F(ExportSqlite, AwkwardValuesReadBackAsTheSameCells)
{
    // The names hold a line feed and the "::" delimiter, so the header record has to survive the
    // same treatment as the values.
    const QStringList names = {QStringLiteral("a"), QStringLiteral("b\nb"), QStringLiteral("c::")};
    exec(QStringLiteral("create table t (a text, \"b\nb\" text, \"c::\" text)"));
    // Makes an SQL text literal: a single quote inside the value is doubled, so it's becomes
    // 'it''s'.
    const auto literal = [](QString v) { return u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\''; };
    const QList<QStringList> rows = OLTest::AwkwardDelimitedRows();
    // The three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a value that itself holds %2 would be changed by the next replacement.
    for (const QStringList &row : rows)
        exec(QStringLiteral("insert into t values (%1, %2, %3)").arg(literal(row[0]), literal(row[1]), literal(row[2])));
    QList<QStringList> expected = {names};
    expected << rows;

    struct Case
    {
        const char *name;
        // A delimiter is given either as a name in angle brackets, such as <tab>, or as the text
        // itself, such as "::", which may be longer than one character.
        QString field, record;
        bool csv;
    };
    const Case cases[] = {
        {"comma, CR LF", QStringLiteral("<comma>"), QStringLiteral("<crlf>"), true},
        {"tab, LF", QStringLiteral("<tab>"), QStringLiteral("<lf>"), false},
        {"semicolon, CR", QStringLiteral("<semicolon>"), QStringLiteral("<cr>"), false},
        {"double colon, CR LF", QStringLiteral("::"), QStringLiteral("<crlf>"), false},
        {"double colon, record <>", QStringLiteral("::"), QStringLiteral("<>"), false},
        {"double bar, record ~~", QStringLiteral("||"), QStringLiteral("~~"), false},
    };
    // The rows are compared by position, so they must come out in the order they were inserted,
    // which the rowid gives here.
    options.FExportSQL = QStringLiteral("select * from t order by rowid");
    options.FExportFileHeader = QStringLiteral("ColumnNames");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.FFieldDelimiter = c.field;
        options.FRecordDelimiter = c.record;
        // A failed export ends the test here, because the comparison below would otherwise read
        // the file of the previous case.
        ASSERT_TRUE(runExport()) << raised.toStdString();
        OLTest::ExpectSameRecords(readBack(), expected, "import reader");
        if (c.csv)
            OLTest::ExpectSameRecords(OLTest::ReadStandardCsv(QString::fromUtf8(output())), expected,
                                      "standard CSV reader");
    }
}

// The import's reader skips blank lines: an empty value that is the whole
// record (one column) is written qualified, so its row reads back as an
// empty cell, a null as one too.
TEST_F(ExportSqlite, OneColumnEmptyValueReadsBack)
{
    exec(QStringLiteral("create table t (v text)"));
    exec(QStringLiteral("insert into t values ('a'), (''), (null), ('c')"));
    options.FExportSQL = QStringLiteral("select v from t order by rowid");
    options.FExportFileHeader = QStringLiteral("ColumnNames");
    ASSERT_TRUE(runExport()) << raised.toStdString();
    // The empty text and the null give the same line, so the file does not tell them apart. A bare
    // empty line would be skipped on reading, and three data rows would come back instead of four.
    EXPECT_EQ(output(), "v\r\na\r\n\"\"\r\n\"\"\r\nc\r\n");
    OLTest::ExpectSameRecords(readBack(), {{"v"}, {"a"}, {""}, {""}, {"c"}}, "import reader");
}

TEST_F(ExportSqlite, WritesBinaryAsUpperCaseHexAndNullAsNothing)
{
    exec(QStringLiteral("create table t (id integer, b blob, r real, d text)"));
    // x'00ff1a' comes out as 00FF1A and the real -2 as -2 without a decimal part. The empty blob
    // and the empty text of row 3 leave nothing between the delimiters, just as the nulls of row 2
    // do.
    exec(QStringLiteral("insert into t values (1, x'00ff1a', 1.5, 'x'), (2, null, null, null), (3, x'', -2, '')"));
    options.FExportSQL = QStringLiteral("select id, b, r, d from t order by id");
    options.FFieldDelimiter = QStringLiteral("|");
    options.FRecordDelimiter = QStringLiteral("<lf>");
    EXPECT_TRUE(runExport()) << raised.toStdString();
    EXPECT_EQ(output(), QByteArray("1|00FF1A|1.5|x\n2|||\n3||-2|\n"));
    // After an export this member holds the number of rows written, taken from the engine's count
    // in runExport.
    EXPECT_EQ(inserted, 3);
}

// A floating-point value is written with every digit it needs to read back
// as the same number, and no more; in UTF-8 and in the encodings whose lines
// are made as text.
TEST_F(ExportSqlite, DoublesKeepEveryDigitTheyNeed)
{
    exec(QStringLiteral("create table t (id integer, r real)"));
    // 0.30000000000000004 is the double next to 0.3 and needs all 17 digits. 4.9e-324 is the
    // smallest positive double, for which the single digit of 5E-324 is enough. 123456789012345678
    // is beyond the integers a double holds exactly, so its nearest double is written as
    // 1.2345678901234568E17.
    exec(QStringLiteral("insert into t values (1, 1.0 / 3), (2, 0.1), (3, 1e300), (4, -2.5e-300), (5, 4.9e-324), "
                        "(6, 123456789012345678), (7, 0.30000000000000004), (8, -1.5), (9, 0)"));
    options.FExportSQL = QStringLiteral("select r from t order by id");
    const QString expected = QStringLiteral("0.3333333333333333\r\n0.1\r\n1E300\r\n-2.5E-300\r\n5E-324\r\n"
                                            "1.2345678901234568E17\r\n0.30000000000000004\r\n-1.5\r\n0\r\n");
    for (const QString &encoding : {QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE")}) {
        SCOPED_TRACE(encoding.toStdString());
        options.FExportFileEncoding = encoding;
        EXPECT_TRUE(runExport()) << raised.toStdString();
        const QByteArray bytes = output();
        // The first two bytes of the UTF-16LE file are the preamble, so the text starts at offset
        // 2 and has (size - 2) / 2 code units. Without a preamble fromUtf16 takes the machine's
        // byte order, so this comparison needs a little-endian machine.
        EXPECT_EQ(encoding == u"UTF-8" ? QString::fromUtf8(bytes)
                                       : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                                            (bytes.size() - 2) / 2),
                  expected);
    }
}

TEST_F(ExportSqlite, EncodingsWriteTheirPreambleAndBytes)
{
    struct Case
    {
        const char *name;
        QString encoding;
        int codePage;
        QByteArray expected;
    };
    // The UTF-16LE bytes contain zeros, so their length is given; without it the array would end
    // at the first zero. The 10 bytes are two for the preamble and two each for é, Ж, CR and LF.
    const Case cases[] = {
        {"UTF-8", QStringLiteral("UTF-8"), 0, "\xc3\xa9\xd0\x96\r\n"},
        {"UTF-8 with BOM", QStringLiteral("UTF-8 with BOM"), 0, "\xef\xbb\xbf\xc3\xa9\xd0\x96\r\n"},
        {"UTF-16LE", QStringLiteral("UTF-16LE"), 0, QByteArray("\xff\xfe\xe9\x00\x16\x04\r\x00\n\x00", 10)},
        {"code page 1251", QStringLiteral("Ansi"), 1251, "\xe9\xc6\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Code page 1251 has no é, so its case takes й instead, which is the byte E9 there. The
        // failure test below uses é with 1251 for the opposite reason.
        options.FExportSQL = c.codePage == 1251 ? QStringLiteral("select 'й' || 'Ж'") : QStringLiteral("select 'é' || 'Ж'");
        options.FExportFileEncoding = c.encoding;
        options.FAlternateCodepage = c.codePage;
        EXPECT_TRUE(runExport()) << raised.toStdString();
        EXPECT_EQ(output(), c.expected);
    }
}

TEST_F(ExportSqlite, FailuresLeaveTheTargetAsItWas)
{
    struct Case
    {
        const char *name;
        QString sql;
        QString encoding;
        QString raised;   // empty: nothing raised
        QStringList lines;
        int codePage = 0;
        QString header = QStringLiteral("None");
    };
    // Rows and columns in the messages count from 1: the Ж in the second select of the union is
    // row 2, column 2. A bad column name is reported by its column alone. Code page 0 selects
    // Windows-1252 for ANSI, while 1251 replaces it.
    const Case cases[] = {
        {"query does not open", QStringLiteral("select * from nope"), QStringLiteral("UTF-8"),
         QStringLiteral("no such table: nope"), {}},
        // A statement that gives no result set has no columns to write: no
        // file of one empty line replaces the target.
        {"statement without a result set", QStringLiteral("create table made (x integer)"), QStringLiteral("UTF-8"),
         QStringLiteral("The export query gives no result set to write."), {}, 0, QStringLiteral("ColumnNames")},
        {"character ANSI cannot hold", QStringLiteral("select 'a' as a, 'b' as b union all select 'c', 'Ж'"),
         QStringLiteral("ANSI"),
         QStringLiteral("Row 2, column 2: the character \"Ж\" (U+0416) cannot be written in ANSI (Windows-1252). "
                        "Choose a Unicode encoding."),
         {}},
        {"quoted value a code page cannot hold", QStringLiteral("select 'a' as a, 'b' as b, 'x, \"é\"' as c"),
         QStringLiteral("ANSI"),
         QStringLiteral("Row 1, column 3: the character \"é\" (U+00E9) cannot be written in code page 1251. "
                        "Choose a Unicode encoding."),
         {}, 1251},
        {"column name ANSI cannot hold", QStringLiteral("select 'a' as a, 'b' as \"bЖ\""), QStringLiteral("ANSI"),
         QStringLiteral("Column name 2: the character \"Ж\" (U+0416) cannot be written in ANSI (Windows-1252). "
                        "Choose a Unicode encoding."),
         {}, 0, QStringLiteral("ColumnNames")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for every case, so finding "old" afterwards shows that this very run left
        // the target alone.
        writeTarget("old");
        options.FExportSQL = c.sql;
        options.FExportFileEncoding = c.encoding;
        options.FAlternateCodepage = c.codePage;
        options.FExportFileHeader = c.header;
        feedback.clear();
        runExport();
        EXPECT_TRUE(raised.contains(c.raised)) << raised.toStdString();
        EXPECT_EQ(output(), QByteArray("old"));
        const QStringList lines = infos();
        // The next two checks index from the end of the list, so a shorter list has to stop the
        // test here.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("Export error: ") + raised);
        EXPECT_EQ(lines.last(), QStringLiteral("Export aborted after error."));
        // A failed export reports through information lines and the exception; nothing arrives as
        // feedback of the error kind.
        EXPECT_TRUE(errors().isEmpty());
    }
}

// A disk that fills up: the system's reason reaches the report and the
// raised error, and the target stays as it was.
TEST_F(ExportSqlite, FullDiskGivesTheSystemsReason)
{
    exec(QStringLiteral("create table t (a text)"));
    // 5000 rows of 40 characters, each with CR LF, make 210000 bytes of output, well over the
    // limit of 100000 set below.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                        "insert into t select printf('%040d', i) from n"));
    writeTarget("old");
    options.FExportSQL = QStringLiteral("select a from t");
    {
        // The limit lasts for this block only. The table is filled before it, and the checks that
        // follow run without it.
        const OLTest::ScopedFileSizeLimit limit(100000);
        runExport();
    }
    // The size limit makes the write fail with EFBIG, so the expected reason is the system's own
    // text for that code and not a fixed wording.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_EQ(raised, QStringLiteral("Cannot write file \"%1\". %2").arg(options.FExportFilename, reason));
    EXPECT_EQ(infosStarting(QStringLiteral("Export error")), QStringList{QStringLiteral("Export error: ") + raised});
    EXPECT_EQ(output(), QByteArray("old"));
}

TEST_F(ExportSqlite, OpenFailureKeepsTheServerMessage)
{
    options.FExportSQL = QStringLiteral("select * from nope");
    runExport();
    // The text is checked in the engine's member here, not in the exception, because a caller may
    // read either of them.
    EXPECT_TRUE(errorMessage.contains(QLatin1String("no such table"))) << errorMessage.toStdString();
}

TEST_F(ExportSqlite, BadDelimiterNameAbortsBeforeAnythingOpens)
{
    options.FExportSQL = QStringLiteral("select 1");
    // The angle brackets mark a delimiter name, and this one is not known, so it is refused
    // instead of being used as literal text.
    options.FFieldDelimiter = QStringLiteral("<colon>");
    EXPECT_FALSE(runExport());
    // This failure is told by the return value and the feedback alone, unlike a failing query,
    // which raises.
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_EQ(infos(), (QStringList{QStringLiteral("Delimiter or qualifier conversion error: Unknown delimiter value."),
                                    QStringLiteral("Job Aborted.")}));
    EXPECT_EQ(output(), QByteArray("<missing>"));
}

TEST_F(ExportSqlite, CancelledExportWritesNothing)
{
    writeTarget("old");
    options.FExportSQL = QStringLiteral("select 1");
    // Set before the run starts, so the cancel is noticed before any row is written and the count
    // stays at 0.
    cancel = true;
    // A cancelled export counts as a run without failure. That the target was not replaced can be
    // seen from the feedback only.
    EXPECT_TRUE(runExport());
    EXPECT_EQ(output(), QByteArray("old"));
    // Skips the three lines that come before the cancel and compares the three after them, in
    // order.
    EXPECT_EQ(infos().mid(3, 3),
              (QStringList{QStringLiteral("User cancelled the export"), QStringLiteral("Wrote: 0 Records"),
                           QStringLiteral("Export stopped: %1 was not written.").arg(options.FExportFilename)}));
}

TEST_F(ExportSqlite, CommandTextGetsTheSemicolonItsKindNeeds)
{
    // A text whose first word after any comment is begin or declare, in either case, is a block
    // and gets its closing semicolon if it lacks one. Other statements are trimmed and lose one
    // semicolon, so ";;" leaves ";". BEGIN alone is no block and stays as it is.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"begin null; end", "begin null; end;"},
        {"/* c */ BEGIN x := 1; END", "/* c */ BEGIN x := 1; END;"},
        {"BEGIN\nx := 1; end;", "BEGIN\nx := 1; end;"},
        {"declare n int; begin null; end", "declare n int; begin null; end;"},
        {"  update t set a=1;  ", "update t set a=1"},
        {"update t set a=1;;", "update t set a=1;"},
        {"BEGIN", "BEGIN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandStatementText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ExportSqlite, CommandReportsAffectedRowsOrItsFailure)
{
    exec(QStringLiteral("create table t (a integer)"));
    exec(QStringLiteral("insert into t values (1), (2), (3)"));
    // The condition holds for 1 and 2 but not for 3, so two of the three rows are affected.
    options.FCommandStatement = QStringLiteral("update t set a = a + 1 where a < 3;");
    // The same engine runs both commands, so the second half also shows that the message it
    // reports belongs to the later run.
    TTranvex engine;
    wire(engine);
    EXPECT_TRUE(engine.RunSQL(*conn, options));
    EXPECT_EQ(engine.FRecordsAffectedCount, 2);
    EXPECT_EQ(infosStarting(QStringLiteral("Command")),
              QStringList{QStringLiteral("Command ran with no errors.  Affected 2 records.")});
    // value(1) gives an empty text when the list is too short, so a missing line fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(infos().value(1), QStringLiteral("** Start SQL Command **\r\n"));

    feedback.clear();
    options.FCommandStatement = QStringLiteral("update nope set a = 1");
    // RunSQL returns false and keeps the message in the engine; unlike RunExport, it does not let
    // the exception reach the caller.
    EXPECT_FALSE(engine.RunSQL(*conn, options));
    EXPECT_TRUE(engine.FErrorMessage.contains(QLatin1String("no such table")));
    EXPECT_EQ(infos().mid(2), (QStringList{QStringLiteral("SQL error: ") + engine.FErrorMessage,
                                           QStringLiteral("Command failed")}));
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
