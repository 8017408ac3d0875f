// The import engine on SQLite files: mapping, NULL and format rules, errors
// and their numbering, commit points seen from a second connection, limits,
// cancelling, and the rollback of a failed start.
#include "tests/transfer/TransferFixture.h"

#include "tests/support/ScopedFileSizeLimit.h"

#include <chrono>
#include <thread>

using namespace Tranvex;

namespace {

// The import runs on conn, while committedRows reads through a second connection to the same file.
// SQLite hides uncommitted changes from other connections, so a row found there has really been
// committed. Tests also compare the feedback and the counts held by the base fixture, and check
// that conn has no transaction left open. Options, table and feedback carry over between the cases
// of a loop unless they are reset.
class ImportSqlite : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Kept as a member because further connections have to open the same file.
        path = QDir(dir).filePath(QStringLiteral("test.db"));
        conn = connectTo(path);
        // SQLite then does not wait for the disk at each commit. That makes the runs faster, and
        // what a power cut would lose does not matter for a test database.
        conn->executeDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        useIsoFormats(*conn);
    }

    void TearDown() override
    {
        other.reset();
        conn.reset();
    }

    // Returns an open connection that the caller owns. Each call makes a separate session, which
    // serves for the import itself, for the reader in committedRows and for the session that holds
    // a lock.
    static std::unique_ptr<TZConnection> connectTo(const QString &file)
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(QStringLiteral("sqlite"));
        c->setDatabase(file);
        c->connect();
        return c;
    }

    void exec(const QString &sql) { conn->executeDirect(sql); }

    // What another session sees of the table.
    QStringList committedRows(const QString &sql = QStringLiteral("select * from t order by rowid"))
    {
        // Opened at the first call and kept, so repeated checks within a test, even those made
        // from inside a running import, use the same session.
        if (!other)
            other = connectTo(path);
        return rowsOf(*other, sql);
    }

    bool run() { return runImport(*conn); }

    QString path;
    std::unique_ptr<TZConnection> conn;
    // Null until committedRows is first called.
    std::unique_ptr<TZConnection> other;
};

TEST_F(ImportSqlite, ImportsFileWithHeaderAndReportsTheRun)
{
    exec(QStringLiteral("create table t (id integer, name text, d date)"));
    // The three records cover a qualified value with a comma, an empty date and a doubled
    // qualifier, which has to arrive as one.
    writeInput("id,name,d\r\n1,\"Smith, J\",2021-03-04\r\n2,plain,\r\n3,\"say \"\"hi\"\"\",2020-01-31\r\n");
    // The header is skipped and not counted: four lines give three records.
    options.FImportFileIgnoreFirstLine = true;

    EXPECT_TRUE(run());
    // typeof(d) shows how the date was stored: as text where there was a value, and as a real null
    // where the field was empty.
    EXPECT_EQ(committedRows(QStringLiteral("select id, name, typeof(d) from t order by id")),
              (QStringList{QStringLiteral("1|Smith, J|text"), QStringLiteral("2|plain|null"),
                           QStringLiteral("3|say \"hi\"|text")}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    const QStringList lines = infos();
    // Stops the test if lines are missing, because the checks below index into the list.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QString());
    EXPECT_EQ(lines.at(1), QStringLiteral("** Start Import **\r\n"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Importing Records into table t from file %1.").arg(options.FImportFilename));
    EXPECT_EQ(lines.at(3), QStringLiteral("Records Read: 3"));
    EXPECT_EQ(lines.at(4), QStringLiteral("Records Commited: 3"));
    // The line about rejected records is left out when there are none, instead of being written
    // with 0.
    EXPECT_TRUE(infosStarting(QStringLiteral("Records Rejected")).isEmpty());
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(committed, 3);
    // The session is back in auto-commit with nothing open.
    EXPECT_FALSE(conn->inTransaction());
    // The last feedback before the summary is the 100 % progress.
    int summary = -1;
    for (size_t i = 0; i < feedback.size(); ++i) {
        if (feedback[i]->FeedbackString.startsWith(QLatin1String("Records Read")))
            summary = int(i);
    }
    // The checks below read the entry before the summary. That needs an index of at least 1, and
    // -1 would mean that no summary was found.
    ASSERT_GT(summary, 0);
    EXPECT_EQ(feedback[size_t(summary - 1)]->FeedbackType, fbProgress);
    EXPECT_EQ(feedback[size_t(summary - 1)]->FeedbackTag, 100u);
    EXPECT_TRUE(feedback[size_t(summary - 1)]->FeedbackString.isEmpty());
}

TEST_F(ImportSqlite, MapsColumnsByNameIgnoredOrByPosition)
{
    struct Case
    {
        const char *name;
        // The entry at a position names the table column for the file field at that position. With
        // {C, a}, the record x,y puts x into c and y into a.
        QStringList map;
        QByteArray file;
        QStringList rows;
    };
    const Case cases[] = {
        // "-IGNORE-" skips a file column; the others keep their numbers.
        {"ignore", {QStringLiteral("a"), QStringLiteral("-IGNORE-"), QStringLiteral("c")}, "1,2,3\r\n4,5,6\r\n",
         {QStringLiteral("1|<null>|3"), QStringLiteral("4|<null>|6")}},
        // Another order than the table's, and a name in another case.
        {"reordered", {QStringLiteral("C"), QStringLiteral("a")}, "x,y\r\n", {QStringLiteral("y|<null>|x")}},
        // No map: by position; file fields beyond the table's columns are dropped.
        {"position", {}, "1,2,3,4,5\r\n", {QStringLiteral("1|2|3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new table, so the rows found afterwards are those of its own run.
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (a text, b text, c text)"));
        writeInput(c.file);
        // Assigned even when the case has no map, which clears the names left by the case before.
        options.FColumnNameList = c.map;
        feedback.clear();
        EXPECT_TRUE(run()) << errors().join(u'\n').toStdString();
        EXPECT_EQ(committedRows(), c.rows);
    }
}

TEST_F(ImportSqlite, BuildsTheInsertWithItsBindNames)
{
    // The names are taken over as given, with the gap between B0 and B2 kept, and the second
    // column name already carries its quotes. BuildInsertStatement thus neither renumbers nor
    // quotes; that has to be done before it is called.
    QList<TBindInfo> binds(2);
    binds[0].ColumnSqlName = QStringLiteral("a");
    binds[0].BindName = QStringLiteral("B0");
    binds[1].ColumnSqlName = QStringLiteral("\"My Col\"");
    binds[1].BindName = QStringLiteral("B2");
    EXPECT_EQ(TTranvex::BuildInsertStatement(QStringLiteral("s.t"), binds),
              QStringLiteral("INSERT INTO s.t (a,\"My Col\") VALUES (:B0,:B2)"));
}

TEST_F(ImportSqlite, QuotesColumnsAndTableThatNeedIt)
{
    exec(QStringLiteral("create table \"Order Lines\" (\"My Col\" text, \"select\" text)"));
    writeInput("a,b\r\n");
    // The table name is passed with its quotes, while the column names in the map are given bare
    // and are quoted by the import. One name has a space and the other is an SQL keyword, so
    // neither could stand unquoted.
    options.FImportTable = QStringLiteral("\"Order Lines\"");
    options.FColumnNameList = {QStringLiteral("My Col"), QStringLiteral("select")};
    EXPECT_TRUE(run()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(committedRows(QStringLiteral("select * from \"Order Lines\"")), QStringList{QStringLiteral("a|b")});
}

TEST_F(ImportSqlite, MappingErrorsStopBeforeAnyInsert)
{
    struct Case
    {
        const char *name;
        QStringList map;
        QString error;
    };
    // The file has two fields. Three names are refused although the table has all three columns,
    // and with two names the unknown one is refused.
    const Case cases[] = {
        {"too many names", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         QStringLiteral("** Error: Number of mapped fields exceeds number of fields in source file.  Please check the "
                        "field map or the delimiters.")},
        {"unknown column", {QStringLiteral("a"), QStringLiteral("nope")},
         QStringLiteral("Column not found in table information.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (a text, b text, c text)"));
        writeInput("1,2\r\n");
        options.FColumnNameList = c.map;
        feedback.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(errors(), QStringList{c.error});
        EXPECT_TRUE(committedRows().isEmpty());
        // The summary is written even though the run stopped before its first record.
        EXPECT_EQ(infosStarting(QStringLiteral("Records Read")), QStringList{QStringLiteral("Records Read: 0")});
        EXPECT_FALSE(conn->inTransaction());
    }
}

// A file with nothing to import says so, mapped columns or not, instead of
// blaming the mapping.
TEST_F(ImportSqlite, FileWithoutRecordsSaysSo)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        bool ignoreFirstLine;
        QStringList map;
        QString error;   // %1: the file name
    };
    // The messages tell three situations apart: a file with no records, a header without records,
    // and an empty file where a header was expected. Blank lines count as no records, and a header
    // without a line end is still recognised as one.
    const Case cases[] = {
        {"empty", "", false, {}, QStringLiteral("The file %1 has no records.")},
        {"empty, mapped", "", false, {QStringLiteral("a")}, QStringLiteral("The file %1 has no records.")},
        {"blank lines", "\r\n\r\n", false, {}, QStringLiteral("The file %1 has no records.")},
        {"header only", "a,b\r\n", true, {}, QStringLiteral("The file %1 has a header line but no records.")},
        {"header only, no line end", "a,b", true, {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("The file %1 has a header line but no records.")},
        {"empty, header expected", "", true, {},
         QStringLiteral("The file %1 is empty: it has no header line and no records.")},
    };
    // Created once for all cases, since none of them has a record that could be inserted.
    exec(QStringLiteral("create table t (a text, b text)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeInput(c.file);
        options.FImportFileIgnoreFirstLine = c.ignoreFirstLine;
        options.FColumnNameList = c.map;
        feedback.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(errors(), QStringList{c.error.arg(options.FImportFilename)});
        EXPECT_FALSE(conn->inTransaction());
    }
}

TEST_F(ImportSqlite, NullRulesFollowTheColumnType)
{
    exec(QStringLiteral("create table t (txt text, num integer, d date, r real)"));
    // The first record has the null marker in every field, the second has empty fields, and the
    // third has values that fit their columns.
    writeInput("[null],[null],[null],[null]\r\n,,,\r\nx,7,2020-02-03,1.5\r\n");
    EXPECT_TRUE(run()) << errors().join(u'\n').toStdString();
    // quote(txt) keeps an empty text apart from a null. An empty field is stored as '' in the text
    // column but as null in the integer, date and real columns, while [null] gives a null in all
    // four.
    EXPECT_EQ(committedRows(QStringLiteral("select typeof(txt), quote(txt), typeof(num), typeof(d), typeof(r) from t "
                                           "order by rowid")),
              (QStringList{QStringLiteral("null|NULL|null|null|null"), QStringLiteral("text|''|null|null|null"),
                           QStringLiteral("text|'x'|integer|text|real")}));
}

// The export writes binary values as hexadecimal digits; the import reads
// them back as those bytes. A value that is no such text is refused rather
// than stored as the bytes of its characters.
TEST_F(ImportSqlite, BinaryColumnsTakeTheHexadecimalTheExportWrites)
{
    exec(QStringLiteral("create table t (n integer, b blob)"));
    // Records 1, 2 and 5 show that upper case, lower case and surrounding spaces are accepted. xyz
    // has no hexadecimal digits, ABC has an odd number of them, and 0x00 has a prefix, so records
    // 6 to 8 are refused.
    writeInput("1,0001FF\r\n2,abcdef\r\n3,\r\n4,[null]\r\n5, 7F \r\n6,xyz\r\n7,ABC\r\n8,0x00\r\n");
    options.FAllowErrors = true;

    // The run reports false although five records went in: with errors allowed, a rejected record
    // does not stop the import but still counts against its result.
    EXPECT_FALSE(run());
    EXPECT_EQ(committedRows(QStringLiteral("select n, typeof(b), hex(b) from t order by n")),
              (QStringList{QStringLiteral("1|blob|0001FF"), QStringLiteral("2|blob|ABCDEF"),
                           QStringLiteral("3|null|"), QStringLiteral("4|null|"), QStringLiteral("5|blob|7F")}));
    // The marker %1 occurs twice and one arg call fills both places. That fits here because the
    // file has no header and no blank lines, so record and line numbers are equal.
    const QString refused = QStringLiteral("Could not convert data. Make sure it is compatible with the column "
                                           "type.\r\nRecNum: %1  Line: %1  Column: b  Value: \"%2\"");
    EXPECT_EQ(infosStarting(QStringLiteral("  Import Error")),
              (QStringList{
                  QStringLiteral("  Import Error at record 6 (line 6): ") + refused.arg(6).arg(QStringLiteral("xyz")),
                  QStringLiteral("  Import Error at record 7 (line 7): ") + refused.arg(7).arg(QStringLiteral("ABC")),
                  QStringLiteral("  Import Error at record 8 (line 8): ") + refused.arg(8).arg(QStringLiteral("0x00")),
              }));
}

// Time stamps and times keep every digit of their fraction down to the
// microsecond, whether the format names the fraction or not.
TEST_F(ImportSqlite, TimesKeepTheirMicroseconds)
{
    exec(QStringLiteral("create table t (n integer, ts timestamp, tm time)"));
    // The fractions have six digits, one digit and none. The single digit of record 2 comes back
    // as .500, and record 3 gets no fraction at all.
    writeInput("1,2024-02-29 23:59:58.123456,23:59:58.654321\r\n2,2024-02-29 23:59:58.5,12:00:00.000001\r\n"
               "3,2024-02-29 23:59:58,01:02:03\r\n");
    options.FColumnNameList = {QStringLiteral("n"), QStringLiteral("ts"), QStringLiteral("tm")};
    EXPECT_TRUE(run()) << infos().join(u'\n').toStdString();
    // The format names three digits of the fraction, yet .999999 in the file below has to arrive
    // complete. The empty entries leave n and tm without a format of their own.
    options.FColumnFormatList = {QString(), QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz"), QString()};
    // The second file adds to the rows of the first run, since no deletion is asked for; all four
    // are checked together.
    writeInput("4,31.12.2024 10:11:12.999999,10:11:12.100200\r\n");
    EXPECT_TRUE(run()) << infos().join(u'\n').toStdString();
    // Appending '' makes the result a plain text expression, so the text as stored is compared.
    // Selected directly, a time stamp comes back in another form, such as 2020-12-31T23:59:58 in
    // the column format test.
    EXPECT_EQ(committedRows(QStringLiteral("select n, ts || '', tm || '' from t order by n")),
              (QStringList{QStringLiteral("1|2024-02-29 23:59:58.123456|23:59:58.654321"),
                           QStringLiteral("2|2024-02-29 23:59:58.500|12:00:00.000001"),
                           QStringLiteral("3|2024-02-29 23:59:58|01:02:03"),
                           QStringLiteral("4|2024-12-31 10:11:12.999999|10:11:12.100200")}));
}

// A record with more fields than the file's first one (a delimiter left
// unqualified inside a value): its values beyond the first record's fields
// would be lost and the others may sit in the wrong columns, so it fails;
// empty fields beyond them (a trailing delimiter) lose nothing.
TEST_F(ImportSqlite, ValuesBeyondTheFirstRecordsFieldsFailTheirRecord)
{
    exec(QStringLiteral("create table t (n integer, s text)"));
    // The run by position has to come first: the map is set in the second pass, and nothing clears
    // it again.
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "mapped by name" : "by position");
        exec(QStringLiteral("delete from t"));
        // The first record sets the expected count of 2. Record 2 has three fields, and the third
        // holds " John", so it fails. Records 3 and 4 have one and two empty fields too many and
        // are accepted.
        writeInput("1,a\r\n2,Smith, John\r\n3,c,\r\n4,d,,\r\n5,e\r\n");
        options.FAllowErrors = true;
        if (mapped)
            options.FColumnNameList = {QStringLiteral("n"), QStringLiteral("s")};
        feedback.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1|a"), QStringLiteral("3|c"), QStringLiteral("4|d"),
                                                QStringLiteral("5|e")}));
        EXPECT_EQ(infosStarting(QStringLiteral("  Import Error")),
                  QStringList{QStringLiteral("  Import Error at record 2 (line 2): Record 2 (line 2) has 3 fields "
                                             "where the file's first record has 2: \" John\" would be lost. Put a "
                                             "value that holds the delimiter in qualifiers.")});
    }
}

TEST_F(ImportSqlite, ColumnFormatsConvertDatesAndNameTheFailingValue)
{
    exec(QStringLiteral("create table t (d date, ts timestamp, n integer)"));
    // Record 2 is wrong in both d and ts, but the report names d alone, so a record gives one
    // error, for its first failing column. Record 3 has an empty time stamp, which is no error,
    // and fails at n.
    writeInput("d,ts,n\r\n31.12.2020,31.12.2020 23:59:58,1\r\n2020-12-31,x,2\r\n31.12.2020,,abc\r\n");
    options.FImportFileIgnoreFirstLine = true;
    options.FAllowErrors = true;
    options.FColumnNameList = {QStringLiteral("d"), QStringLiteral("ts"), QStringLiteral("n")};
    // The entries belong to the columns at the same position in the name list. Upper and lower
    // case letters in a format mean the same, and an empty entry means no format.
    options.FColumnFormatList = {QStringLiteral("DD.MM.YYYY"), QStringLiteral("dd.mm.yyyy hh:nn:ss"), QString()};

    EXPECT_FALSE(run());
    const QStringList rows = committedRows(QStringLiteral("select d, ts, n from t"));
    ASSERT_EQ(rows.size(), 1);
    // Compares the start only, since the connection may add more after the seconds or the next
    // column.
    EXPECT_TRUE(rows.at(0).startsWith(QLatin1String("2020-12-31|2020-12-31T23:59:58"))) << rows.at(0).toStdString();
    EXPECT_EQ(infosStarting(QStringLiteral("  Import Error")),
              (QStringList{
                  QStringLiteral("  Import Error at record 2 (line 3): Could not convert date. Make sure to use a "
                                 "compatible format.\r\nRecNum: 2  Line: 3  Column: d  Value: 2020-12-31  Format: "
                                 "DD.MM.YYYY"),
                  QStringLiteral("  Import Error at record 3 (line 4): Could not convert data. Make sure it is "
                                 "compatible with the column type.\r\nRecNum: 3  Line: 4  Column: n  Value: \"abc\""),
              }));
    EXPECT_EQ(infosStarting(QStringLiteral("Records")),
              (QStringList{QStringLiteral("Records Read: 3"), QStringLiteral("Records Commited: 1"),
                           QStringLiteral("Records Rejected: 2")}));
}

TEST_F(ImportSqlite, AllowErrorsSkipsBadRecordsElseTheFirstStopsTheRun)
{
    // Record 3 is short, record 4 does not convert; blank lines are no records.
    const QByteArray file = "1,a\r\n2,b\r\n\r\n3\r\nx,d\r\n5,e\r\n";
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allowed" : "not allowed");
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (n integer, s text)"));
        writeInput(file);
        options.FAllowErrors = allow;
        feedback.clear();
        EXPECT_FALSE(run());
        const QStringList errorsSeen = infosStarting(QStringLiteral("  Import Error"));
        if (allow) {
            EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1|a"), QStringLiteral("2|b"), QStringLiteral("5|e")}));
            ASSERT_EQ(errorsSeen.size(), 2);
            EXPECT_TRUE(errorsSeen.at(0).startsWith(QLatin1String("  Import Error at record 3 (line 4): ")));
            EXPECT_TRUE(errorsSeen.at(1).startsWith(QLatin1String("  Import Error at record 4 (line 5): ")));
            // Six lines hold five records. Three of them are stored and two are rejected, so the
            // last two counts add up to the number read.
            EXPECT_EQ(infosStarting(QStringLiteral("Records")),
                      (QStringList{QStringLiteral("Records Read: 5"), QStringLiteral("Records Commited: 3"),
                                   QStringLiteral("Records Rejected: 2")}));
        } else {
            // Records 1 and 2 are committed although the run ends as failed: the error stops the
            // import but does not undo what was sent before it.
            EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1|a"), QStringLiteral("2|b")}));
            ASSERT_EQ(errorsSeen.size(), 1);
            EXPECT_TRUE(errorsSeen.at(0).startsWith(QLatin1String("  Import Error at record 3 (line 4): ")));
            // The failing record counts as read, so 3 were read and 2 committed. The line about
            // rejected records does not appear when errors are not allowed.
            EXPECT_EQ(infosStarting(QStringLiteral("Records")),
                      (QStringList{QStringLiteral("Records Read: 3"), QStringLiteral("Records Commited: 2")}));
        }
        EXPECT_TRUE(errors().isEmpty());
    }
}

TEST_F(ImportSqlite, BadInputIsReportedAsTheRecordItBelongsTo)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QString encoding;
        QStringList rows;
        QString error;   // the start of the one error line
    };
    // The qualifier that is not closed takes in the rest of the file, so record 3 is lost with it.
    // The byte FF cannot occur in UTF-8, and that error, like the short record, costs only its own
    // record.
    const Case cases[] = {
        {"unclosed qualifier", "1,a\r\n2,\"open\r\n3,c\r\n", QStringLiteral("UTF-8"), {QStringLiteral("1|a")},
         QStringLiteral("  Import Error at record 2 (line 2): ")},
        {"wrong encoding", "1,a\r\n2,\xff\xfe\r\n3,c\r\n", QStringLiteral("UTF-8"),
         {QStringLiteral("1|a"), QStringLiteral("3|c")}, QStringLiteral("  Import Error at record 2 (line 2): ")},
        {"short record", "1,a\r\n2\r\n3,c\r\n", QStringLiteral("UTF-8"), {QStringLiteral("1|a"), QStringLiteral("3|c")},
         QStringLiteral("  Import Error at record 2 (line 2): ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        exec(QStringLiteral("create table t (n integer, s text)"));
        writeInput(c.file);
        options.FImportFilenameEncoding = c.encoding;
        options.FAllowErrors = true;
        feedback.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(committedRows(), c.rows);
        const QStringList seen = infosStarting(QStringLiteral("  Import Error"));
        // One fault must give exactly one line, and the check below needs that line to be there.
        ASSERT_EQ(seen.size(), 1) << seen.join(u'\n').toStdString();
        EXPECT_TRUE(seen.at(0).startsWith(c.error)) << seen.at(0).toStdString();
        EXPECT_FALSE(conn->inTransaction());
    }
}

// Records are read ahead of the ones being sent; failures far into a long
// file keep their own record and line, and the end of reading stops the run.
TEST_F(ImportSqlite, FailuresFarIntoTheFileKeepTheirRecordAndLine)
{
    exec(QStringLiteral("create table t (n integer, s text)"));
    QByteArray file;
    for (int i = 1; i <= 3000; ++i) {
        if (i == 1500)
            file += "1500,\xff\xfe\r\n";      // not UTF-8
        else if (i == 2600)
            file += "2600\r\n";                // short
        else if (i == 2900)
            file += "2900,\"open\r\n";          // never closed: reading ends
        else
            file += QByteArray::number(i) + ",v\r\n";
        if (i == 100)
            file += "\r\n";                    // a blank line is no record
    }
    writeInput(file);
    options.FImportFilenameEncoding = QStringLiteral("UTF-8");
    options.FAllowErrors = true;
    // With commit points about every 1000 records, the three failures fall into different
    // stretches between commits.
    options.FRecordsBeforeCommit = 1000;
    EXPECT_FALSE(run());
    const QStringList seen = infosStarting(QStringLiteral("  Import Error"));
    ASSERT_EQ(seen.size(), 3) << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen.at(0).startsWith(QLatin1String("  Import Error at record 1500 (line 1501): "))) << seen.at(0).toStdString();
    EXPECT_TRUE(seen.at(1).startsWith(QLatin1String("  Import Error at record 2600 (line 2601): "))) << seen.at(1).toStdString();
    EXPECT_TRUE(seen.at(2).startsWith(QLatin1String("  Import Error at record 2900 (line 2901): "))) << seen.at(2).toStdString();
    // 2900 records were read and three of them failed, which leaves 2897. The highest number
    // stored is 2899, the record before the one where reading ended.
    EXPECT_EQ(committedRows(QStringLiteral("select count(*), max(n) from t")), QStringList{QStringLiteral("2897|2899")});
    // Counts from a thousand upwards are written with a thousands separator.
    EXPECT_EQ(infosStarting(QStringLiteral("Records")),
              (QStringList{QStringLiteral("Records Read: 2,900"), QStringLiteral("Records Commited: 2,897"),
                           QStringLiteral("Records Rejected: 3")}));
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(ImportSqlite, CommitsEveryNRecordsFirstAfterNMinusOne)
{
    exec(QStringLiteral("create table t (n integer)"));
    // Records 4998 and 5000 fail; when each is reported, another session
    // sees what was committed so far.
    QByteArray file;
    // An x does not convert to an integer, so these two records fail without stopping the run.
    for (int i = 1; i <= 10003; ++i)
        file += (i == 4998 || i == 5000 ? QByteArray("x") : QByteArray::number(i)) + "\r\n";
    writeInput(file);
    options.FRecordsBeforeCommit = 5000;
    options.FAllowErrors = true;
    QStringList seen;
    // Called while the import is running, at the moment a line is reported, so the second session
    // counts what has been committed up to then. section keeps the text before the first colon,
    // and the count is added behind it.
    onFeedback = [&](const TFeedback &fb) {
        if (fb.FeedbackString.startsWith(QLatin1String("  Import Error")))
            seen << fb.FeedbackString.section(u':', 0, 0) + QStringLiteral(": ")
                        + committedRows(QStringLiteral("select count(*) from t")).value(0);
    };
    EXPECT_FALSE(run());
    // The first commit point comes after 4999 records. At record 4998 nothing has been committed
    // yet; at record 5000 the 4999 records before it are through, less the failed one, which gives
    // 4998.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("  Import Error at record 4998 (line 4998): 0"),
                                 QStringLiteral("  Import Error at record 5000 (line 5000): 4998")}));
    // 10003 records less the two that failed. The rows after the last commit point are committed
    // at the end of the run.
    EXPECT_EQ(committedRows(QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("10001")});
    EXPECT_EQ(committed, 10001);
}

// Another session holds the file's write lock for a while as the import
// starts: the import waits for it as any statement does (the busy time-out),
// instead of failing its records with "database is locked".
TEST_F(ImportSqlite, WaitsForAWriteLockThatAnotherSessionHolds)
{
    exec(QStringLiteral("create table t (n integer)"));
    QByteArray file;
    for (int i = 1; i <= 20000; ++i)
        file += QByteArray::number(i) + "\n";
    writeInput(file);
    struct Case
    {
        bool allowErrors;
        int recordsBeforeCommit;
    };
    // The wait is tested both in a run without errors allowed or a commit interval, and in one
    // with errors allowed and a commit point every 5000 records.
    for (const Case c : {Case{false, 0}, Case{true, 5000}}) {
        SCOPED_TRACE(c.allowErrors);
        exec(QStringLiteral("delete from t"));
        feedback.clear();
        options.FAllowErrors = c.allowErrors;
        options.FRecordsBeforeCommit = c.recordsBeforeCommit;
        auto holder = connectTo(path);
        // begin immediate takes the write lock at once, so it is certainly held before the import
        // starts. A plain begin would take it only at the first write.
        holder->executeDirect(QStringLiteral("begin immediate"));
        holder->executeDirect(QStringLiteral("insert into t values (0)"));
        // The release has to happen on another thread, because run() keeps this one waiting for
        // the lock.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            holder->executeDirect(QStringLiteral("commit"));
        });
        const bool ok = run();
        // Joined before any check. The thread uses holder by reference, so it must end before
        // holder goes out of scope, and destroying a thread that was not joined would end the
        // program.
        release.join();
        EXPECT_TRUE(ok);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        EXPECT_TRUE(infosStarting(QStringLiteral("  Import Error")).isEmpty())
            << infosStarting(QStringLiteral("  Import Error")).value(0).toStdString();
        EXPECT_EQ(committed, 20000);
        // The holder's row 0 adds one to the count but nothing to the sum: 20000 rows and one make
        // 20001, and 1 to 20000 add up to 20000 * 20001 / 2 = 200010000.
        EXPECT_EQ(committedRows(QStringLiteral("select count(*), sum(n) from t")),
                  QStringList{QStringLiteral("20001|200010000")});
        EXPECT_FALSE(conn->inTransaction());
    }
}

TEST_F(ImportSqlite, StopsAtTheRecordLimit)
{
    exec(QStringLiteral("create table t (n integer)"));
    QByteArray file;
    for (int i = 1; i <= 50; ++i)
        file += QByteArray::number(i) + "\n";
    writeInput(file);
    options.FRecordLimit = 10;
    // Reaching the limit is a normal end, not a failure, so the run returns true.
    EXPECT_TRUE(run());
    EXPECT_EQ(committedRows(QStringLiteral("select count(*), max(n) from t")), QStringList{QStringLiteral("10|10")});
    EXPECT_EQ(infosStarting(QStringLiteral("Stopping")),
              QStringList{QStringLiteral("Stopping after 10 records as requested.")});
    // The 11th record is not counted as read, although the file has 50.
    EXPECT_EQ(infosStarting(QStringLiteral("Records")),
              (QStringList{QStringLiteral("Records Read: 10"), QStringLiteral("Records Commited: 10")}));
}

TEST_F(ImportSqlite, CancelEndsAfterTheCurrentRecordAndCommitsWhatWasSent)
{
    exec(QStringLiteral("create table t (n integer)"));
    writeInput("1\n2\nx\n4\n5\n");
    options.FAllowErrors = true;
    // The cancel is asked for from inside the report of record 3, which gives it a fixed place in
    // the run. Records 4 and 5 therefore have to be missing afterwards.
    onFeedback = [&](const TFeedback &fb) {
        if (fb.FeedbackString.startsWith(QLatin1String("  Import Error")))
            cancel = true;
    };
    EXPECT_FALSE(run());
    // A cancel does not roll back: the two records sent before it are committed and stay.
    EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(infos().last(), QStringLiteral("Import canceled by user."));
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(ImportSqlite, FailedStartRollsBackTheDeletion)
{
    exec(QStringLiteral("create table t (n integer)"));
    exec(QStringLiteral("insert into t values (1), (2)"));
    options.FImportTableTruncate = true;   // and no input file
    EXPECT_FALSE(run());
    // Stops the test if the missing file was reported twice or not at all.
    ASSERT_EQ(errors().size(), 1);
    // The deletion had already been carried out on conn when the start failed, so this holds only
    // because it belongs to the same transaction as the import.
    EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(infosStarting(QStringLiteral("Deleting")), QStringList{QStringLiteral("Deleting data for table t")});
    EXPECT_EQ(infosStarting(QStringLiteral("Changes")),
              QStringList{QStringLiteral("Changes of this import were rolled back.")});
    EXPECT_EQ(infosStarting(QStringLiteral("Records Read")), QStringList{QStringLiteral("Records Read: 0")});
    EXPECT_FALSE(conn->inTransaction());

    // The next run on the same session starts clean: the deletion stays undone.
    writeInput("3\n");
    options.FImportTableTruncate = false;
    feedback.clear();
    EXPECT_TRUE(run());
    // If the deletion were still pending on the session, the commit of this run would have made it
    // final and only 3 would be left.
    EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

// "Delete existing data" and the records up to the first commit point are one
// unit: an error that stops the run inside it leaves the table as it was.
TEST_F(ImportSqlite, DeleteExistingDataIsUndoneWhenAnErrorStopsTheRunBeforeTheFirstCommit)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        // Goes into FRecordsBeforeCommit. With 0 no commit point is reached before the errors in
        // these cases.
        int perCommit;
        bool allowErrors;
        QStringList rows;        // the table afterwards
        QString committed;       // "Records Commited: " line
        bool rolledBack;         // the log says the changes were rolled back
    };
    const QStringList old = {QStringLiteral("1|old"), QStringLiteral("2|old")};
    // The first commit point comes one record before the interval is full. With 5 it would follow
    // record 4, so the error in record 3 undoes everything. With 3 it follows record 2 and makes
    // the deletion final, so the error in record 4 leaves records 1 to 3 in the table.
    const Case cases[] = {
        {"NOT NULL on the first record", ",a\n3,b\n", 0, false, old, QStringLiteral("Records Commited: 0"), true},
        {"bad value on the third record", "3,a\n4,b\nx,c\n6,d\n", 0, false, old,
         QStringLiteral("Records Commited: 0"), true},
        {"error before the first commit point", "3,a\n4,b\n,c\n6,d\n", 5, false, old,
         QStringLiteral("Records Commited: 0"), true},
        {"error after the first commit point", "3,a\n4,b\n5,c\n,d\n", 3, false,
         {QStringLiteral("3|a"), QStringLiteral("4|b"), QStringLiteral("5|c")}, QStringLiteral("Records Commited: 3"),
         false},
        {"errors allowed: the run goes on", ",a\n4,b\n", 0, true, {QStringLiteral("4|b")},
         QStringLiteral("Records Commited: 1"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("drop table if exists t"));
        // The constraint on n makes the database itself refuse a record with an empty first field,
        // since an empty field is a null for an integer column.
        exec(QStringLiteral("create table t (n integer not null, s text)"));
        exec(QStringLiteral("insert into t values (1, 'old'), (2, 'old')"));
        writeInput(c.file);
        options.FImportTableTruncate = true;
        options.FRecordsBeforeCommit = c.perCommit;
        options.FAllowErrors = c.allowErrors;
        feedback.clear();
        // False in the last case too, because one record was rejected there.
        EXPECT_FALSE(run());
        EXPECT_EQ(committedRows(), c.rows);
        EXPECT_EQ(infosStarting(QStringLiteral("Records Commited")), QStringList{c.committed});
        EXPECT_EQ(infosStarting(QStringLiteral("Changes")),
                  c.rolledBack ? QStringList{QStringLiteral("Changes of this import were rolled back.")} : QStringList());
        // The run is called failed only where the error stopped it; with errors allowed the
        // closing line is left out.
        EXPECT_EQ(infos().contains(QStringLiteral("Import failed.")), !c.allowErrors);
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    }
}

// The last progress says how far the run got: the whole file, or where an
// error or a cancel stopped it.
TEST_F(ImportSqlite, LastProgressIsWhereTheRunStopped)
{
    // The table is not emptied between the cases, since only the progress is checked.
    exec(QStringLiteral("create table t (n integer not null)"));
    struct Case
    {
        const char *name;
        QByteArray file;
        bool allowErrors;
        quint32 last;
    };
    // With errors allowed, the rejected record does not keep the progress from reaching 100. A run
    // stopped by an error ends with the last value it had reported, which is 0 in both failing
    // cases, even where one record had gone in before.
    const Case cases[] = {
        {"every record in", "1\n2\n", false, 100},
        {"rejected records, errors allowed", "1\n\n,\n3\n", true, 100},
        {"the first record fails", ",\n2\n", false, 0},
        {"a later record fails", "1\n,\n3\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeInput(c.file);
        options.FAllowErrors = c.allowErrors;
        feedback.clear();
        // The result is not checked because it differs between the cases; the last progress is
        // what counts here.
        run();
        const QList<quint32> tags = [&] {
            QList<quint32> list;
            for (const auto &fb : feedback)
                if (fb->FeedbackType == fbProgress)
                    list << fb->FeedbackTag;
            return list;
        }();
        // last() needs a list with at least one entry.
        ASSERT_FALSE(tags.isEmpty());
        EXPECT_EQ(tags.last(), c.last);
    }
}

TEST_F(ImportSqlite, SetupFailuresAreOneErrorFollowedByTheSummary)
{
    exec(QStringLiteral("create table t (n integer)"));
    struct Case
    {
        const char *name;
        // Changes one option of an otherwise valid set-up, so the expected error can only come
        // from that change.
        std::function<void(TTranvexOptions &)> change;
        QString error;
    };
    const Case cases[] = {
        {"missing table", [](TTranvexOptions &o) { o.FImportTable = QStringLiteral("nope"); },
         QStringLiteral("Table nope was not found or has no columns.")},
        {"bad delimiter", [](TTranvexOptions &o) { o.FFieldDelimiter = QStringLiteral("<colon>"); },
         QStringLiteral("Unknown delimiter value.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeInput("1\n");
        // Put back at the end of the pass, so the next case starts from valid options. The checks
        // in between use EXPECT, which does not leave the loop early.
        TTranvexOptions saved = options;
        c.change(options);
        feedback.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(errors(), QStringList{c.error});
        EXPECT_EQ(infosStarting(QStringLiteral("Records Read")), QStringList{QStringLiteral("Records Read: 0")});
        options = saved;
    }
    // Checked once after the loop, with the table name restored: neither case may have stored its
    // record.
    EXPECT_TRUE(committedRows().isEmpty());
}

TEST_F(ImportSqlite, WritesTheRunToItsLogFile)
{
    exec(QStringLiteral("create table t (n integer)"));
    writeInput("1\n");
    options.FLogFilename = QDir(dir).filePath(QStringLiteral("run.log"));
    EXPECT_TRUE(run());
    QFile log(options.FLogFilename);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The texts searched for are plain ASCII, so decoding the bytes as Latin-1 finds them whatever
    // else the log holds.
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(QLatin1String(" Records Commited: 1\r\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Progress")));
}

// The disk fills up during the run: the log keeps its whole lines up to
// there, and the run says once, with the system's reason, that the log
// could not be written from that point on. The run itself goes on.
TEST_F(ImportSqlite, ALogThatCannotBeWrittenSaysSoOnce)
{
    exec(QStringLiteral("create table t (n integer)"));
    writeInput("1\n2\n3\n");
    options.FLogFilename = QDir(dir).filePath(QStringLiteral("run.log"));
    // Needed for the set-up below: without it the run would not continue behind the earlier lines
    // and would stay far from the limit.
    options.FLogAppend = true;
    // Earlier runs filled the log up to 100 bytes below the limit: room for
    // the run's first two lines, not for the third, which names the file.
    constexpr int kLimit = 64 * 1024;
    QByteArray earlier;
    // Stops between 200 and 178 bytes below the limit, since a line has 23 bytes. That leaves the
    // filler line below a positive length.
    while (earlier.size() < kLimit - 200)
        earlier += "an earlier run's line\r\n";
    // Brings the log to exactly 100 bytes below the limit. The loop ends at 2841 * 23 = 65343
    // bytes, so 91 letters and CR LF give 65436, and 65536 - 65436 = 100.
    earlier += QByteArray(kLimit - 100 - earlier.size() - 2, 'x') + "\r\n";
    {
        QFile log(options.FLogFilename);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(earlier);
    }
    // Built here instead of through run(), so that the limit encloses the import alone and
    // FLogError can be read afterwards.
    Tranvex::TTranvex engine;
    wire(engine);
    bool ok = false;
    {
        // Lifted at the end of the block, before the checks read the table and the log.
        OLTest::ScopedFileSizeLimit full(kLimit);
        ok = engine.RunImport(*conn, options);
    }
    // A log that cannot be written does not make the import fail.
    EXPECT_TRUE(ok);
    EXPECT_EQ(committedRows(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    const QStringList warnings = texts(fbWarning);
    // Three records and a summary follow the failed line, so a warning for every further line
    // would show up here as a larger count.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.front().startsWith(
        QStringLiteral("The log could not be written from this point on: Cannot write file \"%1\". ")
            .arg(options.FLogFilename)))
        << warnings.front().toStdString();
    EXPECT_TRUE(warnings.front().endsWith(QStringLiteral("File too large"))) << warnings.front().toStdString();
    EXPECT_FALSE(engine.FLogError.isEmpty());
    // The warning follows the line that could not be written.
    int at = -1;
    for (size_t i = 0; i < feedback.size(); ++i) {
        if (feedback[i]->FeedbackType == fbWarning)
            at = int(i);
    }
    // The entry before the warning is read below, so the index has to be at least 1.
    ASSERT_GT(at, 0);
    // The line that did not fit into the log still reaches the feedback; only the file lacks it.
    EXPECT_EQ(feedback[size_t(at - 1)]->FeedbackString,
              QStringLiteral("Importing Records into table t from file %1.").arg(options.FImportFilename));
    // Whole lines only: the earlier runs' and those of this run before the
    // disk was full.
    QFile log(options.FLogFilename);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The earlier content must be unchanged, which also makes it valid to cut it off by its size
    // in the checks below.
    EXPECT_TRUE(text.startsWith(earlier));
    EXPECT_TRUE(text.endsWith("\r\n")) << text.mid(earlier.size()).toStdString();
    // Nothing of the third line may remain, not even the part that would have fitted into the
    // bytes left.
    EXPECT_FALSE(text.contains("Importing Records")) << text.mid(earlier.size()).toStdString();
    EXPECT_TRUE(text.mid(earlier.size()).contains("** Start Import **")) << text.mid(earlier.size()).toStdString();
}

} // namespace
