/*
 * Runs tables of sample texts through the converters for integers, delimited lists, colours and
 * fonts, and compares both the result and the report of success. Most converters return that
 * report and write the value through a reference, so a test fills the target with a marker first
 * and looks at it only where the conversion should succeed. The lists, and the font text built
 * from the same kind of quoted fields, are also written and read back, which ties each writer to
 * its reader. The tests share no state and can run in any order.
 */
#include "core/options/ColorNames.h"
#include "core/text/DelimitedText.h"
#include "core/options/FontText.h"
#include "core/options/ValConvert.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Leading blanks are accepted but a trailing blank is not, and a number followed by other
// characters fails as a whole: "12a" does not give 12.
TEST(ValConvert, ClassLibraryIntegerRules)
{
    struct Case { const char *text; bool ok; int value; };
    // Hexadecimal text may fill all 32 bits and is then taken as a signed value, so $FFFFFFFF
    // gives -1, while $100000000 needs a 33rd bit and fails. Decimal text has to fit the signed
    // range, which is why 2147483648 fails although the same bits in hexadecimal would pass. The
    // smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int before the minus sign is applied.
    const Case cases[] = {
        {"0", true, 0},          {"42", true, 42},           {"-17", true, -17},
        {"+5", true, 5},         {"  12", true, 12},         {"$1F", true, 31},
        {"0x1F", true, 31},      {"x1f", true, 31},          {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, {"2147483647", true, 2147483647},
        {"-2147483648", true, int(-2147483647 - 1)},
        {"2147483648", false, 0}, {"$100000000", false, 0},   {"", false, 0},
        {"abc", false, 0},       {"12a", false, 0},          {"12 ", false, 0},
        {"-", false, 0},         {"$", false, 0},            {"1.5", false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -99, so a conversion that reports success without storing a value is
        // noticed.
        int value = -99;
        EXPECT_EQ(ValStrToInt(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // No row expects 7 either, so a returned 7 can come only from the default.
        EXPECT_EQ(ValStrToIntDef(QString::fromLatin1(c.text), 7), c.ok ? c.value : 7) << c.text;
    }
}

TEST(DelimitedText, CommaTextReadsLikeTheClassLibrary)
{
    struct Case { QString text; QStringList items; };
    // A closing quote ends its item even without a separator, so "ab"cd reads as two items. A
    // comma at the end adds an empty item, and a missing closing quote is tolerated. A pair of
    // quotes gives one empty item, whereas empty or blank text gives no items.
    const Case cases[] = {
        {QStringLiteral(" a , b ,\"c d\""), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c d")}},
        {QStringLiteral("a b"), {QStringLiteral("a"), QStringLiteral("b")}},   // blanks separate
        {QStringLiteral("a,,b,"), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("\"x\"\"y\",z"), {QStringLiteral("x\"y"), QStringLiteral("z")}},
        {QStringLiteral("\"ab\"cd,e"), {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("e")}},
        {QStringLiteral("\"open"), {QStringLiteral("open")}},
        {QStringLiteral("\"\""), {QString()}},
        {QString(), {}},
        {QStringLiteral("  "), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommaTextToStrings(c.text), c.items) << qPrintable(c.text);
}

TEST(DelimitedText, WrittenListsReadBack)
{
    // A list with one empty item and a list with no items must stay different after a round trip.
    // As empty text reads as no items, the single empty item has to be written as a pair of
    // quotes.
    const QStringList lists[] = {
        {QStringLiteral("SQL Files (*.sql)|*.sql"), QStringLiteral("All Files (*.*)|*.*")},
        {QStringLiteral("a;b"), QStringLiteral("say \"hi\""), QString(), QStringLiteral(" lead")},
        {QString()},
        {},
    };
    for (const QStringList &list : lists) {
        EXPECT_EQ(CommaTextToStrings(StringsToCommaText(list)), list);
        EXPECT_EQ(SemicolonTextToStrings(StringsToSemicolonText(list)), list);
    }
    // The comma form quotes an item with a blank, since a bare blank would split it on reading.
    // The semicolon form leaves blanks bare and quotes for a semicolon or a quote, which is
    // doubled inside.
    EXPECT_EQ(StringsToCommaText({QStringLiteral("a b"), QStringLiteral("c")}), QStringLiteral("\"a b\",c"));
    EXPECT_EQ(StringsToSemicolonText({QStringLiteral("a b"), QStringLiteral("x;y"), QStringLiteral("q\"")}),
              QStringLiteral("a b;\"x;y\";\"q\"\"\""));
}

TEST(ColorNames, NamesNumbersAndTheirText)
{
    struct Case { const char *text; bool ok; TColor color; };
    // Red sits in the lowest byte and blue in the highest of the three, so $00FF8040 means blue
    // FF, green 80 and red 40. Names match in any letter case, and plain decimal or $ text is
    // accepted too.
    const Case cases[] = {
        {"clRed", true, 0x0000FF},       {"CLRED", true, 0x0000FF},   {"clSkyBlue", true, 0xF0CAA6},
        {"clMoneyGreen", true, 0xC0DCC0}, {"clCream", true, 0xF0FBFF}, {"clNone", true, clNone},
        {"clWindowText", true, clWindowText}, {"clFuchsia", true, 0xFF00FF},
        {"255", true, 255},              {"$00FF8040", true, 0xFF8040}, {"nonsense", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        TColor color = -5;
        EXPECT_EQ(TryStringToColor(QString::fromLatin1(c.text), color), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(color, c.color) << c.text;
        }
    }
    EXPECT_EQ(ColorToString(clMaroon), QStringLiteral("clMaroon"));
    // A colour without a name is written as $ and eight hexadecimal digits, a form that
    // TryStringToColor reads back.
    EXPECT_EQ(ColorToString(0xFF8040), QStringLiteral("$00FF8040"));
}

TEST(ColorNames, DisplayNamesAPersonReads)
{
    // A system colour is its index combined with clSystemColor, so the same small number without
    // that flag would be an ordinary colour. The last row has no name and falls back to the
    // hexadecimal text.
    const std::pair<TColor, const char *> cases[] = {
        {clMaroon, "Maroon"},
        {0xC0DCC0, "Money green"},
        {0xF0FBFF, "Cream"},
        {0xF0CAA6, "Sky blue"},
        {0xA4A0A0, "Medium gray"},
        {clWindowText, "Window text"},
        {clSystemColor | 15, "Button face"},
        {clSystemColor | 21, "3D dark shadow"},
        {clSystemColor | 27, "Gradient active caption"},
        {clSystemColor | 24, "Info background"},
        {clNone, "None"},
        {0x112233, "$00112233"},
    };
    for (const auto &[color, name] : cases)
        EXPECT_EQ(ColorDisplayName(color), QString::fromLatin1(name)) << name;
}

TEST(FontText, FieldsApplyUntilTheFirstBadOne)
{
    // Each field differs from what the rows below apply, so a field that was skipped can be told
    // from one that was set.
    const TFontDesc start{QStringLiteral("Arial"), 9, fsUnderline, clRed, 1};
    struct Case { QString text; int applied; TFontDesc result; };
    // The count is the number of fields applied from the left. In the third row "big" is no size,
    // so the count is 1 and the valid [fsBold] after it is not used. In the last row "x" names no
    // style, yet it counts as applied and clears the underline.
    const Case cases[] = {
        {QStringLiteral("\"Consolas\",10,[],clWindowText,0"), 5,
         {QStringLiteral("Consolas"), 10, 0, clWindowText, 0}},
        {QStringLiteral("\"Courier New\",12,\"[fsBold,fsItalic]\""), 3,
         {QStringLiteral("Courier New"), 12, fsBold | fsItalic, clRed, 1}},
        {QStringLiteral("Mono,big,[fsBold]"), 1, {QStringLiteral("Mono"), 9, fsUnderline, clRed, 1}},
        {QStringLiteral("Mono,8,[fsbold,nothing],bad,0"), 3, {QStringLiteral("Mono"), 8, fsBold, clRed, 1}},
        {QStringLiteral("Mono,8,x,$000080,204"), 5, {QStringLiteral("Mono"), 8, 0, clMaroon, 204}},
    };
    for (const Case &c : cases) {
        TFontDesc font = start;
        EXPECT_EQ(ApplyFontText(c.text, font), c.applied) << qPrintable(c.text);
        EXPECT_EQ(font, c.result) << qPrintable(c.text);
    }
    // Two styles put a comma inside the style field, so five applied fields show that the written
    // text kept the set together.
    const TFontDesc desc{QStringLiteral("Courier New"), 11, fsBold | fsStrikeOut, 0x123456, 0};
    TFontDesc back;
    EXPECT_EQ(ApplyFontText(FontDescToText(desc), back), 5);
    EXPECT_EQ(back, desc);
    EXPECT_EQ(FontDescToText({QStringLiteral("Calibri"), 10, 0, clWindowText, 0}),
              QStringLiteral("Calibri,10,[],clWindowText,0"));
}

} // namespace
