/*
 * Runs tables of texts through the float, integer and decimal conversions, in both their throwing
 * and their Try forms. The Try calls report success as a bool and must leave the output variable
 * alone on failure, so the tests fill that variable with a marker first. The throwing calls are
 * checked by the message they raise. Format settings are always passed in explicitly where a
 * separator matters, so the expected results do not depend on the machine's locale.
 */
#include "core/format/NumberParse.h"

#include "core/format/ConvertError.h"
#include "tests/core/format/ExpectConvertError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

TEST(NumberParse, FloatsInTheSettingsNotation)
{
    TFormatSettings de = TFormatSettings::Invariant();
    de.DecimalSeparator = u',';
    de.ThousandSeparator = u'.';
    const TFormatSettings inv = TFormatSettings::Invariant();

    struct Case { const char *text; bool german; bool ok; double value; };
    // In rows with ok false, value is only filler and is never compared. Underflow and overflow
    // differ: "1e-400" is accepted as 0, while "1e400" is refused.
    const Case cases[] = {
        {"1.5", false, true, 1.5}, {"  -1.5\t", false, true, -1.5}, {"+2", false, true, 2}, {".5", false, true, 0.5},
        {"5.", false, true, 5}, {"1e3", false, true, 1000}, {"1.5E-3", false, true, 0.0015}, {"-0", false, true, 0},
        {"1e-400", false, true, 0}, {"1,5", true, true, 1.5}, {"-,25", true, true, -0.25},
        // Not numbers: thousand separators, the other decimal separator, junk, overflow.
        {"1,5", false, false, 0}, {"1.5", true, false, 0}, {"1,234.5", false, false, 0}, {"1.234,5", true, false, 0},
        {"", false, false, 0}, {"  ", false, false, 0}, {"-", false, false, 0}, {".", false, false, 0},
        {"1e", false, false, 0}, {"1e+", false, false, 0}, {"abc", false, false, 0}, {"1 2", false, false, 0},
        {"0x10", false, false, 0}, {"1e400", false, false, 0}, {"inf", false, false, 0}, {"nan", false, false, 0},
        {"1..2", false, false, 0}, {"--1", false, false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -99, so any write by a failing call shows up in the check below.
        double v = -99;
        // The same text can go either way by the settings: "1,5" gives 1.5 with de and fails with
        // inv.
        const bool ok = TryStrToFloat(QString::fromUtf8(c.text), v, c.german ? de : inv);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
        if (!c.ok) {
            EXPECT_EQ(v, -99) << "value changed on failure: " << c.text;
        }
    }
}

TEST(NumberParse, ErrorsQuoteTheText)
{
    const TFormatSettings inv = TFormatSettings::Invariant();
    // std::function lets lambdas of different types share one table. Those with [&] refer to inv,
    // which therefore has to outlive the loop.
    struct Case { std::function<void()> call; const char *message; };
    const Case cases[] = {
        {[&] { StrToFloat(QStringLiteral("1,5"), inv); }, "'1,5' is not a valid floating point value"},
        {[] { StrToInt64(QStringLiteral("12x")); }, "'12x' is not a valid integer value"},
        {[] { StrToInt(QStringLiteral("3000000000")); }, "'3000000000' is not a valid integer value"},
        {[&] { StrToDecimal(QStringLiteral("1e"), inv); }, "'1e' is not a valid decimal number"},
    };
    for (const Case &c : cases)
        expectConvertError(c.call, c.message);
}

TEST(NumberParse, Integers)
{
    struct Case { const char *text; bool ok; qint64 value; };
    // The long rows sit on both edges of qint64: 9223372036854775807 passes and one more fails,
    // and likewise -9223372036854775808 and one less.
    const Case cases[] = {
        {"0", true, 0}, {" 42 ", true, 42}, {"-42", true, -42}, {"+7", true, 7}, {"007", true, 7},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, 0}, {"-9223372036854775809", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0}, {"-", false, 0}, {"1.0", false, 0}, {"1e3", false, 0}, {"1 000", false, 0}, {"$FF", false, 0},
    };
    for (const Case &c : cases) {
        qint64 v = -99;
        EXPECT_EQ(TryStrToInt64(QString::fromUtf8(c.text), v), c.ok) << c.text;
        // One comparison covers both outcomes: the parsed value after success, the untouched
        // marker after failure.
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
    int i = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral("-2147483648"), i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    // 2147483648 fits a qint64 but is one above the int maximum, so the narrower conversion has to
    // do its own range check.
    EXPECT_FALSE(TryStrToInt(QStringLiteral("2147483648"), i));
    EXPECT_EQ(StrToInt(QStringLiteral("12")), 12);
    EXPECT_EQ(StrToInt64(QStringLiteral("-12")), -12);
}

TEST(NumberParse, DecimalTextsKeepEveryDigit)
{
    TFormatSettings de = TFormatSettings::Invariant();
    de.DecimalSeparator = u',';
    struct Case { const char *text; const char *expected; };
    // The result is text, so 29 digits survive that a double would round. It is also normalised:
    // blanks and a plus sign go, the comma becomes a point and e becomes E, yet ",5" gains no
    // leading zero.
    const Case cases[] = {
        {" 12345678901234567890,123456789 ", "12345678901234567890.123456789"}, {"-0,5", "-0.5"}, {"+3", "3"},
        {"1,5e-3", "1.5E-3"}, {",5", ".5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToDecimal(QString::fromUtf8(c.text), de), QString::fromUtf8(c.expected)) << c.text;
    QString out = QStringLiteral("unchanged");
    // With a comma as decimal separator the point in "1.5" is refused, and out keeps its earlier
    // content.
    EXPECT_FALSE(TryStrToDecimal(QStringLiteral("1.5"), out, de));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
}

} // namespace
