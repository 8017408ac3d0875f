#include "core/gui/ColorAdapter.h"
#include "core/gui/FontAdapter.h"
#include "tests/support/InstalledFonts.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorAdapter, RgbSystemAndSpecialColours)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(7, 8, 9));
    struct Case { TColor color; QColor expected; };
    const Case cases[] = {
        {clRed, QColor(255, 0, 0)},          {clBlue, QColor(0, 0, 255)},
        {0x0080FF, QColor(255, 128, 0)},     {clWindowText, QColor(1, 2, 3)},
        {clSystemColor | 5, QColor(4, 5, 6)}, {clSystemColor | 24, QColor(7, 8, 9)},
        {clNone, QColor()},                  {clDefault, QColor()},
        {clSystemColor | 25, QColor()},      // no system colour of that number
    };
    for (const Case &c : cases)
        EXPECT_EQ(TColorToQColor(c.color, palette), c.expected) << c.color;
    EXPECT_EQ(QColorToTColor(QColor(255, 128, 0)), 0x0080FF);
    EXPECT_EQ(QColorToTColor(QColor()), clNone);
}

TEST(FontAdapter, DescriptionAppliesAndReadsBack)
{
    QFont font(QStringLiteral("Sans"), 9);
    font.setUnderline(true);
    ApplyFontDesc({QStringLiteral("Courier New"), 12, fsBold | fsItalic, clRed, 0}, font);
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    const TFontDesc back = FontDescFromQFont(font, clRed);
    EXPECT_EQ(back, (TFontDesc{QStringLiteral("Courier New"), 12, fsBold | fsItalic, clRed, 0}));

    ApplyFontDesc({QString(), 0, 0, clWindowText, 0}, font);   // no name, no size: kept
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_FALSE(font.bold());
}

// A face the machine lacks shows in an installed one: for the fixed fonts a
// fixed-pitch face wherever one is installed, even when the desktop's own
// monospace face is not fixed-pitch. An installed face is kept as chosen.
TEST(FontAdapter, AMissingFaceStandsInAsAnInstalledFace)
{
    const QString fixed = FixedPitchFamily();
    EXPECT_TRUE(QFontDatabase::hasFamily(fixed)) << fixed.toStdString();
    EXPECT_TRUE(OLTest::FixedPitchWhereInstalled(fixed)) << fixed.toStdString();

    const QString general = OLTest::ShownFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    struct Case
    {
        const char *name;
        QFontDatabase::SystemFont fallback;
        QString expected;
    } cases[] = {
        {"No Such Mono Face", QFontDatabase::FixedFont, fixed},
        {"", QFontDatabase::FixedFont, fixed},
        {"No Such Sans Face", QFontDatabase::GeneralFont, general},
        {"", QFontDatabase::GeneralFont, general},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstalledFamily(QLatin1String(c.name), c.fallback), c.expected);
        QFont font(QLatin1String(c.name), 13);
        font.setItalic(true);
        const QFont installed = InstalledFont(font, c.fallback);
        EXPECT_EQ(OLTest::ShownFamily(installed), c.expected);
        EXPECT_EQ(installed.pointSize(), 13);
        EXPECT_TRUE(installed.italic());
    }
    EXPECT_EQ(InstalledFamily(general, QFontDatabase::FixedFont), general);
}

} // namespace
