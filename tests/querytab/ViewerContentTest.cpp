/*
 * Checks how binary content is recognised and turned into text for viewing. The first half builds
 * byte arrays with known leading bytes and expects a file type, or an empty string when nothing
 * matches. The second half passes bytes to BuildTextView and checks the text, the caret position
 * and the view that was really used. Small helpers build the input in memory, so no files are
 * needed.
 */
#include "querytab/script/FileTypeUtils.h"
#include "querytab/script/TextViews.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Takes int values so that codes above 0x7F can be listed without a cast each. The result is
// filled with zero bytes up to padTo; a longer list is left at its own length.
QByteArray bytes(std::initializer_list<int> values, qsizetype padTo = 0)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    if (b.size() < padTo)
        b.append(padTo - b.size(), '\0');
    return b;
}

// A compound document whose first sector starts with the given bytes.
QByteArray compound(std::initializer_list<int> sector, qsizetype size = 1024)
{
    // The signature is padded to 512 bytes, so the bytes in sector begin at offset 512. The rest
    // is zero up to size.
    QByteArray b = bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, 512);
    b += bytes(sector);
    b.append(size - b.size(), '\0');
    return b;
}

QByteArray utf16le(const QString &text)
{
    // Copies the string's UTF-16 units as they lie in memory, two bytes each and without a
    // terminator. The result is little-endian only because the machine is.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

TEST(FileTypes, DetectedFromLeadingBytes)
{
    // Just the start of a zip header. The rows below append entry names straight to it, so
    // detection has to search for those names in the bytes and can't rely on a readable archive.
    const QByteArray zipHead = bytes({0x50, 0x4B, 0x03, 0x04, 0x14, 0x00});
    struct Case { const char *what; QByteArray data; const char *type; };
    // Five bytes are enough for many signatures, but the four of "%PDF" give no type. The bmp row
    // passes its length because the literal contains zero bytes. In the last FD FF rows byte 5
    // decides: with 0x77 before it, 0x02 gives xls and 0x01 nothing. A document of 600 bytes gets
    // no type although its sector starts like the doc row.
    const Case cases[] = {
        {"tif II", bytes({0x49, 0x49, 0x2A, 0x00, 0x08}), "tif"},
        {"tif MM big", bytes({0x4D, 0x4D, 0x00, 0x2B, 0x00}), "tif"},
        {"tif I I", bytes({0x49, 0x20, 0x49, 0x00, 0x00}), "tif"},
        {"zip", zipHead + "content.xml", "zip"},
        {"docx", zipHead + "[Content_Types].xml word/_rels/document.xml.rels", "docx"},
        {"xlsx", zipHead + "xl/_rels/workbook.xml.rels", "xlsx"},
        {"pdf", QByteArray("%PDF-1.7"), "pdf"},
        {"pdf too short", QByteArray("%PDF"), ""},
        {"png", bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}), "png"},
        {"gif", QByteArray("GIF89a"), "gif"},
        {"rar", QByteArray("Rar!\x1A"), "rar"},
        {"7z", bytes({0x37, 0x7A, 0xBC, 0xAF, 0x27}), "7z"},
        {"wma", bytes({0x30, 0x26, 0xB2, 0x75, 0x8E}), "wma"},
        {"wmf", bytes({0xD7, 0xCD, 0xC6, 0x9A, 0x00}), "wmf"},
        {"gzip", bytes({0x1F, 0x8B, 0x08, 0x00, 0x00}), "gzip"},
        {"bzip2", QByteArray("BZh91AY"), "bzip2"},
        {"jpg", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00}), "jpg"},
        {"bmp", QByteArray("BM\x36\x00\x00", 5), "bmp"},
        {"text", QByteArray("select 1"), ""},
        {"empty", QByteArray(), ""},
        {"xls BIFF8", compound({0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00}), "xls"},
        {"other BIFF", compound({0x09, 0x08, 0x08, 0x00, 0x00, 0x06, 0x05, 0x00}), ""},
        {"ppt", compound({0x00, 0x6E, 0x1E, 0xF0}), "ppt"},
        {"doc", compound({0xEC, 0xA5, 0xC1, 0x00}), "doc"},
        {"FD FF by byte 4: xls", compound({0xFD, 0xFF, 0xFF, 0xFF, 0x10, 0x01, 0x01, 0x01}), "xls"},
        // Byte 4 named a presentation: the later workbook rules leave it.
        {"FD FF by byte 4: ppt", compound({0xFD, 0xFF, 0xFF, 0xFF, 0x0E, 0x00, 0x00, 0x00}), "ppt"},
        {"FD FF FF FF fall-back", compound({0xFD, 0xFF, 0xFF, 0xFF, 0x77, 0x02, 0x01, 0x01}), "xls"},
        {"FD FF nothing", compound({0xFD, 0xFF, 0xFF, 0xFF, 0x77, 0x01, 0x01, 0x01}), ""},
        {"compound too short", compound({0xEC, 0xA5}, 600), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetectFileTypeFromBytes(c.data), QString::fromLatin1(c.type)) << c.what;
}

TEST(FileTypes, StreamIsReadFromItsStartUpToTheByteCount)
{
    // Padding to 100 puts the entry name exactly at offset 100, so a limit of 100 reads bytes 0 to
    // 99 and sees only a plain zip.
    QByteArray zip = bytes({0x50, 0x4B, 0x03, 0x04, 0x14, 0x00}, 100);
    zip += "word/_rels/document.xml.rels";
    QBuffer buffer(&zip);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Moved away from the start to show that detection goes back to offset 0 by itself; from 50
    // the signature would be missed.
    buffer.seek(50);
    EXPECT_EQ(DetectFileTypeFromStream(buffer, 8096), QStringLiteral("docx"));
    // The name lies beyond the bytes examined.
    EXPECT_EQ(DetectFileTypeFromStream(buffer, 100), QStringLiteral("zip"));
    QBuffer closed;
    // A device that was never opened gives an empty type and no exception.
    EXPECT_EQ(DetectFileTypeFromStream(closed, 8096), QString());

    // The bytes to find come first, then the data. An empty search is found at 0.
    EXPECT_EQ(FindBytes("", "abc"), 0);
    EXPECT_EQ(FindBytes("c", "abc"), 2);
    EXPECT_EQ(FindBytes("d", "abc"), -1);
    // The comparison is exact: lower case, and no other spelling of the extension.
    EXPECT_TRUE(IsImageFileExt(QStringLiteral("tif")));
    EXPECT_FALSE(IsImageFileExt(QStringLiteral("tiff")));
    EXPECT_FALSE(IsImageFileExt(QStringLiteral("PNG")));
}

TEST(TextViews, HexCodesAndDecodedViews)
{
    QByteArray seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.append(char(i == 16 ? 0xAB : i));
    const TTextViewContent hex = BuildTextView(seventeen, tvkHex, false, 17);
    EXPECT_EQ(hex.Text, QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\nAB "));
    // Each byte takes three characters and the break after the 16th adds two, so offset 17 lands
    // at 53, the end of the text.
    EXPECT_EQ(hex.Caret, 17 * 3 + 2);
    EXPECT_FALSE(hex.WrapAllowed);

    const TTextViewContent codes = BuildTextView(utf16le(QStringLiteral("a\tb\r\n\x01z")), tvkTextWithCodes, false, 3);
    EXPECT_EQ(codes.Text, QStringLiteral("a{>>}b{CR}{LF}\r\n\u25A1z"));
    // The caret moves with the expanded text: the tab before it became four characters, so 3 turns
    // into 6.
    EXPECT_EQ(codes.Caret, QStringLiteral("a{>>}b").size());
    EXPECT_TRUE(codes.WrapAllowed);

    // An odd last byte is dropped.
    EXPECT_EQ(BuildTextView(utf16le(QStringLiteral("\u00e9t\u00e9")) + 'x', tvkUtf16, false, 0).Text,
              QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(BuildTextView(QByteArray("gr\xc3\xbc\xc3\x9f"), tvkUtf8, true, 0).Text, QStringLiteral("gr\u00fc\u00df"));
    EXPECT_EQ(BuildTextView(QByteArray("\xe9t\xe9"), tvkAnsi, false, 0).Text, QStringLiteral("\u00e9t\u00e9"));

    // Bytes that are not UTF-8 are shown in hex instead.
    const TTextViewContent fallback = BuildTextView(QByteArray("ok\xff\xfe"), tvkUtf8, true, 0);
    // View holds the view that was built, which may differ from the one asked for, so the caller
    // should read it back.
    EXPECT_EQ(fallback.View, tvkHex);
    EXPECT_EQ(fallback.Text, QStringLiteral("6F 6B FF FE "));

    // The caret is clamped to the content.
    EXPECT_EQ(BuildTextView(utf16le(QStringLiteral("abc")), tvkText, false, 99).Caret, 3);
}

TEST(TextViews, OnlyBlobsAreCutAtTheCap)
{
    // Two million characters make 4,000,000 bytes. In hex that is 12,000,000 characters plus
    // 250,000 line breaks of two, as a full last line gets its break too.
    const QByteArray big = utf16le(QString(2000000, QLatin1Char('x')));
    for (TTextViewKind view : {tvkText, tvkTextWithCodes, tvkUtf16}) {
        const TTextViewContent blob = BuildTextView(big, view, true, 0);
        EXPECT_EQ(blob.Text.size(), TextViewBlobCap + TruncatedSuffix.size()) << view;
        EXPECT_TRUE(blob.Text.endsWith(TruncatedSuffix)) << view;
        EXPECT_EQ(BuildTextView(big, view, false, 0).Text.size(), 2000000) << view;
    }
    // The hex view shows every byte.
    EXPECT_EQ(BuildTextView(big, tvkHex, true, 0).Text.size(), qsizetype(4000000) * 3 + (4000000 / 16) * 2);

    // A cut never leaves half a surrogate pair.
    QString pairs = QString(TextViewBlobCap - 1, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + u'b';
    // The pair takes the units at TextViewBlobCap - 1 and TextViewBlobCap, so a cut at the cap
    // would split it. The first half is dropped too, leaving one character less than the cap
    // before the suffix.
    const QString cut = CapViewText(pairs, true);
    EXPECT_EQ(cut, QString(TextViewBlobCap - 1, QLatin1Char('a')) + TruncatedSuffix.toString());
}

} // namespace
