/*
 * Checks the SQL script that TInsertStmtExport writes from a fake grid, one insert statement per
 * row. runInsert exports to a temporary file and returns its bytes, which the tests compare with a
 * golden file or with lines written out here. Number texts depend on the program-wide format
 * settings, so tests that rely on them hold a ScopedFormatLocale while they export. The last test
 * runs the script in an in-memory SQLite database and reads the rows back.
 */
#include "export/InsertStmtExport.h"

#include "core/io/EncodingMngr.h"
#include "core/format/FormatSettings.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"

#include <QLocale>

#include <cmath>
#include <limits>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

// The program's number conventions of one locale for one scope.
class ScopedFormatLocale
{
public:
    // The old settings are copied in the initialiser, before the body overwrites the shared
    // object.
    explicit ScopedFormatLocale(const char *name)
        : FSaved(FormatSettings())
    {
        FormatSettings() = TFormatSettings::FromLocale(QLocale(QString::fromLatin1(name)));
    }
    ~ScopedFormatLocale() { FormatSettings() = FSaved; }

private:
    // A copy rather than a reference, since a reference would show the new settings and restore
    // nothing.
    TFormatSettings FSaved;
};

// id: an integer written bare; name: text; price: a number the grid quotes
// (currency); qty: a float written bare.
FakeGrid sampleGrid()
{
    // Columns given by name alone take the defaults of Column: text, left aligned and quoted. The
    // texts hold what could break a statement: an apostrophe, double quotes, a semicolon and a
    // comment mark. Nulls stand in text, quoted and bare number columns.
    return FakeGrid({{"id", taRightJustify, idtNumber, false},
                     {"name"},
                     {"price", taRightJustify, idtNumber, true},
                     {"qty", taRightJustify, idtNumber, false}},
                    {{1, "O'Brien", "12.50", "0.5"},
                     {2, QVariant(), QVariant(), "-3"},
                     {3, "it's \"x\"; --", "7", QVariant()}});
}

// The default table name is the "t" of the expected lines below.
QByteArray runInsert(TInsertStmtExport &w, FakeGrid &grid, const QString &table = QStringLiteral("t"))
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/rows.sql");
    w.SetGrid(&grid);
    w.Execute(file, table);
    return fileBytes(file);
}

} // namespace

TEST(InsertStmtExport, WholeScript)
{
    // Fixes the number conventions, so that the result does not depend on the machine's locale.
    const ScopedFormatLocale locale("en_US");
    FakeGrid grid = sampleGrid();
    TInsertStmtExport w;
    w.Encoding = TEncoding::UTF8NoBOM();
    const QByteArray script = runInsert(w, grid);
    EXPECT_EQ(script, golden("sample.sql")) << visible(script);
}

TEST(InsertStmtExport, KeywordsAndNullWord)
{
    // The four cases combine both switches. Row 2 of the sample has nulls in name and price, and
    // both columns ask for quoting, so the lines also show that the word for null stays unquoted.
    const struct
    {
        bool upper;
        bool useDefault;
        QByteArray firstLine;
    } cases[] = {
        {false, false, "insert into t (id,name,price,qty) values (2,null,null,-3);\r\n"},
        {true, false, "INSERT INTO t (id,name,price,qty) VALUES (2,NULL,NULL,-3);\r\n"},
        {false, true, "insert into t (id,name,price,qty) values (2,default,default,-3);\r\n"},
        {true, true, "INSERT INTO t (id,name,price,qty) VALUES (2,DEFAULT,DEFAULT,-3);\r\n"},
    };
    for (const auto &c : cases) {
        FakeGrid grid = sampleGrid();
        TGridRangeInfo range;
        range.AddRowRange(2, 2);
        range.AddColumnRange(1, 4);
        TInsertStmtExport w;
        w.UppercaseKeywords = c.upper;
        w.UseDefaultForNullFields = c.useDefault;
        w.ExportHeaders = true;   // never a heading line
        w.SetRangeInfo(&range);
        EXPECT_EQ(runInsert(w, grid), c.firstLine);
    }
}

// Bytes, Booleans and infinite or NaN doubles are literals, never quoted
// texts of the grid's, whichever quoting the grid asks for: bytes as X'..'
// or the connection's own form, Booleans as keywords in the case of the
// others, doubles as quoted 'inf', '-inf' and 'nan' or the connection's form.
TEST(InsertStmtExport, BytesBooleansAndInfinitiesAreLiterals)
{
    const struct
    {
        bool upper;
        bool ownLiterals;
        QByteArray lines;
    } cases[] = {
        {false, false, "insert into t (bin,flag,f,txt) values (X'00FF27',true,'inf','x');\r\n"
                       "insert into t (bin,flag,f,txt) values (X'',false,'nan','''');\r\n"
                       "insert into t (bin,flag,f,txt) values (X'00',true,'-inf','');\r\n"},
        {true, false, "INSERT INTO t (bin,flag,f,txt) VALUES (X'00FF27',TRUE,'inf','x');\r\n"
                      "INSERT INTO t (bin,flag,f,txt) VALUES (X'',FALSE,'nan','''');\r\n"
                      "INSERT INTO t (bin,flag,f,txt) VALUES (X'00',TRUE,'-inf','');\r\n"},
        {false, true, "insert into t (bin,flag,f,txt) values (bin(3),true,num(inf),'x');\r\n"
                      "insert into t (bin,flag,f,txt) values (bin(0),false,num(nan),'''');\r\n"
                      "insert into t (bin,flag,f,txt) values (bin(1),true,num(-inf),'');\r\n"},
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto &c : cases) {
        // The length is given because the bytes start with a zero, which would otherwise end the
        // text at once. The last byte is an apostrophe and must come out as hex 27, not as a
        // quote. The empty array is not null, so it becomes X'' instead of the word null.
        FakeGrid grid({{"bin"}, {"flag"}, {"f", taRightJustify, idtNumber, false}, {"txt"}},
                      {{QByteArray("\x00\xff'", 3), true, inf, "x"},
                       {QByteArray(""), false, std::numeric_limits<double>::quiet_NaN(), "'"},
                       {QByteArray(1, '\0'), true, -inf, ""}});
        TInsertStmtExport w;
        w.UppercaseKeywords = c.upper;
        // Left unset, these functions leave the writer with its own forms, X'..' and quoted words.
        if (c.ownLiterals) {
            w.BinaryLiteral = [](const QByteArray &bytes) { return QStringLiteral("bin(%1)").arg(bytes.size()); };
            w.NonFiniteLiteral = [](double number) {
                // NaN is tested first: it compares false with zero and would otherwise end up as
                // "-inf".
                return QStringLiteral("num(%1)").arg(std::isnan(number) ? "nan" : number > 0 ? "inf" : "-inf");
            };
        }
        EXPECT_EQ(runInsert(w, grid), c.lines) << c.upper << c.ownLiterals;
    }
}

TEST(InsertStmtExport, DecimalCommaOfNumberColumns)
{
    // Under de_DE the bare "1,5" becomes 1.5 and the quoted "1,234,5" becomes '1.234,5', where
    // just the first comma changes. The text column holds the same "1,5" and keeps it, so the
    // column's type decides and not the look of the value.
    const struct
    {
        const char *locale;
        QByteArray line;
    } cases[] = {
        {"en_US", "insert into t (num,quoted,txt) values (1,5,'1,234,5','1,5');\r\n"},
        {"de_DE", "insert into t (num,quoted,txt) values (1.5,'1.234,5','1,5');\r\n"},
    };
    for (const auto &c : cases) {
        const ScopedFormatLocale locale(c.locale);
        FakeGrid grid({{"num", taRightJustify, idtNumber, false},
                       {"quoted", taRightJustify, idtNumber, true},
                       {"txt"}},
                      {{"1,5", "1,234,5", "1,5"}});
        TInsertStmtExport w;
        EXPECT_EQ(runInsert(w, grid), c.line) << c.locale;
    }
}

// The strong property: the script run on SQLite gives the grid's rows.
TEST(InsertStmtExport, ScriptRunsOnSQLite)
{
    for (const char *localeName : {"en_US", "de_DE"}) {
        const ScopedFormatLocale locale(localeName);
        FakeGrid grid = sampleGrid();
        // Adds characters of two, three and four UTF-8 bytes and a number with an exponent.
        grid.Rows.append({4, "\u00e9t\u00e9 \u20ac \U0001F600", "-0.25", "1e-7"});
        TInsertStmtExport w;
        // The script is handed to SQLite as UTF-8 text, so it must not begin with a byte order
        // mark.
        w.Encoding = TEncoding::UTF8NoBOM();
        w.UppercaseKeywords = true;
        const QByteArray script = runInsert(w, grid, "items");

        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        char *error = nullptr;
        // Price is a text column, so "12.50" keeps its last zero and shows exactly what was
        // written. Qty is real, so the bare -3 comes back as -3.0.
        ASSERT_EQ(sqlite3_exec(db, "create table items (id integer, name text, price text, qty real)", nullptr,
                               nullptr, &error),
                  SQLITE_OK);
        // Runs the statements of the script one after another and stops at the first error, whose
        // message is shown with the script.
        EXPECT_EQ(sqlite3_exec(db, script.constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << "\n"
            << visible(script);
        // SQLite allocated the message, so SQLite has to free it; a null pointer is allowed.
        sqlite3_free(error);

        QList<QStringList> rows;
        sqlite3_stmt *stmt = nullptr;
        // Sorting by rowid gives the order of insertion. The typeof column shows that qty arrived
        // as a number, or as a real null rather than the word in quotes.
        ASSERT_EQ(sqlite3_prepare_v2(db, "select id, name, price, qty, typeof(qty) from items order by rowid", -1,
                                     &stmt, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < 5; ++i) {
                // SQLite returns a null pointer for a null value, so it is tested before the
                // conversion. The text is valid just until the next step and is copied into the
                // row here.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                row.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
            rows.append(row);
        }
        // The statement must be finalized first, because sqlite3_close refuses to close a
        // connection that still has one open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);

        const QList<QStringList> expected = {
            {"1", "O'Brien", "12.50", "0.5", "real"},
            {"2", "<null>", "<null>", "-3.0", "real"},
            {"3", "it's \"x\"; --", "7", "<null>", "null"},
            {"4", "\u00e9t\u00e9 \u20ac \U0001F600", "-0.25", "1.0e-07", "real"},
        };
        // The same rows are expected under both locales, so the decimal comma of de_DE must not
        // reach the script's numbers.
        EXPECT_EQ(rows, expected) << localeName;
    }
}
