/*
 * Pins down how numbers become text, by mask and by the general, fixed, grouped and exponent
 * styles. Doubles go through a form of 15 significant decimal digits before they are rounded to
 * the mask, while integers and decimal texts keep all their digits, and separate tests hold the
 * two paths apart. Further tests cover separators from the settings, masks with well over 100
 * decimal places, the upper end of the double range, and NaN and infinity, which bypass the mask.
 * Rounding and the choice of a mask section are where most rows need care.
 */
#include "core/format/NumberFormat.h"

#include "core/format/ConvertError.h"
#include "tests/core/format/ExpectConvertError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Swaps the two separators and leaves everything else invariant, so a difference in output can
// come from nothing but them.
TFormatSettings germanSettings()
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

// One row of the table: `value` written with `mask` must give `expected`, character by character.
struct MaskCase
{
    const char *mask;
    double value;
    const char *expected;
};

// Semicolons split a mask into sections for positive, negative and zero values. The negative
// section gets the number without its sign, so "(0)" writes -3 as "(3)"; if that section is
// missing or empty, the first one is used with a minus in front. The section is settled after
// rounding: with "0.0;(0.0);nil" the value -0.01 rounds to zero and gives "nil", not "(0.0)".
TEST(NumberFormat, MasksOnDoubles)
{
    // Rounding works on decimal digits, not on the binary value. The double for 1.005 lies
    // slightly below it, yet its 15-digit form is 1.005 and the half goes up to 1.01. Digits fill
    // the placeholders from the right, and surplus ones go before the first: "0-0" writes 123 as
    // "12-3". In exponent masks, the placeholders before the point set the digits there, so
    // "00.0E+0" turns 1234.5 into 12.3E+2. Rounding can also raise the exponent: "0E+0" rounds 9.6
    // to 10 and writes 1E+1. An E without a sign is plain text.
    const MaskCase cases[] = {
        // The class library's own table of examples.
        {"", 1234, "1234"}, {"", -1234, "-1234"}, {"", 0.5, "0.5"}, {"", 0, "0"},
        {"0", 1234, "1234"}, {"0", -1234, "-1234"}, {"0", 0.5, "1"}, {"0", 0, "0"},
        {"0.00", 1234, "1234.00"}, {"0.00", -1234, "-1234.00"}, {"0.00", 0.5, "0.50"}, {"0.00", 0, "0.00"},
        {"#.##", 1234, "1234"}, {"#.##", -1234, "-1234"}, {"#.##", 0.5, ".5"}, {"#.##", 0, ""},
        {"#,##0.00", 1234, "1,234.00"}, {"#,##0.00", -1234, "-1,234.00"}, {"#,##0.00", 0.5, "0.50"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0.00;(#,##0.00)", 1234, "1,234.00"}, {"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
        {"#,##0.00;(#,##0.00)", 0.5, "0.50"}, {"#,##0.00;(#,##0.00)", 0, "0.00"},
        {"#,##0.00;;Zero", 1234, "1,234.00"}, {"#,##0.00;;Zero", -1234, "-1,234.00"},
        {"#,##0.00;;Zero", 0.5, "0.50"}, {"#,##0.00;;Zero", 0, "Zero"},
        {"0.000E+00", 1234, "1.234E+03"}, {"0.000E+00", -1234, "-1.234E+03"},
        {"0.000E+00", 0.5, "5.000E-01"}, {"0.000E+00", 0, "0.000E+00"},
        {"#.###E-0", 1234, "1.234E3"}, {"#.###E-0", -1234, "-1.234E3"}, {"#.###E-0", 0.5, "5E-1"},
        {"#.###E-0", 0, "0E0"},

        // Rounding: halves away from zero, judged on the shown decimal digits.
        {"0", 2.5, "3"}, {"0", -2.5, "-3"}, {"0", 1.49, "1"}, {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"}, {"0.00", -0.125, "-0.13"}, {"0.0", 9.95, "10.0"}, {"#,##0", 999.5, "1,000"},
        {"0.##", 1.999, "2"}, {"0.00", 0.1 + 0.2, "0.30"},
        // What rounds to zero is zero: no "-0", and the zero section applies.
        {"0.00", -0.001, "0.00"}, {"0", -0.4, "0"}, {"0.0;(0.0);nil", -0.01, "nil"},
        {"0.0;(0.0)", -0.01, "0.0"},

        // Leading and trailing zeros.
        {"0.##", 0.5, "0.5"}, {"#.00", 0.5, ".50"}, {"000", 7, "007"}, {"00.0", 5, "05.0"},
        {"0#", 5, "05"}, {"#0", 5, "5"}, {"0.#0", 1.5, "1.50"}, {"0.0#", 1, "1.0"}, {"0.0#", 1.25, "1.25"},
        {"#", 0, ""}, {"#", 7, "7"}, {".00", 12.345, "12.35"}, {"0.", 3, "3"},

        // Grouping: more digits than placeholders, a comma anywhere.
        {"#,##0", 1234567, "1,234,567"}, {"#,##0", -1234567.8, "-1,234,568"}, {"0,000", 123, "0,123"},
        {"#,##0.00", 1234567.891, "1,234,567.89"}, {"0.00,", 1234.5, "1,234.50"}, {",0", 100, "100"},
        {",0", 1000, "1,000"}, {"0", 123456789012.0, "123456789012"},

        // Literals: quoted, unquoted, positioned among the digits, sections with quotes.
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"}, {"\"$\"#,##0.00", -5, "-$5.00"}, {"0 'kg'", 3, "3 kg"},
        {"#.## KB", 1.5, "1.5 KB"}, {"#.## KB", 0.5, ".5 KB"}, {"0-0", 123, "12-3"}, {"0\"#;\"0", 12, "1#;2"},
        {"'a;b'0;'neg'0", -4, "neg4"}, {"0 \"unterminated;", 5, "5 unterminated;"},
        {"x0x", 5, "x5x"}, {"[0]", -5, "-[5]"},

        // Scientific notation.
        {"0.00E+00", 123456, "1.23E+05"}, {"0.00E+00", 0.000123456, "1.23E-04"}, {"0.00e-00", 123456, "1.23e05"},
        {"00.0E+0", 1234.5, "12.3E+2"}, {"0E+0", 9.6, "1E+1"}, {"0.0E+000", 1e100, "1.0E+100"},
        {"0.00E+00", -0.000123456, "-1.23E-04"}, {"0.#E+0", 2, "2E+0"},
        {"0.0E", 5, "5.0E"},

        // Sections: up to three, empty ones fall back to the first.
        {"0;(0);-", 0, "-"}, {"0;(0);-", 3, "3"}, {"0;(0);-", -3, "(3)"}, {"0;", -3, "-3"}, {"0;;", 0, "0"},
        {"0;-0;z;ignored", 0, "z"}, {";0", 5, "5"},

        // Large and small values through the 15-digit form.
        {"0", 1e20, "100000000000000000000"}, {"0.000000", 1e-7, "0.000000"}, {"0.0000000", 1.5e-7, "0.0000002"},
    };
    const TFormatSettings fs = TFormatSettings::Invariant();
    for (const MaskCase &c : cases) {
        // The mask and value are added to the failure message, as many rows share the same
        // expected text.
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, fs), QString::fromUtf8(c.expected))
            << "mask " << c.mask << " value " << c.value;
    }
}

TEST(NumberFormat, SettingsGiveTheSeparators)
{
    const TFormatSettings de = germanSettings();
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891, de), QStringLiteral("1.234.567,89"));
    // With no digit required before the point, 0.5 starts directly with the separator, here a
    // comma.
    EXPECT_EQ(FormatFloat(QStringLiteral("#.##"), 0.5, de), QStringLiteral(",5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00E+00"), 1234, de), QStringLiteral("1,23E+03"));
    EXPECT_EQ(FloatToStr(1.5, de), QStringLiteral("1,5"));
    TFormatSettings none = TFormatSettings::Invariant();
    // A null ThousandSeparator turns grouping off, even though the mask asks for it.
    none.ThousandSeparator = QChar();
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0"), 1234567, none), QStringLiteral("1234567"));
}

TEST(NumberFormat, CompiledMaskIsReused)
{
    // The mask is taken apart once and then applied to several values. The calls alternate between
    // the positive and the negative section to show that one result does not influence the next.
    const TNumberFormat f(QStringLiteral("#,##0.00;(#,##0.00)"), TFormatSettings::Invariant());
    EXPECT_EQ(f.format(1.0), QStringLiteral("1.00"));
    EXPECT_EQ(f.format(-2.0), QStringLiteral("(2.00)"));
    // Selects the integer overload; the mask still adds its two decimal places.
    EXPECT_EQ(f.format(qint64(1234567)), QStringLiteral("1,234,567.00"));
    EXPECT_EQ(f.mask(), QStringLiteral("#,##0.00;(#,##0.00)"));
}

TEST(NumberFormat, IntegersAndDecimalTextsStayExact)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    struct Case { const char *mask; qint64 value; const char *expected; };
    // These values break if they pass through a double or a plain negation. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold and would turn into ...992. The smallest qint64 has no
    // positive counterpart of the same type, so its digits have to be obtained without negating it
    // as a qint64.
    const Case ints[] = {
        {",0", std::numeric_limits<qint64>::max(), "9,223,372,036,854,775,807"},
        {",0", std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
        {"0", 9007199254740993, "9007199254740993"}, {",0", 0, "0"}, {"#", 0, ""},
    };
    for (const Case &c : ints)
        EXPECT_EQ(FormatInt(QString::fromUtf8(c.mask), c.value, fs), QString::fromUtf8(c.expected)) << c.mask;

    struct TextCase { const char *mask; const char *text; const char *expected; };
    // The input is decimal text, so no digit is lost to a double: twenty integer digits survive
    // and .125 rounds to .13. Signs, leading zeros, a bare point at either end and exponents are
    // understood; -12345e-2 is -123.45 and gives -1.23E+02.
    const TextCase texts[] = {
        {"#,##0.00", "12345678901234567890.125", "12,345,678,901,234,567,890.13"},
        {"0.0000000000000000000", "0.1234567890123456789", "0.1234567890123456789"},
        {"0.00", "-0.004", "0.00"}, {"0", "+00012.5", "13"}, {"0.00", "1.5E3", "1500.00"},
        {"0.00", ".5", "0.50"}, {"0.00", "5.", "5.00"}, {"", "123456789012345678", "123456789012345678"},
        {"0.00E+00", "-12345e-2", "-1.23E+02"},
    };
    for (const TextCase &c : texts) {
        EXPECT_EQ(FormatDecimal(QString::fromUtf8(c.mask), QString::fromUtf8(c.text), fs),
                  QString::fromUtf8(c.expected))
            << c.mask << " " << c.text;
    }
    // Text must be a complete number from its first to its last character. An empty text, a lone
    // sign, a second point, an unfinished exponent, a leading blank and a comma are all refused
    // with an exception, not read in part.
    for (const char *bad : {"", "-", "1.2.3", "1e", "abc", " 1", "1,5", "1e+"}) {
        EXPECT_THROW(FormatDecimal(QStringLiteral("0"), QString::fromUtf8(bad), fs), EConvertError) << bad;
    }
    expectConvertError([&] { FormatDecimal(QStringLiteral("0"), u"12a", fs); },
                       "'12a' is not a valid decimal number");
}

TEST(NumberFormat, GeneralAndFixedStyles)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    struct Case { double value; const char *expected; };
    // Plain notation ends at 15 integer digits: the 16-digit 1234567890123456 is rounded to 15
    // digits and written with E15. On the small side 0.0001 is still plain and 0.00001 becomes
    // 1E-5. Negative zero loses its sign, and 0.1 + 0.2 shows as 0.3 because its error lies beyond
    // the 15th digit.
    const Case general[] = {
        {0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"}, {1234567890123456.0, "1.23456789012346E15"}, {1e20, "1E20"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"}, {-2.5e-10, "-2.5E-10"}, {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"}, {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case &c : general)
        EXPECT_EQ(FloatToStr(c.value, fs), QString::fromUtf8(c.expected)) << c.value;

    // The meaning of `digits` changes with the style. For ffFixed and ffNumber it is the number of
    // decimal places; for ffExponent it is the least number of exponent digits, and `precision`
    // counts the significant digits.
    struct StyleCase { double value; TFloatFormat format; int precision; int digits; const char *expected; };
    // With ffExponent, precision 4 and digits 2, 1234.5 is rounded to 1.235 and gets the exponent
    // +03. A number with more integer digits than the precision falls back to exponent form: 1e20
    // under ffFixed gives 1E20, and 1234.5 under ffGeneral with precision 3 gives 1.23E3.
    const StyleCase styles[] = {
        {1234.5678, ffFixed, 15, 1, "1234.6"}, {1234.5678, ffNumber, 15, 2, "1,234.57"},
        {-1234567.5, ffNumber, 15, 0, "-1,234,568"}, {0.5, ffFixed, 15, 0, "1"}, {0.25, ffFixed, 15, 3, "0.250"},
        {-0.001, ffFixed, 15, 2, "0.00"}, {1e20, ffFixed, 15, 2, "1E20"}, {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {0.00012, ffExponent, 3, 0, "1.20E-4"}, {0, ffExponent, 3, 2, "0.00E+00"},
        {1234.5, ffGeneral, 3, 0, "1.23E3"}, {1234.5, ffGeneral, 6, 0, "1234.5"},
        {std::numeric_limits<double>::infinity(), ffNumber, 15, 2, "INF"},
    };
    for (const StyleCase &c : styles) {
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, fs), QString::fromUtf8(c.expected))
            << c.value << " style " << int(c.format);
    }
}

// Every decimal place a mask asks for is written, rounded, however many.
TEST(NumberFormat, ManyDecimalPlacesAreAllWrittenAndRounded)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    const auto zeros = [](int n) { return QString(n, u'0'); };
    struct Case { int places; double value; QString expected; };
    // With 119 zeros after the point, the 15 digits take places 120 to 134. A mask of 140 places
    // therefore adds six zeros, while one of 130 places keeps the first eleven digits; the next
    // digit is 2, so they are not rounded up.
    const Case cases[] = {
        {128, 0.5, QStringLiteral("0.5") + zeros(127)},
        {129, 0.25, QStringLiteral("0.25") + zeros(127)},
        // 15 digits from the 121st place on: the last ones lie beyond 128.
        {140, 1.23456789012345e-120, QStringLiteral("0.") + zeros(119) + QStringLiteral("123456789012345") + zeros(6)},
        {130, 1.23456789012345e-120, QStringLiteral("0.") + zeros(119) + QStringLiteral("12345678901")},
        {200, -2.5, QStringLiteral("-2.5") + zeros(199)},
    };
    for (const Case &c : cases) {
        // Builds a mask with exactly the wanted number of required decimal places.
        const QString mask = QStringLiteral("0.") + zeros(c.places);
        EXPECT_EQ(FormatFloat(mask, c.value, fs), c.expected) << c.places << " places of " << c.value;
    }
    // Optional places drop their trailing zeros past 128 too.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.") + QString(140, u'#'), 1.23456789012345e-120, fs),
              QStringLiteral("0.") + zeros(119) + QStringLiteral("123456789012345"));
    // The 1 stands at place 129, after 128 zeros, and the required place 130 adds a final 0.
    EXPECT_EQ(FormatDecimal(QStringLiteral("0.") + zeros(130), QStringLiteral("1E-129"), fs),
              QStringLiteral("0.") + zeros(128) + QStringLiteral("10"));
}

// The largest doubles would round past the double range at 15 digits
// (1.79769313486232E308); their text is cut instead, so that it reads back.
TEST(NumberFormat, TheLargestDoublesWriteTextsThatReadBack)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    const double max = std::numeric_limits<double>::max();
    // nextafter steps to the neighbouring double, so these are the three largest finite values.
    // All of them are close enough to the maximum to need the cut.
    const double largest[] = {max, std::nextafter(max, 0.0), std::nextafter(std::nextafter(max, 0.0), 0.0)};
    for (const double value : largest) {
        for (const double signedValue : {value, -value}) {
            const QString text = FloatToStr(signedValue, fs);
            // Rounded to nearest, the 15th digit would be 2 and the text would exceed the largest
            // double. With that digit cut to 1, the text stays within range.
            EXPECT_EQ(text, signedValue > 0 ? QStringLiteral("1.79769313486231E308") : QStringLiteral("-1.79769313486231E308"));
            bool ok = false;
            // A text beyond the double range would come back as infinity with `ok` set to false,
            // so both are checked.
            const double back = text.toDouble(&ok);
            EXPECT_TRUE(ok && std::isfinite(back)) << text.toStdString();
            // The exponent style at 15 digits meets the same limit; here the test asks for a
            // readable text and leaves its exact form open.
            const QString exponent = FloatToStrF(signedValue, ffExponent, 15, 3, fs);
            EXPECT_TRUE(std::isfinite(exponent.toDouble(&ok)) && ok) << exponent.toStdString();
        }
    }
    // The next ones below still round to nearest.
    EXPECT_EQ(FloatToStr(1.797693134862314e308, fs), QStringLiteral("1.79769313486231E308"));
    EXPECT_EQ(FloatToStr(1.7976931348623e308, fs), QStringLiteral("1.7976931348623E308"));
    // Rounding up may carry through every digit: the nines become a single 1 and the exponent
    // moves from 307 to 308.
    EXPECT_EQ(FloatToStr(9.99999999999999999e307, fs), QStringLiteral("1E308"));
}

TEST(NumberFormat, SpecialValuesIgnoreTheMask)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    // NaN has no digits to place, so its name is written whatever the mask says.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), std::nan(""), fs), QStringLiteral("NAN"));
    // The negative section with its brackets is passed over as well; the minus sign belongs to the
    // fixed text "-INF".
    EXPECT_EQ(FormatFloat(QStringLiteral("0;(0)"), -std::numeric_limits<double>::infinity(), fs),
              QStringLiteral("-INF"));
}

} // namespace
