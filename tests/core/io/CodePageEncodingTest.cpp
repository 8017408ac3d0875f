/*
 * Checks decoding and encoding through TEncoding objects fetched by code page number, and the
 * strict decoding of the Unicode encodings. Two ways of decoding are compared throughout:
 * tryDecode reports bytes that do not fit, while decode carries on with U+FFFD. Encoding has no
 * such fallback and raises an exception instead. Objects are compared by pointer, because asking
 * for the same encoding again must return the same instance.
 */
#include "core/io/EncodingMngr.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Returns the message of a thrown Exception. When nothing is thrown the marker text comes back, so
// the caller's comparison fails readably; exceptions of other types pass through to the test
// framework.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nothing>");
}

} // namespace

TEST(CodePageEncoding, TextsOfSingleAndMultiByteCodePages)
{
    struct Case
    {
        int codePage;
        QByteArray bytes;
        QString text;
    };
    // The same bytes and text are used in both directions, so each row must survive decoding and
    // encoding without loss.
    const Case cases[] = {
        {1251, "\xCF\xB8\xF2\xF0", QStringLiteral("Пётр")},
        {1250, "\x8A\xE8", QStringLiteral("Šč")},
        {866, "\x8F\xE0\xA8", QStringLiteral("При")},
        {932, "\x93\xFA\x96\x7B\x8C\xEA|a", QStringLiteral("日本語|a")},   // 0x7C as a trail byte
        {936, "\xD6\xD0\xCE\xC4", QStringLiteral("中文")},
        {28595, "\xBF\xE0", QStringLiteral("Пр")},
    };
    for (const Case &c : cases) {
        const TEncoding *e = TEncoding::CodePage(c.codePage);
        // ASSERT ends the test here, since the lines below dereference the pointer.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind(), TEncoding::Kind::CodePage);
        EXPECT_EQ(e->codePage(), c.codePage);
        EXPECT_EQ(e, TEncoding::CodePage(c.codePage)) << "one instance per code page";
        QString text;
        EXPECT_TRUE(e->tryDecode(c.bytes, text)) << c.codePage;
        EXPECT_EQ(text, c.text) << c.codePage;
        EXPECT_EQ(e->decode(c.bytes), c.text) << c.codePage;
        EXPECT_EQ(e->encode(c.text), c.bytes) << c.codePage;
        EXPECT_TRUE(e->canEncode(c.text));
    }
}

TEST(CodePageEncoding, OwnConvertersForUnicodeAndAnsi)
{
    // These four numbers must yield the shared built-in objects and not separate converters, which
    // is why pointers are compared. 65001 maps to the UTF-8 object without a mark.
    EXPECT_EQ(TEncoding::CodePage(65001), TEncoding::UTF8NoBOM());
    EXPECT_EQ(TEncoding::CodePage(1200), TEncoding::Unicode());
    EXPECT_EQ(TEncoding::CodePage(1201), TEncoding::BigEndianUnicode());
    EXPECT_EQ(TEncoding::CodePage(1252), TEncoding::ANSI());
    for (int unknown : {0, -1, 12345})
        EXPECT_EQ(messageOf([&] { TEncoding::CodePage(unknown); }),
                  QStringLiteral("Code page %1 is not available.").arg(unknown));
}

TEST(CodePageEncoding, NothingIsReplacedSilently)
{
    const TEncoding *greek = TEncoding::CodePage(1253);   // 0xAA is unassigned
    QString text;
    EXPECT_FALSE(greek->tryDecode("a\xAA", text));
    // The literal is split because a hex escape takes in all hex digits that follow, and "b" would
    // be read as part of \xAA.
    EXPECT_EQ(greek->decode("a\xAA" "b"), QStringLiteral("a\uFFFDb"));
    const TEncoding *sjis = TEncoding::CodePage(932);
    EXPECT_FALSE(sjis->tryDecode("a\x93", text)) << "a lead byte cut off at the end";
    // Positions count from one: "Пётр " fills 1 to 5, "€uro " 6 to 10, and ü is at 11. The euro
    // sign is passed over because code page 1251 contains it.
    EXPECT_EQ(messageOf([] { TEncoding::CodePage(1251)->encode(u"Пётр €uro ü"); }),
              QStringLiteral("The character \"ü\" (U+00FC) at position 11 cannot be written as code page 1251."));
    EXPECT_FALSE(TEncoding::CodePage(1251)->canEncode(u"ü"));
    EXPECT_EQ(EncodingToName(TEncoding::CodePage(1251)), QStringLiteral("code page 1251"));
}

TEST(CodePageEncoding, ExactDecodingOfTheUnicodeEncodings)
{
    struct Case
    {
        const TEncoding *encoding;
        QByteArray bytes;
        bool valid;
    };
    // Arrays with zero bytes are given an explicit length, as a plain literal would end at the
    // first zero. The UTF-16 rows fail on an odd byte count or an unpaired surrogate. ANSI accepts
    // 0x81 although Windows-1252 assigns no character to it, unlike 0xAA in code page 1253 above.
    const Case cases[] = {
        {TEncoding::UTF8NoBOM(), "caf\xC3\xA9", true},
        {TEncoding::UTF8NoBOM(), "caf\xE9", false},
        {TEncoding::UTF8(), "\xC3", false},
        {TEncoding::UTF8NoBOM(), "\xED\xA0\x80", false},   // an encoded surrogate
        {TEncoding::Unicode(), QByteArray("a\0", 2), true},
        {TEncoding::Unicode(), QByteArray("a\0b", 3), false},
        {TEncoding::Unicode(), QByteArray("\x3D\xD8\x00\xDE", 4), true},   // a surrogate pair
        {TEncoding::Unicode(), QByteArray("\x3D\xD8" "a\0", 4), false},    // a lone high surrogate
        {TEncoding::BigEndianUnicode(), QByteArray("\xDE\x00", 2), false}, // a lone low surrogate
        {TEncoding::ANSI(), "\x81\xFF", true},
    };
    for (const Case &c : cases) {
        QString text;
        EXPECT_EQ(c.encoding->tryDecode(c.bytes, text), c.valid) << c.bytes.toHex().toStdString();
        if (c.valid) {
            // For valid bytes the strict and the lenient decoder must agree. After a failure the
            // content of text is left unchecked.
            EXPECT_EQ(text, c.encoding->decode(c.bytes));
        }
    }
    QString text;
    EXPECT_TRUE(TEncoding::UTF8NoBOM()->tryDecode("\xEF\xBB\xBF" "a", text));
    EXPECT_EQ(text, QStringLiteral("\uFEFFa")) << "a mark inside the text is kept, as decode() keeps it";
}
