// The transfer engine on every engine: rows of awkward values exported and
// imported back into a table of the same columns land as they left; odd
// names are quoted; fractions of a second land whole; what the summary
// calls committed is what the table holds.
#include "tests/support/TestEngines.h"

#include "db/WorkerFeedback.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/EditingHelpers.h"
#include "tests/support/TestEnvironment.h"
#include "transfer/Tranvex.h"
#include "transfer/TranvexOptions.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace Tranvex;

// Runs each test once per engine. The tests share one file path and one list of feedback lines,
// both fresh for each test.
class TransferCases : public TestEngineCase
{
protected:
    void SetUp() override
    {
        TestEngineCase::SetUp();
        // GoogleTest does not leave a derived SetUp when the base one skips or fails, so without
        // this check the code below would go on with a connection that may not be there.
        if (HasFatalFailure() || IsSkipped())
            return;
        dir = OLTest::makeTempDir();
        file = QDir(dir).filePath(QStringLiteral("rows.csv"));
        TZFormats &f = conn->formats();
        // Display and edit formats are set alike, so a value has one spelling whichever of the two
        // is used, and the milliseconds of the test values have a place in it.
        for (TZFormatSettings *s : {&f.displayDate, &f.editDate})
            s->format = QStringLiteral("yyyy-mm-dd");
        for (TZFormatSettings *s : {&f.displayTime, &f.editTime})
            s->format = QStringLiteral("hh:nn:ss.zzz");
        for (TZFormatSettings *s : {&f.displayTimestamp, &f.editTimestamp}) {
            s->format = QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz");
            // The trailing blank belongs to the format: date part and time part put together give
            // the full timestamp format above.
            s->datePartFormat = QStringLiteral("yyyy-mm-dd ");
            s->timePartFormat = QStringLiteral("hh:nn:ss.zzz");
        }
    }

    // Attaches a collector to the engine and empties `lines`. The list fills only while the engine
    // runs, so the tests read the member `lines` afterwards rather than the value returned here.
    // Progress is left out to keep the failure messages readable.
    QStringList feedbackOf(TTranvex &engine)
    {
        lines.clear();
        engine.OnTranvexFeedbackEvent = [this](TTranvex *, std::unique_ptr<TFeedback> fb) {
            if (fb->FeedbackType != fbProgress)
                lines << fb->FeedbackString;
        };
        return lines;
    }

    // Every row of `sql`, its cells as cellText gives them joined by "|".
    QStringList rows(const QString &sql)
    {
        return OLTest::readRows(*conn, sql, [](const TZField &f) { return cellText(f.cell()); });
    }

    // ASSERT_TRUE needs a function returning void and leaves only this helper, not the test that
    // called it. The file is closed when `out` goes out of scope, so the bytes are there for the
    // import that follows.
    void writeFile(const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    QString dir;
    QString file;
    QStringList lines;
};

TEST_P(TransferCases, AwkwardValuesLandAsTheyLeft)
{
    // A decimal of as many digits as the engine keeps: 38, 18 on Firebird,
    // every digit in a text on SQLite.
    const QString name = QString::fromLatin1(GetParam().name);
    const bool firebird = name == u"firebird";
    // The suffix test covers both "sqlite" and "odbc_sqlite".
    const QString wide = name.endsWith(u"sqlite") ? QStringLiteral("text")
        : firebird                                ? QStringLiteral("decimal(18, 4)")
                                                  : QStringLiteral("decimal(38, 10)");
    // Each value fills its column exactly: 14 digits before the point and 4 after make the 18 of
    // Firebird, 28 and 10 make the 38 of the others. A detour through a double would lose digits,
    // as a double holds about 17.
    const QString wideValue = firebird ? QStringLiteral("-12345678901234.0123")
                                       : QStringLiteral("-1234567890123456789012345678.0123456789");
    // One arg() call takes at most nine strings, and there are ten columns. The first call fills
    // %1 to %8, the second the lowest numbers left, %9 and %10.
    const QString cols = QStringLiteral("n %1, d %2, dc %3, ts %4, tm %5, dt %6, tx %7, bin %8, r %9, big %10")
                             .arg(engine->columnType(ColumnKind::BigInteger), engine->columnType(ColumnKind::Double),
                                  engine->decimal(), engine->columnType(ColumnKind::Timestamp),
                                  engine->columnType(ColumnKind::Time), engine->columnType(ColumnKind::Date),
                                  engine->columnType(ColumnKind::Text), engine->columnType(ColumnKind::Binary))
                             .arg(engine->real(), wide);
    for (const QString &t : {QStringLiteral("src"), QStringLiteral("dst")})
        for (const QString &s : engine->keyedTable(t, cols))
            exec(s);
    // No row below gives `r`, so all of them use 0.1, a number that single precision cannot hold
    // exactly; the check for "0.100000001" further down depends on that.
    struct Row
    {
        QVariant n, d, dec, ts, tm, dt, tx, bin, r = 0.1;
    };
    // 70000 characters go past 65535, the most a 16-bit length can count.
    const QString longText = QString(70000, u'x') + QStringLiteral("\r\n\"end\"");
    // The rows cover the ends of the ranges (64-bit integers, years 1 and 9999, very large and
    // very small doubles), nulls, and text holding commas, quotes and all three kinds of line end.
    // The emoji and the clef lie beyond the basic plane, so they take a surrogate pair in UTF-16
    // and four bytes in UTF-8.
    const std::vector<Row> input = {
        {qlonglong(1), 0.1, QStringLiteral("123456789012.345678"), QStringLiteral("2024-02-29 23:59:58.123"),
         QStringLiteral("23:59:58.123"), QDate(2024, 2, 29), QStringLiteral("plain"), QByteArray("\x00\x01\xff", 3)},
        {qlonglong(-9223372036854775807LL), -1e300, QStringLiteral("-0.000001"),
         QStringLiteral("0001-01-01 00:00:00.000"), QStringLiteral("00:00:00.000"), QDate(1, 1, 1),
         QStringLiteral("a,b \"q\"\r\nline2\nline3\rline4"), QByteArray(1, '\0')},
        {qlonglong(9223372036854775807LL), 2.5e-300, QStringLiteral("0"), QStringLiteral("9999-12-31 23:59:59.999"),
         QStringLiteral("23:59:59.999"), QDate(9999, 12, 31), QStringLiteral("  lead and trail  "), QVariant()},
        {QVariant(), QVariant(), QStringLiteral("0"), QVariant(), QVariant(), QVariant(), QString(u""_qs), QVariant()},
        {qlonglong(0), 1.0 / 3.0, QStringLiteral("-999999999999.999999"), QStringLiteral("1970-01-01 00:00:00.000"),
         QStringLiteral("12:00:00.000"), QDate(1970, 1, 1), QStringLiteral("Grüße 😀 𝄞 [null] ;|\t"), QByteArray("ab")},
        {qlonglong(2), 0.0, QStringLiteral("1"), QVariant(), QVariant(), QVariant(), longText, QByteArray(3000, '\x7f')},
        {qlonglong(3), 5.0, QStringLiteral("2"), QVariant(), QVariant(), QVariant(), QStringLiteral("\""), QVariant()},
        {qlonglong(4), 6.0, QStringLiteral("3"), QVariant(), QVariant(), QVariant(), QStringLiteral(","), QVariant()},
    };
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into src (n, d, dc, ts, tm, dt, tx, bin, r, big) values (:n, :d, :dc, "
                                 ":ts, :tm, :dt, :tx, :bin, :r, :big)"));
    for (const Row &r : input) {
        // The names must match the placeholders of the insert. `big` is bound as text and is the
        // same in every row.
        const std::pair<const char *, QVariant> values[] = {{"n", r.n},   {"d", r.d},   {"dc", r.dec},
                                                            {"ts", r.ts}, {"tm", r.tm}, {"dt", r.dt},
                                                            {"tx", r.tx}, {"bin", r.bin}, {"r", r.r}, {"big", wideValue}};
        for (const auto &[name, value] : values)
            insert.params().paramByName(QString::fromLatin1(name)).setValue(value);
        insert.execSQL();
    }
    // `id` only sorts the rows and is not selected: the import does not supply it for `dst`, so
    // its values need not match those in `src`.
    const QString select = QStringLiteral("select n, d, dc, ts, tm, dt, tx, bin, r, big from %1 order by id");

    const QStringList before = rows(select.arg(QStringLiteral("src")));

    // Each way of writing the file: the encodings (read back by their
    // byte-order marks, or as UTF-8 without one) and other delimiters.
    struct Case
    {
        const char *name;
        QString encoding, field, record, qualifier;
        bool all;
    };
    // Record ends of a lone LF or CR also occur inside the text of the second row, so these cases
    // work only if the qualifier shields them on the way out and in. "::" and "~~" check
    // delimiters longer than one character.
    const Case cases[] = {
        {"UTF-8", QStringLiteral("UTF-8"), QStringLiteral("<comma>"), QStringLiteral("<crlf>"),
         QStringLiteral("<double quote>"), false},
        {"UTF-16LE, tab, LF", QStringLiteral("UTF-16LE"), QStringLiteral("<tab>"), QStringLiteral("<lf>"),
         QStringLiteral("<double quote>"), false},
        {"UTF-16BE, ::, ~~", QStringLiteral("UTF-16BE"), QStringLiteral("::"), QStringLiteral("~~"),
         QStringLiteral("<single quote>"), false},
        {"UTF-8 with BOM, ;, CR, always", QStringLiteral("UTF-8 with BOM"), QStringLiteral("<semicolon>"),
         QStringLiteral("<cr>"), QStringLiteral("<double quote>"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTranvexOptions options;
        options.FExportSQL = select.arg(QStringLiteral("src"));
        options.FExportFilename = file;
        options.FExportFileEncoding = c.encoding;
        options.FExportFileHeader = QStringLiteral("ColumnNames");
        options.FFieldDelimiter = c.field;
        options.FRecordDelimiter = c.record;
        options.FFieldQualifier = c.qualifier;
        options.FQualifyAllFields = c.all;
        {
            TTranvex engine;
            feedbackOf(engine);
            // An ASSERT, because without a written file the import and the comparison below would
            // say nothing.
            ASSERT_TRUE(engine.RunExport(*conn, options)) << lines.join(u'\n').toStdString();
        }
        // A single-precision value is written as the single it is.
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The single nearest to 0.1, widened to a double, prints as 0.10000000149, so these digits
        // would give away a wrong conversion. UTF-16 files are left out because their zero bytes
        // between the digits would hide the match.
        EXPECT_FALSE(c.encoding.startsWith(u"UTF-8") && bytes.contains("0.100000001"))
            << "a single written as a double";
        // The same options object serves the import, so the file is read with the delimiters and
        // qualifier it was written with.
        options.FImportFilename = file;
        options.FImportTable = QStringLiteral("dst");
        // `dst` is used again by each case. Without emptying it the second case would find 16 rows
        // instead of 8.
        options.FImportTableTruncate = true;
        // Goes with the "ColumnNames" header asked for above; otherwise the names would be read as
        // a record.
        options.FImportFileIgnoreFirstLine = true;
        options.FColumnNameList = {"n", "d", "dc", "ts", "tm", "dt", "tx", "bin", "r", "big"};
        {
            TTranvex engine;
            feedbackOf(engine);
            EXPECT_TRUE(engine.RunImport(*conn, options)) << lines.join(u'\n').toStdString();
        }
        const QStringList after = rows(select.arg(QStringLiteral("dst")));
        // The loop indexes both lists by the size of `before`, so a difference in length has to
        // stop the test here.
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i].left(300).toStdString(), before[i].left(300).toStdString()) << "row " << i;
    }
}


// Names that SQL reads otherwise unless they are quoted: a reserved word,
// blanks, mixed case, a dot, letters beyond ASCII.
TEST_P(TransferCases, OddNamesOfTablesAndColumnsAreQuoted)
{
    const QStringList columns = {QStringLiteral("order"), QStringLiteral("Sel ect"), QStringLiteral("MiXed"),
                                 QStringLiteral("dot.col"), QStringLiteral("\u00fcml")};
    QStringList defs;
    for (const QString &c : columns)
        defs << engine->quote(c) + u' ' + engine->text(20);
    // Unquoted, the blank would end the name and the dot would split it into a schema and a table.
    const QString table = QStringLiteral("Odd Tab.le");
    for (const QString &s : engine->keyedTable(engine->quote(table), defs.join(QStringLiteral(", "))))
        exec(s);
    writeFile("order,Sel ect,MiXed,dot.col,\xc3\xbcml\r\na,b,c,d,e\r\nf,g,h,i,j\r\n");

    TTranvexOptions options;
    options.FImportFilename = file;
    options.FImportFilenameEncoding = QStringLiteral("UTF-8");
    // The table is handed over already quoted, while the column names go in bare, so quoting the
    // columns is left to the import.
    options.FImportTable = engine->quote(table);
    options.FImportFileIgnoreFirstLine = true;
    options.FColumnNameList = columns;
    {
        TTranvex engine;
        feedbackOf(engine);
        EXPECT_TRUE(engine.RunImport(*conn, options)) << lines.join(u'\n').toStdString();
    }
    QStringList quoted;
    for (const QString &c : columns)
        quoted << engine->quote(c);
    EXPECT_EQ(rows(QStringLiteral("select %1 from %2 order by id").arg(quoted.join(u','), engine->quote(table))),
              (QStringList{QStringLiteral("a|b|c|d|e"), QStringLiteral("f|g|h|i|j")}));

    // By position, with no mapping (the key column comes first), the table
    // named with the test's place before it.
    options.FColumnNameList.clear();
    // (The SQLite ODBC driver's catalog functions know no schema.)
    const bool place = std::string(GetParam().name) != "odbc_sqlite";
    // The place is put directly before the table name, so it has to bring its own separator.
    options.FImportTable = (place ? engine->place() : QString()) + engine->quote(table);
    // The records now have six fields, the first being the key. The header still lists five names,
    // which does no harm because the first line is skipped. The key 100 sets this row apart from
    // the two imported earlier.
    writeFile("order,Sel ect,MiXed,dot.col,\xc3\xbcml\r\n100,k,l,m,n,o\r\n");
    {
        TTranvex engine;
        feedbackOf(engine);
        EXPECT_TRUE(engine.RunImport(*conn, options)) << lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("select %1 from %2 where id = 100").arg(quoted.join(u','), engine->quote(table))),
              (QStringList{QStringLiteral("k|l|m|n|o")}));
}


// A file's fraction of a second lands to the microsecond where the engine
// keeps it.
TEST_P(TransferCases, FractionsOfASecondLandWhole)
{
    const bool firebird = std::string(GetParam().name) == "firebird";
    for (const QString &s : engine->keyedTable(QStringLiteral("t"),
                                               QStringLiteral("ts %1, tm %2").arg(engine->columnType(ColumnKind::Timestamp),
                                                                                  engine->columnType(ColumnKind::Time))))
        exec(s);
    // Firebird keeps four digits of a second, so its line has no more than that. The cells read
    // back show six, hence .1234 is expected as .123400.
    const QByteArray line = firebird ? "2024-02-29 23:59:58.1234,23:59:58.6543\r\n"
                                     : "2024-02-29 23:59:58.123456,23:59:58.654321\r\n";
    const QString landed = firebird ? QStringLiteral("2024-02-29 23:59:58.123400|23:59:58.654300")
                                    : QStringLiteral("2024-02-29 23:59:58.123456|23:59:58.654321");
    // One record goes alone; many go together where the engine groups them.
    for (const int count : {1, 300}) {
        SCOPED_TRACE(count);
        // Empties the table between the rounds; otherwise the second would count 301 rows rather
        // than 300.
        exec(QStringLiteral("delete from t"));
        writeFile(line.repeated(count));
        TTranvexOptions options;
        options.FImportFilename = file;
        options.FImportTable = QStringLiteral("t");
        options.FColumnNameList = {QStringLiteral("ts"), QStringLiteral("tm")};
        {
            TTranvex engine;
            feedbackOf(engine);
            EXPECT_TRUE(engine.RunImport(*conn, options)) << lines.join(u'\n').toStdString();
        }
        // All records are equal, so `distinct` must fold them into one row; a single record with a
        // different fraction would add a second. The count after it shows that none was lost.
        EXPECT_EQ(rows(QStringLiteral("select distinct ts, tm from t")), QStringList{landed});
        EXPECT_EQ(rows(QStringLiteral("select count(*) from t")), QStringList{QString::number(count)});
    }
}

// A record the server refuses (a duplicate key) with errors allowed: the
// records the summary calls committed are the rows the table holds, also
// where a failed statement ends the whole transaction.
TEST_P(TransferCases, CommittedRecordsAreTheRowsTheTableHolds)
{
    // The unique key makes the server refuse the third record, which repeats the 2. The table has
    // just the two columns of the file, so the fields go in by position without a column list.
    exec(QStringLiteral("create table u (k integer not null unique, s %1)").arg(engine->text(10)));
    writeFile("1,a\r\n2,b\r\n2,c\r\n3,d\r\n4,e\r\n");
    TTranvexOptions options;
    options.FImportFilename = file;
    options.FImportTable = QStringLiteral("u");
    options.FAllowErrors = true;
    TTranvex engine;
    feedbackOf(engine);
    // Allowing errors lets the run go on past a refused record, but the result is still false when
    // one failed.
    EXPECT_FALSE(engine.RunImport(*conn, options));
    const QStringList held = rows(QStringLiteral("select count(*) from u"));
    ASSERT_EQ(held.size(), 1);
    // Holds on each engine, whatever number went in. A count of zero is accepted as well, provided
    // the table is empty too.
    EXPECT_EQ(held.first(), QString::number(engine.FRecordsCommittedCount)) << lines.join(u'\n').toStdString();
    // Where the other records went in, the refused one is the only failure.
    if (engine.FRecordsCommittedCount > 0) {
        // Five records less the repeated key: 1, 2, 3 and 4 are in, and one failed.
        EXPECT_EQ(engine.FRecordsCommittedCount, 4);
        EXPECT_EQ(engine.FRecordsFailedCount, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TransferCases, ::testing::ValuesIn(testEngines()),
                         [](const ::testing::TestParamInfo<TestEngineEntry> &info) {
                             // GoogleTest builds the test's name from this, so it must be unique
                             // among the engines and contain only letters, digits and underscores.
                             // The tests above also compare the same name to choose their cases.
                             return std::string(info.param.name);
                         });

} // namespace
