/*
 * Covers the mapping between encoding names and TEncoding objects, the conversions themselves, and
 * the two ways of judging unknown bytes: ClassifyUTF8Buffer looks at content, DetectFileEncoding
 * at the mark at the start of a file. Encodings are shared objects compared by pointer, and a null
 * pointer stands for no encoding. Marks are kept out of the conversions: encode does not add one
 * and decode does not remove one, so code that writes or reads files has to handle preamble()
 * itself.
 */
#include "core/io/EncodingMngr.h"

#include "core/io/FileErrors.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(EncodingMngr, NamesToEncodings)
{
    struct Case { QString name; const TEncoding *encoding; };
    // Lookup ignores case. Null is the answer for an unknown name and also for "Auto-Detect",
    // which appears in name lists but is no encoding.
    const Case cases[] = {
        {"UTF-8", TEncoding::UTF8NoBOM()},
        {"utf-8", TEncoding::UTF8NoBOM()},
        {"UTF-8 with BOM", TEncoding::UTF8()},
        {"utf-8 WITH bom", TEncoding::UTF8()},
        {"UTF-16LE", TEncoding::Unicode()},
        {"utf-16be", TEncoding::BigEndianUnicode()},
        {"ANSI", TEncoding::ANSI()},
        {"ansi", TEncoding::ANSI()},
        {"Unicode", TEncoding::Unicode()},
        {"UNICODE BIG ENDIAN", TEncoding::BigEndianUnicode()},
        {"utf-8 without bom", TEncoding::UTF8NoBOM()},
        {"UTF8 NOBOM", nullptr},                           // only NormalizeEncodingName knows it
        {"UTF8 WITH BOM", nullptr},
        {"Auto-Detect", nullptr},
        {"", nullptr},
        {"latin1", nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodingFromName(c.name), c.encoding) << c.name.toStdString();
        // Starts from a real encoding so that an unknown name is seen to overwrite the variable
        // with null, not leave it as it was.
        const TEncoding *assigned = TEncoding::ANSI();
        AssignEncodingFromName(c.name, assigned);
        EXPECT_EQ(assigned, c.encoding) << c.name.toStdString();
    }
}

TEST(EncodingMngr, NormalizeEncodingName)
{
    struct Case { QString name; QString normal; };
    // Names known to the table come back unchanged, while aliases turn into the standard spelling.
    // "UNICODE" is an alias here and becomes "UTF-16LE", although EncodingFromName accepts it
    // directly.
    const Case cases[] = {
        {"utf-8", "utf-8"},                                 // a table name keeps the caller's case
        {"Utf-16le", "Utf-16le"},
        {"UTF-8 WITH BOM", "UTF-8 WITH BOM"},
        {"ansi", "ansi"},
        {"UNICODE", "UTF-16LE"},
        {"unicode big endian", "UTF-16BE"},
        {"UTF8 WITH BOM", "UTF-8 with BOM"},
        {"UTF-8 WITHOUT BOM", "UTF-8"},
        {"utf8 without bom", "UTF-8"},
        {"UTF-8 NOBOM", "UTF-8"},
        {"UTF8 NoBom", "UTF-8"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeEncodingName(c.name), c.normal) << c.name.toStdString();

    // Unlike EncodingFromName, which returns null, this function throws for an unknown name. The
    // empty name is refused too, leaving two blanks in a row in the message.
    for (const QString &bad : {QStringLiteral("LATIN1"), QStringLiteral("UTF-32"), QString()}) {
        try {
            NormalizeEncodingName(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Encoding %1 not found.").arg(bad));
        }
    }
}

TEST(EncodingMngr, EncodingsToNamesAndLists)
{
    EXPECT_EQ(EncodingToName(TEncoding::UTF8NoBOM()), "UTF-8");
    EXPECT_EQ(EncodingToName(TEncoding::UTF8()), "UTF-8 with BOM");
    EXPECT_EQ(EncodingToName(TEncoding::Unicode()), "UTF-16LE");
    EXPECT_EQ(EncodingToName(TEncoding::BigEndianUnicode()), "UTF-16BE");
    EXPECT_EQ(EncodingToName(TEncoding::ANSI()), "ANSI");
    EXPECT_EQ(EncodingToName(nullptr), "");

    // The list is comma-separated, and an entry that contains blanks is put in double quotes, so
    // splitting it must respect quotes. The flag only adds "Auto-Detect" at the front.
    EXPECT_EQ(EncodingNameList(false), "ANSI,UTF-8,\"UTF-8 with BOM\",UTF-16LE,UTF-16BE");
    EXPECT_EQ(EncodingNameList(true), "Auto-Detect,ANSI,UTF-8,\"UTF-8 with BOM\",UTF-16LE,UTF-16BE");
    EXPECT_EQ(StandardEncodingNames(), EncodingNameList(false));
}

TEST(EncodingMngr, EncodeAndDecode)
{
    // "Grüße €" and a character outside the BMP.
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u20AC \U0001F600");
    struct Case { const TEncoding *encoding; QByteArray bytes; int unit; int maxBytes; QByteArray preamble; };
    // Both UTF-8 objects produce the same bytes and differ only in their preamble. In UTF-16 the
    // text takes 10 units, as the last character is a surrogate pair, hence 20 bytes; that pair is
    // also why maxBytes is 4 with a unit of 2.
    const Case cases[] = {
        {TEncoding::UTF8NoBOM(), text.toUtf8(), 1, 4, {}},
        {TEncoding::UTF8(), text.toUtf8(), 1, 4, "\xEF\xBB\xBF"},
        {TEncoding::Unicode(),
         QByteArray("G\0r\0\xFC\0\xDF\0e\0 \0\xAC\x20 \0\x3D\xD8\x00\xDE", 20), 2, 4, "\xFF\xFE"},
        {TEncoding::BigEndianUnicode(),
         QByteArray("\0G\0r\0\xFC\0\xDF\0e\0 \x20\xAC\0 \xD8\x3D\xDE\x00", 20), 2, 4, "\xFE\xFF"},
    };
    for (const Case &c : cases) {
        const std::string name = EncodingToName(c.encoding).toStdString();
        EXPECT_EQ(c.encoding->encode(text), c.bytes) << name;
        EXPECT_EQ(c.encoding->decode(c.bytes), text) << name;
        EXPECT_EQ(c.encoding->unitBytes(), c.unit) << name;
        EXPECT_EQ(c.encoding->maxBytesPerChar(), c.maxBytes) << name;
        EXPECT_EQ(c.encoding->preamble(), c.preamble) << name;
        EXPECT_TRUE(c.encoding->canEncode(text)) << name;
        // A mark met in the bytes is text: skipping it is the reader's business.
        EXPECT_EQ(c.encoding->decode(c.encoding->encode(u"\uFEFFa")), u"\uFEFFa") << name;
        // Repeated marks are tested because a decoder that drops just one leading mark would still
        // return plausible text. All of them must survive, in the lenient and in the strict
        // decoder.
        for (const QString &marks : {QStringLiteral("\uFEFF\uFEFFa"), QStringLiteral("\uFEFF\uFEFF"),
                                    QStringLiteral("\uFEFF\uFEFF\uFEFF\u00E9")}) {
            EXPECT_EQ(c.encoding->decode(c.encoding->encode(marks)), marks) << name;
            QString exact;
            EXPECT_TRUE(c.encoding->tryDecode(c.encoding->encode(marks), exact)) << name;
            EXPECT_EQ(exact, marks) << name;
        }
    }

    // ANSI is tested apart because it cannot hold the whole sample text: U+1F600 has no byte
    // there, while the euro sign is 0x80.
    const TEncoding *ansi = TEncoding::ANSI();
    EXPECT_EQ(ansi->encode(u"Gr\u00FC\u00DFe \u20AC"), QByteArray("Gr\xFC\xDF" "e \x80"));
    EXPECT_EQ(ansi->decode("Gr\xFC\xDF" "e \x80"), u"Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(ansi->unitBytes(), 1);
    EXPECT_EQ(ansi->maxBytesPerChar(), 1);
    EXPECT_TRUE(ansi->preamble().isEmpty());
    EXPECT_FALSE(ansi->canEncode(text));
    try {
        ansi->encode(u"ab\u4E2D");
        ADD_FAILURE() << "ANSI encoded a CJK character";
    } catch (const EEncodingError &e) {
        // The position counts from one, so the character after "ab" is at 3.
        EXPECT_EQ(e.message(),
                  QStringLiteral("The character \"\u4E2D\" (U+4E2D) at position 3 cannot be written as ANSI."));
    }

    // Broken input decodes to U+FFFD and never fails.
    EXPECT_EQ(TEncoding::UTF8NoBOM()->decode("a\xC3"), u"a\uFFFD");
    // The odd byte left over at the end becomes a single U+FFFD; the complete unit before it is
    // kept.
    EXPECT_EQ(TEncoding::Unicode()->decode(QByteArray("a\0b", 3)), u"a\uFFFD");
    EXPECT_EQ(TEncoding::BigEndianUnicode()->decode(QByteArray("\0a\0", 3)), u"a\uFFFD");
}

TEST(EncodingMngr, ClassifyUTF8Buffer)
{
    struct Case { QByteArray bytes; int kind; };
    // Kind 0 means ASCII only, including empty input, 1 means well-formed multi-byte sequences are
    // present, and 2 means malformed bytes, even after good ones. The rows pair both sides of each
    // limit: F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 would be U+110000 and fails; E0 A0 80
    // is U+0800, while E0 9F 80 is overlong. An encoded surrogate counts as 1 here although the
    // UTF-8 tryDecode refuses it.
    const Case cases[] = {
        {"", 0},
        {"plain ASCII text", 0},
        {"\xC3\xA9", 1},
        {"\xC3", 2},
        {"\xE9\x41", 2},
        {"\xED\xA0\x80", 1},                         // an encoded surrogate is accepted
        {QByteArray("\xC0\x80", 2), 2},              // overlong
        {"\xF4\x90\x80\x80", 2},                     // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", 1},
        {"\xF0\x90\x80\x80", 1},
        {"\xF0\x8F\x80\x80", 2},
        {"\xE0\xA0\x80", 1},
        {"\xE0\x9F\x80", 2},
        {"\xE2\x82\xAC and more", 1},
        {"\xE2\x82", 2},                             // cut off by the end
        {"\xF8\x88\x80\x80\x80", 2},
        {"\x80", 2},
        {"0123456789abc\xC3\xA9", 1},                // past the fast ASCII path
        {"0123456789abcdef\xC3\xA9xyz", 1},
        {"0123456789abcdefghij\xC3", 2},
        {"a\xC3\xA9 b \xC3\xA9 c \xFF", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyUTF8Buffer(c.bytes), c.kind) << c.bytes.toHex(' ').toStdString();
}

TEST(EncodingMngr, DetectFileEncoding)
{
    const QString dir = OLTest::makeTempDir();
    struct Case { QByteArray bytes; const TEncoding *encoding; };
    // Only a complete mark decides: two of the three UTF-8 mark bytes give null, as do plain text
    // and an empty file. Null thus means no mark was found, and the content is not guessed at.
    const Case cases[] = {
        {"\xEF\xBB\xBFtext", TEncoding::UTF8()},
        {"\xEF\xBB\xBF", TEncoding::UTF8()},
        {"\xFF\xFE" "a", TEncoding::Unicode()},
        {QByteArray("\xFF\xFE\0\0", 4), TEncoding::Unicode()},   // a UTF-32LE mark
        {"\xFE\xFF", TEncoding::BigEndianUnicode()},
        {"\xEF\xBB", nullptr},
        {"plain", nullptr},
        {"", nullptr},
    };
    int i = 0;
    for (const Case &c : cases) {
        // The running number gives each case its own file in the shared directory.
        const QString path = CoreTest::writeFile(dir + u'/' + QString::number(i++), c.bytes);
        EXPECT_EQ(DetectFileEncoding(path), c.encoding) << c.bytes.toHex(' ').toStdString();
    }
    // A file that cannot be opened throws, which keeps it distinct from the null of an unmarked
    // file.
    EXPECT_THROW(DetectFileEncoding(dir + "/missing.txt"), EFOpenError);
}

} // namespace
