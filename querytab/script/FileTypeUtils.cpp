/*
 * Names a file's type from its first bytes, giving a short lower-case name, or an empty string
 * when no signature fits. The stream function reads a prefix from the start of the device and
 * passes it to the byte function, which compares signatures one after another. ZIP and OLE
 * containers share one signature among several formats, so those are searched further in, and the
 * answer can depend on how many bytes the caller supplies.
 */
#include "querytab/script/FileTypeUtils.h"

#include <QIODevice>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace {

bool startsWith(QByteArrayView buffer, std::initializer_list<std::uint8_t> lead)
{
    if (buffer.size() < qsizetype(lead.size()))
        return false;
    qsizetype i = 0;
    for (std::uint8_t b : lead) {
        // Plain char may be signed, in which case a byte such as 0xD0 would be negative and never
        // equal the expected value without this cast.
        if (std::uint8_t(buffer[i++]) != b)
            return false;
    }
    return true;
}

// The sub-type of an OLE compound document from the first sector's bytes.
QString compoundDocumentType(QByteArrayView buffer)
{
    // The bytes examined follow the 512-byte header. A caller must supply at least 601 bytes to
    // get a sub-type; with fewer, the type stays empty.
    if (buffer.size() <= 600)
        return QString();
    const QByteArrayView b = buffer.sliced(512, 8);
    const auto at = [&](int i) { return std::uint8_t(b[i]); };
    if (at(0) == 0x09 && at(1) == 0x08)
        return startsWith(b, {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00}) ? QStringLiteral("xls") : QString();
    if (at(0) == 0x00 && at(1) == 0x6E)
        return startsWith(b, {0x00, 0x6E, 0x1E, 0xF0}) ? QStringLiteral("ppt") : QString();
    if (at(0) == 0xEC && at(1) == 0xA5)
        return QStringLiteral("doc");
    if (at(0) == 0xFD && at(1) == 0xFF) {
        QString type;
        // Byte 4 decides first: FD FF FF FF 43 00 00 00 is "ppt", although its byte 5 would meet
        // the workbook rule below.
        switch (at(4)) {
        case 0x0E: case 0x1C: case 0x43:
            type = QStringLiteral("ppt");
            break;
        case 0x10: case 0x1F: case 0x20: case 0x22: case 0x23: case 0x28: case 0x29:
            type = QStringLiteral("xls");
            break;
        default:
            break;
        }
        // The fall-back rules only name what byte 4 left open, so that a
        // presentation is not taken for a workbook.
        if (type.isEmpty() && startsWith(b, {0xFD, 0xFF, 0xFF, 0xFF})) {
            if ((at(6) == 0x00 && at(7) == 0x00) || at(5) == 0x00 || at(5) == 0x02 || at(5) == 0xFF)
                type = QStringLiteral("xls");
        }
        return type;
    }
    return QString();
}

} // namespace

bool IsImageFileExt(const QString &Ext)
{
    static const std::array<QLatin1StringView, 6> images = {
        QLatin1StringView("jpg"), QLatin1StringView("png"), QLatin1StringView("gif"),
        QLatin1StringView("bmp"), QLatin1StringView("ico"), QLatin1StringView("tif")};
    // The comparison is exact, so Ext must be lower case and without its dot; "JPG", ".jpg" and
    // "jpeg" all give false.
    for (QLatin1StringView e : images) {
        if (Ext == e)
            return true;
    }
    return false;
}

qsizetype FindBytes(QByteArrayView Pattern, QByteArrayView Buffer)
{
    if (Pattern.isEmpty())
        return 0;
    return Buffer.indexOf(Pattern);
}

QString DetectFileTypeFromBytes(QByteArrayView Buffer)
{
    if (Buffer.size() < 5)
        return QString();
    if (startsWith(Buffer, {0x49, 0x49, 0x2A, 0x00}) || startsWith(Buffer, {0x4D, 0x4D, 0x00, 0x2A})
        || startsWith(Buffer, {0x4D, 0x4D, 0x00, 0x2B}))
        return QStringLiteral("tif");
    if (startsWith(Buffer, {0x50, 0x4B, 0x03, 0x04})) {
        // ZIP archives store entry names uncompressed, so a plain byte search finds them. If the
        // buffer ends before the name appears, the answer is just "zip".
        if (FindBytes("word/_rels/document.xml.rels", Buffer) >= 0)
            return QStringLiteral("docx");
        if (FindBytes("xl/_rels/workbook.xml.rels", Buffer) >= 0)
            return QStringLiteral("xlsx");
        return QStringLiteral("zip");
    }
    struct Lead { std::array<std::uint8_t, 4> bytes; const char *type; };
    static const Lead fourByteLeads[] = {
        {{0x52, 0x61, 0x72, 0x21}, "rar"}, {{0x47, 0x49, 0x46, 0x38}, "gif"},
        {{0x25, 0x50, 0x44, 0x46}, "pdf"}, {{0x89, 0x50, 0x4E, 0x47}, "png"},
        {{0x30, 0x26, 0xB2, 0x75}, "wma"}, {{0xD7, 0xCD, 0xC6, 0x9A}, "wmf"},
        {{0x37, 0x7A, 0xBC, 0xAF}, "7z"},
    };
    for (const Lead &l : fourByteLeads) {
        if (startsWith(Buffer, {l.bytes[0], l.bytes[1], l.bytes[2], l.bytes[3]}))
            return QString::fromLatin1(l.type);
    }
    if (startsWith(Buffer, {0xD0, 0xCF, 0x11, 0xE0}))
        return compoundDocumentType(Buffer);
    if (startsWith(Buffer, {0x1F, 0x8B, 0x08}))
        return QStringLiteral("gzip");
    if (startsWith(Buffer, {0x49, 0x20, 0x49}))
        return QStringLiteral("tif");
    if (startsWith(Buffer, {0x42, 0x5A, 0x68}))
        return QStringLiteral("bzip2");
    if (startsWith(Buffer, {0xFF, 0xD8, 0xFF}))
        return QStringLiteral("jpg");
    // Two bytes are weak evidence: a text that starts with "BM" and has at least five bytes is
    // also reported as "bmp".
    if (startsWith(Buffer, {0x42, 0x4D}))
        return QStringLiteral("bmp");
    return QString();
}

QString DetectFileTypeFromStream(QIODevice &Stream, qint64 ByteCount)
{
    // Seeking fails on a sequential device such as a socket, which then gives an empty type. After
    // a successful read the position stays behind the bytes read, so a caller that goes on to load
    // the content must seek back.
    if (ByteCount <= 0 || !Stream.seek(0))
        return QString();
    const QByteArray bytes = Stream.read(ByteCount);
    return bytes.isEmpty() ? QString() : DetectFileTypeFromBytes(bytes);
}
