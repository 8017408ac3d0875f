#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = AnsiCodePage::decode(all);
    ASSERT_EQ(text.size(), 256);
    QByteArray back;
    EXPECT_EQ(AnsiCodePage::encode(text, back), -1);
    EXPECT_EQ(back, all);
}

TEST(AnsiCodePage, HighBytesMapToTheirCharacters)
{
    struct Case { unsigned char byte; char16_t ch; };
    const Case cases[] = {
        {0x80, u'€'}, {0x8A, u'Š'}, {0x99, u'™'}, {0x9F, u'Ÿ'}, {0x81, 0x0081},
        {0xA0, 0x00A0}, {0xE9, u'é'}, {0xFF, u'ÿ'}, {0x41, u'A'}, {0x00, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AnsiCodePage::toUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(AnsiCodePage::fromUnicode(c.ch), int(c.byte)) << int(c.byte);
    }
}

TEST(AnsiCodePage, UnencodableTextIsReportedNotChanged)
{
    const QString text = QStringLiteral("ab\u0080c\u4E2Dd");   // U+0080 is not in the code page
    QByteArray out;
    EXPECT_EQ(AnsiCodePage::encode(text, out), 2);
    EXPECT_EQ(out, QByteArray("ab"));
    EXPECT_FALSE(AnsiCodePage::canEncode(text));
    EXPECT_EQ(AnsiCodePage::encodeLenient(text), QByteArray("ab?c?d"));
    EXPECT_TRUE(AnsiCodePage::canEncode(QStringLiteral("Grüße € 10")));
}

} // namespace
