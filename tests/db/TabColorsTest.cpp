#include "db/TabColors.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(TabColors, SixNamedColoursMatchedExactly)
{
    struct Case { const char *name; int index; int red, green, blue; };
    const Case cases[] = {
        {"Light Red", 1, 255, 192, 192},   {"Light Yellow", 2, 255, 255, 160}, {"Light Blue", 3, 137, 207, 240},
        {"Light Green", 4, 160, 255, 160}, {"Light Orange", 5, 255, 208, 0},   {"Light Purple", 6, 255, 160, 255},
    };
    ASSERT_EQ(TabColorNames().size(), 7);
    EXPECT_EQ(TabColorNames().first(), QStringLiteral("None"));
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(TabColorNames()[c.index], name);
        EXPECT_EQ(ColorNameToIndex(name), c.index);
        const TColor color = ColorNameToColor(name, clNone);
        EXPECT_EQ(color, TColor(c.red | c.green << 8 | c.blue << 16)) << c.name;   // 0x00BBGGRR
        EXPECT_EQ(TabColorValues()[size_t(c.index - 1)], color);
    }
    for (const char *other : {"Default", "None", "light red", "Light Red ", "", "clRed"}) {
        EXPECT_EQ(ColorNameToIndex(QString::fromLatin1(other)), 0) << other;
        EXPECT_EQ(ColorNameToColor(QString::fromLatin1(other), clNone), clNone) << other;
    }
}
