// The SQL formatter on any text under option sets picked by the input: a text
// it does not handle comes back unchanged; a text it handles comes back with
// the same tokens (the formatter's own validation and the tests' independent
// token oracle agree) whenever the input's literals and comments are closed;
// and formatting the output again changes nothing, malformed input included.
#include "fuzz/FuzzTarget.h"

#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"
#include "tests/sql/SqlTokenSequence.h"

namespace {

// Options from two bytes: each switch and a small indent and margin.
void pickOptions(TFuzzInput &input, TSQLFormatterOptions &options)
{
    const quint8 a = input.byte();
    const quint8 b = input.byte();
    options.WrapListItems = a & 1;
    options.StartListItemsOnNewLine = a & 2;
    options.ListItemsOnSeparateLines = a & 4;
    options.SelectStatementPrefixCommas = a & 8;
    options.SingleLineWhenOneItem = a & 16;
    options.InsertStartItemsOnNewLine = a & 32;
    options.InsertItemsSeparateLines = a & 64;
    options.InsertStatementPrefixCommas = a & 128;
    options.AndOrPositionAtBeginning = b & 1;
    options.KeywordCaseChange = TCaseChange((b >> 1) % 3);
    options.OtherCaseChange = TCaseChange((b >> 3) % 3);
    options.IndentSize = (b >> 5) % 5;
    options.WrapLength = 10 + (b % 7) * 15;
}

} // namespace

OL_FUZZ_TARGET(sql_formatter)
{
    TFuzzInput input(data, size);
    TSQLFormatterOptions options;
    pickOptions(input, options);
    const QString sql = input.restText();
    TOSQLFormatter formatter;
    formatter.Options = &options;

    QString out;
    if (!formatter.FormatSQLStatement(sql, out, true)) {
        FUZZ_CHECK(out == sql, FuzzShow(sql) + QStringLiteral(" gives ") + FuzzShow(out));
        return;
    }
    const QString detail = FuzzShow(sql) + QStringLiteral(" gives ") + FuzzShow(out);
    if (formatter.ValidateFormatting(sql, sql))
        FUZZ_CHECK(formatter.ValidateFormatting(sql, out), detail);
    // The oracle reads dollar quotes and q'...' inside words its own way
    // ("&$$" and "xq'" begin names to it): such texts are left to the
    // validation.
    const bool oracleReads = !sql.contains(u'$') && !sql.contains(QStringLiteral("q'"), Qt::CaseInsensitive);
    if (oracleReads && formatter.ValidateFormatting(sql, out)) {
        const QString diff = OLTest::CompareSqlTokens(sql, out, true);
        FUZZ_CHECK(diff.isEmpty(), FuzzShow(diff) + u' ' + detail);
    }
    QString again;
    FUZZ_CHECK(formatter.FormatSQLStatement(out, again, true) && again == out,
               detail + QStringLiteral(", then ") + FuzzShow(again));
}
