#include "core/gui/ColorAdapter.h"
#include "core/gui/FontAdapter.h"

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

} // namespace
